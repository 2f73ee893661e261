#pragma once
// The statistics sheet: the number of lines, the count per match status, the match rate and the
// average similarity of the given results, and "Close".
#include "model/MatchResult.h"

#include <QDialog>

class QLabel;
class QPushButton;

class MatchStatisticsSheet : public QDialog {
    Q_OBJECT
public:
    explicit MatchStatisticsSheet(const QList<MatchResult>& results, QWidget* parent = nullptr);
    void setResults(const QList<MatchResult>& results);
    // "label: value" of each row, in order.
    QStringList rowTexts() const;
    QPushButton* closeButton() const { return m_close; }

private:
    QList<std::pair<QString, QLabel*>> m_values;
    QPushButton* m_close = nullptr;
};

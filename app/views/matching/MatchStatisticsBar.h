#pragma once
// A row of badges counting match results by status (statuses without results are left out).
#include "model/MatchResult.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;

class MatchStatisticsBar : public QWidget {
    Q_OBJECT
public:
    explicit MatchStatisticsBar(QWidget* parent = nullptr);
    void setResults(const QList<MatchResult>& results);
    // The shown counts, "status:count" in status order.
    QStringList shownCounts() const { return m_shown; }

private:
    QHBoxLayout* m_row = nullptr;
    QStringList m_shown;
};

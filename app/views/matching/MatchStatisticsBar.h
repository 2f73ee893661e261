#pragma once
// The status bar's strip of match counts: five badges (Exact, Close, Minor, Major, None), each
// a coloured dot, the count and the label. Lines of other statuses appear in no badge.
#include "model/MatchResult.h"

#include <QList>
#include <QWidget>

class QLabel;

// One badge: a dot of its colour, the count and the label.
class StatBadge : public QWidget {
    Q_OBJECT
public:
    StatBadge(int count, const QString& label, const QColor& color, QWidget* parent = nullptr);
    void setCount(int count);
    int count() const { return m_count; }
    QString label() const { return m_label; }

private:
    int m_count;
    QString m_label;
    QLabel* m_countText = nullptr;
};

class MatchStatisticsBar : public QWidget {
    Q_OBJECT
public:
    explicit MatchStatisticsBar(QWidget* parent = nullptr);
    void setResults(const QList<MatchResult>& results);
    // The shown badges, "label:count" from left to right.
    QStringList shownCounts() const;

private:
    QList<StatBadge*> m_badges;
};

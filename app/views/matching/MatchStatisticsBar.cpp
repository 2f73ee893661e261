/*
 * Shows five StatBadges in a fixed order and refreshes them from MatchStatistics::of over the
 * given results. setResults matches counts to badges by position, so the order of the counts array
 * must follow the order in which the constructor creates the badges.
 */
#include "MatchStatisticsBar.h"

#include "CorvelColor.h"
#include "CorvelDot.h"
#include "CorvelTypography.h"
#include "matchingrun/MatchStatistics.h"
#include "views/components/Typography.h"
#include "views/matching/MatchColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
}

// The count and label are stored as plain values alongside the visible label. That way count() and
// shownCounts report what is on screen.
StatBadge::StatBadge(int count, const QString& label, const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_count(count)
    , m_label(label)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(new corvel::CorvelDot(color, 8, this), 0, Qt::AlignVCenter);
    m_countText = new QLabel(QString::number(count), this);
    m_countText->setFont(Typography::demiBold(11));
    corvel::setTextColor(m_countText, corvel::Color::primary());
    row->addWidget(m_countText);
    auto* name = new QLabel(label, this);
    name->setFont(Typography::body(10));
    corvel::setTextColor(name, corvel::Color::corvelTextSecondary());
    row->addWidget(name);
    // For example "3 Exact". setCount rebuilds this from the stored label.
    setAccessibleName(QStringLiteral("%1 %2").arg(count).arg(label));
}

void StatBadge::setCount(int count)
{
    m_count = count;
    m_countText->setText(QString::number(count));
    setAccessibleName(QStringLiteral("%1 %2").arg(count).arg(m_label));
}

MatchStatisticsBar::MatchStatisticsBar(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // This order sets each badge's position, and setResults depends on that position.
    const std::pair<QString, QColor> badges[] = {
        { QStringLiteral("Exact"), MatchColors::systemGreen() }, { QStringLiteral("Close"), MatchColors::systemBlue() },
        { QStringLiteral("Minor"), MatchColors::systemYellow() }, { QStringLiteral("Major"), MatchColors::systemOrange() },
        { QStringLiteral("None"), MatchColors::systemRed() },
    };
    for (const auto& [label, color] : badges) {
        auto* badge = new StatBadge(0, label, color, this);
        row->addWidget(badge);
        m_badges.append(badge);
    }
}

void MatchStatisticsBar::setResults(const QList<MatchResult>& results)
{
    const MatchStatistics stats = MatchStatistics::of(results);
    const int counts[] = { stats.exactCount, stats.closeCount, stats.minorCount, stats.majorCount, stats.noMatchCount };
    // There are five badges and five counts, paired by index.
    for (int i = 0; i < m_badges.size(); ++i)
        m_badges[i]->setCount(counts[i]);
}

QStringList MatchStatisticsBar::shownCounts() const
{
    QStringList shown;
    for (const StatBadge* badge : m_badges)
        shown.append(QStringLiteral("%1:%2").arg(badge->label()).arg(badge->count()));
    return shown;
}

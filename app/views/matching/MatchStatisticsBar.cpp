#include "MatchStatisticsBar.h"

#include "CorvelColor.h"
#include "CorvelStatusComponents.h"
#include "CorvelTypography.h"
#include "model/MatchStatus.h"

#include <QHBoxLayout>
#include <QLabel>

MatchStatisticsBar::MatchStatisticsBar(QWidget* parent)
    : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
}

void MatchStatisticsBar::setResults(const QList<MatchResult>& results)
{
    while (QLayoutItem* item = m_row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_shown.clear();
    for (MatchStatus status : MatchStatusRaw::allCases()) {
        const auto count = std::count_if(results.begin(), results.end(),
                                         [status](const MatchResult& result) { return result.matchStatus == status; });
        if (count == 0)
            continue;
        auto* label = new QLabel(MatchStatusRaw::rawValue(status), this);
        label->setFont(corvel::corvelFont(11, corvel::CorvelFontWeight::regular).font());
        corvel::setTextColor(label, corvel::Color::corvelTextTertiary());
        m_row->addWidget(label);
        m_row->addWidget(new corvel::CorvelCountBadge(count, corvel::Color::corvelTextSecondary(), this));
        m_shown.append(QStringLiteral("%1:%2").arg(MatchStatusRaw::rawValue(status)).arg(count));
    }
}

/*
 * Builds a fixed-width dialog on a glass background. Its label and value rows are recorded in
 * m_values in the order they are created. setResults fills the values by position from
 * MatchStatistics, so its values array must follow the order of the addRow calls. The constructor
 * ends by calling setResults so the sheet opens already filled, and "Close" accepts the dialog.
 */
#include "MatchStatisticsSheet.h"

#include "CorvelColor.h"
#include "CorvelDot.h"
#include "CorvelTypography.h"
#include "matchingrun/MatchStatistics.h"
#include "views/components/CorvelDivider.h"
#include "views/components/GlassBackground.h"
#include "views/components/Typography.h"
#include "views/matching/MatchColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
}

MatchStatisticsSheet::MatchStatisticsSheet(const QList<MatchResult>& results, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Match Statistics"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* glass = new GlassBackground(0.75, this);
    outer->addWidget(glass);
    auto* column = new QVBoxLayout(glass);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(24);
    glass->setFixedWidth(300);

    auto* title = new QLabel(QStringLiteral("Match Statistics"), glass);
    title->setFont(Typography::title2());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    auto* rows = new QVBoxLayout();
    rows->setSpacing(12);
    // Adds a dot only when a colour is given. The value label starts empty, and its pair with the
    // row label is appended to m_values for setResults to fill.
    const auto addRow = [&](const QString& label, std::optional<QColor> color) {
        auto* row = new QHBoxLayout();
        if (color)
            row->addWidget(new corvel::CorvelDot(*color, 10, glass), 0, Qt::AlignVCenter);
        auto* name = new QLabel(label, glass);
        name->setFont(Typography::bodyText());
        row->addWidget(name);
        row->addStretch(1);
        auto* value = new QLabel(glass);
        value->setFont(corvel::corvelFont(14, corvel::CorvelFontWeight::demiBold).font());
        row->addWidget(value);
        rows->addLayout(row);
        m_values.append({ label, value });
    };
    addRow(QStringLiteral("Total Keywords"), std::nullopt);
    addRow(QStringLiteral("Exact Matches"), MatchColors::systemGreen());
    addRow(QStringLiteral("Close Matches"), MatchColors::systemBlue());
    addRow(QStringLiteral("Minor Differences"), MatchColors::systemYellow());
    addRow(QStringLiteral("Major Differences"), MatchColors::systemOrange());
    addRow(QStringLiteral("No Match"), MatchColors::systemRed());
    // The divider goes straight into the layout, not into m_values, so the rows stay aligned with
    // the values by index.
    rows->addWidget(new CorvelDivider(false, 22, glass));
    addRow(QStringLiteral("Match Rate"), std::nullopt);
    addRow(QStringLiteral("Avg. Similarity"), std::nullopt);
    column->addLayout(rows);

    m_close = new QPushButton(QStringLiteral("Close"), glass);
    // As the default button, it closes the sheet on Enter.
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(m_close, 0, Qt::AlignHCenter);
    setResults(results);
}

void MatchStatisticsSheet::setResults(const QList<MatchResult>& results)
{
    const MatchStatistics stats = MatchStatistics::of(results);
    const QString values[] = {
        QString::number(stats.totalCount), QString::number(stats.exactCount), QString::number(stats.closeCount),
        QString::number(stats.minorCount), QString::number(stats.majorCount), QString::number(stats.noMatchCount),
        MatchStatistics::percentText(stats.matchRate()), MatchStatistics::percentText(stats.averageSimilarity * 100),
    };
    // Eight rows take the eight values in order.
    for (int i = 0; i < m_values.size(); ++i)
        m_values[i].second->setText(values[i]);
}

QStringList MatchStatisticsSheet::rowTexts() const
{
    QStringList texts;
    for (const auto& [label, value] : m_values)
        texts.append(label + QStringLiteral(": ") + value->text());
    return texts;
}

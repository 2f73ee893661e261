/*
 * Lays out a centred column: an icon, a title, two StatusRows and a start button. setFlags
 * rewrites the title, both rows and the button's visibility from three flags. The constructor
 * calls it with all false, so the screen starts as "Ready to Match" with nothing loaded and no
 * button. The button calls onMatch when one was given.
 */
#include "MatchingEmptyState.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelTypography.h"
#include "views/components/Typography.h"
#include "views/matching/MatchColors.h"
#include "views/matching/MatchingToolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The labels are created before set is called, because set writes into them.
StatusRow::StatusRow(const QString& icon, const QColor& color, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_symbol = new QLabel(this);
    m_symbol->setFont(Typography::bodyText());
    row->addWidget(m_symbol);
    m_text = new QLabel(this);
    m_text->setFont(Typography::bodyText());
    corvel::setTextColor(m_text, corvel::Color::corvelTextSecondary());
    row->addWidget(m_text);
    set(icon, color, text);
}

void StatusRow::set(const QString& icon, const QColor& color, const QString& text)
{
    m_icon = icon;
    // The symbol is rendered once as a 14-pixel pixmap in the given colour, so a later set
    // replaces it.
    m_symbol->setPixmap(MatchColors::symbolIcon(icon, 14, color).pixmap(14, 14));
    m_text->setText(text);
    setAccessibleName(text);
}

QString StatusRow::text() const
{
    return m_text->text();
}

MatchingEmptyState::MatchingEmptyState(std::function<void()> onMatch, QWidget* parent)
    : QWidget(parent)
    , m_onMatch(std::move(onMatch))
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(24);
    column->addStretch(1);
    auto* symbol = new corvel::CorvelIconImage(QStringLiteral("arrow.left.arrow.right.circle"), 64, this);
    symbol->setTint(corvel::Color::corvelTextSecondary());
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    m_title = new QLabel(this);
    m_title->setFont(Typography::title2());
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    auto* rows = new QVBoxLayout();
    rows->setSpacing(8);
    // Both rows start empty; the setFlags call at the end of the constructor fills them.
    m_keywords = new StatusRow(QString(), QColor(), QString(), this);
    m_captions = new StatusRow(QString(), QColor(), QString(), this);
    rows->addWidget(m_keywords, 0, Qt::AlignHCenter);
    rows->addWidget(m_captions, 0, Qt::AlignHCenter);
    column->addLayout(rows);
    m_start = new QPushButton(MatchColors::symbolIcon(QStringLiteral("play.fill"), 14, Qt::white), QStringLiteral("Start Matching"), this);
    m_start->setFont(Typography::headline());
    m_start->setStyleSheet(MatchingToolbar::prominentButtonSheet(QStringLiteral("16px 32px")));
    m_start->setCursor(Qt::PointingHandCursor);
    m_start->setAccessibleName(QStringLiteral("Start Matching"));
    // An empty callback makes the click do nothing.
    connect(m_start, &QPushButton::clicked, this, [this]() {
        if (m_onMatch)
            m_onMatch();
    });
    column->addWidget(m_start, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setFlags(false, false, false);
}

void MatchingEmptyState::setFlags(bool hasKeywords, bool hasCaptions, bool isMatching)
{
    m_title->setText(isMatching ? QStringLiteral("Matching...") : QStringLiteral("Ready to Match"));
    if (hasKeywords)
        m_keywords->set(QStringLiteral("checkmark.circle.fill"), MatchColors::systemGreen(), QStringLiteral("Keywords loaded"));
    else
        m_keywords->set(QStringLiteral("xmark.circle"), MatchColors::systemRed(), QStringLiteral("No keywords loaded"));
    if (hasCaptions)
        m_captions->set(QStringLiteral("checkmark.circle.fill"), MatchColors::systemGreen(), QStringLiteral("Captions loaded"));
    else
        m_captions->set(QStringLiteral("exclamationmark.circle"), MatchColors::systemYellow(),
                        QStringLiteral("No captions (will create unmatched results)"));
    // Missing captions only give a yellow warning and do not hide the button. For example,
    // keywords loaded, no captions and no run gives a visible button. Without keywords, or during
    // a run, the button is hidden.
    m_start->setVisible(hasKeywords && !isMatching);
}

QPushButton* MatchingEmptyState::startButton() const
{
    // isHidden reports the explicit hide even before the widget has been shown on screen, which
    // isVisible would not.
    return m_start->isHidden() ? nullptr : m_start;
}

/*
 * A tool button that builds its LinePopover on first click and refills it on every open with the
 * line's 1-based position and the list's total. As the user types, the typed number is parsed into
 * m_targetPosition. Top, Bottom, Move or Return each close the popover and call onMove with a
 * 0-based index. For a typed value, that index comes from ScriptLineButtons::moveTarget.
 */
#include "views/scriptintake/MoveToPositionButton.h"

#include "CorvelColor.h"
#include "CorvelTooltip.h"
#include "scriptintake/ScriptLineButtons.h"
#include "views/components/Typography.h"
#include "views/scriptintake/ClassicListKit.h"
#include "views/scriptintake/LinePopover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace Color = corvel::Color;

// currentIndex is 0-based. open shows it plus one, so index 4 of 12 reads "5 / 12".
MoveToPositionButton::MoveToPositionButton(qsizetype currentIndex, qsizetype totalCount,
                                           std::function<void(qsizetype)> onMove, QWidget* parent)
    : QToolButton(parent)
    , m_currentIndex(currentIndex)
    , m_totalCount(totalCount)
    , m_onMove(std::move(onMove))
{
    setAutoRaise(true);
    setIcon(ClassicListKit::icon(QStringLiteral("arrow.up.arrow.down"), 10, corvel::withOpacity(Color::corvelTextSecondary(), 0.6)));
    setIconSize(QSize(12, 12));
    setFixedWidth(16);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Move to position..."));
    corvel::CorvelTooltip::install(this, QStringLiteral("Move to position..."));
    connect(this, &QToolButton::clicked, this, &MoveToPositionButton::open);
}

// Only stores the values. An already open popover's field and total keep their old text until the
// next open.
void MoveToPositionButton::setPosition(qsizetype currentIndex, qsizetype totalCount)
{
    m_currentIndex = currentIndex;
    m_totalCount = totalCount;
}

// Runs once. The popover is parented to the button, and m_popover is a QPointer, so if the popover
// is destroyed, open builds it again.
void MoveToPositionButton::build()
{
    auto* popover = new LinePopover(this);
    m_popover = popover;
    popover->setFixedWidth(180);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    QLabel* title = ClassicListKit::label(QStringLiteral("Move to position"), 10, corvel::CorvelFontWeight::regular,
                                          Color::corvelTextSecondary(), popover);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* fieldRow = new QHBoxLayout;
    m_field = new QLineEdit(popover);
    m_field->setFixedWidth(60);
    m_field->setAccessibleName(QStringLiteral("Position"));
    m_total = ClassicListKit::label(QString(), 10, corvel::CorvelFontWeight::regular, Color::corvelTextSecondary(), popover);
    fieldRow->addStretch(1);
    fieldRow->addWidget(m_field);
    fieldRow->addWidget(m_total);
    fieldRow->addStretch(1);
    column->addLayout(fieldRow);
    auto* buttons = new QHBoxLayout;
    auto* top = new QPushButton(QStringLiteral("Top"), popover);
    auto* bottom = new QPushButton(QStringLiteral("Bottom"), popover);
    auto* move = new QPushButton(QStringLiteral("Move"), popover);
    move->setDefault(true);
    for (QPushButton* button : { top, bottom })
        button->setFont(Typography::caption());
    buttons->addWidget(top);
    buttons->addWidget(bottom);
    buttons->addStretch(1);
    buttons->addWidget(move);
    column->addLayout(buttons);

    // textEdited fires on the user's typing only, not on the setText in open.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Text that is no whole number keeps the last position.
        bool ok = false;
        // Parsed with the same default locale that formats the number in open, so the text open
        // writes reads back as the same value.
        const qint64 value = QLocale().toLongLong(text, &ok);
        if (ok)
            m_targetPosition = value;
    });
    connect(top, &QPushButton::clicked, this, &MoveToPositionButton::moveToTop);
    connect(bottom, &QPushButton::clicked, this, &MoveToPositionButton::moveToBottom);
    connect(move, &QPushButton::clicked, this, &MoveToPositionButton::moveToTyped);
    // Return anywhere in the popover does what the Move button does.
    popover->setOnReturn([this]() { moveToTyped(); });
}

void MoveToPositionButton::open()
{
    if (!m_popover)
        build();
    // Reset on each open, so a number typed earlier but never confirmed is dropped. For example,
    // index 4 gives 5.
    m_targetPosition = qint64(m_currentIndex) + 1;
    m_field->setText(QLocale().toString(m_targetPosition));
    m_total->setText(QStringLiteral("/ %1").arg(m_totalCount));
    m_popover->openAt(this);
    // Focusing and selecting all lets the first keystroke replace the shown number.
    m_field->setFocus(Qt::PopupFocusReason);
    m_field->selectAll();
}

// The popover closes before onMove runs, so nothing of this button is touched after the callback
// returns.
void MoveToPositionButton::finish(qsizetype target)
{
    if (m_popover)
        m_popover->close();
    if (m_onMove)
        m_onMove(target);
}

void MoveToPositionButton::moveToTop() { finish(0); }

// Last index of the list. For an empty list, the max keeps it at 0 instead of -1.
void MoveToPositionButton::moveToBottom() { finish(std::max<qsizetype>(0, m_totalCount - 1)); }

// The typed 1-based value may be zero, negative or past the end. moveTarget turns it and the count
// into the index handed on.
void MoveToPositionButton::moveToTyped() { finish(ScriptLineButtons::moveTarget(m_targetPosition, m_totalCount)); }

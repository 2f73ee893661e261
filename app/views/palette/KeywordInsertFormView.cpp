/*
 * Builds the insert form. Its three fields start from the insert texts held on the
 * MiniTimelineEditor pane and write back to them, so another form over the same pane shows the
 * same values. OK only runs the owner's callback; the owner decides whether the form stays and
 * calls setShowsError to colour the help line. focusNumberFieldSoon waits focusDelayMs before
 * focusing the number field, and sets the pane's insertFieldFocused at that moment.
 */
#include "views/palette/KeywordInsertFormView.h"

#include "views/timeline/MiniTimelineEditor.h"
#include "views/timeline/TimelineStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace TimelineStyle;

namespace {
// The placeholder also serves as the field's accessible name.
QLineEdit* field(const QString& placeholder, const QString& text, QWidget* parent)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setFont(systemFont(11));
    return edit;
}
}

KeywordInsertFormView::KeywordInsertFormView(MiniTimelineEditor& pane, const QString& helpText,
                                             std::function<void()> onOk, QWidget* parent)
    : QWidget(parent)
    , m_pane(pane)
{
    setAccessibleName(QStringLiteral("Insert new keyword"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("Insert new keyword:"), this);
    title->setFont(systemFont(10, QFont::Medium));
    title->setStyleSheet(QStringLiteral("color: rgba(255,255,255,153);"));
    column->addWidget(title);

    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    m_number = field(QStringLiteral("No."), pane.insertNumberInput, this);
    m_number->setFixedWidth(40);
    m_character = field(QStringLiteral("Character"), pane.insertCharacter, this);
    m_character->setFixedWidth(80);
    m_dialogue = field(QStringLiteral("Dialogue text"), pane.insertDialogue, this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(false);
    // The button is neither default nor auto-default, so Return in a field does not press OK when
    // the form is inside a dialog.
    m_ok->setAutoDefault(false);
    m_ok->setStyleSheet(QStringLiteral("QPushButton { background: rgb(10,132,255); color: white; border-radius: 4px;"
                                       " padding: 2px 8px; }"));
    row->addWidget(m_number);
    row->addWidget(m_character);
    row->addWidget(m_dialogue, 1);
    row->addWidget(m_ok);
    column->addLayout(row);

    m_help = new QLabel(helpText, this);
    m_help->setFont(systemFont(9));
    m_help->setWordWrap(true);
    column->addWidget(m_help);
    // Starts with the plain help colour and m_error false.
    setShowsError(false);

    // textEdited fires only for user edits, not for setText, so filling the fields from code does
    // not write back to the pane.
    connect(m_number, &QLineEdit::textEdited, this, [this](const QString& text) { m_pane.insertNumberInput = text; });
    connect(m_character, &QLineEdit::textEdited, this, [this](const QString& text) { m_pane.insertCharacter = text; });
    connect(m_dialogue, &QLineEdit::textEdited, this, [this](const QString& text) { m_pane.insertDialogue = text; });
    connect(m_ok, &QPushButton::clicked, this, [onOk = std::move(onOk)]() {
        if (onOk)
            onOk();
    });
}

void KeywordInsertFormView::setShowsError(bool error)
{
    m_error = error;
    m_help->setStyleSheet(error ? QStringLiteral("color: rgb(255,59,48);") : QStringLiteral("color: rgba(255,255,255,89);"));
}

void KeywordInsertFormView::focusNumberFieldSoon()
{
    MiniTimelineEditor* pane = &m_pane;
    QPointer<QLineEdit> number = m_number;
    QPointer<QWidget> paneAlive = pane;
    // With the pane as context, the timer is dropped if the pane is destroyed first, and paneAlive
    // checks this again. The QPointer skips focusing when the field itself is gone but the pane
    // still lives; the pane's focus flag is set even then.
    QTimer::singleShot(focusDelayMs, pane, [pane, paneAlive, number]() {
        if (!paneAlive)
            return;
        pane->insertFieldFocused = true;
        if (number)
            number->setFocus(Qt::OtherFocusReason);
    });
}

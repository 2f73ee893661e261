/*
 * Builds the prompt dialog and runs the open, close and reopen cycle around it. ReopeningPrompt
 * creates its PromptDialog the first time sync finds the flag true, then reuses it. It turns the
 * dialog's finished signal into close, which reads back the field, writes the flag false and runs
 * the commit or cancel callback. m_closing marks closings the prompt starts itself, so that a
 * reject issued by sync does not run close. It also means a flag write made inside close does not
 * make sync reject again.
 */
#include "views/scripteditor/PromptDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

PromptDialog::PromptDialog(const QString& title, const QString& placeholder, const QString& actionTitle,
                           QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setAccessibleName(title);
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setMinimumWidth(300);
    m_message->setMaximumWidth(360);
    column->addWidget(m_message);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(placeholder);
    m_field->setAccessibleName(placeholder);
    column->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_action = new QPushButton(actionTitle, this);
    // The action button is the default and Cancel never becomes one, so Return in the field
    // accepts.
    m_action->setDefault(true);
    m_action->setAutoDefault(true);
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    column->addLayout(buttons);
    // Both buttons end the dialog through reject or accept, which emit finished; ReopeningPrompt
    // listens for that signal.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_action, &QPushButton::clicked, this, &QDialog::accept);
}

void PromptDialog::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString PromptDialog::message() const
{
    return m_message->text();
}

ReopeningPrompt::ReopeningPrompt(Texts texts, QWidget* host)
    : QObject(host)
    , m_texts(std::move(texts))
    , m_host(host)
{
}

void ReopeningPrompt::sync()
{
    // An unset isPresented counts as false, so the dialog is closed.
    const bool wanted = isPresented && isPresented();
    if (!wanted) {
        // Closing to match the flag goes through reject with m_closing raised, so the finished
        // handler skips close and neither callback runs.
        if (m_dialog && m_dialog->isVisible() && !m_closing) {
            m_closing = true;
            m_dialog->reject();
            m_closing = false;
        }
        return;
    }
    // A flag that is still true leaves a visible dialog, its field and its message as they are.
    if (m_dialog && m_dialog->isVisible())
        return;
    if (!m_dialog) {
        m_dialog = new PromptDialog(m_texts.title, m_texts.placeholder, m_texts.actionTitle, m_host);
        connect(m_dialog, &QDialog::finished, this, [this](int result) {
            if (!m_closing)
                close(result == QDialog::Accepted);
        });
    }
    if (willPresent)
        willPresent();
    // A pending refusal replaces the help text; with no help callback the message is empty.
    m_dialog->setMessage(rejection.value_or(m_texts.help ? m_texts.help() : QString()));
    m_dialog->field()->setText(text);
    // open() shows the dialog window-modally without blocking; the result comes back through
    // finished.
    m_dialog->open();
    m_dialog->field()->setFocus();
}

void ReopeningPrompt::close(bool commit)
{
    // The typed text is kept in text before any callback runs, so onCommit reads the entry from
    // there.
    text = m_dialog ? m_dialog->field()->text() : text;
    // Raised while the flag is written false, so a sync the write triggers sees a closing in
    // progress.
    m_closing = true;
    if (setPresented)
        setPresented(false);
    m_closing = false;
    if (commit) {
        if (onCommit)
            onCommit();
    } else if (onCancel) {
        onCancel();
    }
}

void ReopeningPrompt::reopen(const QString& message)
{
    // The refusal is stored now, and the flag is raised only on the next turn of the event loop.
    // The close that led here has finished by then, and sync then shows the refusal with an empty
    // field.
    rejection = message;
    QTimer::singleShot(0, this, [this]() {
        text.clear();
        if (setPresented)
            setPresented(true);
        sync();
    });
}

void ReopeningPrompt::reset()
{
    // Leaves the flag and the dialog alone.
    text.clear();
    rejection.reset();
}

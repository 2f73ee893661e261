#pragma once
// The block editor's small typed prompts: a window-modal dialog with a title, a message, one text
// field and two buttons (a cancel button and an action button, the default), and the cycle around
// it. The cycle follows a presentation flag kept elsewhere (in the working document): the dialog
// opens when the flag turns true, any button closes it and writes false, and a refused entry
// re-opens it on the next turn of the event loop with the message and an empty field.
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class PromptDialog : public QDialog {
    Q_OBJECT
public:
    PromptDialog(const QString& title, const QString& placeholder, const QString& actionTitle, QWidget* parent);

    void setMessage(const QString& message);
    QString message() const;
    QLineEdit* field() const { return m_field; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* actionButton() const { return m_action; }

private:
    QLabel* m_message;
    QLineEdit* m_field;
    QPushButton* m_cancel;
    QPushButton* m_action;
};

class ReopeningPrompt : public QObject {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString placeholder;
        QString actionTitle;
        std::function<QString()> help; // the message when no refusal is shown
    };

    ReopeningPrompt(Texts texts, QWidget* host);

    // The presentation flag.
    std::function<bool()> isPresented;
    std::function<void(bool)> setPresented;
    // Run after the dialog closed by its buttons.
    std::function<void()> onCancel;
    std::function<void()> onCommit;
    // Run just before the dialog is shown (a host may fill the field).
    std::function<void()> willPresent;

    // Opens or closes the dialog to match the flag.
    void sync();
    // The field's text as last typed (or set), and the refusal message shown.
    QString text;
    std::optional<QString> rejection;
    // The refusal message, then on the next turn an empty field and the flag set again.
    void reopen(const QString& message);
    // Empty field, no refusal message.
    void reset();

    PromptDialog* dialog() const { return m_dialog; }

private:
    void close(bool commit);

    Texts m_texts;
    QPointer<QWidget> m_host;
    QPointer<PromptDialog> m_dialog;
    bool m_closing = false;
};

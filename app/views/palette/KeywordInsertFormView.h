#pragma once
// The insert form of the keyword popup and the change overlay: "No.", "Character" and "Dialogue
// text" fields, "OK" and a help line. The texts live in the pane (both popups share them); the
// form writes every edit back. OK runs the owner's submit; a number text that cannot be read
// keeps the form open and shows the help line as the error.
#include <QWidget>
#include <functional>

class MiniTimelineEditor;
class QLabel;
class QLineEdit;
class QPushButton;

class KeywordInsertFormView : public QWidget {
    Q_OBJECT
public:
    static constexpr int focusDelayMs = 100;

    KeywordInsertFormView(MiniTimelineEditor& pane, const QString& helpText, std::function<void()> onOk,
                          QWidget* parent = nullptr);

    QLineEdit* numberField() const { return m_number; }
    QLineEdit* characterField() const { return m_character; }
    QLineEdit* dialogueField() const { return m_dialogue; }
    QPushButton* okButton() const { return m_ok; }
    QLabel* helpLine() const { return m_help; }
    // The help line shown as the error (after an unreadable number), or plain.
    void setShowsError(bool error);
    bool showsError() const { return m_error; }
    // Focuses the number field 0.1 seconds later (the pane's focus flag is set then too).
    void focusNumberFieldSoon();

private:
    MiniTimelineEditor& m_pane;
    QLineEdit* m_number;
    QLineEdit* m_character;
    QLineEdit* m_dialogue;
    QPushButton* m_ok;
    QLabel* m_help;
    bool m_error = false;
};

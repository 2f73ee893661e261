#pragma once
// The inline editor of a palette line: the character chosen from the session's characters (or a
// typed new name after "Custom..."), the dialogue, "OK" (one undo step, no renumbering) and "X"
// (closes without saving). No key is bound.
#include "model/keywords/DialogueKeyword.h"

#include <QColor>
#include <QWidget>
#include <functional>

class AppState;
class QComboBox;
class QLineEdit;
class QPushButton;

class KeywordEditRow : public QWidget {
    Q_OBJECT
public:
    // onClose: clears the palette's editing line.
    KeywordEditRow(AppState& appState, const DialogueKeyword& keyword, const QColor& speakerColor,
                   std::function<void()> onClose, QWidget* parent = nullptr);

    const DialogueKeyword& keyword() const { return m_keyword; }
    QComboBox* characterPicker() const { return m_picker; }
    QLineEdit* dialogueField() const { return m_dialogue; }
    QLineEdit* customField() const { return m_custom; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool useCustomCharacter() const { return m_useCustom; }

    void saveEdit();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& m_appState;
    DialogueKeyword m_keyword;
    QColor m_speakerColor;
    std::function<void()> m_onClose;
    QComboBox* m_picker = nullptr;
    QLineEdit* m_dialogue = nullptr;
    QLineEdit* m_custom = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_useCustom = false;
};

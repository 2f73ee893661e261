#pragma once
// One line of the classic script list: the enable toggle, the number badge in the speaker's
// colour, and either the speaker and dialogue with split, edit and delete, or (in edit mode) a
// speaker pop-up with "Custom...", a typed-name field, the dialogue field, save and cancel.
// The toggle and a save write into the application state (no undo step); everything else goes
// to the host through the actions. The host decides which row edits and passes the line anew
// after every change (the row is reused for its line id).
#include "model/keywords/DialogueKeyword.h"
#include "scriptintake/KeywordRowModel.h"

#include <QColor>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class AppState;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QMenu;

class KeywordRowDialogue;

class KeywordRow : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onStartEdit;
        std::function<void()> onEndEdit;
        std::function<void()> onSplit;
        std::function<void()> onDelete;
        std::function<void()> onInsertAbove;
        std::function<void()> onInsertBelow;
    };

    KeywordRow(AppState& appState, QWidget* parent = nullptr);

    void setActions(Actions actions) { m_actions = std::move(actions); }
    // The host's current copy of the line, its shown number, whether it edits, and the speaker's
    // colour over the current lines.
    void setLine(const DialogueKeyword& keyword, const QString& displayNumber, bool isEditing, const QColor& speakerColor);

    const DialogueKeyword& keyword() const { return m_keyword; }
    QUuid keywordId() const { return m_keyword.id; }
    bool isEditing() const { return m_isEditing; }
    const KeywordRowModel::EditingState& editingState() const { return m_state; }

    void startEdit();
    void cancelEdit();
    void saveAndEndEdit();
    void setUpEditingState();
    void toggleEnabled();
    QStringList existingCharacters() const;
    // The context menu ("Edit", "Add Row Above", "Add Row Below", "Split Line", "Delete").
    QMenu* buildContextMenu(QWidget* parent);

    QToolButton* toggleButton() const { return m_toggle; }
    QLabel* badge() const { return m_badge; }
    QLabel* nameLabel() const { return m_name; }
    // The dialogue shown in display mode.
    QString dialogueText() const;
    QToolButton* splitButton() const { return m_split; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* deleteButton() const { return m_delete; }
    QComboBox* characterPicker() const { return m_picker; }
    QLineEdit* customField() const { return m_customField; }
    QLineEdit* dialogueField() const { return m_dialogueField; }
    QToolButton* saveButton() const { return m_save; }
    QToolButton* cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildEditor();
    void showEditingState();
    void refreshLook();
    void call(const std::function<void()>& action) const;

    QPointer<AppState> m_appState;
    Actions m_actions;
    DialogueKeyword m_keyword;
    QString m_displayNumber;
    QColor m_speakerColor;
    bool m_isEditing = false;
    bool m_hovered = false;
    bool m_hasLine = false;
    std::optional<QUuid> m_initializedForKeywordId;
    KeywordRowModel::EditingState m_state;

    QToolButton* m_toggle = nullptr;
    QLabel* m_badge = nullptr;
    QWidget* m_display = nullptr;
    QWidget* m_dot = nullptr;
    QLabel* m_name = nullptr;
    KeywordRowDialogue* m_dialogue = nullptr;
    QToolButton* m_split = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
    QWidget* m_editor = nullptr;
    QComboBox* m_picker = nullptr;
    QLineEdit* m_customField = nullptr;
    QLineEdit* m_dialogueField = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_cancel = nullptr;
};

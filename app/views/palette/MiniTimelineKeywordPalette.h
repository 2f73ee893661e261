#pragma once
// The keywords panel beside the timeline: the number of listed lines and the add button, then
// the selected script lines in two sections ("SCRIPT", "MANUALLY ADDED") cut into scene runs.
// A click selects the line's block on the clip, or assigns the line to the selected caption;
// ↑ and ↓ over the palette move its focus; each row's context menu edits, moves, suffixes,
// promotes or deletes its line, each change one undo step "Edit Keywords".
#include "model/keywords/DialogueKeyword.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class AppState;
class EditorState;
class KeywordEditRow;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class MiniTimelineKeywordPalette : public QWidget {
    Q_OBJECT
public:
    MiniTimelineKeywordPalette(AppState& appState, EditorState& editor, QWidget* parent = nullptr);
    ~MiniTimelineKeywordPalette() override;

    std::optional<QUuid> editingId() const { return m_editingId; }
    void setEditingId(const std::optional<QUuid>& id);
    std::optional<QUuid> focusedKeywordId() const { return m_focusedKeywordId; }

    // The header's count text and add button.
    QString countText() const;
    QToolButton* addButton() const { return m_add; }
    // The list as drawn: section and scene headers by their text, lines by their display number.
    QStringList shownItems() const;
    // The display row of a line (none while it is edited or not listed), and the edit row.
    QWidget* rowFor(const QUuid& id) const;
    KeywordEditRow* editRow() const;
    QScrollArea* scrollArea() const { return m_scroll; }

    // The arrow keys while the pointer is over the palette.
    void moveFocus(int step);
    // A single click on a line's row.
    void clickRow(const QUuid& id);
    // The header's add button.
    void addKeyword();
    // The context menu of a line's row, filled (its actions run the row operations).
    void populateContextMenu(QMenu& menu, const DialogueKeyword& line);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void rebuild();
    void setFocusedKeywordId(const std::optional<QUuid>& id);
    void scrollToFocus();

    AppState& m_appState;
    EditorState& m_editor;
    QPointer<EditorState> m_editorAlive;
    std::optional<QUuid> m_editingId;
    std::optional<QUuid> m_focusedKeywordId;
    QLabel* m_count = nullptr;
    QToolButton* m_add = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QStringList m_shownItems;
};

#pragma once
// The floating panel for one placed keyword block (shown while the keyword popover is open and
// exactly one block is selected): a click on a line gives the block that line, "Remove" removes
// the block, and the insert form writes a new line behind the block's line and places it at the
// block's start. It shares the insert form's texts and the list height with the keyword popup.
#include "views/palette/TimelinePopupPanel.h"

#include "model/EditorKeyword.h"
#include "model/keywords/DialogueKeyword.h"

#include <QAbstractButton>
#include <QPointer>

#include "views/palette/KeywordInsertFormView.h"

class KeywordLineRow;
class MiniTimelineEditor;
class QVBoxLayout;
class ResizableKeywordList;

class MiniTimelineKeywordChangeOverlay : public TimelinePopupPanel {
    Q_OBJECT
public:
    static constexpr int popupWidth = 420;
    static QString helpText() { return QStringLiteral("Number = renumbers. Number+letter = suffix (4a)"); }

    MiniTimelineKeywordChangeOverlay(MiniTimelineEditor& pane, const EditorKeyword& block, QWidget* parent = nullptr);

    const EditorKeyword& block() const { return m_block; }
    QList<KeywordLineRow*> rows() const;
    ResizableKeywordList* resizableList() const { return m_resizable; }
    KeywordInsertFormView* insertForm() const { return m_form; }
    QAbstractButton* insertButton() const { return m_insertButton; }
    QAbstractButton* removeButton() const { return m_remove; }
    QWidget* closeButton() const { return m_close; }

    void choose(const DialogueKeyword& line);
    void removeBlock();
    // "Insert new keyword...": after the block's line, numbered one past it.
    void openInsertForm();
    void submitInsertForm();
    void close();
    void rebuild();

private:
    void rebuildBottom();

    MiniTimelineEditor& m_pane;
    EditorKeyword m_block;
    QWidget* m_close = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    ResizableKeywordList* m_resizable = nullptr;
    QAbstractButton* m_remove = nullptr;
    QWidget* m_bottom = nullptr;
    QVBoxLayout* m_bottomLayout = nullptr;
    QPointer<QAbstractButton> m_insertButton;
    QPointer<KeywordInsertFormView> m_form;
};

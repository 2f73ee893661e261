#pragma once
// "Replace with Existing Keyword": every line the block could carry instead of its own, grouped
// by scene runs with the clip's scene first, narrowed by the filter field. ↓ and ↑ move a
// highlight through the drawn order (wrapping round), Return or a click commits, Escape or the
// close button cancels. Typing clears the highlight.
#include "views/palette/TimelinePopupPanel.h"

#include "editor/editing/KeywordChange.h"

#include <optional>

class EditorState;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class ScopedKeywordSearchRow;

class MiniTimelineKeywordReplacePicker : public TimelinePopupPanel {
    Q_OBJECT
public:
    static constexpr int popupWidth = 360;

    MiniTimelineKeywordReplacePicker(EditorState& editor, const QUuid& blockId, QWidget* parent = nullptr);

    QUuid blockId() const { return m_blockId; }
    QList<KeywordChange::SceneRun> groups() const;
    QList<DialogueKeyword> flatCandidates() const;
    bool hasAnyCandidate() const;
    std::optional<int> highlightedIndex() const { return m_highlightedIndex; }
    std::optional<QUuid> highlightedKeywordId() const;
    // The scene headers and the "(Current)" marks as drawn, and the rows.
    QStringList sceneHeaders() const;
    QList<ScopedKeywordSearchRow*> rows() const;
    QString emptyText() const;
    QLineEdit* filterField() const { return m_field; }
    QWidget* closeButton() const { return m_close; }

    // ↓ / ↑: false (the key goes on to the field) when the list is empty.
    bool moveHighlight(int step);
    // Return: false when nothing valid is highlighted.
    bool commitHighlighted();
    void commit(const DialogueKeyword& line);
    void cancel();
    void rebuild();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshHighlight();

    EditorState& m_editor;
    QUuid m_blockId;
    QWidget* m_close = nullptr;
    QLineEdit* m_field = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_empty = nullptr;
    QString m_emptyText;
    QStringList m_headers;
    std::optional<int> m_highlightedIndex;
};

#pragma once
// The caption lane: the current clip's captions as blocks under the main lane. A caption that
// starts inside a keyword block is tinted with that line's speaker colour. A click on a caption
// selects it, moves the playhead to its start and asks the pane to open the keyword popup for it.
#include "editor/EditorCaption.h"
#include "model/EditorKeyword.h"
#include "views/timeline/TimelineLane.h"

#include <QColor>
#include <QPointF>
#include <functional>
#include <optional>

class MiniTimelineCaptionTrack : public TimelineLane {
    Q_OBJECT
public:
    static constexpr double blockHeight = 28;
    static constexpr double minWidth = 20;

    explicit MiniTimelineCaptionTrack(EditorState& editor, QWidget* parent = nullptr);

    // The pane's popup state: the caption whose keyword popup is open, and the popup anchor.
    std::function<void(const QUuid& captionId, const QPointF& popupPosition)> onCaptionClicked;

    // The first block (list order) with start <= caption start < end.
    static std::optional<EditorKeyword> coveringKeyword(const EditorCaption& caption, const QList<EditorKeyword>& keywords);
    QRectF captionRect(const EditorCaption& caption) const;
    // The speaker colour of a covered caption (grey when the line is gone); none when uncovered.
    std::optional<QColor> coverColor(const EditorCaption& caption);

    QList<AccessibleItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<EditorCaption> captionAt(const QPointF& point) const;
    std::optional<QUuid> m_pressedCaption;
};

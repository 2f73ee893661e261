#pragma once
// The ruler: the top lane of the timeline. It shows the clip's in and out points as handles and
// the "Action Cut" spans between them that no Discard range covers. A drag across the lane sets
// both points as a range; dragging a handle moves its point. One drag is one undo step, and a
// drag that changes nothing leaves none. A plain click is handed to the pane (it seeks).
#include "views/timeline/TimelineLane.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace EditGate {
class EditTransaction;
}

class MiniTimelineRulerTrack : public TimelineLane {
    Q_OBJECT
public:
    enum class TriggerEdge { start, end };
    using Span = std::pair<double, double>;

    static constexpr double minSpanWidth = 20;
    static constexpr double handleHitWidth = 10;
    static constexpr double handleDragThreshold = 1;
    static constexpr double rangeDragThreshold = 3;
    static constexpr double minRangeSeconds = 0.2;

    explicit MiniTimelineRulerTrack(EditorState& editor, QWidget* parent = nullptr);
    ~MiniTimelineRulerTrack() override;

    // A click that moved less than the drag threshold, at a lane x: the pane seeks there.
    std::function<void(double laneX)> onPlainClick;

    // The spans between the in and out points (or the first block start and last block end)
    // that no Discard range covers; empty for an untouched clip.
    static QList<Span> actionCutSegments(std::optional<double> triggerStart, std::optional<double> triggerEnd,
                                         const QList<double>& blockStarts, const QList<double>& blockEnds,
                                         QList<Span> crewTalk, double clipDuration);
    // The same over the editor's committed lanes.
    QList<Span> actionCutSegments() const;
    // The box of one span, in lane coordinates.
    QRectF spanRect(const Span& span) const;
    // A handle's hit area, in lane coordinates.
    QRectF handleRect(double seconds) const;

    QList<AccessibleItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<TriggerEdge> handleAt(double x) const;
    // The gate of a gesture, asked once: false on a Done group (one refusal counted).
    bool beginGesture();
    void endGesture();

    enum class Gesture { none, pending, handle, range, refused };
    Gesture m_gesture = Gesture::none;
    std::optional<TriggerEdge> m_pressedHandle;
    std::optional<TriggerEdge> m_draggingEdge;
    double m_dragStartValue = 0;
    bool m_draggingRange = false;
    double m_pressX = 0;
    std::optional<double> m_triggerStartBefore;
    std::optional<double> m_triggerEndBefore;
    std::unique_ptr<EditGate::EditTransaction> m_transaction;
};

#pragma once
// The transparent layer over the title lane and the main lane of the timeline editor that takes
// every mouse input of the two lanes: the hit test that turns a point into a block, an edge, a cut
// or empty space; the hover cursor and the Alt-wheel zoom; left-button gestures (moves, trims,
// rolls and ripples through the drag engine, drawing new blocks, duplicating, marquee); clicks
// (selection, edge arming, popups, rename, seeking) and the context menu. It draws nothing.
//
// Key mapping: Command is Ctrl, Option is Alt. Geometry: x = seconds × pps with 0 at the clip
// start; y = 0 at the top of the title lane.
//
// Every gesture that edits passes the edit gate once, at its first real movement, and is kept as
// one undo step only when it changed the lanes.
#include "editor/EditorState.h"
#include "editor/drag/DragEngineRecords.h"
#include "views/timeline/TimelineHitResult.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class DragPreviewState;
class QMenu;
class QTimer;
namespace EditGate {
class EditTransaction;
}

class TimelineInteractionView : public QWidget {
    Q_OBJECT
public:
    static constexpr double dragThresholdPx = 2;
    static constexpr double edgePx = 6;
    static constexpr double ztHandlePx = 12;
    // Blocks closer than this form a cut.
    static constexpr double cutTolerance = 0.5;

    // ---- Geometry (pure) ------------------------------------------------------------------------
    // The middle of the gap between the title lane and the main lane (37.5 with 36 and 3).
    static double ztLaneBoundary(double ztLaneHeight, double laneGap);
    // The rubber band reaches the title lane when its upper y lies above the boundary.
    static bool marqueeCoversZtLane(double startY, double currentY, double ztLaneHeight, double laneGap);
    // 6 points in seconds, clamped to 0.1 … 0.4.
    static double edgeToleranceSeconds(double pps);

    // The lanes the hit test reads.
    struct Lanes {
        QList<EditorKeyword> keywords;
        QList<TimeRange> crewTalk;
        QList<EditorState::ZusatztitelBlock> zusatztitel;
    };
    static Lanes lanesOf(const EditorState& editor);
    // What lies under a point (view coordinates).
    static TimelineHitResult timelineHit(const Lanes& lanes, QPointF point, double pps, double ztLaneHeight,
                                         double laneGap);

    // The ids that travel with a move: the keyword (or title) selection when it holds the grabbed
    // block, for plain and ripple moves only; empty for every other kind.
    static QSet<QUuid> selectionGroup(const DragEngineKind& kind, const QSet<QUuid>& selectedKeywordIds,
                                      const QSet<QUuid>& selectedZusatztitelIds);

    // What a press starts, from the hit, the press's modifiers and the Done lock.
    enum class GestureKind { none, engine, createKeyword, createCrewTalk, createZusatztitel, duplicateKeyword, marquee, refused };
    struct GestureChoice {
        GestureKind kind = GestureKind::none;
        std::optional<DragEngineKind> engineKind;
        QUuid originalId; // duplicateKeyword
        bool operator==(const GestureChoice&) const = default;
    };
    static GestureChoice chooseGesture(const TimelineHitResult& hit, Qt::KeyboardModifiers modifiers, bool locked);

    // The hover cursor.
    enum class CursorKind { arrow, notAllowed, openHand, resizeRight, resizeLeft, resizeLeftRight, crosshair };
    static CursorKind cursorKind(const Lanes& lanes, const TimelineHitResult& hit, double pps, bool locked,
                                 bool optionHeld);
    // The cursor shown for a kind (the one-way resize cursors are drawn here).
    static QCursor cursorFor(CursorKind kind);

    // ---- The view ---------------------------------------------------------------------------------
    TimelineInteractionView(EditorState& editor, DragPreviewState& preview, QWidget* parent = nullptr);
    ~TimelineInteractionView() override;

    double pps = 8.0;
    double ztLaneHeight = 36;
    double laneGap = 3;
    double mainTrackHeight = 130;

    // Where the editor's popups open (view coordinates); set by clicks and the context menu.
    std::function<void(QPointF)> setPopupPosition;
    // Any button pressed on the lanes (the pane closes its popups).
    std::function<void()> onPress;
    // The pointer hovering at a view x (for the skimmer), or gone.
    std::function<void(std::optional<double>)> onHover;
    // The double-click interval in milliseconds (the platform's by default).
    int doubleClickIntervalMs() const;
    void setDoubleClickIntervalMs(int ms) { m_doubleClickMs = ms; }

    double secondsForX(double x) const { return x / pps; }
    TimelineHitResult timelineHit(QPointF point) const;

    // ---- Gestures (the mouse events call these) -------------------------------------------------
    void pressAt(QPointF point, Qt::KeyboardModifiers modifiers);
    // `current`: the modifiers held now (the snapping switch).
    void dragTo(QPointF point, Qt::KeyboardModifiers current);
    void releaseAt(QPointF point, Qt::KeyboardModifiers modifiers, int clickCount);
    void handleClick(QPointF point, Qt::KeyboardModifiers modifiers, int clickCount);
    GestureKind activeGesture() const { return m_active.kind; }
    bool hasDragged() const { return m_hasDragged; }

    // ---- Clicks ------------------------------------------------------------------------------------
    void beginZtRename(const QUuid& id);
    void armEdgeDebounced(const TimelineEdgeKind& edge);
    void cancelPendingEdgeArm();
    bool hasPendingEdgeArm() const;
    std::optional<QUuid> shiftAnchorId;

    // ---- Context menu --------------------------------------------------------------------------------
    // Builds the menu for a right click at a point (contextMenuSeconds is set); null when the
    // menu has no item. The menu belongs to the view until it is closed.
    QMenu* buildContextMenu(QPointF point);
    double contextMenuSeconds = 0;
    // The suffix items: sets a script line's suffix, unless that would duplicate another line's
    // number and suffix (then the status line says why and nothing changes).
    void setKeywordSuffix(const QUuid& lineId, const QString& suffix);
    void trimKeywordAtOut(const QUuid& blockId);
    void clearInOut();

    // Lets the mouse through while a title is renamed or the label picker is open.
    void refreshMouseTransparency();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct ActiveDrag {
        GestureKind kind = GestureKind::none;
        std::optional<DragSession> session;
        double startPx = 0;
        QList<double> targets;
        QUuid originalId;
        QPointF start;
    };

    bool editorAlive() const { return !m_editor.isNull(); }
    std::optional<DragEngineSnapshot> makeSnapshot() const;
    std::optional<DragSession> makeSession(const DragEngineKind& kind) const;
    QList<double> makeCreateTargets() const;
    double snapValue(double x, const QList<double>& targets, Qt::KeyboardModifiers current) const;
    bool openGestureEdit();
    void finishGestureEdit();
    void buttonPressed(QMouseEvent* event, bool doubleClickEvent);
    void updateCursor(QPointF point);
    void openKeywordPopup(const QUuid& blockId);
    void fillKeywordMenu(QMenu& menu, const QUuid& blockId);
    void fillTitleMenu(QMenu& menu, const QUuid& titleId);

    QPointer<EditorState> m_editor;
    QPointer<DragPreviewState> m_preview;
    ActiveDrag m_active;
    QPointF m_dragStartPoint;
    bool m_hasDragged = false;
    bool m_lockRefusedGesture = false;
    std::unique_ptr<EditGate::EditTransaction> m_gestureEdit;
    QTimer* m_pendingEdgeArm = nullptr;
    std::optional<TimelineEdgeKind> m_pendingEdge;
    int m_doubleClickMs = -1;
    // Click counting: the last press's time, place and count.
    qint64 m_lastPressTime = -1;
    QPointF m_lastPressPoint;
    int m_clickCount = 0;
    bool m_pressSeen = false;
};

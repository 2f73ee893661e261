/*
 * Copies engine results and gesture extents into the fields the lane views observe. Each field
 * goes through setObservable on its own, so a call that alters several fields emits changed() once
 * per altered field, not once per call, and a view that redraws on changed() may redraw several
 * times for one tick.
 */
#include "editor/drag/DragPreviewState.h"

#include "core/ObservableSetter.h"

DragPreviewState::DragPreviewState(QObject* parent)
    : QObject(parent)
{
}

// An absent lane in the result clears that previewed lane. moveDelta is dropped, and the rubber
// bands and marquee are left as they are.
void DragPreviewState::apply(const DragPreviewResult& result)
{
    setObservable(this, m_previewKeywords, result.keywords, &DragPreviewState::changed);
    setObservable(this, m_previewCrewTalk, result.crewTalk, &DragPreviewState::changed);
    setObservable(this, m_previewZusatztitel, result.zusatztitel, &DragPreviewState::changed);
    setObservable(this, m_snapLineSeconds, result.snapLineSeconds, &DragPreviewState::changed);
    setObservable(this, m_snappedKeywordId, result.snappedKeywordId, &DragPreviewState::changed);
    setObservable(this, m_draggedKeywordIds, result.draggedKeywordIds, &DragPreviewState::changed);
}

void DragPreviewState::setKwCreate(std::optional<double> startPx, std::optional<double> endPx)
{
    setObservable(this, m_kwCreateStartPx, startPx, &DragPreviewState::changed);
    setObservable(this, m_kwCreateEndPx, endPx, &DragPreviewState::changed);
}

void DragPreviewState::setCrewCreate(std::optional<double> startPx, std::optional<double> endPx)
{
    setObservable(this, m_crewCreateStartPx, startPx, &DragPreviewState::changed);
    setObservable(this, m_crewCreateEndPx, endPx, &DragPreviewState::changed);
}

void DragPreviewState::setZtCreate(std::optional<double> startPx, std::optional<double> endPx)
{
    setObservable(this, m_ztCreateStartPx, startPx, &DragPreviewState::changed);
    setObservable(this, m_ztCreateEndPx, endPx, &DragPreviewState::changed);
}

// coversZtLane is stored even when both extents are absent.
void DragPreviewState::setMarquee(std::optional<double> startPx, std::optional<double> endPx, bool coversZtLane)
{
    setObservable(this, m_marqueeStartPx, startPx, &DragPreviewState::changed);
    setObservable(this, m_marqueeEndPx, endPx, &DragPreviewState::changed);
    setObservable(this, m_marqueeCoversZtLane, coversZtLane, &DragPreviewState::changed);
}

// Preview lanes and dragged ids stay, so the previewed lanes keep showing while only the indicator
// and highlight go.
void DragPreviewState::clearSnapFeedback()
{
    setObservable(this, m_snapLineSeconds, std::optional<double>(), &DragPreviewState::changed);
    setObservable(this, m_snappedKeywordId, std::optional<QUuid>(), &DragPreviewState::changed);
}

// Resets through the same setters, so only fields that were set emit changed(). The marquee flag
// returns to false, its initial value.
void DragPreviewState::clear()
{
    setObservable(this, m_previewKeywords, std::optional<QList<EditorKeyword>>(), &DragPreviewState::changed);
    setObservable(this, m_previewCrewTalk, std::optional<QList<TimeRange>>(), &DragPreviewState::changed);
    setObservable(this, m_previewZusatztitel, std::optional<QList<ZusatztitelBlockData>>(),
                  &DragPreviewState::changed);
    clearSnapFeedback();
    setObservable(this, m_draggedKeywordIds, QSet<QUuid>(), &DragPreviewState::changed);
    setKwCreate(std::nullopt, std::nullopt);
    setCrewCreate(std::nullopt, std::nullopt);
    setZtCreate(std::nullopt, std::nullopt);
    setMarquee(std::nullopt, std::nullopt, false);
}

#pragma once
// The live picture of a gesture under way, observed by the lane views: the preview lanes of an
// engine drag, the snap indicator, the highlighted blocks and the rubber bands of a creation or
// marquee gesture. Every setter writes only when the value differs, and each write emits
// changed(), so an operation that changes nothing notifies nobody. Main thread only.
#include "editor/drag/DragEngineRecords.h"

#include <QObject>
#include <optional>

class DragPreviewState : public QObject {
    Q_OBJECT
public:
    explicit DragPreviewState(QObject* parent = nullptr);

    // Lanes of the current tick; absent: the editor's own lane shows.
    const std::optional<QList<EditorKeyword>>& previewKeywords() const { return m_previewKeywords; }
    const std::optional<QList<TimeRange>>& previewCrewTalk() const { return m_previewCrewTalk; }
    const std::optional<QList<ZusatztitelBlockData>>& previewZusatztitel() const { return m_previewZusatztitel; }
    std::optional<double> snapLineSeconds() const { return m_snapLineSeconds; }
    std::optional<QUuid> snappedKeywordId() const { return m_snappedKeywordId; }
    const QSet<QUuid>& draggedKeywordIds() const { return m_draggedKeywordIds; }
    // Rubber bands and marquee, x in view points.
    std::optional<double> kwCreateStartPx() const { return m_kwCreateStartPx; }
    std::optional<double> kwCreateEndPx() const { return m_kwCreateEndPx; }
    std::optional<double> crewCreateStartPx() const { return m_crewCreateStartPx; }
    std::optional<double> crewCreateEndPx() const { return m_crewCreateEndPx; }
    std::optional<double> ztCreateStartPx() const { return m_ztCreateStartPx; }
    std::optional<double> ztCreateEndPx() const { return m_ztCreateEndPx; }
    std::optional<double> marqueeStartPx() const { return m_marqueeStartPx; }
    std::optional<double> marqueeEndPx() const { return m_marqueeEndPx; }
    bool marqueeCoversZtLane() const { return m_marqueeCoversZtLane; }

    // Shows one preview tick: its three lanes, snap line, snapped block and dragged blocks (the
    // move distance is not shown).
    void apply(const DragPreviewResult& result);
    void setKwCreate(std::optional<double> startPx, std::optional<double> endPx);
    void setCrewCreate(std::optional<double> startPx, std::optional<double> endPx);
    void setZtCreate(std::optional<double> startPx, std::optional<double> endPx);
    void setMarquee(std::optional<double> startPx, std::optional<double> endPx, bool coversZtLane);
    // Hides the snap indicator and the snapped highlight.
    void clearSnapFeedback();
    // Back to the initial values: nothing previewed, no indicator, no rubber band.
    void clear();

signals:
    void changed();

private:
    std::optional<QList<EditorKeyword>> m_previewKeywords;
    std::optional<QList<TimeRange>> m_previewCrewTalk;
    std::optional<QList<ZusatztitelBlockData>> m_previewZusatztitel;
    std::optional<double> m_snapLineSeconds;
    std::optional<QUuid> m_snappedKeywordId;
    QSet<QUuid> m_draggedKeywordIds;
    std::optional<double> m_kwCreateStartPx;
    std::optional<double> m_kwCreateEndPx;
    std::optional<double> m_crewCreateStartPx;
    std::optional<double> m_crewCreateEndPx;
    std::optional<double> m_ztCreateStartPx;
    std::optional<double> m_ztCreateEndPx;
    std::optional<double> m_marqueeStartPx;
    std::optional<double> m_marqueeEndPx;
    bool m_marqueeCoversZtLane = false;
};

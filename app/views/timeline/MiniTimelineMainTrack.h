#pragma once
// The main lane of the timeline editor: the keyword blocks and the Discard (crew-talk) ranges of
// the current clip over its waveform, the live result of a running drag, the roll markers where
// blocks meet, the snap line, the rubber bands of a block, Discard range or marquee being drawn,
// the Done stripes and a hint on an empty lane. It only draws: mouse input belongs to the
// interaction layer laid over it. The waveform is drawn beneath it by its own view.
#include "model/EditorKeyword.h"
#include "model/TimeRange.h"
#include "views/timeline/TimelineLane.h"

#include <QColor>
#include <QPointer>
#include <functional>

class DragPreviewState;
class DoneStripeOverlay;
class QPainter;

// One keyword block.
struct MainTrackKeywordBlockVisual {
    QString number;    // display number, "?" without a line
    QString character; // upper case, "?" without a line
    QString dialogue;
    double baseWidth = 0;
    bool isSelected = false;
    bool isSnapped = false;
    QColor speakerColor;
    QColor confidenceColor;
    double trackHeight = 0;
    double stickyOffset = 0;

    static QColor selectionColor();
    // Each sRGB component c becomes min(c × 1.4 + 0.2, 1).
    static QColor textColor(const QColor& speakerColor);
    // The dialogue row shows only in a frame wider than 60 points.
    static bool showsDialogue(double frameWidth) { return frameWidth > 60; }
    // Draws the block with its frame's left edge at x (frame max(baseWidth, 20) × (H − 4)).
    void paint(QPainter& painter, double x) const;
};

// One Discard range.
struct CrewTalkBlockVisual {
    double baseWidth = 0;
    double trackHeight = 0;
    bool isSelected = false;

    static QColor crewColor();
    void paint(QPainter& painter, double x) const;
};

class MiniTimelineMainTrack : public TimelineLane {
    Q_OBJECT
public:
    static QString emptyHint()
    {
        return QStringLiteral("← Drag to add Keywords · ⌥+Drag to duplicate · ⌘⌥+Drag for Discard →");
    }

    MiniTimelineMainTrack(EditorState& editor, DragPreviewState& preview, QWidget* parent = nullptr);

    // What is drawn: the preview's lanes while a drag runs, else the editor's.
    QList<EditorKeyword> renderKeywords() const;
    QList<TimeRange> renderCrewTalk() const;

    // Roll markers (x in points): where consecutive keywords meet within 0.5 s, and at Discard
    // edges near a keyword edge.
    static QList<double> rollMarkerPositions(const QList<EditorKeyword>& keywords, const QList<TimeRange>& crewTalk,
                                             double pps);

    // The visual of one block as the lane draws it now (scroll offset and selection included).
    MainTrackKeywordBlockVisual keywordVisual(const EditorKeyword& block);

    // Draws the whole lane (without the waveform) into a painter over the lane rectangle.
    void paintLane(QPainter& painter, const QRectF& exposed);

    QList<AccessibleItem> accessibleItems() const override;

    DoneStripeOverlay* doneStripes() const { return m_stripes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshStripes();

    QPointer<DragPreviewState> m_preview;
    DoneStripeOverlay* m_stripes = nullptr;
};

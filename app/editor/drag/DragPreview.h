#pragma once
// The live preview of a timeline drag: what the lanes would look like if the drag were released
// now. A pure function of the session (lanes frozen at the press) and the total distance since
// the press; nothing accumulates between ticks, and distance 0 gives the lanes at the press.
#include "editor/drag/DragEngineRecords.h"

namespace TimelineDragEngine {

// Dispatches on the session's kind: the plain moves here, the trims and rolls in
// previewEdgeDrag, the ripple kinds in previewRipple. A block id or Discard index that the
// snapshot does not hold gives the unchanged result.
DragPreviewResult preview(const DragSession& session, double totalDeltaSec, bool snappingEnabled);

// The trims of keyword blocks, Discard ranges and titles, and the two kinds of roll.
DragPreviewResult previewEdgeDrag(const DragSession& session, double totalDeltaSec, bool snappingEnabled);

}

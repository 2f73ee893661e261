#pragma once
// The commit of a timeline drag on release: the last preview made permanent, with a move
// travelling by one whole-frame distance from the press, every other changed edge on the frame
// grid, and keyword blocks that this gesture shortened below the minimum removed.
#include "editor/drag/DragEngineRecords.h"

namespace TimelineDragEngine {

// A block counts as short below this length (the minimum with a tolerance of 1e-9 s).
inline constexpr double shortBlockThreshold = minKeywordDuration - 1e-9;

// The final lanes of a drag; a lane that the drag does not concern is absent. A drag whose
// block or range is missing from the snapshot gives three absent lanes.
DragCommitResult commit(const DragSession& session, double totalDeltaSec, bool snappingEnabled);

}

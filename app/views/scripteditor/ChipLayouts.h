#pragma once
// The geometry of the character suggestion panel: chips wrapped into rows, and an area that grows
// with its content up to a cap and then scrolls with a fade at its bottom edge. Pure functions
// over sizes, so they can be checked without widgets.
#include <QList>
#include <QRect>
#include <QSize>
#include <limits>

namespace ChipFlowLayout {

struct Result {
    QSize size;         // the reported size
    QList<QRect> frames; // each chip's frame, top-left at (0, 0) of the area
};

// Rows wrap at min(proposedWidth, wrapWidth); a chip wider than that still gets a row of its own
// at its natural width, and the reported width is capped.
Result layout(const QList<QSize>& chips, int spacing, int lineSpacing, int wrapWidth,
              int proposedWidth = std::numeric_limits<int>::max());

}

namespace CappedScrollLayout {

// The area's height for a content height.
int height(int contentHeight, int maxHeight);
// The height of the bottom fade: only when the content is really cut off.
int fadeHeight(int contentHeight, int boundsHeight, int fadeHeight);

}

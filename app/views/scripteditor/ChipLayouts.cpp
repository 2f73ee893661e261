/*
 * Pure geometry for the chip panel: a greedy left-to-right row wrap, plus the capped height and
 * bottom fade of a scrolling area.
 */
#include "views/scripteditor/ChipLayouts.h"

#include <algorithm>

namespace ChipFlowLayout {

Result layout(const QList<QSize>& chips, int spacing, int lineSpacing, int wrapWidth, int proposedWidth)
{
    const int maxWidth = std::min(proposedWidth, wrapWidth);
    Result r;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    int widest = 0;
    for (const QSize& chip : chips) {
        // x > 0 lets a chip that is too wide sit alone on its row. Example: widths 200 and 150
        // with spacing 6 and limit 340: the second chip would end at 356, so it starts a new row.
        if (x > 0 && x + chip.width() > maxWidth) {
            y += rowHeight + lineSpacing;
            x = 0;
            rowHeight = 0;
        }
        r.frames.append(QRect(QPoint(x, y), chip));
        x += chip.width() + spacing;
        rowHeight = std::max(rowHeight, chip.height());
        widest = std::max(widest, x - spacing);
    }
    // The width is capped, so an oversized chip cannot widen the reported area.
    r.size = QSize(std::min(maxWidth, widest), y + rowHeight);
    return r;
}

}

namespace CappedScrollLayout {

int height(int contentHeight, int maxHeight)
{
    return std::min(contentHeight, maxHeight);
}

int fadeHeight(int contentHeight, int boundsHeight, int fade)
{
    return contentHeight > boundsHeight ? std::min(boundsHeight, fade) : 0;
}

}

/*
 * Holds the help text for the timeline's fixed gestures as one table of key text and action text.
 * It is built once and handed out by reference; callers only read it, and the rows are display
 * strings that bind nothing.
 */
#include "settings/MouseGestureReference.h"

namespace MouseGestureReference {

// Returns the same table on every call. The initializer's order is the order the rows are shown
// in, so a new row goes where it should appear.
const QList<ShortcutRow>& rows()
{
    static const QList<ShortcutRow> table {
        { QStringLiteral("J"), QStringLiteral("Shuttle backward") },
        { QStringLiteral("L"), QStringLiteral("Shuttle forward") },
        { QStringLiteral("K"), QStringLiteral("Pause") },
        { QStringLiteral("Hold K + J"), QStringLiteral("Reverse slow motion") },
        { QStringLiteral("Hold K + L"), QStringLiteral("Forward slow motion") },
        { QStringLiteral("Tap K + J / K + L"), QStringLiteral("Step 1 frame back / forward") },
        { QStringLiteral("\u2325 + Scroll"), QStringLiteral("Zoom in / out (same as Final Cut Pro)") },
        { QStringLiteral("Hover over timeline"), QStringLiteral("Skim preview \u2014 on by default (see Skimming toggle above)") },
        { QStringLiteral("\u2325 + Hover"), QStringLiteral("Skim preview even while Skimming is turned off") },
        { QStringLiteral("Click keyword"), QStringLiteral("Select (replaces selection)") },
        { QStringLiteral("\u2318 + Click keyword"), QStringLiteral("Add / remove from selection") },
        { QStringLiteral("\u21e7 + Click keyword"), QStringLiteral("Extend selection to every keyword between this one and the last click (same as Final Cut Pro)") },
        { QStringLiteral("Drag empty space"), QStringLiteral("Marquee-select every keyword the rectangle touches (same as Final Cut Pro) \u2014 drag up into the Additional Titles lane to take those too") },
        { QStringLiteral("Click Additional Title"), QStringLiteral("Select it (replaces selection) \u00b7 \u2318 + Click adds it to a keyword selection") },
        { QStringLiteral("\u2325 + Click anywhere"), QStringLiteral("Unselect all") },
        { QStringLiteral("Double-click keyword"), QStringLiteral("Open keyword popup") },
        { QStringLiteral("1\u20139, 0"), QStringLiteral("Assign Keyword #1\u2013#10 to selection") },
        { QStringLiteral("\u21e7 + 1\u20139, 0"), QStringLiteral("Assign Keyword #11\u2013#20 to selection") },
        { QStringLiteral("Drag a keyword block"), QStringLiteral("Move it") },
        { QStringLiteral("\u2325 + Drag a keyword block"), QStringLiteral("Duplicate it (same as Final Cut Pro) \u2014 the copy follows the drag") },
        { QStringLiteral("\u2318\u2325 + Drag empty space or a keyword block"), QStringLiteral("Create a new Discard region") },
        { QStringLiteral("\u2318 + Drag empty space or a keyword block"), QStringLiteral("Create a new Keyword region") },
        { QStringLiteral("Drag on the empty title lane"), QStringLiteral("Create a new title (Zusatztitel) region") },
        { QStringLiteral("Drag a keyword's edge"), QStringLiteral("Trim start / end") },
        { QStringLiteral("\u2325 + Drag a roll point"), QStringLiteral("Asymmetric trim (between two adjacent keywords) instead of a symmetric roll") },
        { QStringLiteral("\u21e7 + Drag a keyword or title block"), QStringLiteral("Magnetic ripple \u2014 every block on that side of the timeline travels with it, keeping its own length (same as Final Cut Pro's Magnetic Timeline)") },
        { QStringLiteral("\u21e7 + Drag a block's edge"), QStringLiteral("Magnetic ripple trim \u2014 the right edge carries everything behind it, the left edge everything in front of it") },
        { QStringLiteral("Hold \u2318 during any drag"), QStringLiteral("Temporarily disable magnetic snapping (free positioning, like Final Cut Pro)") },
        { QStringLiteral("Double-click a title block"), QStringLiteral("Rename it") },
        { QStringLiteral("Double-click a Discard block"), QStringLiteral("Delete it") },
        { QStringLiteral("Drag the green / red Action-Cut marker"), QStringLiteral("Manually move the In / Out point") },
        { QStringLiteral("\u2318Z / \u2318\u21e7Z"), QStringLiteral("Undo / redo") },
    };
    // The reference stays valid for the program's life, so callers may keep it instead of copying
    // the list.
    return table;
}

}

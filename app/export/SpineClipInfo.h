#pragma once
// One take of a storyline for the autosequence: the source element (kept whole with its own
// connected items, markers and metadata), its start timecode and its duration, and the two
// forms in which it is written into the new storyline.
#include "fcpxml/FCPXMLDocument.h"
#include "time/ExactTime.h"

#include <optional>
#include <vector>

// Offset, start and duration of a storyline item; missing values count as zero.
struct ClipTimingInfo {
    ExactTime offset;
    ExactTime start;
    ExactTime duration;
};

struct SpineClipInfo {
    FCPXMLElement spineItem;
    ExactTime startTimecode;
    ExactTime duration;

    // asset-clip, clip, mc-clip, ref-clip and sync-clip are takes.
    static bool isTakeKind(const FCPXMLElement& item);
    // A record of a take (start 0 when absent; duration 0 when absent); none for other kinds.
    static std::optional<SpineClipInfo> from(const FCPXMLElement& item);

    // The name of an asset-clip, clip, gap, mc-clip or sync-clip; empty for anything else.
    static QString clipName(const FCPXMLElement& item);
    // Timing of an asset-clip, clip, gap, mc-clip or sync-clip; none for other kinds.
    static std::optional<ClipTimingInfo> getClipTimingInfo(const FCPXMLElement& item);

    // A time cut to a whole number of 1/fps frames, toward zero. fps must be >= 1.
    static ExactTime roundedToFrame(const ExactTime& time, int fps);

    // Inserts a copy of the take as a connected item of parent (after parent's own connected
    // items): offset and lane set, duration cut to the grid (an asset-clip's only when it has
    // one), start cut to the grid except for an mc-clip. Returns the copy.
    FCPXMLElement asAnchorItem(FCPXMLElement parent, const ExactTime& offset, int lane, int fps) const;
    // Appends a copy of the take to a spine in storyline form: offset (and lane when given)
    // set, duration and start cut to the grid. Returns the copy; connected items are added to it
    // with asAnchorItem.
    FCPXMLElement withOffset(FCPXMLElement spine, const ExactTime& offset, std::optional<int> lane, int fps) const;

    // Inserts a copy of item as a story child of parent, after the existing story children
    // and before markers, filters and metadata, so the element order stays valid.
    static FCPXMLElement insertConnectedCopy(FCPXMLElement parent, const FCPXMLElement& item);
};

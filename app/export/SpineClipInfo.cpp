/*
 * Builds and places copies of storyline takes when an autosequence is written. Takes are
 * recognised by element kind, and their timing is read with zero standing in for missing values.
 * Each copy goes either onto a spine or in as a connected item of another element. Times in the
 * copies are truncated to the frame grid by roundedToFrame through cutAttribute, which changes
 * only attributes already present. Connected copies go before the first marker, keyword, filter or
 * metadata child, so the document's child order is kept.
 */
#include "export/SpineClipInfo.h"

#include <cstdint>
#include <cstring>

namespace {

// Children that the document type puts after a clip's story elements.
bool comesAfterStoryItems(const FCPXMLElement& child)
{
    // The tags a connected copy must be inserted before; any other child, such as an existing
    // connected clip, stays ahead of it.
    static const char* const trailing[] = {
        "marker", "chapter-marker", "rating", "keyword", "analysis-marker", "hidden-clip-marker",
        "sync-source", "audio-channel-source", "filter-video", "filter-video-mask", "filter-audio", "metadata",
    };
    for (const char* tag : trailing) {
        if (std::strcmp(child.tag(), tag) == 0)
            return true;
    }
    return false;
}

void cutAttribute(FCPXMLElement& element, const char* name, int fps)
{
    // Only an attribute that is present is cut; a missing one stays missing rather than being
    // written as zero.
    if (const std::optional<ExactTime> value = element.timeAttribute(name))
        element.setTimeAttribute(name, SpineClipInfo::roundedToFrame(*value, fps));
}

}   // namespace

bool SpineClipInfo::isTakeKind(const FCPXMLElement& item)
{
    switch (item.kind()) {
    case FCPXMLElementKind::AssetClip:
    case FCPXMLElementKind::Clip:
    case FCPXMLElementKind::MCClip:
    case FCPXMLElementKind::RefClip:
    case FCPXMLElementKind::SyncClip:
        return true;
    default:
        return false;
    }
}

std::optional<SpineClipInfo> SpineClipInfo::from(const FCPXMLElement& item)
{
    if (!isTakeKind(item))
        return std::nullopt;
    return SpineClipInfo{item, item.start().value_or(ExactTime()), item.duration().value_or(ExactTime())};
}

namespace {
// asset-clip, clip, gap, mc-clip and sync-clip: the items whose name and timing are read.
bool hasNameAndTiming(const FCPXMLElement& item)
{
    // Unlike isTakeKind, gap counts here and ref-clip does not, so a ref-clip gets an empty name
    // and no timing info.
    switch (item.kind()) {
    case FCPXMLElementKind::AssetClip:
    case FCPXMLElementKind::Clip:
    case FCPXMLElementKind::Gap:
    case FCPXMLElementKind::MCClip:
    case FCPXMLElementKind::SyncClip:
        return true;
    default:
        return false;
    }
}
}   // namespace

QString SpineClipInfo::clipName(const FCPXMLElement& item)
{
    return hasNameAndTiming(item) ? item.name().value_or(QString()) : QString();
}

std::optional<ClipTimingInfo> SpineClipInfo::getClipTimingInfo(const FCPXMLElement& item)
{
    if (!hasNameAndTiming(item))
        return std::nullopt;
    return ClipTimingInfo{item.offset().value_or(ExactTime()), item.start().value_or(ExactTime()),
                          item.duration().value_or(ExactTime())};
}

ExactTime SpineClipInfo::roundedToFrame(const ExactTime& time, int fps)
{
    // frames = trunc(time × fps), exact in 128 bits; the result is frames / fps.
    const __int128 scaled = static_cast<__int128>(time.numerator()) * fps;
    // Example: 7/5 s at 24 fps gives 168 / 5 = 33 frames (33.6 truncated), so 33/24 s; −7/5 s
    // gives −33/24 s.
    const __int128 frames = scaled / time.denominator();   // C++ division truncates toward zero
    // The product is formed in 128 bits, but the frame count must still fit the 64-bit numerator
    // of the result, else ExactTimeError is thrown.
    if (frames > INT64_MAX || frames < INT64_MIN)
        throw ExactTimeError("Time arithmetic overflow");
    return ExactTime(static_cast<int64_t>(frames), fps);
}

FCPXMLElement SpineClipInfo::insertConnectedCopy(FCPXMLElement parent, const FCPXMLElement& item)
{
    // The first trailing child found decides the place; when there is none, the copy goes last.
    for (const FCPXMLElement& child : parent.children()) {
        if (comesAfterStoryItems(child))
            return parent.insertCopyBefore(item, child);
    }
    return parent.appendCopy(item);
}

FCPXMLElement SpineClipInfo::asAnchorItem(FCPXMLElement parent, const ExactTime& offset, int lane, int fps) const
{
    // A non-take kind yields a default element and nothing is inserted into parent.
    if (!isTakeKind(spineItem))
        return {};
    FCPXMLElement copy = insertConnectedCopy(parent, spineItem);
    copy.setAttribute("lane", QString::number(lane));
    copy.setTimeAttribute("offset", offset);
    cutAttribute(copy, "duration", fps);
    // An mc-clip keeps its start exactly as it was, while its duration is still cut.
    if (!copy.is(FCPXMLElementKind::MCClip))
        cutAttribute(copy, "start", fps);
    return copy;
}

FCPXMLElement SpineClipInfo::withOffset(FCPXMLElement spine, const ExactTime& offset, std::optional<int> lane, int fps) const
{
    // The copy is appended before the kind check, so a gap or other non-take still lands on the
    // spine, left unchanged.
    FCPXMLElement copy = spine.appendCopy(spineItem);
    if (!isTakeKind(spineItem))
        return copy;
    copy.setTimeAttribute("offset", offset);
    // Without a lane the copy sits on the spine itself, so any lane the source element carried is
    // dropped.
    if (lane)
        copy.setAttribute("lane", QString::number(*lane));
    else
        copy.removeAttribute("lane");
    cutAttribute(copy, "duration", fps);
    cutAttribute(copy, "start", fps);
    return copy;
}

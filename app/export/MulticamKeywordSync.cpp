/*
 * Copies timeline edits (keyword blocks, Zusatztitel blocks, crew-talk ranges and trigger points)
 * between the clips of a multicam group by mapping each time through EventClipInfo::map on an
 * exact frame grid. propagate finds the group of the edited clip and either writes its payload to
 * every other member, or, for a dissolved group, rebuilds the multicam clip from all cameras
 * through writeUnion and unionOf. mapPayload retimes each block list with retime and keeps a
 * target's own blocks that lie wholly outside the source's window. Writes change timelineEdits in
 * place and report written and unmappable clip names, and targets whose result equals their
 * current edits are not rewritten. healDivergentTake runs write from a plan supplied by
 * CameraAngleSync.
 */
#include "export/MulticamKeywordSync.h"

#include "editor/CameraAngleSync.h"
#include "export/KeywordExporter.h"

#include "core/Log.h"
#include "time/FrameMath.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace {

const QString kComponent = QStringLiteral("MulticamKeywordSync");

// Drops members named a or b. Passing the same name twice, as propagate does, drops just that one
// clip.
QList<EventClipInfo> without(const QList<EventClipInfo>& members, const QString& a, const QString& b)
{
    QList<EventClipInfo> result;
    for (const EventClipInfo& member : members) {
        if (member.clipName != a && member.clipName != b)
            result.append(member);
    }
    return result;
}

// Returns nullopt when snapping fails or the rounded count is 9.2e18 or more in magnitude, which
// keeps the int64_t cast in range.
std::optional<int64_t> frameNumber(double seconds, double frameRate)
{
    const std::optional<double> frames = FrameMath::snappedFrames(seconds, frameRate);
    if (!frames || !(std::fabs(std::round(*frames)) < 9.2e18))
        return std::nullopt;
    return static_cast<int64_t>(std::round(*frames));
}

// Builds a "start|end" key from frame numbers; an unconvertible end becomes 0, so such blocks
// share key parts.
QString frameKey(double start, double end, double frameRate)
{
    return QString::number(frameNumber(start, frameRate).value_or(0)) + QLatin1Char('|')
        + QString::number(frameNumber(end, frameRate).value_or(0));
}

// outside is true when a..b does not overlap start..end; touching edges count as outside, so with
// a window of 2..5 a block at 5..6 is outside.
struct Window {
    double start;
    double end;
    bool outside(double a, double b) const { return b <= start || a >= end; }
};

// The span of the three kinds of timed blocks a payload carries, read and replaced alike.
double startOf(const EditorKeyword& b) { return b.startSeconds; }
double endOf(const EditorKeyword& b) { return b.endSeconds; }
double startOf(const ZusatztitelBlockData& t) { return t.startSeconds; }
double endOf(const ZusatztitelBlockData& t) { return t.endSeconds; }
double startOf(const TimeRange& r) { return r.start; }
double endOf(const TimeRange& r) { return r.end; }

// A TimeRange is rebuilt from the new span; any other block is copied with only its start and end
// replaced, keeping its other fields.
template <typename T>
T withSpan(T block, double start, double end)
{
    if constexpr (std::is_same_v<T, TimeRange>) {
        return TimeRange {start, end};
    } else {
        block.startSeconds = start;
        block.endSeconds = end;
        return block;
    }
}

// Stable, so blocks with equal starts keep their order: mapped blocks stay ahead of retained ones.
template <typename T>
void sortByStart(QList<T>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return startOf(a) < startOf(b); });
}

// mapped means the block lands on the target, outside means it falls wholly off it and is dropped,
// and unmappable aborts the whole payload.
enum class Outcome { mapped, outside, unmappable };
struct MappedSpan {
    Outcome outcome;
    double start = 0;
    double end = 0;
};

// Re-times every block with span(); the retained blocks (wholly outside the window) follow;
// the result is sorted stably by start. False when a block cannot be mapped.
template <typename T, typename SpanFunction>
bool retime(const QList<T>& blocks, const QList<T>* retaining, const Window& window, SpanFunction span, QList<T>& out)
{
    // A single unmappable block fails the whole list; blocks that land outside the target are
    // simply omitted.
    for (const T& block : blocks) {
        const MappedSpan mapped = span(startOf(block), endOf(block));
        if (mapped.outcome == Outcome::unmappable)
            return false;
        if (mapped.outcome == Outcome::mapped)
            out.append(withSpan(block, mapped.start, mapped.end));
    }
    // Only the target's existing blocks wholly outside the source's window survive; overlapping
    // ones are replaced by the mapped source blocks.
    if (retaining) {
        for (const T& block : *retaining) {
            if (window.outside(startOf(block), endOf(block)))
                out.append(block);
        }
    }
    sortByStart(out);
    return true;
}

}   // namespace

std::optional<double> MulticamKeywordSync::mapSecondsUnclamped(double seconds, const EventClipInfo& source,
                                                               const EventClipInfo& target,
                                                               const QList<EventClipInfo>& bridges, double frameRate)
{
    // Converts seconds to a frame number, then to an exact time, maps it, snaps it to the grid and
    // converts back to seconds. Any failed step, including an ExactTimeError, yields nullopt.
    const std::optional<ExactTime> frame = KeywordExporter::exactFrameDuration(frameRate);
    const std::optional<int64_t> frames = frame ? frameNumber(seconds, frameRate) : std::nullopt;
    if (!frames)
        return std::nullopt;
    const std::optional<ExactTime> time = ExactTime::fromFrames(*frames, *frame);
    if (!time)
        return std::nullopt;
    try {
        const std::optional<ExactTime> mapped = source.map(*time, target, bridges);
        const std::optional<ExactTime> snapped = mapped ? KeywordExporter::snapToGrid(*mapped, *frame) : std::nullopt;
        if (!snapped)
            return std::nullopt;
        return snapped->toSeconds();
    } catch (const ExactTimeError&) {
        return std::nullopt;
    }
}

std::optional<double> MulticamKeywordSync::mapSeconds(double seconds, const EventClipInfo& source,
                                                      const EventClipInfo& target,
                                                      const QList<EventClipInfo>& bridges, double frameRate)
{
    const std::optional<double> mapped = mapSecondsUnclamped(seconds, source, target, bridges, frameRate);
    if (!mapped)
        return std::nullopt;
    // Clamps into the target's length; for a 10 s target, -0.4 becomes 0 and 12 becomes 10.
    return std::min(target.duration.toSeconds(), std::max(*mapped, 0.0));
}

std::optional<ClipTimelineEdits> MulticamKeywordSync::mapPayload(const ClipTimelineEdits& payload,
                                                                 const EventClipInfo& source,
                                                                 const EventClipInfo& target,
                                                                 const QList<EventClipInfo>& bridges, double frameRate,
                                                                 const std::optional<ClipTimelineEdits>& retaining)
{
    const double targetSeconds = target.duration.toSeconds();
    const double frame = 1.0 / frameRate;
    // The source's window is where its first and last instants land on the target, clamped to the
    // target clip.
    const std::optional<double> windowStart = mapSeconds(0, source, target, bridges, frameRate);
    const std::optional<double> windowEnd =
        mapSeconds(source.duration.toSeconds(), source, target, bridges, frameRate);
    if (!windowStart || !windowEnd)
        return std::nullopt;
    const Window window {*windowStart, *windowEnd};

    // Unclamped ends let a block that maps wholly before 0 or past the target's end be dropped
    // rather than squashed onto an edge. A collapsed span is widened to one frame and shifted back
    // if that passes the end. At 25 fps on a 10 s target, 9.99..9.99 gives e = 10.03, so e = 10
    // and s = 9.96.
    const auto span = [&](double start, double end) -> MappedSpan {
        const std::optional<double> ms = mapSecondsUnclamped(start, source, target, bridges, frameRate);
        const std::optional<double> me = mapSecondsUnclamped(end, source, target, bridges, frameRate);
        if (!ms || !me)
            return {Outcome::unmappable};
        if (*me <= 0 || *ms >= targetSeconds)
            return {Outcome::outside};
        double s = std::max(*ms, 0.0);
        double e = std::min(*me, targetSeconds);
        if (e <= s) {
            e = s + frame;
            if (e > targetSeconds) {
                e = std::max(targetSeconds, frame);
                s = std::max(e - frame, 0.0);
            }
        }
        return {Outcome::mapped, s, e};
    };

    ClipTimelineEdits result;
    // The three lists are tried in turn and the first failure makes the whole payload unmappable,
    // so a target is never half-updated.
    if (!retime(payload.keywords, retaining ? &retaining->keywords : nullptr, window, span, result.keywords)
        || !retime(payload.zusatztitel, retaining ? &retaining->zusatztitel : nullptr, window, span, result.zusatztitel)
        || !retime(payload.crewTalk, retaining ? &retaining->crewTalk : nullptr, window, span, result.crewTalk))
        return std::nullopt;

    // Triggers are mapped with clamping; a missing trigger stays missing, and a present one that
    // cannot be mapped fails the payload.
    for (auto [from, to] : {std::pair {&payload.triggerStart, &result.triggerStart},
                            std::pair {&payload.triggerEnd, &result.triggerEnd}}) {
        if (!*from)
            continue;
        const std::optional<double> mapped = mapSeconds(**from, source, target, bridges, frameRate);
        if (!mapped)
            return std::nullopt;
        *to = *mapped;
    }
    // Every mapped payload is marked user-edited, whatever the source's flag.
    result.userEdited = true;
    return result;
}

MulticamKeywordSync::Result MulticamKeywordSync::propagate(const QString& clipName, TimelineEditsMap& timelineEdits,
                                                           const QList<EventClipGroup>& groups,
                                                           const QSet<QString>& dissolvedGroupIDs, double frameRate)
{
    // No owning group, fewer than two members, or a clip that is not among the members gives an
    // empty result.
    const EventClipGroup* owner = CameraAngleSync::group(clipName, groups);
    if (!owner)
        return {};
    const QList<EventClipInfo> all = CameraAngleSync::members(*owner);
    if (all.size() < 2)
        return {};
    const auto source = std::find_if(all.begin(), all.end(), [&](const EventClipInfo& m) { return m.clipName == clipName; });
    if (source == all.end())
        return {};
    // In a dissolved group, an edit on the multicam clip itself, or a group without one, writes
    // nothing; a camera edit rebuilds the multicam clip from all cameras.
    if (dissolvedGroupIDs.contains(owner->groupName)) {
        // While dissolved the multicam clip only receives, and cameras never reach each other.
        if (!owner->mcClip || owner->mcClip->clipName == clipName)
            return {};
        return writeUnion(*owner->mcClip, owner->cameras, all, timelineEdits, frameRate);
    }
    // Otherwise every other member of the group is a target.
    return write(*source, without(all, clipName, clipName), all, timelineEdits, frameRate);
}

MulticamKeywordSync::Result MulticamKeywordSync::write(const EventClipInfo& source, const QList<EventClipInfo>& targets,
                                                       const QList<EventClipInfo>& allMembers,
                                                       TimelineEditsMap& timelineEdits, double frameRate)
{
    // A source without edits writes nothing. Its payload is copied so it stays fixed while the
    // loop inserts into the same map.
    const auto payload = timelineEdits.constFind(source.clipName);
    if (payload == timelineEdits.constEnd())
        return {};
    const ClipTimelineEdits sourceEdits = *payload;
    Result result;
    for (const EventClipInfo& target : targets) {
        // Every group member other than source and target may serve as a bridge for this mapping.
        const QList<EventClipInfo> bridges = without(allMembers, source.clipName, target.clipName);
        const auto current = timelineEdits.constFind(target.clipName);
        const std::optional<ClipTimelineEdits> existing =
            current == timelineEdits.constEnd() ? std::nullopt : std::optional<ClipTimelineEdits>(*current);
        const std::optional<ClipTimelineEdits> mapped =
            mapPayload(sourceEdits, source, target, bridges, frameRate, existing);
        if (!mapped) {
            result.unmappable.append(target.clipName);
            klog(kComponent, QStringLiteral("'%1' → '%2': no resolvable geometry, left untouched")
                                 .arg(source.clipName, target.clipName));
            continue;
        }
        // Targets whose mapped result equals their current edits are skipped, so written lists
        // only real changes.
        if (existing && *existing == *mapped)
            continue;
        timelineEdits.insert(target.clipName, *mapped);
        result.written.append(target.clipName);
    }
    return result;
}

// Keywords are deduplicated by id plus frame span; titles first by id, then by label plus frame
// span. Crew ranges are merged, triggerStart takes the earliest and triggerEnd the latest value.
// Earlier payloads win duplicates.
ClipTimelineEdits MulticamKeywordSync::unionOf(const QList<ClipTimelineEdits>& payloads, double frameRate)
{
    ClipTimelineEdits result;
    QSet<QString> keywordKeys;
    QSet<QUuid> titleIds;
    QSet<QString> titleKeys;
    QList<TimeRange> crew;
    for (const ClipTimelineEdits& payload : payloads) {
        for (const EditorKeyword& block : payload.keywords) {
            const QString key = block.keywordId.toString(QUuid::WithoutBraces) + QLatin1Char('|')
                + frameKey(block.startSeconds, block.endSeconds, frameRate);
            if (!keywordKeys.contains(key)) {
                keywordKeys.insert(key);
                result.keywords.append(block);
            }
        }
        for (const ZusatztitelBlockData& title : payload.zusatztitel) {
            // A title id seen once is skipped in later payloads even if its times or label differ.
            if (titleIds.contains(title.id))
                continue;
            titleIds.insert(title.id);
            const QString key = title.label + QLatin1Char('|') + frameKey(title.startSeconds, title.endSeconds, frameRate);
            if (!titleKeys.contains(key)) {
                titleKeys.insert(key);
                result.zusatztitel.append(title);
            }
        }
        crew.append(payload.crewTalk);
        if (payload.triggerStart)
            result.triggerStart = result.triggerStart ? std::min(*result.triggerStart, *payload.triggerStart)
                                                      : *payload.triggerStart;
        if (payload.triggerEnd)
            result.triggerEnd = result.triggerEnd ? std::max(*result.triggerEnd, *payload.triggerEnd)
                                                  : *payload.triggerEnd;
    }
    sortByStart(result.keywords);
    sortByStart(result.zusatztitel);
    sortByStart(crew);
    // Sorted ranges that overlap or touch are merged; for example, 1..3 and 2..5 give 1..5, and
    // 1..3 with 3..4 give 1..4.
    for (const TimeRange& range : crew) {
        if (!result.crewTalk.isEmpty() && range.start <= result.crewTalk.last().end)
            result.crewTalk.last().end = std::max(result.crewTalk.last().end, range.end);
        else
            result.crewTalk.append(range);
    }
    result.userEdited = true;
    return result;
}

MulticamKeywordSync::Result MulticamKeywordSync::writeUnion(const EventClipInfo& mcClip,
                                                            const QList<EventClipInfo>& cameras,
                                                            const QList<EventClipInfo>& allMembers,
                                                            TimelineEditsMap& timelineEdits, double frameRate)
{
    Result result;
    QList<ClipTimelineEdits> mapped;
    QList<Window> windows;
    // Cameras without edits contribute nothing. A camera whose payload or window cannot be mapped
    // is reported as unmappable and left out of the union.
    for (const EventClipInfo& camera : cameras) {
        const auto payload = timelineEdits.constFind(camera.clipName);
        if (payload == timelineEdits.constEnd())
            continue;
        const QList<EventClipInfo> bridges = without(allMembers, camera.clipName, mcClip.clipName);
        const std::optional<ClipTimelineEdits> onMc =
            mapPayload(*payload, camera, mcClip, bridges, frameRate, std::nullopt);
        const std::optional<double> windowStart = mapSeconds(0, camera, mcClip, bridges, frameRate);
        const std::optional<double> windowEnd =
            mapSeconds(camera.duration.toSeconds(), camera, mcClip, bridges, frameRate);
        if (!onMc || !windowStart || !windowEnd) {
            result.unmappable.append(camera.clipName);
            klog(kComponent, QStringLiteral("'%1' → '%2' (union): no resolvable geometry, left out")
                                 .arg(camera.clipName, mcClip.clipName));
            continue;
        }
        mapped.append(*onMc);
        windows.append({*windowStart, *windowEnd});
    }
    // If no camera mapped, nothing is written and the multicam clip keeps its current edits.
    if (mapped.isEmpty())
        return result;

    // The multicam clip keeps its own blocks where no camera reaches, so work done on it
    // before the take was dissolved is not lost.
    const auto current = timelineEdits.constFind(mcClip.clipName);
    if (current != timelineEdits.constEnd()) {
        // A block is uncovered when it lies outside every mapped camera window.
        const auto uncovered = [&](double a, double b) {
            return std::all_of(windows.begin(), windows.end(), [&](const Window& w) { return w.outside(a, b); });
        };
        ClipTimelineEdits own;
        const auto keepUncovered = [&](const auto& blocks, auto& into) {
            for (const auto& block : blocks) {
                if (uncovered(startOf(block), endOf(block)))
                    into.append(block);
            }
        };
        keepUncovered(current->keywords, own.keywords);
        keepUncovered(current->zusatztitel, own.zusatztitel);
        keepUncovered(current->crewTalk, own.crewTalk);
        // The multicam clip's own uncovered blocks go last, so camera blocks win any duplicate in
        // unionOf.
        mapped.append(own);
    }

    const ClipTimelineEdits merged = unionOf(mapped, frameRate);
    // An unchanged merge is not written or reported.
    if (current != timelineEdits.constEnd() && *current == merged)
        return result;
    timelineEdits.insert(mcClip.clipName, merged);
    result.written.append(mcClip.clipName);
    return result;
}

bool MulticamKeywordSync::carriesManualWork(const std::optional<ClipTimelineEdits>& edits)
{
    return CameraAngleSync::carriesManualWork(edits);
}

MulticamKeywordSync::Result MulticamKeywordSync::healDivergentTake(const QString& clipName,
                                                                   TimelineEditsMap& timelineEdits,
                                                                   const QList<EventClipGroup>& groups,
                                                                   const QSet<QString>& dissolvedGroupIDs,
                                                                   double frameRate)
{
    // Without a heal plan nothing happens; the heal is logged only when at least one target
    // actually changed.
    const std::optional<CameraAngleSync::HealPlan> plan =
        CameraAngleSync::healPlan(clipName, timelineEdits, groups, dissolvedGroupIDs);
    if (!plan)
        return {};
    Result result = write(plan->source, plan->targets, plan->allMembers, timelineEdits, frameRate);
    if (!result.written.isEmpty())
        klog(kComponent, QStringLiteral("Healed take '%1' from '%2' → %3")
                             .arg(plan->groupName, plan->source.clipName, result.written.join(QStringLiteral(", "))));
    return result;
}

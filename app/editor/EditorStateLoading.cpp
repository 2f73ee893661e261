// Loading of the timeline editor: the clip list from the assembled sequence or the imported
// event, re-reading the current clip, emptying the editor before another session, and opening
// one clip with its stored, mirrored or derived blocks.
#include "editor/CanonicalStoreMapper.h"
#include "editor/EditorState.h"
#include "editor/drag/TimelineDragEngine.h"

#include "core/Log.h"
#include "export/CaptionGenerator.h"
#include "matching/SyncClipMatcher.h"
#include "media/MediaInfo.h"
#include "model/event/EventTakeBuilder.h"
#include "time/FrameMath.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Each event clip gets its own slot of this many frames on the shared frame axis, so clip 3 starts
// at frame 300000 and clips never overlap as long as none is longer than one slot.
constexpr int64_t eventSlotFrames = 100000;
// Captions whose trimmed text is shorter than this are not shown; "ok" is dropped, "yes" is kept.
constexpr int minCaptionLength = 3;
// Frames of slack on each side of a clip when collecting its captions from the application state.
constexpr int64_t captionWindowFrames = 2;

int64_t roundedRate(double fps)
{
    return static_cast<int64_t>(std::llround(fps));
}

QStringList namesOf(const QList<SyncClipData>& clips)
{
    QStringList names;
    names.reserve(clips.size());
    for (const SyncClipData& c : clips)
        names.append(c.clipName);
    return names;
}

// Maps a match similarity onto a confidence: 0.8 and above is high, 0.65 is medium, and 0.3 is
// low.
ConfidenceLevel confidenceFor(double similarity)
{
    if (similarity >= 0.8)
        return ConfidenceLevel::high;
    if (similarity >= 0.5)
        return ConfidenceLevel::medium;
    return ConfidenceLevel::low;
}

// Builds selection keys from exact range bounds, so a range whose bounds moved no longer matches
// its old key.
QSet<CrewTalkRangeKey> rangeKeys(const QList<TimeRange>& ranges)
{
    QSet<CrewTalkRangeKey> keys;
    for (const TimeRange& r : ranges)
        keys.insert(CrewTalkRangeKey {r.start, r.end});
    return keys;
}

template <typename Block>
QSet<QUuid> idsOf(const QList<Block>& blocks)
{
    QSet<QUuid> ids;
    for (const Block& b : blocks)
        ids.insert(b.id);
    return ids;
}

}

// ---- Loading from the application state ------------------------------------------------------

void EditorState::loadFromAppState(AppState* state)
{
    // Without a state nothing changes, not even the stored application state pointer.
    if (!state)
        return;
    setAppState(state);
    // The generation is noted so the deferred frame-rate probe below can tell that a newer session
    // was loaded meanwhile.
    loadedSessionGeneration = state->sessionLoadGeneration();
    const double sequenceFps = CaptionGenerator::detectFrameRate(state->autoSequenceXML());
    setVideoFrameRate(detectFrameRate(static_cast<float>(sequenceFps)));
    klogLine(QStringLiteral("[Editor] FCPXML framerate: %1 \u2192 %2")
                 .arg(sequenceFps, 0, 'f', 3)
                 .arg(m_videoFrameRate.displayName()));
    // The working copy belongs to the list being replaced; every edit already reached the store,
    // so it is dropped rather than committed under whatever clip takes its index in the new list.
    clipHasBeenEdited = false;
    // The clip list is matched at the rounded sequence rate, while videoFrameRate keeps the
    // detected timecode rate.
    const QList<SyncClipData> sequenceClips =
        SyncClipMatcher::extractSyncClips(state->autoSequenceXML(), static_cast<int>(roundedRate(sequenceFps)));
    setClips(sequenceClips);
    setClipNames(namesOf(sequenceClips));

    // Without sequence clips but with a video file, the editor shows that file alone; the duration
    // comes from a probe now, and the frame rate comes from a second probe later.
    if (!sequenceClips.isEmpty()) {
        loadClip(0);
    } else if (state->videoFileURL()) {
        const QString path = state->videoFileURL()->toLocalFile();
        if (const std::optional<MediaInfo> info = MediaInfo::probe(path))
            setClipDuration(info->durationSeconds);
        // The frame rate of the video follows on the next turn of the event loop; a reset or a
        // later load in between makes it stale.
        QPointer<EditorState> self(this);
        const qint64 generation = loadedSessionGeneration;
        QTimer::singleShot(0, this, [self, path, generation] {
            // The deferred probe is skipped if the editor is gone, a different session generation
            // was loaded, or clips appeared in between.
            if (!self || self->loadedSessionGeneration != generation || !self->m_clips.isEmpty())
                return;
            const std::optional<MediaInfo> info = MediaInfo::probe(path);
            if (info && info->hasVideo && info->videoFrameRate > 0)
                self->setVideoFrameRate(detectFrameRate(static_cast<float>(info->videoFrameRate)));
        });
    }
    // loadMedia runs in every case that has a state, including an empty clip list without video.
    loadMedia();
}

void EditorState::loadFromEventDirect(const EventImportResult& eventResult, const EventDirectCaptions& captionsPerClip,
                                      AppState* state)
{
    if (!state)
        return;
    setAppState(state);
    loadedSessionGeneration = state->sessionLoadGeneration();
    // The mode is set before loadClip so that captionsFor and the camera-index clamp use the event
    // branches.
    isEventDirectMode = true;
    eventDirectCaptions = captionsPerClip;
    eventClips = eventResult.clips;
    eventGroups = eventResult.groups;
    setActiveCameraIndex(0);
    setVideoFrameRate(detectFrameRate(static_cast<float>(eventResult.frameRate)));
    klogLine(QStringLiteral("[Editor] Event-Direct mode: %1 fps, %2 clips")
                 .arg(eventResult.frameRate, 0, 'f', 3)
                 .arg(eventResult.clips.size()));

    struct GroupEntry {
        int index;
        QString label;
    };
    // Every camera clip and the multicam clip of a group map to that group's index and name. A
    // name that appears in two groups keeps the later one, because QHash::insert replaces.
    QHash<QString, GroupEntry> groupLookup;
    for (int g = 0; g < eventResult.groups.size(); ++g) {
        const EventClipGroup& group = eventResult.groups[g];
        for (const EventClipInfo& camera : group.cameras)
            groupLookup.insert(camera.clipName, {g, group.groupName});
        if (group.mcClip)
            groupLookup.insert(group.mcClip->clipName, {g, group.groupName});
    }
    struct TakeEntry {
        QString take;
        QString variant;
        QString angle;
    };
    QHash<QString, TakeEntry> takeLookup;
    // Takes supplied by the import are used as given; otherwise they are built from the groups at
    // the event's frame rate.
    const QList<EventTake> takes =
        eventResult.takes ? *eventResult.takes : EventTakeBuilder::buildTakes(eventResult.groups, eventResult.frameRate);
    // Each clip name of each variant of each angle points back to its take, variant and angle key.
    for (const EventTake& take : takes)
        for (const EventTakeAngle& angle : take.angles)
            for (auto it = angle.clipNameByVariant.constBegin(); it != angle.clipNameByVariant.constEnd(); ++it)
                takeLookup.insert(it.value(), {take.takeName, it.key(), angle.angleKey});

    // Durations and start timecodes are converted to whole frames at this rounded rate.
    const int64_t rate = roundedRate(eventResult.frameRate);
    QList<SyncClipData> list;
    for (int i = 0; i < eventResult.clips.size(); ++i) {
        const EventClipInfo& clip = eventResult.clips[i];
        SyncClipData data;
        data.clipName = clip.clipName;
        data.sceneNumber = clip.sceneNumber;
        // Clip 0 is placed at offset 0, clip 1 at 100000, and so on; the exact offset time stays
        // zero.
        data.clipOffset = static_cast<int64_t>(i) * eventSlotFrames;
        // A duration or start that cannot be converted to frames becomes 0.
        data.clipDuration = clip.duration.toFrames(rate).value_or(0);
        data.clipStart = clip.sourceStartTC.toFrames(rate).value_or(0);
        const auto group = groupLookup.constFind(clip.clipName);
        // A clip found in no group becomes its own group: its index is its position in the list
        // and its label is its name.
        data.groupIndex = group != groupLookup.constEnd() ? group->index : i;
        data.groupLabel = group != groupLookup.constEnd() ? group->label : clip.clipName;
        if (const auto take = takeLookup.constFind(clip.clipName); take != takeLookup.constEnd()) {
            data.takeName = take->take;
            data.variant = take->variant;
            data.angleKey = take->angle;
        }
        data.clipStartTime = clip.sourceStartTC;
        data.clipDurationTime = clip.duration;
        data.clipOffsetTime = ExactTime::zero();
        list.append(data);
    }
    clipHasBeenEdited = false; // see loadFromAppState()
    setClips(list);
    setClipNames(namesOf(list));
    // With no clips, no clip is loaded and loadMedia is not called here.
    if (!list.isEmpty())
        loadClip(0);
}

// Reads the title, crew-talk and trigger lanes of a clip from the store, or clears them when there
// is no entry. Keywords are left alone, and callers set isLoadingClip first so the tracked lane
// setters do not count this as an edit.
void EditorState::readStoredLanes(const SyncClipData& clip)
{
    const AppState* state = appState();
    // The default iterator is never compared when there is no state, because the next condition
    // checks state first.
    const auto entry = state ? state->timelineEdits().constFind(clip.clipName) : TimelineEditsMap::const_iterator();
    if (state && entry != state->timelineEdits().constEnd()) {
        setZusatztitel(CanonicalStoreMapper::zusatztitelBlocks(entry->zusatztitel));
        setCrewTalkRanges(entry->crewTalk);
        setTriggerStart(entry->triggerStart);
        setTriggerEnd(entry->triggerEnd);
    } else {
        setZusatztitel({});
        setCrewTalkRanges({});
        setTriggerStart(std::nullopt);
        setTriggerEnd(std::nullopt);
    }
}

void EditorState::reloadCurrentClipFromCanonical()
{
    const AppState* state = appState();
    // An index outside the clip list, or a missing state, leaves the working copy unchanged.
    if (!state || m_currentClipIndex < 0 || m_currentClipIndex >= m_clips.size())
        return;
    // Unlike loadClip, a clip without a stored entry gets derived keywords here that are not
    // written back to the store. Captions, media and the playhead are untouched.
    const SyncClipData clip = m_clips[m_currentClipIndex];
    isLoadingClip = true;
    const auto entry = state->timelineEdits().constFind(clip.clipName);
    if (entry != state->timelineEdits().constEnd()) {
        setKeywords(entry->keywords);
        readStoredLanes(clip);
    } else {
        setKeywords(derivedKeywords(clip));
        readStoredLanes(clip);
    }
    isLoadingClip = false;
    clipHasBeenEdited = false;

    // Each selection is narrowed to the blocks and ranges that still exist: with {A, B} selected
    // and only A reloaded, the selection becomes {A}.
    setSelectedKeywordIds(m_selectedKeywordIds & idsOf(m_keywords));
    setSelectedZusatztitelIds(m_selectedZusatztitelIds & idsOf(m_zusatztitel));
    setSelectedCrewTalkRanges(m_selectedCrewTalkRanges & rangeKeys(m_crewTalkRanges));
}

void EditorState::resetForSessionLoad()
{
    // Playback stops with audio silenced before any state is cleared.
    pause(true);
    // The pending debounced save is dropped without running.
    if (m_saveDebounceTimer) {
        m_saveDebounceTimer->cancel();
        m_saveDebounceTimer.reset();
    }
    // The lanes are cleared inside a load so the clearing is not tracked as an edit and no sync is
    // scheduled.
    isLoadingClip = true;
    setKeywords({});
    setZusatztitel({});
    setCrewTalkRanges({});
    isLoadingClip = false;
    setTriggerStart(std::nullopt);
    setTriggerEnd(std::nullopt);
    setCaptions({});
    setClips({});
    setClipNames({});
    setDissolvedClipGroupIDs({});
    setCurrentClipIndex(0);
    setClipDuration(0);
    // With isInitialLoad set, the next loadClip skips the commit, so the emptied working copy is
    // never written under a clip name.
    isInitialLoad = true;
    clipHasBeenEdited = false;
    isEventDirectMode = false;
    eventDirectCaptions.clear();
    eventClips.clear();
    eventGroups.clear();
    setActiveCameraIndex(0);
    setSelectedCaptionId(std::nullopt);
    setSelectedKeywordIds({});
    setSelectedZusatztitelIds({});
    setSelectedCrewTalkRanges({});
    setSelectedEdge(std::nullopt);
    playbackGestureHoldSpeed.reset();
    setShowKeywordPopover(false);
    setShowKeywordReplacePicker(false);
    setKeywordReplaceTargetBlockId(std::nullopt);
    keywordClipboard.clear();
    zusatztitelClipboard.clear();
    lastCopyKinds.clear();
    m_playhead->setSeconds(0);
    m_playhead->setClipDuration(0);
    m_playhead->setClipStartFrames(0);
    // The generation counter advances here just as it does on each clip load, and -1 marks that no
    // clip is prefetched.
    m_waveformState->clipLoadGeneration += 1;
    m_waveformState->prefetchedClipIndex = -1;
    m_waveformState->setCachedImage(std::nullopt);
    m_waveformState->setOnsetMarkers({});
    m_waveformState->setPeaks({});
    m_waveformState->setRms({});
}

// ---- Clip loading ------------------------------------------------------------------------------

void EditorState::loadClip(int index)
{
    // An out-of-range index is ignored with nothing changed, including the current index and the
    // working copy.
    if (index < 0 || index >= m_clips.size())
        return;
    m_waveformState->clipLoadGeneration += 1;
    // The working copy is committed while the old index is still current, because
    // commitCurrentClip writes under the current clip's name. The very first load has nothing to
    // commit.
    if (!isInitialLoad)
        commitCurrentClip();
    isInitialLoad = false;
    clipHasBeenEdited = false;
    setCurrentClipIndex(index);
    const SyncClipData clip = m_clips[index];
    const double rate = fps();
    // The duration is frames divided by fps: 720 frames at 24 fps give 30 s. Without a positive
    // rate it is 0.
    setClipDuration(rate > 0 ? static_cast<double>(clip.clipDuration) / rate : 0.0);

    AppState* state = appState();
    // Without a state, only the index and duration change; captions, lanes, media and the playhead
    // keep their previous values.
    if (!state)
        return;

    setCaptions(captionsFor(clip));
    // Divergent camera angles are healed before the store is read, so the lookup below sees the
    // healed entry.
    healDivergentCameraAngles(clip.clipName);

    isLoadingClip = true;
    // Keywords are taken from the stored entry if there is one, then from the donor variant, then
    // from match results. A mirrored list is used even when it is empty.
    const auto stored = state->timelineEdits().constFind(clip.clipName);
    if (stored != state->timelineEdits().constEnd()) {
        setKeywords(stored->keywords);
    } else if (const std::optional<QList<EditorKeyword>> mirrored = mirroredKeywords(clip)) {
        setKeywords(*mirrored);
    } else {
        const QList<EditorKeyword> derived = derivedKeywords(clip);
        setKeywords(derived);
        // Only non-empty derived blocks are written to the store, so a clip with no matches stays
        // without an entry and is derived again on its next load.
        if (!derived.isEmpty()) {
            TimelineEditsMap edits = state->timelineEdits();
            edits.insert(clip.clipName, ClipTimelineEdits(derived));
            state->setTimelineEdits(edits);
        }
    }
    isLoadingClip = false;

    // Each caption takes the script number of the first keyword block starting within 0.5 s of it:
    // a caption at 12.3 s matches a block at 12.6 s. A block whose keyword is missing from the
    // store sets the number to none.
    QList<EditorCaption> numbered = m_captions;
    bool numbersChanged = false;
    for (EditorCaption& caption : numbered) {
        const auto block = std::find_if(m_keywords.begin(), m_keywords.end(), [&](const EditorKeyword& k) {
            return std::fabs(k.startSeconds - caption.startSeconds) < captionNumberTolerance;
        });
        if (block == m_keywords.end())
            continue;
        const auto line = state->keywordStore().constFind(block->keywordId);
        caption.assignedKeywordNumber =
            line != state->keywordStore().constEnd() ? std::optional<qint64>(line->number) : std::nullopt;
        numbersChanged = true;
    }
    if (numbersChanged)
        setCaptions(numbered);

    computeWaveform();

    if (isEventDirectMode) {
        const ResolvedEventClip resolved = resolvedEventClip(clip.clipName);
        // The camera index is clamped to the group: with 2 cameras, an index of 3 becomes 1, and
        // an empty group gives 0. The clamp runs before loadMedia so that call sees the clamped
        // index.
        if (resolved.group && m_activeCameraIndex >= resolved.group->cameras.size())
            setActiveCameraIndex(std::max<int>(0, static_cast<int>(resolved.group->cameras.size()) - 1));
    }
    loadMedia();

    // The playhead is reset after loadMedia, using the duration computed above and the clip's
    // start timecode in frames.
    m_playhead->setSeconds(0);
    m_playhead->setClipDuration(m_clipDuration);
    m_playhead->setClipStartFrames(clip.clipStartTime.toTimecodeFrames(m_videoFrameRate));

    setZoomScale(1.0);
    scrollTo(0);
    m_waveformState->setCachedImage(std::nullopt);

    setSelectedCaptionId(std::nullopt);
    setSelectedKeywordIds({});
    setSelectedZusatztitelIds({});
    setSelectedCrewTalkRanges({});
    playbackGestureHoldSpeed.reset();
    setShowKeywordPopover(false);
    setShowKeywordReplacePicker(false);
    setKeywordReplaceTargetBlockId(std::nullopt);
    setSelectedEdge(std::nullopt);

    // The title, crew-talk and trigger lanes are read last, inside a load, and the edited flag is
    // cleared once more afterwards.
    isLoadingClip = true;
    readStoredLanes(clip);
    clipHasBeenEdited = false;
    isLoadingClip = false;
}

// Converts caption frames to seconds relative to the clip, keeping only captions of at least
// minCaptionLength characters after trimming. For example, start frame 1500 with origin 1440 at 24
// fps gives 2.5 s.
QList<EditorCaption> EditorState::captionsFor(const SyncClipData& clip) const
{
    QList<EditorCaption> out;
    const double rate = fps();
    // A zero, negative or NaN rate yields no captions.
    if (!(rate > 0))
        return out;
    auto append = [&](const Caption& c, int64_t origin) {
        const QString text = c.text.trimmed();
        if (text.size() < minCaptionLength)
            return;
        out.append(EditorCaption {c.id, text, static_cast<double>(c.startTime - origin) / rate,
                                  static_cast<double>(c.endTime - origin) / rate, std::nullopt});
    };
    // Event-direct captions are already relative to the clip, so the origin is 0 and their stored
    // order is kept. A clip without an entry falls back to the application state's captions.
    if (isEventDirectMode) {
        const auto entry = eventDirectCaptions.constFind(clip.clipName);
        if (entry != eventDirectCaptions.constEnd()) {
            for (const Caption& c : *entry)
                append(c, 0);
            return out;
        }
    }
    const AppState* state = appState();
    if (!state)
        return out;
    QList<Caption> inWindow;
    // A caption is collected by its start alone: with offset 1000 and duration 480, starts in
    // [998, 1482) are taken even if they end past the clip.
    const int64_t lo = clip.clipOffset - captionWindowFrames;
    const int64_t hi = clip.clipOffset + clip.clipDuration + captionWindowFrames;
    for (const Caption& c : state->captions())
        if (c.startTime >= lo && c.startTime < hi)
            inWindow.append(c);
    // The stable sort keeps captions with equal starts in their original order.
    std::stable_sort(inWindow.begin(), inWindow.end(),
                     [](const Caption& a, const Caption& b) { return a.startTime < b.startTime; });
    for (const Caption& c : inWindow)
        append(c, clip.clipOffset);
    return out;
}

// Builds keyword blocks from match results whose keyword is still in the store and whose caption
// names this clip. Each block's start is clamped to at least 0 and its end to at most the clip
// length, in seconds.
QList<EditorKeyword> EditorState::derivedKeywords(const SyncClipData& clip) const
{
    const AppState* state = appState();
    const double rate = fps();
    if (!state || !(rate > 0))
        return {};
    const double clipLength = static_cast<double>(clip.clipDuration) / rate;
    QList<EditorKeyword> blocks;
    for (const MatchResult& result : state->matchResults()) {
        if (!state->keywordStore().contains(result.keywordId))
            continue;
        for (const CaptionMatch& match : result.matches) {
            if (!match.caption.clipName || *match.caption.clipName != clip.clipName)
                continue;
            const double start =
                std::max(0.0, static_cast<double>(match.caption.startTime - clip.clipOffset) / rate);
            const double end = std::min(clipLength, static_cast<double>(match.caption.endTime - clip.clipOffset) / rate);
            blocks.append(EditorKeyword(result.keywordId, start, end, confidenceFor(match.similarity)));
        }
    }
    if (blocks.isEmpty())
        return blocks;
    // Only a non-empty list is passed to chainBlockEnds, along with the clip length and rate.
    TimelineDragEngine::chainBlockEnds(blocks, clipLength, rate);
    return blocks;
}

// Returns the first clip with that name. The pointer refers into m_clips, so any later assignment
// of the clips can invalidate it.
const SyncClipData* EditorState::clipNamed(const QString& name) const
{
    const auto it = std::find_if(m_clips.begin(), m_clips.end(), [&](const SyncClipData& c) { return c.clipName == name; });
    return it != m_clips.end() ? &*it : nullptr;
}

// A clip has a donor only when it has a take and a variant, its take exists, it is not itself the
// take's donor variant, and the donor variant has a clip for the same angle key.
std::optional<QString> EditorState::mirrorDonorClipName(const QString& clipName) const
{
    const SyncClipData* clip = clipNamed(clipName);
    if (!clip || clip->variant.isEmpty() || clip->takeName.isEmpty())
        return std::nullopt;
    // Takes are rebuilt from eventGroups on every call, so without event groups no clip has a
    // donor.
    const QList<EventTake> takes = EventTakeBuilder::buildTakes(eventGroups, fps());
    const auto take = std::find_if(takes.begin(), takes.end(), [&](const EventTake& t) { return t.takeName == clip->takeName; });
    if (take == takes.end() || take->donorVariant == clip->variant)
        return std::nullopt;
    const auto angle = std::find_if(take->angles.begin(), take->angles.end(),
                                    [&](const EventTakeAngle& a) { return a.angleKey == clip->angleKey; });
    if (angle == take->angles.end())
        return std::nullopt;
    const auto donor = angle->clipNameByVariant.constFind(take->donorVariant);
    if (donor == angle->clipNameByVariant.constEnd())
        return std::nullopt;
    return *donor;
}

// A clip counts as forked when it has a donor but its own stored entry is marked user-edited.
bool EditorState::isForkedMirror(const QString& clipName) const
{
    const AppState* state = appState();
    if (!mirrorDonorClipName(clipName) || !state)
        return false;
    const auto entry = state->timelineEdits().constFind(clipName);
    return entry != state->timelineEdits().constEnd() && entry->isUserEdited();
}

// Copies the donor's blocks into this clip's time. The donor's stored keywords are used when
// present; otherwise they are derived from the donor clip.
std::optional<QList<EditorKeyword>> EditorState::mirroredKeywords(const SyncClipData& clip) const
{
    const AppState* state = appState();
    if (!state || clip.variant.isEmpty() || clip.takeName.isEmpty())
        return std::nullopt;
    const std::optional<QString> donorName = mirrorDonorClipName(clip.clipName);
    if (!donorName)
        return std::nullopt;
    const ResolvedEventClip donorEvent = resolvedEventClip(*donorName);
    const ResolvedEventClip ownEvent = resolvedEventClip(clip.clipName);
    // Both clips must resolve to event clip records, or there is no mirror and loadClip falls back
    // to derivation.
    if (!donorEvent.eventClip || !ownEvent.eventClip)
        return std::nullopt;

    QList<EditorKeyword> donorBlocks;
    const auto donorEntry = state->timelineEdits().constFind(*donorName);
    if (donorEntry != state->timelineEdits().constEnd()) {
        donorBlocks = donorEntry->keywords;
    } else {
        const SyncClipData* donorClip = clipNamed(*donorName);
        if (!donorClip)
            return std::nullopt;
        donorBlocks = derivedKeywords(*donorClip);
    }
    const double rate = fps();
    const ExactTime frameDuration = m_videoFrameRate.frameDuration();
    QList<EditorKeyword> out;
    for (const EditorKeyword& block : donorBlocks) {
        // Each edge is rounded to whole frames, turned into an exact time on the frame grid,
        // mapped from the donor clip into this clip, and then raised to at least 0.
        auto mapEdge = [&](double seconds) -> std::optional<double> {
            const std::optional<int64_t> frames = FrameMath::framesRounded(seconds, rate);
            if (!frames)
                return std::nullopt;
            const std::optional<ExactTime> donorTime = ExactTime::fromFrames(*frames, frameDuration);
            if (!donorTime)
                return std::nullopt;
            const std::optional<ExactTime> mapped = donorEvent.eventClip->mapClipRelativeTime(*donorTime, *ownEvent.eventClip);
            if (!mapped)
                return std::nullopt;
            return std::max(0.0, mapped->toSeconds());
        };
        const std::optional<double> start = mapEdge(block.startSeconds);
        const std::optional<double> end = mapEdge(block.endSeconds);
        // A block is dropped when either edge fails to map; the other blocks are kept.
        if (!start || !end)
            continue;
        out.append(EditorKeyword(block.keywordId, *start, *end, block.confidence));
    }
    return out;
}

void EditorState::healDivergentCameraAngles(const QString& clipName)
{
    AppState* state = appState();
    // Healing needs a state, event groups and a camera-angle sync collaborator; without them the
    // store is not touched.
    if (!state || eventGroups.isEmpty() || !m_cameraAngleSync)
        return;
    // The heal plan and write work on a copy, and the store is replaced only when at least one
    // clip was written.
    TimelineEditsMap copy = state->timelineEdits();
    const std::optional<CameraAngleSync::HealPlan> plan =
        CameraAngleSync::healPlan(clipName, copy, eventGroups, m_dissolvedClipGroupIDs);
    if (!plan)
        return;
    const CameraAngleSync::Result result = m_cameraAngleSync->write(plan->source, plan->targets, plan->allMembers, copy, fps());
    if (result.written.isEmpty())
        return;
    klogLine(QStringLiteral("[MulticamKeywordSync] Healed take '%1' from '%2' \u2192 %3")
                 .arg(plan->groupName, plan->source.clipName, result.written.join(QStringLiteral(", "))));
    state->setTimelineEdits(copy);
}

// ---- Angle and variant of a take ----------------------------------------------------------------

std::optional<qsizetype> EditorState::currentClipPosition() const
{
    // Gives the current index only when it lies within the clip list.
    if (m_currentClipIndex < 0 || m_currentClipIndex >= m_clips.size())
        return std::nullopt;
    return m_currentClipIndex;
}

QString EditorState::currentTake() const
{
    const auto at = currentClipPosition();
    return at ? m_clips[*at].takeName : QString();
}

QString EditorState::currentVariant() const
{
    const auto at = currentClipPosition();
    return at ? m_clips[*at].variant : QString();
}

QString EditorState::currentAngleKey() const
{
    const auto at = currentClipPosition();
    return at ? m_clips[*at].angleKey : QString();
}

// Looks the take up by name in takes rebuilt from eventGroups; a clip without a take name gives
// none.
std::optional<EventTake> EditorState::currentEventTake() const
{
    const QString take = currentTake();
    if (take.isEmpty())
        return std::nullopt;
    for (const EventTake& t : EventTakeBuilder::buildTakes(eventGroups, fps()))
        if (t.takeName == take)
            return t;
    return std::nullopt;
}

// Loads the first clip that matches; if none matches, playback and the working copy are left as
// they are.
void EditorState::switchWithin(const std::function<bool(const SyncClipData&)>& matches)
{
    const auto it = std::find_if(m_clips.begin(), m_clips.end(), matches);
    if (it == m_clips.end())
        return;
    const int index = static_cast<int>(std::distance(m_clips.begin(), it));
    // Pausing before the load also applies when the match is the current clip itself, which is
    // then reloaded with its edits committed.
    pause(true);
    loadClip(index);
}

// Keeps the current take and variant and looks for the given angle; asking for the current angle
// reloads the current clip.
void EditorState::switchAngle(const QString& angleKey)
{
    const QString take = currentTake();
    const QString variant = currentVariant();
    switchWithin([&](const SyncClipData& c) { return c.takeName == take && c.variant == variant && c.angleKey == angleKey; });
}

void EditorState::switchVariant(const QString& variant)
{
    const QString take = currentTake();
    const QString angle = currentAngleKey();
    switchWithin([&](const SyncClipData& c) { return c.takeName == take && c.angleKey == angle && c.variant == variant; });
}

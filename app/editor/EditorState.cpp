/*
 * Holds the editor's lanes for the current clip (keywords, additional titles, crew-talk ranges)
 * and the values derived from them. Each lane setter ends in trackLaneEdit, which, unless a clip
 * is loading, marks the clip edited and calls scheduleSync. scheduleSync commits the lanes into
 * AppState's timeline edits at once, propagates them to camera angles and restarts a debounced
 * save. The file also maps measured frame rates to timecode rates and encodes the correction-log
 * record as JSON.
 */
#include "editor/EditorState.h"

#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "editor/CanonicalStoreMapper.h"
#include "editor/drag/TimelineDragEngine.h"
#include "model/JsonCoding.h"
#include "sessions/SessionManager.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>

size_t qHash(const CrewTalkRangeKey& key, size_t seed) noexcept
{
    // The hash mixes both bounds with the seed, so keys with equal start and end hash equally.
    return qHashMulti(seed, key.start, key.end);
}

EditorState::EditorState(QObject* parent)
    : QObject(parent), m_waveformState(new WaveformState(this)), m_playhead(new PlayheadState(this))
{
    m_playhead->setFrameRate(m_videoFrameRate);
    // The default action autosaves through SessionManager; it runs only from the debounce timer.
    m_saveAction = [] { SessionManager::shared().autosaveNow(); };
}

EditorState::~EditorState() = default;

// ---- Tracked lanes ---------------------------------------------------------------------------

void EditorState::trackLaneEdit()
{
    // While a clip is loading, setters fill the lanes without marking the clip edited or
    // scheduling a save.
    if (isLoadingClip)
        return;
    clipHasBeenEdited = true;
    scheduleSync();
}

void EditorState::setKeywords(const QList<EditorKeyword>& value)
{
    // Only keywords suppress the signal for an unchanged value; trackLaneEdit still runs either
    // way.
    if (m_keywords != value) {
        m_keywords = value;
        emit changed(Field::keywords);
    }
    trackLaneEdit();
}

void EditorState::mutateKeywords(const std::function<void(QList<EditorKeyword>&)>& change)
{
    // The change works on a copy, so setKeywords can compare it with the current lane.
    QList<EditorKeyword> lane = m_keywords;
    change(lane);
    setKeywords(lane);
}

void EditorState::setZusatztitel(const QList<ZusatztitelBlock>& value)
{
    m_zusatztitel = value;
    emit changed(Field::zusatztitel);
    trackLaneEdit();
}

void EditorState::setCrewTalkRanges(const QList<TimeRange>& value)
{
    m_crewTalkRanges = value;
    emit changed(Field::crewTalkRanges);
    trackLaneEdit();
}

void EditorState::setVideoFrameRate(const TimecodeFrameRate& rate)
{
    // Compared before assignment; the playhead gets the rate even when it is unchanged.
    const bool differs = !(m_videoFrameRate == rate);
    m_videoFrameRate = rate;
    m_playhead->setFrameRate(rate);
    if (differs)
        emit changed(Field::videoFrameRate);
}

void EditorState::appendCorrection(const UserCorrection& correction)
{
    m_corrections.append(correction);
    emit changed(Field::corrections);
}

void EditorState::setTimerSource(OneShotTimerSource* source)
{
    m_timerSource = source;
}

// ---- Derived values --------------------------------------------------------------------------

double EditorState::frameAlign(double seconds) const
{
    return TimelineDragEngine::frameAlign(seconds, fps());
}

std::optional<QUuid> EditorState::selectedKeywordId() const
{
    // None or several selected keywords both give nullopt.
    if (m_selectedKeywordIds.size() != 1)
        return std::nullopt;
    return *m_selectedKeywordIds.constBegin();
}

QStringList EditorState::allZusatztitelLabels() const
{
    static const QString defaultLabel = QStringLiteral("Additional Title");
    QSet<QString> labels;
    for (const ZusatztitelBlock& block : m_zusatztitel)
        labels.insert(block.label);
    if (const AppState* state = appState()) {
        for (const ClipTimelineEdits& edits : state->timelineEdits())
            for (const ZusatztitelBlockData& title : edits.zusatztitel)
                labels.insert(title.label);
    }
    // The set removes duplicates across this clip and all stored clips; the default label is
    // dropped and the rest sorted.
    labels.remove(defaultLabel);
    QStringList out(labels.begin(), labels.end());
    std::sort(out.begin(), out.end());
    return out;
}

QList<DialogueKeyword> EditorState::allKeywords() const
{
    QList<DialogueKeyword> out;
    if (const AppState* state = appState()) {
        // Only script lines marked selected are offered.
        for (const DialogueKeyword& line : state->keywords())
            if (line.isSelected)
                out.append(line);
    }
    return out;
}

TimecodeFrameRate EditorState::detectFrameRate(float r)
{
    // Integer 30 and 60 stay integer; only measured NTSC-like rates below them map to 29.97 and
    // 59.94 (a true 30p or 60p clip would otherwise drift a frame every half minute).
    auto isWhole = [r](float whole) { return std::fabs(r - whole) < 0.0005f; };
    // Ranges are tried in order: 29.97 misses isWhole(30) by 0.03 and lands in 29.9 to 30.0, while
    // 30.0003 is within 0.0005 and stays 30.
    if (r >= 23.5f && r <= 23.99f)
        return TimecodeFrameRate::fps23_976();
    if (r >= 24.0f && r <= 24.5f)
        return TimecodeFrameRate::fps24();
    if (r >= 24.9f && r <= 25.1f)
        return TimecodeFrameRate::fps25();
    if (isWhole(30.0f))
        return TimecodeFrameRate::fps30();
    if (r >= 29.9f && r <= 30.0f)
        return TimecodeFrameRate::fps29_97();
    if (r >= 47.9f && r <= 48.1f)
        return TimecodeFrameRate::fps48();
    if (r >= 50.0f && r <= 50.1f)
        return TimecodeFrameRate::fps50();
    if (isWhole(60.0f))
        return TimecodeFrameRate::fps60();
    if (r >= 59.9f && r <= 60.0f)
        return TimecodeFrameRate::fps59_94();
    // Unmatched rates, such as 120, log a warning and fall back to 24.
    klogLine(QStringLiteral("[Editor] \u26A0\uFE0F Unknown framerate %1 \u2014 falling back to 24fps. Timecode display "
                            "will be inaccurate; check the source asset's nominalFrameRate.")
                 .arg(static_cast<double>(r), 0, 'f', 3),
             LogLevel::Warning);
    return TimecodeFrameRate::fps24();
}

// ---- Commit and debounced save -------------------------------------------------------------

void EditorState::scheduleSync()
{
    // Counts every call, including edits that end in a single debounced save.
    ++syncScheduledCount;
    // The commit is immediate on every edit; only the save is debounced.
    commitCurrentClip();
    if (m_saveDebounceTimer)
        m_saveDebounceTimer->cancel();
    // An injected timer source takes precedence over the shared Qt one.
    OneShotTimerSource& source = m_timerSource ? *m_timerSource : QtOneShotTimerSource::shared();
    // The QPointer turns a callback that fires after the editor is destroyed into a no-op.
    QPointer<EditorState> self(this);
    m_saveDebounceTimer = source.schedule(saveDebounceSeconds, [self] {
        if (!self || !self->appState())
            return;
        if (self->m_saveAction)
            self->m_saveAction();
    });
}

void EditorState::invalidateTimers()
{
    if (m_saveDebounceTimer) {
        // Resetting the handle lets the next scheduleSync start from an empty timer.
        m_saveDebounceTimer->cancel();
        m_saveDebounceTimer.reset();
    }
}

void EditorState::commitCurrentClip()
{
    // A clip that was never edited is not written, so loading and browsing leave stored edits
    // alone.
    if (!clipHasBeenEdited)
        return;
    AppState* state = appState();
    // An index outside the clip list is logged and skipped instead of writing under a wrong name.
    if (!state || m_currentClipIndex < 0 || m_currentClipIndex >= m_clips.size()) {
        klogLine(QStringLiteral("[Editor] commitCurrentClip skipped: appState=%1, clipIndex=%2, clipCount=%3")
                     .arg(state ? QStringLiteral("ok") : QStringLiteral("nil"))
                     .arg(m_currentClipIndex)
                     .arg(m_clips.size()));
        return;
    }
    const QString clipName = m_clips[m_currentClipIndex].clipName;
    ClipTimelineEdits record(m_keywords, CanonicalStoreMapper::zusatztitelData(m_zusatztitel), m_crewTalkRanges,
                             m_triggerStart, m_triggerEnd, true);
    // The whole map is copied, one entry replaced and the map set back in a single update.
    TimelineEditsMap edits = state->timelineEdits();
    edits.insert(clipName, record);
    state->setTimelineEdits(edits);
    // Propagation runs after this clip's entry is stored, so the sync reads the fresh edits.
    syncEditToCameraAngles(clipName);
}

QStringList EditorState::syncEditToCameraAngles(const QString& clipName)
{
    AppState* state = appState();
    if (!state || eventGroups.isEmpty() || !m_cameraAngleSync)
        return {};
    // propagate writes into the copy; AppState is updated only when at least one clip was written.
    TimelineEditsMap copy = state->timelineEdits();
    const CameraAngleSync::Result result =
        m_cameraAngleSync->propagate(clipName, copy, eventGroups, m_dissolvedClipGroupIDs, fps());
    if (result.written.isEmpty())
        return {};
    state->setTimelineEdits(copy);
    return result.written;
}

// ---- Correction log record -------------------------------------------------------------------

QJsonObject EditorState::UserCorrection::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("clipName"), clipName);
    o.insert(QStringLiteral("action"), action);
    // fromJson reads these same keys back, with the timestamp parsed from this string form.
    o.insert(QStringLiteral("timestamp"), JsonEncoding::dateToString(timestamp));
    JsonCoding::insertOptional(o, QStringLiteral("keywordNumber"), keywordNumber);
    JsonCoding::insertOptional(o, QStringLiteral("oldStartSeconds"), oldStartSeconds);
    JsonCoding::insertOptional(o, QStringLiteral("newStartSeconds"), newStartSeconds);
    JsonCoding::insertOptional(o, QStringLiteral("captionText"), captionText);
    return o;
}

EditorState::UserCorrection EditorState::UserCorrection::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader r(value, path);
    UserCorrection c;
    c.clipName = r.string(QStringLiteral("clipName"));
    c.action = r.string(QStringLiteral("action"));
    const QString stamp = r.string(QStringLiteral("timestamp"));
    const std::optional<QDateTime> date = JsonEncoding::dateFromString(stamp);
    // A timestamp that does not parse throws dataCorrupted with the path of the timestamp key.
    if (!date)
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, r.pathOf(QStringLiteral("timestamp")),
                                QStringLiteral("Expected date string to be ISO8601-formatted."));
    c.timestamp = *date;
    c.keywordNumber = r.optionalInt64(QStringLiteral("keywordNumber"));
    c.oldStartSeconds = r.optionalNumber(QStringLiteral("oldStartSeconds"));
    c.newStartSeconds = r.optionalNumber(QStringLiteral("newStartSeconds"));
    c.captionText = r.optionalString(QStringLiteral("captionText"));
    return c;
}

#pragma once
// The model of the timeline editor: one clip at a time, one instance per main window.
//
// It holds the list of clips the editor can show and the index of the current one, a working
// copy of the current clip's edits (keyword blocks, additional titles, crew-talk ranges,
// triggers, captions) and what the editor needs around it: selection and the armed edge,
// playback, viewport and skimming, popup flags, clipboards and the imported event's data. The
// store is AppState::timelineEdits(): the editor loads a clip from it and writes every edit back
// at once, mirrored across the camera angles of the clip's group; the session is saved two
// seconds after the last edit.
//
// Observation: an observed field emits changed(field) when it is assigned a different value;
// the captions, titles, crew-talk ranges, clip list and correction log notify on every
// assignment. Plain fields are public members that never notify. Main thread only.
//
// The parts of the model live in EditorState*.cpp: the fields and derived values here, the
// commit and debounced save, loading from the application state, clip loading, the viewport and
// waveform, and the event media lookup.
#include "editor/CameraAngleSync.h"
#include "editor/EditorCaption.h"
#include "editor/EventDirectMediaBuilder.h"
#include "editor/OneShotTimerSource.h"
#include "editor/PlayheadState.h"
#include "editor/ShuttleAudioEngine.h"
#include "editor/SpeakerColors.h"
#include "editor/TimelinePlayer.h"
#include "editor/WaveformState.h"
#include "model/AppState.h"
#include "model/EditorReloading.h"
#include "model/event/SyncClipData.h"
#include "time/Timecode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <qcoro/qcorotask.h>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class TimelineScrollView;
class MediaComposition;
class QTimer;

// A crew-talk range in a selection, by its exact bounds.
struct CrewTalkRangeKey {
    double start = 0;
    double end = 0;
    bool operator==(const CrewTalkRangeKey&) const = default;
};
size_t qHash(const CrewTalkRangeKey& key, size_t seed = 0) noexcept;

// An edge of a block, armed for keyboard trimming; equal when the same case and block.
struct TimelineEdgeKind {
    enum class Kind { keywordStart, keywordEnd, ztStart, ztEnd };
    Kind kind = Kind::keywordStart;
    QUuid id;
    bool operator==(const TimelineEdgeKind&) const = default;
};

#define KESTRUNE_EDITOR_OBSERVED(Type, name, Name, ...)                                             \
public:                                                                                            \
    const Type& name() const { return m_##name; }                                                  \
    void set##Name(const Type& value)                                                              \
    {                                                                                              \
        if (m_##name == value)                                                                     \
            return;                                                                                \
        m_##name = value;                                                                          \
        emit changed(Field::name);                                                                 \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type m_##name{__VA_ARGS__};

#define KESTRUNE_EDITOR_ALWAYS_NOTIFIED(Type, name, Name)                                          \
public:                                                                                            \
    const Type& name() const { return m_##name; }                                                  \
    void set##Name(const Type& value)                                                              \
    {                                                                                              \
        m_##name = value;                                                                          \
        emit changed(Field::name);                                                                 \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type m_##name;

class EditorState : public QObject, public EditorReloading {
    Q_OBJECT
public:
    enum class Field {
        currentClipIndex, clipNames, clipDuration, captions, keywords, isPlaying, shuttleSpeed, jklLabel,
        audioScrubbingEnabled, selectedCaptionId, selectedKeywordIds, selectedZusatztitelIds,
        selectedCrewTalkRanges, selectedEdge, showKeywordPopover, showKeywordReplacePicker,
        keywordReplaceTargetBlockId, showTitleQuickAdd, snappingEnabled, editingZusatztitelId,
        showZtLabelPicker, pendingZtStart, pendingZtEnd, ztNewLabel, ztEditText, showZtConvertSheet,
        ztConvertTargetId, showCustomSuffixPrompt, customSuffixTargetKeywordId, addKeywordSheetAtSeconds,
        zusatztitel, pendingZusatztitelIn, crewTalkRanges, triggerStart, triggerEnd, lockedEditRejections,
        videoFrameRate, isSkimmingEnabled, skimmerSeconds, isContinuousScrollEnabled, zoomScale,
        fitPixelsPerSecond, videoPlayer, corrections, clips, dissolvedClipGroupIDs, activeCameraIndex,
        viewportWidth, scrollTick,
    };
    Q_ENUM(Field)

    // ---- Member types ----------------------------------------------------------------------
    // The editor's additional title (the stored form is ZusatztitelBlockData).
    struct ZusatztitelBlock {
        QUuid id = QUuid::createUuid();
        QString label;
        double startSeconds = 0;
        double endSeconds = 0;
        ZusatztitelBlock() = default;
        ZusatztitelBlock(QUuid id, QString label, double startSeconds, double endSeconds)
            : id(id), label(std::move(label)), startSeconds(startSeconds), endSeconds(endSeconds) {}
        ZusatztitelBlock(QString label, double startSeconds, double endSeconds)
            : ZusatztitelBlock(QUuid::createUuid(), std::move(label), startSeconds, endSeconds) {}
        bool operator==(const ZusatztitelBlock&) const = default;
    };
    // A copied title, relative to the copied group.
    struct ZusatztitelClipboardEntry {
        QString label;
        double startOffset = 0;
        double duration = 0;
        bool operator==(const ZusatztitelClipboardEntry&) const = default;
    };
    enum class ClipboardKind { keywords, zusatztitel };
    enum class HoveredMiniTimelinePanel { clipGroups, keywordPalette };
    // One entry of the correction log (memory only).
    struct UserCorrection {
        QString clipName;
        QString action;
        std::optional<qint64> keywordNumber;
        std::optional<double> oldStartSeconds;
        std::optional<double> newStartSeconds;
        std::optional<QString> captionText;
        QDateTime timestamp = QDateTime::currentDateTimeUtc();

        // clipName, action, timestamp always (and required); the optional fields when present.
        QJsonObject toJson() const;
        static UserCorrection fromJson(const QJsonValue& value, const QString& path = {});
        bool operator==(const UserCorrection&) const = default;
    };
    // The event clip record and clip group of a clip name.
    struct ResolvedEventClip {
        std::optional<EventClipInfo> eventClip;
        std::optional<EventClipGroup> group;
    };
    using WaveformSource = WaveformState::Source;

    static constexpr double saveDebounceSeconds = 2.0;
    static constexpr double captionNumberTolerance = 0.5;
    static constexpr double minZoom = 0.5;
    static constexpr double maxZoom = 8.0;
    static constexpr int waveformHeight = 130;
    static constexpr int maxWaveformRenderWidth = 16000;

    explicit EditorState(QObject* parent = nullptr);
    ~EditorState() override;

    // ---- Observed fields ---------------------------------------------------------------------
    KESTRUNE_EDITOR_OBSERVED(int, currentClipIndex, CurrentClipIndex, 0)
    KESTRUNE_EDITOR_OBSERVED(QStringList, clipNames, ClipNames)
    KESTRUNE_EDITOR_OBSERVED(double, clipDuration, ClipDuration, 0.0)
    KESTRUNE_EDITOR_ALWAYS_NOTIFIED(QList<EditorCaption>, captions, Captions)
    KESTRUNE_EDITOR_OBSERVED(bool, isPlaying, IsPlaying, false)
    KESTRUNE_EDITOR_OBSERVED(int, shuttleSpeed, ShuttleSpeed, 0)
    KESTRUNE_EDITOR_OBSERVED(QString, jklLabel, JklLabel, QStringLiteral("STOP"))
    KESTRUNE_EDITOR_OBSERVED(bool, audioScrubbingEnabled, AudioScrubbingEnabled, false)
    KESTRUNE_EDITOR_OBSERVED(std::optional<QUuid>, selectedCaptionId, SelectedCaptionId)
    KESTRUNE_EDITOR_OBSERVED(QSet<QUuid>, selectedKeywordIds, SelectedKeywordIds)
    KESTRUNE_EDITOR_OBSERVED(QSet<QUuid>, selectedZusatztitelIds, SelectedZusatztitelIds)
    KESTRUNE_EDITOR_OBSERVED(QSet<CrewTalkRangeKey>, selectedCrewTalkRanges, SelectedCrewTalkRanges)
    KESTRUNE_EDITOR_OBSERVED(std::optional<TimelineEdgeKind>, selectedEdge, SelectedEdge)
    KESTRUNE_EDITOR_OBSERVED(bool, showKeywordPopover, ShowKeywordPopover, false)
    KESTRUNE_EDITOR_OBSERVED(bool, showKeywordReplacePicker, ShowKeywordReplacePicker, false)
    KESTRUNE_EDITOR_OBSERVED(std::optional<QUuid>, keywordReplaceTargetBlockId, KeywordReplaceTargetBlockId)
    KESTRUNE_EDITOR_OBSERVED(bool, showTitleQuickAdd, ShowTitleQuickAdd, false)
    KESTRUNE_EDITOR_OBSERVED(bool, snappingEnabled, SnappingEnabled, true)
    KESTRUNE_EDITOR_OBSERVED(std::optional<QUuid>, editingZusatztitelId, EditingZusatztitelId)
    KESTRUNE_EDITOR_OBSERVED(bool, showZtLabelPicker, ShowZtLabelPicker, false)
    KESTRUNE_EDITOR_OBSERVED(double, pendingZtStart, PendingZtStart, 0.0)
    KESTRUNE_EDITOR_OBSERVED(double, pendingZtEnd, PendingZtEnd, 0.0)
    KESTRUNE_EDITOR_OBSERVED(QString, ztNewLabel, ZtNewLabel)
    KESTRUNE_EDITOR_OBSERVED(QString, ztEditText, ZtEditText)
    KESTRUNE_EDITOR_OBSERVED(bool, showZtConvertSheet, ShowZtConvertSheet, false)
    KESTRUNE_EDITOR_OBSERVED(std::optional<QUuid>, ztConvertTargetId, ZtConvertTargetId)
    KESTRUNE_EDITOR_OBSERVED(bool, showCustomSuffixPrompt, ShowCustomSuffixPrompt, false)
    KESTRUNE_EDITOR_OBSERVED(std::optional<QUuid>, customSuffixTargetKeywordId, CustomSuffixTargetKeywordId)
    KESTRUNE_EDITOR_OBSERVED(double, addKeywordSheetAtSeconds, AddKeywordSheetAtSeconds, 0.0)
    KESTRUNE_EDITOR_OBSERVED(std::optional<double>, pendingZusatztitelIn, PendingZusatztitelIn)
    KESTRUNE_EDITOR_OBSERVED(std::optional<double>, triggerStart, TriggerStart)
    KESTRUNE_EDITOR_OBSERVED(std::optional<double>, triggerEnd, TriggerEnd)
    KESTRUNE_EDITOR_OBSERVED(int, lockedEditRejections, LockedEditRejections, 0)
    KESTRUNE_EDITOR_OBSERVED(bool, isSkimmingEnabled, IsSkimmingEnabled, true)
    KESTRUNE_EDITOR_OBSERVED(std::optional<double>, skimmerSeconds, SkimmerSeconds)
    KESTRUNE_EDITOR_OBSERVED(bool, isContinuousScrollEnabled, IsContinuousScrollEnabled, true)
    KESTRUNE_EDITOR_OBSERVED(double, zoomScale, ZoomScale, 1.0)
    KESTRUNE_EDITOR_OBSERVED(double, fitPixelsPerSecond, FitPixelsPerSecond, 8.0)
    KESTRUNE_EDITOR_OBSERVED(std::shared_ptr<TimelinePlayer>, videoPlayer, VideoPlayer)
    KESTRUNE_EDITOR_ALWAYS_NOTIFIED(QList<SyncClipData>, clips, Clips)
    KESTRUNE_EDITOR_OBSERVED(QSet<QString>, dissolvedClipGroupIDs, DissolvedClipGroupIDs)
    KESTRUNE_EDITOR_OBSERVED(int, activeCameraIndex, ActiveCameraIndex, 0)
    KESTRUNE_EDITOR_OBSERVED(double, viewportWidth, ViewportWidth, 800.0)
    KESTRUNE_EDITOR_OBSERVED(int, scrollTick, ScrollTick, 0)

public:
    // ---- Tracked lanes: an assignment outside a load marks the clip edited and syncs ---------
    const QList<EditorKeyword>& keywords() const { return m_keywords; }
    // Tracks even when the list is unchanged (then without a notification).
    void setKeywords(const QList<EditorKeyword>& value);
    // An in-place change of the keyword lane (one block changed, a block appended): tracked
    // like an assignment.
    void mutateKeywords(const std::function<void(QList<EditorKeyword>&)>& change);
    const QList<ZusatztitelBlock>& zusatztitel() const { return m_zusatztitel; }
    void setZusatztitel(const QList<ZusatztitelBlock>& value);
    const QList<TimeRange>& crewTalkRanges() const { return m_crewTalkRanges; }
    void setCrewTalkRanges(const QList<TimeRange>& value);

    // Every assignment also copies the rate into playhead()->frameRate().
    const TimecodeFrameRate& videoFrameRate() const { return m_videoFrameRate; }
    void setVideoFrameRate(const TimecodeFrameRate& rate);

    const QList<UserCorrection>& corrections() const { return m_corrections; }
    void appendCorrection(const UserCorrection& correction);

    // ---- Fixed parts -------------------------------------------------------------------------
    WaveformState* waveformState() const { return m_waveformState; }
    PlayheadState* playhead() const { return m_playhead; }

    // ---- Plain fields ------------------------------------------------------------------------
    bool clipHasBeenEdited = false;
    bool isLoadingClip = false;
    int syncScheduledCount = 0;
    std::optional<int> playbackGestureHoldSpeed;
    QList<EditorKeyword> keywordClipboard;
    QList<ZusatztitelClipboardEntry> zusatztitelClipboard;
    QSet<ClipboardKind> lastCopyKinds;
    std::optional<HoveredMiniTimelinePanel> hoveredPanel;
    std::function<void(int)> clipGroupsArrowHandler;
    std::function<void(int)> keywordPaletteArrowHandler;
    int appSeeksInFlight = 0;
    const QList<float> shuttleRates {-4, -2, -1, 0, 1, 2, 4};
    const float slowMotionRate = 0.25f;
    bool isSlowMotionScrubbing = false;
    float userVolume = 1.0f;
    bool isDucking = false;
    int blipToken = 0;
    double blipSuppressUntil = 0;
    double userScrollSuspendUntil = 0;
    bool isEventDirectMode = false;
    EventDirectCaptions eventDirectCaptions;
    QList<EventClipInfo> eventClips;
    QList<EventClipGroup> eventGroups;
    int mediaLoadGeneration = 0;
    SpeakerColors speakerColors;
    qint64 loadedSessionGeneration = -1;
    bool isInitialLoad = true;
    QDateTime lastScrubTime; // invalid: the distant past
    std::optional<double> hoverSeconds;
    std::optional<double> cursorViewportX;

    // The application state, held weakly.
    AppState* appState() const { return m_appState.data(); }
    void setAppState(AppState* state) { m_appState = state; }
    // Set by the timeline view (which clears it before it goes away).
    TimelineScrollView* timelineScrollView = nullptr;
    bool hasPendingSave() const { return static_cast<bool>(m_saveDebounceTimer); }

    // ---- Collaborators -----------------------------------------------------------------------
    // The cross-angle mirroring; without one, edits stay on their own clip.
    void setCameraAngleSync(CameraAngleSync* sync) { m_cameraAngleSync = sync; }
    // Timers of the debounced save (the Qt event loop unless a test clock is given).
    void setTimerSource(OneShotTimerSource* source);
    // What the debounced save does; the session store's autosaveNow() by default.
    void setSaveAction(std::function<void()> action) { m_saveAction = std::move(action); }
    // Makes the players of loaded clips; installed by the playback layer.
    void setPlayerFactory(TimelinePlayerFactory factory) { m_playerFactory = std::move(factory); }

    // ---- Derived values ----------------------------------------------------------------------
    double playheadSeconds() const { return m_playhead->seconds(); }
    void setPlayheadSeconds(double seconds) { m_playhead->setSeconds(seconds); }
    // Frames per second of videoFrameRate (its exact fraction as a double).
    double fps() const { return m_videoFrameRate.fps(); }
    // Below 0 -> 0; then rounded to the nearest frame when fps > 0.
    double frameAlign(double seconds) const;
    // The single selected keyword block, none for an empty or multiple selection.
    std::optional<QUuid> selectedKeywordId() const;
    // Distinct labels of the working copy and of every stored clip, without "Additional Title",
    // ascending.
    QStringList allZusatztitelLabels() const;
    // The selected script lines of the application state, in order.
    QList<DialogueKeyword> allKeywords() const;
    // Maps a measured frame rate onto a timecode rate (table in the implementation).
    static TimecodeFrameRate detectFrameRate(float measured);

    // ---- Commit and debounced save ---------------------------------------------------------
    // Commits now and restarts the 2-second save timer.
    void scheduleSync();
    // Cancels the pending debounced save (the periodic autosave saves the committed edits).
    void invalidateTimers();
    // Writes the working copy into AppState::timelineEdits() under the current clip's name
    // (when the clip was edited) and mirrors it across the camera angles.
    void commitCurrentClip();
    // Mirrors the clip's stored entry onto the other angles of its group; the names written.
    QStringList syncEditToCameraAngles(const QString& clipName);

    // ---- Loading from the application state ------------------------------------------------
    void loadFromAppState(AppState* state);
    void loadFromEventDirect(const EventImportResult& eventResult, const EventDirectCaptions& captionsPerClip,
                             AppState* state);
    void reloadCurrentClipFromCanonical() override;
    void resetForSessionLoad();

    // ---- Clip loading ------------------------------------------------------------------------
    void loadClip(int index);
    std::optional<QString> mirrorDonorClipName(const QString& clipName) const;
    bool isForkedMirror(const QString& clipName) const;
    QList<EditorKeyword> derivedKeywords(const SyncClipData& clip) const;
    void switchAngle(const QString& angleKey);
    void switchVariant(const QString& variant);
    QString currentTake() const;
    QString currentVariant() const;
    QString currentAngleKey() const;
    std::optional<EventTake> currentEventTake() const;

    // ---- Viewport, zoom and waveform -------------------------------------------------------
    void updateFitScale(double viewWidth);
    bool syncDocumentViewWidth(TimelineScrollView& view);
    void scrollTo(double offset);
    void zoom(double scaleDelta, std::optional<double> pivotSeconds = std::nullopt);
    // Reads the current clip's audio into the waveform state from a background task.
    void computeWaveform();
    void onScrollChanged() { setScrollTick(m_scrollTick + 1); }
    // The file, start, lead and duration of the current clip's waveform; none without a source.
    std::optional<WaveformSource> waveformSource() const;
    std::optional<WaveformSource> waveformSource(int index) const;
    // The source a next-clip prefetch may read: none in event-direct mode.
    std::optional<WaveformSource> prefetchWaveformSource(int index) const;

    // ---- Event media ---------------------------------------------------------------------------
    ResolvedEventClip resolvedEventClip(const QString& clipName) const;
    // The media plan of the current clip, or of the clip at an index (event-direct mode).
    std::optional<EventDirectMediaBuilder::Plan> currentMediaPlan() const;
    std::optional<EventDirectMediaBuilder::Plan> mediaPlan(int index) const;
    // time − minus, raised to 0 when negative; 0 when minus is absent.
    static MediaTime sourceOffset(const MediaTime& time, const std::optional<MediaTime>& minus);

    // ---- Media loading and camera switching (EditorStateMedia.cpp) --------------------------
    // The current clip's start in the sequence file (autosequence mode), in seconds.
    double clipAudioStartSeconds() const;
    // The player time of the playhead.
    double absolutePlayheadTime() const;
    // The player time of the frame that holds the playhead: that frame's exact start on the
    // media's frame grid, so an exact seek shows that frame and never its neighbour.
    double playerTimeOfPlayheadFrame() const;
    // Builds and installs the player of the current clip.
    void loadMedia();
    // The event-direct branch of loadMedia(): builds the clip's composition in the background;
    // only the newest load installs its player.
    void loadMediaFromSourceFile();
    // Adds the sound of one file to a composition: the monitoring mix of the range when one can
    // be made, else the file itself; leaves the composition silent (and logs why) otherwise.
    // The arguments are copied before the first suspension.
    static QCoro::Task<> insertMonitorAudio(const std::shared_ptr<MediaComposition>& composition, const QString& path,
                                            const MediaTime& start, const MediaTime& lead, const MediaTime& duration);
    // Shows another camera angle of a multicam clip (event-direct mode).
    void switchCamera(int index);
    // A periodic time report of the player (player time in seconds): moves the playhead while
    // playing (against the clip duration noted at load, else the current one), else follows a
    // paused player that moved.
    void playerTimeReported(double playerSeconds, std::optional<double> loadedDuration = std::nullopt);
    // The sound part of insertMonitorAudio(), blocking (for background threads).
    static void insertMonitorAudioNow(MediaComposition& composition, const QString& path, const MediaTime& start,
                                      const MediaTime& lead, const MediaTime& duration);

    // ---- Playback, seeking and shuttle (EditorStatePlayback.cpp) ---------------------------
    enum class PlayheadAdvanceKind { endReached, startReached, position };
    struct PlayheadAdvance {
        PlayheadAdvanceKind kind = PlayheadAdvanceKind::position;
        double seconds = 0;
        bool operator==(const PlayheadAdvance&) const = default;
    };
    void play();
    // Stops the player and the shuttle.
    void pause(bool silenceAudio);
    void togglePlay();
    void seek(double seconds);
    void seekVideoOnly(double seconds);
    void seekRelative(double seconds);
    void seekVideoToClipStart();
    void scrub(double seconds);
    void toggleSkimming();
    void skimmerMoved(std::optional<double> seconds);
    void skimmerEnded();
    void performPlayerSeek(const std::shared_ptr<TimelinePlayer>& player, double seconds, double toleranceBefore,
                           double toleranceAfter);
    void advancePlayhead(double clipRelative, double duration);
    static PlayheadAdvance playheadAdvance(double clipRelative, double duration, float rate);
    void syncPlayheadFromPlayer(double clipRelative);
    void keepPlayheadVisible();
    void revealPlayheadIfOffscreen();
    void shuttle(int direction);
    void resumeShuttle(int speed);
    void beginPlaybackGestureHold();
    void endPlaybackGestureHold();
    void slowMotionScrub(bool forward);
    void stopSlowMotionScrub();
    void stepFrames(int frames, bool playBlip);
    void stepForward(bool playBlip) { stepFrames(1, playBlip); }
    void stepBackward(bool playBlip) { stepFrames(-1, playBlip); }
    void playFrameBlip();
    void updateJKLLabel();
    void applyAudioPlan(const ShuttleAudioEngine::AudioRenderPlan& plan);
    void muteForShuttle();
    void restoreVolume();
    // The rate of a shuttle index (-3…3).
    float shuttleRate(int speed) const;
    // Seconds of the uptime clock (uptimeSource when set, else the process's steady clock).
    double uptime() const;
    std::function<double()> uptimeSource;

signals:
    void changed(EditorState::Field field);

private:
    void trackLaneEdit();
    std::optional<QList<EditorKeyword>> mirroredKeywords(const SyncClipData& clip) const;
    void healDivergentCameraAngles(const QString& clipName);
    QList<EditorCaption> captionsFor(const SyncClipData& clip) const;
    void readStoredLanes(const SyncClipData& clip);
    std::optional<qsizetype> currentClipPosition() const;
    const SyncClipData* clipNamed(const QString& name) const;
    void switchWithin(const std::function<bool(const SyncClipData&)>& matches);

    QList<EditorKeyword> m_keywords;
    QList<ZusatztitelBlock> m_zusatztitel;
    QList<TimeRange> m_crewTalkRanges;
    TimecodeFrameRate m_videoFrameRate;
    QList<UserCorrection> m_corrections;

    WaveformState* m_waveformState = nullptr;
    PlayheadState* m_playhead = nullptr;
    QPointer<AppState> m_appState;
    CameraAngleSync* m_cameraAngleSync = nullptr;
    OneShotTimerSource* m_timerSource = nullptr;
    std::unique_ptr<OneShotTimerSource::Handle> m_saveDebounceTimer;
    std::function<void()> m_saveAction;
    void installPlayer(std::shared_ptr<TimelinePlayer> player, std::optional<double> loadedDuration);
    TimelinePlayerFactory m_playerFactory;
    // The blip's end (a child timer, made on the first blip); restarted by a newer blip.
    QTimer* m_blipTimer = nullptr;
};

inline size_t qHash(EditorState::ClipboardKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

#undef KESTRUNE_EDITOR_OBSERVED
#undef KESTRUNE_EDITOR_ALWAYS_NOTIFIED

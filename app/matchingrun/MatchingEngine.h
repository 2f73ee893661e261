#pragma once
// The matching orchestration of the main window: requests matching for the whole session or
// one clip of the imported event (asking first when manual edits would be lost), runs it on the
// event-direct, lexical or per-clip path, optionally verifies and fills gaps with the local
// language-model server, stores the results, regenerates the keyword blocks of the clips in
// scope and bumps AppState::matchRunId, on which the main window reloads the editor. It also
// re-matches a single line and turns the transcription of the assembled sequence into captions.
//
// Main thread only. A run is a coroutine on the main thread, started and not kept; its
// suspension points are the matching itself (done on a worker thread from copies of the inputs,
// so the window stays live) and the language-model requests. When placements meet edited mirror clips
// the run parks until resolveForkedMirrorChoice() answers (AppState::isMatching stays true).
// The clips of a per-clip run are matched side by side (matchingJobs()); when the engine is
// destroyed mid-run, the matching starts no further clip and its outcome is dropped.
#include "matching/CaptionMatcher.h"
#include "matchingrun/ClipRegenInfo.h"
#include "matchingrun/TimelinePlacements.h"
#include "model/MatchResult.h"
#include "model/event/EventImportResult.h"
#include "model/event/SyncClipData.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

class AppState;

class MatchingEngine : public QObject {
    Q_OBJECT
public:
    // The scope of a run: one clip of the imported event, or every clip.
    class MatchScope {
    public:
        static MatchScope wholeSession() { return MatchScope(std::nullopt); }
        static MatchScope clip(const QString& name) { return MatchScope(name); }
        bool isWholeSession() const { return !m_clipName; }
        const std::optional<QString>& clipName() const { return m_clipName; }
        bool operator==(const MatchScope&) const = default;

    private:
        explicit MatchScope(std::optional<QString> name) : m_clipName(std::move(name)) { }
        std::optional<QString> m_clipName;
    };

    explicit MatchingEngine(QObject* parent = nullptr);
    ~MatchingEngine() override;

    // ---- Published fields (changed() after every change) ----
    MatchingMode matchingMode() const { return m_matchingMode; }
    void setMatchingMode(MatchingMode mode);
    bool matchAcrossScenes() const { return m_matchAcrossScenes; }
    void setMatchAcrossScenes(bool value);
    double matchingProgress() const { return m_matchingProgress; }
    bool showRematchConfirmation() const { return m_showRematchConfirmation; }
    void setShowRematchConfirmation(bool value);
    const QString& importAlertMessage() const { return m_importAlertMessage; }
    bool showImportAlert() const { return m_showImportAlert; }
    void setShowImportAlert(bool value);
    bool showForkedMirrorChoice() const { return m_showForkedMirrorChoice; }
    const QStringList& forkedMirrorClipNames() const { return m_forkedMirrorClipNames; }
    const MatchScope& pendingScope() const { return m_pendingScope; }
    const MatchScope& lastRunScope() const { return m_lastRunScope; }

    // The clips (clip groups) a per-clip run matches at once: 0, the default, one per core; 1 one
    // clip after the other. Results, placements and log lines are the same for every value.
    int matchingJobs() const { return m_matchingJobs; }
    void setMatchingJobs(int jobs) { m_matchingJobs = jobs; }

    // ---- Runs ----
    // Records the scope; asks for confirmation when the clip (or, for the whole session, any
    // clip) holds user-edited placements, else starts the run.
    void requestMatching(AppState& appState, const MatchScope& scope);
    // Runs the scope of the last request (the user confirmed).
    void confirmPendingMatching(AppState& appState);
    // Checks, sets the starting state and status, starts the run and returns.
    void performMatching(AppState& appState, const MatchScope& scope);
    // Re-matches one line against all captions and replaces its result; regenerates the clips
    // that carry the line without touching blocks the user moved, trimmed or placed by hand.
    QCoro::Task<> rematchSingleKeyword(QUuid keywordId, AppState& appState);
    // Rebuilds AppState::captions from the transcription of the assembled sequence.
    void loadTranscriptionAsCaptions(AppState& appState);

    // ---- Placements ----
    // Rebuilds the keyword blocks of every clip (or of the named clip) from the match results;
    // calls onComplete at once, or after resolveForkedMirrorChoice() when edited mirror clips are
    // in scope.
    void regenerateTimelineEdits(AppState& appState, const std::optional<QString>& limitedTo,
                                 std::function<void()> onComplete);
    // Applies the parked regeneration: reDerive drops the edited mirror clips' own entries,
    // otherwise they are kept. Calls the parked completion once.
    void resolveForkedMirrorChoice(bool reDerive, AppState& appState);

    static QList<ClipRegenInfo> clipRegenInfos(const AppState& appState);
    static std::optional<TimelinePlacements::ClipFrameInfo> clipFrameInfo(const QString& clipName,
                                                                         const AppState& appState);
    static QList<EditorKeyword> derivedClipKeywords(const QString& clipName, qint64 offset, qint64 durationFrames,
                                                    double fps, const AppState& appState);
    static void applyRegeneratedTimelineEdits(const QList<ClipRegenInfo>& clipInfos, AppState& appState,
                                              bool reDeriveForkedMirrors);
    static QStringList forkedMirrorClipNames(const QStringList& among, const AppState& appState);
    static QList<MatchResult> mergedMatchResults(const QList<MatchResult>& existing, const QList<MatchResult>& clipRun,
                                                 const QString& clipName);
    static QList<SyncClipData> eventDirectSyncClips(const EventImportResult& event);

    // The lines that take part in a run: selected, without a variant suffix, in list order.
    static QList<DialogueKeyword> activeLines(const QList<DialogueKeyword>& lines);

signals:
    void changed();
    // After the completion of a run or re-match (AppState::matchRunId was bumped).
    void runFinished();

private:
    struct Regeneration {
        QList<ClipRegenInfo> infos;
        std::optional<QUuid> lineId;          // a single-line re-match
        std::function<void()> onComplete;
    };

    QCoro::Task<> run(QPointer<AppState> appState, QList<DialogueKeyword> active, MatchScope scope);
    // Matches on a worker thread (the window stays live) and publishes the outcome in the shared
    // caption matcher when it is back on the main thread.
    QCoro::Task<QList<MatchResult>> matchOnCaptions(AppState& appState, QList<DialogueKeyword> lines, MatchScope scope);
    void regenerate(AppState& appState, Regeneration regeneration);
    void apply(AppState& appState, const Regeneration& regeneration, bool reDerive);
    static bool hasNoCaptions(const AppState& appState);
    static void commitEditorWorkingCopy(AppState& appState);
    void setMatchingProgress(double value);

    MatchingMode m_matchingMode = MatchingMode::perClip;
    bool m_matchAcrossScenes = false;
    double m_matchingProgress = 0;
    bool m_showRematchConfirmation = false;
    QString m_importAlertMessage;
    bool m_showImportAlert = false;
    MatchScope m_pendingScope = MatchScope::wholeSession();
    MatchScope m_lastRunScope = MatchScope::wholeSession();
    bool m_showForkedMirrorChoice = false;
    int m_matchingJobs = 0;
    // Set when the engine goes away: a run still matching starts no further clip.
    std::shared_ptr<std::atomic<bool>> m_cancelMatching = std::make_shared<std::atomic<bool>>(false);
    QStringList m_forkedMirrorClipNames;
    std::optional<Regeneration> m_parked;
    // Regenerations that arrived while a question was open; they run after the answer.
    QList<Regeneration> m_queued;
};

#pragma once
// Transcribes every clip group of an imported event straight from the group's own sound file:
// works out the stretch of the file that covers the take (the transcription window), answers
// from the content-addressed transcript cache when it can, otherwise extracts that stretch and
// transcribes it, and hands the group's captions to every camera clip and to the multicam clip,
// each on its own timeline.
//
// Groups that need a transcription run side by side, up to maxParallelJobs() at once (one per
// core unless set), each with its own audio and its own recogniser. Everything a run reports
// (captions, their order, the skip and fail lists, the cache entries) is what a one-job run
// gives: groups are taken up in order and their outcomes applied in order, and the progress
// only rises as groups finish.
#include "model/Caption.h"
#include "audio/ClipAudioExtractor.h"
#include "model/event/EventImportResult.h"
#include "time/ExactTime.h"
#include "model/TranscriptionModelVersion.h"
#include "model/TranscriptionSegment.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

class EventDirectTranscriber : public QObject {
    Q_OBJECT
public:
    // The one error a run throws.
    class TranscriptionError : public std::runtime_error {
    public:
        enum class Case { cancelled };
        static TranscriptionError cancelled() { return TranscriptionError(Case::cancelled); }
        Case errorCase() const { return m_case; }
        QString errorDescription() const { return QStringLiteral("Transcription cancelled"); }

    private:
        explicit TranscriptionError(Case c) : std::runtime_error("Transcription cancelled"), m_case(c) {}
        Case m_case;
    };

    // A group that produced no captions, with the reason shown to the user.
    struct GroupIssue {
        QString group;
        QString reason;
        bool operator==(const GroupIssue&) const = default;
    };

    // The stretch of a group's sound file that covers the take.
    struct TranscriptionWindow {
        ExactTime startInWAV;   // seconds from the start of the sound file; never negative
        ExactTime duration;     // always > 0
        int64_t leadFrames = 0; // frame of the first camera's timeline where the stretch begins
        bool operator==(const TranscriptionWindow&) const = default;
    };

    // Clip name → captions on that clip's timeline (frame 0 = the clip's start).
    using ClipCaptions = QMap<QString, QList<Caption>>;
    using ProgressHandler = std::function<void(double)>;

    static EventDirectTranscriber& shared();

    bool isTranscribing() const { return m_isTranscribing; }
    double progress() const { return m_progress; }
    QString currentClipName() const { return m_currentClipName; }
    QList<GroupIssue> failedGroups() const { return m_failedGroups; }
    QList<GroupIssue> skippedGroups() const { return m_skippedGroups; }

    // Runs on the main thread; throws TranscriptionError::cancelled() when cancelled.
    QCoro::Task<ClipCaptions> transcribeAllClips(EventImportResult event, QString languageCode,
                                                 QStringList contextualStrings, TranscriptionModelVersion version,
                                                 bool forceRefresh);
    // The running transcription stops at its next check; every running job stops soon, and the
    // run ends once they all have.
    void cancel();

    // How many groups are extracted and transcribed at once (0 or less: one per core).
    void setMaxParallelJobs(int jobs) { m_maxParallelJobs = jobs; }
    int maxParallelJobs() const;

    // The engine a run uses: speechAnalyzer for Chinese, Japanese and Korean, else the request.
    static TranscriptionModelVersion engineFor(const QString& languageCode, TranscriptionModelVersion requested);

    // --- windows and the transcript cache (stateless, never throw) ---
    static std::optional<TranscriptionWindow> transcriptionWindow(const EventClipGroup& group, double frameRate);
    // The cache key text (eleven "|"-joined fields, then the hints where they matter); nullopt
    // when the sound file's size or modification time cannot be read.
    static std::optional<QString> transcriptCacheKey(const QString& audioPath, const MediaTime& start,
                                                     const MediaTime& duration, TranscriptionModelVersion version,
                                                     const QString& languageCode, double frameRate,
                                                     const QStringList& contextualStrings);
    // "<application support>/KestrunePro/TranscriptCache/<sha-256 of the key>.json"; creates
    // the folder. nullopt when no key can be made.
    static std::optional<QString> transcriptCacheURL(const QString& audioPath, const MediaTime& start,
                                                     const MediaTime& duration, TranscriptionModelVersion version,
                                                     const QString& languageCode, double frameRate,
                                                     const QStringList& contextualStrings);
    // The stored captions; nullopt when forced, without a path, or when the entry is missing,
    // unreadable or does not decode. An empty list is a hit.
    static std::optional<QList<Caption>> cachedCaptions(const std::optional<QString>& path, bool forceRefresh);
    // Writes an entry atomically; false (and a log line) when it cannot be written.
    static bool writeCachedCaptions(const QString& path, const QList<Caption>& captions);
    // The captions that touch the clip: end > 0 and start < the clip's length in frames; all of
    // them when the clip is shorter than one frame.
    static QList<Caption> captionsOverlapping(const QList<Caption>& captions, const EventClipInfo& clip,
                                              double frameRate);
    // Segments (seconds from the window's start) → captions on the first camera's timeline.
    static QList<Caption> captionsFromSegments(const QList<TranscriptionSegment>& segments, int64_t leadFrames,
                                               double frameRate, const QString& clipName);
    // The group captions handed to each camera and to the multicam clip, shifted by their
    // sound offsets; stored into result.
    static void distributeCaptions(const QList<Caption>& groupCaptions, const EventClipGroup& group,
                                   double frameRate, ClipCaptions& result);

    // --- seams for tests: replace the extractor or the speech engine of a run ---
    using ExtractFunction = std::function<ClipAudioExtractor::ExtractionResult(
        const QString& path, const MediaTime& start, const MediaTime& duration, const QString& clipName,
        const std::atomic_bool* cancel)>;
    using TranscribeFunction = std::function<QCoro::Task<QList<TranscriptionSegment>>(
        QByteArray audioData, QString filename, TranscriptionModelVersion version, QString languageCode,
        QStringList contextualStrings, ProgressHandler progress, const std::atomic_bool* cancel)>;
    // An empty function puts the real step back.
    void setExtractFunctionForTesting(ExtractFunction function);
    void setTranscribeFunctionForTesting(TranscribeFunction function);

signals:
    void stateChanged();

private:
    struct RunState;
    struct TranscriptionJob;

    EventDirectTranscriber();

    // Takes up one group (main thread): the checks, the window and the cache; starts a job when
    // the group needs a transcription.
    void startGroup(const std::shared_ptr<RunState>& run, const EventClipGroup& group, int index);
    // Applies a finished group's outcome to the result and the lists, in group order; false when
    // the group ended by cancellation.
    bool applyGroup(const std::shared_ptr<RunState>& run, const EventClipGroup& group, int index,
                    ClipCaptions& result);
    // Extracts, transcribes and caches one group's window, then wakes the run.
    QCoro::Task<> runJob(std::shared_ptr<RunState> run, TranscriptionJob job);
    // Extracts and transcribes one window; the group captions, or throws what the steps threw.
    QCoro::Task<QList<Caption>> transcribeWindow(const std::shared_ptr<RunState>& run, const TranscriptionJob& job);
    void finishRun();
    void setProgress(double value);
    // The run's progress: the finished share of every group, never lower than before.
    void updateProgress(const RunState& run);

    bool m_isTranscribing = false;
    double m_progress = 0;
    QString m_currentClipName;
    QList<GroupIssue> m_failedGroups;
    QList<GroupIssue> m_skippedGroups;
    std::atomic_bool m_isCancelled {false};
    quint64 m_runToken = 0;
    int m_maxParallelJobs = 0;

    ExtractFunction m_extract;
    TranscribeFunction m_transcribe;
};

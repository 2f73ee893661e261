#pragma once
// The event-direct transcription run behind "Transcribe Clips" and "Re-Transcribe from Source":
// imports the loaded event export, makes sure its media can be reached, loads the speech engine,
// transcribes every clip group with the script lines as hints and stores the event and its
// captions in the application state. It reports through its status text, the screen's shared
// error text (EventErrorText) and the state's status message.
//
// One run at a time, confined to the main thread; it suspends at the import (done on a worker
// thread), the engine load, the transcription and the one-second pause after a success.
// Cancellation is cooperative: cancel() sets the transcriber's flag and the run's own, and the
// run stops at its next check. A run token ties the state's running flag to the run that set it,
// so an old run ending after a reset never clears a newer run's flag.
//
// Every outside step is a replaceable function (Steps) so the run can be driven against fakes.
#include "model/Caption.h"
#include "model/TranscriptionModelVersion.h"
#include "model/event/EventImportResult.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class AppState;
class EventErrorText;

class EventDirectRun : public QObject {
    Q_OBJECT
public:
    using ClipCaptions = QMap<QString, QList<Caption>>;

    // A group that gave no captions and why.
    struct GroupIssue {
        QString group;
        QString reason;
    };

    // The outside steps of a run, in the order the run calls them.
    struct Steps {
        // Reads the event export (may throw; its message is shown).
        std::function<QCoro::Task<EventImportResult>(QUrl)> importEvent;
        // Asks for access to the media folders of the export text.
        std::function<void(QString)> ensureMediaAccess;
        std::function<bool(QString)> fileExists;
        // Prepares the engine (may throw).
        std::function<QCoro::Task<void>(TranscriptionModelVersion)> loadModels;
        // Transcribes every group; throws the transcriber's cancellation when cancelled.
        std::function<QCoro::Task<ClipCaptions>(EventImportResult, QString, QStringList, TranscriptionModelVersion,
                                                bool)>
            transcribeAllClips;
        // The transcriber's report of the last call.
        std::function<QList<GroupIssue>()> failedGroups;
        std::function<QList<GroupIssue>()> skippedGroups;
        // Sets the transcriber's cancellation flag.
        std::function<void()> cancelTranscriber;
        // The user default "autoAdvancePhase" (absent or not a Bool: true).
        std::function<bool()> autoAdvancePhase;
        // The engine the run uses for the stored choice (devMode, chosen).
        std::function<TranscriptionModelVersion(bool, TranscriptionModelVersion)> engineForRun;
        // The pause after a success before moving on to the script.
        int doneWaitMs = 1000;

        // The real steps: EventImporter, MediaAccessManager, TranscriptionService and
        // EventDirectTranscriber, each the shared one.
        static Steps live();
    };

    EventDirectRun(AppState& appState, EventErrorText& errorMessage, Steps steps = Steps::live(),
                   QObject* parent = nullptr);
    ~EventDirectRun() override;

    // "Processing..." until the first run writes it.
    QString eventDirectStatus() const { return m_status; }

    // Checks, marks the run as running and starts it; returns at once.
    void startEventDirectWorkflow(bool forceRefresh);
    // "Cancelling...", then stops the transcriber and the run at their next check.
    void cancelEventDirectWorkflow();
    // Whether this object's run is still going (its job has not ended).
    bool isJobRunning() const { return m_job != nullptr; }

    // The sentence about groups skipped for having no audio; empty for none.
    static QString silentClipNote(const QStringList& skippedGroups);
    // The media-missing error text for the files still missing.
    static QString mediaMissingText(const QStringList& missingPaths);
    // The error text when nothing was transcribed and some groups failed.
    static QString allFailedText(const QList<GroupIssue>& failed, const QStringList& skippedNames);
    // The error text when some groups failed and others were transcribed.
    static QString partialFailureText(const QList<GroupIssue>& failed, int groupCount, bool forceRefresh,
                                      const QStringList& skippedNames);
    // The engine outside developer mode: the downloadable engine the run would ask for, or the
    // built-in recogniser that stands in for it here; in developer mode the stored choice.
    static TranscriptionModelVersion engineForRun(bool devMode, TranscriptionModelVersion chosen);

signals:
    void statusChanged();
    // After the job has ended (every outcome).
    void jobFinished();

private:
public:
    struct Job;

private:
    static QHash<QUuid, std::weak_ptr<Job>>& runningJobs();
    QCoro::Task<> runJob(std::shared_ptr<Job> job);
    void setStatus(const QString& status);
    static QString reasonText(const QList<GroupIssue>& failed);

    QPointer<AppState> m_state;
    QPointer<EventErrorText> m_error;
    Steps m_steps;
    QString m_status = QStringLiteral("Processing...");
    std::shared_ptr<Job> m_job;
};

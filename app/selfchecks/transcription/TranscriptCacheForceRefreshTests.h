#pragma once
// The transcript-cache self-check ("--run-cache-force-test"): against the real transcriber,
// extractor and engine (with no model loaded), an ordinary run answers a group from its cache
// file without touching its audio, a forced refresh really extracts and transcribes, a failed
// group is left out of the result and its cache file survives, a partial failure leaves no stale
// captions in the saved session, and a clip whose source declares no audio is skipped, not failed.
//
// It writes into the transcript cache and the sessions folder, so it refuses to run unless
// KESTRUNE_HOME names a throwaway home holding both. Its recordings go to the private temporary
// folder and are removed when it ends.
#include "model/Caption.h"
#include "model/event/EventImportResult.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

class HarnessReport;

class TranscriptCacheForceRefreshTests {
public:
    // Runs the self-check on the main thread's event loop; true when nothing failed.
    static bool run();
    static QCoro::Task<bool> runAll();

private:
    using ClipCaptions = QMap<QString, QList<Caption>>;
    struct GroupEntry {
        QString group;
        QString clip;
        QString audio;
    };

    static void expect(bool condition, const QString& label);
    static bool report();
    static QString testDirectory();
    static QString extractorTempDirectory();
    static void resetExtractorTempDirectory();
    static int extractorOutputCount();
    static std::optional<QString> cacheURL(const QString& audio);
    static QList<Caption> sentinel(const QString& text, const QString& clip);
    static void seed(const QString& entry, const QString& text, const QString& clip);
    static QCoro::Task<ClipCaptions> run(const EventImportResult& event, bool force);
    static EventImportResult makeEvent(const QString& audio, const QString& groupName);
    static EventImportResult makeEvent(const QList<GroupEntry>& groups);
    static std::optional<QString> firstText(const ClipCaptions& captions, const QString& clip);
    static QString writeSpeechWAV(const QString& path, uint64_t seedA, uint64_t seedB);

    // Cases [A] to [C]; false when the run must end early.
    static QCoro::Task<bool> forceRefreshCases(const QString& setRecording);
    static QCoro::Task<> partialFailureAftermath(const QString& dir);
    static QCoro::Task<> silentClipCategorisation(const QString& dir);

    static HarnessReport* s_report;
};

// A real event run (espeak-ng speech, the clip extractor, the built-in recogniser) with one job
// and with several: the same captions, cache entries and skip and fail lists; the progress only
// rises; a cancel in the middle leaves whole cache entries that the next run answers from.
#include "transcription/EventDirectTranscriber.h"

#include "ScopedEnv.h"
#include "app/transcription/EventClipBuilders.h"
#include "app/sessions/SessionTestSupport.h"
#include "app/transcription/SpokenAudio.h"
#include "core/AppPaths.h"
#include "core/TaskWaiter.h"
#include "model/JsonCoding.h"
#include "speech/PocketSphinxRecognizerPool.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

using eventtest::camera;
using eventtest::group;

namespace {

// Converts UTF-8 literals, so text beyond ASCII comes through intact.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// A caption without its identifier (fresh transcriptions get new ones).
using Line = std::tuple<QString, qint64, qint64, QString>;
// Drops each caption's identifier so runs can be compared; a missing clip name becomes an empty
// string.
QList<Line> lines(const QList<Caption>& captions)
{
    QList<Line> out;
    for (const Caption& c : captions)
        out.append({c.text, c.startTime, c.endTime, c.clipName.value_or(QString())});
    return out;
}

// Collects what one run produced; cacheEntries holds one key per file in the transcript cache.
struct RunOutcome {
    QMap<QString, QList<Line>> captions;
    QMap<QString, QList<Line>> cacheEntries; // file name → captions
    QList<EventDirectTranscriber::GroupIssue> skipped, failed;
    QList<double> progress;
    bool cancelled = false;

    // Leaves out progress and cancelled, since the progress steps differ with the number of jobs.
    bool operator==(const RunOutcome& o) const
    {
        return captions == o.captions && cacheEntries == o.cacheEntries && skipped == o.skipped && failed == o.failed;
    }
};

class EventDirectTranscriberParallel : public ::testing::Test {
protected:
    // If either tool is missing, media stays null and SetUp skips every test; otherwise the six
    // takes are spoken once for the whole suite.
    static void SetUpTestSuite()
    {
        if (!SpokenAudio::espeakAvailable() || !PocketSphinxRecognizer::isAvailable())
            return;
        media = std::make_unique<QTemporaryDir>();
        const QStringList texts {
            u("One two three four five."),
            u("The quick brown fox jumps over the lazy dog."),
            u("Please open the door and turn on the light."),
            u("We will meet again tomorrow morning."),
            u("She bought some fresh bread and milk."),
            u("Six seven eight nine ten."),
        };
        for (int i = 0; i < texts.size(); ++i)
            sounds.append(SpokenAudio::speak(media->path(), QStringLiteral("take%1.wav").arg(i + 1), texts[i]));
    }
    static void TearDownTestSuite() { media.reset(); }

    void SetUp() override
    {
        // An empty path in sounds is treated as a take that could not be spoken.
        if (!media || sounds.contains(QString()))
            GTEST_SKIP() << "espeak-ng or the speech model is not installed";
        ASSERT_TRUE(homes.isValid());
    }
    void TearDown() override
    {
        // Both limits live on shared singletons, so they are set back here and this test's job
        // count is not carried into the next test.
        EventDirectTranscriber::shared().setMaxParallelJobs(0);
        PocketSphinxRecognizerPool::shared().setMaxJobs(0);
    }

    // Nine groups in order: Take 1, Take 2, Silent, Take 3, Lost, Take 4, Take 5, Take 6, Gone.
    // Silent declares no audio, Lost has no audio path, and Gone points at a file that is never
    // written.
    EventImportResult event() const
    {
        QList<EventClipGroup> groups;
        for (int i = 0; i < sounds.size(); ++i) {
            const QString name = QStringLiteral("Take %1").arg(i + 1);
            // The first take has a second camera rolling 0.5 s later and a multicam clip.
            if (i == 0)
                groups.append(group(name, {camera(u("T1 A"), 4, 0, 0), camera(u("T1 B"), 4, 0.5)}, sounds[i], 4,
                                    camera(u("T1 MC"), 4, 0)));
            else
                groups.append(group(name, {camera(name + u(" A"), 4, 0, 0)}, sounds[i], 4));
        }
        // Inserting at 2 and then at 4 places Lost after Take 3, because the first insert shifts
        // the later indexes.
        groups.insert(2, group(u("Silent"), {camera(u("S A"), 4, 0, 0, true)}, std::nullopt, 4));
        groups.insert(4, group(u("Lost"), {camera(u("L A"), 4, 0, 0)}, std::nullopt, 4));
        groups.append(group(u("Gone"), {camera(u("G A"), 4, 0, 0)}, media->filePath(u("gone.wav")), 4));
        EventImportResult::Init init;
        init.eventName = u("Day");
        init.groups = groups;
        init.frameRate = 25;
        return EventImportResult(init);
    }

    // One run with its own data folder (and so its own transcript cache).
    RunOutcome run(int jobs, const QString& home, const std::function<void()>& onProgress = {})
    {
        // The cache folder is resolved further down while this variable is still set, so each home
        // gets a separate cache.
        ScopedEnv env("KESTRUNE_HOME", home.toUtf8());
        auto& transcriber = EventDirectTranscriber::shared();
        transcriber.setMaxParallelJobs(jobs);
        PocketSphinxRecognizerPool::shared().setMaxJobs(jobs);
        RunOutcome outcome;
        // A value is added only when progress changes, so repeated signals do not pad the list and
        // is_sorted checks only that it rises.
        const QMetaObject::Connection connection = QObject::connect(&transcriber, &EventDirectTranscriber::stateChanged, [&] {
            if (outcome.progress.isEmpty() || outcome.progress.last() != transcriber.progress())
                outcome.progress.append(transcriber.progress());
            if (onProgress)
                onProgress();
        });
        try {
            // Blocks until the task ends; a cancel surfaces as TranscriptionError and is recorded
            // as cancelled.
            const auto result = TaskWaiter::wait(transcriber.transcribeAllClips(
                event(), u("en"), {u("Anna")}, TranscriptionModelVersion::appleSpeech, false));
            for (auto it = result.begin(); it != result.end(); ++it)
                outcome.captions.insert(it.key(), lines(it.value()));
        } catch (const EventDirectTranscriber::TranscriptionError&) {
            outcome.cancelled = true;
        }
        // The lambda holds references to locals of this function, so it must be disconnected
        // before they go out of scope.
        QObject::disconnect(connection);
        outcome.skipped = transcriber.skippedGroups();
        outcome.failed = transcriber.failedGroups();
        const QDir cache(AppPaths::applicationSupportFolder() + u("/KestrunePro/TranscriptCache"));
        // Hidden files are listed too, so any leftover file without ".json" fails the whole-entry
        // check.
        for (const QString& name : cache.entryList(QDir::Files | QDir::Hidden)) {
            const auto decoded = JsonCoding::decodeDocumentList<Caption>(sessiontest::readAll(cache.filePath(name)));
            EXPECT_TRUE(name.endsWith(u(".json")) && decoded.value) << "not a whole entry: " << name.toStdString();
            outcome.cacheEntries.insert(name, lines(decoded.value.value_or(QList<Caption>())));
        }
        return outcome;
    }

    // Shared by every test in the suite and built once in SetUpTestSuite.
    static inline std::unique_ptr<QTemporaryDir> media;
    static inline QStringList sounds;
    // Each run gets a subfolder of this per-test folder and therefore a cache of its own.
    QTemporaryDir homes;
};

}

TEST_F(EventDirectTranscriberParallel, SeveralJobsGiveWhatOneJobGives)
{
    const RunOutcome one = run(1, homes.filePath(u("one")));
    const RunOutcome several = run(4, homes.filePath(u("several")));
    ASSERT_FALSE(one.cancelled);
    ASSERT_FALSE(several.cancelled);

    // The one-job run is the reference: it transcribed every spoken take.
    EXPECT_EQ(one.cacheEntries.size(), sounds.size());
    // QMap keys come back sorted; T1 B and T1 MC get captions from the same take as T1 A.
    EXPECT_EQ(one.captions.keys(), (QStringList {u("T1 A"), u("T1 B"), u("T1 MC"), u("Take 2 A"), u("Take 3 A"),
                                                 u("Take 4 A"), u("Take 5 A"), u("Take 6 A")}));
    QString heard;
    for (const Line& line : one.captions.value(u("Take 2 A")))
        heard += std::get<0>(line) + u(" ");
    // Recognition is approximate, so at least four words shared with the spoken sentence are
    // enough.
    EXPECT_GE(SpokenAudio::sharedWordCount(heard, u("The quick brown fox jumps over the lazy dog.")), 4)
        << heard.toStdString();
    // Silent is skipped rather than failed, because its camera declares no audio.
    EXPECT_EQ(one.skipped, (QList<EventDirectTranscriber::GroupIssue> {{u("Silent"), u("No audio track in source (silent/MOS clip)")}}));
    ASSERT_EQ(one.failed.size(), 2);
    // Failures keep the event's group order: Lost before Gone.
    EXPECT_EQ(one.failed[0], (EventDirectTranscriber::GroupIssue {u("Lost"), u("No audio source")}));
    EXPECT_EQ(one.failed[1].group, u("Gone"));

    EXPECT_TRUE(several == one);
    EXPECT_EQ(several.captions, one.captions);
    EXPECT_EQ(several.cacheEntries, one.cacheEntries);
    EXPECT_EQ(several.failed, one.failed);

    for (const RunOutcome* outcome : {&one, &several}) {
        ASSERT_FALSE(outcome->progress.isEmpty());
        // Holds with one job and with four alike, and both runs end at exactly 1.0.
        EXPECT_TRUE(std::is_sorted(outcome->progress.begin(), outcome->progress.end()));
        EXPECT_DOUBLE_EQ(outcome->progress.last(), 1.0);
    }
}

TEST_F(EventDirectTranscriberParallel, ACancelKeepsWholeEntriesForTheNextRun)
{
    const QString home = homes.filePath(u("cancel"));
    auto& transcriber = EventDirectTranscriber::shared();
    // Cancel as soon as the first group is done.
    const RunOutcome cancelled = run(2, home, [&] {
        // Runs inside the stateChanged handler, so the cancel is issued as soon as more than a
        // tenth of the work is done.
        if (transcriber.isTranscribing() && transcriber.progress() > 0.1)
            transcriber.cancel();
    });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(transcriber.isTranscribing());
    // After the cancel, progress still reads 1.0 and transcription has stopped.
    EXPECT_DOUBLE_EQ(transcriber.progress(), 1.0);
    // At least one entry was written but not all of them, and every file present passed the
    // whole-entry check above.
    EXPECT_GE(cancelled.cacheEntries.size(), 1);
    EXPECT_LT(cancelled.cacheEntries.size(), sounds.size());

    // The next run answers the written entries from the cache and keeps them as they were.
    sessiontest::LogCapture logs;
    const RunOutcome resumed = run(2, home);
    EXPECT_FALSE(resumed.cancelled);
    // Each entry written before the cancel is answered from the cache, logging one cache hit
    // apiece.
    EXPECT_EQ(logs.count(u("💾 Cache hit")), cancelled.cacheEntries.size());
    EXPECT_EQ(resumed.cacheEntries.size(), sounds.size());
    // Cached entries come back with the same captions they had before the resumed run.
    for (auto it = cancelled.cacheEntries.begin(); it != cancelled.cacheEntries.end(); ++it)
        EXPECT_EQ(resumed.cacheEntries.value(it.key()), it.value());
}

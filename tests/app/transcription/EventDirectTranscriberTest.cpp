/*
 * Tests the event transcriber in two layers: first its static helpers, which pick the engine by
 * language, place the transcription window inside the recording from sound anchors or timecodes,
 * build the cache key and file name, read and write cache entries, and turn segments into
 * frame-based captions; then the shared instance end to end. The fixture swaps extraction and
 * transcription for fakes that record each call and limits the transcriber to one job so the
 * records keep a fixed order. The cache folder is shared by the whole process, so entry counts are
 * measured against a baseline, and later runs in a test rely on entries that earlier runs wrote.
 */
#include "transcription/EventDirectTranscriber.h"

#include "app/transcription/EventClipBuilders.h"
#include "core/AppPaths.h"
#include "ScopedEnv.h"
#include "core/TaskWaiter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using eventtest::camera;
using eventtest::group;
using eventtest::secs;

namespace {

// Turns a UTF-8 literal into a QString; every string literal in these tests goes through it.
QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Builds a caption with only text and frame times set; the default text is enough where only times
// are compared.
Caption caption(qint64 start, qint64 end, const char* text = "x")
{
    Caption c;
    c.text = u(text);
    c.startTime = start;
    c.endTime = end;
    return c;
}

// ASSERT_TRUE in a void helper returns only from this helper, so a failed open stops the write but
// not the calling test. Opening a QFile write-only truncates it, which ReadingEntries relies on
// when it overwrites a valid entry with bad JSON.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The folder the cache file names are expected to sit in; the fixture counts its JSON files to see
// how many entries a run wrote.
QString cacheFolder()
{
    return AppPaths::applicationSupportFolder() + u("/KestrunePro/TranscriptCache");
}


}

// The cases expect codes to be matched case-insensitively on their primary subtag: region suffixes
// such as -JP and -HK are ignored, while the single letter y, though a prefix of yue, falls back
// to the engine passed in.
TEST(EventDirectTranscriberEngine, ChineseJapaneseKoreanGoToTheSpeechAnalyser)
{
    const struct {
        const char* code;
        TranscriptionModelVersion expected;
    } cases[] = {
        {"ja-JP", TranscriptionModelVersion::speechAnalyzer}, {"ZH", TranscriptionModelVersion::speechAnalyzer},
        {"ko", TranscriptionModelVersion::speechAnalyzer},    {"yue-HK", TranscriptionModelVersion::speechAnalyzer},
        {"en", TranscriptionModelVersion::v3},                {"de", TranscriptionModelVersion::v3},
        {"y", TranscriptionModelVersion::v3},
    };
    // The code is streamed into the failure message so a mismatch names the language that caused
    // it.
    for (const auto& c : cases)
        EXPECT_EQ(EventDirectTranscriber::engineFor(u(c.code), TranscriptionModelVersion::v3), c.expected) << c.code;
}

TEST(EventDirectTranscriberWindow, FromTheSoundAnchorsAndTheTakeSpan)
{
    // The first camera sits 5 s into the file; a multicam clip starts 1 s earlier and lasts 12 s.
    const auto g = group("A", {camera("A1", 10, 5, 0)}, u("/x.wav"), 10, camera("A MC", 12, 4));
    // Worked through: the take starts at the multicam clip, 5 − 1 = 4 s into the file, lasts its
    // 12 s, and begins one second before A1, so the lead is (4 − 5) × 25 = −25 frames at 25 fps.
    const auto window = EventDirectTranscriber::transcriptionWindow(g, 25);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->startInWAV, ExactTime(4));
    EXPECT_EQ(window->duration, ExactTime(12));
    EXPECT_EQ(window->leadFrames, -25);

    // Without anchors the position is the timecode difference: 10.5 s into the file.
    EventClipInfo::Init plain;
    plain.clipName = u("P1");
    // ExactTime(3621, 2) is 1810.5 s; subtracting the 1800 s audio start gives the expected 21/2.
    plain.sourceStartTC = ExactTime(3621, 2);
    plain.duration = ExactTime(8);
    EventClipGroup::Init init;
    init.groupName = u("P");
    init.cameras = {EventClipInfo(plain)};
    init.audioStartTC = ExactTime(1800);
    init.duration = ExactTime(8);
    const auto byTimecode = EventDirectTranscriber::transcriptionWindow(EventClipGroup(init), 25);
    ASSERT_TRUE(byTimecode);
    EXPECT_EQ(byTimecode->startInWAV, ExactTime(21, 2));
    EXPECT_EQ(byTimecode->duration, ExactTime(8));
    // A single camera is its own take, so it has no lead.
    EXPECT_EQ(byTimecode->leadFrames, 0);
}

TEST(EventDirectTranscriberWindow, TakeStartingBeforeTheRecordingIsClamped)
{
    // The first camera is 1 s into the file; a second camera rolls 3 s before it, so the take
    // begins 2 s before the recording.
    const auto g = group("B", {camera("B1", 10, 1, 0), camera("B2", 10, -2)}, u("/x.wav"));
    const auto window = EventDirectTranscriber::transcriptionWindow(g, 25);
    ASSERT_TRUE(window);
    // Clamping moves the start to the beginning of the file and shortens the duration by the part
    // cut off, but the lead still reflects where the take truly starts.
    EXPECT_EQ(window->startInWAV, ExactTime(0));
    EXPECT_EQ(window->duration, ExactTime(11)); // span -3..10 is 13 s, 2 s cut off
    EXPECT_EQ(window->leadFrames, -25);        // round((-3 + 2) × 25)

    // Nothing left once the cut-off part is as long as the span; no cameras, no window.
    EXPECT_FALSE(EventDirectTranscriber::transcriptionWindow(group("C", {camera("C1", 5, 0, 10)}, u("/x.wav"), 5), 25));
    EXPECT_FALSE(EventDirectTranscriber::transcriptionWindow(group("D", {camera("D1", 5, 0, 5)}, u("/x.wav"), 5), 25));
    // A group without cameras has no span at all, so it also yields no window.
    EXPECT_FALSE(EventDirectTranscriber::transcriptionWindow(group("E", {}, u("/x.wav")), 25));
}

TEST(EventDirectTranscriberCache, KeyFieldsAndFileName)
{
    // The four variables feed fields of the key; unsetting them here keeps the host environment
    // from changing the expected values below.
    ScopedEnv select("QXR_CHANNEL_SELECT", nullptr), channels("QXR_AUDIO_CHANNELS", nullptr),
        iso("QXR_VOICE_ISO", nullptr), boost("QXR_WORDBOOST", nullptr);
    QTemporaryDir dir;
    const QString sound = dir.filePath(u("sound.wav"));
    // Eight bytes, which is what field 1 of the key is expected to hold.
    writeFile(sound, "RIFF....");
    // Times enter the key as exact fractions, 21/2 and 30/1, not as decimal seconds.
    const MediaTime start = ExactTime(21, 2).cmTimeValue();
    const MediaTime length = ExactTime(30).cmTimeValue();
    // The lambda unwraps with value(), which needs the sound file to exist; a missing file yields
    // no key, as the last check of this test shows.
    const auto key = [&](TranscriptionModelVersion version, QStringList hints, double fps = 25.0) {
        return EventDirectTranscriber::transcriptCacheKey(sound, start, length, version, u("en"), fps, hints).value();
    };

    // With nothing set the key has eleven fields: path, size, modification second, start, length,
    // engine, language, then the defaults mix, raw and nowb, and the frame rate.
    const QStringList fields = key(TranscriptionModelVersion::v3, {u("Anna")}).split(u'|');
    ASSERT_EQ(fields.size(), 11);
    EXPECT_EQ(fields[0], sound);
    EXPECT_EQ(fields[1], u("8"));
    EXPECT_EQ(fields[2], QString::number(QFileInfo(sound).lastModified().toSecsSinceEpoch()));
    EXPECT_EQ(fields.mid(3), (QStringList {u("21/2"), u("30/1"), u("v3"), u("en"), u("mix"), u("raw"), u("nowb"), u("25.0")}));
    // The rate keeps a trailing .0 when whole and is otherwise written with all the digits needed
    // to give back the same double, as the 24000/1001 case shows.
    EXPECT_TRUE(key(TranscriptionModelVersion::v3, {}, 29.97).endsWith(u("|29.97")));
    EXPECT_TRUE(key(TranscriptionModelVersion::v3, {}, 24000.0 / 1001.0).endsWith(u("|23.976023976023978")));
    // A zero start is written as 0/1, so the fraction form holds even for zero.
    EXPECT_EQ(EventDirectTranscriber::transcriptCacheKey(sound, ExactTime().cmTimeValue(), length,
                                                         TranscriptionModelVersion::v3, u("en"), 25, {})
                  ->split(u'|')[3],
              u("0/1"));

    // Hints count only for the speech analyser or with the word boost, in their order.
    EXPECT_EQ(key(TranscriptionModelVersion::v3, {u("a"), u("b")}), key(TranscriptionModelVersion::v3, {u("c")}));
    // The hints follow the rate as a further field, joined by the 0x1F unit separator; the literal
    // is split in two because a hex escape directly followed by b would swallow the b.
    EXPECT_TRUE(key(TranscriptionModelVersion::speechAnalyzer, {u("a"), u("b")}).endsWith(u("|25.0|a\x1f" "b")));
    // Order counts: the hints are joined as given, not sorted.
    EXPECT_NE(key(TranscriptionModelVersion::speechAnalyzer, {u("a"), u("b")}),
              key(TranscriptionModelVersion::speechAnalyzer, {u("b"), u("a")}));
    // An empty hint list adds no field at all.
    EXPECT_TRUE(key(TranscriptionModelVersion::speechAnalyzer, {}).endsWith(u("|25.0")));
    {
        // Turning the word boost on replaces nowb with wb and makes the hints count for the v3
        // engine too.
        ScopedEnv on("QXR_WORDBOOST", "1");
        EXPECT_TRUE(key(TranscriptionModelVersion::v3, {u("a")}).endsWith(u("|wb|25.0|a")));
    }
    {
        // QXR_CHANNEL_SELECT set to true rather than 1 leaves the mode at mix; a manual channel
        // list inserts its own field after it and voice isolation turns raw into iso, so the key
        // grows to twelve fields.
        ScopedEnv notExactlyOne("QXR_CHANNEL_SELECT", "true"), manual("QXR_AUDIO_CHANNELS", "1,2"), on("QXR_VOICE_ISO", "1");
        const QStringList parts = key(TranscriptionModelVersion::v3, {}).split(u'|');
        ASSERT_EQ(parts.size(), 12);
        EXPECT_EQ(parts.mid(7, 3), (QStringList {u("mix"), u("manual:1,2"), u("iso")}));
    }
    {
        // The value 1 switches field 7 from mix to ch.
        ScopedEnv on("QXR_CHANNEL_SELECT", "1");
        EXPECT_EQ(key(TranscriptionModelVersion::v3, {}).split(u'|')[7], u("ch"));
    }

    // The file name is the SHA-256 of the key; same inputs, same name; a touched file, another.
    const auto url = [&] {
        return EventDirectTranscriber::transcriptCacheURL(sound, start, length, TranscriptionModelVersion::v3, u("en"),
                                                          25, {});
    };
    const QString name = url().value();
    EXPECT_EQ(name, url().value());
    // Entries sit directly in the cache folder, with no subfolders.
    EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(cacheFolder()).absoluteFilePath());
    // The test expects the folder to exist once a URL has been asked for.
    EXPECT_TRUE(QFileInfo(cacheFolder()).isDir());
    // The file name is the lowercase hex SHA-256 of the UTF-8 key plus .json, so equal keys share
    // one entry.
    EXPECT_EQ(QFileInfo(name).fileName(),
              QString::fromLatin1(QCryptographicHash::hash(key(TranscriptionModelVersion::v3, {}).toUtf8(),
                                                           QCryptographicHash::Sha256)
                                      .toHex())
                  + u(".json"));
    // Setting the modification time an hour back changes field 2 of the key and with it the file
    // name, so an edited recording does not reuse an old entry.
    QFile touched(sound);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    touched.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    touched.close();
    EXPECT_NE(url().value(), name);

    // Without the file its size and time cannot be read, so no URL is given.
    EXPECT_FALSE(EventDirectTranscriber::transcriptCacheURL(dir.filePath(u("missing.wav")), start, length,
                                                            TranscriptionModelVersion::v3, u("en"), 25, {}));
}

TEST(EventDirectTranscriberCache, ReadingEntries)
{
    QTemporaryDir dir;
    const QString entry = dir.filePath(u("entry.json"));
    const QList<Caption> stored = {caption(1, 20, "Hallo"), caption(30, 40, "Du")};
    // A written list reads back equal, field for field.
    ASSERT_TRUE(EventDirectTranscriber::writeCachedCaptions(entry, stored));
    EXPECT_EQ(EventDirectTranscriber::cachedCaptions(entry, false), stored);
    // With the second argument true, even a valid entry is not returned.
    EXPECT_FALSE(EventDirectTranscriber::cachedCaptions(entry, true));
    // No path, as when no cache URL could be built, is a miss.
    EXPECT_FALSE(EventDirectTranscriber::cachedCaptions(std::nullopt, false));
    EXPECT_FALSE(EventDirectTranscriber::cachedCaptions(dir.filePath(u("none.json")), false));

    // An empty list is stored as a real entry and reads back as an empty list, not as a miss; the
    // run fixture relies on this to treat a cached empty transcript as a hit.
    ASSERT_TRUE(EventDirectTranscriber::writeCachedCaptions(entry, {}));
    const auto empty = EventDirectTranscriber::cachedCaptions(entry, false);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    // A caption whose text is a number makes the whole entry a miss rather than a partly read
    // list.
    writeFile(entry, "[{\"text\": 3}]");
    EXPECT_FALSE(EventDirectTranscriber::cachedCaptions(entry, false));
    writeFile(entry, "not json");
    EXPECT_FALSE(EventDirectTranscriber::cachedCaptions(entry, false));

    // A write that cannot land says so.
    EXPECT_FALSE(EventDirectTranscriber::writeCachedCaptions(entry + u("/x.json"), stored)); // parent is a file
}

TEST(EventDirectTranscriberCache, OverlapFilter)
{
    // Against a 100-frame camera, −10..5 and 99..120 overlap it, while 100..110 starts at its end
    // and −5..0 ends at its start, so merely touching a boundary is not overlap.
    const QList<Caption> captions = {caption(-10, 5), caption(99, 120), caption(100, 110), caption(-5, 0)};
    const auto kept = EventDirectTranscriber::captionsOverlapping(captions, camera("C", 4), 25); // 100 frames
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0], captions[0]);
    EXPECT_EQ(kept[1], captions[1]);
    // A zero-length camera keeps every caption, so an empty span turns the filter off instead of
    // dropping everything.
    EXPECT_EQ(EventDirectTranscriber::captionsOverlapping(captions, camera("C", 0), 25), captions);
}

TEST(EventDirectTranscriberCaptions, SegmentsBecomeFramesOnTheFirstCamera)
{
    TranscriptionSegment segment;
    segment.text = u("Hello there.");
    segment.startTime = 0.5;
    segment.endTime = 2.5;
    // At 25 fps the segment covers frames 12.5 to 62.5; the expected 25 and 75 are these moved by
    // the 12 passed in, with each half frame landing on the higher whole frame.
    const auto captions = EventDirectTranscriber::captionsFromSegments({segment}, 12, 25, u("A1"));
    ASSERT_EQ(captions.size(), 1);
    EXPECT_EQ(captions[0].startTime, 25);
    EXPECT_EQ(captions[0].endTime, 75);
    EXPECT_EQ(captions[0].clipName, u("A1"));
    EXPECT_EQ(captions[0].text, u("Hello there."));
    // Each caption gets a fresh id rather than the segment's.
    EXPECT_NE(captions[0].id, segment.id);
}

namespace {

// Being a coroutine, the function does not throw at the call; the exception is stored in the task
// and rethrown where the transcriber awaits it.
QCoro::Task<QList<TranscriptionSegment>> answer(QList<TranscriptionSegment> segments, QString failure)
{
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    co_return segments;
}

TranscriptionSegment segment(double start, double end, const char* text)
{
    TranscriptionSegment s;
    s.text = u(text);
    s.startTime = start;
    s.endTime = end;
    return s;
}

// Runs the shared transcriber with a counting fake extractor and a scripted engine.
class EventDirectTranscriberRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Baseline for cacheEntries, because other tests in the process may already have written
        // entries.
        entriesBefore = entriesIn();
        auto& transcriber = EventDirectTranscriber::shared();
        // One group at a time: the fakes below record calls in order and are not thread-safe.
        transcriber.setMaxParallelJobs(1);
        // The fake extractor records the name it is handed, which for these runs is the group
        // name. On the call numbered cancelOnExtraction it cancels the shared transcriber and
        // throws the cancelled error; a missing sound file throws mediaFileNotFound; otherwise it
        // writes a small .m4a into the temporary folder under the clip's safe name, so the test
        // can later check that the transcriber removed it.
        transcriber.setExtractFunctionForTesting([this](const QString& path, const MediaTime&, const MediaTime&,
                                                        const QString& clipName, const std::atomic_bool*) {
            extracted.append(clipName);
            // Counting starts at 1 after the append, so the default 0 never triggers a
            // cancellation.
            if (cancelOnExtraction == extracted.size()) {
                EventDirectTranscriber::shared().cancel();
                throw ClipAudioExtractor::ExtractionError(ClipAudioExtractor::ExtractionError::Case::cancelled,
                                                          u("cancelled"));
            }
            if (!QFileInfo::exists(path))
                throw ClipAudioExtractor::ExtractionError::mediaFileNotFound(path);
            ClipAudioExtractor::ExtractionResult result;
            result.clipName = clipName;
            result.audioURL = dir.filePath(ClipAudioExtractor::safeName(clipName) + u(".m4a"));
            writeFile(result.audioURL, "audio of " + clipName.toUtf8());
            return result;
        });
        // The fake engine records the file name and engine it is asked for, reports half progress
        // once, checks that audio bytes arrived and answers with the scripted segments or the
        // scripted failure.
        transcriber.setTranscribeFunctionForTesting([this](QByteArray bytes, QString filename,
                                                           TranscriptionModelVersion version, QString, QStringList,
                                                           EventDirectTranscriber::ProgressHandler progress,
                                                           const std::atomic_bool*) {
            requests.append(filename);
            engines.append(version);
            if (progress)
                progress(0.5);
            EXPECT_FALSE(bytes.isEmpty());
            return answer(segments, failTranscription ? u("engine broke") : QString());
        });
    }

    void TearDown() override
    {
        auto& transcriber = EventDirectTranscriber::shared();
        // The transcriber is one shared instance, so the job limit and both fakes are cleared for
        // whatever test runs next.
        transcriber.setMaxParallelJobs(0);
        transcriber.setExtractFunctionForTesting({});
        transcriber.setTranscribeFunctionForTesting({});
    }

    EventDirectTranscriber::ClipCaptions run(const QList<EventClipGroup>& groups, bool force = false,
                                             const char* language = "en")
    {
        EventImportResult::Init init;
        init.eventName = u("Day");
        init.groups = groups;
        init.frameRate = 25;
        // Every run asks for the same event name, hint list and requested engine at 25 fps; only
        // the groups, the force flag and the language vary. TaskWaiter blocks until the coroutine
        // finishes and rethrows its error.
        return TaskWaiter::wait(EventDirectTranscriber::shared().transcribeAllClips(
            EventImportResult(init), u(language), {u("Anna")}, TranscriptionModelVersion::appleSpeech, force));
    }

    QString sound(const char* name)
    {
        const QString path = dir.filePath(u(name));
        // The stub is written once, so a second call returns the same file with an unchanged
        // modification time and the cache key stays the same between runs.
        if (!QFileInfo::exists(path))
            writeFile(path, "RIFF");
        return path;
    }

    // Entries written since the test began (the cache folder is shared within the process).
    int cacheEntries() const { return entriesIn() - entriesBefore; }
    static int entriesIn() { return QDir(cacheFolder()).entryList({u("*.json")}, QDir::Files).size(); }

    QTemporaryDir dir;
    QStringList extracted;
    QStringList requests;
    QList<TranscriptionModelVersion> engines;
    // Two scripted segments, at 0.5–2.5 s and 11–11.5 s; their frame positions are traced in
    // DistributesSkipsFailsAndCaches.
    QList<TranscriptionSegment> segments {segment(0.5, 2.5, "Hello there."), segment(11.0, 11.5, "Bye.")};
    bool failTranscription = false;
    // Number of the extraction call that cancels the run; 0 means none.
    int cancelOnExtraction = 0;
    int entriesBefore = 0;
};

}

TEST_F(EventDirectTranscriberRun, DistributesSkipsFailsAndCaches)
{
    const QString soundA = sound("A.wav");
    EventClipInfo::Init pictureOnly;
    pictureOnly.clipName = u("V1");
    pictureOnly.duration = secs(5);
    pictureOnly.videoURL = QUrl::fromLocalFile(dir.filePath(u("V.mov")));
    EventClipGroup::Init variant;
    variant.groupName = u("V");
    variant.cameras = {EventClipInfo(pictureOnly)};
    // The picture-only group points its audio at its own video and is paired with A; it appears in
    // no issue list and is not extracted.
    variant.audioURL = pictureOnly.videoURL;
    variant.pairedGroupName = u("A");
    variant.duration = secs(5);

    // M has only cameras that declare no audio and no sound file, so it is skipped; N mixes one
    // such camera with an undeclared one and fails for lack of a source.
    EventClipInfo silent = camera("M1", 5);
    silent.sourceDeclaresNoAudio = true;
    EventClipInfo silentToo = camera("M2", 5);
    silentToo.sourceDeclaresNoAudio = true;
    EventClipInfo undeclared = camera("N2", 5);

    const QList<EventClipGroup> groups = {
        // Reference A1 at 5 s into the file; A2 rolls 1 s later; the multicam clip 1 s earlier.
        group("A/take..1", {camera("A1", 10, 5, 0), camera("A2", 10, 6), camera("A3", 10)}, soundA, 10,
              camera("A MC", 12, 4)),
        EventClipGroup(variant),
        group("M", {silent, silentToo}, std::nullopt),
        group("N", {silent, undeclared}, std::nullopt),
        group("W", {camera("W1", 5, 0, 10)}, sound("W.wav"), 5),
        group("F", {camera("F1", 5, 0, 0)}, dir.filePath(u("gone.wav")), 5),
    };

    auto result = run(groups);
    auto& transcriber = EventDirectTranscriber::shared();
    EXPECT_FALSE(transcriber.isTranscribing());
    EXPECT_DOUBLE_EQ(transcriber.progress(), 1.0);
    // The current clip name stays at the last group handled, F.
    EXPECT_EQ(transcriber.currentClipName(), u("F"));
    EXPECT_EQ(transcriber.skippedGroups(),
              (QList<EventDirectTranscriber::GroupIssue> {
                  {u("M"), u("No audio track in source (silent/MOS clip)")},
                  {u("W"), u("Set recording starts after this clip ends — no sound to transcribe")}}));
    ASSERT_EQ(transcriber.failedGroups().size(), 2);
    EXPECT_EQ(transcriber.failedGroups()[0], (EventDirectTranscriber::GroupIssue {u("N"), u("No audio source")}));
    EXPECT_EQ(transcriber.failedGroups()[1].group, u("F"));
    EXPECT_TRUE(transcriber.failedGroups()[1].reason.contains(u("gone.wav")));
    // Only A and F reach extraction: V, M, N and W are settled before it, and F fails there
    // because gone.wav does not exist.
    EXPECT_EQ(extracted, (QStringList {u("A/take..1"), u("F")}));
    // The engine gets a name derived from the group name rather than the group name itself.
    EXPECT_EQ(requests, (QStringList {u("take_1.wav")}));
    EXPECT_EQ(engines, (QList<TranscriptionModelVersion> {TranscriptionModelVersion::appleSpeech}));
    // The extracted audio is deleted after transcription.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(ClipAudioExtractor::safeName(u("A/take..1")) + u(".m4a")))); // removed

    // Lead -25 frames: 0.5–2.5 s → -12..38 and 11–11.5 s → 250..263 on A1 (250 frames long).
    ASSERT_EQ(result.keys(), (QStringList {u("A MC"), u("A1"), u("A2")}));
    // A1 is 250 frames long, so the second caption at 250..263 starts at its end and is dropped;
    // A3 has no sound anchor and gets no entry.
    const QList<Caption> a1 = result[u("A1")];
    ASSERT_EQ(a1.size(), 1);
    EXPECT_EQ(std::pair(a1[0].startTime, a1[0].endTime), (std::pair<qint64, qint64>(-12, 38)));
    EXPECT_EQ(a1[0].clipName, u("A1"));
    const QList<Caption> a2 = result[u("A2")]; // shifted by -25
    ASSERT_EQ(a2.size(), 2);
    // On A2, 250..263 moves to 225..238 and falls inside, so A2 keeps both captions.
    EXPECT_EQ(std::pair(a2[1].startTime, a2[1].endTime), (std::pair<qint64, qint64>(225, 238)));
    // The same caption carries one id across all cameras of the take.
    EXPECT_EQ(a2[0].id, a1[0].id);
    EXPECT_EQ(a2[0].clipName, u("A2"));
    const QList<Caption> mc = result[u("A MC")]; // shifted by +25
    ASSERT_EQ(mc.size(), 2);
    // The multicam clip shifts the other way: −12 + 25 = 13 and 38 + 25 = 63.
    EXPECT_EQ(std::pair(mc[0].startTime, mc[0].endTime), (std::pair<qint64, qint64>(13, 63)));
    // Only A was transcribed, so one entry was written; F failed before any transcription.
    EXPECT_EQ(cacheEntries(), 1);

    // An ordinary second run answers A from the cache with the same identifiers.
    extracted.clear();
    result = run(groups);
    // F is tried again because failures are not cached; A comes from its entry, with the ids
    // stored there.
    EXPECT_EQ(extracted, (QStringList {u("F")}));
    EXPECT_EQ(result[u("A1")], a1);

    // A forced run extracts again; a failed transcription leaves the entry untouched.
    extracted.clear();
    failTranscription = true;
    // A forced run skips the cache lookup and re-extracts A; its failed transcription removes A's
    // captions from the result and puts A first among the failures.
    result = run(groups, true);
    EXPECT_EQ(extracted, (QStringList {u("A/take..1"), u("F")}));
    EXPECT_FALSE(result.contains(u("A1")));
    EXPECT_EQ(transcriber.failedGroups()[0], (EventDirectTranscriber::GroupIssue {u("A/take..1"), u("engine broke")}));
    failTranscription = false;
    extracted.clear();
    // The earlier entry still answers A, ids and all, so the failed run did not overwrite it.
    EXPECT_EQ(run(groups)[u("A1")], a1);
    EXPECT_EQ(extracted, (QStringList {u("F")}));
}

TEST_F(EventDirectTranscriberRun, CachedEmptyListAndMissingAnchors)
{
    // With no segments the engine answers with an empty list.
    segments.clear();
    // The second camera has no sound anchor: no entry; the multicam clip without one: unshifted.
    const auto g = group("E", {camera("E1", 4, 0, 0), camera("E2", 4), camera("E1", 4)}, sound("E.wav"), 4, camera("E MC", 4));
    auto result = run({g});
    EXPECT_EQ(result.keys(), (QStringList {u("E MC"), u("E1")}));
    EXPECT_TRUE(result[u("E1")].isEmpty());
    extracted.clear();
    result = run({g});
    EXPECT_TRUE(extracted.isEmpty()); // a cached [] is a hit
    EXPECT_EQ(result.keys(), (QStringList {u("E MC"), u("E1")}));

    // A forced run with a segment at 0 s puts the unanchored multicam clip at frame 0, since it is
    // not shifted.
    segments = {segment(0, 1, "Hi.")};
    result = run({g}, true);
    EXPECT_EQ(result[u("E MC")].value(0).startTime, 0);
}

TEST_F(EventDirectTranscriberRun, CancellingKeepsTheEntriesWrittenSoFar)
{
    QList<EventClipGroup> groups;
    for (const char* name : {"G1", "G2", "G3", "G4", "G5"})
        groups.append(group(name, {camera(name, 4, 0, 0)}, sound(name), 4));
    // The third extraction cancels, after G1 and G2 have each been transcribed and written to the
    // cache.
    cancelOnExtraction = 3;
    try {
        run(groups);
        FAIL() << "expected a cancellation";
    } catch (const EventDirectTranscriber::TranscriptionError& error) {
        // Cancellation surfaces as a TranscriptionError from the run rather than as a failed
        // group.
        EXPECT_EQ(error.errorDescription(), u("Transcription cancelled"));
    }
    auto& transcriber = EventDirectTranscriber::shared();
    // Afterwards the state reads as after a normal run: not transcribing, progress 1.0, and no
    // failure recorded for the cancelled group.
    EXPECT_FALSE(transcriber.isTranscribing());
    EXPECT_DOUBLE_EQ(transcriber.progress(), 1.0);
    EXPECT_TRUE(transcriber.failedGroups().isEmpty());
    EXPECT_EQ(cacheEntries(), 2);

    // The next ordinary run answers the first two groups from the cache.
    cancelOnExtraction = 0;
    extracted.clear();
    const auto result = run(groups);
    EXPECT_EQ(extracted, (QStringList {u("G3"), u("G4"), u("G5")}));
    // All five groups give captions, two of them from the cache.
    EXPECT_EQ(result.size(), 5);
}

TEST_F(EventDirectTranscriberRun, EmptyEventAndCJKRouting)
{
    // An empty event returns nothing, yet progress still reaches 1.0.
    EXPECT_TRUE(run({}).isEmpty());
    EXPECT_DOUBLE_EQ(EventDirectTranscriber::shared().progress(), 1.0);

    // A Japanese code routes the group to the speech analyser even though the run requested
    // another engine.
    run({group("J", {camera("J1", 4, 0, 0)}, sound("J.wav"), 4)}, false, "ja-JP");
    EXPECT_EQ(engines, (QList<TranscriptionModelVersion> {TranscriptionModelVersion::speechAnalyzer}));
}

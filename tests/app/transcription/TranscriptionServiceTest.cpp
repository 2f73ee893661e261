/*
 * Exercises TranscriptionService against FakeEngine and, for the triple-engine path, a fake
 * analyser backend installed in SpeechAnalyzerService's shared instance. SetUp clears the stored
 * model folder key and the vocabulary cache, makes a fresh engine, and writes one second of 44.1
 * kHz stereo tone as the request bytes; TearDown removes the backend again. Async calls are driven
 * to completion with TaskWaiter::wait, and StateRecorder takes a snapshot on each stateChanged
 * signal so that progress and message sequences can be checked. The tests cover captions, model
 * sizes and error texts, the custom model folder, model preparation and its failures, requests,
 * word boosting and the three-pass merge.
 */
#include "core/AppPaths.h"
#include "core/CancellationError.h"
#include "ScopedEnv.h"
#include "transcription/SpeechAnalyzerService.h"
#include "core/TaskWaiter.h"
#include "app/transcription/TranscriptionFakes.h"
#include "transcription/TranscriptionService.h"
#include "core/UserDefaults.h"
#include "transcription/VocabularyBoost.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using TranscriptionFakes::FakeEngine;
using TranscriptionFakes::token;

namespace {

// Each field mirrors one of the service's getters, read at the moment of a change.
struct Snapshot {
    bool loaded;
    bool loading;
    double progress;
    std::optional<QString> message;
};

// Records the service's state after every change.
struct StateRecorder {
    // The connection uses context as its receiver, so it is dropped when the recorder is
    // destroyed. Because the lambda holds the service by reference, the recorder must not outlive
    // the service.
    explicit StateRecorder(TranscriptionService& service)
    {
        QObject::connect(&service, &TranscriptionService::stateChanged, &context, [this, &service]() {
            states.append({service.isModelLoaded(), service.isLoading(), service.modelLoadProgress(), service.errorMessage()});
        });
    }
    // Consecutive repeats are collapsed: snapshots with progress 0, 0, 0.1, 0.1 give 0 and 0.1.
    QList<double> progressValues() const
    {
        QList<double> values;
        for (const Snapshot& s : states)
            if (values.isEmpty() || values.last() != s.progress)
                values << s.progress;
        return values;
    }
    // Snapshots without a message are skipped and consecutive repeats collapsed, giving each
    // message once per stretch.
    QStringList messages() const
    {
        QStringList values;
        for (const Snapshot& s : states)
            if (s.message && (values.isEmpty() || values.last() != *s.message))
                values << *s.message;
        return values;
    }
    QObject context;
    QList<Snapshot> states;
};

QStringList texts(const QList<TranscriptionSegment>& segments)
{
    QStringList out;
    for (const TranscriptionSegment& s : segments)
        out << s.text;
    return out;
}

// The file names in the private temp folder; a test compares them before and after a request to
// show its temporary files were removed.
QStringList tempLeftovers()
{
    return QDir(AppPaths::privateTempFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

class TranscriptionServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Keeps a custom folder saved by an earlier test from being restored by this test's
        // service constructor.
        UserDefaults::shared().remove(TranscriptionService::kModelPathBookmarkKey);
        // Starts each test with an empty vocabulary cache, so the booster's load counter begins
        // from zero.
        VocabularyBoost::clearCache();
        engine = std::make_shared<FakeEngine>();
        ASSERT_TRUE(dir.isValid());
        // 44100 frames at 44100 Hz is one second of stereo audio.
        wavBytes = TranscriptionFakes::toneWav(dir.filePath(QStringLiteral("clip.wav")), 44100, 2, 44100);
        ASSERT_FALSE(wavBytes.isEmpty());
    }
    // Removes any analyser backend a test installed, so the next test starts without one.
    void TearDown() override { SpeechAnalyzerService::shared().setBackend(nullptr); }

    // Sends the fixture's WAV bytes as "clip.wav" in language "en"; by default sentence mode, no
    // diarization, no hints, no progress handler and no cancel flag.
    QList<TranscriptionSegment> transcribe(TranscriptionService& service, TranscriptionModelVersion version,
                                           SegmentationMode mode = SegmentationMode::sentence, bool diarize = false,
                                           QStringList hints = {}, TranscriptionService::ProgressHandler progress = {},
                                           const std::atomic_bool* cancel = nullptr)
    {
        return TaskWaiter::wait(service.transcribeFromData(wavBytes, QStringLiteral("clip.wav"), diarize, mode, version,
                                                           QStringLiteral("en"), hints, std::move(progress), cancel));
    }

    // Holds QXR_WORDBOOST with a null value for each test, so word boosting stays off unless a
    // test sets it to "1".
    ScopedEnv noWordBoost{"QXR_WORDBOOST", nullptr};
    QTemporaryDir dir;
    std::shared_ptr<FakeEngine> engine;
    QByteArray wavBytes;
};

}

// MARK: - Captions and tables

TEST_F(TranscriptionServiceTest, CaptionsRoundHalfAwayAndCarryTheSpeaker)
{
    TranscriptionSegment a;
    a.text = QStringLiteral("Hi");
    a.startTime = 0.5;
    a.endTime = 1.5;
    TranscriptionSegment b;
    b.text = QStringLiteral("Yes");
    b.startTime = 4.02;
    b.endTime = 4.0;
    b.speakerId = QStringLiteral("SPEAKER_1");
    // At 25 frames per second, halves round away from zero: 0.5 s becomes 12.5 and then 13, 1.5 s
    // becomes 38, and 4.02 s becomes 100.5 and then 101. b ends before it starts and is still
    // converted; its speaker becomes clipName.
    const QList<Caption> captions = TranscriptionService::segmentsToCaptions({a, b}, 25);
    ASSERT_EQ(captions.size(), 2);
    EXPECT_EQ(captions[0].id, a.id);
    EXPECT_EQ(captions[0].text, QStringLiteral("Hi"));
    EXPECT_EQ(captions[0].startTime, 13);
    EXPECT_EQ(captions[0].endTime, 38);
    EXPECT_FALSE(captions[0].clipName.has_value());
    EXPECT_EQ(captions[1].startTime, 101);
    EXPECT_EQ(captions[1].clipName, QStringLiteral("SPEAKER_1"));
    EXPECT_TRUE(TranscriptionService::segmentsToCaptions({}, 25).isEmpty());
    // A rate of zero or NaN is rejected with invalid_argument, even for a valid segment.
    EXPECT_THROW(TranscriptionService::segmentsToCaptions({a}, 0), std::invalid_argument);
    EXPECT_THROW(TranscriptionService::segmentsToCaptions({a}, std::nan("")), std::invalid_argument);
}

TEST_F(TranscriptionServiceTest, ModelSizesAndErrorTexts)
{
    EXPECT_EQ(TranscriptionService::modelSize(TranscriptionModelVersion::speechAnalyzer), QStringLiteral("Auto-download"));
    EXPECT_EQ(TranscriptionService::modelSize(TranscriptionModelVersion::appleSpeech), QStringLiteral("Built-in"));
    EXPECT_EQ(TranscriptionService::modelSize(TranscriptionModelVersion::v2), QStringLiteral("~1.2 GB"));
    EXPECT_EQ(TranscriptionService::modelSize(TranscriptionModelVersion::v3), QStringLiteral("~1.5 GB"));
    // A value outside the enum falls back to the v3 size text.
    EXPECT_EQ(TranscriptionService::modelSize(static_cast<TranscriptionModelVersion>(42)), QStringLiteral("~1.5 GB"));

    // Only the file name appears in the message, not its folders.
    EXPECT_EQ(TranscriptionError::fileNotFound(QStringLiteral("/a/b/take 3.wav")).errorDescription(),
              QStringLiteral("Audio file not found: take 3.wav"));
    EXPECT_EQ(TranscriptionError::modelNotLoaded().errorDescription(),
              QStringLiteral("Transcription models are not loaded. Please load models first."));
    // Each wrapper puts its own prefix before the inner error's text, and what() gives the same
    // string as errorDescription.
    const TranscriptionError wrapped = TranscriptionError::transcriptionFailed(
        std::make_exception_ptr(TranscriptionError::audioConversionFailed(std::make_exception_ptr(OnDeviceAsrError("bad")))));
    EXPECT_EQ(wrapped.errorDescription(), QStringLiteral("Transcription failed: Failed to convert audio: bad"));
    EXPECT_STREQ(wrapped.what(), "Transcription failed: Failed to convert audio: bad");
}

// MARK: - Model folder

TEST_F(TranscriptionServiceTest, ModelFolderDefaultAndCustomFolderKeptAsStoredPath)
{
    // The default folder already exists as a directory once it has been asked for.
    const QString defaultFolder = TranscriptionService::sandboxSafeModelDirectory();
    EXPECT_EQ(defaultFolder, AppPaths::dataFolder() + QStringLiteral("/TranscriptionModels"));
    EXPECT_TRUE(QFileInfo(defaultFolder).isDir());

    TranscriptionService service(engine);
    EXPECT_EQ(service.modelStorageLocation(), defaultFolder);
    const QString custom = dir.filePath(QStringLiteral("models"));
    QDir().mkpath(custom);
    // The path is stored as a plain string under the bookmark key.
    EXPECT_TRUE(service.setCustomModelPath(custom));
    EXPECT_EQ(service.customModelPath(), custom);
    EXPECT_EQ(service.modelStorageLocation(), custom);
    EXPECT_EQ(UserDefaults::shared().string(TranscriptionService::kModelPathBookmarkKey), custom);

    // A new service restores it; the engine downloads into it.
    TranscriptionService restored(engine);
    EXPECT_EQ(restored.customModelPath(), custom);
    // The engine is told to download into the restored custom folder.
    TaskWaiter::wait(restored.loadModels(TranscriptionModelVersion::v3));
    EXPECT_EQ(engine->script->lastDownloadFolder, custom);

    // A folder that does not exist is refused and the old one kept.
    EXPECT_FALSE(service.setCustomModelPath(dir.filePath(QStringLiteral("missing"))));
    EXPECT_EQ(service.errorMessage(), QStringLiteral("Failed to save folder access: The folder \u201Cmissing\u201D does not exist."));
    EXPECT_EQ(service.customModelPath(), custom);

    // Clearing removes the key and re-checks the v3 models in the default folder.
    engine->script->modelsPresent = true;
    // Passing nullopt clears the setting. modelsExist turns true because modelsPresent was set
    // just before, which shows the clear checks the models again.
    EXPECT_TRUE(service.setCustomModelPath(std::nullopt));
    EXPECT_FALSE(UserDefaults::shared().contains(TranscriptionService::kModelPathBookmarkKey));
    EXPECT_FALSE(service.customModelPath().has_value());
    EXPECT_TRUE(service.modelsExist());

    // A stored folder that has gone away is discarded at creation.
    UserDefaults::shared().set(TranscriptionService::kModelPathBookmarkKey, dir.filePath(QStringLiteral("gone")));
    TranscriptionService stale(engine);
    EXPECT_FALSE(stale.customModelPath().has_value());
    EXPECT_FALSE(UserDefaults::shared().contains(TranscriptionService::kModelPathBookmarkKey));
}

// MARK: - Preparation

TEST_F(TranscriptionServiceTest, UnavailableEngineFailsWithAPlainReason)
{
    // A service built without an engine argument uses an unavailable engine.
    TranscriptionService service;
    EXPECT_FALSE(service.modelsExist());
    const QString reason = UnavailableOnDeviceAsrEngine::kUnavailableReason;
    // The reason must contain none of these words, so that it gets the generic "Failed to load
    // models:" text and is not sorted under download or disk failure like the texts in
    // LoadFailuresAreClassifiedByTheirText.
    for (const char* word : {"network", "connection", "offline", "disk", "space", "storage"})
        EXPECT_FALSE(reason.contains(QLatin1String(word))) << word;
    try {
        TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v3));
        FAIL() << "expected modelLoadFailed";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.kind(), TranscriptionError::Kind::modelLoadFailed);
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Failed to load transcription models: ") + reason);
    }
    EXPECT_EQ(service.errorMessage(), QStringLiteral("Failed to load models: ") + reason);
    EXPECT_FALSE(service.isLoading());
    EXPECT_FALSE(service.isModelLoaded());
    EXPECT_DOUBLE_EQ(service.modelLoadProgress(), 0);

    // Requests to the on-device family are refused as not loaded.
    try {
        // The failed load leaves nothing loaded, so an on-device request is refused before any
        // decoding.
        transcribe(service, TranscriptionModelVersion::v2);
        FAIL() << "expected modelNotLoaded";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.kind(), TranscriptionError::Kind::modelNotLoaded);
    }
}

TEST_F(TranscriptionServiceTest, SpeechAnalyzerIsNotAvailableHere)
{
    // The analyser is not available here. errorMessage ends with a full stop, while the thrown
    // description carries the text after its own prefix.
    TranscriptionService service(engine);
    try {
        TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::speechAnalyzer));
        FAIL() << "expected modelLoadFailed";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.errorDescription(),
                  QStringLiteral("Failed to load transcription models: SpeechAnalyzer requires macOS 26 or later"));
    }
    EXPECT_EQ(service.errorMessage(), QStringLiteral("SpeechAnalyzer requires macOS 26 or later."));
    EXPECT_FALSE(service.isLoading());
    // Checking again does not mark the analyser models as existing or ready.
    service.checkModelsExist(TranscriptionModelVersion::speechAnalyzer);
    EXPECT_FALSE(service.modelsExist());
    EXPECT_FALSE(service.isModelReady(TranscriptionModelVersion::speechAnalyzer));
    try {
        transcribe(service, TranscriptionModelVersion::speechAnalyzer);
        FAIL() << "expected modelNotLoaded";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.kind(), TranscriptionError::Kind::modelNotLoaded);
    }
}

TEST_F(TranscriptionServiceTest, AppleSpeechPreparationAsksForAuthorization)
{
    TranscriptionService service(engine);
    StateRecorder recorder(service);
    TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::appleSpeech));
    ASSERT_TRUE(service.isModelReady(TranscriptionModelVersion::appleSpeech)); // always authorised here
    EXPECT_TRUE(service.isModelLoaded());
    EXPECT_TRUE(service.modelsExist());
    EXPECT_FALSE(service.errorMessage().has_value());
    EXPECT_FALSE(service.isLoading());
    EXPECT_DOUBLE_EQ(service.modelLoadProgress(), 1.0);
    // The only message this preparation shows is the authorisation request.
    EXPECT_EQ(recorder.messages(), QStringList({"Requesting speech recognition authorization..."}));
    // appleSpeech preparation loads no recogniser: on-device requests stay refused.
    EXPECT_THROW(transcribe(service, TranscriptionModelVersion::v3), TranscriptionError);
}

TEST_F(TranscriptionServiceTest, OnDevicePreparationStepsAndReloads)
{
    TranscriptionService service(engine);
    StateRecorder recorder(service);
    TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v3));
    // Five progress steps and three messages, in this order, for download, recogniser setup and
    // diarizer setup.
    EXPECT_EQ(recorder.progressValues(), QList<double>({0, 0.1, 0.5, 0.8, 1.0}));
    EXPECT_EQ(recorder.messages(), QStringList({"Downloading models (~1.5 GB)...", "Initializing ASR engine...",
                                                "Loading speaker diarization..."}));
    EXPECT_TRUE(service.isModelLoaded());
    EXPECT_FALSE(service.isLoading());
    EXPECT_TRUE(service.modelsExist());
    EXPECT_FALSE(service.errorMessage().has_value());
    EXPECT_EQ(service.loadedParakeetVersion(), TranscriptionModelVersion::v3);
    EXPECT_EQ(engine->script->downloads, 1);

    // The same version again: returns at once, nothing changes.
    recorder.states.clear();
    // Loading the version that is already loaded returns without any stateChanged signal and
    // without downloading.
    TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v3));
    EXPECT_TRUE(recorder.states.isEmpty());
    EXPECT_EQ(engine->script->downloads, 1);

    // Another version reloads; isModelLoaded is false from the start.
    TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v2));
    ASSERT_FALSE(recorder.states.isEmpty());
    EXPECT_FALSE(recorder.states.first().loaded); // the first change of the call
    for (const Snapshot& state : recorder.states) {
        if (state.progress < 1.0) {
            EXPECT_FALSE(state.loaded);
        }
    }
    EXPECT_TRUE(recorder.states[1].loading);
    EXPECT_EQ(recorder.messages().first(), QStringLiteral("Downloading models (~1.2 GB)..."));
    EXPECT_EQ(service.loadedParakeetVersion(), TranscriptionModelVersion::v2);

    // Unloading clears the loaded flag and version but leaves progress at 1.0.
    service.unloadModels();
    EXPECT_FALSE(service.isModelLoaded());
    EXPECT_FALSE(service.loadedParakeetVersion().has_value());
    EXPECT_DOUBLE_EQ(service.modelLoadProgress(), 1.0);
}

TEST_F(TranscriptionServiceTest, LoadFailuresAreClassifiedByTheirText)
{
    using TranscriptionFakes::EngineScript;
    struct Case {
        QString EngineScript::*step;
        QString text;
        QString expected;
    };
    // "offline" and "connection" give the internet message, while "storage" and "space" give the
    // disk message, whichever step failed. "Network unreachable; Disk full", with those two words
    // capitalised, still gets the generic text. The thrown description always carries the raw
    // text.
    const QList<Case> cases = {
        {&EngineScript::downloadError, QStringLiteral("The device is offline"), QStringLiteral("Download failed: Check internet connection")},
        {&EngineScript::downloadError, QStringLiteral("lost connection"), QStringLiteral("Download failed: Check internet connection")},
        {&EngineScript::loadError, QStringLiteral("not enough storage"), QStringLiteral("Download failed: Insufficient disk space")},
        {&EngineScript::initializeError, QStringLiteral("Network unreachable; Disk full"),
         QStringLiteral("Failed to load models: Network unreachable; Disk full")},
        {&EngineScript::diarizerError, QStringLiteral("no space left"), QStringLiteral("Download failed: Insufficient disk space")},
    };
    for (const Case& c : cases) {
        auto failing = std::make_shared<FakeEngine>();
        (*failing->script).*(c.step) = c.text;
        TranscriptionService service(failing);
        try {
            TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v3));
            ADD_FAILURE() << "expected a failure for " << c.text.toStdString();
        } catch (const TranscriptionError& error) {
            EXPECT_EQ(error.kind(), TranscriptionError::Kind::modelLoadFailed);
            EXPECT_EQ(error.errorDescription(), QStringLiteral("Failed to load transcription models: ") + c.text);
        }
        EXPECT_EQ(service.errorMessage(), c.expected) << c.text.toStdString();
        EXPECT_FALSE(service.isModelLoaded());
        EXPECT_FALSE(service.isLoading());
        // Any failure resets progress to 0 and leaves no version loaded.
        EXPECT_DOUBLE_EQ(service.modelLoadProgress(), 0);
        EXPECT_FALSE(service.loadedParakeetVersion().has_value());
    }

    // Models that load as nothing fail at the recogniser step.
    auto empty = std::make_shared<FakeEngine>();
    // Null models pass the load step and fail later with a fixed text.
    empty->script->loadAnswersNothing = true;
    TranscriptionService service(empty);
    EXPECT_THROW(TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v2)), TranscriptionError);
    EXPECT_EQ(service.errorMessage(), QStringLiteral("Failed to load models: ASR models failed to load"));
}

// MARK: - Requests

TEST_F(TranscriptionServiceTest, CancelledBeforeStartThrowsCancellation)
{
    TranscriptionService service(engine);
    // A flag that is already set stops the request with CancellationError, and cancelling is not
    // reported as an error message.
    std::atomic_bool cancel{true};
    EXPECT_THROW(transcribe(service, TranscriptionModelVersion::appleSpeech, SegmentationMode::sentence, false, {}, {}, &cancel),
                 CancellationError);
    EXPECT_FALSE(service.errorMessage().has_value());
}

TEST_F(TranscriptionServiceTest, OnDeviceRequestDecodesGroupsAndDiarizes)
{
    // The last token ends at 0.9 within a one-second result.
    engine->script->result.text = QStringLiteral("Hello world. Bye");
    engine->script->result.duration = 1.0;
    engine->script->result.tokenTimings =
        QList<AsrTokenTiming>{token(QStringLiteral("▁Hello"), 0.0, 0.3), token(QStringLiteral("▁world"), 0.3, 0.5),
                              token(QStringLiteral("."), 0.5, 0.55), token(QStringLiteral("▁Bye"), 0.7, 0.9)};
    DiarizationResult turns;
    // Turn A (0 to 0.6) holds "Hello world ." ending at 0.55; turn B holds "Bye" starting at 0.7.
    turns.segments = {{QStringLiteral("A"), 0.0f, 0.6f}, {QStringLiteral("B"), 0.6f, 1.0f}};
    engine->script->turns = turns;
    TranscriptionService service(engine);
    TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v3));

    QList<double> progress;
    const QStringList before = tempLeftovers();
    // v2 is requested while v3 is loaded, and the request still runs on the loaded recogniser.
    QList<TranscriptionSegment> segments = transcribe(service, TranscriptionModelVersion::v2, SegmentationMode::sentence,
                                                      false, {}, [&](double p) { progress << p; });
    EXPECT_EQ(texts(segments), QStringList({"Hello world .", "Bye"}));
    EXPECT_EQ(progress, QList<double>({0.1, 0.2, 0.6, 0.8, 1.0}));
    EXPECT_EQ(engine->script->lastSampleCount, 16000u); // one second of 44.1 kHz stereo → 16 kHz mono
    EXPECT_EQ(engine->script->lastLayers, 4);
    // Turns are scripted, but diarize is false, so the diarizer does not run and no speaker is
    // set.
    EXPECT_EQ(engine->script->diarizations, 0);
    EXPECT_FALSE(segments[0].speakerId.has_value());
    EXPECT_EQ(tempLeftovers(), before); // the temporary file is gone

    // With diarization and speaker mode, each segment takes the speaker of the turn it falls in.
    segments = transcribe(service, TranscriptionModelVersion::v3, SegmentationMode::speaker, true);
    EXPECT_EQ(engine->script->diarizations, 1);
    ASSERT_EQ(texts(segments), QStringList({"Hello world .", "Bye"}));
    EXPECT_EQ(segments[0].speakerId, QStringLiteral("A"));
    EXPECT_EQ(segments[1].speakerId, QStringLiteral("B"));
}

TEST_F(TranscriptionServiceTest, OnDeviceFailuresAreReportedAsTranscriptionFailed)
{
    TranscriptionService service(engine);
    TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v3));

    // Bytes that are no audio file.
    try {
        // Bytes that do not decode as audio are wrapped as transcriptionFailed, and errorMessage
        // gets the same prefix.
        TaskWaiter::wait(service.transcribeFromData(QByteArray("not audio at all"), QStringLiteral("x.wav"), false,
                                                    SegmentationMode::sentence, TranscriptionModelVersion::v3,
                                                    QStringLiteral("en"), {}));
        FAIL() << "expected transcriptionFailed";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.kind(), TranscriptionError::Kind::transcriptionFailed);
    }
    ASSERT_TRUE(service.errorMessage().has_value());
    EXPECT_TRUE(service.errorMessage()->startsWith(QStringLiteral("Transcription failed: ")));

    // A recogniser error.
    engine->script->transcribeError = QStringLiteral("decoder exploded");
    try {
        transcribe(service, TranscriptionModelVersion::v3);
        FAIL() << "expected transcriptionFailed";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.kind(), TranscriptionError::Kind::transcriptionFailed);
        // The recogniser's own text appears after the prefix with no further wrapping.
        EXPECT_EQ(error.errorDescription(), QStringLiteral("Transcription failed: decoder exploded"));
    }
    EXPECT_EQ(service.errorMessage(), QStringLiteral("Transcription failed: decoder exploded"));

    // An empty file is an unusable format.
    TranscriptionFakes::toneWav(dir.filePath(QStringLiteral("empty.wav")), 16000, 1, 0);
    // A WAV file with zero frames is rejected by the decoder.
    EXPECT_THROW(TranscriptionService::processAudioFileSync(dir.filePath(QStringLiteral("empty.wav"))), TranscriptionError);
}

TEST_F(TranscriptionServiceTest, DecodingAndTemporaryNames)
{
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    TranscriptionFakes::toneWav(path, 44100, 1, 441000);
    // 441000 frames at 44.1 kHz is ten seconds, which becomes 10 × 16000 = 160000 samples; 16 kHz
    // mono input keeps its 12345 samples.
    EXPECT_EQ(TranscriptionService::processAudioFileSync(path).size(), 160000u);
    const QString mono16 = dir.filePath(QStringLiteral("mono16.wav"));
    TranscriptionFakes::toneWav(mono16, 16000, 1, 12345);
    EXPECT_EQ(TranscriptionService::processAudioFileSync(mono16).size(), 12345u);
    std::atomic_bool cancel{true};
    // A set cancel flag stops decoding with CancellationError.
    EXPECT_THROW(TranscriptionService::processAudioFileSync(path, &cancel), CancellationError);

    // Spaces, slashes, "%" and "!" are dropped, while letters (including "ä"), digits and dots are
    // kept. When nothing is left, the name "audio.wav" is used.
    EXPECT_EQ(TranscriptionService::safeTemporaryName(QStringLiteral("  %%% !")), QStringLiteral("audio.wav"));
    EXPECT_EQ(TranscriptionService::safeTemporaryName(QStringLiteral("../Take 1/ä.wav")), QStringLiteral("..Take1ä.wav"));
}

// MARK: - Vocabulary boost

TEST_F(TranscriptionServiceTest, WordBoostReplacesWordsAndCachesTheVocabulary)
{
    // "▁Kath" and "rin" merge into "Kathrin", which the scripted rescoring replaces with "Katrin".
    engine->script->result.text = QStringLiteral("Kathrin comes.");
    engine->script->result.tokenTimings = QList<AsrTokenTiming>{
        token(QStringLiteral("▁Kath"), 0.0, 0.2), token(QStringLiteral("rin"), 0.2, 0.4), token(QStringLiteral("▁comes"), 0.5, 0.8),
        token(QStringLiteral("."), 0.8, 0.9)};
    engine->script->spotResult.logProbabilities = {{-0.1f, -2.0f}};
    engine->script->spotResult.frameDuration = 0.08;
    engine->script->rescoreResult.wasModified = true;
    engine->script->rescoreResult.replacements = {{QStringLiteral("kathrin"), QStringLiteral("Katrin"), true}};
    TranscriptionService service(engine);
    TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v3));
    const QStringList vocab = {QStringLiteral("Katrin"), QStringLiteral("Jonas")};

    // Off unless QXR_WORDBOOST is exactly "1".
    EXPECT_EQ(texts(transcribe(service, TranscriptionModelVersion::v3, SegmentationMode::sentence, false, vocab)),
              QStringList({"Kathrin comes ."}));
    EXPECT_EQ(engine->script->vocabularyLoads, 0);

    ScopedEnv wordBoost("QXR_WORDBOOST", "1");
    // With boosting on, the word text is replaced, its times are kept, and the hints are written
    // one per line to a temp file named after the vocabulary key.
    QList<TranscriptionSegment> segments = transcribe(service, TranscriptionModelVersion::v3, SegmentationMode::sentence, false, vocab);
    ASSERT_EQ(texts(segments), QStringList({"Katrin comes ."}));
    EXPECT_DOUBLE_EQ(segments[0].words->first().startTime, 0.0); // times unchanged
    EXPECT_EQ(engine->script->lastVocabularyText, QStringLiteral("Katrin\nJonas"));
    EXPECT_EQ(QFileInfo(engine->script->lastVocabularyFile).fileName(),
              VocabularyBoost::vocabularyFileName(VocabularyBoost::vocabularyKey(vocab)));
    EXPECT_TRUE(engine->script->lastVocabularyFile.startsWith(AppPaths::privateTempFolder()));

    // The same vocabulary is loaded once; word mode never boosts.
    transcribe(service, TranscriptionModelVersion::v3, SegmentationMode::sentence, false, vocab);
    EXPECT_EQ(engine->script->vocabularyLoads, 1);
    // In word mode the original "Kathrin" is kept.
    EXPECT_EQ(texts(transcribe(service, TranscriptionModelVersion::v3, SegmentationMode::word, false, vocab)).first(),
              QStringLiteral("Kathrin"));

    // A failing boost falls back to plain grouping.
    engine->script->boosterLoadError = QStringLiteral("kws model missing");
    // The new hint list forces a fresh load, which throws; the request still succeeds with the
    // plain words and sets no error message.
    segments = transcribe(service, TranscriptionModelVersion::v3, SegmentationMode::sentence, false, {QStringLiteral("Other")});
    EXPECT_EQ(texts(segments), QStringList({"Kathrin comes ."}));
    EXPECT_FALSE(service.errorMessage().has_value());
}

// MARK: - Triple engine

TEST_F(TranscriptionServiceTest, TripleEngineMergesTheThreePassesWhenTheAnalyserExists)
{
    auto backend = std::make_shared<TranscriptionFakes::FakeAnalyzerBackend>();
    using TranscriptionFakes::result;
    using TranscriptionFakes::run;
    // The transcriber pass gives timed text and the dictation pass gives untimed text, both
    // spanning 0 to 1.
    backend->script->transcriberResults = {result(0, 1, {run(QStringLiteral("Hello world, Katrin."), SpeechTimeRange{0.0, 0.6})})};
    backend->script->dictationResults = {result(0, 1, {run(QStringLiteral("Hello world Katrin Jonas"))})};
    // Installing a backend is what makes platformAvailable true; TearDown removes it.
    SpeechAnalyzerService::shared().setBackend(backend);
    ASSERT_TRUE(SpeechAnalyzerService::platformAvailable());

    engine->script->result.text = QStringLiteral("hello word");
    engine->script->result.tokenTimings =
        QList<AsrTokenTiming>{token(QStringLiteral("▁hello"), 0.0, 0.3), token(QStringLiteral("▁word"), 0.3, 0.5)};
    // No models are loaded beforehand; the analyser request loads v3 itself, as the checks after
    // it show.
    TranscriptionService service(engine);
    QList<double> progress;
    const QStringList before = tempLeftovers();
    const QList<TranscriptionSegment> segments =
        transcribe(service, TranscriptionModelVersion::speechAnalyzer, SegmentationMode::word, false,
                   {QStringLiteral("Katrin and Jonas")}, [&](double p) { progress << p; });
    EXPECT_TRUE(service.isModelLoaded());
    EXPECT_EQ(service.loadedParakeetVersion(), TranscriptionModelVersion::v3);
    ASSERT_EQ(segments.size(), 1);
    // Analyser text (overlap 1/2 with "hello word"), then the dictation covers the bias string better.
    EXPECT_EQ(segments[0].text, QStringLiteral("Hello world Katrin Jonas"));
    // The text comes from the merge, while the word list and its times come from the recogniser's
    // two tokens.
    EXPECT_EQ(segments[0].words->size(), 2); // the recogniser's words
    EXPECT_EQ(progress.first(), 0.05);
    EXPECT_EQ(progress.last(), 1.0);
    EXPECT_TRUE(progress.contains(0.4));
    EXPECT_TRUE(progress.contains(0.5));
    // Among the progress values are the fixed steps 0.4 and 0.5 and a point inside a later pass:
    // 0.5 + 0.35 × 0.7 = 0.745.
    EXPECT_TRUE(progress.contains(0.5 + 0.35 * 0.7));
    // The hints reach the backend in a single setContext call, although two files are analysed.
    EXPECT_EQ(backend->script->contexts, QList<QStringList>({{QStringLiteral("Katrin and Jonas")}}));
    ASSERT_EQ(backend->script->analyzedFiles.size(), 2);
    // The audio is handed to the analyser as a temporary file named with a "TripleEngine_" prefix
    // and a .wav ending.
    EXPECT_TRUE(QFileInfo(backend->script->analyzedFiles[0]).fileName().startsWith(QStringLiteral("TripleEngine_")));
    EXPECT_TRUE(backend->script->analyzedFiles[0].endsWith(QStringLiteral(".wav")));
    EXPECT_EQ(tempLeftovers(), before);

    // A failing analyser pass fails the request, and the file is still removed.
    backend->script->analyzeError = QStringLiteral("analysis failed");
    // A failing analyser pass throws the backend's own error type rather than a
    // TranscriptionError, and the temporary file is still removed.
    EXPECT_THROW(transcribe(service, TranscriptionModelVersion::speechAnalyzer), SpeechAnalyzerBackendError);
    EXPECT_EQ(tempLeftovers(), before);
}

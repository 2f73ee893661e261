/*
 * Scripted fakes of the on-device recogniser engine and the speech analyser backend, with helpers
 * for token timings, analyser runs and results, and a sine-tone WAV file. A FakeEngine owns one
 * EngineScript and shares it with every recogniser and diarizer it makes and with its one booster;
 * a FakeAnalyzerBackend likewise shares an AnalyzerScript with its sessions and install requests.
 * A test sets errors and results on the script before a call and reads the counters and last
 * arguments after it. A non-empty error string makes the matching step throw, and each result is
 * handed back as a fresh copy of the scripted value.
 */
#pragma once
// Values handed to co_return are copied first: QCoro 0.8 moves from a non-const lvalue given
// to co_return, which would empty the script.
//
// Scripted stand-ins for the speech engines that this system does not have: the on-device
// recogniser with its diarizer and vocabulary booster, and the speech analyser backend.
#include "speech/OfflineDiarizer.h"
#include "speech/OnDeviceAsrEngine.h"
#include "speech/SpeechAnalyzerBackend.h"
#include "speech/VocabularyBooster.h"
#include "media/WavFileWriter.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace TranscriptionFakes {

// Token timing shorthand.
inline AsrTokenTiming token(const QString& text, double start, double end, float confidence = 1.0f)
{
    AsrTokenTiming t;
    t.token = text;
    t.startTime = start;
    t.endTime = end;
    t.confidence = confidence;
    return t;
}

// Reports only the version that loadModels was asked for, so tests can tell which version ended up
// loaded.
struct FakeModels : OnDeviceAsrModels {
    explicit FakeModels(OnDeviceModelVersion v) : v(v) {}
    OnDeviceModelVersion version() const override { return v; }
    OnDeviceModelVersion v;
};

// Inputs come first (errors, switches, results), then the booster's inputs, then fields the fakes
// write so tests can observe the calls.
struct EngineScript {
    // Errors (empty: success) of each step.
    QString downloadError;
    QString loadError;
    QString initializeError;
    QString diarizerError;
    QString transcribeError;
    // Makes loadModels return a null pointer instead of models, without throwing.
    bool loadAnswersNothing = false;
    // The answer modelsExist gives for any folder and version.
    bool modelsPresent = false;
    AsrResult result;
    // When unset, the diarizer answers an empty DiarizationResult rather than failing.
    std::optional<DiarizationResult> turns;
    // Booster
    QString boosterLoadError;
    KeywordSpotResult spotResult;
    RescoreResult rescoreResult;
    // Observations
    int downloads = 0;
    int loads = 0;
    int vocabularyLoads = 0;
    QString lastDownloadFolder;
    // Stays 0 when transcribe gets a null buffer.
    size_t lastSampleCount = 0;
    // Stays -1 until transcribe has been called.
    int lastLayers = -1;
    int diarizations = 0;
    QString lastVocabularyFile;
    QString lastVocabularyText;
};

struct FakeRecognizer : OnDeviceRecognizer {
    explicit FakeRecognizer(std::shared_ptr<EngineScript> s) : script(std::move(s)) {}
    // The models passed in are ignored; only the scripted error decides the outcome.
    QCoro::Task<void> initialize(std::shared_ptr<OnDeviceAsrModels>) override
    {
        if (!script->initializeError.isEmpty())
            throw OnDeviceAsrError(script->initializeError);
        co_return;
    }
    // A fixed count; the service tests expect transcribe to receive this same value as its layers
    // argument.
    int decoderLayerCount() const override { return 4; }
    QCoro::Task<AsrResult> transcribe(SampleBuffer samples, int layers) override
    {
        // The inputs are recorded before the error check, so a failing call still shows what it
        // was given.
        script->lastSampleCount = samples ? samples->size() : 0;
        script->lastLayers = layers;
        if (!script->transcribeError.isEmpty())
            throw OnDeviceAsrError(script->transcribeError);
        co_return AsrResult(script->result);
    }
    std::shared_ptr<EngineScript> script;
};

struct FakeDiarizer : OfflineDiarizer {
    explicit FakeDiarizer(std::shared_ptr<EngineScript> s) : script(std::move(s)) {}
    QCoro::Task<void> prepareModels() override
    {
        if (!script->diarizerError.isEmpty())
            throw OnDeviceAsrError(script->diarizerError);
        co_return;
    }
    QCoro::Task<DiarizationResult> process(SampleBuffer) override
    {
        // Counted on every call; the diarizer never fails here, so this counter is how tests see
        // whether diarization ran.
        ++script->diarizations;
        co_return DiarizationResult(script->turns.value_or(DiarizationResult()));
    }
    std::shared_ptr<EngineScript> script;
};

struct FakeVocabularyContext : VocabularyContext {
    explicit FakeVocabularyContext(int n) : n(n) {}
    int termCount() const override { return n; }
    int n;
};

struct FakeBooster : VocabularyBooster {
    explicit FakeBooster(std::shared_ptr<EngineScript> s) : script(std::move(s)) {}
    // The file is read before the error check, so even a failing load records its name and text.
    QCoro::Task<std::shared_ptr<VocabularyContext>> loadVocabulary(QString file) override
    {
        ++script->vocabularyLoads;
        script->lastVocabularyFile = file;
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            script->lastVocabularyText = QString::fromUtf8(f.readAll());
        if (!script->boosterLoadError.isEmpty())
            throw OnDeviceAsrError(script->boosterLoadError);
        // The term count is the number of lines: "Katrin\nJonas" gives 2, and an empty or
        // unreadable file gives 1, because splitting an empty string yields one element.
        co_return std::make_shared<FakeVocabularyContext>(
            static_cast<int>(script->lastVocabularyText.split(QLatin1Char('\n')).size()));
    }
    // Spotting and rescoring ignore their inputs and only echo the scripted results.
    QCoro::Task<KeywordSpotResult> spot(std::shared_ptr<VocabularyContext>, SampleBuffer, int) override
    {
        co_return KeywordSpotResult(script->spotResult);
    }
    QCoro::Task<RescoreResult> rescore(std::shared_ptr<VocabularyContext>, QString, QList<AsrTokenTiming>,
                                       KeywordSpotResult, RescoreSettings) override
    {
        co_return RescoreResult(script->rescoreResult);
    }
    std::shared_ptr<EngineScript> script;
};

struct FakeEngine : OnDeviceAsrEngine {
    // The booster is made once and returned on every vocabularyBooster call, and it shares this
    // engine's script, so vocabulary loads are counted in one place.
    FakeEngine() : script(std::make_shared<EngineScript>()), booster(std::make_shared<FakeBooster>(script)) {}
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return QString(); }
    bool modelsExist(const QString&, OnDeviceModelVersion) const override { return script->modelsPresent; }
    // Records the call and the folder before checking for an error; on success it answers the
    // folder it was given.
    QCoro::Task<QString> downloadModels(OnDeviceModelVersion, QString folder, bool) override
    {
        ++script->downloads;
        script->lastDownloadFolder = folder;
        if (!script->downloadError.isEmpty())
            throw OnDeviceAsrError(script->downloadError);
        co_return folder;
    }
    // The order is count, then scripted error, then null models; an error therefore wins over
    // loadAnswersNothing.
    QCoro::Task<std::shared_ptr<OnDeviceAsrModels>> loadModels(OnDeviceModelVersion version, QString) override
    {
        ++script->loads;
        if (!script->loadError.isEmpty())
            throw OnDeviceAsrError(script->loadError);
        if (script->loadAnswersNothing)
            co_return std::shared_ptr<OnDeviceAsrModels>();
        co_return std::make_shared<FakeModels>(version);
    }
    // Each call builds a new recogniser, but every one shares this script, so switching versions
    // keeps the same results and counters.
    std::unique_ptr<OnDeviceRecognizer> makeRecognizer() override { return std::make_unique<FakeRecognizer>(script); }
    std::unique_ptr<OfflineDiarizer> makeDiarizer() override { return std::make_unique<FakeDiarizer>(script); }
    std::shared_ptr<VocabularyBooster> vocabularyBooster() override { return booster; }

    std::shared_ptr<EngineScript> script;
    std::shared_ptr<FakeBooster> booster;
};

// Speech analyser backend with scripted results.
struct AnalyzerScript {
    // By default two locales are supported and only en_US is installed.
    QStringList supported{QStringLiteral("en_US"), QStringLiteral("de_DE")};
    QStringList installed{QStringLiteral("en_US")};
    // When false, assetInstallationRequest answers a null pointer, meaning nothing needs
    // installing.
    bool needsDownload = true;
    QString downloadError;
    QString analyzeError;
    // What analyzeFile returns on success.
    std::optional<double> lastSample = 10.0;
    QList<SpeechAnalyzerResult> transcriberResults;
    QList<SpeechAnalyzerResult> dictationResults;
    // Observations
    QList<QStringList> contexts;
    int finalized = 0;
    int finished = 0;
    int downloads = 0;
    QStringList analyzedFiles;
};

struct FakeSession : SpeechAnalysisSession {
    // The module decides which scripted result list results() returns.
    FakeSession(std::shared_ptr<AnalyzerScript> s, SpeechAnalyzerModule m) : script(std::move(s)), module(m) {}
    QCoro::Task<void> setContext(QStringList strings) override
    {
        script->contexts.append(strings);
        co_return;
    }
    QCoro::Task<std::optional<double>> analyzeFile(QString path) override
    {
        // The path is recorded first, then a missing file throws, then the scripted error; failing
        // runs still show which files were analysed.
        script->analyzedFiles.append(path);
        if (!QFile::exists(path))
            throw SpeechAnalyzerBackendError(QStringLiteral("No such file"));
        if (!script->analyzeError.isEmpty())
            throw SpeechAnalyzerBackendError(script->analyzeError);
        co_return std::optional<double>(script->lastSample);
    }
    QCoro::Task<void> finalizeAndFinish(double) override
    {
        ++script->finalized;
        co_return;
    }
    QCoro::Task<void> finish() override
    {
        ++script->finished;
        co_return;
    }
    QCoro::Task<QList<SpeechAnalyzerResult>> results() override
    {
        // The transcriber module gets transcriberResults; any other module gets dictationResults.
        co_return QList<SpeechAnalyzerResult>(module == SpeechAnalyzerModule::transcriber ? script->transcriberResults
                                                                                          : script->dictationResults);
    }
    std::shared_ptr<AnalyzerScript> script;
    SpeechAnalyzerModule module;
};

struct FakeInstallRequest : SpeechAssetInstallationRequest {
    explicit FakeInstallRequest(std::shared_ptr<AnalyzerScript> s) : script(std::move(s)) {}
    QCoro::Task<void> downloadAndInstall() override
    {
        // The download is counted before the scripted error is checked.
        ++script->downloads;
        if (!script->downloadError.isEmpty())
            throw SpeechAnalyzerBackendError(script->downloadError);
        co_return;
    }
    std::shared_ptr<AnalyzerScript> script;
};

struct FakeAnalyzerBackend : SpeechAnalyzerBackend {
    FakeAnalyzerBackend() : script(std::make_shared<AnalyzerScript>()) {}
    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return QString(); }
    QCoro::Task<QStringList> supportedLocales() override { co_return QStringList(script->supported); }
    QCoro::Task<QStringList> installedLocales() override { co_return QStringList(script->installed); }
    QCoro::Task<std::shared_ptr<SpeechAssetInstallationRequest>> assetInstallationRequest(QString) override
    {
        // A null request tells the caller there is nothing to download.
        if (!script->needsDownload)
            co_return std::shared_ptr<SpeechAssetInstallationRequest>();
        co_return std::make_shared<FakeInstallRequest>(script);
    }
    // Each session shares the backend's script and is told which module it is for.
    std::unique_ptr<SpeechAnalysisSession> makeSession(SpeechAnalyzerModule module, QString) override
    {
        return std::make_unique<FakeSession>(script, module);
    }
    std::shared_ptr<AnalyzerScript> script;
};

inline SpeechAnalyzerRun run(const QString& text, std::optional<SpeechTimeRange> range = std::nullopt)
{
    return SpeechAnalyzerRun{text, range};
}

// Builds a result spanning start to end with the given runs.
inline SpeechAnalyzerResult result(double start, double end, QList<SpeechAnalyzerRun> runs)
{
    SpeechAnalyzerResult r;
    r.range = {start, end};
    r.runs = std::move(runs);
    return r;
}

// A sine tone WAV (float32) written to path; answers the file's bytes.
inline QByteArray toneWav(const QString& path, int rate, int channels, int64_t frames)
{
    // Returns empty bytes if the writer cannot open the path.
    WavFileWriter writer;
    if (!writer.open(path, rate, channels, WavFileWriter::SampleFormat::Float32))
        return QByteArray();
    // One buffer of 4096 interleaved frames is reused for every block.
    std::vector<float> block(static_cast<size_t>(4096 * channels));
    int64_t written = 0;
    while (written < frames) {
        // The last block is shorter: 44100 frames become ten blocks of 4096 (40960) and one of
        // 3140. With zero frames the loop never runs and only the empty file is written.
        const int64_t n = std::min<int64_t>(4096, frames - written);
        for (int64_t i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[static_cast<size_t>(i * channels + c)] =
                    0.25f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(written + i) / rate));
        // Only n frames are written, so values left from the previous block beyond n are never
        // used.
        writer.write(block.data(), n);
        written += n;
    }
    // finish is called before the file is reopened, so the bytes read back are those of the
    // finished file.
    writer.finish();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

}

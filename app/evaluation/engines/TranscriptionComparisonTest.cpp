/*
 * Transcribes one scene's audio under many engine, preprocessing, segmentation and diarization
 * settings, then ranks the runs by how many of the scene's script lines their transcripts cover.
 * An entry method prints a banner and loads a model through prepareEngine, which records in
 * m_standIn whether the appleSpeech model replaced v3; it then runs either the comprehensive
 * matrix or the preprocessing list. Each run builds its audio bytes in configAudio, transcribes
 * them in testEngineWithSettings and scores them with calculateMatchRate, while setState publishes
 * running, progress and status through stateChanged. Results gather in a ComparisonResult whose
 * details, ranking and recommendation go to stdout and the log file through log.
 */
#include "evaluation/engines/TranscriptionComparisonTest.h"

#include "audio/AudioExportService.h"
#include "core/AppPaths.h"
#include "core/Log.h"
#include "core/TaskWaiter.h"
#include "core/ValueFormatter.h"
#include "evaluation/MatchingEngineTest.h"
#include "script/ScriptParser.h"
#include "transcription/TranscriptionService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <QUuid>
#include <algorithm>

namespace {

// Formats a value with one decimal, the precision of every time and percentage in the reports.
QString one(double value)
{
    return ValueFormatter::fixed(value, 1);
}

// A string of n copies of c, used for the separator rules in the reports.
QString rule(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

// Sorts a copy by descending matchRate. Because stable_sort keeps equal rates in run order, the
// earlier configuration ranks first on ties.
QList<TranscriptionComparisonTest::EngineResult> byRate(QList<TranscriptionComparisonTest::EngineResult> results)
{
    std::stable_sort(results.begin(), results.end(),
                     [](const auto& a, const auto& b) { return a.matchRate > b.matchRate; });
    return results;
}

}

// Yields Raw when neither step is on; otherwise it joins the enabled steps with '+', as in
// VoiceIso(60%)+Norm. The level is shown only when voiceIsolation is set, whatever
// voiceIsolationLevel holds.
QString TranscriptionComparisonTest::AudioPreprocessConfig::description() const
{
    QStringList parts;
    // The 1e-4 added before truncating to int keeps a product that lands just short of a whole
    // number, such as 59.99999, from printing as 59.
    if (voiceIsolation)
        parts << QStringLiteral("VoiceIso(%1%)").arg(static_cast<int>(voiceIsolationLevel * 100 + 1e-4f));
    if (normalize)
        parts << QStringLiteral("Norm");
    return parts.isEmpty() ? QStringLiteral("Raw") : parts.join(QLatin1Char('+'));
}

// Builds the run label from the engine name, the bracketed preprocessing (only when a step is on),
// Sent or Word, and +Diar. A v3 configuration with 40% isolation, word mode and diarization ends
// in [VoiceIso(40%)] Word +Diar.
QString TranscriptionComparisonTest::TestConfig::description() const
{
    QStringList parts;
    switch (engine) {
    case TranscriptionModelVersion::speechAnalyzer: parts << QStringLiteral("AppleSpeech"); break;
    case TranscriptionModelVersion::appleSpeech: parts << QStringLiteral("PocketSphinx"); break;
    // Every other engine, v3 included, takes the default label. Configurations that
    // runComprehensiveTest remaps from v3 to appleSpeech take the appleSpeech label instead.
    default: parts << QStringLiteral("Parakeet"); break;
    }
    if (preprocessing.voiceIsolation || preprocessing.normalize)
        parts << QLatin1Char('[') + preprocessing.description() + QLatin1Char(']');
    parts << (segmentationMode == SegmentationMode::sentence ? QStringLiteral("Sent") : QStringLiteral("Word"));
    if (enableDiarization)
        parts << QStringLiteral("+Diar");
    return parts.join(QLatin1Char(' '));
}

TranscriptionComparisonTest& TranscriptionComparisonTest::shared()
{
    // Built once on the first call, below the training root of MatchingEngineTest::shared(), which
    // must therefore be usable at that point.
    static TranscriptionComparisonTest runner(MatchingEngineTest::shared().trainingDataRoot() + QStringLiteral("/Scene15"));
    return runner;
}

TranscriptionComparisonTest::TranscriptionComparisonTest(QString trainingDataRoot, QObject* parent)
    : QObject(parent), m_root(std::move(trainingDataRoot))
{
}

QString TranscriptionComparisonTest::logFilePath()
{
    return QDir(AppPaths::logsFolder()).filePath(QStringLiteral("transcription_test_log.txt"));
}

// Each call reopens the file in append mode, and when it cannot be opened the message still
// reaches stdout. The timestamp uses the current locale's short time format.
void TranscriptionComparisonTest::log(const QString& message, const QString& logFile)
{
    printStdout(message);
    QFile file(logFile);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write((QLatin1Char('[') + QLocale().toString(QTime::currentTime(), QLocale::ShortFormat) + QStringLiteral("] ")
                    + message + QLatin1Char('\n')).toUtf8());
}

// Only arguments that hold a value overwrite their fields, so a caller can move progress without
// touching status. stateChanged is emitted on every call, even when all four arguments are empty.
void TranscriptionComparisonTest::setState(std::optional<bool> running, std::optional<double> progress,
                                           std::optional<QString> status, std::optional<QString> engine)
{
    if (running)
        m_isRunning = *running;
    if (progress)
        m_progress = *progress;
    if (status)
        m_statusMessage = *status;
    if (engine)
        m_currentEngine = *engine;
    emit stateChanged();
}

TranscriptionComparisonTest::EngineChoice TranscriptionComparisonTest::engineFor(TranscriptionModelVersion requested) const
{
    // appleSpeech requests, and v3 requests after prepareEngine has set m_standIn, run on
    // appleSpeech with en-US. Any other request keeps the requested version with language code de.
    if (requested == TranscriptionModelVersion::appleSpeech || (requested == TranscriptionModelVersion::v3 && m_standIn)) {
        // The built-in recogniser stands in, with the one language it has.
        return { TranscriptionModelVersion::appleSpeech, QStringLiteral("en-US"), QStringLiteral("PocketSphinx") };
    }
    return { requested, QStringLiteral("de"), QStringLiteral("Parakeet v3") };
}

QList<TranscriptionComparisonTest::TestConfig> TranscriptionComparisonTest::configurationMatrix(bool speechAnalyzer, bool v3)
{
    // The optional speechAnalyzer run comes first, and without v3 the list ends there. With both
    // flags set the list holds 1 + 4 × 4 + 2 = 19 configurations.
    QList<TestConfig> configs;
    if (speechAnalyzer)
        configs.append({ TranscriptionModelVersion::speechAnalyzer, {}, SegmentationMode::sentence, false });
    if (!v3)
        return configs;
    // Level 0 turns isolation off, so the first four v3 runs are raw. Each level is tried with
    // sentence and word segmentation, each with and without diarization.
    for (float level : { 0.0f, 0.4f, 0.6f, 0.8f }) {
        const AudioPreprocessConfig pre { level > 0, level, false };
        configs.append({ TranscriptionModelVersion::v3, pre, SegmentationMode::sentence, false });
        configs.append({ TranscriptionModelVersion::v3, pre, SegmentationMode::sentence, true });
        configs.append({ TranscriptionModelVersion::v3, pre, SegmentationMode::word, false });
        configs.append({ TranscriptionModelVersion::v3, pre, SegmentationMode::word, true });
    }
    // Two normalized sentence-mode runs close the list: normalize alone, and 60% isolation plus
    // normalize.
    configs.append({ TranscriptionModelVersion::v3, { false, 0, true }, SegmentationMode::sentence, false });
    configs.append({ TranscriptionModelVersion::v3, { true, 0.6f, true }, SegmentationMode::sentence, false });
    return configs;
}

const QList<TranscriptionComparisonTest::AudioPreprocessConfig>& TranscriptionComparisonTest::preprocessingOptions()
{
    // Seven settings in run order: raw; isolation at 40, 60 and 80%; normalize alone; and
    // isolation at 60 and 80%, each with normalize.
    static const QList<AudioPreprocessConfig> options = {
        { false, 0, false }, { true, 0.4f, false }, { true, 0.6f, false }, { true, 0.8f, false },
        { false, 0, true },  { true, 0.6f, true },  { true, 0.8f, true },
    };
    return options;
}

QSet<QString> TranscriptionComparisonTest::extractSignificantWords(const QString& text)
{
    // Most of these stop words are shorter than four letters and fall to the length test anyway;
    // the list only decides for the longer ones such as nicht, haben and eine.
    static const QSet<QString> stopWords = { "und", "der", "die", "das", "ist", "nicht", "ich",
                                             "sie", "wir", "hat", "haben", "ein", "eine" };
    // Lowercases the text, then replaces three letters with a, o and u and one with ss, so the
    // returned set holds these folded spellings.
    QString folded = text.toLower();
    folded.replace(QChar(0xE4), QLatin1Char('a')).replace(QChar(0xF6), QLatin1Char('o')).replace(QChar(0xFC), QLatin1Char('u'));
    folded.replace(QChar(0xDF), QStringLiteral("ss"));
    QSet<QString> words;
    QString current;
    auto flush = [&] {
        if (current.size() >= 4 && !stopWords.contains(current))
            words.insert(current);
        current.clear();
    };
    // Any character that is not a letter or digit ends a token, and the final flush catches a
    // token at the end of the text. For "Das ist nicht der Hafen, oder?" only hafen and oder
    // survive.
    for (const QChar c : folded) {
        if (c.isLetterOrNumber())
            current.append(c);
        else
            flush();
    }
    flush();
    return words;
}

TranscriptionComparisonTest::MatchRate TranscriptionComparisonTest::calculateMatchRate(
    const QList<TranscriptionSegment>& segments, const QList<DialogueKeyword>& keywords)
{
    // An empty keyword list returns the default MatchRate, which also keeps the rate division
    // below from dividing by zero.
    if (keywords.isEmpty())
        return {};
    QStringList texts;
    for (const TranscriptionSegment& segment : segments)
        texts << segment.text.toLower();
    // Transcript tokens are lowercased and split only on spaces and tabs. Unlike the keyword side,
    // no folding or punctuation stripping happens here.
    static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
    const QStringList pieces = texts.join(QLatin1Char(' ')).split(blanks, Qt::SkipEmptyParts);
    const QSet<QString> transcriptWords(pieces.begin(), pieces.end());
    int matched = 0;
    for (const DialogueKeyword& keyword : keywords) {
        const QSet<QString> significant = extractSignificantWords(keyword.dialogue);
        // intersect modifies its object in place, so it runs on a temporary copy of significant.
        const qsizetype found = QSet<QString>(significant).intersect(transcriptWords).size();
        // A line with one significant word needs that word; a longer line needs half of its words,
        // rounded down, so 5 words need 2 and 3 words need 1. A line with no significant words
        // never matches.
        if (significant.size() <= 1 ? found > 0 : found >= significant.size() / 2)
            ++matched;
    }
    const int total = static_cast<int>(keywords.size());
    // rate is the matched share between 0 and 1, and callers multiply it by 100 for display.
    return { matched, total, static_cast<double>(matched) / total };
}

QList<DialogueKeyword> TranscriptionComparisonTest::loadScriptKeywords() const
{
    // A parse failure is logged and yields an empty list, which callers then filter to an empty
    // scene and score as the default MatchRate.
    try {
        return ScriptParser::shared().parsePDF(scriptPDF(), std::nullopt, {});
    } catch (const std::exception& error) {
        klogLine(QStringLiteral("[TranscriptionComparisonTest] Failed to parse script: ") + QString::fromUtf8(error.what()));
    }
    return {};
}

std::optional<QString> TranscriptionComparisonTest::preprocessAudio(const QString& source, const AudioPreprocessConfig& config) const
{
    // Each call writes to a fresh temporary WAV with an 8-character random name. On success the
    // caller owns the file and must delete it.
    const QString destination = AppPaths::temporaryDirectoryWithSlash() + QStringLiteral("preprocess_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QStringLiteral(".wav");
    AudioExportService::ExportConfig exportConfig;
    exportConfig.normalizeAudio = config.normalize;
    // An isolation level is passed only when isolation is enabled, so a stored level with the flag
    // off has no effect.
    exportConfig.voiceIsolationLevel = config.voiceIsolation ? config.voiceIsolationLevel : 0;
    try {
        // Blocks until the export task finishes; any exception deletes the partial output and
        // returns nullopt.
        TaskWaiter::wait(AudioExportService::shared().exportToWAV(source, destination, exportConfig));
    } catch (const std::exception& error) {
        klogLine(QStringLiteral("[TranscriptionComparisonTest] Audio preprocessing failed: ") + QString::fromUtf8(error.what()));
        QFile::remove(destination);
        return std::nullopt;
    }
    return destination;
}

// Returns the bytes to transcribe: either the original audio file or, when a step is on, a
// preprocessed temporary copy. copy must start empty and receives the temporary path so the caller
// can delete it after transcription; on a read failure this method deletes it itself. Each failure
// appends its message and a blank separator line to details and returns nullopt.
std::optional<QByteArray> TranscriptionComparisonTest::configAudio(const AudioPreprocessConfig& config, QStringList& details,
                                                                   QString& copy, const QString& readFailure,
                                                                   bool notePreprocessing) const
{
    QString path = audioFile();
    if (config.voiceIsolation || config.normalize) {
        const std::optional<QString> processed = preprocessAudio(audioFile(), config);
        if (!processed) {
            details << QStringLiteral("FAILED: Audio preprocessing failed") << QString();
            return std::nullopt;
        }
        copy = path = *processed;
        if (notePreprocessing)
            details << QStringLiteral("Audio preprocessed with: ") + config.description();
    }
    QFile audio(path);
    if (!audio.open(QIODevice::ReadOnly)) {
        details << readFailure << QString();
        if (!copy.isEmpty())
            QFile::remove(copy);
        return std::nullopt;
    }
    return audio.readAll();
}

// Transcribes the given bytes with the engine chosen by engineFor and scores the segments against
// keywords; a thrown error is logged and gives nullopt. The file name passed along is always the
// original audio file's, even for preprocessed bytes.
std::optional<TranscriptionComparisonTest::EngineResult> TranscriptionComparisonTest::testEngineWithSettings(
    TranscriptionModelVersion version, const QString& name, const QByteArray& audio, const QList<DialogueKeyword>& keywords,
    SegmentationMode mode, bool diarization) const
{
    const EngineChoice engine = engineFor(version);
    QElapsedTimer timer;
    // The timer covers only the transcription wait, so reported times exclude preprocessing and
    // the file read.
    timer.start();
    QList<TranscriptionSegment> segments;
    try {
        segments = TaskWaiter::wait(TranscriptionService::shared().transcribeFromData(
            audio, QFileInfo(audioFile()).fileName(), diarization, mode, engine.version, engine.languageCode, {}));
    } catch (const std::exception& error) {
        klogLine(QStringLiteral("[TranscriptionComparisonTest] ") + name + QStringLiteral(" failed: ") + QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    EngineResult result;
    result.engineName = name;
    result.transcriptionTime = static_cast<double>(timer.elapsed()) / 1000.0;
    result.segmentCount = static_cast<int>(segments.size());
    for (const TranscriptionSegment& segment : segments) {
        // Words are counted by single spaces, and only the first five segment texts are kept as
        // samples.
        result.totalWordCount += static_cast<int>(segment.text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
        if (result.sampleSegments.size() < 5)
            result.sampleSegments << segment.text;
    }
    const MatchRate rate = calculateMatchRate(segments, keywords);
    result.matchedKeywords = rate.matched;
    result.totalKeywords = rate.total;
    result.matchRate = rate.rate;
    return result;
}

// Loads v3; when that throws, it loads the appleSpeech model and sets m_standIn, which engineFor
// and runComprehensiveTest read afterwards. m_standIn is reset on every call. On any failure,
// completionLine is printed here and false is returned, so runEntry skips the run.
bool TranscriptionComparisonTest::prepareEngine(const QString& completionLine)
{
    printStdout(QStringLiteral("Loading Parakeet v3 model..."));
    TranscriptionService& service = TranscriptionService::shared();
    QString loaded = QStringLiteral("Parakeet v3");
    m_standIn = false;
    try {
        TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::v3));
    } catch (const std::exception& error) {
        m_standIn = true;
        // Not on this system: the built-in recogniser stands in.
        printStdout(QStringLiteral("Parakeet v3 not available: ") + QString::fromUtf8(error.what()));
        loaded = TranscriptionModelVersions::displayName(TranscriptionModelVersion::appleSpeech);
        printStdout(QStringLiteral("Loading ") + loaded + QStringLiteral(" instead..."));
        try {
            TaskWaiter::wait(service.loadModels(TranscriptionModelVersion::appleSpeech));
        } catch (const std::exception& fallbackError) {
            printStdout(QStringLiteral("ERROR: Failed to load model: ") + QString::fromUtf8(fallbackError.what()));
            printStdout(completionLine);
            return false;
        }
    }
    // A load that returns without throwing can still leave the model unready, so readiness is
    // checked for the model actually loaded.
    if (!service.isModelReady(m_standIn ? TranscriptionModelVersion::appleSpeech : TranscriptionModelVersion::v3)) {
        printStdout(QStringLiteral("ERROR: Failed to load model: ") + service.errorMessage().value_or(QString()));
        printStdout(completionLine);
        return false;
    }
    printStdout(QStringLiteral("\u2713 ") + loaded + QStringLiteral(" model loaded successfully"));
    printStdout(QString());
    return true;
}

// Prints two blank lines, a rule of 70 '=' and the banner, then runs the chosen member function
// only if a model loaded. The completion line is printed once on either path: by prepareEngine on
// failure, or here after the run. The return value is the run's passed flag.
bool TranscriptionComparisonTest::runEntry(const QStringList& banner, const QString& completion,
                                           ComparisonResult (TranscriptionComparisonTest::*run)())
{
    for (const QString& line : QStringList { QString(), QString(), rule('=', 70) } + banner)
        printStdout(line);
    if (!prepareEngine(completion))
        return false;
    const ComparisonResult result = (this->*run)();
    printStdout(completion);
    return result.passed;
}

bool TranscriptionComparisonTest::runTranscriptionEntry()
{
    return runEntry({ QStringLiteral("  COMPREHENSIVE TRANSCRIPTION ENGINE COMPARISON TEST"), rule('=', 70), QString(),
                      QStringLiteral("This test compares:"), QStringLiteral("  \u2022 Apple Speech Pro vs Parakeet v3"),
                      QStringLiteral("  \u2022 Voice Isolation: Off, 40%, 60%, 80%"), QStringLiteral("  \u2022 Normalize: On/Off"),
                      QStringLiteral("  \u2022 Segmentation: Sentence vs Word"), QStringLiteral("  \u2022 Speaker Diarization: On/Off"),
                      QString() },
                    QStringLiteral("\n=== Transcription Test Complete ===\n"), &TranscriptionComparisonTest::runComprehensiveAndPrintResults);
}

TranscriptionComparisonTest::ComparisonResult TranscriptionComparisonTest::runComprehensiveAndPrintResults()
{
    printStdout(QStringLiteral("Running COMPREHENSIVE comparison (all engines, preprocessing, segmentation, diarization)..."));
    printStdout(QStringLiteral("This will take a while for 69 minutes of audio...\n"));
    const ComparisonResult result = runComprehensiveTest();
    printComprehensiveResult(result, logFilePath());
    return result;
}

TranscriptionComparisonTest::ComparisonResult TranscriptionComparisonTest::runComprehensiveTest()
{
    const QString logFile = logFilePath();
    setState(true, std::nullopt, std::nullopt);
    // Opening a temporary QFile with Truncate empties the log. The temporary closes at the end of
    // the statement, so later log calls append to an empty file.
    QFile(logFile).open(QIODevice::WriteOnly | QIODevice::Truncate);
    ComparisonResult result;
    const QString audioName = QFileInfo(audioFile()).fileName();
    for (const QString& line : { QStringLiteral("=== COMPREHENSIVE Transcription Comparison Test ==="),
                                 QStringLiteral("Audio: ") + audioName + QStringLiteral(" (Scene 15)"),
                                 QStringLiteral("Testing: ALL engine + preprocessing + transcription combinations"), QString() }) {
        log(line, logFile);
        result.details << line;
    }
    // Without audio, running is cleared and a fresh failing result is returned, so the header
    // lines gathered so far are not part of it.
    if (!QFileInfo::exists(audioFile())) {
        setState(false, std::nullopt, std::nullopt);
        return { false, QStringLiteral("Training data not found"),
                 { QStringLiteral("ERROR: Audio file not found at ") + audioFile() }, {}, QStringLiteral("Mount the Corvel volume") };
    }
    setState(std::nullopt, 0.02, QStringLiteral("Parsing script PDF..."));
    QList<DialogueKeyword> keywords = loadScriptKeywords();
    // Only keywords whose scene number is exactly 15 are scored.
    keywords.removeIf([](const DialogueKeyword& k) { return k.sceneNumber != QStringLiteral("15"); });
    result.details << QStringLiteral("Script keywords (Scene 15): %1").arg(keywords.size()) << QString();

    const TranscriptionService& service = TranscriptionService::shared();
    const bool speechAnalyzer = service.isModelReady(TranscriptionModelVersion::speechAnalyzer);
    // v3 counts only when it loaded without the fallback. After a fallback, the appleSpeech model,
    // if ready, runs the v3 part of the matrix instead.
    const bool v3 = !m_standIn && service.isModelReady(TranscriptionModelVersion::v3);
    const bool standIn = m_standIn && service.isModelReady(TranscriptionModelVersion::appleSpeech);
    QList<TestConfig> configs = configurationMatrix(speechAnalyzer, v3 || standIn);
    if (standIn) {
        // Remapping to appleSpeech also changes each remapped config's description label;
        // engineFor would pick appleSpeech for these configs anyway.
        for (TestConfig& config : configs) {
            if (config.engine == TranscriptionModelVersion::v3)
                config.engine = TranscriptionModelVersion::appleSpeech;
        }
    }
    result.details << (speechAnalyzer ? QStringLiteral("\u2713 Apple Speech Pro available")
                                      : QStringLiteral("\u2717 Apple Speech Pro not available (requires macOS 26+)"));
    result.details << (v3 ? QStringLiteral("\u2713 Parakeet v3 model loaded") : QStringLiteral("\u2717 Parakeet v3 model not loaded"));
    if (standIn)
        result.details << QStringLiteral("\u2713 %1 stands in for Parakeet v3 (en-US)")
                              .arg(TranscriptionModelVersions::displayName(TranscriptionModelVersion::appleSpeech));
    const int n = static_cast<int>(configs.size());
    result.details << QString() << QStringLiteral("Total test configurations: %1").arg(n) << QString();
    log(QStringLiteral("Starting %1 test configurations...").arg(n), logFile);
    log(QString(), logFile);

    for (int i = 1; i <= n; ++i) {
        const TestConfig& config = configs[i - 1];
        const QString description = config.description();
        // Progress runs from 0.05 towards 0.95 across the configurations; with 19 of them, the
        // tenth starts at 0.05 + 0.9 × 9 / 19 ≈ 0.476.
        setState(std::nullopt, 0.05 + 0.9 * (i - 1) / n, QStringLiteral("Testing %1 (%2/%3)...").arg(description).arg(i).arg(n), description);
        log(QStringLiteral("[%1/%2] Testing: %3").arg(i).arg(n).arg(description), logFile);
        result.details << QStringLiteral("--- ") + description + QStringLiteral(" ---");
        // A fresh, empty copy for each configuration, as configAudio requires.
        QString copy;
        const std::optional<QByteArray> data =
            configAudio(config.preprocessing, result.details, copy, QStringLiteral("FAILED: Could not read audio"), false);
        // A failed audio step has already written its reason to details, so the configuration is
        // skipped without a log line or result.
        if (!data)
            continue;
        const auto engineResult = testEngineWithSettings(config.engine, description, *data, keywords,
                                                         config.segmentationMode, config.enableDiarization);
        // Deletes the temporary preprocessed audio, if any, whether or not transcription
        // succeeded.
        if (!copy.isEmpty())
            QFile::remove(copy);
        if (engineResult) {
            result.engineResults << *engineResult;
            const QString line = QStringLiteral("Time: %1s | Segments: %2 | Match: %3%")
                                     .arg(one(engineResult->transcriptionTime)).arg(engineResult->segmentCount)
                                     .arg(one(engineResult->matchRate * 100));
            log(QStringLiteral("   \u2192 ") + line, logFile);
            result.details << line;
        } else {
            log(QStringLiteral("   \u2192 FAILED: Transcription failed"), logFile);
            result.details << QStringLiteral("FAILED: Transcription failed");
        }
        log(QString(), logFile);
        result.details << QString();
    }

    setState(std::nullopt, 1.0, QStringLiteral("Complete"));
    // Ranks the successful runs. The top five go to details and the summary, and the sorted list
    // later replaces engineResults, so callers receive the ranking.
    const QList<EngineResult> sorted = byRate(result.engineResults);
    QStringList top;
    result.details << QStringLiteral("=== TOP 5 CONFIGURATIONS ===");
    // The min caps the listing at the number of successful runs when fewer than five succeeded.
    for (int i = 0; i < std::min<qsizetype>(5, sorted.size()); ++i) {
        top << sorted[i].engineName + QStringLiteral(": ") + one(sorted[i].matchRate * 100) + QLatin1Char('%');
        result.details << QStringLiteral("%1. %2: %3% (%4s)").arg(i + 1).arg(sorted[i].engineName)
                              .arg(one(sorted[i].matchRate * 100), one(sorted[i].transcriptionTime));
    }
    result.recommendation = sorted.isEmpty() ? QStringLiteral("No successful tests")
                                             : QStringLiteral("BEST: %1 with %2% match rate").arg(sorted[0].engineName, one(sorted[0].matchRate * 100));
    result.summary = QStringLiteral("Top 5: ") + top.join(QStringLiteral(" | "));
    result.engineResults = sorted;
    // The run passes when at least one configuration transcribed, whatever its match rate.
    result.passed = !sorted.isEmpty();
    setState(false, std::nullopt, std::nullopt);
    return result;
}

// Writes the report through log, so every line goes to both stdout and the log file. Each ranked
// row shows position, rate with one decimal, seconds and segment count in fixed-width columns,
// then the label.
void TranscriptionComparisonTest::printComprehensiveResult(const ComparisonResult& result, const QString& logFile) const
{
    QStringList lines = { QString(), rule('=', 60), QStringLiteral("COMPREHENSIVE TRANSCRIPTION TEST RESULTS"), rule('=', 60), QString() };
    lines << result.details << QString() << rule('-', 60) << QStringLiteral("RESULTS RANKED BY MATCH RATE:") << rule('-', 60);
    // Sorting again leaves an already ranked list unchanged, since the sort is stable.
    const QList<EngineResult> sorted = byRate(result.engineResults);
    for (int i = 0; i < sorted.size(); ++i) {
        lines << QString::asprintf("%2d. %5.1f%% | %6.1fs | %3d segs | ", i + 1, sorted[i].matchRate * 100,
                                   sorted[i].transcriptionTime, sorted[i].segmentCount) + sorted[i].engineName;
    }
    lines << QString() << rule('=', 60) << QStringLiteral("RECOMMENDATION: ") + result.recommendation << rule('=', 60) << QString()
          << (result.passed ? QStringLiteral("Test PASSED") : QStringLiteral("Test FAILED"));
    for (const QString& line : lines)
        log(line, logFile);
}

bool TranscriptionComparisonTest::runPreprocessingEntry()
{
    // Same flow as runTranscriptionEntry, with the preprocessing banner and
    // runExtendedAndPrintResults.
    return runEntry({ QStringLiteral("  VOICE ISOLATION + NORMALIZE TEST"), rule('=', 70), QString(),
                      QStringLiteral("Testing Parakeet v3 with:"), QStringLiteral("  \u2022 Raw (no preprocessing)"),
                      QStringLiteral("  \u2022 Voice Isolation: 40%, 60%, 80%"), QStringLiteral("  \u2022 Normalize only"),
                      QStringLiteral("  \u2022 Voice Isolation 60% + Normalize"), QString() },
                    QStringLiteral("\n=== Preprocessing Test Complete ===\n"), &TranscriptionComparisonTest::runExtendedAndPrintResults);
}

TranscriptionComparisonTest::ComparisonResult TranscriptionComparisonTest::runExtendedAndPrintResults()
{
    const QString logFile = logFilePath();
    // This path empties the log before runExtendedTest, which does not truncate it, so the two
    // lines logged here open the file.
    QFile(logFile).open(QIODevice::WriteOnly | QIODevice::Truncate);
    log(QStringLiteral("Running Voice Isolation + Normalize test..."), logFile);
    log(QString(), logFile);
    const ComparisonResult result = runExtendedTest();
    printExtendedResult(result, logFile);
    return result;
}

// Compares the best run with the first run whose label contains Raw, or with 0 when there is none.
// A gain above 0.02 (two percentage points) names the winner: best 0.62 against raw 0.58 gives
// +4.0% vs Raw. A raw run that ranks best gives a gain of 0 and the minimal-impact message.
QString TranscriptionComparisonTest::preprocessingRecommendation(const QList<EngineResult>& results)
{
    if (results.isEmpty())
        return QStringLiteral("Could not determine best configuration");
    const EngineResult best = byRate(results).first();
    const auto raw = std::find_if(results.begin(), results.end(),
                                  [](const EngineResult& r) { return r.engineName.contains(QStringLiteral("Raw")); });
    const double improvement = best.matchRate - (raw == results.end() ? 0.0 : raw->matchRate);
    if (improvement > 0.02)
        return QStringLiteral("Best: %1 (+%2% vs Raw)").arg(best.engineName, one(improvement * 100));
    return QStringLiteral("Audio preprocessing has minimal impact on accuracy");
}

TranscriptionComparisonTest::ComparisonResult TranscriptionComparisonTest::runExtendedTest()
{
    const QString logFile = logFilePath();
    const QString audioName = QFileInfo(audioFile()).fileName();
    // The label and version come from engineFor, so after a fallback in prepareEngine this test
    // runs and names the appleSpeech engine.
    const EngineChoice engine = engineFor(TranscriptionModelVersion::v3);
    setState(true, std::nullopt, std::nullopt);
    log(QStringLiteral("=== Voice Isolation + Normalize Test ==="), logFile);
    log(QStringLiteral("Audio: ") + audioName + QStringLiteral(" (69 min)"), logFile);
    log(QStringLiteral("Engine: %1 (Sentence mode)").arg(engine.label), logFile);
    log(QString(), logFile);
    ComparisonResult result;
    result.details << QStringLiteral("=== Extended Transcription Comparison Test ===") << QStringLiteral("Audio: ") + audioName
                   << QStringLiteral("Testing: Voice Isolation + Normalize effects") << QString();
    if (!QFileInfo::exists(audioFile())) {
        setState(false, std::nullopt, std::nullopt);
        // As in runComprehensiveTest, a missing audio file clears running and returns a fresh
        // failing result.
        return { false, QStringLiteral("Training data not found"),
                 { QStringLiteral("ERROR: Audio file not found at ") + audioFile() }, {}, QStringLiteral("Mount the Corvel volume") };
    }
    setState(std::nullopt, 0.05, QStringLiteral("Parsing script PDF..."));
    QList<DialogueKeyword> keywords = loadScriptKeywords();
    keywords.removeIf([](const DialogueKeyword& k) { return k.sceneNumber != QStringLiteral("15"); });
    result.details << QStringLiteral("Script keywords (Scene 15): %1").arg(keywords.size()) << QString();
    // Checked after the script parse, against whichever model engineFor chose.
    if (!TranscriptionService::shared().isModelReady(engine.version)) {
        setState(false, std::nullopt, std::nullopt);
        return { false, QStringLiteral("Parakeet v3 model not loaded"), { QStringLiteral("ERROR: Load Parakeet v3 model first") }, {},
                 QStringLiteral("Load the v3 model before running this test") };
    }
    const QList<AudioPreprocessConfig>& options = preprocessingOptions();
    const int n = static_cast<int>(options.size());
    log(QStringLiteral("Starting %1 preprocessing configurations...").arg(n), logFile);
    log(QString(), logFile);
    for (int i = 1; i <= n; ++i) {
        const AudioPreprocessConfig& option = options[i - 1];
        const QString name = engine.label + QStringLiteral(" [") + option.description() + QLatin1Char(']');
        // Progress runs from 0.1 towards 0.95; with seven options, the last starts at 0.1 + 0.85 ×
        // 6 / 7 ≈ 0.829.
        setState(std::nullopt, 0.1 + 0.85 * (i - 1) / n, QStringLiteral("Testing ") + name + QStringLiteral("..."), name);
        log(QStringLiteral("[%1/%2] ").arg(i).arg(n) + option.description(), logFile);
        result.details << QStringLiteral("--- ") + name + QStringLiteral(" ---");
        // This status update leaves progress and engine as they are.
        if (option.voiceIsolation || option.normalize)
            setState(std::nullopt, std::nullopt, QStringLiteral("Preprocessing audio for ") + option.description() + QStringLiteral("..."));
        QString copy;
        const std::optional<QByteArray> data =
            configAudio(option, result.details, copy, QStringLiteral("FAILED: Could not read processed audio"), true);
        if (!data)
            continue;
        // Every option runs in sentence mode without diarization, so only the preprocessing
        // varies.
        const auto engineResult = testEngineWithSettings(TranscriptionModelVersion::v3, name, *data, keywords,
                                                         SegmentationMode::sentence, false);
        if (!copy.isEmpty())
            QFile::remove(copy);
        if (engineResult) {
            result.engineResults << *engineResult;
            log(QStringLiteral("   \u2192 Time: %1s | Match: %2%").arg(one(engineResult->transcriptionTime), one(engineResult->matchRate * 100)), logFile);
            log(QString(), logFile);
            result.details << QStringLiteral("Time: %1 seconds").arg(one(engineResult->transcriptionTime))
                           << QStringLiteral("Segments: %1").arg(engineResult->segmentCount)
                           << QStringLiteral("Words: %1").arg(engineResult->totalWordCount)
                           << QStringLiteral("Match Rate: %1%").arg(one(engineResult->matchRate * 100));
        } else {
            log(QStringLiteral("   \u2192 FAILED"), logFile);
            log(QString(), logFile);
            result.details << QStringLiteral("FAILED: Could not run transcription");
        }
        result.details << QString();
    }
    setState(std::nullopt, 1.0, QStringLiteral("Complete"));
    result.recommendation = preprocessingRecommendation(result.engineResults);
    QStringList summary;
    // The summary lists runs in test order, not by rate, and strips the leading engine label and
    // space, so a run named label [Raw] appears as, for example, [Raw]: 55.0%.
    for (const EngineResult& r : result.engineResults)
        summary << QString(r.engineName).remove(engine.label + QLatin1Char(' ')) + QStringLiteral(": ") + one(r.matchRate * 100) + QLatin1Char('%');
    result.summary = summary.join(QStringLiteral(", "));
    // Unlike in runComprehensiveTest, engineResults stay in run order; printExtendedResult ranks
    // its own copy.
    result.passed = !result.engineResults.isEmpty();
    setState(false, std::nullopt, std::nullopt);
    return result;
}

// Same layout as printComprehensiveResult, but without the segment column and without rules around
// the recommendation.
void TranscriptionComparisonTest::printExtendedResult(const ComparisonResult& result, const QString& logFile) const
{
    QStringList lines = { QString(), rule('=', 60), QStringLiteral("PREPROCESSING TEST RESULTS"), rule('=', 60), QString() };
    lines << result.details << QString() << rule('-', 60) << QStringLiteral("RANKED BY MATCH RATE:") << rule('-', 60);
    const QList<EngineResult> sorted = byRate(result.engineResults);
    for (int i = 0; i < sorted.size(); ++i)
        lines << QString::asprintf("%2d. %5.1f%% | %6.1fs | ", i + 1, sorted[i].matchRate * 100, sorted[i].transcriptionTime) + sorted[i].engineName;
    lines << QString() << QStringLiteral("RECOMMENDATION: ") + result.recommendation << QString()
          << (result.passed ? QStringLiteral("Test PASSED") : QStringLiteral("Test FAILED"));
    for (const QString& line : lines)
        log(line, logFile);
}

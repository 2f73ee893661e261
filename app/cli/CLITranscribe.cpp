// "--transcribe <audio_file> ...": transcribes one audio or video file with one engine and writes
// the segments and the captions derived from them ("captions.json" beside the segments) as JSON.
#include "cli/CLIAdapter.h"

#include "model/keywords/DialogueKeyword.h"
#include "model/JsonCoding.h"
#include "transcription/SpeechAnalyzerService.h"
#include "transcription/TranscriptionService.h"

#include "core/ValueFormatter.h"
#include "core/CharacterPrefix.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "core/TaskWaiter.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

QString engineLogName(TranscriptionModelVersion version)
{
    // The log shows the model version's raw value.
    return TranscriptionModelVersions::rawValue(version);
}

// The keywords of a "--keywords" file; nothing when it cannot be read or decoded.
std::optional<QList<DialogueKeyword>> readKeywords(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return JsonCoding::decodeDocumentList<DialogueKeyword>(file.readAll()).value;
}

QString percent(double fraction)
{
    // Shows whole percentages, so 0.456 appears as "46%".
    return ValueFormatter::fixed(fraction * 100.0, 0) + QLatin1Char('%');
}

}

// Comparison ignores case, so "Parakeet" and "PARAKEET" both give v3. An unknown name also gives
// v3, after a warning.
TranscriptionModelVersion CLIAdapter::engineStringToModelVersion(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QStringLiteral("parakeet"))
        return TranscriptionModelVersion::v3;
    if (lower == QStringLiteral("speechanalyzer"))
        return TranscriptionModelVersion::speechAnalyzer;
    if (lower == QStringLiteral("apple"))
        return TranscriptionModelVersion::appleSpeech;
    klogLine(QStringLiteral("[CLI] WARNING: Unknown engine '%1', falling back to parakeet (v3)").arg(name),
             LogLevel::Warning);
    return TranscriptionModelVersion::v3;
}

// Builds a deduplicated bias list in first-seen order. Each keyword adds its dialogue, its
// character, then each whitespace-separated dialogue word for which characterCount gives at least
// 4. Punctuation stays attached to words, because splitting is on whitespace only. A character
// name repeated over many lines appears once, and an empty dialogue is added once like any other
// text.
QStringList CLIAdapter::contextualStrings(const QList<DialogueKeyword>& keywords)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList strings;
    QSet<QString> seen;
    auto add = [&](const QString& text) {
        if (!seen.contains(text)) {
            seen.insert(text);
            strings.append(text);
        }
    };
    for (const DialogueKeyword& keyword : keywords) {
        add(keyword.dialogue);
        add(keyword.character);
        for (const QString& word : keyword.dialogue.split(whiteSpace, Qt::SkipEmptyParts)) {
            if (characterCount(word) >= 4)
                add(word);
        }
    }
    return strings;
}

int CLIAdapter::runTranscribe(const QStringList& args)
{
    log(QStringLiteral("=== Transcribe ==="));
    const std::optional<QString> input = positionalArg(QStringLiteral("--transcribe"), args);
    if (!input) {
        logError(QStringLiteral("Missing input file. Usage: --transcribe <audio_file> [--engine parakeet|speechanalyzer|apple] "
                                "[--output <transcription.json>] [--language <code>] [--fps <n>]"));
        return 1;
    }
    if (!QFileInfo(*input).isFile()) {
        logError(QStringLiteral("Input file not found: %1").arg(*input));
        return 1;
    }

    // Options. Without an extension every "." is replaced; a path that would stay the same gets
    // the suffix appended, so the input is never overwritten.
    const QString extension = QFileInfo(*input).suffix();
    const QString output = argValue(QStringLiteral("--output"), args)
                               .value_or(derivedOutputPath(*input, QStringLiteral(".") + extension,
                                                           QStringLiteral("_transcription.json")));
    const QString language = argValue(QStringLiteral("--language"), args).value_or(QStringLiteral("de"));
    // A --fps value that does not parse is ignored and 24 stays. One that parses but is zero,
    // negative, infinite or NaN stops the run. For example, "abc" keeps 24, while "-25" exits with
    // status 1.
    double fps = 24.0;
    if (const std::optional<QString> fpsText = argValue(QStringLiteral("--fps"), args)) {
        bool ok = false;
        const double parsed = fpsText->toDouble(&ok);
        if (ok) {
            if (!std::isfinite(parsed) || parsed <= 0) {
                logError(QStringLiteral("Invalid frame rate: %1. Use a positive number of frames per second.").arg(*fpsText));
                return 1;
            }
            fps = parsed;
        }
    }

    // The choice order is --engine by name, then --model by raw value, then the default. Only the
    // default can fall back below.
    TranscriptionModelVersion version = TranscriptionModelVersion::speechAnalyzer;
    bool chosen = true;
    if (const std::optional<QString> engine = argValue(QStringLiteral("--engine"), args)) {
        version = engineStringToModelVersion(*engine);
    } else if (const std::optional<QString> model = argValue(QStringLiteral("--model"), args)) {
        // An unknown --model value gives v3 without the warning that an unknown --engine prints.
        version = TranscriptionModelVersions::fromRawValue(*model).value_or(TranscriptionModelVersion::v3);
    } else {
        chosen = false;
    }
    // The default engine is not on every system; without an explicit choice the built-in one runs.
    if (!chosen && !SpeechAnalyzerService::platformAvailable()) {
        version = TranscriptionModelVersion::appleSpeech;
        log(QStringLiteral("speechAnalyzer is not available on this system; using appleSpeech"));
    }

    log(QStringLiteral("Input:    %1").arg(*input));
    log(QStringLiteral("Output:   %1").arg(output));
    log(QStringLiteral("Language:  %1").arg(language));
    log(QStringLiteral("Model:    %1").arg(engineLogName(version)));

    // A folder that is missing would only be found after minutes of transcription.
    if (const std::optional<QString> missing = missingOutputFolder(output)) {
        logError(QStringLiteral("Failed to write transcription JSON: %1").arg(*missing));
        return 1;
    }

    // The whole file is held in memory. When readAudioFile returns nothing, it has already logged
    // the reason.
    const std::optional<QByteArray> audio = readAudioFile(*input);
    if (!audio)
        return 1;
    const QByteArray& audioData = *audio;

    TranscriptionService& service = TranscriptionService::shared();
    log(QStringLiteral("Loading transcription models..."));
    try {
        // catch (...) takes any exception, and TranscriptionError::localizedDescription turns the
        // current one into text.
        TaskWaiter::wait(service.loadModels(version));
    } catch (...) {
        logError(QStringLiteral("Failed to load models: %1")
                     .arg(TranscriptionError::localizedDescription(std::current_exception())));
        return 1;
    }
    log(QStringLiteral("Models loaded successfully"));

    // Without --keywords, or with a file that fails to load, bias stays empty and transcription
    // runs unbiased.
    QStringList bias;
    if (const std::optional<QString> keywordsPath = argValue(QStringLiteral("--keywords"), args)) {
        if (const std::optional<QList<DialogueKeyword>> keywords = readKeywords(*keywordsPath)) {
            bias = contextualStrings(*keywords);
            log(QStringLiteral("Contextual bias: %1 strings from %2 keywords").arg(bias.size()).arg(keywords->size()));
        }
    }

    log(QStringLiteral("Transcribing (this may take several minutes)..."));
    QList<TranscriptionSegment> segments;
    try {
        // Only the file name, not the full path, is passed along with the data. The fixed
        // arguments select sentence segmentation, and the callback logs each progress fraction it
        // receives.
        segments = TaskWaiter::wait(service.transcribeFromData(
            audioData, QFileInfo(*input).fileName(), false, SegmentationMode::sentence, version, language, bias,
            [](double fraction) { log(QStringLiteral("Transcription progress: %1").arg(percent(fraction))); }));
    } catch (...) {
        logError(QStringLiteral("Transcription failed: %1")
                     .arg(TranscriptionError::localizedDescription(std::current_exception())));
        return 1;
    }
    log(QStringLiteral("Transcription complete: %1 segments").arg(segments.size()));

    QString writeError;
    // The segments are written before the captions are derived, so a caption failure still leaves
    // the segment file in place.
    if (!writeOutputFile(output, JsonEncoding::encode(JsonCoding::encodeList(segments)), &writeError)) {
        logError(QStringLiteral("Failed to write transcription JSON: %1").arg(writeError));
        return 1;
    }
    log(QStringLiteral("Transcription segments written to: %1").arg(output));

    // Beside the segments: the output path's folder as given, then "/captions.json".
    const QString captionsPath = QFileInfo(output).path() + QStringLiteral("/captions.json");
    qsizetype captionCount = 0;
    // Caption problems only produce warnings, and the command still ends with status 0.
    // captionCount stays 0 only when the conversion itself threw.
    try {
        const QList<Caption> captions = TranscriptionService::segmentsToCaptions(segments, fps);
        captionCount = captions.size();
        if (writeOutputFile(captionsPath, JsonEncoding::encode(JsonCoding::encodeList(captions)), &writeError))
            log(QStringLiteral("Captions written to: %1").arg(captionsPath));
        else
            klogLine(QStringLiteral("[CLI] WARNING: Failed to write captions.json: %1").arg(writeError), LogLevel::Warning);
    } catch (const std::exception& e) {
        klogLine(QStringLiteral("[CLI] WARNING: Failed to write captions.json: %1").arg(QString::fromUtf8(e.what())),
                 LogLevel::Warning);
    }

    log(QStringLiteral("SUCCESS: Transcription complete (%1 segments, %2 captions)").arg(segments.size()).arg(captionCount));
    return 0;
}

// There are two failure points, open and read. Checking error() after readAll catches a read that
// stopped partway, which would otherwise pass as a shorter file. Each logs its own message and
// returns nothing.
std::optional<QByteArray> CLIAdapter::readAudioFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Failed to read audio file: %1").arg(file.errorString()));
        return std::nullopt;
    }
    const QByteArray audioData = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        logError(QStringLiteral("Failed to read audio file: %1").arg(file.errorString()));
        return std::nullopt;
    }
    log(QStringLiteral("Loaded audio: %1 bytes").arg(audioData.size()));
    return audioData;
}

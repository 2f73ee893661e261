// "--compare-engines <audio_file> [--language <code>]": runs every engine this system offers on the
// same file, one after another, and prints segment count, word count and a text sample of each.
// Exit status 0 when at least one engine gave a result, 1 when none did.
#include "cli/CLIAdapter.h"

#include "transcription/SpeechAnalyzerService.h"
#include "transcription/TranscriptionService.h"

#include "core/ValueFormatter.h"
#include "core/CharacterPrefix.h"
#include "core/Log.h"
#include "core/TaskWaiter.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Pairs the label used in every printed and logged line for an engine with the model version
// passed to both loadModels and transcribeFromData.
struct EngineInfo {
    QString name;
    TranscriptionModelVersion version;
};

// Turns a progress fraction into a whole percentage with a percent sign, for example 0.5 gives
// "50%".
QString percent(double fraction)
{
    return ValueFormatter::fixed(fraction * 100.0, 0) + QLatin1Char('%');
}

}

int CLIAdapter::runCompareEngines(const QStringList& args)
{
    log(QStringLiteral("=== Compare Engines ==="));
    const std::optional<QString> input = positionalArg(QStringLiteral("--compare-engines"), args);
    if (!input) {
        logError(QStringLiteral("Missing input file. Usage: --compare-engines <audio_file> [--language <code>]"));
        return 1;
    }
    if (!QFileInfo(*input).isFile()) {
        logError(QStringLiteral("Input file not found: %1").arg(*input));
        return 1;
    }
    // Without a usable "--language" value the comparison runs in German ("de"); a value beginning
    // with "--" counts as absent under argValue's rule.
    const QString language = argValue(QStringLiteral("--language"), args).value_or(QStringLiteral("de"));
    const QString filename = QFileInfo(*input).fileName();
    log(QStringLiteral("Input:    %1").arg(*input));
    log(QStringLiteral("Language: %1").arg(language));

    // readAudioFile has already logged the reason on failure, so this returns 1 without a further
    // message.
    const std::optional<QByteArray> audio = readAudioFile(*input);
    if (!audio)
        return 1;
    const QByteArray& audioData = *audio;

    // Parakeet and Apple are always tried, and SpeechAnalyzer only where the platform offers it,
    // so the list has two or three entries; its size is the "tried" count in the final messages.
    QList<EngineInfo> engines = { { QStringLiteral("parakeet"), TranscriptionModelVersion::v3 } };
    if (SpeechAnalyzerService::platformAvailable())
        engines.append({ QStringLiteral("speechanalyzer"), TranscriptionModelVersion::speechAnalyzer });
    else
        log(QStringLiteral("SKIP: speechanalyzer (requires macOS 26+)"));
    engines.append({ QStringLiteral("apple"), TranscriptionModelVersion::appleSpeech });

    // The report goes to standard output, while the log lines around it carry the "[CLI]" prefix.
    printStdout(QString());
    printStdout(QStringLiteral("=== Engine Comparison ==="));
    printStdout(QStringLiteral("Audio: ") + filename);
    printStdout(QStringLiteral("Language: ") + language);
    printStdout(QString());

    TranscriptionService& service = TranscriptionService::shared();
    int succeeded = 0;
    for (const EngineInfo& engine : std::as_const(engines)) {
        log(QStringLiteral("--- Running engine: %1 ---").arg(engine.name));
        printStdout(QStringLiteral("--- %1 (%2) ---")
                        .arg(engine.name, TranscriptionModelVersions::displayName(engine.version)));
        try {
            // Each engine loads its own models before transcribing; a failure in either step
            // throws into the catch below, so only that engine is marked failed and the loop goes
            // on.
            TaskWaiter::wait(service.loadModels(engine.version));
            // The progress callback captures its own copy of the name.
            const QString name = engine.name;
            const QList<TranscriptionSegment> segments = TaskWaiter::wait(service.transcribeFromData(
                audioData, filename, false, SegmentationMode::sentence, engine.version, language, {},
                [name](double fraction) { log(QStringLiteral("[%1] progress: %2").arg(name, percent(fraction))); }));
            QStringList texts;
            for (const TranscriptionSegment& segment : segments)
                texts.append(segment.text);
            const QString joined = texts.join(QLatin1Char(' '));
            // Words are counted by splitting the joined text at single spaces and skipping empty
            // pieces, so "Hallo  Welt" counts 2.
            const qsizetype words = joined.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
            printStdout(QStringLiteral("  Segments: %1").arg(segments.size()));
            printStdout(QStringLiteral("  Words:    %1").arg(words));
            // The sample is at most the first 200 characters, and "..." is appended even when the
            // text is shorter.
            printStdout(QStringLiteral("  Sample:   ") + characterPrefix(joined, 200) + QStringLiteral("..."));
            printStdout(QString());
            log(QStringLiteral("[%1] Done: %2 segments, %3 words").arg(engine.name).arg(segments.size()).arg(words));
            ++succeeded;
        } catch (...) {
            const QString description = TranscriptionError::localizedDescription(std::current_exception());
            printStdout(QStringLiteral("  ERROR: ") + description);
            printStdout(QString());
            // This goes through klogLine rather than logError so the engine name sits inside the
            // error line.
            klogLine(QStringLiteral("[CLI] [%1] ERROR: %2").arg(engine.name, description), LogLevel::Error);
        }
    }

    printStdout(QStringLiteral("=== Comparison Complete ==="));
    // Nothing to compare when every engine failed: that is a failed run.
    if (succeeded == 0) {
        logError(QStringLiteral("No engine produced a result (%1 tried)").arg(engines.size()));
        return 1;
    }
    log(QStringLiteral("SUCCESS: Engine comparison complete (%1 of %2 engines gave a result)").arg(succeeded).arg(engines.size()));
    return 0;
}

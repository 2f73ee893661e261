// "--extract-audio <autosequence.fcpxml> [--output <audio.wav>]": renders the audio of an
// assembled sequence's timeline to a 48 kHz 16-bit stereo WAV file, after switching off the
// audio of the connected (non-primary) sync-clips and mc-clips.
#include "cli/CLIAdapter.h"

#include "audio/FCPXMLAudioExporter.h"

#include "core/ValueFormatter.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

int CLIAdapter::runExtractAudio(const QStringList& args)
{
    log(QStringLiteral("=== Extract Audio ==="));
    const std::optional<QString> input = positionalArg(QStringLiteral("--extract-audio"), args);
    if (!input) {
        logError(QStringLiteral("Missing input file. Usage: --extract-audio <autosequence.fcpxml> [--output <audio.wav>]"));
        return 1;
    }
    if (!QFileInfo(*input).isFile()) {
        logError(QStringLiteral("Input file not found: %1").arg(*input));
        return 1;
    }
    // Without "--output", the WAV file sits next to the input: "scene.fcpxml" gives
    // "scene_audio.wav".
    const QString output = argValue(QStringLiteral("--output"), args)
                               .value_or(derivedOutputPath(*input, QStringLiteral(".fcpxml"), QStringLiteral("_audio.wav")));
    log(QStringLiteral("Input:  %1").arg(*input));
    log(QStringLiteral("Output: %1").arg(output));
    // A missing output folder is reported before the input is read or any audio is rendered.
    if (const std::optional<QString> missing = missingOutputFolder(output)) {
        logError(QStringLiteral("Audio export failed: %1").arg(*missing));
        return 1;
    }

    QFile file(*input);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("Failed to read input file: %1").arg(file.errorString()));
        return 1;
    }
    // No byte-order-mark flag is set here; invalid UTF-8 makes the run fail instead of being
    // replaced.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.readAll());
    if (decoder.hasError()) {
        logError(QStringLiteral("Failed to read input file: The file is not valid UTF-8 text"));
        return 1;
    }

    // The export works on the edited text only; the input file on disk is left unchanged.
    const QString sequence = disableAudioOnNonPrimaryClips(text);
    const FCPXMLAudioExporter::ExportResult result = FCPXMLAudioExporter::shared().exportAudio(sequence, output);
    // Success needs both the success flag and an output location; otherwise the exporter's
    // message, or "Unknown error", is logged.
    if (result.success && result.outputURL) {
        log(QStringLiteral("SUCCESS: Audio exported to %1").arg(*result.outputURL));
        log(QStringLiteral("Duration: %1 seconds, Clips: %2").arg(ValueFormatter::fixed(result.duration, 1)).arg(result.clipCount));
        return 0;
    }
    logError(QStringLiteral("Audio export failed: %1").arg(result.errorMessage.value_or(QStringLiteral("Unknown error"))));
    return 1;
}

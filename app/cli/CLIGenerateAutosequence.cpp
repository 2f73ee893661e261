// "--generate-autosequence <input.fcpxml|input.fcpxmld> [--output <output.fcpxml>] [--remove-gaps]
// [--fixed-tc]": builds the assembled sequence of takes and writes it as FCPXML.
#include "cli/CLIAdapter.h"

#include "export/AutoSequenceGenerator.h"

#include "core/StdoutDocument.h"

#include <QFileInfo>

#include <exception>
#include <optional>

int CLIAdapter::runGenerateAutosequence(const QStringList& args)
{
    // With the document on standard output, everything else printed goes to standard error.
    std::optional<StdoutDocument> document;
    // argValue is looked up twice: first to see whether --output is given at all, then to ask
    // whether it names standard output. The optional is destroyed only at return, so the
    // StdoutDocument's effect covers every later line printed here.
    if (argValue(QStringLiteral("--output"), args) && writesToStdout(argValue(QStringLiteral("--output"), args)))
        document.emplace();
    log(QStringLiteral("=== Generate Autosequence ==="));
    const std::optional<QString> input = positionalArg(QStringLiteral("--generate-autosequence"), args);
    if (!input) {
        logError(QStringLiteral("Missing input file. Usage: --generate-autosequence <input.fcpxml>"));
        return 1;
    }
    // A bundle is a folder: any existing entry is accepted here.
    if (!QFileInfo::exists(*input)) {
        logError(QStringLiteral("Input file not found: %1").arg(*input));
        return 1;
    }
    // value_or takes its argument eagerly, so the derived fallback path is computed even when
    // --output is given.
    const QString output = argValue(QStringLiteral("--output"), args)
                               .value_or(derivedOutputPath(*input, QStringLiteral(".fcpxml"),
                                                           QStringLiteral("_autosequence.fcpxml")));
    const bool removeGaps = hasFlag(QStringLiteral("--remove-gaps"), args);
    const bool fixedTC = hasFlag(QStringLiteral("--fixed-tc"), args);
    log(QStringLiteral("Input:  %1").arg(*input));
    log(QStringLiteral("Output: %1").arg(output));
    log(QStringLiteral("Options: removeGaps=%1, fixedTC=%2").arg(int(removeGaps)).arg(int(fixedTC)));
    // The input is read, never written.
    if (sameFile(output, *input)) {
        logError(QStringLiteral("The output %1 would overwrite an input file; choose another --output").arg(output));
        return 1;
    }
    // Only the literal path /dev/stdout skips the folder check. The check runs before generation,
    // so a bad path fails before any work is done.
    if (output != QStringLiteral("/dev/stdout")) {
        if (const std::optional<QString> missing = missingOutputFolder(output)) {
            logError(QStringLiteral("Failed to write output to %1: %2").arg(output, *missing));
            return 1;
        }
    }

    QString text;
    try {
        // The last argument is left empty. Any std::exception from generation, together with its
        // message, becomes status 1.
        text = AutoSequenceGenerator::shared().generateAutosequence(*input, removeGaps, fixedTC, std::nullopt);
    } catch (const std::exception& error) {
        logError(QStringLiteral("Autosequence generation failed: %1").arg(QString::fromUtf8(error.what())));
        return 1;
    }
    // The logged size is the UTF-8 byte count, not the number of characters.
    log(QStringLiteral("Autosequence generated (%1 bytes)").arg(text.toUtf8().size()));
    // A false return from writeOutput ends with status 1, and this function adds no message of its
    // own.
    if (!writeOutput(text, output))
        return 1;
    log(QStringLiteral("SUCCESS: Autosequence written to %1").arg(output));
    return 0;
}

// "--generate-keywords <source_event.fcpxml> [--autosequence <autosequence.fcpxml>] [--keywords
// <keywords.json>] [--handle-start <frames>] [--handle-end <frames>] [--output <output.fcpxml>]":
// turns match results placed on an autosequence into per-clip edits and writes them as keywords
// onto the clips of the same names in the source event.
#include "cli/CLIAdapter.h"

#include "export/CaptionGenerator.h"
#include "export/KeywordExporter.h"
#include "model/JsonCoding.h"

#include "core/JsonEncoding.h"
#include "core/StdoutDocument.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

// Carries the message for an input that cannot be read or decoded. The readers below throw it, and
// runGenerateKeywords catches it, logs the message and returns status 1.
struct InputFailure {
    QString message;
};

// Reads the whole file at once. A failure to open becomes an InputFailure naming the path and the
// system's reason.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InputFailure {QStringLiteral("Could not read %1: %2").arg(path, file.errorString())};
    return file.readAll();
}

QString readUtf8(const QString& path)
{
    const QByteArray bytes = readBytes(path);
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Decoding is strict: if the decoder had to substitute anything for invalid bytes, the whole
    // file is rejected rather than used with replacement characters.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw InputFailure {QStringLiteral("%1 is not UTF-8 text").arg(path)};
    return text;
}

// Two failure stages give two messages: malformed JSON, reported with the parser's text, and JSON
// whose shape does not fit a list of T. JsonDecodingError is translated, so callers only ever
// handle InputFailure.
template <typename T>
QList<T> readJsonList(const QString& path)
{
    QString error;
    const std::optional<QJsonValue> json = JsonEncoding::decode(readBytes(path), &error);
    if (!json)
        throw InputFailure {QStringLiteral("%1 is not valid JSON: %2").arg(path, error)};
    try {
        return JsonCoding::decodeList<T>(*json);
    } catch (const JsonDecodingError& decoding) {
        throw InputFailure {QStringLiteral("%1 could not be decoded: %2").arg(path, decoding.message())};
    }
}

// A decimal integer with an optional sign; anything else (or out of range) is 0.
int handleFrames(const std::optional<QString>& value)
{
    // The pattern admits only an optional sign followed by digits. For example, "-3" gives -3,
    // while "3f" or "" gives 0. The ok flag then catches digit strings too large for int, such as
    // "99999999999", which also give 0.
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    if (!value || !integer.match(*value).hasMatch())
        return 0;
    bool ok = false;
    const int frames = value->toInt(&ok);
    return ok ? frames : 0;
}

}   // namespace

int CLIAdapter::runGenerateKeywords(const QStringList& args)
{
    // With the document on standard output, everything else printed goes to standard error.
    std::optional<StdoutDocument> document;
    if (argValue(QStringLiteral("--output"), args) && writesToStdout(argValue(QStringLiteral("--output"), args)))
        document.emplace();
    log(QStringLiteral("=== Generate Keywords (Direct Export) ==="));
    const std::optional<QString> source = positionalArg(QStringLiteral("--generate-keywords"), args);
    if (!source) {
        logError(QStringLiteral("Missing source event FCPXML. Usage: --generate-keywords <source_event.fcpxml> "
                                "[--autosequence <autosequence.fcpxml>]"));
        return 1;
    }
    if (!QFileInfo::exists(*source)) {
        logError(QStringLiteral("Source event file not found: %1").arg(*source));
        return 1;
    }
    // Data files that are not named on the command line are searched for relative to the source
    // event's folder.
    const QString folder = QFileInfo(*source).path();
    // An explicit --autosequence wins even when that file is missing. It then fails the isFile
    // check below instead of falling back to the search.
    const std::optional<QString> autosequence = argValue(QStringLiteral("--autosequence"), args)
        ? argValue(QStringLiteral("--autosequence"), args)
        : findDataFile(QStringLiteral("autosequence.fcpxml"), folder);
    if (!autosequence || !QFileInfo(*autosequence).isFile()) {
        logError(QStringLiteral("autosequence.fcpxml not found. Pass --autosequence <path>"));
        return 1;
    }
    // match_results.json has no command-line option and is only found by search.
    const std::optional<QString> matchResultsPath = findDataFile(QStringLiteral("match_results.json"), folder);
    if (!matchResultsPath) {
        logError(QStringLiteral("match_results.json not found in %1").arg(dataFilePlaces(folder)));
        return 1;
    }
    const QString output = argValue(QStringLiteral("--output"), args)
                               .value_or(derivedOutputPath(*source, QStringLiteral(".fcpxml"),
                                                           QStringLiteral("_keywords.fcpxml")));
    // The source event is read, never written.
    if (sameFile(output, *source) || sameFile(output, *autosequence)) {
        logError(QStringLiteral("The output %1 would overwrite an input file; choose another --output").arg(output));
        return 1;
    }
    if (output != QStringLiteral("/dev/stdout")) {
        if (const std::optional<QString> missing = missingOutputFolder(output)) {
            logError(QStringLiteral("Failed to write output to %1: %2").arg(output, *missing));
            return 1;
        }
    }
    // Handles are parsed only after the path checks pass. Any malformed value silently becomes 0
    // frames.
    const int handleStart = handleFrames(argValue(QStringLiteral("--handle-start"), args));
    const int handleEnd = handleFrames(argValue(QStringLiteral("--handle-end"), args));

    log(QStringLiteral("Source event:   %1").arg(*source));
    log(QStringLiteral("Autosequence:   %1").arg(*autosequence));
    log(QStringLiteral("Match results:  %1").arg(*matchResultsPath));
    log(QStringLiteral("Output:         %1").arg(output));
    log(QStringLiteral("Handles:        start=%1 end=%2 frames").arg(handleStart).arg(handleEnd));

    QString sourceText;
    QString autosequenceText;
    QList<MatchResult> matchResults;
    // All three inputs are read before any processing starts. The first failure ends the run with
    // its message.
    try {
        sourceText = readUtf8(*source);
        autosequenceText = readUtf8(*autosequence);
        matchResults = readJsonList<MatchResult>(*matchResultsPath);
    } catch (const InputFailure& failure) {
        logError(failure.message);
        return 1;
    }
    log(QStringLiteral("Loaded %1 match results").arg(matchResults.size()));

    // Without the script lines every keyword would read "? ?": refuse instead of exporting that.
    const std::optional<QString> keywordsPath = argValue(QStringLiteral("--keywords"), args)
        ? argValue(QStringLiteral("--keywords"), args)
        : findDataFile(QStringLiteral("keywords.json"), folder);
    if (!keywordsPath || !QFileInfo(*keywordsPath).isFile()) {
        logError(QStringLiteral("no keywords.json (--keywords <path> or %1/keywords.json). Pass the keywords used "
                                "for --match.")
                     .arg(folder));
        return 1;
    }
    KeywordStore store;
    try {
        // When two lines share an id, the first one read is kept and later ones are ignored.
        for (const DialogueKeyword& line : readJsonList<DialogueKeyword>(*keywordsPath)) {
            if (!store.contains(line.id))
                store.insert(line.id, line);
        }
    } catch (const InputFailure& failure) {
        logError(failure.message);
        return 1;
    }
    // Counts the match results whose keywordId is in the store. For example, 40 results with 0
    // hits stop the run below, while 40 results with 1 hit go on.
    const qsizetype resolvable = std::count_if(matchResults.begin(), matchResults.end(),
                                               [&](const MatchResult& r) { return store.contains(r.keywordId); });
    log(QStringLiteral("keywordStore: %1 keywords; %2/%3 match results resolvable")
            .arg(store.size())
            .arg(resolvable)
            .arg(matchResults.size()));
    // An empty match list is not treated as an error. It logs 0/0 and continues to the export.
    if (resolvable == 0 && !matchResults.isEmpty()) {
        logError(QStringLiteral("0 match results resolve against keywords.json — UUID mismatch (different parse "
                                "run?). Pass the keywords used for --match."));
        return 1;
    }

    // The same frame rate, detected from the autosequence text, feeds both the edit conversion and
    // the export.
    const double frameRate = CaptionGenerator::detectFrameRate(autosequenceText);
    const TimelineEditsMap edits =
        KeywordExporter::timelineEditsFromMatchResults(matchResults, autosequenceText, frameRate);
    // Apart from the two handles taken from the command line, the options are fixed:
    // includeZusatztitel and includeActionCut are on, and rejected takes outside the action cut
    // are left out.
    KeywordExporter::Options options;
    options.handleStartFrames = handleStart;
    options.handleEndFrames = handleEnd;
    options.includeZusatztitel = true;
    options.includeActionCut = true;
    options.includeRejectedOutsideActionCut = false;
    KeywordExporter::ExportResult result;
    try {
        // The last argument is left empty. Any std::exception becomes status 1, logged with its
        // message.
        result = KeywordExporter::exportKeywordsToEvent(sourceText, autosequenceText, edits, store, options, frameRate,
                                                        std::nullopt);
    } catch (const std::exception& error) {
        logError(QString::fromUtf8(error.what()));
        return 1;
    }
    log(QStringLiteral("Exported %1 keywords to %2 clips").arg(result.keywordCount).arg(result.clipCount));
    // The XML is written only after a successful export, so a failed export never creates the
    // output file.
    if (!writeOutput(result.xml, output))
        return 1;
    log(QStringLiteral("SUCCESS: Keywords written to %1").arg(output));
    return 0;
}

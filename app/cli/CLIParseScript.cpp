// "--parse-script <script.pdf|script.txt> [--scene <number>] [--output <keywords.json>]": parses a
// screenplay into numbered dialogue lines and writes them as a JSON array of script lines.
#include "cli/CLIAdapter.h"

#include "model/JsonCoding.h"

#include "script/ScriptParser.h"

#include "core/JsonEncoding.h"
#include "core/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringDecoder>

#include <algorithm>

namespace {

// A file is read as a PDF when it carries the PDF header, or when its name says PDF (it then
// fails as a PDF that cannot be opened); anything else is script text.
bool isPDFInput(const QString& path)
{
    QFile file(path);
    // Only the first 1024 bytes are searched, so the header may follow some leading bytes. A file
    // that cannot be opened falls through to the name test.
    if (file.open(QIODevice::ReadOnly) && file.read(1024).contains("%PDF-"))
        return true;
    return QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

// Carries failures raised by this file's own checks. It is caught next to ParserError in
// runParseScript and logged the same way.
struct ParseFailure {
    QString message;
};

QString readScriptText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ParseFailure { QStringLiteral("Could not read the script file: %1").arg(file.errorString()) };
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // Invalid UTF-8 is rejected rather than kept with replacement characters.
    if (decoder.hasError())
        throw ParseFailure { QStringLiteral("The script file is neither a PDF nor UTF-8 text") };
    // A leading byte-order mark is dropped so that it does not become part of the first parsed
    // line.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// Takes its list by value, sorts it and removes adjacent duplicates. For example, ["12", "3",
// "12"] gives "12, 3", because the order is by string, not by number.
QString sortedDistinct(QStringList values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values.join(QStringLiteral(", "));
}

}   // namespace

int CLIAdapter::runParseScript(const QStringList& args)
{
    log(QStringLiteral("=== Parse Script ==="));
    const std::optional<QString> input = positionalArg(QStringLiteral("--parse-script"), args);
    if (!input) {
        logError(QStringLiteral("Missing input file. Usage: --parse-script <script.pdf> [--scene <number>] [--output <keywords.json>]"));
        return 1;
    }
    if (!QFileInfo(*input).isFile()) {
        logError(QStringLiteral("Input file not found: %1").arg(*input));
        return 1;
    }
    const bool pdf = isPDFInput(*input);
    // The extension to replace follows the detected type, not the file's actual suffix.
    const QString output = argValue(QStringLiteral("--output"), args)
                               .value_or(pdf ? derivedOutputPath(*input, QStringLiteral(".pdf"), QStringLiteral("_keywords.json"))
                                             : derivedOutputPath(*input, QStringLiteral(".txt"), QStringLiteral("_keywords.json")));
    const std::optional<QString> scene = argValue(QStringLiteral("--scene"), args);
    log(QStringLiteral("Input:  %1").arg(*input));
    log(QStringLiteral("Output: %1").arg(output));
    if (scene)
        log(QStringLiteral("Scene:  %1").arg(*scene));

    QList<DialogueKeyword> lines;
    try {
        const ScriptParser& parser = ScriptParser::shared();
        // The PDF path hands the scene filter to the parser itself. The text path parses
        // everything and restricts the result afterwards.
        if (pdf) {
            ScriptParser::PDFStatistics statistics;
            lines = parser.parsePDF(*input, scene, {}, &statistics);
            // Without this check, a PDF with no text layer would succeed with zero lines.
            if (!statistics.hasText)
                throw ParseFailure { QStringLiteral("The PDF contains no text (a scan without a text layer?)") };
        } else {
            const QString text = readScriptText(*input);
            if (text.trimmed().isEmpty())
                throw ParseFailure { QStringLiteral("The script file is empty") };
            lines = parser.parseScriptText(text);
            if (scene)
                lines = ScriptParser::restrict(lines, QSet<QString> { *scene }, {});
        }
    } catch (const ParserError& error) {
        logError(QStringLiteral("Script parsing failed: %1").arg(error.errorDescription()));
        return 1;
    } catch (const ParseFailure& failure) {
        logError(QStringLiteral("Script parsing failed: %1").arg(failure.message));
        return 1;
    }
    log(QStringLiteral("Parsed %1 keywords").arg(lines.size()));

    const QByteArray bytes = JsonEncoding::encode(JsonCoding::encodeList(lines));
    // Standard output is written directly, so the whole-or-nothing guarantee below applies only to
    // real files.
    if (output == QStringLiteral("/dev/stdout")) {
        printStdout(QString::fromUtf8(bytes));
    } else {
        // Written whole or not at all: a failed write leaves no partial file behind.
        QString error;
        if (!writeOutputFile(output, bytes, &error)) {
            logError(QStringLiteral("Script parsing failed: %1").arg(error));
            return 1;
        }
    }
    log(QStringLiteral("SUCCESS: Keywords written to %1").arg(output));

    // The summary is built after the write. Lines without a scene number add nothing to the scene
    // list, but every line adds its character, even an empty one.
    QStringList scenes;
    QStringList characters;
    for (const DialogueKeyword& line : std::as_const(lines)) {
        if (line.sceneNumber)
            scenes.append(*line.sceneNumber);
        characters.append(line.character);
    }
    log(QStringLiteral("Scenes: %1").arg(sortedDistinct(scenes)));
    log(QStringLiteral("Characters: %1").arg(sortedDistinct(characters)));
    return 0;
}

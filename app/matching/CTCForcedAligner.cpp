/*
 * Implements the forced-aligner bridge. The error factories give each CTCError a kind and a
 * message. AlignmentResult::fromJson decodes the script's result strictly, through helpers that
 * throw decodingFailed naming the key and where it sits. align checks that the interpreter and
 * script exist and writes the lines to a UUID-named temporary file. It then runs the child with
 * four arguments, waits with a time limit, checks the exit, and decodes the result file. A
 * TemporaryFiles guard removes both files whether align returns or throws.
 */
#include "matching/CTCForcedAligner.h"

#include "model/JsonCoding.h"
#include "matching/MatcherTunables.h"

#include "core/AppPaths.h"
#include "core/JsonEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QProcess>
#include <QStringDecoder>
#include <QUuid>

// ---------------------------------------------------------------------------------------------
// Errors

CTCForcedAligner::CTCError::CTCError(Kind kind, const QString& description, int status)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_status(status)
{
}

CTCForcedAligner::CTCError CTCForcedAligner::CTCError::scriptNotFound(const QString& path)
{
    return CTCError(Kind::scriptNotFound, QStringLiteral("CTC script not found at ") + path);
}

CTCForcedAligner::CTCError CTCForcedAligner::CTCError::venvNotFound(const QString& folder)
{
    // The folder fills all three %1 places, so the message shows a full command for that exact
    // path.
    return CTCError(Kind::venvNotFound,
                    QStringLiteral("Python venv missing at %1 — create with `python3 -m venv %1 && %1/bin/pip install "
                                   "onnxruntime ctc-forced-aligner`")
                        .arg(folder));
}

CTCForcedAligner::CTCError CTCForcedAligner::CTCError::processFailed(int status, const QString& message)
{
    // Only this factory stores a status; every other kind keeps the default 0. A status of -1
    // stands for a crash (see align).
    return CTCError(Kind::processFailed, QStringLiteral("CTC process exit %1: %2").arg(status).arg(message), status);
}

CTCForcedAligner::CTCError CTCForcedAligner::CTCError::decodingFailed(const QString& message)
{
    return CTCError(Kind::decodingFailed, QStringLiteral("Failed to decode CTC output: ") + message);
}

CTCForcedAligner::CTCError CTCForcedAligner::CTCError::processStartFailed(const QString& message)
{
    return CTCError(Kind::processStartFailed, QStringLiteral("CTC process could not start: ") + message);
}

CTCForcedAligner::CTCError CTCForcedAligner::CTCError::timedOut(int seconds)
{
    return CTCError(Kind::timedOut, QStringLiteral("CTC process did not finish within %1 s and was stopped").arg(seconds));
}

CTCForcedAligner::CTCError CTCForcedAligner::CTCError::fileError(const QString& message)
{
    // The message is kept as given; align builds it from the path and QFile's error text.
    return CTCError(Kind::fileError, message);
}

// ---------------------------------------------------------------------------------------------
// Records

QJsonObject CTCForcedAligner::KeywordAlignment::toJson() const
{
    // These keys are the ones fromJson requires, so toJson followed by fromJson gives back an
    // equal record.
    return QJsonObject{
        {QStringLiteral("keyword_number"), keyword_number}, {QStringLiteral("keyword_text"), keyword_text},
        {QStringLiteral("start_time"), start_time},         {QStringLiteral("end_time"), end_time},
        {QStringLiteral("confidence"), confidence},
    };
}

QJsonObject CTCForcedAligner::AlignmentResult::toJson() const
{
    const QJsonArray list = JsonCoding::encodeList(keywords);
    return QJsonObject{
        {QStringLiteral("processing_time"), processing_time},
        {QStringLiteral("audio_duration"), audio_duration},
        {QStringLiteral("total_words_aligned"), total_words_aligned},
        {QStringLiteral("keywords"), list},
    };
}

namespace {

// A key that is present with a JSON null is still returned here; the typed helpers below then
// reject it. A missing key produces, for example, "No value for key "start_time" at keywords[2]".
QJsonValue required(const QJsonObject& object, const QString& key, const QString& path)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        throw CTCForcedAligner::CTCError::decodingFailed(QStringLiteral("No value for key \"%1\" at %2").arg(key, path));
    return *it;
}

double requiredDouble(const QJsonObject& object, const QString& key, const QString& path)
{
    const QJsonValue value = required(object, key, path);
    if (!value.isDouble())
        throw CTCForcedAligner::CTCError::decodingFailed(
            QStringLiteral("Expected a number for key \"%1\" at %2").arg(key, path));
    return value.toDouble();
}

qint64 requiredInteger(const QJsonObject& object, const QString& key, const QString& path)
{
    const double value = requiredDouble(object, key, path);
    // JSON numbers arrive as doubles, so only whole values up to 9e15 in size are accepted, which
    // stays below 2^53 where every integer is exact. For example, 12.0 gives 12, while 12.5 and
    // 1e16 both throw.
    if (value != std::floor(value) || std::abs(value) > 9.0e15)
        throw CTCForcedAligner::CTCError::decodingFailed(
            QStringLiteral("Expected an integer for key \"%1\" at %2").arg(key, path));
    return qint64(value);
}

QString requiredString(const QJsonObject& object, const QString& key, const QString& path)
{
    const QJsonValue value = required(object, key, path);
    if (!value.isString())
        throw CTCForcedAligner::CTCError::decodingFailed(
            QStringLiteral("Expected a string for key \"%1\" at %2").arg(key, path));
    return value.toString();
}

}

CTCForcedAligner::AlignmentResult CTCForcedAligner::AlignmentResult::fromJson(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Syntax errors report Qt's reason and the byte offset at which parsing stopped.
    if (parseError.error != QJsonParseError::NoError)
        throw CTCError::decodingFailed(QStringLiteral("The data is not valid JSON (%1 at offset %2)")
                                           .arg(parseError.errorString())
                                           .arg(parseError.offset));
    // A valid document whose top level is an array or a scalar is rejected here.
    if (!document.isObject())
        throw CTCError::decodingFailed(QStringLiteral("Expected an object at the top level"));
    const QJsonObject object = document.object();
    const QString top = QStringLiteral("the top level");

    AlignmentResult result;
    result.processing_time = requiredDouble(object, QStringLiteral("processing_time"), top);
    result.audio_duration = requiredDouble(object, QStringLiteral("audio_duration"), top);
    result.total_words_aligned = requiredInteger(object, QStringLiteral("total_words_aligned"), top);
    // The first failing key aborts the whole decode, so no partial result is ever returned. An
    // empty array is accepted and yields no keywords.
    const QJsonValue list = required(object, QStringLiteral("keywords"), top);
    if (!list.isArray())
        throw CTCError::decodingFailed(QStringLiteral("Expected an array for key \"keywords\" at the top level"));
    const QJsonArray entries = list.toArray();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The path names the entry in messages, for example "keywords[3]".
        const QString path = QStringLiteral("keywords[%1]").arg(i);
        if (!entries[i].isObject())
            throw CTCError::decodingFailed(QStringLiteral("Expected an object at ") + path);
        const QJsonObject entry = entries[i].toObject();
        KeywordAlignment alignment;
        alignment.keyword_number = requiredInteger(entry, QStringLiteral("keyword_number"), path);
        alignment.keyword_text = requiredString(entry, QStringLiteral("keyword_text"), path);
        alignment.start_time = requiredDouble(entry, QStringLiteral("start_time"), path);
        alignment.end_time = requiredDouble(entry, QStringLiteral("end_time"), path);
        alignment.confidence = requiredDouble(entry, QStringLiteral("confidence"), path);
        result.keywords.append(alignment);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Configuration

CTCForcedAligner::Config CTCForcedAligner::Config::fromEnvironment()
{
    Config config;
    // Only the two paths come from MatcherTunables; timeoutSeconds keeps its default of 1800.
    config.pythonPath = MatcherTunables::ctcPythonPath();
    config.scriptPath = MatcherTunables::ctcScriptPath();
    return config;
}

QString CTCForcedAligner::Config::environmentFolder() const
{
    // Worked out on the text: the folders need not exist.
    const QString folder = QFileInfo(pythonPath).path();
    // For example, "/opt/ctc_env/bin/python" has the folder "/opt/ctc_env/bin", whose last part is
    // "bin", so the result is "/opt/ctc_env". For "/usr/local/python3" the result is "/usr/local".
    if (QFileInfo(folder).fileName() == QLatin1String("bin"))
        return QFileInfo(folder).path();
    return folder;
}

// ---------------------------------------------------------------------------------------------
// The call

namespace {

// Removes the temporary files whatever way the call ends.
struct TemporaryFiles {
    QStringList paths;
    ~TemporaryFiles()
    {
        // Removing a file that was never created fails quietly, so the result path can be listed
        // before the child writes it.
        for (const QString& path : paths)
            QFile::remove(path);
    }
};

QString stderrText(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    // Output that is not valid UTF-8 is replaced by a placeholder rather than shown half-decoded.
    if (decoder.hasError())
        return QStringLiteral("<no stderr>");
    return text;
}

}

CTCForcedAligner::AlignmentResult CTCForcedAligner::align(const QString& audioPath,
                                                          const QList<DialogueKeyword>& keywords, const Config& config)
{
    // The interpreter is checked before the script, so a setup missing both reports the venv.
    // isFile also rejects directories.
    if (config.pythonPath.isEmpty() || !QFileInfo(config.pythonPath).isFile())
        throw CTCError::venvNotFound(config.environmentFolder());
    if (config.scriptPath.isEmpty() || !QFileInfo(config.scriptPath).isFile())
        throw CTCError::scriptNotFound(config.scriptPath.isEmpty() ? QStringLiteral("ctc_align.py") : config.scriptPath);

    QJsonArray lines;
    for (const DialogueKeyword& keyword : keywords) {
        // Keywords go out in list order, each with only its number, dialogue and character.
        lines.append(QJsonObject{
            {QStringLiteral("number"), keyword.number},
            {QStringLiteral("dialogue"), keyword.dialogue},
            {QStringLiteral("character"), keyword.character},
        });
    }

    const QString folder = AppPaths::privateTempFolder();
    // Each file gets its own UUID, so calls running at the same time never share a file. NewOnly
    // makes open fail instead of overwriting an existing file.
    const QString linesPath = QDir(folder).filePath(
        QStringLiteral("ctc_keywords_%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    const QString resultPath = QDir(folder).filePath(
        QStringLiteral("ctc_results_%1.json").arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));

    TemporaryFiles cleanup;
    {
        QFile file(linesPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw CTCError::fileError(QStringLiteral("Could not write %1: %2").arg(linesPath, file.errorString()));
        // Paths are registered only after open succeeds. The result path is registered here too,
        // so the child's output is removed after it has been read.
        cleanup.paths << linesPath << resultPath;
        const QByteArray bytes = JsonEncoding::encode(lines);
        // A short write throws. The enclosing braces close the file, which flushes it before the
        // child starts.
        if (file.write(bytes) != bytes.size())
            throw CTCError::fileError(QStringLiteral("Could not write %1: %2").arg(linesPath, file.errorString()));
    }

    QProcess process;
    process.setProgram(config.pythonPath);
    // The arguments reach the interpreter directly, so paths with spaces need no quoting.
    process.setArguments({config.scriptPath, audioPath, linesPath, resultPath});
    // Standard output is never used: discard it so a chatty child cannot fill the pipe.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    // The child gets 30 s to start; a missing interpreter or a start failure surfaces here.
    if (!process.waitForStarted(30000))
        throw CTCError::processStartFailed(process.errorString());

    // A value of 0 or less becomes -1, which waits without limit. The default of 1800 s gives
    // 1,800,000 ms.
    const int timeoutMs = config.timeoutSeconds > 0 ? config.timeoutSeconds * 1000 : -1;
    // waitForFinished keeps reading standard error into the process's buffer while it waits.
    if (!process.waitForFinished(timeoutMs)) {
        // The child is killed and given 5 s to be reaped before the throw. The temporary files are
        // then removed as the exception unwinds.
        process.kill();
        process.waitForFinished(5000);
        throw CTCError::timedOut(config.timeoutSeconds);
    }

    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // A crash reports status -1; a normal exit with a nonzero code reports that code.
        const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        throw CTCError::processFailed(status, stderrText(process.readAllStandardError()));
    }

    QFile result(resultPath);
    // A child that exits with 0 but writes no file is reported as a decoding failure.
    if (!result.open(QIODevice::ReadOnly))
        throw CTCError::decodingFailed(QStringLiteral("No output file at ") + resultPath);
    const QByteArray bytes = result.readAll();
    result.close();
    return AlignmentResult::fromJson(bytes);
}

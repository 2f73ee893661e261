/*
 * Stores and reads recogniser transcripts as JSON files named by the audio's content hash, engine
 * and bias state. A caller builds the name with fileName, joins it to folder, tries load and, on a
 * miss, transcribes and calls store with the same path.
 */
#include "evaluation/EvaluationTranscriptCache.h"

#include "core/AppPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

QString EvaluationTranscriptCache::folder()
{
    const QString path = AppPaths::privateTempPath(QStringLiteral("QXR_transcript_cache"));
    // The folder is created on every call, so a caller can write into the returned path at once.
    QDir().mkpath(path);
    return path;
}

std::optional<QString> EvaluationTranscriptCache::contentKey(const QString& audioPath)
{
    QFile file(audioPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The whole audio file is streamed through the hash, so the cost grows with the audio's size.
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex());
}

std::optional<QString> EvaluationTranscriptCache::fileName(const QString& audioPath, const QString& engine, bool biased)
{
    const std::optional<QString> key = contentKey(audioPath);
    if (!key)
        return std::nullopt;
    return QStringLiteral("qxr_") + *key + QLatin1Char('_') + engine + (biased ? QStringLiteral("_biased") : QString())
        + QStringLiteral(".json");
}

std::optional<QList<TranscriptionSegment>> EvaluationTranscriptCache::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<TranscriptionSegment> segments;
    try {
        for (const QJsonValue& value : document.array())
            segments.append(TranscriptionSegment::fromJson(value));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // An empty list counts as a miss, so a stored empty transcript makes the caller transcribe
    // again.
    if (segments.isEmpty())
        return std::nullopt;
    return segments;
}

bool EvaluationTranscriptCache::store(const QString& path, const QList<TranscriptionSegment>& segments)
{
    QJsonArray array;
    for (const TranscriptionSegment& segment : segments)
        array.append(segment.toJson());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier entry intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Compact));
    return file.commit();
}

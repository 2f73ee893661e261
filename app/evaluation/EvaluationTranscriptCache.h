#pragma once
// The transcript cache of the end-to-end evaluation: one file per audio content, engine and bias
// state, so repeated runs on the same scene skip the recogniser. The key is the SHA-256 of the
// audio file's bytes: a file of the same size with other content never answers from the cache.
#include "model/TranscriptionSegment.h"

#include <QList>
#include <QString>
#include <optional>

class EvaluationTranscriptCache {
public:
    // "<private temporary folder>/QXR_transcript_cache".
    static QString folder();
    // The hex SHA-256 of the file's bytes; none when it cannot be read.
    static std::optional<QString> contentKey(const QString& audioPath);
    // "qxr_<sha-256>_<engine>[_biased].json"; none when the audio cannot be read.
    static std::optional<QString> fileName(const QString& audioPath, const QString& engine, bool biased);
    // The stored segments; none for a missing, unreadable, undecodable or empty entry.
    static std::optional<QList<TranscriptionSegment>> load(const QString& path);
    // Writes the segments (compact JSON) atomically; false on failure.
    static bool store(const QString& path, const QList<TranscriptionSegment>& segments);
};

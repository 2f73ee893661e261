#pragma once
// The choices of the transcription settings: engine and segmentation.
#include <QList>
#include <QString>
#include <optional>

// How recognised text is grouped into segments. Raw values "sentence", "speaker", "word".
enum class SegmentationMode { sentence, speaker, word };

// Engines, in this order. Raw values "speechAnalyzer", "appleSpeech", "v2", "v3".
enum class TranscriptionModelVersion { speechAnalyzer, appleSpeech, v2, v3 };

namespace SegmentationModes {
QString rawValue(SegmentationMode mode);
std::optional<SegmentationMode> fromRawValue(const QString& text); // exact case
const QList<SegmentationMode>& allCases();
}

namespace TranscriptionModelVersions {
QString rawValue(TranscriptionModelVersion version);
std::optional<TranscriptionModelVersion> fromRawValue(const QString& text); // exact case
const QList<TranscriptionModelVersion>& allCases();
// "Apple Speech Pro (Recommended)", "PocketSphinx (Built-in)" (appleSpeech: the built-in
// recogniser), "Parakeet v2 (English)", "Parakeet v3 (Multilingual)".
QString displayName(TranscriptionModelVersion version);
}

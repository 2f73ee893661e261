/*
 * Converts segmentation modes and transcription engines to and from their stored raw strings, and
 * gives each engine a display name. Each fromRawValue finds its value by comparing the text with
 * rawValue of every case in the matching allCases list, so the switch and the list of one enum
 * must stay in step. Raw values and display names are kept apart: changing a display name leaves
 * stored values readable, while changing a raw value does not.
 */
#include "model/TranscriptionModelVersion.h"

namespace SegmentationModes {

QString rawValue(SegmentationMode mode)
{
    switch (mode) {
    case SegmentationMode::sentence: return QStringLiteral("sentence");
    case SegmentationMode::speaker: return QStringLiteral("speaker");
    case SegmentationMode::word: return QStringLiteral("word");
    }
    // Only a value outside the three enumerators gets here; its empty text is never accepted back
    // by fromRawValue.
    return {};
}

std::optional<SegmentationMode> fromRawValue(const QString& text)
{
    for (SegmentationMode m : allCases()) {
        if (rawValue(m) == text)
            return m;
    }
    return std::nullopt;
}

const QList<SegmentationMode>& allCases()
{
    // Built once on first call; the order matches the enum's declaration.
    static const QList<SegmentationMode> cases = {SegmentationMode::sentence, SegmentationMode::speaker,
                                                  SegmentationMode::word};
    return cases;
}

}

namespace TranscriptionModelVersions {

QString rawValue(TranscriptionModelVersion version)
{
    switch (version) {
    case TranscriptionModelVersion::speechAnalyzer: return QStringLiteral("speechAnalyzer");
    case TranscriptionModelVersion::appleSpeech: return QStringLiteral("appleSpeech");
    case TranscriptionModelVersion::v2: return QStringLiteral("v2");
    case TranscriptionModelVersion::v3: return QStringLiteral("v3");
    }
    // Reached only by an out-of-range engine value; the empty result parses to no engine.
    return {};
}

std::optional<TranscriptionModelVersion> fromRawValue(const QString& text)
{
    for (TranscriptionModelVersion v : allCases()) {
        if (rawValue(v) == text)
            return v;
    }
    return std::nullopt;
}

const QList<TranscriptionModelVersion>& allCases()
{
    // fromRawValue searches this list, so an engine missing from it can be written but never read
    // back.
    static const QList<TranscriptionModelVersion> cases = {
        TranscriptionModelVersion::speechAnalyzer, TranscriptionModelVersion::appleSpeech,
        TranscriptionModelVersion::v2, TranscriptionModelVersion::v3};
    return cases;
}

QString displayName(TranscriptionModelVersion version)
{
    switch (version) {
    case TranscriptionModelVersion::speechAnalyzer: return QStringLiteral("Apple Speech Pro (Recommended)");
    // The file recogniser family is served by PocketSphinx on this system.
    case TranscriptionModelVersion::appleSpeech: return QStringLiteral("PocketSphinx (Built-in)");
    case TranscriptionModelVersion::v2: return QStringLiteral("Parakeet v2 (English)");
    case TranscriptionModelVersion::v3: return QStringLiteral("Parakeet v3 (Multilingual)");
    }
    // Out-of-range values get an empty display name rather than a raw value.
    return {};
}

}

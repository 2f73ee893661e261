#pragma once
// CaptionGenerator: frame-rate detection of FCPXML text, caption configurations per language,
// gap closing, and the caption-only FCPXML timeline (one project whose timeline holds every
// caption as a closed caption on a gap). Stateless; all operations are static.
#include "fcpxml/FCPXMLDocument.h"
#include "model/Caption.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class CaptionGenerator {
public:
    static CaptionGenerator& shared();

    struct CaptionConfig {
        QString languageCode = QStringLiteral("en");
        QString languageName = QStringLiteral("English");
        double frameRate = 24.0;
        FCPXMLTimecodeFormat tcFormat = FCPXMLTimecodeFormat::NonDropFrame;
        bool includeSpeakerNames = false;   // carried for callers; generation does not read it
        bool closeGaps = true;

        // "iTT?captionFormat=ITT." followed by the locale of languageCode.
        QString captionRole() const;
    };

    // The 25 supported codes (each mapped to itself) and their English names.
    static const QHash<QString, QString>& languageCodeMap();
    static const QHash<QString, QString>& languageNameMap();
    // The codes in their table order.
    static const QStringList& languageCodes();

    // Frames per second of an FCPXML text: the first frameDuration="N/Ds" gives D / N; then a
    // few known frameDuration values; else 24. Never fails; a zero, negative or non-finite rate
    // is never returned (such a value is passed over).
    static double detectFrameRate(const QString& xml);

    static CaptionConfig configForLanguage(const QString& languageCode, double frameRate, bool includeSpeakerNames);

    // Sorted by start (stably); each caption ends where the next one starts, unless the next
    // starts on the same frame.
    static QList<Caption> closeGaps(const QList<Caption>& captions);

    // The caption timeline as FCPXML 1.11 text, or the empty text on failure (no captions, or a
    // frame rate that does not round to a positive whole number).
    static QString generateStandaloneCaptionTimeline(const QList<Caption>& captions, const QString& projectName,
                                                     const CaptionConfig& config);

    // Appends one closed caption to a clip or gap: lane 1, the text as name and in one
    // "bottom" text run, enabled, the role, and its own text-style definition (id styleId).
    static FCPXMLElement appendCaptionElement(FCPXMLElement parent, const QString& text, const ExactTime& offset,
                                              const ExactTime& start, const ExactTime& duration, const QString& role,
                                              const QString& styleId);

    // The fixed library location written into caption timelines.
    static QString libraryLocation();

private:
    CaptionGenerator() = default;
};

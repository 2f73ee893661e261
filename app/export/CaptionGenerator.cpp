/*
 * Builds caption-only FCPXML timelines and the helpers around them. detectFrameRate reads a rate
 * out of FCPXML text, and configForLanguage builds a CaptionConfig from the static language
 * tables. generateStandaloneCaptionTimeline sorts the captions, optionally closes their gaps, and
 * rounds the configured rate to whole frames per second. It then writes one format resource and
 * one library, event, project and sequence, whose spine holds a single gap spanning the timeline;
 * each caption is appended to that gap through appendCaptionElement. The language tables are
 * function-local statics built on first use and shared by every later call.
 */
#include "export/CaptionGenerator.h"

#include "time/FrameMath.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "core/ValueFormatter.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kComponent = QStringLiteral("CaptionGenerator");

// Every message of this file carries the component tag, so its lines can be told apart in standard
// output.
void printLine(const QString& text)
{
    printStdout(QStringLiteral("[CaptionGenerator] ") + text);
}

// Takes the list by value and returns the sorted copy. The stable sort keeps captions with equal
// start frames in their input order, and both closeGaps and the ts numbering see that order.
QList<Caption> sortedByStart(QList<Caption> captions)
{
    std::stable_sort(captions.begin(), captions.end(),
                     [](const Caption& a, const Caption& b) { return a.startTime < b.startTime; });
    return captions;
}

}

CaptionGenerator& CaptionGenerator::shared()
{
    static CaptionGenerator instance;
    return instance;
}

const QStringList& CaptionGenerator::languageCodes()
{
    // This order is the pairing key for languageNameMap, whose names are matched by index. Adding
    // or moving a code means adding or moving its name at the same position.
    static const QStringList codes = {
        QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es"), QStringLiteral("it"),
        QStringLiteral("pt"), QStringLiteral("nl"), QStringLiteral("pl"), QStringLiteral("ru"), QStringLiteral("ja"),
        QStringLiteral("ko"), QStringLiteral("zh"), QStringLiteral("ar"), QStringLiteral("hi"), QStringLiteral("tr"),
        QStringLiteral("sv"), QStringLiteral("da"), QStringLiteral("no"), QStringLiteral("fi"), QStringLiteral("cs"),
        QStringLiteral("hu"), QStringLiteral("ro"), QStringLiteral("uk"), QStringLiteral("el"), QStringLiteral("he"),
    };
    return codes;
}

const QHash<QString, QString>& CaptionGenerator::languageCodeMap()
{
    // Built once from languageCodes. Every code maps to itself, so a lookup doubles as a
    // membership test that returns the code unchanged.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const QString& code : languageCodes())
            m.insert(code, code);
        return m;
    }();
    return map;
}

const QHash<QString, QString>& CaptionGenerator::languageNameMap()
{
    static const QHash<QString, QString> map = [] {
        static const char* const names[] = {
            "English", "German", "French", "Spanish", "Italian", "Portuguese", "Dutch", "Polish", "Russian",
            "Japanese", "Korean", "Chinese", "Arabic", "Hindi", "Turkish", "Swedish", "Danish", "Norwegian",
            "Finnish", "Czech", "Hungarian", "Romanian", "Ukrainian", "Greek", "Hebrew",
        };
        QHash<QString, QString> m;
        const QStringList& codes = languageCodes();
        // Names are read by position in codes, so both lists must hold the same number of entries.
        for (qsizetype i = 0; i < codes.size(); ++i)
            m.insert(codes.at(i), QString::fromLatin1(names[i]));
        return m;
    }();
    return map;
}

QString CaptionGenerator::CaptionConfig::captionRole() const
{
    // Only these codes have a listed region. Any other code gets its own upper-cased form: "sv"
    // gives "sv-SV" and the role "iTT?captionFormat=ITT.sv-SV", while "pt" gives "pt-BR".
    static const QHash<QString, QString> locales = {
        { QStringLiteral("en"), QStringLiteral("en-US") }, { QStringLiteral("de"), QStringLiteral("de-DE") },
        { QStringLiteral("fr"), QStringLiteral("fr-FR") }, { QStringLiteral("es"), QStringLiteral("es-ES") },
        { QStringLiteral("it"), QStringLiteral("it-IT") }, { QStringLiteral("pt"), QStringLiteral("pt-BR") },
        { QStringLiteral("ja"), QStringLiteral("ja-JP") }, { QStringLiteral("ko"), QStringLiteral("ko-KR") },
        { QStringLiteral("zh"), QStringLiteral("zh-CN") },
    };
    const QString locale = locales.value(languageCode, languageCode + QLatin1Char('-') + languageCode.toUpper());
    return QStringLiteral("iTT?captionFormat=ITT.") + locale;
}

double CaptionGenerator::detectFrameRate(const QString& xml)
{
    // Only the first frameDuration in the text is read. A decimal value or a missing s suffix
    // keeps the pattern from matching.
    static const QRegularExpression pattern(QStringLiteral("frameDuration=\"\\d+/\\d+s\""));
    const QRegularExpressionMatch match = pattern.match(xml);
    if (match.hasMatch()) {
        QString value = match.captured(0);
        // Strips the key and the quotes, then the trailing s, leaving "N/D", e.g. "1001/30000".
        value.remove(QStringLiteral("frameDuration=")).remove(QLatin1Char('"'));
        if (value.endsWith(QLatin1Char('s')))
            value.chop(1);
        const QStringList parts = value.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.size() == 2) {
            bool okN = false;
            bool okD = false;
            const double numerator = parts.at(0).toDouble(&okN);
            const double denominator = parts.at(1).toDouble(&okD);
            if (okN && okD) {
                // A zero duration would divide by zero, a zero rate is no rate: neither is used.
                const double rate = numerator != 0.0 ? denominator / numerator : 0.0;
                if (FrameMath::isValidRate(rate)) {
                    printLine(QStringLiteral("Detected frame rate from XML: %1 fps").arg(ValueFormatter::format(rate)));
                    return rate;
                }
                printLine(QStringLiteral("Ignoring unusable frame duration %1s").arg(value));
            }
        }
    }
    // Reached when the first match is absent or gives an unusable rate. contains searches the
    // whole text in table order, so a known duration later in the file can still supply the rate.
    static const std::pair<const char*, double> known[] = {
        { "frameDuration=\"1001/30000s\"", 29.97 },
        { "frameDuration=\"1001/24000s\"", 23.976 },
        { "frameDuration=\"100/2400s\"", 24.0 },
        { "frameDuration=\"1/24s\"", 24.0 },
        { "frameDuration=\"1/25s\"", 25.0 },
    };
    for (const auto& [text, rate] : known) {
        if (xml.contains(QLatin1String(text)))
            return rate;
    }
    // Falls back to 24 without an error, so callers always receive a usable rate.
    printLine(QStringLiteral("Could not detect frame rate, using default 24 fps"));
    return 24.0;
}

CaptionGenerator::CaptionConfig CaptionGenerator::configForLanguage(const QString& languageCode, double frameRate,
                                                                    bool includeSpeakerNames)
{
    CaptionConfig config;
    // An unlisted code passes through unchanged, and its name falls back to the upper-cased input,
    // e.g. "xx" gets the name "XX".
    config.languageCode = languageCodeMap().value(languageCode, languageCode);
    config.languageName = languageNameMap().value(config.languageCode, languageCode.toUpper());
    config.frameRate = frameRate;
    config.includeSpeakerNames = includeSpeakerNames;
    // Every config built here uses non-drop-frame timecode and closes gaps, whatever the frame
    // rate.
    config.tcFormat = FCPXMLTimecodeFormat::NonDropFrame;
    config.closeGaps = true;
    return config;
}

QList<Caption> CaptionGenerator::closeGaps(const QList<Caption>& captions)
{
    // Zero or one caption has no neighbour, so the input comes back unsorted and unchanged.
    if (captions.size() < 2)
        return captions;
    QList<Caption> sorted = sortedByStart(captions);
    // Each end is set to the next start, which both fills gaps and trims overlaps. 0–10 then 20–30
    // becomes 0–20, and 0–25 then 20–30 also becomes 0–20. The last caption keeps its own end.
    for (qsizetype i = 0; i + 1 < sorted.size(); ++i) {
        const qint64 nextStart = sorted.at(i + 1).startTime;
        // Captions that share a start frame are left alone, so none is cut to zero length.
        if (nextStart > sorted.at(i).startTime)
            sorted[i].endTime = nextStart;
    }
    return sorted;
}

QString CaptionGenerator::libraryLocation()
{
    QString path = QDir::homePath() + QStringLiteral("/Movies/Kestrune Pro Captions.fcpbundle/");
    // Encoded as a file URL, so the spaces in the folder name become %20.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

FCPXMLElement CaptionGenerator::appendCaptionElement(FCPXMLElement parent, const QString& text, const ExactTime& offset,
                                                     const ExactTime& start, const ExactTime& duration,
                                                     const QString& role, const QString& styleId)
{
    // Each caption carries its own text-style-def with the id styleId, so styleId must be unique
    // within the document or two definitions share an id.
    FCPXMLElement element = parent.appendChild("caption");
    element.setAttribute("lane", "1");
    element.setTimeAttribute("offset", offset);
    element.setAttribute("name", text);
    element.setTimeAttribute("start", start);
    element.setTimeAttribute("duration", duration);
    element.setAttribute("enabled", "1");
    element.setAttribute("role", role);
    FCPXMLElement textElement = element.appendChild("text");
    textElement.setAttribute("placement", "bottom");
    FCPXMLElement run = textElement.appendChild("text-style");
    run.setAttribute("ref", styleId);
    run.setText(text);
    FCPXMLElement definition = element.appendChild("text-style-def");
    definition.setAttribute("id", styleId);
    FCPXMLElement style = definition.appendChild("text-style");
    style.setAttribute("font", ".AppleSystemUIFont");
    style.setAttribute("fontSize", "13");
    style.setAttribute("fontFace", "Regular");
    style.setAttribute("fontColor", "1 1 1 1");
    style.setAttribute("backgroundColor", "0 0 0 1");
    return element;
}

QString CaptionGenerator::generateStandaloneCaptionTimeline(const QList<Caption>& captions, const QString& projectName,
                                                            const CaptionConfig& config)
{
    // An empty list yields the empty text without building a document, the same result as any
    // other failure.
    if (captions.isEmpty()) {
        printLine(QStringLiteral("ERROR: No captions to generate"));
        return QString();
    }
    QList<Caption> sorted = sortedByStart(captions);
    // closeGaps sorts again itself; the sort above is what matters when gap closing is off.
    if (config.closeGaps)
        sorted = closeGaps(sorted);

    // The whole-number rate must be a positive integer that fits 64 bits.
    const double rounded = std::round(config.frameRate);
    // Rounding comes before the check. 23.976 becomes 24 and 29.97 becomes 30, while 0.4 rounds to
    // 0 and NaN stays non-finite; both of these are refused with the FrameMath message.
    if (!std::isfinite(rounded) || rounded < 1.0 || rounded >= 9.2e18) {
        printLine(QStringLiteral("ERROR: Failed to generate FCPXML: ") + FrameMath::invalidRateMessage(config.frameRate));
        return QString();
    }
    const int64_t rate = int64_t(rounded);

    try {
        // Frame counts are paired with the rounded whole rate, so a 29.97 config writes its
        // captions on a 30 fps grid.
        const auto at = [rate](qint64 frames) { return ExactTime(frames, rate); };
        // The timeline length comes from the end of the caption that starts last.
        const ExactTime total = at(sorted.last().endTime);

        FCPXMLDocument document = FCPXMLDocument::create(QStringLiteral("1.11"));
        FCPXMLElement format = document.ensureResources().appendChild("format");
        format.setAttribute("id", "r1");
        // The format name carries the rounded rate, e.g. FFVideoFormat1080p24 for a 23.976 config.
        format.setAttribute("name", QStringLiteral("FFVideoFormat1080p%1").arg(rate));
        format.setTimeAttribute("frameDuration", ExactTime(1, rate));
        format.setAttribute("width", "1920");
        format.setAttribute("height", "1080");
        format.setAttribute("colorSpace", "1-1-1 (Rec. 709)");

        FCPXMLElement library = document.ensureLibrary(libraryLocation());
        FCPXMLElement event = library.appendChild("event");
        event.setAttribute("name", "03 Transcribe Captions");
        // New UUIDs are made on every call, so two generations of the same captions never share
        // event or project ids.
        event.setAttribute("uid", JsonEncoding::uuidToString(QUuid::createUuid()));
        FCPXMLElement project = event.appendChild("project");
        project.setAttribute("name", projectName);
        project.setAttribute("uid", JsonEncoding::uuidToString(QUuid::createUuid()));
        FCPXMLElement sequence = project.appendChild("sequence");
        sequence.setTimeAttribute("duration", total);
        sequence.setAttribute("format", "r1");
        sequence.setTimeAttribute("tcStart", ExactTime(3600));
        sequence.setAttribute("tcFormat", fcpxmlTcFormatString(config.tcFormat));
        sequence.setAttribute("audioLayout", "stereo");
        sequence.setAttribute("audioRate", "48k");
        // A single gap spanning the whole timeline is the spine's only item, and every caption
        // hangs off it.
        FCPXMLElement gap = sequence.appendChild("spine").appendChild("gap");
        gap.setAttribute("name", "gap");
        gap.setTimeAttribute("offset", ExactTime(0));
        gap.setTimeAttribute("duration", total);
        gap.setAttribute("enabled", "1");

        const QString role = config.captionRole();
        // Style ids run ts1, ts2 and on in sorted order, one per caption, which keeps the
        // unique-id rule of appendCaptionElement.
        int number = 0;
        for (const Caption& caption : sorted) {
            const QString styleId = QStringLiteral("ts%1").arg(++number);
            // The offset places the caption on the gap at its start frame. Its start equals the
            // sequence's tcStart value, and its duration is end minus start in the same rate.
            appendCaptionElement(gap, caption.text, at(caption.startTime), ExactTime(3600),
                                 at(caption.endTime) - at(caption.startTime), role, styleId);
        }

        const QString xml = document.toXmlString(QStringLiteral("1.11"));
        printLine(QStringLiteral("Generated standalone caption timeline with %1 captions using %2")
                      .arg(sorted.size())
                      .arg(FCPXMLDocument::componentName()));
        return xml;
    } catch (const std::exception& error) {
        printLine(QStringLiteral("ERROR: Failed to generate FCPXML: ") + QString::fromUtf8(error.what()));
        return QString();
    }
}

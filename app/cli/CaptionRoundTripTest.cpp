/*
 * Runs a caption round trip in memory. runAndPrint builds the fixture captions and has
 * CaptionGenerator turn them into standalone caption-timeline XML at the given fps. It then reads
 * that XML back through parseGapCaptions and readGapCaptions and passes both lists to compare,
 * printing a PASS line or each failure line. Reading walks the first project's spine and turns the
 * offset and duration of each gap-anchored caption into frames. compare sorts both lists by start
 * frame before pairing them, so only the count, the frames and the normalized text decide the
 * result.
 */
#include "cli/CaptionRoundTripTest.h"

#include "core/Log.h"
#include "export/AutoSequenceGenerator.h"
#include "export/CaptionGenerator.h"
#include "fcpxml/FCPXMLDocument.h"

#include <algorithm>
#include <exception>

namespace {

const QString kRule = QStringLiteral("========================================");

// A missing time, or one for which toFrames gives no value at fps, counts as frame 0 rather than
// failing the read.
qint64 frames(const std::optional<ExactTime>& time, int fps)
{
    return time ? time->toFrames(fps).value_or(0) : 0;
}

void sortByStart(QList<Caption>& captions)
{
    // The sort is stable, so captions with the same start keep their relative order and the
    // pairing in compare stays deterministic.
    std::stable_sort(captions.begin(), captions.end(),
                     [](const Caption& a, const Caption& b) { return a.startTime < b.startTime; });
}

}   // namespace

CaptionRoundTripTest& CaptionRoundTripTest::shared()
{
    // Built on the first call; the private constructor leaves this as the only instance.
    static CaptionRoundTripTest instance;
    return instance;
}

QList<Caption> CaptionRoundTripTest::fixture()
{
    // clipName keeps its default here, and readGapCaptions sets it to nullopt, so the two sides
    // agree without comparing it.
    const auto make = [](const QString& text, qint64 start, qint64 end) {
        Caption caption;
        caption.text = text;
        caption.startTime = start;
        caption.endTime = end;
        return caption;
    };
    // Times are frame numbers, for example frames 50 to 100 for the first caption. Bracketed
    // speaker tags and non-ASCII letters make the round trip cover the speaker prefix and Unicode
    // text.
    return {
        make(QStringLiteral("[ALICE] Hello, world!"), 50, 100),
        make(QStringLiteral("[BOB] Zweite Zeile \u2014 \u00e4\u00f6\u00fc \u00df."), 175, 250),
        make(QStringLiteral("[CARLA] Drittens."), 400, 460),
    };
}

QList<Caption> CaptionRoundTripTest::readGapCaptions(const FCPXMLDocument& document, int fps,
                                                     const std::function<QString(const FCPXMLElement&)>& textOf)
{
    const FCPXMLElement project = AutoSequenceGenerator::findFirstProject(document);
    QList<Caption> captions;
    // A document without a project yields an empty list, which compare then reports as a count
    // mismatch.
    if (!project)
        return captions;
    for (const FCPXMLElement& item : project.sequence().spine().storyItems()) {
        // Only direct spine items of kind Gap are searched; captions anchored anywhere else are
        // not read.
        if (!item.is(FCPXMLElementKind::Gap))
            continue;
        for (const FCPXMLElement& anchored : item.anchoredItems()) {
            if (!anchored.is(FCPXMLElementKind::Caption))
                continue;
            // End is start plus duration in frames: an offset of 50 frames with a duration of 50
            // frames reads back as 50 to 100.
            const qint64 start = frames(anchored.offset(), fps);
            captions.append(Caption { .text = textOf(anchored),
                                      .startTime = start,
                                      .endTime = start + frames(anchored.duration(), fps),
                                      .clipName = std::nullopt });
        }
    }
    return captions;
}

QList<Caption> CaptionRoundTripTest::parseGapCaptions(const QString& xml, int fps)
{
    // The caption text is taken from the element's name, or is empty when it has none.
    return readGapCaptions(FCPXMLDocument::fromXmlString(xml), fps,
                           [](const FCPXMLElement& caption) { return caption.name().value_or(QString()); });
}

QStringList CaptionRoundTripTest::compare(QList<Caption> parsed, QList<Caption> expected)
{
    QStringList failures;
    if (parsed.size() != expected.size())
        failures << QStringLiteral("caption count: got %1, expected %2").arg(parsed.size()).arg(expected.size());
    sortByStart(parsed);
    sortByStart(expected);
    for (qsizetype i = 0; i < std::min(parsed.size(), expected.size()); ++i) {
        const Caption& got = parsed.at(i);
        const Caption& want = expected.at(i);
        if (got.startTime != want.startTime)
            failures << QStringLiteral("[%1] start: got %2f, expected %3f").arg(i).arg(got.startTime).arg(want.startTime);
        if (got.endTime != want.endTime)
            failures << QStringLiteral("[%1] end: got %2f, expected %3f").arg(i).arg(got.endTime).arg(want.endTime);
        // Canonically equivalent texts are equal.
        if (got.text.normalized(QString::NormalizationForm_C) != want.text.normalized(QString::NormalizationForm_C))
            failures << QStringLiteral("[%1] text: got '%2', expected '%3'").arg(i).arg(got.text, want.text);
    }
    return failures;
}

bool CaptionRoundTripTest::runAndPrint(int fps)
{
    printStdout(QStringLiteral("\n") + kRule);
    printStdout(QStringLiteral("   Caption Round-Trip Test (fps=%1)").arg(fps));
    printStdout(kRule);

    const QList<Caption> captions = fixture();
    // The frame rate matches the fps used when re-reading, so generated and parsed frame numbers
    // compare directly; speaker names are included so the bracketed tags must survive.
    CaptionGenerator::CaptionConfig config;
    config.languageCode = QStringLiteral("en");
    config.languageName = QStringLiteral("English");
    config.frameRate = double(fps);
    config.tcFormat = FCPXMLTimecodeFormat::NonDropFrame;
    config.includeSpeakerNames = true;
    config.closeGaps = false;
    const QString xml = CaptionGenerator::shared().generateStandaloneCaptionTimeline(captions, QStringLiteral("RoundTrip"), config);
    // Empty output is a failure before any parsing is attempted.
    if (xml.isEmpty()) {
        printStdout(QStringLiteral("RESULT: FAIL \u2014 generator returned empty XML"));
        printStdout(kRule + QLatin1Char('\n'));
        return false;
    }
    QList<Caption> parsed;
    // Errors thrown by the document model are caught as std::exception and reported as FAIL
    // instead of leaving the command.
    try {
        parsed = parseGapCaptions(xml, fps);
    } catch (const std::exception& error) {
        printStdout(QStringLiteral("RESULT: FAIL \u2014 re-parse error: ") + QString::fromUtf8(error.what()));
        printStdout(kRule + QLatin1Char('\n'));
        return false;
    }
    const QStringList failures = compare(parsed, captions);
    if (failures.isEmpty()) {
        printStdout(QStringLiteral("RESULT: PASS \u2014 %1 captions round-tripped frame-exact, text/speaker 1:1").arg(captions.size()));
    } else {
        printStdout(QStringLiteral("RESULT: FAIL"));
        for (const QString& failure : failures)
            printStdout(QStringLiteral("  - ") + failure);
    }
    printStdout(kRule + QLatin1Char('\n'));
    // True only when compare produced no failure lines, matching the PASS branch above.
    return failures.isEmpty();
}

/*
 * Checks caption injection by reading three fixture files from a test folder: an auto sequence, a
 * captions-only timeline and an expected result. It detects the frame rate from the auto sequence,
 * parses the input captions and merges them in with the auto-sequence generator. It then compares
 * the merged result with the expected one, both by counting captions on lane 1 and by matching
 * start frames pair by pair. A missing fixture or a thrown exception turns into a failed result
 * instead of aborting the run, and runAndPrintResults prints the report with the three caption
 * counts.
 */
#include "selfchecks/export/CaptionInjectionTest.h"

#include "cli/CaptionRoundTripTest.h"
#include "core/Log.h"
#include "core/ValueFormatter.h"
#include "export/AutoSequenceGenerator.h"
#include "selfchecks/export/InjectionCheckSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

using namespace InjectionCheckSupport;

namespace {

std::vector<FCPXMLElement> spineItemsOfProject(const FCPXMLDocument& document)
{
    // Returns an empty list when the document has no project.
    const FCPXMLElement project = AutoSequenceGenerator::findFirstProject(document);
    if (!project)
        return {};
    return project.sequence().spine().storyItems();
}

QString captionText(const FCPXMLElement& caption)
{
    // The caption's name attribute takes precedence; the text content is read only when there is
    // no name.
    if (const std::optional<QString> name = caption.name())
        return *name;
    return CaptionInjectionTest::extractTextFromCaption(caption);
}

}   // namespace

CaptionInjectionTest& CaptionInjectionTest::shared()
{
    // A function-local static, built on first use.
    static CaptionInjectionTest instance;
    return instance;
}

double CaptionInjectionTest::detectFrameRate(const QString& text)
{
    return InjectionCheckSupport::detectFrameRate(text, 25.0, 100.0, 2500.0);
}

QString CaptionInjectionTest::extractTextFromCaption(const FCPXMLElement& caption)
{
    // Returns the first text or CDATA node of the first style run that has one, and an empty
    // string when none does. Any later runs are ignored.
    for (const FCPXMLElement& text : caption.children(FCPXMLElementKind::Text)) {
        for (const FCPXMLElement& run : text.children(FCPXMLElementKind::TextStyle)) {
            for (pugi::xml_node part = run.node().first_child(); part; part = part.next_sibling()) {
                if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata)
                    return QString::fromUtf8(part.value());
            }
        }
    }
    return QString();
}

QList<Caption> CaptionInjectionTest::parseCaptionsFromXML(const QString& xml, double frameRate)
{
    const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
    // Input captions are read as gap-anchored captions at the whole-number frame rate.
    return CaptionRoundTripTest::readGapCaptions(document, wholeFrameRate(frameRate), captionText);
}

QList<Caption> CaptionInjectionTest::parseCaptionsFromResultXML(const QString& xml, double frameRate)
{
    const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
    const int fps = wholeFrameRate(frameRate);
    QList<Caption> captions;
    for (const FCPXMLElement& item : spineItemsOfProject(document)) {
        // Only sync clips with no lane attribute, meaning the primary storyline, are searched for
        // captions.
        if (!item.is(FCPXMLElementKind::SyncClip) || item.hasAttribute("lane"))
            continue;
        const qint64 clipOffset = frames(item.offset(), fps);
        const qint64 clipStart = frames(item.start(), fps);
        for (const FCPXMLElement& anchored : item.anchoredItems()) {
            if (!anchored.is(FCPXMLElementKind::Caption))
                continue;
            Caption caption;
            // Maps the caption from clip-local time to timeline frames, with negatives clamped to
            // the clip start. For example, clip offset 100 and start 50: a caption at 80 lands at
            // 130, and one at 40 lands at 100.
            caption.startTime = clipOffset + std::max<qint64>(0, frames(anchored.offset(), fps) - clipStart);
            caption.endTime = caption.startTime + frames(anchored.duration(), fps);
            caption.text = captionText(anchored);
            captions.append(caption);
        }
    }
    // Stable, so captions that start on the same frame keep their document order.
    std::stable_sort(captions.begin(), captions.end(),
                     [](const Caption& a, const Caption& b) { return a.startTime < b.startTime; });
    return captions;
}

int CaptionInjectionTest::countCaptionsInXML(const QString& xml)
{
    // Counts opening caption tags with lane="1" by text match rather than by parsing, so captions
    // on other lanes are not counted.
    static const QRegularExpression pattern(QStringLiteral("<caption[^>]+lane=\"1\""));
    int count = 0;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(xml); it.hasNext(); it.next())
        ++count;
    return count;
}

CaptionInjectionTest::TestResult CaptionInjectionTest::runTest(const QString& projectRoot)
{
    TestResult result;
    result.details << QStringLiteral("=== Caption Injection Test ===")
                   << QStringLiteral("Testing %1-based caption injection...").arg(FCPXMLDocument::componentName());
    const QDir folder(QDir(projectRoot).filePath(testFolderPath));
    const QString autoSequence = folder.filePath(autoSequenceFile);
    const QString captionsOnly = folder.filePath(captionsOnlyFile);
    const QString expected = folder.filePath(expectedResultFile);
    // If any fixture is missing, its report replaces the result and the test returns before any
    // parsing.
    if (const std::optional<Report> missing = missingFile(
            {{autoSequence, autoSequenceFile}, {captionsOnly, captionsOnlyFile}, {expected, expectedResultFile}})) {
        result.summary = missing->summary;
        result.details = missing->details;
        return result;
    }
    result.details << QStringLiteral("Loaded test files successfully");
    try {
        const QString autoSequenceText = readUtf8(autoSequence);
        // This one rate is used for parsing both inputs and the result, and for the merge.
        const double rate = detectFrameRate(autoSequenceText);
        result.details << QStringLiteral("Detected frame rate: %1 fps").arg(ValueFormatter::format(rate));
        const QList<Caption> input = parseCaptionsFromXML(readUtf8(captionsOnly), rate);
        result.details << QStringLiteral("Parsed %1 captions from input file").arg(input.size());
        // Previews at most the first five captions, converting start frames to seconds by dividing
        // by the rate.
        for (int i = 0; i < std::min<int>(5, int(input.size())); ++i) {
            result.details << QStringLiteral("  Caption[%1]: %2s - '%3...'")
                                  .arg(i)
                                  .arg(QString::asprintf("%.2f", double(input.at(i).startTime) / rate))
                                  .arg(input.at(i).text.left(30));
        }
        result.details << QStringLiteral("Loaded Auto Sequence timeline");
        const QString merged = AutoSequenceGenerator::shared().mergeCaptionsIntoAutosequence(
            autoSequenceText, input, wholeFrameRate(rate));
        result.details << QStringLiteral("Caption injection completed (using AutoSequenceGenerator)");
        const int injected = countCaptionsInXML(merged);
        result.details << QStringLiteral("Result contains %1 captions").arg(injected);
        const QString expectedText = readUtf8(expected);
        const int wanted = countCaptionsInXML(expectedText);
        result.details << QStringLiteral("Expected result contains %1 captions").arg(wanted);

        const QList<Caption> got = parseCaptionsFromResultXML(merged, rate);
        const QList<Caption> want = parseCaptionsFromResultXML(expectedText, rate);
        int matches = 0;
        int mismatches = 0;
        // Pairs captions by index up to the shorter list and allows one frame of difference. Extra
        // captions in the longer list are not counted as mismatches; only the lane-1 count
        // comparison can catch them.
        for (qsizetype i = 0; i < got.size() && i < want.size(); ++i) {
            if (std::llabs(got.at(i).startTime - want.at(i).startTime) <= 1) {
                ++matches;
            } else {
                ++mismatches;
                result.differences << QStringLiteral("Caption[%1] position mismatch: result=%2, expected=%3")
                                          .arg(i).arg(got.at(i).startTime).arg(want.at(i).startTime);
            }
        }
        result.details << QStringLiteral("Position matches: %1, mismatches: %2").arg(matches).arg(mismatches);
        // Passing needs both equal lane-1 counts and no position mismatch.
        result.passed = injected == wanted && mismatches == 0;
        result.summary = result.passed ? QStringLiteral("All %1 captions injected correctly").arg(injected)
                                       : QStringLiteral("Caption injection differences found");
        result.captionCountInput = int(input.size());
        result.captionCountInjected = injected;
        result.captionCountExpected = wanted;
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        // Keeps the details gathered so far, appends the error, and zeroes all three counts.
        result = TestResult{false, QStringLiteral("Test failed with error: ") + message,
                            result.details + QStringList{QStringLiteral("ERROR: ") + message}, 0, 0, 0, {}};
    }
    return result;
}

bool CaptionInjectionTest::runAndPrintResults()
{
    // Adapts the result into the shared report shape, adding the input, injected and expected
    // counts as extra lines.
    return runAndPrint(QStringLiteral("   Caption Injection Test Runner"), testFolderPath, [this](const QString& root) {
        const TestResult result = runTest(root);
        return Report{result.passed, result.summary, result.details, result.differences,
                      {QStringLiteral("  Input captions: %1").arg(result.captionCountInput),
                       QStringLiteral("  Injected captions: %1").arg(result.captionCountInjected),
                       QStringLiteral("  Expected captions: %1").arg(result.captionCountExpected)}};
    });
}

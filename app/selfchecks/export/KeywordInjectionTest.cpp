/*
 * Checks that the document model reads enough keywords back from the expected output file of a
 * test folder. runTest finds both files under the project root. It reads the input only to report
 * its frame rate and its counts of titles and asset-clips. It then compares the raw number of
 * "<keyword " occurrences in the expected text with the records parseKeywordsFromXML extracts
 * through the element tree. That parse walks the first event's items and dispatches each by kind
 * to the collect helpers, which append KeywordInfo records in document order with timings in whole
 * frames.
 */
#include "selfchecks/export/KeywordInjectionTest.h"

#include "core/Log.h"
#include "core/ValueFormatter.h"
#include "selfchecks/export/InjectionCheckSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <exception>

using namespace InjectionCheckSupport;

// Function-local static, created on the first call; the constructor is private, so this is the
// only way to get an instance.
KeywordInjectionTest& KeywordInjectionTest::shared()
{
    static KeywordInjectionTest instance;
    return instance;
}

double KeywordInjectionTest::detectFrameRate(const QString& text)
{
    // 24.0 is the fallback rate when the text carries no frame duration; the other two arguments
    // are passed through unchanged to the shared helper.
    return InjectionCheckSupport::detectFrameRate(text, 24.0, 100.0, 2400.0);
}

int KeywordInjectionTest::countPattern(const QString& text, const QString& pattern)
{
    // Without this guard an empty pattern would match at the same index forever, because the
    // search would resume at at + 0.
    if (pattern.isEmpty())
        return 0;
    int count = 0;
    // The search resumes after the whole match, so matches never overlap: "aa" occurs once in
    // "aaa", not twice.
    for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern, at + pattern.size()))
        ++count;
    return count;
}

void KeywordInjectionTest::collectKeywordsFromMarkers(const FCPXMLElement& element, const QString& clipRef,
                                                      QList<KeywordInfo>& into, int fps)
{
    // Start and duration are converted to whole frames at fps, and a keyword without a value
    // becomes an empty string. clipRef comes from the caller, so keywords found on nested items
    // are credited to the outer clip.
    for (const FCPXMLElement& keyword : element.keywords())
        into.append({clipRef, frames(keyword.start(), fps), frames(keyword.duration(), fps), keyword.value().value_or(QString())});
}

std::optional<QString> KeywordInjectionTest::extractRefFromSyncClip(const FCPXMLElement& syncClip)
{
    // A sync clip's ref is its primary item's ref, but only when that item is an asset, multicam
    // or reference clip; any other primary gives no ref.
    const FCPXMLElement primary = syncClip.primaryItem();
    if (primary.is(FCPXMLElementKind::AssetClip) || primary.is(FCPXMLElementKind::MCClip)
        || primary.is(FCPXMLElementKind::RefClip))
        return primary.ref();
    return std::nullopt;
}

void KeywordInjectionTest::collectKeywordsFromAssetClip(const FCPXMLElement& assetClip, QList<KeywordInfo>& into, int fps)
{
    // A missing ref becomes an empty string, and keywords of anchored plain clips are credited to
    // this asset clip's ref.
    const QString clipRef = assetClip.ref().value_or(QString());
    collectKeywordsFromMarkers(assetClip, clipRef, into, fps);
    // Only anchored items of kind Clip are searched, and only one level deep.
    for (const FCPXMLElement& anchored : assetClip.anchoredItems()) {
        if (anchored.is(FCPXMLElementKind::Clip))
            collectKeywordsFromMarkers(anchored, clipRef, into, fps);
    }
}

void KeywordInjectionTest::collectKeywordsFromSyncClip(const FCPXMLElement& syncClip, QList<KeywordInfo>& into, int fps)
{
    // "unknown" stands in when the primary item gives no usable ref, so these keywords still count
    // as one distinct clip in runTest.
    const QString clipRef = extractRefFromSyncClip(syncClip).value_or(QStringLiteral("unknown"));
    collectKeywordsFromMarkers(syncClip, clipRef, into, fps);
    const FCPXMLElement primary = syncClip.primaryItem();
    // A primary asset clip is collected under its own ref, not the sync clip's ref.
    if (primary.is(FCPXMLElementKind::AssetClip))
        collectKeywordsFromAssetClip(primary, into, fps);
    for (const FCPXMLElement& anchored : syncClip.anchoredItems()) {
        if (anchored.is(FCPXMLElementKind::AssetClip))
            collectKeywordsFromAssetClip(anchored, into, fps);
    }
}

QList<KeywordInjectionTest::KeywordInfo> KeywordInjectionTest::parseKeywordsFromXML(const QString& xml, double frameRate)
{
    const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
    // The rate is turned into an integer fps once, before any timing is converted.
    const int fps = wholeFrameRate(frameRate);
    FCPXMLElement event;
    // Events inside a library are preferred over top-level events; only the first event found is
    // read, and any later ones are ignored.
    if (document.library() && !document.library().events().empty())
        event = document.library().events().front();
    else if (!document.topLevelEvents().empty())
        event = document.topLevelEvents().front();
    QList<KeywordInfo> keywords;
    // Without an event the list stays empty, which runTest reports as zero parsed keywords and a
    // failed check.
    if (!event)
        return keywords;
    // Only the event's direct items are visited; items of any other kind contribute nothing.
    for (const FCPXMLElement& item : event.items()) {
        switch (item.kind()) {
        case FCPXMLElementKind::MCClip:
        case FCPXMLElementKind::RefClip:
            collectKeywordsFromMarkers(item, item.ref().value_or(QString()), keywords, fps);
            break;
        case FCPXMLElementKind::SyncClip:
            collectKeywordsFromSyncClip(item, keywords, fps);
            break;
        case FCPXMLElementKind::AssetClip:
            collectKeywordsFromAssetClip(item, keywords, fps);
            break;
        default:
            break;
        }
    }
    return keywords;
}

KeywordInjectionTest::TestResult KeywordInjectionTest::runTest(const QString& projectRoot)
{
    TestResult result;
    result.details << QStringLiteral("=== Keyword Injection Test (Page 6) ===")
                   << QStringLiteral("Testing %1-based keyword injection...").arg(FCPXMLDocument::componentName());
    const QDir folder(QDir(projectRoot).filePath(testFolderPath));
    const QString input = folder.filePath(inputFile);
    const QString expected = folder.filePath(expectedOutputFile);
    // When either file is missing, the report from missingFile replaces the banner lines collected
    // so far, and the check fails with its summary.
    if (const std::optional<Report> missing = missingFile({{input, inputFile}, {expected, expectedOutputFile}})) {
        result.summary = missing->summary;
        result.details = missing->details;
        return result;
    }
    result.details << QStringLiteral("Loaded test files successfully");
    try {
        // readUtf8 may throw; the catch below turns any std::exception into a failed result.
        const QString inputText = readUtf8(input);
        const double rate = detectFrameRate(inputText);
        result.details << QStringLiteral("Detected frame rate: %1 fps").arg(ValueFormatter::format(rate));
        result.details << QStringLiteral("Input has %1 titles, %2 asset-clips")
                              .arg(countPattern(inputText, QStringLiteral("<title ref=")))
                              .arg(countPattern(inputText, QStringLiteral("<asset-clip")));
        const QString expectedText = readUtf8(expected);
        // The raw text count is the denominator. It also includes keywords outside the first
        // event's browser clips, which the parse does not read, so the pass rule tolerates a
        // shortfall.
        const int counted = countPattern(expectedText, QStringLiteral("<keyword "));
        result.details << QStringLiteral("Expected output has %1 keywords").arg(counted);
        const QList<KeywordInfo> keywords = parseKeywordsFromXML(expectedText, rate);
        const int parsed = int(keywords.size());
        result.details << QStringLiteral("Parsed %1 keywords from expected output").arg(parsed);
        // At most five sample records are listed, with values cut to 30 characters.
        for (int i = 0; i < std::min(5, parsed); ++i) {
            const KeywordInfo& keyword = keywords.at(i);
            result.details << QStringLiteral("  Keyword[%1]: start=%2 dur=%3 '%4...'")
                                  .arg(i).arg(keyword.start).arg(keyword.duration).arg(keyword.value.left(30));
        }
        // Clips are counted by distinct ref, so every keyword with an empty ref falls into one
        // shared bucket.
        QSet<QString> clips;
        for (const KeywordInfo& keyword : keywords)
            clips.insert(keyword.clipRef);
        result.details << QStringLiteral("Keywords distributed across %1 clips").arg(clips.size());

        // Example: 7 parsed of 10 counted gives 0.7 and passes; 6 of 10 fails. Zero counted gives
        // a ratio of 0 and fails, which avoids dividing by zero. More parsed than counted also
        // passes.
        const double ratio = counted > 0 ? double(parsed) / double(counted) : 0.0;
        // Truncated rather than rounded: 2 of 3 prints as 66 %.
        const int percentage = int(std::trunc(ratio * 100.0));
        result.passed = counted >= 1 && ratio >= 0.7;
        result.summary = result.passed
            ? QStringLiteral("Expected output verified: %1/%2 keywords (%3%) on %4 clips").arg(parsed).arg(counted).arg(percentage).arg(clips.size())
            : QStringLiteral("Keyword count mismatch: %1/%2 (%3%)").arg(parsed).arg(counted).arg(percentage);
        result.keywordCountNew = parsed;
        result.keywordCountExpected = counted;
    } catch (const std::exception& error) {
        const QString message = QString::fromUtf8(error.what());
        // The whole result is replaced: it fails, keeps the details gathered before the throw plus
        // an ERROR line, and resets both counts to zero.
        result = TestResult{false, QStringLiteral("Test failed with error: ") + message,
                            result.details + QStringList{QStringLiteral("ERROR: ") + message}, 0, 0, {}};
    }
    return result;
}

bool KeywordInjectionTest::runAndPrintResults()
{
    return runAndPrint(QStringLiteral("   Keyword Injection Test Runner"), testFolderPath, [this](const QString& root) {
        const TestResult result = runTest(root);
        // The Report adds one extra line with the expected count to what the shared runner prints.
        return Report{result.passed, result.summary, result.details, result.differences,
                      {QStringLiteral("  Keywords in expected: %1").arg(result.keywordCountExpected)}};
    });
}

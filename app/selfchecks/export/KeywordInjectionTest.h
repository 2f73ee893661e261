#pragma once
// The keyword injection check: measures an expected FCPXML document of a developer test folder
// (the keywords the document model reads from it against its raw keyword count) and passes
// when the model yields at least 70 % of them. It injects nothing and writes nothing.
#include "fcpxml/FCPXMLDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

class KeywordInjectionTest {
public:
    static KeywordInjectionTest& shared();

    const QString testFolderPath = QStringLiteral("old/Test Files");
    const QString inputFile = QStringLiteral("P6 in Event  Project with Titles and Browser Clips.fcpxmld/Info.fcpxml");
    const QString expectedOutputFile = QStringLiteral("P& Result Keywords on Event browser Clips.fcpxmld/Info.fcpxml");

    struct KeywordInfo {
        QString clipRef;
        qint64 start = 0;
        qint64 duration = 0;
        QString value;
    };

    struct TestResult {
        bool passed = false;
        QString summary;
        QStringList details;
        int keywordCountNew = 0;
        int keywordCountExpected = 0;
        QStringList differences;
    };

    // Finds the project root, runs the check and prints the report; true when it passed.
    bool runAndPrintResults();
    TestResult runTest(const QString& projectRoot);

    // denominator / numerator of the first frameDuration="N/Ds"; 24.0 without one.
    static double detectFrameRate(const QString& text);
    // Non-overlapping, case-sensitive occurrences, left to right.
    static int countPattern(const QString& text, const QString& pattern);
    // The keywords of the first event's browser clips (projects are not read).
    static QList<KeywordInfo> parseKeywordsFromXML(const QString& xml, double frameRate);

private:
    KeywordInjectionTest() = default;
    static void collectKeywordsFromSyncClip(const FCPXMLElement& syncClip, QList<KeywordInfo>& into, int fps);
    static void collectKeywordsFromAssetClip(const FCPXMLElement& assetClip, QList<KeywordInfo>& into, int fps);
    static void collectKeywordsFromMarkers(const FCPXMLElement& element, const QString& clipRef,
                                           QList<KeywordInfo>& into, int fps);
    static std::optional<QString> extractRefFromSyncClip(const FCPXMLElement& syncClip);
};

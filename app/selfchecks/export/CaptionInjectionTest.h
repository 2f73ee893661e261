#pragma once
// The caption injection check: injects the captions of a caption-only timeline into an
// autosequence with the autosequence generator and compares the lane-1 captions of the result
// with an expected document (counts, and start frames within one frame). Writes nothing.
#include "fcpxml/FCPXMLDocument.h"
#include "model/Caption.h"

#include <QList>
#include <QString>
#include <QStringList>

class CaptionInjectionTest {
public:
    static CaptionInjectionTest& shared();

    const QString testFolderPath = QStringLiteral("old/Cap Test");
    const QString autoSequenceFile = QStringLiteral("Auto_Sequence.fcpxml");
    const QString captionsOnlyFile = QStringLiteral("captions only.fcpxmld/Info.fcpxml");
    const QString expectedResultFile = QStringLiteral("CaPS pasted.fcpxmld/Info.fcpxml");

    struct TestResult {
        bool passed = false;
        QString summary;
        QStringList details;
        int captionCountInput = 0;
        int captionCountInjected = 0;
        int captionCountExpected = 0;
        QStringList differences;
    };

    bool runAndPrintResults();
    TestResult runTest(const QString& projectRoot);

    // denominator / numerator of the first frameDuration="N/Ds"; 25.0 without one.
    static double detectFrameRate(const QString& text);
    // Captions anchored to the gaps of the project's storyline, offsets used as they are.
    static QList<Caption> parseCaptionsFromXML(const QString& xml, double frameRate);
    // Captions anchored to the storyline's sync-clips (no lane), as timeline positions, sorted.
    static QList<Caption> parseCaptionsFromResultXML(const QString& xml, double frameRate);
    // The first plain text inside a text-style run of the caption's text elements.
    static QString extractTextFromCaption(const FCPXMLElement& caption);
    // Caption start tags whose lane is 1.
    static int countCaptionsInXML(const QString& xml);

private:
    CaptionInjectionTest() = default;
};

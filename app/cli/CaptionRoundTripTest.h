#pragma once
// The caption round trip: three fixed captions go through the standalone caption-timeline
// generator and are read back from its text; every caption must return with the same start and
// end frame and the same text, speaker tag included. In memory only: no media, no files.
#include "fcpxml/FCPXMLDocument.h"
#include "model/Caption.h"

#include <QList>
#include <QString>
#include <functional>

class CaptionRoundTripTest {
public:
    static CaptionRoundTripTest& shared();

    // The three fixture captions, in their order.
    static QList<Caption> fixture();
    // The captions hanging on the gaps of the first project's storyline, in document order.
    // Throws the document model's errors.
    static QList<Caption> parseGapCaptions(const QString& xml, int fps);
    // The captions anchored to the gaps of the document's first project, in document order:
    // start and end frames at fps, the text as textOf gives it.
    static QList<Caption> readGapCaptions(const FCPXMLDocument& document, int fps,
                                          const std::function<QString(const FCPXMLElement&)>& textOf);
    // The failure lines of one comparison (empty when everything round-tripped).
    static QStringList compare(QList<Caption> parsed, QList<Caption> expected);

    // Prints the report; true on "RESULT: PASS".
    bool runAndPrint(int fps);

private:
    CaptionRoundTripTest() = default;
};

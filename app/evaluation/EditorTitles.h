#pragma once
// Reads the editor's titles of a finished scene edit (FCPXML) as ground truth: the frame rate
// of the titles document, the title-name grammar ("012 ANNA I told you so."), the Action-Cut
// markers and the titles anchored to the synchronised clips of the project's primary storyline.
#include "evaluation/HumanTitle.h"

#include <QList>
#include <QString>
#include <optional>

class FCPXMLDocument;
class FCPXMLElement;

class EditorTitles {
public:
    struct ParsedName {
        std::optional<int64_t> index;
        std::optional<QString> character;
        QString text;
        bool operator==(const ParsedName&) const = default;
    };

    // The rate of the first frameDuration="N/Ds" attribute (D / N); 24 without one, and for a
    // rate that is not finite and positive.
    static double detectFrameRate(const QString& fcpxml);
    // "012 ANNA  I told you so. " -> (12, "ANNA", "I told you so. "); any other name -> (none,
    // none, name).
    static ParsedName parseDialogueTitle(const QString& name);
    // A name whose lower-cased letters read "actioncut".
    static bool isActionCutName(const QString& name);
    // Seconds to frames at the real rate, rounded half away from zero (23.976 stays 23.976).
    static int64_t toFrames(double seconds, double frameRate);

    // Appends one record per title in lane != 0, or per title of a secondary storyline in lane
    // != 0, anchored to one synchronised clip.
    static void collectTitlesFromAnchored(const FCPXMLElement& clip, QList<HumanTitle>& titles, int64_t clipOffset,
                                          int64_t clipStart, double frameRate,
                                          const std::optional<QString>& clipName);
    // The titles of the document's project sorted by position (stable). Throws the document
    // reader's errors (std::runtime_error) for text that does not parse.
    static QList<HumanTitle> parseHumanTitles(const QString& fcpxml, double frameRate);
    static QList<HumanTitle> parseHumanTitles(const FCPXMLDocument& document, double frameRate);
    // The project the titles are read from: the top-level project, else the first project of
    // the library's first event, else of the first top-level event; null when there is none.
    static FCPXMLElement titlesProject(const FCPXMLDocument& document);
};

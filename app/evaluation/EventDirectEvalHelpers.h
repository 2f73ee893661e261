#pragma once
// Helpers of the production-path evaluations (event-direct and word-boost): reading an FCPXML
// file or bundle, the matcher's record of an imported clip on a synthetic timeline, and the
// phrase coverage of a transcript.
#include "evaluation/HumanTitle.h"
#include "model/event/EventImportResult.h"
#include "model/event/SyncClipData.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class EventDirectEvalHelpers {
public:
    using LogFunction = std::function<void(const QString&)>;

    // Prints the line and writes it to the system log under the component.
    static LogFunction consoleLog(const QString& component);
    // The titles of the titles file, after proving the event file readable too; logs
    // "ERROR: cannot read XML" or "ERROR: parse titles" and answers none on failure.
    static std::optional<QList<HumanTitle>> readTitles(const QString& titlesPath, const QString& eventPath,
                                                       const LogFunction& log);
    // The titles that are no Action-Cut markers and sit on a clip whose name (with a filter)
    // begins with the filter, in their order.
    static QList<HumanTitle> titlesOnClips(const QList<HumanTitle>& titles, const std::optional<QString>& sceneFilter);

    // Each clip of a scene gets its own stretch of this many frames.
    static constexpr int64_t kClipSpacing = 100000;

    // A path ending in ".fcpxmld" reads "<path>/Info.fcpxml"; any other path is read itself.
    // None when the file cannot be read as UTF-8.
    static std::optional<QString> readFCPXML(const QString& path);
    // The clip at its 0-based position in the scene, at a whole frame rate.
    static SyncClipData syncClip(const EventClipInfo& clip, int position, int framesPerSecond);
    // Lower-cased maximal runs of letters and digits joined by one space.
    static QString normText(const QString& text);
    // The phrases whose normalised form occurs in the normalised transcript (plain substring);
    // a phrase that normalises to nothing is never found.
    static int coverage(const QString& transcript, const QStringList& phrases);
};

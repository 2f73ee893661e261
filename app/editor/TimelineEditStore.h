#pragma once
// The per-clip timeline edits inside a session folder: one JSON file per clip in
// "timeline_edits/" ({"clipName", "edits"}), a read-back check after every save, the repair of
// blocks piled onto one start on load, the fallback to the old single file
// "timeline_edits.json", and the clean-up of stored done-marks.
#include "model/ClipTimelineEdits.h"
#include "sessions/SessionRecords.h"

#include <QSet>
#include <QString>
#include <QStringList>

class TimelineEditStore {
public:
    // The content of one clip's file.
    struct ClipEditWrapper {
        QString clipName;
        ClipTimelineEdits edits;

        QJsonObject toJson() const;
        static ClipEditWrapper fromJson(const QJsonValue& value, const QString& path = {});
    };

    static QString editsFolderName() { return QStringLiteral("timeline_edits"); }
    static QString legacyFileName() { return QStringLiteral("timeline_edits.json"); }

    // Writes one file per clip into "<sessionDir>/timeline_edits" (names from
    // SessionFiles::clipFileBaseNames), then removes the folder's other ".json" files, verifies
    // the folder and removes the old single file. An empty store removes the folder instead.
    // Answers false when a file could not be written.
    static bool saveTimelineEdits(const TimelineEditsMap& edits, const QString& sessionDir);

    // Reads every ".json" file of editsDir and logs when the counts differ from the expected ones.
    static void verifyTimelineEdits(int expectedClipCount, int expectedKeywordCount, const QString& editsDir);

    struct LoadOutcome {
        TimelineEditsMap edits;
        // Files that exist but could not be read or decoded (paths relative to the session folder).
        QList<DamagedFile> unreadableFiles;
    };
    // Reads the folder (or, when it yields no clip, the old single file) and repairs co-located
    // blocks with the given frame rate (0 when the session has no imported event).
    static LoadOutcome loadTimelineEdits(const QString& sessionDir, double fps);

    // Shares out keyword blocks piled onto one start, clip by clip; logs a summary. Answers the
    // number of repaired clips.
    static int repairCoLocatedBlocks(TimelineEditsMap& edits, double fps);

    // Drops stored done-marks made only of numerals (an older, positional form); keeps the rest.
    static QSet<QString> migrateCompletedClipGroups(const QStringList& stored);
};

#include "selfchecks/import/MulticamSyncTests.h"

#include "core/Log.h"
#include "core/ValueFormatter.h"
#include "import/EventImporter.h"

#include <QStringList>
#include <QUrl>

namespace {

QString timeOrNil(const std::optional<ExactTime>& time)
{
    return time ? time->toString() : QStringLiteral("nil");
}

// Where the picture of camera 0 starts in its file when the multicam clip is viewed from its
// start: the camera's angle geometry when the group has it, else the camera's own start
// timecode. Nothing when no picture file is known.
std::optional<ExactTime> cameraZeroRawStart(const EventClipGroup& group, const EventClipInfo& mcClip)
{
    const EventClipInfo* source = &mcClip;
    if (!group.cameras.isEmpty() && group.cameras.first().videoURL)
        source = &group.cameras.first();
    const std::optional<EventClipInfo> anchor =
        group.cameras.isEmpty() ? std::nullopt : std::optional<EventClipInfo>(group.cameras.first());
    if (const auto viaAngles = group.videoSource(source->clipName, mcClip.clipName, mcClip.sourceStartTC, anchor))
        return viaAngles->sourceOffset;
    if (!source->videoURL)
        return std::nullopt;
    return mcClip.sourceStartTC.checkedSubtract(source->videoStartTC.value_or(ExactTime()));
}

}

bool MulticamSyncTests::dumpAnchors(const QString& eventPath, const std::optional<QString>& eventFilter)
{
    EventImportResult result;
    try {
        result = EventImporter::shared().importEvent(QUrl::fromLocalFile(eventPath), eventFilter);
    } catch (const std::exception& error) {
        printStdout(QStringLiteral("IMPORT FAILED: ") + EventImporter::debugDescription(error));
        return false;
    }

    printStdout(QStringLiteral("EVENT\t%1\t%2 groups").arg(result.eventName).arg(result.groups.size()));
    for (const EventClipGroup& group : result.groups) {
        if (!group.mcClip)
            continue;
        const EventClipInfo& mc = *group.mcClip;
        const std::optional<ExactTime> cameraSound =
            group.cameras.isEmpty() ? std::nullopt : group.cameras.first().soundInPoint;
        const std::optional<ExactTime> rawStart = cameraZeroRawStart(group, mc);
        const QStringList fields = {
            QStringLiteral("MC"),
            group.groupName,
            mc.clipName,
            timeOrNil(mc.soundInPoint),
            timeOrNil(cameraSound),
            rawStart ? ValueFormatter::format(rawStart->toSeconds()) : QStringLiteral("nil"),
            group.mcAnchoredOnAngles.value_or(false) ? QStringLiteral("angles") : QStringLiteral("inherited"),
        };
        printStdout(fields.join(QLatin1Char('\t')));
    }
    return true;
}

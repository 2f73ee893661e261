#include "selfchecks/import/WildTrackTests.h"

#include "core/Log.h"
#include "import/EventImporter.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool WildTrackTests::dump(const QString& eventPath, const std::optional<QString>& eventFilter)
{
    QUrl url = QUrl::fromLocalFile(eventPath);
    if (QFileInfo(eventPath).suffix() == QLatin1String("fcpxmld"))
        url = QUrl::fromLocalFile(QDir(eventPath).filePath(QStringLiteral("Info.fcpxml")));

    const QString fileName = QFileInfo(url.toLocalFile()).fileName();
    printStdout(QStringLiteral("=== Wild tracks in ") + fileName
                + (eventFilter ? QStringLiteral(" [") + *eventFilter + QLatin1Char(']') : QString())
                + QStringLiteral(" ==="));

    EventImportResult result;
    try {
        result = EventImporter::shared().importEvent(url, eventFilter);
    } catch (const std::exception& error) {
        printStdout(QStringLiteral("  ❌ import failed: ") + QString::fromUtf8(error.what()));
        return false;
    }

    qsizetype audioOnly = 0;
    for (const EventClipInfo& clip : result.clips) {
        if (clip.sourceDeclaresNoVideo.value_or(false))
            ++audioOnly;
    }
    QList<const EventClipGroup*> wildGroups;
    qsizetype withAudio = 0;
    for (const EventClipGroup& group : result.groups) {
        if (!group.hasNoVideoBySource())
            continue;
        wildGroups.append(&group);
        if (group.audioURL)
            ++withAudio;
    }

    printStdout(QStringLiteral("event:          ") + result.eventName);
    printStdout(QStringLiteral("clips:          %1").arg(result.clips.size()));
    printStdout(QStringLiteral("audio-only:     %1").arg(audioOnly));
    printStdout(QStringLiteral("groups:         %1").arg(result.groups.size()));
    printStdout(QStringLiteral("wild-track grp: %1").arg(wildGroups.size()));
    printStdout(QStringLiteral("with audio URL: %1").arg(withAudio));

    for (const EventClipGroup* group : wildGroups.mid(0, 12)) {
        const ExactTime start = group->cameras.isEmpty() ? ExactTime() : group->cameras.first().sourceStartTC;
        const auto offset = start.checkedSubtract(group->audioStartTC.value_or(ExactTime()));
        const QString audio = group->audioURL ? group->audioURL->fileName() : QStringLiteral("nil");
        printStdout(QStringLiteral("  • ") + group->groupName + QStringLiteral("  offset=")
                    + (offset ? offset->toString() : QStringLiteral("nil")) + QStringLiteral("  audio=") + audio);
    }
    return true;
}

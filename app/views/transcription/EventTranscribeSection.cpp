#include "views/transcription/EventTranscribeSection.h"

QString EventTranscribeSection::silentClipNote(const QStringList& skippedGroups)
{
    if (skippedGroups.isEmpty())
        return QString();
    const bool one = skippedGroups.size() == 1;
    QString names = skippedGroups.mid(0, 5).join(QStringLiteral(", "));
    if (skippedGroups.size() > 5)
        names += QStringLiteral(", …");
    return QStringLiteral("%1 %2 no audio track and %3 skipped — expected, there is nothing to transcribe and no "
                          "transcript was lost: %4.")
        .arg(skippedGroups.size())
        .arg(one ? QStringLiteral("clip has") : QStringLiteral("clips have"), one ? QStringLiteral("was") : QStringLiteral("were"),
             names);
}

#pragma once
// The event transcription section of the transcription screen. Its texts that other parts of the
// program share live here.
#include <QString>
#include <QStringList>

class EventTranscribeSection {
public:
    // The summary sentence for groups skipped because their source has no audio track; empty for
    // no group: "2 clips have no audio track and were skipped — expected, there is nothing to
    // transcribe and no transcript was lost: A, B." (at most five names, then ", …").
    static QString silentClipNote(const QStringList& skippedGroups);
};

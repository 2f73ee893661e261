#pragma once
// What a manual match edit asks of the timeline editor: copy a clip's stored edits to the other
// camera angles of its group, say which clip it shows, and re-read that clip from the store. The
// window's editor answers through EditorMatchEditTarget; tests give a fake.
#include <QString>
#include <QStringList>

class MatchEditTarget {
public:
    virtual ~MatchEditTarget() = default;
    // Mirrors the clip's stored entry onto its other angles; the names of the entries written.
    virtual QStringList syncEditToCameraAngles(const QString& clipName) = 0;
    virtual int currentClipIndex() const = 0;
    // The names of the editor's clips, in its order.
    virtual QStringList clipNames() const = 0;
    // Re-reads the shown clip from AppState::timelineEdits() without committing anything back.
    virtual void reloadCurrentClipFromCanonical() = 0;
};

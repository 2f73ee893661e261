#pragma once
// What the application state asks of the timeline editor it holds as its active editor: re-read
// the current clip from AppState::timelineEdits() without committing anything back. The editor
// model (a QObject) implements this interface and registers itself with
// AppState::setActiveEditor().
class EditorReloading {
public:
    virtual ~EditorReloading() = default;
    virtual void reloadCurrentClipFromCanonical() = 0;
};

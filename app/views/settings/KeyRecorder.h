#pragma once
// Turns the next key press into a shortcut for the action whose key is being recorded. While an
// action records, an application event filter watches key presses: Escape ends the recording
// without a capture, a key that cannot be named ends it silently, any other key is handed to
// onCaptured before the recording ends. The press is consumed, and so is the shortcut check
// before it, so a chord such as Ctrl+S is recorded instead of being carried out. Lone modifier
// presses, releases, clicks and scrolling pass through. The filter exists only while recording.
#include "shortcuts/ShortcutAction.h"

#include <QObject>
#include <functional>
#include <optional>

class KeyRecorder : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const Shortcut& shortcut, ShortcutAction action)>;

    explicit KeyRecorder(QObject* parent = nullptr);
    ~KeyRecorder() override;

    std::optional<ShortcutAction> recordingAction() const { return m_action; }
    // Arms the recorder for an action (moving a running recording), or disarms it with none.
    void setRecordingAction(std::optional<ShortcutAction> action);
    void setOnCaptured(Callback callback) { m_onCaptured = std::move(callback); }
    bool isArmed() const { return m_armed; }

signals:
    void recordingActionChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startRecording();
    void stopRecording();

    std::optional<ShortcutAction> m_action;
    Callback m_onCaptured;
    bool m_armed = false;
};

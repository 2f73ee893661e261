#pragma once
// Keeps the application's hold on the one audio or video file of the manual transcription: a
// chosen file is remembered under "AudioFileBookmark" in the user defaults and put into the
// application state; a manual run finds it again, preferring the state's file. Linux has no
// per-file grants: a bookmark is the file's path, and it resolves while the file can be read.
// Main thread only.
#include <QString>
#include <QUrl>
#include <optional>

class AppState;
class UserDefaults;

namespace TranscriptionBookmarkHelper {

QString bookmarkKey(); // "AudioFileBookmark"
// "mov", "mp4", "m4v", "mxf" (lower-cased extension).
bool isVideoFile(const QUrl& url);

// The state's audio file (else its video file); without one the remembered file when it still
// resolves; else nothing.
std::optional<QUrl> resolveAudioFileBookmark(AppState& appState, UserDefaults* defaults = nullptr);
// Remembers the file and puts it into the state ("Audio file loaded: …" / "Video loaded: …").
// A file that cannot be read is not remembered: the state's transcription error reads "Failed
// to save file access: <reason>", and the remembered file and the state stay as they were.
// True when it was stored.
bool saveAudioFileBookmark(const QUrl& url, AppState& appState, UserDefaults* defaults = nullptr);

}

/*
 * Remembers the chosen audio or video file as a plain path in the user defaults, writes it into
 * the application state, and finds it again for a manual run. unreadableReason is the shared test:
 * saving refuses any file it rejects, and a stored path it rejects resolves to nothing. Both entry
 * points take an optional defaults store and fall back to the shared one when it is null.
 */
#include "transcription/TranscriptionBookmarkHelper.h"

#include "core/Log.h"
#include "core/UserDefaults.h"
#include "model/AppState.h"

#include <QFile>
#include <QFileInfo>

namespace TranscriptionBookmarkHelper {
namespace {
UserDefaults& store(UserDefaults* defaults) { return defaults ? *defaults : UserDefaults::shared(); }

// The reason a file cannot be kept; empty when it can be read.
QString unreadableReason(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("The file “%1” doesn’t exist.").arg(info.fileName());
    if (info.isDir())
        return QStringLiteral("“%1” is a folder, not a file.").arg(info.fileName());
    // Opening for reading is the real permission check, since existence alone does not show the
    // file can be read. The QFile closes when it leaves scope.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return QString();
}

std::optional<QString> resolveStored(UserDefaults& defaults)
{
    const std::optional<QString> path = defaults.optionalString(bookmarkKey());
    // An unreadable stored path is ignored but left in the defaults.
    if (!path || !unreadableReason(*path).isEmpty())
        return std::nullopt;
    return path;
}
}

QString bookmarkKey() { return QStringLiteral("AudioFileBookmark"); }

bool isVideoFile(const QUrl& url)
{
    static const QStringList video {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mxf")};
    return video.contains(QFileInfo(url.path()).suffix().toLower());
}

std::optional<QUrl> resolveAudioFileBookmark(AppState& appState, UserDefaults* defaults)
{
    // The audio file wins over the video file; after a video is saved, both hold the same URL.
    const std::optional<QUrl> target = appState.audioFileURL() ? appState.audioFileURL() : appState.videoFileURL();
    klogLine(QStringLiteral("[Bookmark] Target: ") + (target ? target->toLocalFile() : QStringLiteral("nil")));
    const std::optional<QString> stored = resolveStored(store(defaults));
    if (!target) {
        if (!stored) {
            klogLine(QStringLiteral("[Bookmark] No file available"));
            return std::nullopt;
        }
        klogLine(QStringLiteral("[Bookmark] Using the remembered file: ") + *stored);
        return QUrl::fromLocalFile(*stored);
    }
    // When the target and the stored path are the same file, the stored path is returned.
    // Otherwise the target itself is returned, without a readability check.
    if (stored && *stored == target->toLocalFile()) {
        klogLine(QStringLiteral("[Bookmark] Using the remembered file: ") + *stored);
        return QUrl::fromLocalFile(*stored);
    }
    if (stored)
        klogLine(QStringLiteral("[Bookmark] Remembered file %1 is not the target %2")
                     .arg(QFileInfo(*stored).fileName(), target->fileName()));
    return target;
}

bool saveAudioFileBookmark(const QUrl& url, AppState& appState, UserDefaults* defaults)
{
    // A non-local URL leaves the path empty and gets its own reason, so nothing is written for it.
    const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
    const QString reason = url.isLocalFile() ? unreadableReason(path) : QStringLiteral("Not a file: ") + url.toString();
    if (!reason.isEmpty()) {
        appState.transcription().setError(QStringLiteral("Failed to save file access: ") + reason);
        return false;
    }
    store(defaults).set(bookmarkKey(), path);
    const QString name = QFileInfo(path).fileName();
    // Decided by the URL path's extension, lower-cased, so "clip.MP4" counts as video.
    if (isVideoFile(url)) {
        appState.setVideoFileURL(url);
        appState.setAudioFileURL(url);
        appState.setStatusMessage(QStringLiteral("Video loaded: ") + name);
        klogLine(QStringLiteral("[Transcription] Video file selected, using embedded audio: ") + name);
    } else {
        appState.setAudioFileURL(url);
        appState.setStatusMessage(QStringLiteral("Audio file loaded: ") + name);
    }
    return true;
}

}

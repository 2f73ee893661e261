/*
 * Keeps a folder of session folders and moves the app's whole working state between an AppState
 * and one such folder. save writes each part as its own file through atomic writes, removes the
 * file of any part that is now empty, and first moves aside files that could not be read at load.
 * load resets the state, reads the files in a fixed order and records every file it could not read
 * or decode, so the next save sets it aside instead of writing over it. loadSessionList rebuilds
 * the list and the identity-to-folder map that every other method resolves folders through. After
 * a load, an outdated Event-Direct result is re-derived on a worker thread and applied only if the
 * same session and event are still in memory; markSessionLoaded is called only once that work ends
 * or is skipped.
 */
#include "sessions/SessionManager.h"

#include "core/AppPaths.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "core/UserDefaults.h"
#include "model/AppState.h"
#include "model/JsonCoding.h"
#include "import/EventImporter.h"
#include "sessions/SessionFiles.h"
#include "editor/TimelineEditStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Tag that every log line of this file carries, through log and warn below.
const QString kComponent = QStringLiteral("SessionManager");

// Files and folders inside one session folder. save writes and removes them; load, export and
// import read them by these exact names.
const QString kSessionFile = QStringLiteral("session.json");
const QString kSettingsFile = QStringLiteral("settings.json");
const QString kPathsFile = QStringLiteral("paths.json");
const QString kAutosequenceFile = QStringLiteral("autosequence.fcpxml");
const QString kEventDirectFile = QStringLiteral("event_direct.json");
const QString kEventCaptionsFolder = QStringLiteral("event_direct_captions");
const QString kSourceEventFile = QStringLiteral("source_event.fcpxml");
const QString kKeywordsFile = QStringLiteral("keywords.json");
const QString kCaptionsFile = QStringLiteral("captions.json");
const QString kMatchesFile = QStringLiteral("matches.json");
const QString kTranscriptionFile = QStringLiteral("transcription.json");
const QString kScriptFile = QStringLiteral("script.txt");
// UserDefaults key under which registerAudioFile keeps the base64 form of the last media bookmark.
const QString kAudioBookmarkDefault = QStringLiteral("AudioFileBookmark");

// Namespace of the stable identity of a list entry whose folder name is no UUID.
const QUuid kFolderNamespace = QUuid::fromString(QStringLiteral("{5B0C4D1E-6F0A-4C52-9E7B-3A9D2C8F1E44}"));

void log(const QString& message)
{
    klog(kComponent, message);
}

void warn(const QString& message)
{
    klogWarning(kComponent, message);
}

// Builds paths with "/" on every platform, which Qt accepts.
QString join(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name;
}

// A dangling symbolic link counts as present, because QFileInfo::exists follows the link and would
// report false for it.
bool pathExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A symbolic link to a folder is removed as a link, so the folder it points to is never emptied.
bool removePath(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Writes bytes atomically; logs the given failure line with the reason.
bool writeLogged(const QString& path, const QByteArray& bytes, const QString& failureLine)
{
    QString error;
    if (SessionFiles::writeAtomically(path, bytes, &error))
        return true;
    warn(failureLine.arg(error));
    return false;
}

// Removes a file or folder that belongs to an empty store; the line is logged either way.
void removeStale(const QString& path, const QString& line)
{
    if (!pathExists(path))
        return;
    removePath(path);
    log(line);
}

// The bookmark of a media file: its absolute path, checked for existence and readability when
// resolved (there are no sandbox grants to carry on this platform).
const QByteArray kBookmarkPrefix = QByteArrayLiteral("kestrune-bookmark:1\n");

// Only local files that exist and are readable when saved get a bookmark; anything else yields
// none.
std::optional<QByteArray> makeBookmark(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists() || !info.isReadable())
        return std::nullopt;
    return kBookmarkPrefix + info.absoluteFilePath().toUtf8();
}

// Fails when the prefix is missing, the path is empty, or the file is gone or unreadable, so a
// stale bookmark gives no URL at all.
std::optional<QUrl> resolveBookmark(const QByteArray& bookmark)
{
    if (!bookmark.startsWith(kBookmarkPrefix))
        return std::nullopt;
    const QString path = QString::fromUtf8(bookmark.mid(kBookmarkPrefix.size()));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isReadable())
        return std::nullopt;
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

// Registers the session's sound (or picture) file with the state as the event intake does: a
// video file serves picture and sound, anything else sound only; the bookmark is remembered.
void registerAudioFile(const QUrl& url, AppState& state)
{
    // Compared after lower-casing, so "Take.MOV" counts as video.
    static const QStringList videoExtensions { QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
                                               QStringLiteral("mxf") };
    const QFileInfo info(url.toLocalFile());
    if (videoExtensions.contains(info.suffix().toLower())) {
        state.setVideoFileURL(url);
        state.setAudioFileURL(url);
        state.setStatusMessage(QStringLiteral("Video loaded: ") + info.fileName());
    } else {
        state.setAudioFileURL(url);
        state.setStatusMessage(QStringLiteral("Audio file loaded: ") + info.fileName());
    }
    // The bookmark is stored only when makeBookmark accepts the URL; otherwise the stored value
    // stays as it was.
    if (const auto bookmark = makeBookmark(url))
        UserDefaults::shared().set(kAudioBookmarkDefault, QString::fromLatin1(bookmark->toBase64()));
}

// The project name of an autosequence text: the first `<project name="…"` value, entities kept.
QString projectName(const QString& xml)
{
    static const QRegularExpression pattern(QStringLiteral("<project name=\"[^\"]+\""));
    const QRegularExpressionMatch match = pattern.match(xml);
    if (!match.hasMatch())
        return QStringLiteral("Untitled");
    QString value = match.captured(0).mid(QStringLiteral("<project name=\"").size());
    // The match ends with the closing quote, and "[^\"]" keeps any other quote out, so this drops
    // only that one character.
    value.remove(QLatin1Char('"'));
    return value;
}

// "/x/Scene.final.fcpxml" gives "Scene.final". A name whose only dot is its first character, such
// as ".hidden", stays whole. The trailing slash is stripped so that "/x/Event.fcpxmld/" gives
// "Event".
QString urlBaseName(const QUrl& url)
{
    const QString path = url.adjusted(QUrl::StripTrailingSlash).path();
    const QString fileName = QFileInfo(path).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

// Sorted so that settings.json lists the set in the same order on every save, whatever the hash
// order.
QStringList sortedList(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

// UTC time down to whole seconds, used as the folder name that groups the files set aside by one
// save.
QString timestampTag()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
}

} // namespace

// ----------------------------------------------------------------------------- errors

SessionManager::SessionFileError::SessionFileError(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{
}

// Each factory builds the message once, so catch sites only need the kind and what().
SessionManager::SessionFileError SessionManager::SessionFileError::sessionNotFound()
{
    return SessionFileError(Kind::sessionNotFound, QStringLiteral("Session not found on disk."));
}

SessionManager::SessionFileError SessionManager::SessionFileError::invalidSource(const QString& reason)
{
    QString message = QStringLiteral("That doesn't look like a Kestrune Pro session folder.");
    // The reason is appended after a space to the fixed opening sentence only when one is given.
    if (!reason.isEmpty())
        message += QLatin1Char(' ') + reason;
    return SessionFileError(Kind::invalidSource, message);
}

SessionManager::SessionFileError SessionManager::SessionFileError::fileSystem(const QString& message)
{
    return SessionFileError(Kind::fileSystem, message);
}

// ------------------------------------------------------------------- the store object

struct SessionManager::MigrationTask {
    // Either result is set, or error holds the text of the exception the import threw.
    struct Outcome {
        std::optional<EventImportResult> result;
        QString error;
    };

    bool cancelled = false;
    // Value of m_sessionLoadToken when the migration was scheduled; a later load replaces that
    // token.
    QUuid token;
    // eventName, version, groupCount and clipNames record the outdated event, so the finished
    // handler can tell whether the in-memory event still matches it.
    QUuid sessionId;
    QString eventName;
    int version = 0;
    qsizetype groupCount = 0;
    QSet<QString> clipNames;
    // Guarded pointer: it becomes null if the AppState is destroyed while the import runs.
    QPointer<AppState> state;
    // Owned by the SessionManager as QObject parent; deleted later and set to null in the finished
    // handler.
    QFutureWatcher<Outcome>* watcher = nullptr;
};

QString SessionManager::sessionsDirectory()
{
    // Worked out and created once, on the first call; later calls return the same path without
    // touching the disk.
    static const QString directory = [] {
        const QString path = AppPaths::sessionsFolder();
        QDir().mkpath(path);
        return path;
    }();
    return directory;
}

SessionManager& SessionManager::shared()
{
    // Created on first use and kept for the life of the process.
    static SessionManager* instance = new SessionManager(sessionsDirectory());
    return *instance;
}

SessionManager::SessionManager(const QString& sessionsDir, QObject* parent)
    : QObject(parent), m_sessionsDir(sessionsDir)
{
    // The folder is created before the list is read, so a first run starts with an empty list
    // rather than an error.
    QDir().mkpath(m_sessionsDir);
    // Default import used by the migration; setEventImportFunction can replace it before a
    // migration starts.
    m_importEvent = [](const QUrl& source, const std::optional<QString>& name) {
        return EventImporter::shared().importEvent(source, name);
    };
    loadSessionList();
}

SessionManager::~SessionManager()
{
    // Only flags the task: a queued or finished callback that still runs afterwards sees the flag
    // and returns without touching the state.
    if (m_migration)
        m_migration->cancelled = true;
}

void SessionManager::setCurrentSessionId(const std::optional<QUuid>& id)
{
    // Emits only on a real change, so saving an already current session sends no signal.
    if (m_currentSessionId == id)
        return;
    m_currentSessionId = id;
    emit currentSessionIdChanged();
}

QString SessionManager::defaultFolder(const QUuid& id) const
{
    // "<uuid>.<extension>" inside the sessions folder: where a new or imported session goes.
    return join(m_sessionsDir, JsonEncoding::uuidToString(id) + QLatin1Char('.') + folderExtension());
}

QString SessionManager::sessionFolder(const QUuid& id) const
{
    // Uses the folder found by the last loadSessionList, which may be a renamed folder; falls back
    // to the default name for ids the list does not know.
    return m_folderById.value(id, defaultFolder(id));
}

QStringList SessionManager::unreadableFiles(const QUuid& sessionId) const
{
    QStringList files;
    // Entries already moved aside have keptAs set and no longer count as unreadable.
    for (const DamagedFile& damaged : m_damaged.value(sessionId)) {
        if (damaged.keptAs.isEmpty())
            files.append(damaged.file);
    }
    return files;
}

void SessionManager::markUnreadable(const QUuid& id, const QString& relativePath, const QString& reason)
{
    // Creates the session's entry on first use. A path already recorded keeps its first reason and
    // is not added twice.
    QList<DamagedFile>& files = m_damaged[id];
    for (const DamagedFile& damaged : std::as_const(files)) {
        if (damaged.file == relativePath)
            return;
    }
    files.append(DamagedFile {relativePath, reason, {}});
}

void SessionManager::setEventImportFunction(EventImportFunction function)
{
    // Copied into each migration when it starts, so replacing it later does not affect one already
    // running.
    m_importEvent = std::move(function);
}

// ----------------------------------------------------------------------------- save

bool SessionManager::stateHasContent(const AppState& state) const
{
    // Any one non-empty part is enough. Settings alone, such as a changed threshold, do not count.
    return !state.autoSequenceXML().isEmpty() || !state.keywordOrder().isEmpty() || state.eventDirectResult()
        || !state.captions().isEmpty() || !state.transcription().result().isEmpty() || !state.scriptText().isEmpty()
        || !state.timelineEdits().isEmpty() || state.eventXMLURL();
}

void SessionManager::setAsideDamagedFiles(const QUuid& id, const QString& folder)
{
    // Only files recorded by load or markUnreadable are handled; sessions without any return at
    // once.
    auto found = m_damaged.find(id);
    if (found == m_damaged.end())
        return;
    // One tag per call, so all files set aside by one save land in the same "<set-aside
    // folder>/<tag>/" subfolder.
    const QString tag = timestampTag();
    bool changed = false;
    QList<DamagedFile> kept;
    for (DamagedFile damaged : std::as_const(found.value())) {
        const QString path = join(folder, damaged.file);
        // An entry that is already set aside is kept as it is. One whose file has vanished is
        // dropped, and dropping it also counts as a change.
        if (!damaged.keptAs.isEmpty() || !pathExists(path)) {
            // Already set aside, or gone since the load (then there is nothing left to keep).
            if (!damaged.keptAs.isEmpty())
                kept.append(damaged);
            changed = changed || damaged.keptAs.isEmpty();
            continue;
        }
        // "unreadable/<time>/<its own path>", which no save writes or removes; beside the file
        // itself when that folder cannot be made.
        QString target = join(folder, setAsideFolderName() + QLatin1Char('/') + tag + QLatin1Char('/') + damaged.file);
        // Two saves within the same second would share a tag; the copy suffix keeps the earlier
        // file from being replaced.
        if (pathExists(target))
            target = SessionFiles::uniqueSiblingPath(target, QStringLiteral("copy"));
        // mkpath creates the nested folders, so "event_direct_captions/x.json" keeps its subfolder
        // below the tag.
        bool moved = QDir().mkpath(QFileInfo(target).absolutePath()) && QDir().rename(path, target);
        if (!moved) {
            target = SessionFiles::uniqueSiblingPath(path, QStringLiteral("unreadable"));
            moved = QDir().rename(path, target);
        }
        if (moved) {
            // Stored relative to the session folder, as in "<set-aside
            // folder>/<tag>/keywords.json".
            damaged.keptAs = QDir(folder).relativeFilePath(target);
            changed = true;
            warn(QStringLiteral("⚠️ Set aside %1, which could not be read (%2), as %3 — the rest of the session "
                                "is saved as usual")
                     .arg(damaged.file, damaged.reason, damaged.keptAs));
        } else {
            warn(QStringLiteral("⚠️ Cannot set aside %1, which could not be read (%2) — it is left as it is")
                     .arg(damaged.file, damaged.reason));
        }
        // An entry that could not be moved is kept without keptAs, so unreadableFiles still lists
        // it and the next save tries again.
        kept.append(damaged);
    }
    // The map entry goes away once nothing is recorded, so contains() in load reflects only real
    // damage.
    if (kept.isEmpty())
        m_damaged.erase(found);
    else
        found.value() = kept;
    if (changed)
        emit damagedFilesChanged(id);
}

bool SessionManager::save(AppState& appState, const std::optional<QString>& name)
{
    // 1. Anything to save?
    if (!name && !m_currentSessionId && !stateHasContent(appState))
        return false;
    // Cleared by any failed step; the later steps still run, so one failure does not stop the rest
    // of the files from being written.
    bool complete = true;   // every file written

    // 2. Identity and folder.
    const QUuid id = m_currentSessionId.value_or(QUuid::createUuid());
    setCurrentSessionId(id);
    const QString folder = sessionFolder(id);
    // A failed mkpath makes the result incomplete, but the writes are still tried.
    complete &= QDir().mkpath(folder);

    // Files that could not be read at load are moved aside first, never written over.
    setAsideDamagedFiles(id, folder);

    // 4.-6. Name, dates and counts.
    const auto existing = std::find_if(m_sessions.cbegin(), m_sessions.cend(),
                                       [&](const SessionInfo& s) { return s.id == id; });
    SessionInfo info;
    info.id = id;
    // Name order: the explicit name, then the listed name, then the autosequence project name,
    // then the event file's base name, then "Untitled".
    if (name)
        info.name = *name;
    else if (existing != m_sessions.cend())
        info.name = existing->name;
    else if (!appState.autoSequenceXML().isEmpty())
        info.name = projectName(appState.autoSequenceXML());
    else if (appState.eventXMLURL())
        info.name = urlBaseName(*appState.eventXMLURL());
    else
        info.name = QStringLiteral("Untitled");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A placeholder entry (isReadable false) carries only its folder's date, so a session rebuilt
    // over it starts with a new creation date.
    info.created = existing != m_sessions.cend() && existing->isReadable ? existing->created : now;
    info.modified = now;
    // clipCount is written only when captions exist. Example: matches with clip names "A", "A",
    // "B" and one without a name give 2 + 1 = 3.
    if (!appState.captions().isEmpty()) {
        QSet<QString> clipNames;
        bool unnamed = false;
        for (const MatchResult& result : appState.matchResults()) {
            for (const CaptionMatch& match : result.matches) {
                if (match.caption.clipName)
                    clipNames.insert(*match.caption.clipName);
                else
                    unnamed = true;
            }
        }
        info.clipCount = int(clipNames.size()) + (unnamed ? 1 : 0);
    }
    info.keywordCount = int(appState.keywordOrder().size());

    // 7. session.json
    m_writeSequence.insert(id, ++m_writeCounter);
    complete &= writeLogged(join(folder, kSessionFile), JsonEncoding::encode(info.toJson()),
                            QStringLiteral("⚠️ FAILED to save session.json: %1"));

    // 8. autosequence.fcpxml
    const QString autosequencePath = join(folder, kAutosequenceFile);
    if (!appState.autoSequenceXML().isEmpty())
        complete &= writeLogged(autosequencePath, appState.autoSequenceXML().toUtf8(),
                                QStringLiteral("⚠️ FAILED to save autosequence.fcpxml: %1"));
    else
        removeStale(autosequencePath, QStringLiteral("Removed stale autosequence.fcpxml (store is empty)"));

    // 9. Event-Direct data.
    const QString eventPath = join(folder, kEventDirectFile);
    const QString captionsDir = join(folder, kEventCaptionsFolder);
    // The Event-Direct data is written only when the mode is on and a result exists; otherwise
    // both its file and its captions folder are removed.
    if (appState.isEventDirectMode() && appState.eventDirectResult()) {
        complete &= writeLogged(eventPath, JsonEncoding::encode(appState.eventDirectResult()->toJson()),
                                QStringLiteral("⚠️ FAILED to save event_direct.json: %1"));
        const EventDirectCaptions& clipCaptions = appState.eventDirectCaptions();
        if (!clipCaptions.isEmpty()) {
            QDir().mkpath(captionsDir);
            // One file base name per clip key. Names that collide after replacement get hashed, so
            // no two clips share a file.
            const QHash<QString, QString> baseNames = SessionFiles::clipFileBaseNames(clipCaptions.keys());
            QSet<QString> expected;
            for (auto it = clipCaptions.begin(); it != clipCaptions.end(); ++it) {
                const QString baseName = baseNames.value(it.key());
                // A clip whose write fails stays in expected, so its earlier file is not deleted
                // below.
                expected.insert(baseName);
                QString error;
                if (!SessionFiles::writeAtomically(join(captionsDir, baseName + QStringLiteral(".json")),
                                                       JsonEncoding::encode(JsonCoding::encodeList(it.value())),
                                                       &error)) {
                    warn(QStringLiteral("⚠️ FAILED to save captions for %1: %2").arg(it.key(), error));
                    complete = false;
                }
            }
            // Stale files go only after every clip was written.
            const QDir dir(captionsDir);
            if (dir.exists()) {
                for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
                    // completeBaseName drops only the last suffix: "A_B~3f2a.json" gives
                    // "A_B~3f2a", which is then matched against the expected names.
                    if (file.suffix() == QLatin1String("json") && !expected.contains(file.completeBaseName())) {
                        QFile::remove(file.absoluteFilePath());
                        log(QStringLiteral("Removed stale caption file %1 (clip is no longer in the store)")
                                .arg(file.fileName()));
                    }
                }
            }
        } else {
            // Event-Direct is on but no clip has captions, so the whole captions folder goes.
            removeStale(captionsDir, QStringLiteral("Removed stale event_direct_captions/ (store is empty)"));
        }
    } else {
        removeStale(eventPath, QStringLiteral("Removed stale event_direct.json (Event-Direct mode is off)"));
        removeStale(captionsDir, QStringLiteral("Removed stale event_direct_captions/ (Event-Direct mode is off)"));
    }

    // 10. source_event.fcpxml
    const QString sourcePath = join(folder, kSourceEventFile);
    // An absent or empty cached source counts as empty, and the stale copy is removed.
    if (appState.cachedSourceEventXML() && !appState.cachedSourceEventXML()->isEmpty())
        complete &= writeLogged(sourcePath, appState.cachedSourceEventXML()->toUtf8(),
                                QStringLiteral("⚠️ FAILED to save source_event.fcpxml: %1"));
    else
        removeStale(sourcePath, QStringLiteral("Removed stale source_event.fcpxml (store is empty)"));

    // 11. keywords.json
    const QString keywordsPath = join(folder, kKeywordsFile);
    // keywords() is read once into lines, so the bytes written and the count logged come from the
    // same list.
    const QList<DialogueKeyword> lines = appState.keywords();
    if (!lines.isEmpty()) {
        const QByteArray bytes = JsonEncoding::encode(JsonCoding::encodeList(lines));
        if (writeLogged(keywordsPath, bytes, QStringLiteral("⚠️ FAILED to save keywords.json: %1")))
            log(QStringLiteral("Saved %1 keywords (%2 bytes)").arg(lines.size()).arg(bytes.size()));
        else
            complete = false;
    } else {
        removeStale(keywordsPath, QStringLiteral("Removed stale keywords.json (store is empty)"));
    }

    // 12. captions, matches, transcription; 13. script text.
    const auto writeList = [&](const QString& file, const QJsonArray& array, bool empty) {
        const QString path = join(folder, file);
        if (!empty)
            complete &= writeLogged(path, JsonEncoding::encode(array), QStringLiteral("⚠️ FAILED to save %1: %2").arg(file, QStringLiteral("%1")));
        else
            removeStale(path, QStringLiteral("Removed stale %1 (store is empty)").arg(file));
    };
    writeList(kCaptionsFile, JsonCoding::encodeList(appState.captions()), appState.captions().isEmpty());
    writeList(kMatchesFile, JsonCoding::encodeList(appState.matchResults()), appState.matchResults().isEmpty());
    writeList(kTranscriptionFile, JsonCoding::encodeList(appState.transcription().result()),
              appState.transcription().result().isEmpty());
    const QString scriptPath = join(folder, kScriptFile);
    if (!appState.scriptText().isEmpty())
        complete &= writeLogged(scriptPath, appState.scriptText().toUtf8(), QStringLiteral("⚠️ FAILED to save script.txt: %1"));
    else
        removeStale(scriptPath, QStringLiteral("Removed stale script.txt (store is empty)"));

    // 14. paths.json
    SessionPaths paths;
    // Each path is stored only when the state has that URL; load restores from whichever keys are
    // present.
    if (appState.videoFileURL())
        paths.videoPath = appState.videoFileURL()->toLocalFile();
    if (appState.audioFileURL())
        paths.audioPath = appState.audioFileURL()->toLocalFile();
    if (appState.loadedPDFURL())
        paths.scriptPDFPath = appState.loadedPDFURL()->toLocalFile();
    if (appState.eventXMLURL())
        paths.fcpxmlPath = appState.eventXMLURL()->toLocalFile();
    // The sound file is preferred and the picture file is the fallback. The bookmark is absent
    // when that file is not local or cannot be read now.
    if (const OptionalUrl& media = appState.audioFileURL() ? appState.audioFileURL() : appState.videoFileURL())
        paths.audioBookmarkData = makeBookmark(*media);
    // paths.json is written on every save, even when no path is set, unlike the content files
    // above.
    complete &= writeLogged(join(folder, kPathsFile), JsonEncoding::encode(paths.toJson()),
                            QStringLiteral("⚠️ FAILED to save paths.json: %1"));

    // 15. Timeline edits.
    complete &= TimelineEditStore::saveTimelineEdits(appState.timelineEdits(), folder);

    // 16. settings.json
    SessionSettings settings;
    settings.similarityThreshold = appState.similarityThreshold();
    settings.keywordHandleStartFrames = appState.keywordHandleStartFrames();
    settings.keywordHandleEndFrames = appState.keywordHandleEndFrames();
    settings.selectedSceneNumber = appState.selectedSceneNumber();
    settings.selectedScenes = sortedList(appState.selectedScenes());
    settings.autoSequenceGenerated = appState.autoSequenceGenerated();
    settings.eventClipCount = appState.eventClipCount();
    settings.transcriptionLanguage = appState.transcription().language();
    settings.availableScenes = appState.availableScenes();
    settings.completedClipGroups = sortedList(appState.completedClipGroups());
    settings.currentPhase = WorkflowPhases::rawValue(appState.currentPhase());
    settings.highestCompletedPhase = WorkflowPhases::rawValue(appState.highestCompletedPhase());
    // Optional settings are left unset when empty, so settings.json omits them rather than storing
    // empty values.
    if (!appState.speakerRoles().isEmpty())
        settings.speakerRoles = appState.speakerRoles();
    settings.originatingLibraryPath = appState.originatingLibraryPath();
    if (!appState.mergedAutosequenceXML().isEmpty())
        settings.mergedAutosequenceXML = appState.mergedAutosequenceXML();
    if (!appState.captionsXMLContent().isEmpty())
        settings.captionsXMLContent = appState.captionsXMLContent();
    settings.captionsEmbeddedInAutoSequence = appState.captionsEmbeddedInAutoSequence();
    settings.useAlternativeCommas = appState.useAlternativeCommas();
    settings.enforceSceneMatching = appState.enforceSceneMatching();
    settings.sceneStartNumbers = appState.sceneStartNumbers();
    settings.isEventDirectMode = appState.isEventDirectMode();
    settings.eventDirectCaptionGeometryVersion = appState.eventDirectCaptionsGeometryVersion();
    complete &= writeLogged(join(folder, kSettingsFile), JsonEncoding::encode(settings.toJson()),
                            QStringLiteral("⚠️ FAILED to save settings.json: %1"));

    // 17.-18.
    loadSessionList();
    if (complete)
        log(QStringLiteral("Saved session: ") + info.name);
    return complete;
}

// ----------------------------------------------------------------------------- load

void SessionManager::load(const QUuid& sessionId, AppState& appState)
{
    // A missing folder ends the load before anything is reset, so the current state and session
    // stay as they were.
    const QString idText = JsonEncoding::uuidToString(sessionId);
    const QString folder = sessionFolder(sessionId);
    if (!QFileInfo(folder).isDir()) {
        warn(QStringLiteral("⚠️ Session folder missing for %1 — nothing loaded").arg(idText));
        return;
    }

    // 2.-4. New load: drop a running migration, clear the state, make the session active.
    m_sessionLoadToken = QUuid::createUuid();
    cancelMigration();
    // Cleared before any file is read, so parts whose files are missing stay empty and no data
    // from the previous session remains.
    appState.reset(false);
    setCurrentSessionId(sessionId);
    // Earlier damage records are dropped and rebuilt by this load; the flag makes sure that a
    // session which is now clean still signals the change.
    const bool hadDamagedFiles = m_damaged.remove(sessionId) > 0;

    // Reads one file; a file that exists but cannot be read marks the session unreadable.
    const auto readBytes = [&](const QString& relative, QString* error) -> std::optional<QByteArray> {
        // A missing file only yields no bytes. A file that exists but cannot be read is also
        // recorded as unreadable under its relative path.
        const SessionFiles::ReadResult read = SessionFiles::readFile(join(folder, relative));
        if (error)
            *error = read.error;
        if (read.exists && !read.bytes)
            markUnreadable(sessionId, relative, read.error);
        if (!read.exists)
            return std::nullopt;
        return read.bytes;
    };
    const auto readText = [&](const QString& relative) -> std::optional<QString> {
        QString error;
        const std::optional<QByteArray> bytes = readBytes(relative, &error);
        if (!bytes) {
            // Missing files are silent; only a file that is present but unreadable is logged.
            if (pathExists(join(folder, relative)))
                warn(QStringLiteral("⚠️ Cannot read %1: %2").arg(relative, error));
            return std::nullopt;
        }
        // Bytes that are not valid UTF-8 also mark the file unreadable, so the next save moves
        // them aside instead of replacing them.
        const std::optional<QString> text = SessionFiles::decodeUtf8(*bytes, &error);
        if (!text) {
            markUnreadable(sessionId, relative, error);
            warn(QStringLiteral("⚠️ Cannot read %1: %2").arg(relative, error));
        }
        return text;
    };
    // A JSON file: absent when missing (silent) or when it does not load (logged).
    const auto readJson = [&](const QString& relative) -> std::optional<QJsonValue> {
        QString error;
        const std::optional<QByteArray> bytes = readBytes(relative, &error);
        if (!bytes) {
            if (pathExists(join(folder, relative)))
                warn(QStringLiteral("⚠️ FAILED to load %1: %2").arg(relative, error));
            return std::nullopt;
        }
        // A parse failure is recorded just like a read failure.
        const std::optional<QJsonValue> value = JsonCoding::parse(*bytes, &error);
        if (!value) {
            markUnreadable(sessionId, relative, error);
            warn(QStringLiteral("⚠️ FAILED to load %1: %2").arg(relative, error));
        }
        return value;
    };
    // For files that parse as JSON but whose content does not decode into the expected type.
    const auto decodeFailed = [&](const QString& relative, const QString& error) {
        markUnreadable(sessionId, relative, error);
        warn(QStringLiteral("⚠️ FAILED to load %1: %2").arg(relative, error));
    };

    // The list entry of the session is rewritten by the next save: it must be readable too.
    if (const auto value = readJson(kSessionFile)) {
        try {
            SessionInfo::fromJson(*value);
        } catch (const JsonDecodingError& e) {
            decodeFailed(kSessionFile, e.message());
        }
    }

    // 5. autosequence.fcpxml
    if (const auto text = readText(kAutosequenceFile)) {
        appState.setAutoSequenceXML(*text);
        // Any autosequence file counts as generated. settings.json, read later, can override this
        // flag.
        appState.setAutoSequenceGenerated(true);
    }

    // 6. event_direct.json and its per-clip captions.
    if (pathExists(join(folder, kEventDirectFile))) {
        std::optional<EventImportResult> result;
        QString error;
        const SessionFiles::ReadResult read = SessionFiles::readFile(join(folder, kEventDirectFile));
        if (read.bytes) {
            auto decoded = JsonCoding::decodeDocument<EventImportResult>(*read.bytes);
            result = std::move(decoded.value);
            error = decoded.error;
        } else {
            error = read.error;
        }
        // The per-clip captions are read only when the event itself decodes, and turning the mode
        // on here is tied to that same condition.
        if (result) {
            appState.setEventDirectResult(result);
            appState.setIsEventDirectMode(true);
            EventDirectCaptions clipCaptions;
            const QDir captionsDir(join(folder, kEventCaptionsFolder));
            if (captionsDir.exists()) {
                for (const QFileInfo& file :
                     captionsDir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
                    if (file.suffix() != QLatin1String("json"))
                        continue;
                    // Recorded with the subfolder in its path, so setAsideDamagedFiles finds it
                    // below the session folder.
                    const QString relative = kEventCaptionsFolder + QLatin1Char('/') + file.fileName();
                    const SessionFiles::ReadResult captionFile = SessionFiles::readFile(file.absoluteFilePath());
                    QString captionError = captionFile.error;
                    std::optional<QList<Caption>> captions;
                    if (captionFile.bytes) {
                        auto decoded = JsonCoding::decodeDocumentList<Caption>(*captionFile.bytes);
                        captions = std::move(decoded.value);
                        captionError = decoded.error;
                    }
                    // An unreadable caption file is skipped; the other clips still load.
                    if (!captions) {
                        markUnreadable(sessionId, relative, captionError);
                        warn(QStringLiteral("⚠️ Failed to decode captions %1: %2").arg(file.fileName(), captionError));
                        continue;
                    }
                    // The first caption's clip name is the exact key. Without one, the key comes
                    // from the file name: "A_B~3f2a" gives "A_B", while a replaced name such as
                    // "Scene_12_A__take_3" stays as it is.
                    const QString key = !captions->isEmpty() && captions->first().clipName
                        ? *captions->first().clipName
                        : SessionFiles::clipKeyFromBaseName(file.completeBaseName());
                    clipCaptions.insert(key, *captions);
                }
            }
            appState.setEventDirectCaptions(clipCaptions);
            log(QStringLiteral("Loaded Event-Direct: %1 clips").arg(clipCaptions.size()));
        } else {
            // Covers both a file that cannot be read and one that does not decode.
            markUnreadable(sessionId, kEventDirectFile, error);
            warn(QStringLiteral("⚠️ FAILED to load event_direct.json: %1").arg(error));
        }
    }

    // 7. source_event.fcpxml
    if (const auto text = readText(kSourceEventFile))
        appState.setCachedSourceEventXML(*text);

    // 8. keywords.json
    if (const auto value = readJson(kKeywordsFile)) {
        try {
            const QList<DialogueKeyword> lines = JsonCoding::decodeList<DialogueKeyword>(*value);
            appState.setKeywords(lines);
            log(QStringLiteral("Loaded %1 keywords").arg(lines.size()));
        } catch (const JsonDecodingError& e) {
            decodeFailed(kKeywordsFile, e.message());
        }
    }

    // 9. captions.json, matches.json, transcription.json
    if (const auto value = readJson(kCaptionsFile)) {
        try {
            appState.setCaptions(JsonCoding::decodeList<Caption>(*value));
        } catch (const JsonDecodingError& e) {
            decodeFailed(kCaptionsFile, e.message());
        }
    }
    if (const auto value = readJson(kMatchesFile)) {
        try {
            appState.setMatchResults(JsonCoding::decodeList<MatchResult>(*value));
        } catch (const JsonDecodingError& e) {
            decodeFailed(kMatchesFile, e.message());
        }
    }
    if (const auto value = readJson(kTranscriptionFile)) {
        try {
            appState.transcription().setResult(JsonCoding::decodeList<TranscriptionSegment>(*value));
        } catch (const JsonDecodingError& e) {
            decodeFailed(kTranscriptionFile, e.message());
        }
    }

    // 10. script.txt
    if (const auto text = readText(kScriptFile))
        appState.setScriptText(*text);

    // 11. paths.json
    if (const auto value = readJson(kPathsFile)) {
        try {
            const SessionPaths paths = SessionPaths::fromJson(*value);
            if (paths.videoPath)
                appState.setVideoFileURL(QUrl::fromLocalFile(*paths.videoPath));
            // A stored bookmark takes precedence. When it no longer resolves, audioPath is not
            // tried and no audio URL is set.
            if (paths.audioBookmarkData) {
                if (const auto url = resolveBookmark(*paths.audioBookmarkData)) {
                    appState.setAudioFileURL(*url);
                    // registerAudioFile sets the audio URL again, also sets the video URL for
                    // video extensions, and refreshes the stored bookmark.
                    registerAudioFile(*url, appState);
                    log(QStringLiteral("Restored audio from bookmark: %1").arg(QFileInfo(url->toLocalFile()).fileName()));
                }
            } else if (paths.audioPath) {
                const QUrl url = QUrl::fromLocalFile(*paths.audioPath);
                appState.setAudioFileURL(url);
                registerAudioFile(url, appState);
            }
            if (paths.scriptPDFPath)
                appState.setLoadedPDFURL(QUrl::fromLocalFile(*paths.scriptPDFPath));
            // The copy of the event inside the session folder takes precedence over the originally
            // imported path.
            if (QFileInfo::exists(join(folder, kSourceEventFile)))
                appState.setEventXMLURL(QUrl::fromLocalFile(join(folder, kSourceEventFile)));
            else if (paths.fcpxmlPath)
                appState.setEventXMLURL(QUrl::fromLocalFile(*paths.fcpxmlPath));
        } catch (const JsonDecodingError& e) {
            decodeFailed(kPathsFile, e.message());
        }
    }

    // 12. Timeline edits (after the event, whose frame rate the repair uses).
    {
        // Reads the event restored in step 6; 0.0 when there is no Event-Direct result.
        const double fps = appState.eventDirectResult() ? appState.eventDirectResult()->frameRate : 0.0;
        TimelineEditStore::LoadOutcome outcome = TimelineEditStore::loadTimelineEdits(folder, fps);
        // Unreadable edit files are recorded like the others, so the next save sets them aside.
        for (const DamagedFile& damaged : std::as_const(outcome.unreadableFiles))
            markUnreadable(sessionId, damaged.file, damaged.reason);
        // Set even when no edit files load, so the state holds whatever the store returned.
        appState.setTimelineEdits(outcome.edits);
    }

    // 13. settings.json
    if (const auto value = readJson(kSettingsFile)) {
        try {
            const SessionSettings s = SessionSettings::fromJson(*value);
            appState.setSimilarityThreshold(s.similarityThreshold);
            appState.setKeywordHandleStartFrames(s.keywordHandleStartFrames);
            appState.setKeywordHandleEndFrames(s.keywordHandleEndFrames);
            appState.setSelectedSceneNumber(s.selectedSceneNumber);
            appState.setSelectedScenes(SceneKeySet(s.selectedScenes.begin(), s.selectedScenes.end()));
            appState.setAutoSequenceGenerated(s.autoSequenceGenerated);
            appState.setEventClipCount(s.eventClipCount);
            appState.transcription().setLanguage(s.transcriptionLanguage);
            appState.setAvailableScenes(s.availableScenes);
            appState.setCompletedClipGroups(TimelineEditStore::migrateCompletedClipGroups(s.completedClipGroups));
            // An unknown raw phase value is ignored, and the phase the reset set stays.
            if (s.currentPhase)
                if (const auto phase = WorkflowPhases::fromRawValue(*s.currentPhase))
                    appState.setCurrentPhase(*phase);
            if (s.highestCompletedPhase)
                if (const auto phase = WorkflowPhases::fromRawValue(*s.highestCompletedPhase))
                    appState.setHighestCompletedPhase(*phase);
            if (s.speakerRoles)
                appState.setSpeakerRoles(*s.speakerRoles);
            if (s.originatingLibraryPath)
                appState.setOriginatingLibraryPath(s.originatingLibraryPath);
            if (s.mergedAutosequenceXML)
                appState.setMergedAutosequenceXML(*s.mergedAutosequenceXML);
            if (s.captionsXMLContent)
                appState.setCaptionsXMLContent(*s.captionsXMLContent);
            if (s.captionsEmbeddedInAutoSequence)
                appState.setCaptionsEmbeddedInAutoSequence(*s.captionsEmbeddedInAutoSequence);
            if (s.useAlternativeCommas)
                appState.setUseAlternativeCommas(*s.useAlternativeCommas);
            if (s.enforceSceneMatching)
                appState.setEnforceSceneMatching(*s.enforceSceneMatching);
            // Absent start numbers reset to the default value instead of keeping the ones from
            // before.
            appState.setSceneStartNumbers(s.sceneStartNumbers.value_or(SceneStartNumbers()));
            if (s.isEventDirectMode)
                appState.setIsEventDirectMode(*s.isEventDirectMode);
            appState.setEventDirectCaptionsGeometryVersion(s.captionGeometryVersionOnLoad());
        } catch (const JsonDecodingError& e) {
            decodeFailed(kSettingsFile, e.message());
        }
    }

    // 14. Renumber with the stored start numbers in place.
    appState.renumberAllKeywords();

    // 15. Phase repair.
    if (appState.currentPhase() == WorkflowPhase::autoSequence) {
        std::optional<WorkflowPhase> phase;
        if (!appState.matchResults().isEmpty())
            phase = WorkflowPhase::matchCaptions;
        else if (!appState.keywordOrder().isEmpty())
            phase = WorkflowPhase::scriptParsing;
        else if (!appState.autoSequenceXML().isEmpty())
            phase = WorkflowPhase::transcribe;
        if (phase) {
            appState.setHighestCompletedPhase(*phase);
            appState.setCurrentPhase(*phase);
        }
    }
    // Compared by raw value: stored matches lift a highest phase at or below scriptParsing up to
    // matchCaptions.
    if (!appState.matchResults().isEmpty()
        && WorkflowPhases::rawValue(appState.highestCompletedPhase()) <= WorkflowPhases::rawValue(WorkflowPhase::scriptParsing))
        appState.setHighestCompletedPhase(WorkflowPhase::matchCaptions);

    // 16.-17.
    log(QStringLiteral("Loaded session: ") + idText.left(8));
    if (appState.eventDirectCaptionsAreStale())
        warn(QStringLiteral("⚠️ Captions are caption-geometry v%1 (current v%2) — produced before the #579 "
                            "sound-anchor fixes and NOT repairable by the schema migration. Every keyword matched "
                            "against them exports at the pre-fix position. Re-run \"Transcribe Clips\", then Matching.")
                 .arg(appState.eventDirectCaptionsGeometryVersion())
                 .arg(currentCaptionGeometryVersion));
    // Signals when damage was cleared or found, so a session that loads cleanly after a damaged
    // one also updates its listeners.
    if (hadDamagedFiles || m_damaged.contains(sessionId))
        emit damagedFilesChanged(sessionId);

    // 18.
    scheduleEventDirectMigrationIfNeeded(appState);
}

// --------------------------------------------------------------------- list and restore

namespace {

// A list entry whose "session.json" cannot be read, or whose identity belongs to another folder:
// named after its folder, with a stable identity of its own, never restored on its own.
SessionInfo placeholderFor(const QFileInfo& entry, const QString& folderName, const QUuid& id)
{
    SessionInfo placeholder;
    placeholder.id = id;
    placeholder.name = folderName;
    // Whole seconds, as the dates of every stored session are.
    const QDateTime modified = entry.lastModified().toUTC();
    placeholder.created = modified.addMSecs(-modified.time().msec());
    placeholder.modified = placeholder.created;
    placeholder.isReadable = false;
    return placeholder;
}

} // namespace

void SessionManager::loadSessionList()
{
    // One listed folder, before duplicate identities are resolved.
    struct Candidate {
        QFileInfo entry;
        QString folderName;
        SessionInfo info;
        // 0: the folder is named exactly after the identity; 1: its name reads as that identity
        // in another spelling; 2: any other folder (renamed by hand, or a copy).
        int rank = 2;
    };
    // Rebuilt from the disk on every call; nothing from the previous list is kept apart from the
    // write order and the duplicate reports.
    const QDir root(m_sessionsDir);
    QList<Candidate> candidates;
    if (root.exists()) {
        const QFileInfoList entries =
            root.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            // Only entries ending in the folder extension are sessions; all other names in the
            // folder are ignored.
            if (entry.suffix() != folderExtension())
                continue;
            const QString sessionPath = join(entry.absoluteFilePath(), kSessionFile);
            const SessionFiles::ReadResult read = SessionFiles::readFile(sessionPath);
            std::optional<SessionInfo> info;
            if (!read.bytes) {
                warn(QStringLiteral("⚠️ Cannot read session.json at %1: %2").arg(sessionPath, read.error));
            } else {
                QString error;
                info = SessionInfo::decode(*read.bytes, &error);
                if (!info)
                    warn(QStringLiteral("⚠️ Corrupt session.json at %1: %2").arg(sessionPath, error));
            }
            // Drops the extension and its dot: "<name>.<extension>" gives "<name>".
            const QString folderName = entry.fileName().chopped(folderExtension().size() + 1);
            const auto parsed = JsonEncoding::uuidFromString(folderName);
            // A folder named after the all-zero UUID is treated as having no identity in its name.
            const std::optional<QUuid> folderId = parsed && !parsed->isNull() ? parsed : std::nullopt;
            // The placeholder's identity is the UUID in the folder name, or else a name-based v5
            // UUID that stays the same for that folder name across runs.
            if (!info)
                info = placeholderFor(entry, folderName,
                                      folderId.value_or(QUuid::createUuidV5(kFolderNamespace, folderName)));
            Candidate candidate {entry, folderName, *info, 2};
            // Rank 0 needs the exact spelling that uuidToString produces; rank 1 accepts any
            // spelling that parses to the same UUID.
            if (folderName == JsonEncoding::uuidToString(info->id))
                candidate.rank = 0;
            else if (folderId == info->id)
                candidate.rank = 1;
            candidates.append(candidate);
        }
    }
    // The folder named after an identity is that session; another folder holding the same
    // identity (a copy made beside it) is listed on its own, never in its place.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });
    QList<SessionInfo> list;
    QHash<QUuid, QString> folders;
    QHash<QUuid, QDateTime> fileTimes;
    for (Candidate& candidate : candidates) {
        // A folder whose identity is already taken by a better-ranked folder is listed under its
        // own name-based identity; if that identity is taken too, it is left out.
        if (folders.contains(candidate.info.id)) {
            const QUuid ownId = QUuid::createUuidV5(kFolderNamespace, candidate.folderName);
            if (folders.contains(ownId))
                continue;
            // Reported once per folder name for the life of this object, not on every refresh.
            if (!m_reportedDuplicateFolders.contains(candidate.entry.fileName())) {
                m_reportedDuplicateFolders.insert(candidate.entry.fileName());
                log(QStringLiteral("%1 holds the identity of %2 — listed on its own")
                        .arg(candidate.entry.fileName(), QFileInfo(folders.value(candidate.info.id)).fileName()));
            }
            candidate.info = placeholderFor(candidate.entry, candidate.folderName, ownId);
        }
        folders.insert(candidate.info.id, candidate.entry.absoluteFilePath());
        // Time of the folder's session.json, used only as the last tie-break below.
        fileTimes.insert(candidate.info.id, QFileInfo(join(candidate.entry.absoluteFilePath(), kSessionFile)).lastModified());
        list.append(candidate.info);
    }
    // Newest first; equal times (whole seconds) by the later save in this process, then by the
    // later written "session.json".
    std::stable_sort(list.begin(), list.end(), [&](const SessionInfo& a, const SessionInfo& b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        // Sessions not written in this process have sequence 0, so any session saved or imported
        // in this run sorts ahead of them on equal times.
        const quint64 sa = m_writeSequence.value(a.id), sb = m_writeSequence.value(b.id);
        if (sa != sb)
            return sa > sb;
        return fileTimes.value(a.id) > fileTimes.value(b.id);
    });
    // From here on sessionFolder resolves identities through this map, so renamed folders stay
    // reachable.
    m_folderById = folders;
    m_sessions = list;
    emit sessionsChanged();
}

void SessionManager::loadMostRecentSession(AppState& appState)
{
    loadSessionList();
    // The list is newest first, so this is the newest entry whose session.json could be read;
    // placeholders are never restored.
    const auto newest = std::find_if(m_sessions.cbegin(), m_sessions.cend(),
                                     [](const SessionInfo& s) { return s.isReadable; });
    if (newest == m_sessions.cend()) {
        // With nothing to restore, the state is still marked loaded so that whatever waits for it
        // can go on.
        appState.markSessionLoaded();
        return;
    }
    const SessionInfo info = *newest;
    load(info.id, appState);
    // load returns early when the folder has vanished; the state is then marked loaded here
    // because no migration will do it.
    if (m_currentSessionId == info.id)
        log(QStringLiteral("Auto-restored session: %1").arg(info.name));
    else
        appState.markSessionLoaded();
}

// ----------------------------------------------------------------------------- autosave

void SessionManager::startAutosave(AppState& appState)
{
    // Guarded pointer: timer and save callbacks do nothing once the state is gone.
    m_autosaveAppState = &appState;
    m_autosaveActive = true;
    // Observers are attached only on the first start; later starts only restart the timer.
    attachLifecycleObserversIfNeeded();
    scheduleAutosaveTimer();
}

bool SessionManager::isAutosaveTimerScheduled() const
{
    return m_autosaveTimer && m_autosaveTimer->isActive();
}

void SessionManager::scheduleAutosaveTimer()
{
    // Any existing timer is replaced, so the interval restarts from now and never two timers run
    // at once.
    if (m_autosaveTimer) {
        m_autosaveTimer->stop();
        m_autosaveTimer->deleteLater();
        m_autosaveTimer = nullptr;
    }
    if (!m_autosaveActive)
        return;
    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setInterval(m_autosaveIntervalMs);
    connect(m_autosaveTimer, &QTimer::timeout, this, &SessionManager::autosaveIfNeeded);
    m_autosaveTimer->start();
}

void SessionManager::autosaveIfNeeded()
{
    AppState* state = m_autosaveAppState.data();
    if (!state)
        return;
    // Stricter than stateHasContent: without an autosequence or keywords, the timer does not save.
    if (state->autoSequenceXML().isEmpty() && state->keywordOrder().isEmpty())
        return;
    save(*state);
}

void SessionManager::autosaveNow()
{
    // Saves without the content check, though save itself still skips an empty state that has no
    // session.
    AppState* state = m_autosaveAppState.data();
    if (!state)
        return;
    save(*state);
}

void SessionManager::pauseAutosaveTimer()
{
    // The timer is deleted rather than stopped, so resumeAutosaveTimer can tell that it was paused
    // by the null pointer.
    if (m_autosaveTimer) {
        m_autosaveTimer->stop();
        m_autosaveTimer->deleteLater();
        m_autosaveTimer = nullptr;
    }
}

void SessionManager::resumeAutosaveTimer()
{
    // Does nothing unless autosave was started and is paused at the moment.
    if (!m_autosaveActive || m_autosaveTimer)
        return;
    scheduleAutosaveTimer();
    // Saves at once on return, instead of waiting a full interval.
    autosaveIfNeeded();
}

void SessionManager::applicationWillResignActive()
{
    pauseAutosaveTimer();
}

void SessionManager::applicationDidBecomeActive()
{
    resumeAutosaveTimer();
}

void SessionManager::attachLifecycleObserversIfNeeded()
{
    if (m_lifecycleObserversAttached)
        return;
    // Set before the check, so without a GUI application the attempt is not repeated.
    m_lifecycleObserversAttached = true;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // Only a real change away from, or back to, the active state counts.
    auto wasActive = std::make_shared<bool>(QGuiApplication::applicationState() == Qt::ApplicationActive);
    // wasActive is shared by all calls of the lambda, so it carries the last seen state between
    // state changes.
    connect(app, &QGuiApplication::applicationStateChanged, this, [this, wasActive](Qt::ApplicationState state) {
        const bool active = state == Qt::ApplicationActive;
        if (active && !*wasActive)
            applicationDidBecomeActive();
        else if (!active && *wasActive)
            applicationWillResignActive();
        *wasActive = active;
    });
}

// --------------------------------------------------------------- export, import, delete

void SessionManager::exportSession(const QUuid& sessionId, const QString& destination)
{
    const QString source = sessionFolder(sessionId);
    if (!QFileInfo(source).isDir())
        throw SessionFileError::sessionNotFound();
    // The parent folder must exist; the target itself may be missing or may be replaced.
    const QString target = QFileInfo(destination).absoluteFilePath();
    const QString sourceCanonical = QFileInfo(source).canonicalFilePath();
    const QString targetParent = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
    if (targetParent.isEmpty())
        throw SessionFileError::fileSystem(
            QStringLiteral("The folder \"%1\" doesn't exist.").arg(QFileInfo(target).absolutePath()));
    // Built from the canonical parent because the target may not exist yet. Example: a source at
    // /s/A.ext with target /s/A.ext/out is refused by the check below.
    const QString targetCanonical = targetParent + QLatin1Char('/') + QFileInfo(target).fileName();
    if (targetCanonical == sourceCanonical || targetCanonical.startsWith(sourceCanonical + QLatin1Char('/')))
        throw SessionFileError::fileSystem(QStringLiteral("A session cannot be exported into its own folder."));

    // Copy beside the destination first; what is at the destination goes only after that.
    const QString staging = SessionFiles::uniqueSiblingPath(target, QStringLiteral("export"));
    QString error;
    if (!SessionFiles::copyFolder(source, staging, &error)) {
        removePath(staging);
        throw SessionFileError::fileSystem(error);
    }
    QString backup;
    // An existing target is first renamed aside, not deleted, so it can be put back if the final
    // move fails.
    if (pathExists(target)) {
        backup = SessionFiles::uniqueSiblingPath(target, QStringLiteral("replaced"));
        if (!QFile::rename(target, backup)) {
            removePath(staging);
            throw SessionFileError::fileSystem(
                QStringLiteral("Cannot replace \"%1\".").arg(QFileInfo(target).fileName()));
        }
    }
    if (!QFile::rename(staging, target)) {
        // Tries to put the old target back; the result of that rename is not checked before the
        // error is thrown.
        if (!backup.isEmpty())
            QFile::rename(backup, target);
        removePath(staging);
        throw SessionFileError::fileSystem(
            QStringLiteral("Cannot move the copy to \"%1\".").arg(QFileInfo(target).fileName()));
    }
    // The replaced target is deleted only after the new copy is in place.
    if (!backup.isEmpty())
        removePath(backup);
}

QUuid SessionManager::importSession(const QString& source)
{
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists())
        throw SessionFileError::invalidSource(QStringLiteral("\"%1\" doesn't exist.").arg(sourceInfo.fileName()));
    if (!sourceInfo.isDir())
        throw SessionFileError::invalidSource(QStringLiteral("\"%1\" is not a folder.").arg(sourceInfo.fileName()));
    const QString infoPath = join(sourceInfo.absoluteFilePath(), kSessionFile);
    const SessionFiles::ReadResult read = SessionFiles::readFile(infoPath);
    if (!read.exists)
        throw SessionFileError::invalidSource(QStringLiteral("It has no \"%1\".").arg(kSessionFile));
    // Checked after readFile, so a symbolic link is refused even when its target can be read.
    if (QFileInfo(infoPath).isSymLink())
        throw SessionFileError::invalidSource(QStringLiteral("Its \"%1\" is a symbolic link.").arg(kSessionFile));
    if (!read.bytes)
        throw SessionFileError::invalidSource(
            QStringLiteral("Its \"%1\" cannot be read: %2").arg(kSessionFile, read.error));
    QString decodeError;
    const std::optional<SessionInfo> info = SessionInfo::decode(*read.bytes, &decodeError);
    if (!info)
        throw SessionFileError::invalidSource(
            QStringLiteral("Its \"%1\" cannot be read: %2").arg(kSessionFile, decodeError));

    // The copy always gets a new identity, so importing a session that is already in the list
    // never clashes with it.
    const QUuid newId = QUuid::createUuid();
    // The staging folder is hidden and carries no folder extension, so a list refresh during the
    // copy does not pick it up.
    const QString staging = join(m_sessionsDir, QStringLiteral(".import-") + QUuid::createUuid().toString(QUuid::Id128));
    QString error;
    if (!SessionFiles::copyFolder(sourceInfo.absoluteFilePath(), staging, &error)) {
        removePath(staging);
        throw SessionFileError::fileSystem(error);
    }
    SessionInfo copy = *info;
    copy.id = newId;
    // The name and creation date are kept from the source; only the identity and modified time
    // change.
    copy.modified = QDateTime::currentDateTimeUtc();
    if (!SessionFiles::writeAtomically(join(staging, kSessionFile), JsonEncoding::encode(copy.toJson()), &error)) {
        removePath(staging);
        throw SessionFileError::fileSystem(error);
    }
    // The session appears in the folder under its final name only through this one rename, after
    // session.json was rewritten.
    if (!QFile::rename(staging, defaultFolder(newId))) {
        removePath(staging);
        throw SessionFileError::fileSystem(QStringLiteral("Cannot add the session to the sessions folder."));
    }
    // Counts as the latest write, so the imported session sorts first among sessions with the same
    // modified time.
    m_writeSequence.insert(newId, ++m_writeCounter);
    loadSessionList();
    return newId;
}

bool SessionManager::renameSession(const QUuid& sessionId, const QString& name)
{
    const QString path = join(sessionFolder(sessionId), kSessionFile);
    const SessionFiles::ReadResult read = SessionFiles::readFile(path);
    // A missing file gets its own message; a decode error replaces the read error below.
    QString error = read.exists ? read.error : QStringLiteral("The session doesn't exist.");
    std::optional<SessionInfo> info;
    if (read.bytes)
        info = SessionInfo::decode(*read.bytes, &error);
    if (!info) {
        warn(QStringLiteral("⚠️ FAILED to rename session %1: %2").arg(JsonEncoding::uuidToString(sessionId), error));
        return false;
    }
    // Only the name changes; the modified date and every other file stay as they were.
    info->name = name;
    if (!writeLogged(path, JsonEncoding::encode(info->toJson()), QStringLiteral("⚠️ FAILED to rename session: %1")))
        return false;
    log(QStringLiteral("Renamed session %1").arg(JsonEncoding::uuidToString(sessionId)));
    loadSessionList();
    return true;
}

void SessionManager::deleteSession(const QUuid& sessionId)
{
    const QString idText = JsonEncoding::uuidToString(sessionId);
    const QString folder = sessionFolder(sessionId);
    const QFileInfo info(folder);
    bool removed = false;
    QString error;
    // A symbolic link is removed as a link; the folder it points to is left in place.
    if (info.isSymLink())
        removed = QFile::remove(folder);
    else if (info.isDir())
        removed = QDir(folder).removeRecursively();
    else if (info.exists())
        removed = QFile::remove(folder);
    // The message tells a folder that is still partly present apart from one that was not there at
    // all.
    if (!removed)
        error = info.exists() || info.isSymLink() ? QStringLiteral("The folder could not be removed completely.")
                                                  : QStringLiteral("The session folder doesn't exist.");
    if (removed)
        log(QStringLiteral("Deleted session: %1").arg(idText));
    else
        warn(QStringLiteral("⚠️ FAILED to delete session %1: %2").arg(idText, error));

    // Deleting the active session also clears the autosave state with reset(true), so the next
    // autosave does not write it back under the same identity.
    if (m_currentSessionId == sessionId) {
        setCurrentSessionId(std::nullopt);
        if (AppState* state = m_autosaveAppState.data())
            state->reset(true);
        log(QStringLiteral("Cleared active session and its in-memory state (was deleted)"));
    }
    // Damage records are dropped only once the folder is really gone.
    if (removed && m_damaged.remove(sessionId) > 0)
        emit damagedFilesChanged(sessionId);
    loadSessionList();
}

// ------------------------------------------------------------- event-direct migration

void SessionManager::cancelMigration()
{
    // The flag reaches callbacks that still hold the shared task; reset only drops the store's own
    // reference.
    if (m_migration)
        m_migration->cancelled = true;
    m_migration.reset();
}

void SessionManager::scheduleEventDirectMigrationIfNeeded(AppState& appState)
{
    const OptionalEventImportResult& result = appState.eventDirectResult();
    // With no outdated event, the session counts as loaded at once.
    if (!result || !result->isStale()) {
        appState.markSessionLoaded();
        return;
    }
    auto task = std::make_shared<MigrationTask>();
    task->token = m_sessionLoadToken;
    task->state = &appState;
    // Left unloaded until finishMigration runs for this same task.
    appState.setSessionLoaded(false);
    m_migration = task;
    // Queued, so it runs after load returns and after the caller has handled the loaded state.
    QMetaObject::invokeMethod(
        this,
        [this, task] {
            if (task->cancelled)
                return;
            // If the state is gone, finishing still clears m_migration, provided the task is still
            // the current one.
            if (AppState* state = task->state.data())
                startMigration(*state);
            else
                finishMigration(task);
        },
        Qt::QueuedConnection);
}

void SessionManager::startMigration(AppState& appState)
{
    const std::shared_ptr<MigrationTask> task = m_migration;
    if (!task)
        return;
    const OptionalEventImportResult& stale = appState.eventDirectResult();
    const int version = stale ? stale->schemaVersion.value_or(0) : 0;
    // Only schema versions up to 3 are re-derived; newer ones, a missing event, or no active
    // session end the task at once.
    if (!stale || version > 3 || !m_currentSessionId) {
        finishMigration(task);
        return;
    }
    task->sessionId = *m_currentSessionId;
    task->eventName = stale->eventName;
    task->version = version;
    // Snapshot of the outdated event, compared with the in-memory event when the import ends.
    task->groupCount = stale->groups.size();
    for (const EventClipInfo& clip : stale->clips)
        task->clipNames.insert(clip.clipName);

    const QString source = join(sessionFolder(task->sessionId), kSourceEventFile);
    if (!QFileInfo::exists(source)) {
        warn(QStringLiteral("⚠️ Event-Direct data is schema v%1 (current v%2) but this session has no "
                            "source_event.fcpxml to re-derive it from — keeping the outdated copy. Re-import the "
                            "event to pick up multicam/conform fixes.")
                 .arg(version)
                 .arg(EventImportResult::kCurrentSchemaVersion));
        finishMigration(task);
        return;
    }
    log(QStringLiteral("Event-Direct data is schema v%1 (current v%2) — re-deriving from source_event.fcpxml")
            .arg(version)
            .arg(EventImportResult::kCurrentSchemaVersion));

    // Copies of the function, URL and filter go to the worker, so the worker never reads members
    // of the store.
    const EventImportFunction importEvent = m_importEvent;
    const QUrl url = QUrl::fromLocalFile(source);
    const std::optional<QString> filter = task->eventName;
    // Parented to the store, so a watcher is not left behind when the store is destroyed.
    task->watcher = new QFutureWatcher<MigrationTask::Outcome>(this);
    connect(task->watcher, &QFutureWatcher<MigrationTask::Outcome>::finished, this, [this, task] {
        const MigrationTask::Outcome outcome = task->watcher->result();
        task->watcher->deleteLater();
        task->watcher = nullptr;
        AppState* state = task->state.data();
        // Checked in order: a failed import, then a changed session or cancelled task, then a
        // replaced event, and only then are the clips compared.
        if (!outcome.result) {
            warn(QStringLiteral("⚠️ Could not re-derive Event-Direct data (%1) — keeping the outdated copy")
                     .arg(outcome.error));
        } else if (task->cancelled || !state || m_sessionLoadToken != task->token || m_currentSessionId != task->sessionId) {
            log(QStringLiteral("Discarding re-derived Event-Direct data — the session changed while it was being "
                               "re-derived (the session now loaded migrates itself)."));
        } else {
            const OptionalEventImportResult& current = state->eventDirectResult();
            QSet<QString> currentNames;
            if (current) {
                for (const EventClipInfo& clip : current->clips)
                    currentNames.insert(clip.clipName);
            }
            // Any edit that changed the event name, schema version or clip set means the fresh
            // result no longer belongs to it.
            if (!current || current->eventName != task->eventName
                || current->schemaVersion.value_or(0) != task->version || currentNames != task->clipNames) {
                log(QStringLiteral("Discarding re-derived Event-Direct data — the in-memory event was cleared or "
                                   "replaced while it was being re-derived."));
            } else {
                QSet<QString> fresh;
                for (const EventClipInfo& clip : outcome.result->clips)
                    fresh.insert(clip.clipName);
                // Example: 10 stored and 9 fresh clips with one stored name missing keep the
                // stored copy, while extra fresh clips alone are accepted.
                const QSet<QString> missing = task->clipNames - fresh;
                if (!missing.isEmpty()) {
                    warn(QStringLiteral("⚠️ Re-derived event is missing %1 previously-stored clip(s) — keeping the "
                                        "stored copy rather than orphaning their captions and edits. (%2 stored vs "
                                        "%3 fresh, %4 only-fresh)")
                             .arg(missing.size())
                             .arg(task->clipNames.size())
                             .arg(fresh.size())
                             .arg((fresh - task->clipNames).size()));
                } else {
                    state->setEventDirectResult(outcome.result);
                    log(QStringLiteral("✅ Re-derived Event-Direct data: %1 clips, %2 groups (was %3 groups)")
                            .arg(outcome.result->clips.size())
                            .arg(outcome.result->groups.size())
                            .arg(task->groupCount));
                }
            }
        }
        // Reached on every path, so the session is always marked loaded once the import has ended.
        finishMigration(task);
    });
    task->watcher->setFuture(QtConcurrent::run([importEvent, url, filter]() {
        MigrationTask::Outcome outcome;
        // Every exception is caught on the worker and sent back as text, so a failure ends up in
        // outcome.error.
        try {
            outcome.result = importEvent(url, filter);
        } catch (const std::exception& e) {
            outcome.error = QString::fromUtf8(e.what());
        } catch (...) {
            outcome.error = QStringLiteral("unknown error");
        }
        return outcome;
    }));
}

void SessionManager::finishMigration(const std::shared_ptr<MigrationTask>& task)
{
    // A task replaced by a newer load or cancelled through cancelMigration changes nothing here,
    // so it cannot mark the newer session as loaded.
    if (m_sessionLoadToken != task->token || m_migration != task)
        return;
    m_migration.reset();
    if (AppState* state = task->state.data())
        state->markSessionLoaded();
}

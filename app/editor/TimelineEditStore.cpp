/*
 * Saves and loads a session's per-clip edits as one JSON file per clip, each wrapping the clip's
 * name with its edits. Saving writes every clip atomically, prunes stray files, re-reads the
 * folder to compare counts and, once every write has succeeded, deletes the old single file.
 * Loading decodes each file and records the ones it cannot read. It falls back to the old single
 * file only when the folder yields no clip, then repairs piled-up keyword blocks. A separate step
 * drops stored done-marks made only of numerals.
 */
#include "editor/TimelineEditStore.h"

#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "model/JsonCoding.h"
#include "sessions/SessionFiles.h"
#include "editor/drag/TimelineDragEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString component = QStringLiteral("SessionManager");

void log(const QString& message)
{
    klog(component, message);
}

void warn(const QString& message)
{
    klogWarning(component, message);
}

// The ".json" files of a folder (exact, case-sensitive extension), by name.
QFileInfoList jsonFiles(const QString& folder, bool* listed = nullptr)
{
    const QDir dir(folder);
    // Listed is false when the folder is missing or unreadable, so callers can tell a failed
    // listing from an empty one and skip pruning.
    if (listed)
        *listed = dir.exists() && dir.isReadable();
    QFileInfoList result;
    // Hidden and system entries are listed too, so such .json files are pruned, verified and
    // loaded like the rest; entries come sorted by name.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        // suffix() is the part after the last dot, so "a.b.json" matches and its completeBaseName
        // is "a.b", the form the save compares against.
        if (info.suffix() == QLatin1String("json"))
            result.append(info);
    }
    return result;
}

bool removePath(const QString& path)
{
    const QFileInfo info(path);
    // A symbolic link to a folder is removed as a link by QFile::remove, leaving the folder it
    // points to untouched.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

QJsonObject TimelineEditStore::ClipEditWrapper::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("clipName"), clipName);
    object.insert(QStringLiteral("edits"), edits.toJson());
    return object;
}

TimelineEditStore::ClipEditWrapper TimelineEditStore::ClipEditWrapper::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader reader(value, path);
    ClipEditWrapper wrapper;
    wrapper.clipName = reader.string(QStringLiteral("clipName"));
    wrapper.edits = reader.decode<ClipTimelineEdits>(QStringLiteral("edits"));
    return wrapper;
}

bool TimelineEditStore::saveTimelineEdits(const TimelineEditsMap& edits, const QString& sessionDir)
{
    const QString editsDir = sessionDir + QLatin1Char('/') + editsFolderName();
    const QFileInfo folderInfo(editsDir);
    if (edits.isEmpty()) {
        // exists() follows links and is false for a dangling one, so isSymLink() catches a broken
        // link left where the folder was; an empty store counts as saved even if the removal
        // fails.
        if (folderInfo.exists() || folderInfo.isSymLink()) {
            removePath(editsDir);
            log(QStringLiteral("Removed stale timeline_edits directory (store is empty)"));
        }
        return true;
    }
    // The isDir check refuses the save when the path does not end up as a folder.
    if (!QDir().mkpath(editsDir) || !QFileInfo(editsDir).isDir()) {
        warn(QStringLiteral("⚠️ FAILED to create timeline_edits directory: %1")
                 .arg(QStringLiteral("Cannot create the folder \"%1\".").arg(editsDir)));
        return false;
    }

    // Write every clip first; only then clear out files that belong to no clip of the store,
    // so that a failed write never leaves a clip without any file.
    const QHash<QString, QString> baseNames = SessionFiles::clipFileBaseNames(edits.keys());
    // Holds the base names of all clips, written or not, so a failed write keeps that clip's
    // earlier file from being pruned.
    QSet<QString> expected;
    int written = 0;
    int totalKeywords = 0;
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        const QString baseName = baseNames.value(it.key());
        expected.insert(baseName);
        const ClipEditWrapper wrapper { it.key(), it.value() };
        QString error;
        if (SessionFiles::writeAtomically(editsDir + QLatin1Char('/') + baseName + QStringLiteral(".json"),
                                              JsonEncoding::encode(wrapper.toJson()), &error)) {
            ++written;
            // Keywords are summed only for clips written now, while the check below is given every
            // clip of the store.
            totalKeywords += int(it.value().keywords.size());
        } else {
            warn(QStringLiteral("⚠️ FAILED to save edits for clip '%1': %2").arg(it.key(), error));
        }
    }
    bool listed = false;
    const QFileInfoList existing = jsonFiles(editsDir, &listed);
    // When the folder cannot be listed, nothing is pruned; the answer still depends only on the
    // writes, and the read-back below only logs.
    if (listed) {
        for (const QFileInfo& info : existing) {
            if (!expected.contains(info.completeBaseName()))
                QFile::remove(info.absoluteFilePath());
        }
    }

    log(QStringLiteral("Saved timeline edits: %1 clips, %2 total keywords").arg(written).arg(totalKeywords));
    verifyTimelineEdits(int(edits.size()), totalKeywords, editsDir);

    // The old single file goes only once every clip has its own file.
    const QString legacy = sessionDir + QLatin1Char('/') + legacyFileName();
    // After any failed write the old single file is kept.
    if (written == edits.size() && QFileInfo::exists(legacy)) {
        QFile::remove(legacy);
        log(QStringLiteral("Migrated: removed old timeline_edits.json"));
    }
    return written == edits.size();
}

void TimelineEditStore::verifyTimelineEdits(int expectedClipCount, int expectedKeywordCount, const QString& editsDir)
{
    bool listed = false;
    const QFileInfoList files = jsonFiles(editsDir, &listed);
    if (!listed) {
        warn(QStringLiteral("⚠️ SAVE VERIFICATION FAILED: cannot read timeline_edits directory"));
        return;
    }
    int clips = 0;
    int keywords = 0;
    for (const QFileInfo& info : files) {
        const SessionFiles::ReadResult read = SessionFiles::readFile(info.absoluteFilePath());
        // Files that cannot be read or decoded are logged and left out of both counts, so they
        // count against the expected figures.
        if (!read.bytes) {
            warn(QStringLiteral("⚠️ Failed to decode clip edits %1: %2").arg(info.fileName(), read.error));
            continue;
        }
        const auto decoded = JsonCoding::decodeDocument<ClipEditWrapper>(*read.bytes);
        if (!decoded.ok()) {
            warn(QStringLiteral("⚠️ Failed to decode clip edits %1: %2").arg(info.fileName(), decoded.error));
            continue;
        }
        ++clips;
        keywords += int(decoded.value->edits.keywords.size());
    }
    if (clips != expectedClipCount || keywords != expectedKeywordCount)
        warn(QStringLiteral("⚠️ SAVE VERIFICATION MISMATCH: saved %1 clips/%2 kw, verified %3 clips/%4 kw")
                 .arg(expectedClipCount)
                 .arg(expectedKeywordCount)
                 .arg(clips)
                 .arg(keywords));
}

TimelineEditStore::LoadOutcome TimelineEditStore::loadTimelineEdits(const QString& sessionDir, double fps)
{
    LoadOutcome outcome;
    const QString editsDir = sessionDir + QLatin1Char('/') + editsFolderName();
    int clips = 0;
    int keywords = 0;
    if (QFileInfo::exists(editsDir)) {
        for (const QFileInfo& info : jsonFiles(editsDir)) {
            const QString relative = editsFolderName() + QLatin1Char('/') + info.fileName();
            const SessionFiles::ReadResult read = SessionFiles::readFile(info.absoluteFilePath());
            QString error = read.error;
            std::optional<ClipEditWrapper> wrapper;
            if (read.bytes) {
                auto decoded = JsonCoding::decodeDocument<ClipEditWrapper>(*read.bytes);
                // When the bytes were read, the decode's error replaces the read error; the
                // wrapper stays empty on either failure.
                wrapper = std::move(decoded.value);
                error = decoded.error;
            }
            if (!wrapper) {
                warn(QStringLiteral("⚠️ FAILED to load clip edits from '%1': %2").arg(info.fileName(), error));
                // Damaged files are reported relative to the session folder, e.g.
                // "timeline_edits/x.json", and loading goes on with the rest.
                outcome.unreadableFiles.append(DamagedFile {relative, error, {}});
                continue;
            }
            outcome.edits.insert(wrapper->clipName, wrapper->edits);
            ++clips;
            keywords += int(wrapper->edits.keywords.size());
        }
    }
    // The old file is tried only when no folder file decoded, even if damaged folder files were
    // present.
    if (clips > 0) {
        log(QStringLiteral("Loaded timeline edits: %1 clips, %2 keywords").arg(clips).arg(keywords));
        repairCoLocatedBlocks(outcome.edits, fps);
        return outcome;
    }

    const QString legacy = sessionDir + QLatin1Char('/') + legacyFileName();
    const SessionFiles::ReadResult read = SessionFiles::readFile(legacy);
    // Without an old file, the outcome holds empty edits and only the folder's damaged files.
    if (!read.exists)
        return outcome;
    QString error = read.error;
    if (read.bytes) {
        std::optional<QJsonValue> value = JsonCoding::parse(*read.bytes, &error);
        if (value) {
            try {
                // The old file is one object keyed by clip name; any decoding error abandons all
                // of its clips at once.
                const QJsonObject object = JsonCoding::readObject(*value, {});
                TimelineEditsMap legacyEdits;
                for (auto it = object.begin(); it != object.end(); ++it)
                    legacyEdits.insert(it.key(), ClipTimelineEdits::fromJson(it.value(), it.key()));
                outcome.edits = legacyEdits;
                log(QStringLiteral("Loaded legacy timeline_edits.json: %1 clips").arg(legacyEdits.size()));
                repairCoLocatedBlocks(outcome.edits, fps);
                return outcome;
            } catch (const JsonDecodingError& e) {
                error = e.message();
            }
        }
    }
    // Reached when the old file exists but could not be read, parsed or decoded; it is then listed
    // as damaged and no edits are returned.
    warn(QStringLiteral("⚠️ FAILED to load legacy timeline_edits.json: %1").arg(error));
    outcome.unreadableFiles.append(DamagedFile {legacyFileName(), error, {}});
    return outcome;
}

int TimelineEditStore::repairCoLocatedBlocks(TimelineEditsMap& edits, double fps)
{
    int repairedClips = 0;
    int zeroLength = 0;
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        const auto repaired = TimelineDragEngine::repairCoLocatedBlocks(it.value().keywords, fps);
        // An empty answer from the drag engine means the clip needed no repair, and its keywords
        // stay as they were.
        if (!repaired)
            continue;
        // Zero-length blocks are counted on the list before it is replaced, so the log reports
        // what the repair found, not what remains.
        for (const EditorKeyword& block : it.value().keywords) {
            if (block.endSeconds <= block.startSeconds)
                ++zeroLength;
        }
        it.value().keywords = *repaired;
        ++repairedClips;
    }
    if (repairedClips > 0)
        warn(QStringLiteral("#605: repaired %1 zero-length keyword block(s) across %2 clip(s) — two keywords "
                            "matched onto one caption used to collapse the earlier one to zero length. The "
                            "repair is saved with this session's next write.")
                 .arg(zeroLength)
                 .arg(repairedClips));
    return repairedClips;
}

QSet<QString> TimelineEditStore::migrateCompletedClipGroups(const QStringList& stored)
{
    QSet<QString> result;
    int dropped = 0;
    for (const QString& entry : stored) {
        bool allNumerals = !entry.isEmpty();
        // Whole code points are tested, so any character in a Unicode numeric category counts:
        // "12" is dropped and "Scene 3" is kept, and an empty entry is kept because allNumerals
        // starts false for it.
        for (char32_t c : entry.toUcs4()) {
            if (!QChar::isNumber(c)) {
                allNumerals = false;
                break;
            }
        }
        if (allNumerals)
            ++dropped;
        else
            result.insert(entry);
    }
    if (dropped > 0)
        log(QStringLiteral("Discarding %1 legacy positional-keyed completedClipGroups entries — group numbering "
                           "changed since save")
                .arg(dropped));
    return result;
}

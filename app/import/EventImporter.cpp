/*
 * Imports one event from an FCPXML document. The document is loaded once, its bytes must decode as
 * UTF-8 and become the kept source text, and then the event is chosen. Asset and multicam tables
 * are built from the resources before the event's items are walked into clip records, which are
 * then grouped and turned into takes using the detected frame rate. One FileExistence cache serves
 * both the asset pass and the final missing-media check. ExactTime overflow after event selection
 * is rethrown as an ImportError parse error, while earlier failures propagate unchanged.
 */
#include "import/EventImporter.h"

#include "fcpxml/FCPXMLDocument.h"
#include "core/Log.h"
#include "core/ValueFormatter.h"
#include "fcpxml/XMLSecurity.h"

#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace {

const QString kComponent = QStringLiteral("EventImporter");

// Gives the file name part for log lines. A non-file URL uses its path, and a path ending in a
// slash gives an empty name.
QString lastPathComponent(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QFileInfo(path).fileName();
}

// Whether media files exist, asked once per file during one import. Offline media usually sit
// in a few folders that are missing as a whole (an unmounted drive): a missing folder answers
// for every file in it without asking the file system again.
class FileExistence {
public:
    // Each path is answered once and cached; an empty path is false and is not cached. A file is
    // stat'ed only when its folder exists or the path has no folder part. For example,
    // /Drive/a.mov and /Drive/b.mov on an unmounted Drive cost one isDir check, and both are
    // stored as false.
    bool operator()(const QUrl& url)
    {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
        if (path.isEmpty())
            return false;
        if (const auto known = m_files.constFind(path); known != m_files.constEnd())
            return *known;
        // A slash at index 0 (a file at the root) or no slash at all leaves the folder empty, so
        // the file itself is checked.
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash > 0 ? path.left(slash) : QString();
        bool exists = false;
        if (folder.isEmpty() || folderExists(folder))
            exists = QFileInfo::exists(path);
        m_files.insert(path, exists);
        return exists;
    }

private:
    // Each folder gets one isDir check. A folder path that names a regular file counts as missing.
    bool folderExists(const QString& folder)
    {
        if (const auto known = m_folders.constFind(folder); known != m_folders.constEnd())
            return *known;
        const bool exists = QFileInfo(folder).isDir();
        m_folders.insert(folder, exists);
        return exists;
    }

    // Keyed by the path string rather than the URL, so two URLs with the same local path share one
    // answer.
    QHash<QString, bool> m_files;
    QHash<QString, bool> m_folders;
};

// The editing application's bookmark data cannot be resolved on this platform: no result, and
// the import goes on with the media path as written.
std::optional<QUrl> resolveFCPBookmark(const QByteArray& /*bookmark*/)
{
    return std::nullopt;
}

// The text of UTF-8 bytes, decoded once; none when the bytes are not valid UTF-8.
std::optional<QString> decodedUtf8(const QByteArray& bytes)
{
    // The decoder keeps no state between calls, and the whole buffer goes through this single
    // call, so hasError reflects the entire input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

}

// ---------------------------------------------------------------------------------------------
// Errors

EventImporter::ImportError::ImportError(Kind kind, const QString& detail, const QString& description)
    : std::runtime_error(description.toStdString())
    , m_kind(kind)
    , m_detail(detail)
{
}

// The bare text is kept as detail for debugDescription, while what() carries the prefixed message.
EventImporter::ImportError EventImporter::ImportError::fcpxmlParseError(const QString& text)
{
    return ImportError(Kind::fcpxmlParseError, text, QStringLiteral("FCPXML parse error: ") + text);
}

EventImporter::ImportError EventImporter::ImportError::noEventFound()
{
    return ImportError(Kind::noEventFound, QString(), QStringLiteral("No event found in FCPXML"));
}

EventImporter::ImportError EventImporter::ImportError::noClipsFound()
{
    return ImportError(Kind::noClipsFound, QString(), QStringLiteral("No clips found in event"));
}

// Backslashes are escaped before quotes so that a quote's added backslash is not doubled again.
// For example, detail say "hi" yields fcpxmlParseError("say \"hi\""). The final return is reached
// only for a kind outside the enum.
QString EventImporter::ImportError::debugDescription() const
{
    switch (m_kind) {
    case Kind::fcpxmlParseError: {
        QString escaped = m_detail;
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        return QStringLiteral("fcpxmlParseError(\"%1\")").arg(escaped);
    }
    case Kind::noEventFound: return QStringLiteral("noEventFound");
    case Kind::noClipsFound: return QStringLiteral("noClipsFound");
    }
    return QString::fromUtf8(what());
}

// The importer's own type is tried first, then the entity refusal; any other exception yields its
// what().
QString EventImporter::debugDescription(const std::exception& error)
{
    if (const auto* importError = dynamic_cast<const ImportError*>(&error))
        return importError->debugDescription();
    if (const auto* refusal = dynamic_cast<const XMLSecurity::EntityDeclarationRejected*>(&error))
        return QStringLiteral("EntityDeclarationRejected(context: \"%1\")").arg(refusal->context());
    return QString::fromUtf8(error.what());
}

// seen answers membership, while urls keeps the order in which URLs were first met. A repeated URL
// changes neither.
void EventImporter::MediaURLSet::insert(const QUrl& url)
{
    if (seen.contains(url))
        return;
    seen.insert(url);
    urls.append(url);
}

EventImporter& EventImporter::shared()
{
    // A function-local static, created on the first call.
    static EventImporter importer;
    return importer;
}

// ---------------------------------------------------------------------------------------------
// The import

EventImportResult EventImporter::importEvent(const QUrl& from, const std::optional<QString>& eventNameContains) const
{
    klogLine(QStringLiteral("[EventImporter] Importing event from: %1 (filter: %2)")
                 .arg(lastPathComponent(from), eventNameContains.value_or(QStringLiteral("first"))));

    // Read the document (the bundle's "Info.fcpxml" or the file itself) once, screen those
    // bytes for entity declarations and parse exactly them; they become the source text.
    const FCPXMLDocument document = FCPXMLDocument::load(from, QStringLiteral("importEvent"),
                                                           FCPXMLDocument::SourceText::Keep);
    // A reference into document, valid only while document lives.
    const QByteArray& sourceBytes = document.sourceData();
    std::optional<QString> decoded = decodedUtf8(sourceBytes);
    // Invalid bytes stop the import before any event is searched.
    if (!decoded)
        throw FCPXMLError(FCPXMLError::Code::InvalidUTF8, QStringLiteral("Invalid UTF-8 string"));
    const QString sourceEventXML = std::move(*decoded);

    // Choose the event: library events, then top-level events.
    const std::vector<FCPXMLElement> candidates = document.events();
    if (candidates.empty())
        throw ImportError::noEventFound();
    // Without a filter, or when no candidate's name contains it, the first candidate stays. An
    // unnamed event is compared as empty text.
    FCPXMLElement event = candidates.front();
    if (eventNameContains) {
        for (const FCPXMLElement& candidate : candidates) {
            if (candidate.name().value_or(QString()).contains(*eventNameContains, Qt::CaseSensitive)) {
                event = candidate;
                break;
            }
        }
    }
    const QString eventName = event.name().value_or(QStringLiteral("Untitled Event"));
    klogLine(QStringLiteral("[EventImporter] Found event: %1").arg(eventName));

    try {
        const std::vector<FCPXMLElement> resources = document.resources();

        // Asset tables.
        FileExistence fileExists;
        AssetTables tables;
        // Only asset resources are read. The video/audio flags and start are recorded for every
        // asset, even one without an original-media rep.
        for (const FCPXMLElement& resource : resources) {
            if (!resource.is(FCPXMLElementKind::Asset))
                continue;
            const QString assetID = resource.id().value_or(QString());
            const FCPXMLElement rep = resource.mediaRep(QStringLiteral("original-media"));
            if (!rep.isNull()) {
                const std::optional<QUrl> src = rep.src();
                // The order is: the src path if it exists; else a bookmark that resolves to an
                // existing file; else src as written, even when missing, so it can be reported as
                // missing later. With neither src nor a usable bookmark, the asset gets no lookup
                // entry.
                if (src && fileExists(*src)) {
                    tables.assetLookup.insert(assetID, *src);
                } else {
                    std::optional<QUrl> resolved;
                    if (const auto bookmark = rep.bookmark())
                        resolved = resolveFCPBookmark(*bookmark);
                    if (resolved && fileExists(*resolved)) {
                        tables.assetLookup.insert(assetID, *resolved);
                        klogLine(QStringLiteral("[EventImporter] '%1': src path missing, resolved via FCP bookmark instead: %2")
                                     .arg(assetID, resolved->toLocalFile()));
                    } else if (src) {
                        tables.assetLookup.insert(assetID, *src);
                    }
                }
            }
            // A missing start is stored as zero.
            tables.assetStartLookup.insert(assetID, resource.start().value_or(ExactTime()));
            tables.assetHasVideo.insert(assetID, resource.hasVideo());
            tables.assetHasAudio.insert(assetID, resource.hasAudio());
        }
        klogLine(QStringLiteral("[EventImporter] Asset lookup: %1 entries").arg(tables.assetLookup.size()));

        // Multicam table and multicam scenes.
        MulticamTable multicams;
        QHash<QString, QString> multicamScenes;
        qsizetype angleCount = 0;
        // Runs after the asset pass because angles are resolved against the asset tables. A
        // multicam whose angles all fail to resolve is left out of the table, though its scene may
        // already have been recorded.
        for (const FCPXMLElement& resource : resources) {
            if (!resource.is(FCPXMLElementKind::Media))
                continue;
            const FCPXMLElement multicam = resource.multicam();
            if (multicam.isNull())
                continue;
            const QString mediaID = resource.id().value_or(QString());
            MulticamEntry entry;
            entry.tcStart = multicam.tcStart().value_or(ExactTime());
            if (const auto scene = multicamScene(multicam))
                multicamScenes.insert(mediaID, *scene);
            for (const FCPXMLElement& angle : multicam.angles()) {
                if (auto info = resolveAngle(angle, tables.assetLookup, tables.assetStartLookup, tables.assetHasVideo))
                    entry.angles.append(*info);
            }
            if (!entry.angles.isEmpty()) {
                // Counts only angles of stored entries, for the log line.
                angleCount += entry.angles.size();
                multicams.insert(mediaID, entry);
            }
        }
        klogLine(QStringLiteral("[EventImporter] Multicam resources: %1 (angles: %2)").arg(multicams.size()).arg(angleCount));

        const double frameRate = detectFrameRate(document);

        const FCPXMLElement library = document.library();
        // No library element, or one without a location, leaves the path empty.
        const std::optional<QString> libraryPath = library.isNull() ? std::nullopt : library.location();

        MediaURLSet mediaURLs;
        // The walk is what fills mediaURLs; no clips ends the import with noClipsFound.
        const QList<EventClipInfo> clips = walkEventItems(event.items(), tables, multicams, multicamScenes, mediaURLs);
        if (clips.isEmpty())
            throw ImportError::noClipsFound();

        const QList<EventClipGroup> groups = groupClips(clips, multicams);
        klogLine(QStringLiteral("[EventImporter] %1 clips → %2 groups").arg(clips.size()).arg(groups.size()));

        // Uses the cache from the asset pass, so a URL already checked there costs no new
        // file-system call.
        QList<QUrl> missing;
        for (const QUrl& url : mediaURLs.urls) {
            if (!fileExists(url))
                missing.append(url);
        }
        klogLine(QStringLiteral("[EventImporter] Found %1 clips, %2 media URLs (%3 missing)")
                     .arg(clips.size()).arg(mediaURLs.urls.size()).arg(missing.size()));

        EventImportResult::Init init;
        init.eventName = eventName;
        init.clips = clips;
        init.groups = groups;
        init.frameRate = frameRate;
        init.allMediaURLs = mediaURLs.urls;
        init.missingMediaURLs = missing;
        init.libraryPath = libraryPath;
        init.sourceEventXML = sourceEventXML;
        init.schemaVersion = EventImportResult::kCurrentSchemaVersion;
        init.takes = buildTakes(groups, frameRate);
        return EventImportResult(init);
    } catch (const ExactTimeError& error) {
        // Times so large that their sums leave the 64-bit range: the document is damaged.
        throw ImportError::fcpxmlParseError(QStringLiteral("time value out of range (%1)").arg(QString::fromUtf8(error.what())));
    }
}

// Format resources are scanned in document order and the first usable one wins. For example,
// frameDuration 1001/24000s gives 24000/1001 ≈ 23.976. A zero or negative numerator is skipped,
// which avoids a division by zero.
double EventImporter::detectFrameRate(const FCPXMLDocument& document)
{
    for (const FCPXMLElement& resource : document.resources()) {
        if (!resource.is(FCPXMLElementKind::Format))
            continue;
        const auto frameDuration = resource.frameDuration();
        if (!frameDuration || frameDuration->numerator() <= 0)
            continue;
        // The exact quotient: 1 / (n/d) = d/n.
        const double rate = static_cast<double>(frameDuration->denominator()) / static_cast<double>(frameDuration->numerator());
        klogLine(QStringLiteral("[EventImporter] Detected frame rate: %1 fps").arg(ValueFormatter::fixed(rate, 3)));
        return rate;
    }
    klogLine(QStringLiteral("[EventImporter] ⚠️ No frame rate detected in FCPXML resources — falling back to 24 fps. "
                            "Verify the source event has a <format frameDuration=…/> element."),
             LogLevel::Warning);
    // The fallback used when no format resource qualifies.
    return 24.0;
}

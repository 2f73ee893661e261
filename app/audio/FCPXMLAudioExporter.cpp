/*
 * Renders an FCPXML project's sound into one WAV. exportAudio has the access manager check the
 * media folders, and ask for them if needed. It then parses the document, gathers clips through
 * extractTimelineClips and probes each clip's file. Clips with audio become Segments measured in
 * 48 kHz output frames, and renderWav mixes those block by block into a ".part" file that is
 * renamed to the output. setStatus, setProgress and fail each emit stateChanged, and a scope guard
 * in exportAudio clears m_isExporting on every return.
 */
#include "audio/FCPXMLAudioExporter.h"

#include "core/AppPaths.h"
#include "media/AudioReader.h"
#include "fcpxml/FCPXMLDocument.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "audio/MediaAccessManager.h"
#include "media/MediaInfo.h"
#include "time/MediaTimeOps.h"
#include "core/ValueFormatter.h"
#include "media/WavFileWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace {
// The output format, and also the format every AudioReader is told to convert to, so reader
// samples can be added straight into the mix buffer.
constexpr int kRate = 48000;
constexpr int kChannels = 2;

// A missing FCPXML time attribute counts as zero; for example, an asset-clip without start plays
// from the beginning of its file.
MediaTime timeOrZero(const std::optional<ExactTime>& time)
{
    return time ? FCPXMLAudioExporter::toCMTime(*time) : MediaTimeOps::zero();
}

// One clip's audio laid onto the output timeline, in output frames.
struct Segment {
    QString path;
    MediaTime sourceStart;
    MediaTime duration;
    // Half-open output frame range [start, end); start is clamped to 0 by exportAudio and end is
    // always greater than start.
    int64_t start = 0;
    int64_t end = 0;
    // Opened only when the first block that overlaps the segment is rendered, and released once
    // its last frame is mixed, so only sounding segments hold a file open.
    std::unique_ptr<AudioReader> reader;
    // Set when the reader returns no frames before the segment's end; the rest of the segment
    // stays silent and is never read again.
    bool exhausted = false;
};
}

QString FCPXMLAudioExporter::ExportError::describe(Case c)
{
    switch (c) {
    case Case::noProjectFound: return QStringLiteral("No project found in FCPXML");
    case Case::noAudioTracks: return QStringLiteral("No audio tracks found in composition");
    // writeFailed breaks out of the switch and shares the final return with any other value.
    case Case::writeFailed: break;
    }
    return QStringLiteral("Failed to write audio file");
}

FCPXMLAudioExporter& FCPXMLAudioExporter::shared()
{
    // Built on first use with a null access manager, so exportAudio falls back to
    // MediaAccessManager::shared().
    static FCPXMLAudioExporter instance;
    return instance;
}

FCPXMLAudioExporter::FCPXMLAudioExporter(MediaAccessManager* access, QObject* parent) : QObject(parent), m_access(access) {}

// ---- time and log ----

MediaTime FCPXMLAudioExporter::toCMTime(const QString& fcpxmlTimeText)
{
    QString text = fcpxmlTimeText;
    // Every 's' is removed, not just a trailing one. "1001/24000s" becomes make(1001, 24000) and
    // "5s" becomes 5 seconds at timescale 48000, while "1/0s" fails both parses and yields zero.
    text.remove(QLatin1Char('s'));
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() == 2) {
        bool okValue = false;
        bool okScale = false;
        const qlonglong value = parts[0].toLongLong(&okValue);
        const int scale = parts[1].toInt(&okScale);
        if (okValue && okScale && scale > 0)
            return MediaTimeOps::make(value, scale);
    }
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (ok) {
        // Decimal seconds are kept only if MediaTimeOps reports the result valid; otherwise the
        // function falls through to zero.
        const MediaTime t = MediaTimeOps::fromSeconds(seconds, 48000);
        if (MediaTimeOps::isValid(t))
            return t;
    }
    return MediaTimeOps::zero();
}

QString FCPXMLAudioExporter::debugLogPath()
{
    return AppPaths::logsFolder() + QStringLiteral("/KestrunePro_debug.log");
}

void FCPXMLAudioExporter::log(const QString& message)
{
    const QString line = QLatin1Char('[') + JsonEncoding::dateToString(QDateTime::currentDateTimeUtc())
                         + QStringLiteral("] [AudioExporter] ") + message + QLatin1Char('\n');
    // The file is opened and closed for each message; if it cannot be opened, the line is only
    // printed.
    QFile file(debugLogPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line.toUtf8());
    printStdout(QStringLiteral("[AudioExporter] ") + message);
}

// ---- clip collection ----

std::vector<FCPXMLAudioExporter::TimelineClip> FCPXMLAudioExporter::extractTimelineClips(const FCPXMLDocument& document)
{
    // Maps asset id to the src URL of its original-media rep. An asset without an id is stored
    // under the empty key, and a repeated id replaces the earlier entry.
    QHash<QString, QUrl> lookup;
    for (const FCPXMLElement& resource : document.resources()) {
        if (!resource.is(FCPXMLElementKind::Asset))
            continue;
        const FCPXMLElement rep = resource.mediaRep(QStringLiteral("original-media"));
        if (!rep)
            continue;
        const auto url = rep.src();
        if (!url)
            continue;
        const QString id = resource.id().value_or(QString());
        lookup.insert(id, *url);
        log(QStringLiteral(" Asset ") + id + QStringLiteral(" -> ") + url->fileName());
    }
    log(QStringLiteral(" Built asset lookup with %1 entries").arg(lookup.size()));

    // The project is searched for in order: first under the root, then in the library's first
    // event, then in the first top-level event.
    const FCPXMLElement root = document.root();
    FCPXMLElement project = root ? root.firstChild(FCPXMLElementKind::Project) : FCPXMLElement();
    if (!project) {
        const FCPXMLElement library = document.library();
        if (library) {
            const auto events = library.events();
            if (!events.empty())
                project = events.front().firstChild(FCPXMLElementKind::Project);
        }
    }
    if (!project) {
        const auto events = document.topLevelEvents();
        if (!events.empty())
            project = events.front().firstChild(FCPXMLElementKind::Project);
    }
    if (!project)
        throw ExportError(ExportError::Case::noProjectFound);

    std::vector<TimelineClip> clips;
    // A clip whose ref is missing or names no known asset yields nullopt and is skipped without an
    // error.
    auto lookupURL = [&](const FCPXMLElement& e) -> std::optional<QUrl> {
        const auto ref = e.ref();
        if (!ref || !lookup.contains(*ref))
            return std::nullopt;
        return lookup.value(*ref);
    };
    const FCPXMLElement spine = project.sequence().spine();
    // Only the spine's direct children are examined; gaps, titles and other kinds add nothing.
    for (const FCPXMLElement& item : spine ? spine.children() : std::vector<FCPXMLElement>()) {
        if (item.is(FCPXMLElementKind::AssetClip)) {
            if (const auto url = lookupURL(item))
                clips.push_back({*url, timeOrZero(item.offset()), timeOrZero(item.start()), timeOrZero(item.duration()), false});
            continue;
        }
        if (!item.is(FCPXMLElementKind::SyncClip))
            continue;
        const MediaTime syncOffset = timeOrZero(item.offset());
        const MediaTime syncStart = timeOrZero(item.start());
        const MediaTime syncDuration = timeOrZero(item.duration());
        // The primary item is placed at the sync-clip's offset and takes the sync-clip's duration,
        // but plays from the primary item's own start.
        const FCPXMLElement primary = item.primaryItem();
        if (primary && primary.is(FCPXMLElementKind::AssetClip))
            if (const auto url = lookupURL(primary))
                clips.push_back({*url, syncOffset, timeOrZero(primary.start()), syncDuration, false});
        for (const FCPXMLElement& connected : item.storyItems()) {
            if (connected == primary)
                continue;
            // A connected item's offset is in the sync-clip's inner time. For example, syncOffset
            // 10s, syncStart 3600s and connected offset 3602s put the item at 12s on the project
            // timeline.
            const MediaTime position =
                MediaTimeOps::add(syncOffset, MediaTimeOps::subtract(timeOrZero(connected.offset()), syncStart));
            const auto lane = connected.lane();
            // Asset-clips and clips count only on a negative lane; Audio elements below are taken
            // whatever their lane.
            const bool below = lane && *lane < 0;
            if (connected.is(FCPXMLElementKind::AssetClip)) {
                if (below)
                    if (const auto url = lookupURL(connected))
                        clips.push_back({*url, position, timeOrZero(connected.start()), timeOrZero(connected.duration()), true});
            } else if (connected.is(FCPXMLElementKind::Clip)) {
                if (!below)
                    continue;
                const FCPXMLElement audio = connected.primaryItem();
                if (!audio || !audio.is(FCPXMLElementKind::Audio))
                    continue;
                if (const auto url = lookupURL(audio)) {
                    log(QStringLiteral(" Found audio in clip: ") + url->fileName() + QStringLiteral(", ref=")
                        + audio.ref().value_or(QString()));
                    // Plays from the inner audio's start but for the length of the outer clip.
                    clips.push_back({*url, position, timeOrZero(audio.start()), timeOrZero(connected.duration()), true});
                } else {
                    log(QStringLiteral(" Audio ref ") + audio.ref().value_or(QString()) + QStringLiteral(" not found in asset lookup"));
                }
            } else if (connected.is(FCPXMLElementKind::Audio)) {
                if (const auto url = lookupURL(connected)) {
                    log(QStringLiteral(" Found direct audio anchor: ") + url->fileName());
                    clips.push_back({*url, position, timeOrZero(connected.start()), timeOrZero(connected.duration()), true});
                }
            }
        }
    }
    // A stable sort keeps document order among clips that start at the same time.
    std::stable_sort(clips.begin(), clips.end(), [](const TimelineClip& a, const TimelineClip& b) {
        return MediaTimeOps::compare(a.timelineStart, b.timelineStart) < 0;
    });
    return clips;
}

// ---- export ----

QString FCPXMLAudioExporter::generateOutputURL()
{
    const QString folder = AppPaths::privateTempPath(QStringLiteral("KestrunePro_Audio"));
    QDir().mkpath(folder);
    // The file name carries the current Unix time in seconds with a fractional part.
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    return folder + QStringLiteral("/Autosequence_Audio_") + ValueFormatter::format(now) + QStringLiteral(".wav");
}

void FCPXMLAudioExporter::setStatus(const QString& status)
{
    m_statusMessage = status;
    emit stateChanged();
}

void FCPXMLAudioExporter::setProgress(double progress)
{
    m_progress = progress;
    emit stateChanged();
}

// Records the message for errorMessage() and returns a result with success false; callers pass the
// clip count that applies at that stage.
FCPXMLAudioExporter::ExportResult FCPXMLAudioExporter::fail(const QString& message, int clipCount)
{
    m_errorMessage = message;
    emit stateChanged();
    ExportResult result;
    result.clipCount = clipCount;
    result.errorMessage = message;
    return result;
}

namespace {
// Renders the segments into a 48 kHz stereo 16-bit WAV of totalFrames frames at path.
// Returns an empty string on success, else the error.
QString renderWav(std::vector<Segment>& segments, int64_t totalFrames, const QString& path)
{
    WavFileWriter writer;
    if (!writer.open(path, kRate, kChannels, WavFileWriter::SampleFormat::Int16))
        return writer.errorString();
    // Frames per mixing block; mix and piece each hold one block of interleaved stereo floats.
    constexpr int64_t kBlock = 8192;
    std::vector<float> mix(static_cast<size_t>(kBlock * kChannels));
    std::vector<float> piece(static_cast<size_t>(kBlock * kChannels));
    std::sort(segments.begin(), segments.end(), [](const Segment& a, const Segment& b) { return a.start < b.start; });
    // Each block is zeroed and then receives the sum of every segment that overlaps it, so
    // overlapping clips add together and gaps stay silent.
    for (int64_t b0 = 0; b0 < totalFrames; b0 += kBlock) {
        const int64_t b1 = std::min(b0 + kBlock, totalFrames);
        std::fill(mix.begin(), mix.end(), 0.0f);
        for (Segment& s : segments) {
            // Skips segments outside this block and segments whose media already ran out.
            if (s.start >= b1 || s.end <= b0 || s.exhausted)
                continue;
            if (!s.reader) {
                s.reader = std::make_unique<AudioReader>();
                // A file that cannot be opened or ranged aborts the whole render with the file's
                // name and the reader's error.
                if (!s.reader->open(s.path))
                    return QFileInfo(s.path).fileName() + QStringLiteral(": ") + s.reader->errorString();
                s.reader->setOutputFormat(kRate, kChannels);
                // Limits reading to the clip's source range, so the reader's frames map one to one
                // onto [start, end).
                if (!s.reader->setRange(s.sourceStart, s.duration))
                    return QFileInfo(s.path).fileName() + QStringLiteral(": ") + s.reader->errorString();
            }
            // The overlap of block and segment. For example, with b0 = 8192 and start = 10000,
            // mixing begins at float offset (10000 − 8192) × 2 = 3616.
            int64_t from = std::max(b0, s.start);
            const int64_t to = std::min(b1, s.end);
            while (from < to) {
                // read may return fewer frames than asked for, so the loop repeats until the
                // overlap is filled or the media ends.
                const int64_t got = s.reader->read(piece.data(), to - from);
                if (got < 0)
                    return QFileInfo(s.path).fileName() + QStringLiteral(": ") + s.reader->errorString();
                if (got == 0) {
                    s.exhausted = true; // the media ends before the clip does: silence
                    break;
                }
                float* dst = mix.data() + (from - b0) * kChannels;
                for (int64_t i = 0; i < got * kChannels; ++i)
                    dst[i] += piece[static_cast<size_t>(i)];
                from += got;
            }
            // The segment finishes inside this block, so its reader is dropped and the file
            // closed.
            if (s.end <= b1)
                s.reader.reset();
        }
        if (!writer.write(mix.data(), b1 - b0)) {
            // A failed write abandons the writer; a failed finish returns its error only, and the
            // caller then removes the part file.
            writer.abandon();
            return writer.errorString();
        }
    }
    if (!writer.finish())
        return writer.errorString();
    return QString();
}
}

FCPXMLAudioExporter::ExportResult FCPXMLAudioExporter::exportAudio(const QString& fcpxmlText,
                                                                   const std::optional<QString>& outputPath)
{
    // Uses the injected manager if one was given, otherwise the shared one.
    MediaAccessManager& access = m_access ? *m_access : MediaAccessManager::shared();
    m_isExporting = true;
    m_progress = 0;
    m_errorMessage.reset();
    setStatus(QStringLiteral("Checking media access..."));
    // The guard's destructor runs on every return below, including each fail(), after the result
    // has been built. It clears m_isExporting, stops the security-scoped access and emits
    // stateChanged.
    struct Finish {
        FCPXMLAudioExporter* self;
        MediaAccessManager& access;
        ~Finish()
        {
            self->m_isExporting = false;
            access.stopAccessingSecurityScopedResources();
            emit self->stateChanged();
        }
    } finish {this, access};

    // ensureMediaAccess also returns false when the FCPXML does not parse. With nothing pending,
    // requestAccessToAllPending then returns true and the parse error surfaces in the try block
    // below.
    if (!access.ensureMediaAccess(fcpxmlText)) {
        setStatus(QStringLiteral("Requesting media folder access..."));
        if (!access.requestAccessToAllPending()) {
            if (const std::optional<QString> unreadable = access.unreadableMedia())
                return fail(QStringLiteral("Cannot access media file ") + *unreadable, 0);
            return fail(QStringLiteral("Cannot access media files. Please grant folder access."), 0);
        }
    }
    access.startAccessingSecurityScopedResources();

    setStatus(QStringLiteral("Parsing FCPXML..."));
    std::vector<TimelineClip> clips;
    // Parse errors and ExportError(noProjectFound) both end as a failed result with clip count 0.
    try {
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(fcpxmlText);
        setStatus(QStringLiteral("Extracting timeline clips..."));
        setProgress(0.1);
        clips = extractTimelineClips(document);
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()), 0);
    }
    if (clips.empty())
        return fail(QStringLiteral("No audio clips found in timeline"), 0);
    const int n = static_cast<int>(clips.size());
    setStatus(QStringLiteral("Found %1 clips, creating composition...").arg(n));
    setProgress(0.2);

    log(QStringLiteral(" Starting to add %1 clips to composition").arg(n));
    int succeeded = 0;
    int failed = 0;
    MediaTime latestEnd = MediaTimeOps::zero();
    std::vector<Segment> segments;
    for (int i = 0; i < n; ++i) {
        const TimelineClip& clip = clips[static_cast<size_t>(i)];
        setStatus(QStringLiteral("Adding clip %1/%2...").arg(i + 1).arg(n));
        // Clip processing moves progress from 0.2 to 0.7 in equal steps per clip.
        setProgress(0.2 + 0.5 * i / n);
        const QString name = clip.assetURL.fileName();
        log(QStringLiteral(" Processing clip %1: %2").arg(i + 1).arg(name));
        QString error;
        // Only local file URLs can be rendered; any other URL counts as a failed clip.
        const QString path = clip.assetURL.isLocalFile() ? clip.assetURL.toLocalFile() : QString();
        std::optional<MediaInfo> info;
        if (path.isEmpty())
            error = QStringLiteral("Not a local file URL: ") + clip.assetURL.toString();
        else
            info = MediaInfo::probe(path, &error);
        if (!info) {
            ++failed;
            log(QStringLiteral(" FAILED to add clip %1 from %2: %3").arg(i + 1).arg(path.isEmpty() ? clip.assetURL.toString() : path, error));
            continue;
        }
        // A file without audio still counts as succeeded and extends latestEnd, so its span is
        // rendered as silence.
        if (!info->hasAudio) {
            log(QStringLiteral(" No audio track in ") + name);
        } else {
            Segment s;
            s.path = path;
            s.sourceStart = clip.sourceStart;
            s.duration = clip.duration;
            // A clip starting before zero has its start clamped to frame 0; a clip that ends at or
            // before zero gives end ≤ start and is dropped.
            s.start = std::max<int64_t>(MediaTimeOps::framesAt(clip.timelineStart, kRate), 0);
            s.end = MediaTimeOps::framesAt(MediaTimeOps::add(clip.timelineStart, clip.duration), kRate);
            if (s.end > s.start)
                segments.push_back(std::move(s));
        }
        // latestEnd covers every clip that probed successfully, so totalFrames is at least every
        // segment's end.
        const MediaTime end = MediaTimeOps::add(clip.timelineStart, clip.duration);
        if (MediaTimeOps::compare(end, latestEnd) > 0)
            latestEnd = end;
        log(QStringLiteral(" Successfully added clip %1").arg(i + 1));
        ++succeeded;
    }
    log(QStringLiteral(" Clip processing complete: %1 succeeded, %2 failed").arg(succeeded).arg(failed));
    // The clip count is reported here because the clips were found but none could be opened.
    if (succeeded == 0)
        return fail(QStringLiteral("Failed to add any audio clips. Check media file access."), n);

    const QString output = outputPath ? *outputPath : generateOutputURL();
    const QFileInfo outInfo(output);
    setStatus(QStringLiteral("Exporting to %1...").arg(outInfo.fileName()));
    setProgress(0.75);
    if (segments.empty())
        return fail(ExportError::describe(ExportError::Case::noAudioTracks), 0);

    QDir().mkpath(outInfo.absolutePath());
    // The temporary file sits beside the output as "<name>.<uuid>.part", so the rename below stays
    // within one folder.
    const QString part = outInfo.absolutePath() + QLatin1Char('/') + outInfo.fileName() + QLatin1Char('.')
                         + JsonEncoding::uuidToString(QUuid::createUuid()) + QStringLiteral(".part");
    const int64_t totalFrames = MediaTimeOps::framesAt(latestEnd, kRate);
    const QString renderError = renderWav(segments, totalFrames, part);
    if (!renderError.isEmpty()) {
        QFile::remove(part);
        return fail(renderError, 0);
    }
    // POSIX rename replaces an existing file at the output path; on failure the part file is
    // deleted and the errno text is reported.
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(output).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
        return fail(ExportError::describe(ExportError::Case::writeFailed) + QStringLiteral(": ") + reason, 0);
    }

    setProgress(1.0);
    setStatus(QStringLiteral("Export complete!"));
    m_lastExportedURL = output;
    ExportResult result;
    result.success = true;
    result.outputURL = output;
    // The duration runs from zero to latestEnd, and clipCount includes clips that failed to probe.
    result.duration = latestEnd.seconds();
    result.clipCount = n;
    return result;
}

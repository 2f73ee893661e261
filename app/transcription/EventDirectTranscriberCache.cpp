// Transcription windows, the transcript cache and the overlap filter of EventDirectTranscriber.
#include "transcription/EventDirectTranscriber.h"

#include "core/AppPaths.h"
#include "audio/AudioEnvironment.h"
#include "time/FrameMath.h"
#include "model/JsonCoding.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "core/ValueFormatter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

// Example: with position -2 s and a take span of 0…10 s, raw is -2 s, so the clamp is 2 s,
// startInWAV is 0, the duration is 8 s and the lead is 2 s, which is 50 frames at 25 fps.
std::optional<EventDirectTranscriber::TranscriptionWindow>
EventDirectTranscriber::transcriptionWindow(const EventClipGroup& group, double frameRate)
{
    if (group.cameras.isEmpty())
        return std::nullopt;
    const EventClipInfo& reference = group.cameras.first();

    // Where the reference clip starts in the sound file.
    std::optional<ExactTime> position;
    // Sound in-point minus asset start when both are known; otherwise source timecode minus the
    // audio start timecode, with a missing audio start taken as zero.
    if (reference.soundInPoint && reference.soundAssetStart)
        position = reference.soundInPoint->checkedSubtract(*reference.soundAssetStart);
    else
        position = reference.sourceStartTC.checkedSubtract(group.audioStartTC.value_or(ExactTime::zero()));
    // Any overflow in the checked arithmetic gives no window.
    if (!position)
        return std::nullopt;

    const EventClipGroup::SoundSpan span = group.takeSoundSpan();
    const auto raw = position->checkedAdd(span.start);
    const auto spanLength = span.end.checkedSubtract(span.start);
    if (!raw || !spanLength)
        return std::nullopt;

    // A take that begins before the recording loses the part before the file's start.
    ExactTime clamp;
    ExactTime startInWAV = *raw;
    if (raw->isNegative()) {
        const auto negated = raw->checkedNegate();
        if (!negated)
            return std::nullopt;
        clamp = *negated;
        startInWAV = ExactTime::zero();
    }
    const auto duration = spanLength->checkedSubtract(clamp);
    // With the same span and a position of -12 s, the clamp is 12 s and the duration is -2 s. The
    // take ends before the recording starts, so there is no window.
    if (!duration || duration->isNegative() || duration->isZero())
        return std::nullopt;
    // The lead is measured on the reference clip's timeline, so the captions start where the sound
    // begins.
    const auto leadTime = span.start.checkedAdd(clamp);
    if (!leadTime)
        return std::nullopt;

    TranscriptionWindow window;
    window.startInWAV = startInWAV;
    window.duration = *duration;
    window.leadFrames = FrameMath::framesRoundedOrZero(leadTime->toSeconds(), frameRate);
    return window;
}

std::optional<QString> EventDirectTranscriber::transcriptCacheKey(const QString& audioPath, const MediaTime& start,
                                                                  const MediaTime& duration,
                                                                  TranscriptionModelVersion version,
                                                                  const QString& languageCode, double frameRate,
                                                                  const QStringList& contextualStrings)
{
    const QFileInfo info(audioPath);
    // A missing file gives no key, so the group is transcribed without any caching.
    if (audioPath.isEmpty() || !info.exists())
        return std::nullopt;
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return std::nullopt;
    // Whole seconds, the fraction cut off toward zero.
    const qint64 modifiedSeconds = modified.toMSecsSinceEpoch() / 1000;

    QString channelMode = AudioEnvironment::channelSelectEnabled() ? QStringLiteral("ch") : QStringLiteral("mix");
    const std::optional<QString> manual = AudioEnvironment::audioChannels();
    // A manual channel list adds a further "|"-separated part, so the layout of the key changes
    // only when a list is set.
    if (manual && !manual->isEmpty())
        channelMode += QStringLiteral("|manual:") + *manual;
    const bool wordBoost = AudioEnvironment::wordBoostEnabled();

    // A change to any of these fields (file size, mtime, window, engine, language, audio settings
    // or frame rate) gives a new key. A stale entry is then simply not found.
    QStringList fields {
        audioPath,
        QString::number(info.size()),
        QString::number(modifiedSeconds),
        QStringLiteral("%1/%2").arg(start.value).arg(start.timescale),
        QStringLiteral("%1/%2").arg(duration.value).arg(duration.timescale),
        TranscriptionModelVersions::rawValue(version),
        languageCode,
        channelMode,
        AudioEnvironment::voiceIsolationEnabled() ? QStringLiteral("iso") : QStringLiteral("raw"),
        wordBoost ? QStringLiteral("wb") : QStringLiteral("nowb"),
        ValueFormatter::format(frameRate),
    };
    QString key = fields.join(QLatin1Char('|'));
    // Hints change the result only where they reach the recogniser.
    if ((version == TranscriptionModelVersion::speechAnalyzer || wordBoost) && !contextualStrings.isEmpty())
        key += QLatin1Char('|') + contextualStrings.join(QChar(0x1F));
    return key;
}

std::optional<QString> EventDirectTranscriber::transcriptCacheURL(const QString& audioPath, const MediaTime& start,
                                                                  const MediaTime& duration,
                                                                  TranscriptionModelVersion version,
                                                                  const QString& languageCode, double frameRate,
                                                                  const QStringList& contextualStrings)
{
    const auto key = transcriptCacheKey(audioPath, start, duration, version, languageCode, frameRate,
                                        contextualStrings);
    if (!key)
        return std::nullopt;
    const QString support = AppPaths::applicationSupportFolder();
    // No support folder gives no cache path, so nothing is read or written.
    if (support.isEmpty())
        return std::nullopt;
    const QString folder = support + QStringLiteral("/KestrunePro/TranscriptCache");
    QDir().mkpath(folder); // a failure shows later as a miss and a failed write
    // The file name is the 64-character hex SHA-256 of the UTF-8 key.
    const QByteArray digest = QCryptographicHash::hash(key->toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".json");
}

std::optional<QList<Caption>> EventDirectTranscriber::cachedCaptions(const std::optional<QString>& path,
                                                                     bool forceRefresh)
{
    // A forced refresh never reads, but runJob still writes the new entry over the old one.
    if (forceRefresh || !path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Per the header, bytes that do not decode give nullopt; an empty list still counts as a hit.
    return JsonCoding::decodeDocumentList<Caption>(file.readAll()).value;
}

bool EventDirectTranscriber::writeCachedCaptions(const QString& path, const QList<Caption>& captions)
{
    const QByteArray bytes = QJsonDocument(JsonCoding::encodeList(captions)).toJson(QJsonDocument::Compact);
    QString error;
    // runJob ignores the result, so a failed write only produces this log line.
    if (!JsonEncoding::writeFileAtomically(path, bytes, &error)) {
        klogWarning(QStringLiteral("EventDirectTranscriber"),
                    QStringLiteral("Could not write transcript cache %1: %2").arg(QFileInfo(path).fileName(), error));
        return false;
    }
    return true;
}

QList<Caption> EventDirectTranscriber::captionsOverlapping(const QList<Caption>& captions, const EventClipInfo& clip,
                                                           double frameRate)
{
    // A 4 s clip at 25 fps is 100 frames long. A caption at 95…120 is kept, one at 100…110 is
    // dropped, and one at -10…0 is dropped.
    const int64_t length = FrameMath::framesRoundedOrZero(clip.duration.toSeconds(), frameRate);
    // A zero or sub-frame length keeps every caption rather than dropping them all.
    if (length < 1)
        return captions;
    QList<Caption> kept;
    for (const Caption& caption : captions) {
        if (caption.endTime > 0 && caption.startTime < length)
            kept.append(caption);
    }
    return kept;
}

QList<Caption> EventDirectTranscriber::captionsFromSegments(const QList<TranscriptionSegment>& segments,
                                                            int64_t leadFrames, double frameRate,
                                                            const QString& clipName)
{
    QList<Caption> captions;
    captions.reserve(segments.size());
    for (const TranscriptionSegment& segment : segments) {
        Caption caption;
        caption.text = segment.text;
        // With leadFrames 50, a segment at 1.5 s at 24 fps gives 36 frames, so the caption starts
        // at frame 86.
        caption.startTime = leadFrames + FrameMath::framesRoundedOrZero(segment.startTime, frameRate);
        caption.endTime = leadFrames + FrameMath::framesRoundedOrZero(segment.endTime, frameRate);
        caption.clipName = clipName;
        captions.append(caption);
    }
    return captions;
}

void EventDirectTranscriber::distributeCaptions(const QList<Caption>& groupCaptions, const EventClipGroup& group,
                                                double frameRate, ClipCaptions& result)
{
    if (group.cameras.isEmpty())
        return;
    const EventClipInfo& reference = group.cameras.first();
    // Copies the group captions, moves both ends by shift frames and renames them to the target
    // clip.
    const auto shifted = [&](int64_t shift, const QString& clipName) {
        QList<Caption> copies;
        copies.reserve(groupCaptions.size());
        for (Caption caption : groupCaptions) {
            caption.startTime += shift;
            caption.endTime += shift;
            caption.clipName = clipName;
            copies.append(caption);
        }
        return copies;
    };

    for (const EventClipInfo& camera : group.cameras) {
        // Every camera sharing the reference clip's name gets the unshifted captions; insert
        // replaces any earlier entry with the same name.
        if (camera.clipName == reference.clipName) {
            result.insert(camera.clipName, captionsOverlapping(groupCaptions, camera, frameRate));
            continue;
        }
        // The shift comes from the two clips' sound anchors relative to the reference.
        const std::optional<int64_t> shift = reference.soundShiftFrames(camera, frameRate);
        if (!shift)
            continue; // no sound anchor on one side: this camera gets no entry
        result.insert(camera.clipName, captionsOverlapping(shifted(*shift, camera.clipName), camera, frameRate));
    }
    if (group.mcClip) {
        // The multicam clip always gets an entry; without a sound anchor it uses a shift of 0.
        const int64_t shift = reference.soundShiftFrames(*group.mcClip, frameRate).value_or(0);
        result.insert(group.mcClip->clipName,
                      captionsOverlapping(shifted(shift, group.mcClip->clipName), *group.mcClip, frameRate));
    }
}

/*
 * Holds the tracks of a composition and the time arithmetic of their segments. insertTimeRange is
 * the checked way in: it validates the times, probes the file with MediaInfo for the needed stream
 * and clips the range to the file's duration, while appendSegment skips all checks. scaleTimeRange
 * changes only a segment's composition duration, and sourceSeconds then maps composition time back
 * to file time through the ratio of source length to composition length. The queries copy tracks
 * out by kind and take the composition's length as the latest segment end.
 */
#include "media/MediaComposition.h"

#include "media/MediaInfo.h"

#include <QFileInfo>

double MediaComposition::Segment::sourceSeconds(double compositionSeconds) const
{
    const double length = duration.seconds();
    // The scale is source seconds per composition second, and a zero-length segment falls back to
    // 1 to avoid dividing by zero. Example: sourceStart 1 s, sourceDuration 10 s, at 2 s and
    // duration 5 s give scale 2, so composition time 3 s maps to 1 + (3 − 2) × 2 = 3 s.
    const double scale = length > 0 ? sourceDuration.seconds() / length : 1.0;
    return sourceStart.seconds() + (compositionSeconds - at.seconds()) * scale;
}

bool MediaComposition::Segment::contains(double compositionSeconds) const
{
    // Half-open: a time equal to the end belongs to whatever follows, not to this segment.
    return compositionSeconds >= at.seconds() && compositionSeconds < end().seconds();
}

int MediaComposition::addTrack(TrackKind kind)
{
    m_tracks.append(Track {kind, {}});
    return static_cast<int>(m_tracks.size()) - 1;
}

bool MediaComposition::insertTimeRange(int track, const QString& path, const MediaTime& sourceStart,
                                       const MediaTime& duration, const MediaTime& at, QString* error)
{
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (track < 0 || track >= m_tracks.size())
        return fail(QStringLiteral("No such track: %1").arg(track));
    // Zero-length ranges and a negative start or placement are rejected before the file is probed.
    if (!MediaTimeOps::isValid(sourceStart) || !MediaTimeOps::isValid(duration) || !MediaTimeOps::isValid(at)
        || duration.value <= 0 || sourceStart.value < 0 || at.value < 0)
        return fail(QStringLiteral("Invalid time range (start %1, duration %2, at %3)")
                        .arg(MediaTimeOps::toString(sourceStart), MediaTimeOps::toString(duration),
                             MediaTimeOps::toString(at)));
    QString probeError;
    const std::optional<MediaInfo> info = MediaInfo::probe(path, &probeError);
    if (!info)
        return fail(QStringLiteral("Cannot read '%1': %2").arg(QFileInfo(path).fileName(), probeError));
    const bool video = m_tracks[track].kind == TrackKind::video;
    if (video ? !info->hasVideo : !info->hasAudio)
        return fail(QStringLiteral("'%1' has no %2 track").arg(QFileInfo(path).fileName(),
                                                               video ? QStringLiteral("video") : QStringLiteral("audio")));
    MediaTime length = duration;
    // Clipping happens only when the file's duration is known; with an unknown duration (0) the
    // requested length is kept unchecked.
    if (info->durationSeconds > 0) {
        const double available = info->durationSeconds - sourceStart.seconds();
        if (available <= 1e-9)
            return fail(QStringLiteral("The range starts at or beyond the end of '%1'").arg(QFileInfo(path).fileName()));
        // The 1e-9 s tolerance keeps rounding in the seconds conversion from clipping a range that
        // ends exactly at the file's end. A clipped length uses a timescale of at least 600: a 10
        // s file with start 8 s and duration 5 s gets 2 s.
        if (duration.seconds() > available + 1e-9)
            length = MediaTimeOps::fromSeconds(available, std::max<int64_t>(duration.timescale, 600));
    }
    // A new segment is unscaled: sourceDuration and duration are given the same length.
    m_tracks[track].segments.append(Segment {path, sourceStart, length, at, length});
    return true;
}

void MediaComposition::appendSegment(int track, const Segment& segment)
{
    if (track >= 0 && track < m_tracks.size())
        m_tracks[track].segments.append(segment);
}

bool MediaComposition::scaleTimeRange(int track, const MediaTime& at, const MediaTime& from, const MediaTime& to)
{
    if (track < 0 || track >= m_tracks.size() || !MediaTimeOps::isValid(to) || to.value <= 0)
        return false;
    for (Segment& segment : m_tracks[track].segments) {
        // Matches by exact time comparison, and only the first matching segment changes.
        // sourceDuration is left as it was, so sourceSeconds maps the same source range onto the
        // new length.
        if (MediaTimeOps::compare(segment.at, at) == 0 && MediaTimeOps::compare(segment.duration, from) == 0) {
            segment.duration = to;
            return true;
        }
    }
    return false;
}

QList<MediaComposition::Track> MediaComposition::tracks(TrackKind kind) const
{
    QList<Track> result;
    for (const Track& t : m_tracks)
        if (t.kind == kind)
            result.append(t);
    return result;
}

MediaTime MediaComposition::duration() const
{
    // Starts at zero, so an empty composition has length 0 and any gap before the first segment
    // counts toward the length.
    MediaTime result = MediaTimeOps::zero();
    for (const Track& t : m_tracks)
        for (const Segment& s : t.segments)
            if (MediaTimeOps::compare(s.end(), result) > 0)
                result = s.end();
    return result;
}

bool MediaComposition::isEmpty() const
{
    for (const Track& t : m_tracks)
        if (!t.segments.isEmpty())
            return false;
    return true;
}

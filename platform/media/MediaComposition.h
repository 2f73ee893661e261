#pragma once
// An editable arrangement of media on one timeline: tracks of picture or sound, each a list of
// segments that place a stretch of a file's first video or first audio stream at a time of the
// composition (time 0 is the composition's start). A segment may be stretched or squeezed to
// last another duration (a conformed take). Gaps between segments are black or silent.
//
// It is a plain value: building one reads nothing but the files' stream lists (insertTimeRange
// checks that the stream exists and that the range lies inside it). Players and renderers read
// the segments.
#include "time/MediaTimeOps.h"

#include <QList>
#include <QString>
#include <optional>

class MediaComposition {
public:
    enum class TrackKind { video, audio };

    struct Segment {
        QString path;            // the source file
        MediaTime sourceStart;   // where reading begins in the file
        MediaTime sourceDuration;
        MediaTime at;            // composition time of the segment's first frame
        MediaTime duration;      // composition length (differs from sourceDuration when scaled)

        MediaTime end() const { return MediaTimeOps::add(at, duration); }
        // Source time (seconds) of a composition time inside the segment.
        double sourceSeconds(double compositionSeconds) const;
        bool contains(double compositionSeconds) const;
    };

    struct Track {
        TrackKind kind = TrackKind::audio;
        QList<Segment> segments;
    };

    // Adds an empty track; answers its index.
    int addTrack(TrackKind kind);

    // Inserts [sourceStart, sourceStart + duration) of the file's first stream of the track's
    // kind at composition time at. False with *error when the file cannot be read, has no such
    // stream, or the range is empty or begins past the stream's end; a range that runs past the
    // end is shortened to the stream.
    bool insertTimeRange(int track, const QString& path, const MediaTime& sourceStart, const MediaTime& duration,
                         const MediaTime& at, QString* error = nullptr);

    // Appends a segment as it is (no file check): for copying segments between compositions.
    void appendSegment(int track, const Segment& segment);

    // Stretches or squeezes the segment that starts at `at` and lasts `from` to last `to`.
    // False when no segment of the track matches.
    bool scaleTimeRange(int track, const MediaTime& at, const MediaTime& from, const MediaTime& to);

    const QList<Track>& tracks() const { return m_tracks; }
    // Tracks of one kind, in order.
    QList<Track> tracks(TrackKind kind) const;
    // The end of the last segment of any track (0 for an empty composition).
    MediaTime duration() const;
    bool isEmpty() const;

private:
    QList<Track> m_tracks;
};

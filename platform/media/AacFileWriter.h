#pragma once
// Encodes interleaved float frames to AAC (FFmpeg's native encoder) in an MPEG-4 audio file
// (.m4a, the "ipod" muxer). Sample rate and channel count are those given to open(); the
// bit rate is chosen by the caller. A file whose finish() did not succeed is incomplete.
// Errors carry FFmpeg's text.
#include "time/MediaTimeOps.h"

#include <QString>
#include <cstdint>
#include <memory>

class AacFileWriter {
public:
    AacFileWriter();
    ~AacFileWriter();
    AacFileWriter(const AacFileWriter&) = delete;
    AacFileWriter& operator=(const AacFileWriter&) = delete;

    // Sample rates AAC supports: 8000 … 96000 (the standard ones).
    static bool isSupportedSampleRate(int sampleRate);

    bool open(const QString& path, int sampleRate, int channelCount, int64_t bitRate);
    bool write(const float* interleaved, int64_t frames);
    // Flushes the encoder and writes the container's index.
    bool finish();
    QString errorString() const;
    int64_t framesWritten() const;

    // Decodes [start, start + duration) of a media file's first audio stream (an invalid duration
    // reads to the end) and encodes it to an M4A file at dest with the given rate and channel
    // count (0 keeps the source's; the rate falls back to 48000 when AAC cannot carry the
    // source's). On failure dest is removed and *error holds the reason. *framesOut (when given)
    // receives the number of frames encoded.
    static bool transcode(const QString& sourcePath, const MediaTime& start, const MediaTime& duration,
                          const QString& dest, int sampleRate, int channelCount, int64_t bitRate,
                          QString* error, int64_t* framesOut = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

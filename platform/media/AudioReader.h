#pragma once
// Reads the sound of a media file (audio file or the audio of a video file) with FFmpeg and
// hands it out as interleaved 32-bit float frames, optionally limited to a time range and
// optionally converted to another sample rate or channel count.
//
// Typical use:
//     AudioReader reader;
//     if (!reader.open(path)) fail(reader.errorString());
//     reader.setRange(start, duration);          // optional; frame-exact start
//     const float* data; int64_t frames;
//     while ((frames = reader.readChunk(&data)) > 0) consume(data, frames);
//     if (frames < 0) fail(reader.errorString()); // a read or decode error, never a short success
//
// The first audio stream of the file is read (the "first audio track"). Without an output format
// the channel count and channel order of the source are kept. Channel conversion rules:
//   - to 1 channel: the average of all source channels (equal weights);
//   - from 1 channel to 2: the channel is copied to both sides at unit gain;
//   - from more than 2 channels to 2: swresample's standard downmix for the source's channel
//     layout (the default layout for the count when the file declares none).
// Errors carry FFmpeg's own text (av_strerror).
#include "time/MediaTimeOps.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioReader {
public:
    AudioReader();
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // Opens the file and its first audio stream. False when the file cannot be opened as media
    // or has no decodable audio stream; hasAudioStream() then tells which.
    bool open(const QString& path);
    // True after open() found an audio stream (also when its decoder failed to open).
    bool hasAudioStream() const;
    QString errorString() const;

    int sourceSampleRate() const;
    int sourceChannelCount() const;
    // FFmpeg's description of the source channel layout, e.g. "stereo", "4 channels".
    QString sourceLayoutName() const;
    // Duration of the file in seconds (container, else stream), 0 when unknown.
    double durationSeconds() const;

    // Output conversion; 0 keeps the source's value. Call before the first read.
    void setOutputFormat(int sampleRate, int channelCount);
    int outputSampleRate() const;
    int outputChannelCount() const;

    // Limits reading to [start, start + duration) in the file's own time (0 = its first sample).
    // The start is exact to the source frame (start × rate rounded half away from zero). An
    // invalid duration reads to the end. When converting the rate, the output holds exactly
    // round(input frames × out rate / source rate) frames. Call before the first read.
    bool setRange(const MediaTime& start, const MediaTime& duration = MediaTimeOps::invalid());

    // Next chunk of interleaved float frames (valid until the next call): the frame count,
    // 0 at the end, -1 on an error (see errorString()).
    int64_t readChunk(const float** data);
    // Copies up to maxFrames frames into dest; same return values as readChunk.
    int64_t read(float* dest, int64_t maxFrames);

    // Frames handed out so far (output frames).
    int64_t framesDelivered() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

namespace AudioDecode {

struct Format {
    int sampleRate = 0;
    int channelCount = 0;
};

// Streams a range of a file through sink as interleaved float chunks. The sink answers false
// to stop early (the call then answers false with the error "Cancelled"). On success *format
// (when given) holds the delivered format. outRate/outChannels 0 keep the source's.
bool readRange(const QString& path, const MediaTime& start, const MediaTime& duration,
               const std::function<bool(const float* samples, int64_t frames)>& sink,
               Format* format, QString* error, int outRate = 0, int outChannels = 0);

// Decodes a file (or a range of it) to 16 kHz mono float32 samples, the input format of the
// speech engines: all source channels averaged, then resampled with swresample. Answers
// std::nullopt with *error on failure (no audio stream, decode error, ...).
std::optional<std::vector<float>> decodeMono16k(const QString& path, QString* error,
                                                const MediaTime& start = MediaTimeOps::zero(),
                                                const MediaTime& duration = MediaTimeOps::invalid());

// Same conversion to 16 kHz mono as 16-bit signed integers (PocketSphinx's raw input).
std::optional<std::vector<int16_t>> decodeMono16kInt16(const QString& path, QString* error,
                                                       const MediaTime& start = MediaTimeOps::zero(),
                                                       const MediaTime& duration = MediaTimeOps::invalid());

// FFmpeg's text for an error code.
QString ffmpegErrorText(int code);

// Limits FFmpeg's own console output to errors (called by the media layer before its work).
void quietFFmpegLogs();

}

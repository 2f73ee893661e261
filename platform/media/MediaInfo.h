#pragma once
// What a media file holds, read with FFmpeg without decoding: duration, the first audio
// stream's channel count and sample rate, whether there is video; and the iXML chunk of a
// RIFF/WAVE file.
#include <QByteArray>
#include <QString>
#include <optional>

struct MediaInfo {
    double durationSeconds = 0;     // container duration, else the audio stream's; 0 when unknown
    bool hasAudio = false;
    int channelCount = 0;           // of the first audio stream
    int sampleRate = 0;             // of the first audio stream
    bool hasVideo = false;
    double videoFrameRate = 0;      // nominal rate of the first video stream; 0 when unknown

    // Probes a file. std::nullopt with *error (FFmpeg's text) when it cannot be read as media.
    static std::optional<MediaInfo> probe(const QString& path, QString* error = nullptr);

    // The iXML chunk's bytes of a RIFF file: walks the chunks from byte 12, stops at "data" (an
    // iXML chunk after the audio is not seen), skips the pad byte of odd chunks, gives up when
    // the next chunk would start at or beyond 16,000,000 bytes, and reads at most 1,000,000
    // bytes of the chunk. std::nullopt when the file is not RIFF or has no such chunk.
    static std::optional<QByteArray> readIXMLChunk(const QString& path);
};

#pragma once
// Streams interleaved float frames into a RIFF/WAVE file, as 32-bit IEEE float
// (WAVE_FORMAT_IEEE_FLOAT) or as 16-bit signed little-endian PCM (rounded, clipped to
// [-1, 1]). The header's sizes are written by finish(); a file that was not finished, or whose
// write failed, is incomplete and must not be published (callers write to a temporary name and
// rename on success). Errors carry the system's text.
#include <QFile>
#include <QString>
#include <cstdint>
#include <vector>

class WavFileWriter {
public:
    enum class SampleFormat { Float32, Int16 };

    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates (or truncates) the file and writes a provisional header.
    bool open(const QString& path, int sampleRate, int channelCount, SampleFormat format);
    // Appends frames of interleaved float samples (channelCount per frame).
    bool write(const float* interleaved, int64_t frames);
    // Appends frames of silence.
    bool writeSilence(int64_t frames);
    // Writes the final header sizes and closes the file.
    bool finish();
    // Closes without finishing (the file stays incomplete; remove it).
    void abandon();

    QString errorString() const { return m_error; }
    int64_t framesWritten() const { return m_frames; }
    QString path() const { return m_file.fileName(); }

private:
    bool writeHeader();
    bool fail(const QString& message);

    QFile m_file;
    int m_rate = 0;
    int m_channels = 0;
    SampleFormat m_format = SampleFormat::Float32;
    int64_t m_frames = 0;
    QString m_error;
    std::vector<char> m_buffer;
    bool m_open = false;
};

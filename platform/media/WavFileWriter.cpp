/*
 * Writes a WAV file in one pass. open() writes a header with zero lengths, write() appends
 * converted samples after it and counts frames, and finish() seeks back to rewrite the header with
 * the final counts. The header is 44 bytes for 16-bit PCM and 58 for float (fmt extension plus
 * fact chunk), so the sample data always follows it directly. fail() stores the message in m_error
 * and answers false, so each failing path can return it directly.
 */
#include "media/WavFileWriter.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The 64 bytes of headroom keep the RIFF size field, which adds the header chunks to the data
// length, inside 32 bits.
constexpr int64_t kMaxDataBytes = 0xFFFFFFFFLL - 64;

void put16(char* p, uint16_t v) { qToLittleEndian(v, p); }
void put32(char* p, uint32_t v) { qToLittleEndian(v, p); }
}

WavFileWriter::~WavFileWriter()
{
    if (m_open)
        m_file.close();
}

bool WavFileWriter::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool WavFileWriter::open(const QString& path, int sampleRate, int channelCount, SampleFormat format)
{
    if (sampleRate <= 0 || channelCount <= 0 || channelCount > 64)
        return fail(QStringLiteral("Invalid WAV format: %1 Hz, %2 channel(s)").arg(sampleRate).arg(channelCount));
    m_rate = sampleRate;
    m_channels = channelCount;
    m_format = format;
    m_frames = 0;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("Cannot create %1: %2").arg(path, m_file.errorString()));
    m_open = true;
    return writeHeader();
}

bool WavFileWriter::writeHeader()
{
    const bool isFloat = m_format == SampleFormat::Float32;
    const int bytesPerSample = isFloat ? 4 : 2;
    // Recomputed from m_frames on each call, so it is 0 at open() and the final length at
    // finish(); write() keeps the byte count below kMaxDataBytes, so the cast cannot wrap.
    const uint32_t dataBytes = static_cast<uint32_t>(m_frames * m_channels * bytesPerSample);
    // Float files carry a "fact" chunk as the format requires for non-PCM data.
    const uint32_t fmtSize = isFloat ? 18 : 16;
    const uint32_t factSize = isFloat ? 12 : 0;
    char header[58] = {};
    char* p = header;
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its own 8-byte header: float with 1000 stereo frames
    // gives 4 + 26 + 12 + 8 + 8000 = 8050.
    put32(p + 4, 4 + (8 + fmtSize) + factSize + 8 + dataBytes + (dataBytes & 1));
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    put32(p + 16, fmtSize);
    // Format tag 3 is IEEE float and 1 is integer PCM.
    put16(p + 20, isFloat ? 3 : 1);
    put16(p + 22, static_cast<uint16_t>(m_channels));
    put32(p + 24, static_cast<uint32_t>(m_rate));
    put32(p + 28, static_cast<uint32_t>(m_rate * m_channels * bytesPerSample));
    put16(p + 32, static_cast<uint16_t>(m_channels * bytesPerSample));
    put16(p + 34, static_cast<uint16_t>(bytesPerSample * 8));
    int offset = 36;
    if (isFloat) {
        // cbSize 0: the 18-byte float fmt chunk carries no extension data.
        put16(p + offset, 0);
        offset += 2;
        std::memcpy(p + offset, "fact", 4);
        put32(p + offset + 4, 4);
        put32(p + offset + 8, static_cast<uint32_t>(m_frames));
        offset += 12;
    }
    std::memcpy(p + offset, "data", 4);
    put32(p + offset + 4, dataBytes);
    offset += 8;
    // Seeking to 0 lets finish() overwrite the placeholder header. At open() the file is empty, so
    // the position ends right after the header, where the samples follow.
    if (!m_file.seek(0) || m_file.write(header, offset) != offset)
        return fail(QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
    return true;
}

bool WavFileWriter::write(const float* interleaved, int64_t frames)
{
    if (!m_open)
        return fail(QStringLiteral("The WAV file is not open"));
    if (frames <= 0)
        return true;
    const int bytesPerSample = m_format == SampleFormat::Float32 ? 4 : 2;
    const int64_t samples = frames * m_channels;
    // Checked before any conversion, so a write that would pass the limit adds nothing and
    // m_frames stays unchanged.
    if ((m_frames + frames) * m_channels * bytesPerSample > kMaxDataBytes)
        return fail(QStringLiteral("The WAV file would exceed 4 GB"));
    m_buffer.resize(static_cast<size_t>(samples * bytesPerSample));
    char* out = m_buffer.data();
    if (m_format == SampleFormat::Float32) {
        for (int64_t i = 0; i < samples; ++i)
            qToLittleEndian(interleaved[i], out + i * 4);
    } else {
        for (int64_t i = 0; i < samples; ++i) {
            // Clamped and then scaled by 32767, so full scale maps to ±32767 and −32768 never
            // occurs. lrintf rounds to nearest, for example 0.25 → 8191.75 → 8192.
            const float v = std::clamp(interleaved[i], -1.0f, 1.0f) * 32767.0f;
            const auto s = static_cast<int16_t>(std::lrintf(v));
            qToLittleEndian(s, out + i * 2);
        }
    }
    const qint64 size = static_cast<qint64>(m_buffer.size());
    if (m_file.write(m_buffer.data(), size) != size)
        return fail(QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
    m_frames += frames;
    return true;
}

bool WavFileWriter::writeSilence(int64_t frames)
{
    // The zero buffer is allocated once, for the largest block of at most 8192 frames. Zero or
    // negative frames write nothing and answer true.
    std::vector<float> zeros(static_cast<size_t>(std::min<int64_t>(frames, 8192) * m_channels), 0.0f);
    while (frames > 0) {
        const int64_t n = std::min<int64_t>(frames, 8192);
        if (!write(zeros.data(), n))
            return false;
        frames -= n;
    }
    return true;
}

bool WavFileWriter::finish()
{
    if (!m_open)
        return fail(QStringLiteral("The WAV file is not open"));
    const int bytesPerSample = m_format == SampleFormat::Float32 ? 4 : 2;
    const int64_t dataBytes = m_frames * m_channels * bytesPerSample;
    bool ok = true;
    if (dataBytes & 1) {
        const char pad = 0;
        ok = m_file.write(&pad, 1) == 1;
    }
    // A failure inside writeHeader has already set m_error; the generic message fills in only when
    // nothing else did.
    ok = ok && writeHeader() && m_file.flush();
    if (!ok && m_error.isEmpty())
        m_error = QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString());
    m_file.close();
    m_open = false;
    // Checked after close() so that an error raised while closing still fails the call.
    if (ok && m_file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
    return ok;
}

void WavFileWriter::abandon()
{
    // Closes without rewriting the header, so the file keeps the zero lengths that open() wrote.
    if (m_open)
        m_file.close();
    m_open = false;
}

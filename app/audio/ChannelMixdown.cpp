/*
 * Implements the channel-subset mixdown. writeMix reads the source range chunk by chunk through
 * AudioReader and adds the selected channels of each interleaved frame into one mono sample. It
 * then either scales the sums by a fixed gain or passes them through a SumLimiter, and streams the
 * result into a float32 WAV under a unique ".part" name. The WAV is opened lazily on the first
 * chunk, so an empty range creates no file, and any error, cancel or empty result removes the part
 * file before MixError is thrown. SumLimiter holds one block back so that each block's gain is
 * chosen knowing the next block's peak.
 */
#include "audio/ChannelMixdown.h"

#include "media/AudioReader.h"
#include "media/WavFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

QString ChannelMixdown::Level::label() const
{
    if (type == Type::fixed)
        return QString::asprintf("fixed %.3f", static_cast<double>(value));
    return QStringLiteral("limited sum ≤ ") + QString::asprintf("%.2f", static_cast<double>(value));
}

// ---- limiter ----

ChannelMixdown::SumLimiter::SumLimiter(float ceiling, double sampleRate, float releaseDBPerSecond)
{
    // A ceiling at or below 0.0001 is raised to 0.0001 so allowed() never divides by a zero or
    // negative ceiling, and a sample rate at or below 1 is treated as 1.
    m_ceiling = ceiling <= 0.0001f ? 0.0001f : ceiling;
    const double rate = sampleRate <= 1.0 ? 1.0 : sampleRate;
    const float blockSeconds = static_cast<float>(blockSize / rate);
    // Release becomes a gain factor per 256-sample block: at 48000 Hz and 120 dB/s a block lasts
    // about 5.33 ms and allows 0.64 dB, so the gain may rise by at most about 1.076× per block.
    m_releasePerBlock = std::pow(10.0f, blockSeconds * releaseDBPerSecond / 20.0f);
    m_pending.reserve(blockSize);
    m_filling.reserve(blockSize);
}

void ChannelMixdown::SumLimiter::emitPending(float next, std::vector<float>& out)
{
    // The gain must keep both the held block and the block after it under the ceiling; the
    // previous call already capped its end gain for this block's peak, so every point of the ramp
    // from start to end stays within allowed(m_pendingMax).
    const float target = std::min(allowed(next), allowed(m_pendingMax));
    float start;
    float end;
    // The first block has no earlier gain to ramp from, so it is emitted at one constant gain.
    if (!m_gain) {
        end = std::min(target * m_releasePerBlock, target);
        start = end;
    } else {
        start = *m_gain;
        // A falling gain (attack) drops straight to the target, while a rising gain (release) is
        // capped at one releasePerBlock step. Example: ceiling 0.98, gain 1, next block peaking at
        // 1.96 gives a target of 0.5, so this block ramps from 1 toward 0.5.
        end = std::min(*m_gain * m_releasePerBlock, target);
    }
    const size_t n = m_pending.size();
    const float fn = static_cast<float>(n);
    for (size_t i = 0; i < n; ++i)
        out.push_back(m_pending[i] * (start + (end - start) * static_cast<float>(i) / fn));
    m_gain = end;
    m_minGain = std::min({m_minGain, start, end});
    m_pending.clear();
    m_pendingMax = 0;
}

void ChannelMixdown::SumLimiter::process(const float* samples, size_t count, std::vector<float>& out)
{
    for (size_t k = 0; k < count; ++k) {
        const float x = samples[k];
        m_filling.push_back(x);
        m_fillingMax = std::max(m_fillingMax, std::fabs(x));
        // Only full blocks move on, and the previous full block is emitted only now, once the peak
        // of the block after it is known, so output trails input by one block.
        if (m_filling.size() == static_cast<size_t>(blockSize)) {
            if (!m_pending.empty())
                emitPending(m_fillingMax, out);
            m_pending.swap(m_filling); // both keep their capacity
            m_pendingMax = m_fillingMax;
            m_filling.clear();
            m_fillingMax = 0;
        }
    }
}

std::vector<float> ChannelMixdown::SumLimiter::process(const std::vector<float>& samples)
{
    std::vector<float> out;
    process(samples.data(), samples.size(), out);
    return out;
}

void ChannelMixdown::SumLimiter::flush(std::vector<float>& out)
{
    // The held block is emitted against the partial tail's peak (0 if there is none) before the
    // tail moves into m_pending; swapping first would lose that peak.
    if (!m_pending.empty())
        emitPending(m_fillingMax, out);
    if (!m_filling.empty()) {
        m_pending.swap(m_filling);
        m_pendingMax = m_fillingMax;
        m_filling.clear();
        m_fillingMax = 0;
        // The tail has no following block, so only its own peak limits it (next = 0).
        emitPending(0, out);
    }
}

std::vector<float> ChannelMixdown::SumLimiter::flush()
{
    std::vector<float> out;
    flush(out);
    return out;
}

// ---- writing a mix ----

ChannelMixdown::MixResult ChannelMixdown::writeMix(const QString& sourcePath, const MediaTime& startTime,
                                                   const MediaTime& duration, const std::vector<int>& channels,
                                                   int channelCount, const Level& level, const QString& destination,
                                                   const std::atomic_bool* cancel)
{
    // Builds the out-of-range error with 1-based numbers, e.g. channels {0, 5} on a 4-channel
    // source give "[1, 6] out of range for a 4-channel source".
    auto invalid = [&](int count) {
        QStringList numbers;
        for (int c : channels)
            numbers << QString::number(static_cast<qint64>(c) + 1);
        return MixError(MixError::Case::invalidChannels, QStringLiteral("[%1] out of range for a %2-channel source")
                                                             .arg(numbers.join(QStringLiteral(", ")))
                                                             .arg(count));
    };
    // A channel listed twice passes this check and is added twice into each sum.
    const bool badSet = channels.empty()
                        || std::any_of(channels.begin(), channels.end(), [&](int c) { return c < 0 || c >= channelCount; });
    if (badSet)
        throw invalid(channelCount);

    AudioReader reader;
    if (!reader.open(sourcePath))
        throw MixError(MixError::Case::readerFailed, reader.errorString());
    // The interleaving of the delivered frames is the stream's own channel count.
    const int stride = reader.sourceChannelCount();
    // The caller's channelCount may exceed the stream's real one, and every index must fit the
    // stride actually delivered per frame.
    if (std::any_of(channels.begin(), channels.end(), [&](int c) { return c >= stride; }))
        throw invalid(stride);
    if (!reader.setRange(startTime, duration))
        throw MixError(MixError::Case::readerFailed, reader.errorString());

    const QFileInfo destInfo(destination);
    // The part file sits beside the destination so the final rename stays on one file system, and
    // the UUID keeps concurrent mixes to the same destination apart.
    const QString partPath = destInfo.absolutePath() + QLatin1Char('/') + destInfo.fileName() + QLatin1Char('.')
                             + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".part");
    WavFileWriter writer;
    bool fileOpen = false;
    // Every failure after this point goes through here: the writer is abandoned, the part file is
    // removed once it exists, and the MixError propagates.
    auto failAndClean = [&](const MixError& error) {
        writer.abandon();
        if (fileOpen)
            QFile::remove(partPath);
        throw error;
    };

    std::optional<SumLimiter> limiter;
    std::vector<float> sums;
    std::vector<float> out;
    uint64_t total = 0;
    const float gain = level.value;
    const float* data = nullptr;
    int64_t frames = 0;
    for (;;) {
        // Cancellation is polled once per chunk, before each read.
        if (cancel && cancel->load())
            failAndClean(MixError(MixError::Case::cancelled, QStringLiteral("Cancelled")));
        frames = reader.readChunk(&data);
        if (frames <= 0)
            break;
        // The writer and the limiter both need the source sample rate, and creating them only at
        // the first non-empty chunk leaves no file for an empty range.
        if (!fileOpen) {
            if (!writer.open(partPath, reader.sourceSampleRate(), 1, WavFileWriter::SampleFormat::Float32)) {
                QFile::remove(partPath);
                throw MixError(MixError::Case::readerFailed, writer.errorString());
            }
            fileOpen = true;
            if (level.type == Level::Type::limitedSum)
                limiter.emplace(level.value <= 0.0001f ? 0.0001f : level.value, reader.sourceSampleRate(), 120.0f);
        }
        sums.clear();
        for (int64_t f = 0; f < frames; ++f) {
            const float* frame = data + f * stride;
            float sum = 0;
            for (int c : channels)
                sum += frame[c];
            sums.push_back(sum);
        }
        // With the limiter, out holds only the whole blocks released for this chunk and may be
        // shorter than sums; without it, a gain of exactly 1 leaves the sums untouched.
        const std::vector<float>* output = &sums;
        if (limiter) {
            out.clear();
            limiter->process(sums.data(), sums.size(), out);
            output = &out;
        } else if (gain != 1.0f) {
            for (float& s : sums)
                s *= gain;
        }
        if (!writer.write(output->data(), static_cast<int64_t>(output->size())))
            failAndClean(MixError(MixError::Case::readerFailed, writer.errorString()));
        total += output->size();
    }
    // A negative count from readChunk ends the loop as a failure, not as the end of the range.
    if (frames < 0)
        failAndClean(MixError(MixError::Case::readerFailed, reader.errorString()));
    // Flushing releases the held block and the partial tail, so the file ends with as many frames
    // as were read.
    if (fileOpen && limiter) {
        out.clear();
        limiter->flush(out);
        if (!writer.write(out.data(), static_cast<int64_t>(out.size())))
            failAndClean(MixError(MixError::Case::readerFailed, writer.errorString()));
        total += out.size();
    }
    // No frames at all means the writer was never opened, so nothing remains on disk.
    if (total == 0)
        failAndClean(MixError(MixError::Case::emptyOutput, QStringLiteral("Channel-subset read produced 0 frames")));
    if (!writer.finish())
        failAndClean(MixError(MixError::Case::readerFailed, writer.errorString()));

    const QByteArray from = QFile::encodeName(partPath);
    const QByteArray to = QFile::encodeName(destination);
    // POSIX rename replaces an existing destination in one step; errno is saved first because
    // QFile::remove may overwrite it.
    if (::rename(from.constData(), to.constData()) != 0) {
        const int err = errno;
        QFile::remove(partPath);
        throw MixError(MixError::Case::publishFailed, QStringLiteral("could not publish mixdown to %1: %2")
                                                          .arg(destInfo.fileName(), QString::fromLocal8Bit(std::strerror(err))));
    }
    MixResult result;
    result.frames = total;
    result.minGain = limiter ? limiter->minGain() : level.value;
    return result;
}

/*
 * Decodes the first audio stream of a media file with FFmpeg into interleaved float frames, cut to
 * a frame range and optionally resampled or remixed with libswresample. After open(), the caller
 * may set the output format and the range. The first read calls start(), which fixes the
 * conversion and seeks near the range. fill() pumps packets through the decoder; handleFrame()
 * places each decoded frame by its timestamp and keeps its in-range part; emitFrames() converts
 * that part into chunk; finishConversion() drains the resampler and fixes the total length.
 * readChunk() hands out chunk whole, read() copies it out piecewise through pending, and the
 * AudioDecode helpers wrap a whole reader into one call.
 */
#include "media/AudioReader.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

// av_strerror writes the message for the code into the fixed-size, zeroed buffer.
QString AudioDecode::ffmpegErrorText(int code)
{
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return QString::fromUtf8(buf);
}

void AudioDecode::quietFFmpegLogs()
{
    // The static initialiser runs once per process, so the global log level is set only on the
    // first call, even when several threads call at once.
    static const bool once = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)once;
}

namespace {
// Marks an open-ended range: no frame position ever reaches it.
constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max();

// A growable float array whose appended space is not zero-filled first.
class FloatBuffer {
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    float* data() { return m_data.get(); }
    const float* data() const { return m_data.get(); }
    void clear() { m_size = 0; }
    // Appends n uninitialised values and returns where they start.
    float* grow(size_t n)
    {
        // Capacity at least doubles, so repeated small appends stay cheap. For example, size 100
        // with capacity 128 and grow(50) allocates 256.
        if (m_size + n > m_capacity) {
            const size_t capacity = std::max(m_size + n, m_capacity * 2);
            std::unique_ptr<float[]> bigger(new float[capacity]);
            // Only the used part is copied over.
            if (m_size)
                std::memcpy(bigger.get(), m_data.get(), m_size * sizeof(float));
            m_data = std::move(bigger);
            m_capacity = capacity;
        }
        float* at = m_data.get() + m_size;
        m_size += n;
        return at;
    }
    // Never grows the buffer: a larger newSize leaves it unchanged. Capacity is kept for reuse.
    void shrink(size_t newSize) { m_size = std::min(newSize, m_size); }
    // Exchanges storage without copying. read() uses this to take over chunk as pending.
    void swap(FloatBuffer& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    std::unique_ptr<float[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// out[i] = scale × s[i], in fixed blocks of 16 so that the compiler vectorises the loop.
template <typename T>
void scaleToFloat(const T* s, float* out, int64_t total, float scale)
{
    int64_t i = 0;
    // Full blocks of 16 first, then the tail one sample at a time. For example, a total of 40 does
    // two blocks and then eight single steps.
    for (; i + 16 <= total; i += 16)
        for (int k = 0; k < 16; ++k)
            out[i + k] = static_cast<float>(s[i + k]) * scale;
    for (; i < total; ++i)
        out[i] = static_cast<float>(s[i]) * scale;
}

// Converts one decoded frame of any sample format to interleaved float.
bool toInterleavedFloat(const AVFrame* frame, int channels, float* out)
{
    // out must hold nb_samples × channels floats. Planar frames have one plane per channel in
    // extended_data; packed frames have a single interleaved plane in data[0].
    const int n = frame->nb_samples;
    const auto fmt = static_cast<AVSampleFormat>(frame->format);
    const bool planar = av_sample_fmt_is_planar(fmt);
    const int64_t total = static_cast<int64_t>(n) * channels;
    auto planarLoop = [&](auto convert) {
        for (int c = 0; c < channels; ++c) {
            const uint8_t* plane = frame->extended_data[c];
            for (int i = 0; i < n; ++i)
                out[static_cast<int64_t>(i) * channels + c] = convert(plane, i);
        }
    };
    // Planar formats map to their packed counterpart, so each sample type needs only one case. The
    // planar flag then picks the per-channel loop.
    switch (planar ? av_get_packed_sample_fmt(fmt) : fmt) {
    case AV_SAMPLE_FMT_FLT:
        if (!planar) {
            std::memcpy(out, frame->data[0], static_cast<size_t>(total) * sizeof(float));
        } else {
            planarLoop([](const uint8_t* p, int i) { return reinterpret_cast<const float*>(p)[i]; });
        }
        return true;
    case AV_SAMPLE_FMT_S16: {
        // Signed 16-bit full scale maps onto [-1, 1): -32768 gives -1.0 and 32767 gives about
        // 0.99997.
        constexpr float k = 1.0f / 32768.0f;
        if (!planar) {
            scaleToFloat(reinterpret_cast<const int16_t*>(frame->data[0]), out, total, k);
        } else {
            planarLoop([](const uint8_t* p, int i) { return static_cast<float>(reinterpret_cast<const int16_t*>(p)[i]) * k; });
        }
        return true;
    }
    case AV_SAMPLE_FMT_S32: {
        constexpr float k = 1.0f / 2147483648.0f;
        if (!planar) {
            scaleToFloat(reinterpret_cast<const int32_t*>(frame->data[0]), out, total, k);
        } else {
            planarLoop([](const uint8_t* p, int i) { return static_cast<float>(reinterpret_cast<const int32_t*>(p)[i]) * k; });
        }
        return true;
    }
    case AV_SAMPLE_FMT_U8: {
        if (!planar) {
            const uint8_t* s = frame->data[0];
            for (int64_t i = 0; i < total; ++i)
                out[i] = (static_cast<float>(s[i]) - 128.0f) / 128.0f;
        } else {
            planarLoop([](const uint8_t* p, int i) { return (static_cast<float>(p[i]) - 128.0f) / 128.0f; });
        }
        return true;
    }
    case AV_SAMPLE_FMT_DBL:
        if (!planar) {
            const auto* s = reinterpret_cast<const double*>(frame->data[0]);
            for (int64_t i = 0; i < total; ++i)
                out[i] = static_cast<float>(s[i]);
        } else {
            planarLoop([](const uint8_t* p, int i) { return static_cast<float>(reinterpret_cast<const double*>(p)[i]); });
        }
        return true;
    case AV_SAMPLE_FMT_S64: {
        constexpr double k = 1.0 / 9223372036854775808.0;
        if (!planar) {
            const auto* s = reinterpret_cast<const int64_t*>(frame->data[0]);
            for (int64_t i = 0; i < total; ++i)
                out[i] = static_cast<float>(static_cast<double>(s[i]) * k);
        } else {
            planarLoop([](const uint8_t* p, int i) { return static_cast<float>(static_cast<double>(reinterpret_cast<const int64_t*>(p)[i]) * k); });
        }
        return true;
    }
    default:
        // The caller reports any other sample format as unsupported.
        return false;
    }
}
}

// Owns the demuxer, decoder and resampler of one reader, together with its range and position
// state. All positions are counted in source frames at srcRate.
struct AudioReader::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwrContext* swr = nullptr;
    int streamIndex = -1;
    // Set as soon as an audio stream is found, even if setting up its decoder fails afterwards.
    bool hasStream = false;
    QString error;

    int srcRate = 0;
    int srcChannels = 0;
    // The layout reported by the decoder, used by setupConversion and sourceLayoutName.
    AVChannelLayout srcLayout {};
    // 0 means keep the source's value; start() resolves it.
    int outRate = 0;
    int outChannels = 0;

    // Range in source frames.
    int64_t startFrame = 0;
    // Exclusive end of the range.
    int64_t endFrame = kNoEnd;
    int64_t origin = 0;          // stream start in time-base units
    int64_t nextPos = 0;         // source frame position expected next
    bool positioned = false;     // nextPos is known
    bool started = false;
    bool inputDone = false;      // demuxer exhausted, decoder drained
    // The null flush packet has been sent. After that, EAGAIN from the decoder means it has
    // nothing left.
    bool sentFlush = false;
    bool finished = false;       // nothing more to hand out
    int64_t inFramesUsed = 0;    // source frames passed to the output (for exact resampled length)
    int64_t outFramesMade = 0;   // output frames produced
    // Frames handed out so far by readChunk and read together.
    int64_t delivered = 0;

    // Scratch for frames that are only partly inside the range or that go through the resampler.
    std::vector<float> convertBuffer;
    FloatBuffer chunk;
    FloatBuffer pending;         // leftover for read()
    // Number of floats in pending already copied out by read().
    size_t pendingOffset = 0;

    ~Impl()
    {
        swr_free(&swr);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&fmt);
        av_channel_layout_uninit(&srcLayout);
    }

    // The sample format is interleaved float on both sides, so only rate and channel count can
    // call for a resampler.
    bool needsConversion() const { return outRate != srcRate || outChannels != srcChannels; }

    // Marking the reader finished makes fill produce nothing more, and makes readChunk return -1
    // from then on.
    bool fail(const QString& message)
    {
        error = message;
        finished = true;
        return false;
    }

    bool setupConversion()
    {
        if (!needsConversion())
            return true;
        AVChannelLayout inLayout {};
        // The decoder's layout is used only when it is a native layout with the matching count;
        // otherwise the default layout for the count stands in.
        if (srcLayout.order == AV_CHANNEL_ORDER_NATIVE && srcLayout.nb_channels == srcChannels)
            av_channel_layout_copy(&inLayout, &srcLayout);
        else
            av_channel_layout_default(&inLayout, srcChannels);
        AVChannelLayout outLayout {};
        av_channel_layout_default(&outLayout, outChannels);
        int r = swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, outRate, &inLayout, AV_SAMPLE_FMT_FLT,
                                    srcRate, 0, nullptr);
        // When one side is mono, the code sets its own matrix. Stereo to mono weights each input
        // 0.5; mono to stereo copies the input at 1.0 to both outputs. Every other channel change
        // keeps swresample's default rematrixing.
        if (r >= 0 && outChannels != srcChannels && (outChannels == 1 || srcChannels == 1)) {
            // Averaging to mono and copying mono to every side: our own matrix, not a surround fold.
            std::vector<double> matrix(static_cast<size_t>(outChannels) * srcChannels);
            for (int o = 0; o < outChannels; ++o)
                for (int i = 0; i < srcChannels; ++i)
                    matrix[static_cast<size_t>(o) * srcChannels + i] = outChannels == 1 ? 1.0 / srcChannels : 1.0;
            // One row per output channel, with a stride of srcChannels.
            r = swr_set_matrix(swr, matrix.data(), srcChannels);
        }
        if (r >= 0)
            r = swr_init(swr);
        // The local layouts are freed on every path, whether setup succeeded or not.
        av_channel_layout_uninit(&inLayout);
        av_channel_layout_uninit(&outLayout);
        if (r < 0)
            return fail(QStringLiteral("Cannot set up audio conversion: ") + AudioDecode::ffmpegErrorText(r));
        return true;
    }

    // Runs once, on the first read. It resolves output values of 0 to the source's, builds the
    // conversion, and seeks only when the range starts after frame 0.
    bool start()
    {
        started = true;
        // Without a decoder, open() failed; its message is kept when there is one.
        if (!codec)
            return fail(error.isEmpty() ? QStringLiteral("No audio stream open") : error);
        if (outRate <= 0)
            outRate = srcRate;
        if (outChannels <= 0)
            outChannels = srcChannels;
        if (!setupConversion())
            return false;
        if (startFrame > 0) {
            AVStream* st = fmt->streams[streamIndex];
            // A tenth of a second early, so that codecs with overlapping frames (AAC) have settled
            // when the wanted range begins; the frames before it are discarded by position.
            const int64_t warmUp = std::max<int64_t>(startFrame - srcRate / 10, 0);
            // For example, at 44100 Hz a start at frame 441000 seeks to frame 436590, 4410 frames
            // earlier. The position is converted to the stream's time base and offset by origin.
            const int64_t ts = origin + av_rescale_q(warmUp, AVRational {1, srcRate}, st->time_base);
            // A failed seek falls back to reading from the beginning and discarding.
            if (av_seek_frame(fmt, streamIndex, ts, AVSEEK_FLAG_BACKWARD) >= 0)
                avcodec_flush_buffers(codec);
            else
                av_seek_frame(fmt, streamIndex, origin, AVSEEK_FLAG_BACKWARD);
        }
        return true;
    }

    // Appends converted output for `frames` source frames at `src` (interleaved float).
    bool emitFrames(const float* src, int64_t frames)
    {
        if (frames <= 0)
            return true;
        // Every source frame fed in is counted, because finishConversion derives the exact output
        // length from this total.
        inFramesUsed += frames;
        if (!swr) {
            std::memcpy(chunk.grow(static_cast<size_t>(frames * srcChannels)), src,
                        static_cast<size_t>(frames * srcChannels) * sizeof(float));
            outFramesMade += frames;
            return true;
        }
        // swr_get_out_samples bounds the output, including samples still buffered inside the
        // resampler. chunk grows by that much and then shrinks back to what swr_convert actually
        // wrote.
        const int maxOut = swr_get_out_samples(swr, static_cast<int>(frames));
        const size_t base = chunk.size();
        uint8_t* outPtr = reinterpret_cast<uint8_t*>(chunk.grow(static_cast<size_t>(std::max(maxOut, 0)) * outChannels));
        const uint8_t* inPtr = reinterpret_cast<const uint8_t*>(src);
        const int got = swr_convert(swr, &outPtr, maxOut, &inPtr, static_cast<int>(frames));
        if (got < 0)
            return fail(QStringLiteral("Audio conversion failed: ") + AudioDecode::ffmpegErrorText(got));
        chunk.shrink(base + static_cast<size_t>(got) * outChannels);
        outFramesMade += got;
        return true;
    }

    // Drains the resampler and trims or pads to the exact expected length.
    bool finishConversion()
    {
        finished = true;
        if (!swr)
            return true;
        // For example, 44100 source frames at 44100 Hz converted to 16000 Hz are expected to give
        // exactly 16000 frames.
        const int64_t expected = av_rescale_rnd(inFramesUsed, outRate, srcRate, AV_ROUND_NEAR_INF);
        // Asking with 0 input returns what is still buffered; 32 frames are added as margin.
        const int maxOut = swr_get_out_samples(swr, 0) + 32;
        const size_t base = chunk.size();
        uint8_t* outPtr = reinterpret_cast<uint8_t*>(chunk.grow(static_cast<size_t>(maxOut) * outChannels));
        // A null input flushes the resampler's delayed samples.
        const int got = swr_convert(swr, &outPtr, maxOut, nullptr, 0);
        if (got < 0)
            return fail(QStringLiteral("Audio conversion failed: ") + AudioDecode::ffmpegErrorText(got));
        chunk.shrink(base + static_cast<size_t>(got) * outChannels);
        outFramesMade += got;
        if (outFramesMade > expected) {
            // Surplus frames are trimmed from the end of this last chunk, never more than it
            // holds.
            const int64_t extra = std::min<int64_t>(outFramesMade - expected, static_cast<int64_t>(chunk.size() / outChannels));
            chunk.shrink(chunk.size() - static_cast<size_t>(extra) * outChannels);
            outFramesMade -= extra;
        } else if (outFramesMade < expected) {
            const size_t zeros = static_cast<size_t>(expected - outFramesMade) * outChannels;
            // A shortfall is padded with silence up to the expected count.
            std::fill_n(chunk.grow(zeros), zeros, 0.0f);
            outFramesMade = expected;
        }
        return true;
    }

    bool unsupportedFormat()
    {
        return fail(QStringLiteral("Unsupported audio sample format: %1")
                        .arg(QString::fromUtf8(av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format)))));
    }

    // Places one decoded frame by its timestamp and keeps only its part inside [startFrame,
    // endFrame).
    bool handleFrame()
    {
        const int n = frame->nb_samples;
        if (n <= 0)
            return true;
        // The conversion and buffers were set up for the stream's first format, so a change of
        // format stops reading.
        if (frame->ch_layout.nb_channels != srcChannels || frame->sample_rate != srcRate)
            return fail(QStringLiteral("The audio format changed within the stream"));
        int64_t pos = nextPos;
        const int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            AVStream* st = fmt->streams[streamIndex];
            // (pts - origin) converted to source frames, so a stream with a positive start time
            // still begins at frame 0. A frame without a timestamp continues from nextPos.
            pos = av_rescale_q(pts - origin, st->time_base, AVRational {1, srcRate});
            // Small timestamp jitter within a continuous stream is ignored.
            if (positioned && std::llabs(pos - nextPos) <= 1)
                pos = nextPos;
        }
        positioned = true;
        nextPos = pos + n;
        // For example, pos 440320, n 1024 and startFrame 441000 give from 441000 and to 441344.
        // That emits 344 frames, starting 680 frames into the decoded frame.
        const int64_t from = std::max<int64_t>(pos, startFrame);
        const int64_t to = std::min<int64_t>(pos + n, endFrame);
        // A frame starting at or past the end finishes the input. A frame entirely before the
        // start is dropped by the next check.
        if (pos >= endFrame) {
            inputDone = true;
            return true;
        }
        if (to <= from)
            return true;
        const size_t needed = static_cast<size_t>(n) * srcChannels;
        // Without a resampler, a frame that lies wholly inside the range skips the scratch buffer.
        if (!swr && from == pos && to == pos + n) {
            // The whole decoded frame is wanted as it is: convert straight into the output.
            if (!toInterleavedFloat(frame, srcChannels, chunk.grow(needed)))
                return unsupportedFormat();
            inFramesUsed += n;
            outFramesMade += n;
        } else {
            if (convertBuffer.size() < needed)
                convertBuffer.resize(needed);
            if (!toInterleavedFloat(frame, srcChannels, convertBuffer.data()))
                return unsupportedFormat();
            if (!emitFrames(convertBuffer.data() + (from - pos) * srcChannels, to - from))
                return false;
        }
        // The frame reached the end of the range, so no further decoding is needed.
        if (to >= endFrame)
            inputDone = true;
        return true;
    }

    // Fills `chunk` with the next output; false on error, chunk empty at the end.
    bool fill()
    {
        chunk.clear();
        if (!started && !start())
            return false;
        // Loops until chunk holds output or reading has finished, so an empty chunk on return
        // means the end of the range.
        while (chunk.empty() && !finished) {
            if (inputDone) {
                if (!finishConversion())
                    return false;
                break;
            }
            // Each pass first tries to take a decoded frame; only EAGAIN leads to reading another
            // packet.
            int r = avcodec_receive_frame(codec, frame);
            if (r == 0) {
                const bool ok = handleFrame();
                av_frame_unref(frame);
                if (!ok)
                    return false;
                continue;
            }
            if (r == AVERROR_EOF) {
                inputDone = true;
                continue;
            }
            if (r != AVERROR(EAGAIN))
                return fail(QStringLiteral("Audio decoding failed: ") + AudioDecode::ffmpegErrorText(r));
            // After the flush packet, EAGAIN means the decoder holds nothing more, which ends the
            // input just like EOF.
            if (sentFlush) {
                inputDone = true;
                continue;
            }
            r = av_read_frame(fmt, packet);
            if (r == AVERROR_EOF) {
                // A null packet makes the decoder release its buffered frames and then report EOF.
                avcodec_send_packet(codec, nullptr);
                sentFlush = true;
                continue;
            }
            if (r < 0)
                return fail(QStringLiteral("Reading the media file failed: ") + AudioDecode::ffmpegErrorText(r));
            // Packets of other streams are skipped; open() has also marked those streams
            // discarded.
            if (packet->stream_index != streamIndex) {
                av_packet_unref(packet);
                continue;
            }
            r = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            // EAGAIN from sending a packet is not treated as an error here.
            if (r < 0 && r != AVERROR(EAGAIN))
                return fail(QStringLiteral("Audio decoding failed: ") + AudioDecode::ffmpegErrorText(r));
        }
        return true;
    }
};

AudioReader::AudioReader() : d(std::make_unique<Impl>()) {}
AudioReader::~AudioReader() = default;

bool AudioReader::open(const QString& path)
{
    AudioDecode::quietFFmpegLogs();
    // A fresh Impl per open, so reopening resets the range, the output format and the position.
    d = std::make_unique<Impl>();
    const QByteArray native = QFile::encodeName(path);
    int r = avformat_open_input(&d->fmt, native.constData(), nullptr, nullptr);
    if (r < 0) {
        d->error = QStringLiteral("Cannot open media file: ") + AudioDecode::ffmpegErrorText(r);
        return false;
    }
    r = avformat_find_stream_info(d->fmt, nullptr);
    if (r < 0) {
        d->error = QStringLiteral("Cannot read media stream information: ") + AudioDecode::ffmpegErrorText(r);
        return false;
    }
    // The first audio stream in container order is used.
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i) {
        if (d->fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            d->streamIndex = static_cast<int>(i);
            break;
        }
    }
    if (d->streamIndex < 0) {
        d->error = QStringLiteral("No audio track found in media file");
        return false;
    }
    d->hasStream = true;
    AVStream* st = d->fmt->streams[d->streamIndex];
    for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
        if (static_cast<int>(i) != d->streamIndex)
            d->fmt->streams[i]->discard = AVDISCARD_ALL;
    const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
    if (!decoder) {
        d->error = QStringLiteral("No decoder for the audio codec %1").arg(QString::fromUtf8(avcodec_get_name(st->codecpar->codec_id)));
        return false;
    }
    d->codec = avcodec_alloc_context3(decoder);
    if (!d->codec || (r = avcodec_parameters_to_context(d->codec, st->codecpar)) < 0) {
        d->error = QStringLiteral("Cannot set up the audio decoder: ") + AudioDecode::ffmpegErrorText(r);
        avcodec_free_context(&d->codec);
        return false;
    }
    // Gives the decoder the stream's time base for its timestamps, which handleFrame converts back
    // using the same base.
    d->codec->pkt_timebase = st->time_base;
    if ((r = avcodec_open2(d->codec, decoder, nullptr)) < 0) {
        d->error = QStringLiteral("Cannot open the audio decoder: ") + AudioDecode::ffmpegErrorText(r);
        avcodec_free_context(&d->codec);
        return false;
    }
    d->srcRate = d->codec->sample_rate;
    d->srcChannels = d->codec->ch_layout.nb_channels;
    // Without both a rate and a channel count, frame positions and conversion cannot be computed.
    if (d->srcRate <= 0 || d->srcChannels <= 0) {
        d->error = QStringLiteral("The audio stream reports no sample rate or channel count");
        avcodec_free_context(&d->codec);
        return false;
    }
    av_channel_layout_copy(&d->srcLayout, &d->codec->ch_layout);
    // A missing or negative start time counts as 0.
    d->origin = (st->start_time != AV_NOPTS_VALUE && st->start_time > 0) ? st->start_time : 0;
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->packet || !d->frame) {
        d->error = QStringLiteral("Out of memory");
        avcodec_free_context(&d->codec);
        return false;
    }
    d->error.clear();
    return true;
}

bool AudioReader::hasAudioStream() const { return d->hasStream; }
QString AudioReader::errorString() const { return d->error; }
int AudioReader::sourceSampleRate() const { return d->srcRate; }
int AudioReader::sourceChannelCount() const { return d->srcChannels; }

QString AudioReader::sourceLayoutName() const
{
    char buf[128] = {};
    // Returns an empty string when the layout cannot be described.
    if (av_channel_layout_describe(&d->srcLayout, buf, sizeof buf) < 0)
        return QString();
    return QString::fromUtf8(buf);
}

double AudioReader::durationSeconds() const
{
    if (!d->fmt)
        return 0;
    // The container's duration is in AV_TIME_BASE units. The stream's own duration is the
    // fallback, and 0 means neither is known.
    if (d->fmt->duration != AV_NOPTS_VALUE && d->fmt->duration > 0)
        return static_cast<double>(d->fmt->duration) / AV_TIME_BASE;
    if (d->streamIndex >= 0) {
        AVStream* st = d->fmt->streams[d->streamIndex];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            return static_cast<double>(st->duration) * av_q2d(st->time_base);
    }
    return 0;
}

void AudioReader::setOutputFormat(int sampleRate, int channelCount)
{
    // Negative values count as 0, which means keep the source's value.
    d->outRate = std::max(sampleRate, 0);
    d->outChannels = std::max(channelCount, 0);
}

int AudioReader::outputSampleRate() const { return d->outRate > 0 ? d->outRate : d->srcRate; }
int AudioReader::outputChannelCount() const { return d->outChannels > 0 ? d->outChannels : d->srcChannels; }

bool AudioReader::setRange(const MediaTime& start, const MediaTime& duration)
{
    // The range must be fixed before start(), because the seek there uses it.
    if (d->started || !d->codec) {
        d->error = QStringLiteral("The range must be set on an open reader before reading");
        return false;
    }
    if (!MediaTimeOps::isValid(start) || start.value < 0) {
        d->error = QStringLiteral("Invalid start time %1").arg(MediaTimeOps::toString(start));
        return false;
    }
    d->startFrame = MediaTimeOps::framesAt(start, d->srcRate);
    // A valid negative duration gives an empty range; an invalid duration reads to the end of the
    // stream.
    if (MediaTimeOps::isValid(duration)) {
        const int64_t length = std::max<int64_t>(MediaTimeOps::framesAt(duration, d->srcRate), 0);
        d->endFrame = d->startFrame + length;
    } else {
        d->endFrame = kNoEnd;
    }
    return true;
}

int64_t AudioReader::readChunk(const float** data)
{
    *data = nullptr;
    // Output left behind by read() comes first. It is copied into chunk so that the returned
    // pointer always refers to chunk.
    if (d->pendingOffset < d->pending.size()) {
        // Left over from read(): hand it out first.
        const size_t rest = d->pending.size() - d->pendingOffset;
        d->chunk.clear();
        std::memcpy(d->chunk.grow(rest), d->pending.data() + d->pendingOffset, rest * sizeof(float));
        d->pending.clear();
        d->pendingOffset = 0;
    } else {
        // Once an error has occurred, every later call returns -1.
        if (d->finished && !d->error.isEmpty())
            return -1;
        if (!d->fill())
            return -1;
    }
    const int ch = outputChannelCount();
    // Floats divided by the output channel count; 0 marks the end of the range.
    const int64_t frames = ch > 0 ? static_cast<int64_t>(d->chunk.size()) / ch : 0;
    d->delivered += frames;
    *data = d->chunk.data();
    return frames;
}

int64_t AudioReader::read(float* dest, int64_t maxFrames)
{
    const int ch = outputChannelCount();
    if (maxFrames <= 0 || ch <= 0)
        return 0;
    // pending is refilled only after it has been copied out completely, by swapping in chunk's
    // storage rather than copying it.
    if (d->pendingOffset >= d->pending.size()) {
        d->pending.clear();
        d->pendingOffset = 0;
        if (!d->fill())
            return -1;
        d->pending.swap(d->chunk);
        if (d->pending.empty())
            return 0;
    }
    const int64_t available = static_cast<int64_t>(d->pending.size() - d->pendingOffset) / ch;
    // For example, 1024 pending stereo frames and maxFrames 300 return 300 frames and advance the
    // offset by 600 floats.
    const int64_t n = std::min(available, maxFrames);
    std::memcpy(dest, d->pending.data() + d->pendingOffset, static_cast<size_t>(n * ch) * sizeof(float));
    d->pendingOffset += static_cast<size_t>(n * ch);
    d->delivered += n;
    return n;
}

int64_t AudioReader::framesDelivered() const { return d->delivered; }

// Drives one reader from open to the end of the range. A sink that returns false stops with
// "Cancelled", and format is filled only on success.
bool AudioDecode::readRange(const QString& path, const MediaTime& start, const MediaTime& duration,
                            const std::function<bool(const float*, int64_t)>& sink, Format* format,
                            QString* error, int outRate, int outChannels)
{
    AudioReader reader;
    auto failWith = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    if (!reader.open(path))
        return failWith(reader.errorString());
    reader.setOutputFormat(outRate, outChannels);
    if (!reader.setRange(start, duration))
        return failWith(reader.errorString());
    const float* data = nullptr;
    int64_t frames = 0;
    while ((frames = reader.readChunk(&data)) > 0) {
        if (!sink(data, frames))
            return failWith(QStringLiteral("Cancelled"));
    }
    if (frames < 0)
        return failWith(reader.errorString());
    if (format) {
        format->sampleRate = reader.outputSampleRate();
        format->channelCount = reader.outputChannelCount();
    }
    return true;
}

std::optional<std::vector<float>> AudioDecode::decodeMono16k(const QString& path, QString* error,
                                                             const MediaTime& start, const MediaTime& duration)
{
    std::vector<float> samples;
    const bool ok = readRange(
        path, start, duration,
        [&](const float* data, int64_t frames) {
            // With a single output channel, each frame is exactly one sample.
            samples.insert(samples.end(), data, data + frames);
            return true;
        },
        nullptr, error, 16000, 1);
    if (!ok)
        return std::nullopt;
    return samples;
}

std::optional<std::vector<int16_t>> AudioDecode::decodeMono16kInt16(const QString& path, QString* error,
                                                                    const MediaTime& start, const MediaTime& duration)
{
    std::vector<int16_t> samples;
    const bool ok = readRange(
        path, start, duration,
        [&](const float* data, int64_t frames) {
            for (int64_t i = 0; i < frames; ++i) {
                // Samples are clamped, scaled and rounded half away from zero. For example, 0.5
                // gives 16383.5 + 0.5 = 16384, and -1.0 gives -32767.
                const float v = std::clamp(data[i], -1.0f, 1.0f) * 32767.0f;
                samples.push_back(static_cast<int16_t>(v < 0 ? v - 0.5f : v + 0.5f));
            }
            return true;
        },
        nullptr, error, 16000, 1);
    if (!ok)
        return std::nullopt;
    return samples;
}

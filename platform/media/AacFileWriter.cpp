/*
 * Encodes interleaved float audio to AAC in an M4A container through FFmpeg. open() builds the
 * muxer, encoder, stream and sample FIFO and writes the header. write() splits each call's input
 * into per-channel buffers, queues it in the FIFO and encodes every whole encoder frame. finish()
 * encodes the remainder, flushes the encoder and writes the trailer. Impl owns every FFmpeg object
 * and is replaced on each open(), so destroying it closes whatever an earlier or abandoned file
 * left open. transcode() feeds an AudioReader into a writer and deletes the output when a step
 * after opening the writer fails.
 */
#include "media/AacFileWriter.h"

#include "media/AudioReader.h"

#include <QFile>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

// Owns the FFmpeg objects of one output file. nextPts counts the samples already sent to the
// encoder, in the codec's 1/sampleRate time base. frames counts the frames accepted by write().
struct AacFileWriter::Impl {
    AVFormatContext* fmt = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int channels = 0;
    int64_t nextPts = 0;
    int64_t frames = 0;
    bool headerWritten = false;
    bool finished = false;
    QString error;
    // One reusable buffer per channel. Each holds that channel's samples from the current slice,
    // because the FIFO takes planar float.
    std::vector<std::vector<float>> planes;

    // A file whose header was written but which never finished gets its trailer here. The trailer
    // is written before the I/O is closed, because it still writes through fmt->pb.
    ~Impl()
    {
        if (fmt && headerWritten && !finished)
            av_write_trailer(fmt);
        av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        if (fmt) {
            if (!(fmt->oformat->flags & AVFMT_NOFILE))
                avio_closep(&fmt->pb);
            avformat_free_context(fmt);
        }
    }

    // Stores the message with FFmpeg's text for the code appended, and returns false so that
    // callers can write "return fail(...)".
    bool fail(const QString& what, int code)
    {
        error = what + QStringLiteral(": ") + AudioDecode::ffmpegErrorText(code);
        return false;
    }

    // Moves every packet the encoder has ready into the file. EAGAIN means the encoder needs more
    // input and EOF means it is fully flushed; both end the loop with success.
    bool drainPackets()
    {
        for (;;) {
            int r = avcodec_receive_packet(codec, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return fail(QStringLiteral("AAC encoding failed"), r);
            // Packet times are in the codec's 1/sampleRate base. Writing the header may have
            // changed the stream's time base, so the times are rescaled to it.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            r = av_interleaved_write_frame(fmt, packet);
            av_packet_unref(packet);
            if (r < 0)
                return fail(QStringLiteral("Writing the M4A file failed"), r);
        }
    }

    // Encodes exactly n samples from the FIFO as one frame, stamped with the running sample count.
    // For example, after two 1024-sample frames the third gets pts 2048.
    bool encodeFrame(int n)
    {
        // Drops the previous buffer, so that av_frame_get_buffer allocates one sized for this n.
        av_frame_unref(frame);
        frame->nb_samples = n;
        frame->format = codec->sample_fmt;
        frame->sample_rate = codec->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
        int r = av_frame_get_buffer(frame, 0);
        if (r < 0)
            return fail(QStringLiteral("AAC encoding failed"), r);
        // A short read would mean the FIFO holds fewer than n samples. Callers rule that out by
        // checking its size first.
        if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->extended_data), n) < n)
            return fail(QStringLiteral("AAC encoding failed"), AVERROR_BUG);
        frame->pts = nextPts;
        nextPts += n;
        r = avcodec_send_frame(codec, frame);
        if (r < 0)
            return fail(QStringLiteral("AAC encoding failed"), r);
        return drainPackets();
    }
};

AacFileWriter::AacFileWriter() : d(std::make_unique<Impl>()) {}
AacFileWriter::~AacFileWriter() = default;

// The twelve standard AAC rates. Any other value, 0 included, is rejected.
bool AacFileWriter::isSupportedSampleRate(int sampleRate)
{
    static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    for (int r : rates)
        if (r == sampleRate)
            return true;
    return false;
}

bool AacFileWriter::open(const QString& path, int sampleRate, int channelCount, int64_t bitRate)
{
    AudioDecode::quietFFmpegLogs();
    // Replacing Impl destroys the previous one first, which finishes off any file it still had
    // open.
    d = std::make_unique<Impl>();
    // Channel counts from 1 to 8 are accepted. Anything else fails before any file is created.
    if (!isSupportedSampleRate(sampleRate) || channelCount < 1 || channelCount > 8) {
        d->error = QStringLiteral("Unsupported AAC format: %1 Hz, %2 channel(s)").arg(sampleRate).arg(channelCount);
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    // The "ipod" muxer writes M4A. When allocation reports success but yields no context,
    // AVERROR_MUXER_NOT_FOUND supplies the error text.
    int r = avformat_alloc_output_context2(&d->fmt, nullptr, "ipod", native.constData());
    if (r < 0 || !d->fmt)
        return d->fail(QStringLiteral("Cannot create the M4A container"), r < 0 ? r : AVERROR_MUXER_NOT_FOUND);
    const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder) {
        d->error = QStringLiteral("No AAC encoder available");
        return false;
    }
    d->stream = avformat_new_stream(d->fmt, nullptr);
    d->codec = avcodec_alloc_context3(encoder);
    if (!d->stream || !d->codec) {
        d->error = QStringLiteral("Out of memory");
        return false;
    }
    d->channels = channelCount;
    d->codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
    d->codec->sample_rate = sampleRate;
    d->codec->bit_rate = bitRate;
    av_channel_layout_default(&d->codec->ch_layout, channelCount);
    d->codec->time_base = AVRational {1, sampleRate};
    // Containers that keep codec configuration in a global header need the encoder to put it in
    // extradata.
    if (d->fmt->oformat->flags & AVFMT_GLOBALHEADER)
        d->codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if ((r = avcodec_open2(d->codec, encoder, nullptr)) < 0)
        return d->fail(QStringLiteral("Cannot open the AAC encoder"), r);
    // Copied only after avcodec_open2, so the stream receives the opened encoder's extradata and
    // frame size.
    if ((r = avcodec_parameters_from_context(d->stream->codecpar, d->codec)) < 0)
        return d->fail(QStringLiteral("Cannot open the AAC encoder"), r);
    // Set before the header is written. The muxer may adjust it, and drainPackets rescales for
    // that.
    d->stream->time_base = d->codec->time_base;
    if (!(d->fmt->oformat->flags & AVFMT_NOFILE)) {
        if ((r = avio_open(&d->fmt->pb, native.constData(), AVIO_FLAG_WRITE)) < 0)
            return d->fail(QStringLiteral("Cannot create %1").arg(path), r);
    }
    if ((r = avformat_write_header(d->fmt, nullptr)) < 0)
        return d->fail(QStringLiteral("Cannot write the M4A header"), r);
    // From here on, the destructor writes a trailer if finish() is never reached.
    d->headerWritten = true;
    d->fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channelCount, 4096);
    d->frame = av_frame_alloc();
    d->packet = av_packet_alloc();
    if (!d->fifo || !d->frame || !d->packet) {
        d->error = QStringLiteral("Out of memory");
        return false;
    }
    d->planes.assign(static_cast<size_t>(channelCount), {});
    return true;
}

bool AacFileWriter::write(const float* interleaved, int64_t frames)
{
    // Writing before a successful open() or after finish() is refused.
    if (!d->headerWritten || d->finished) {
        d->error = QStringLiteral("The M4A file is not open");
        return false;
    }
    // Input is handled in slices of 8192 frames, so the per-channel scratch stays bounded however
    // large a call is.
    const int64_t step = 8192;
    for (int64_t base = 0; base < frames; base += step) {
        const int n = static_cast<int>(std::min(step, frames - base));
        std::vector<void*> ptrs(static_cast<size_t>(d->channels));
        for (int c = 0; c < d->channels; ++c) {
            auto& plane = d->planes[static_cast<size_t>(c)];
            plane.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                plane[static_cast<size_t>(i)] = interleaved[(base + i) * d->channels + c];
            ptrs[static_cast<size_t>(c)] = plane.data();
        }
        if (av_audio_fifo_write(d->fifo, ptrs.data(), n) < n) {
            d->error = QStringLiteral("Out of memory");
            return false;
        }
        // An encoder that reports no fixed frame size gets 1024. Only whole frames are encoded
        // here. For example, 3000 queued samples with a frame size of 1024 give two frames and
        // leave 952 for later.
        const int frameSize = d->codec->frame_size > 0 ? d->codec->frame_size : 1024;
        while (av_audio_fifo_size(d->fifo) >= frameSize)
            if (!d->encodeFrame(frameSize))
                return false;
    }
    // Counted only after every slice of the call succeeded.
    d->frames += frames;
    return true;
}

bool AacFileWriter::finish()
{
    if (!d->headerWritten || d->finished) {
        d->error = QStringLiteral("The M4A file is not open");
        return false;
    }
    // Whatever is left in the FIFO, shorter than one frame, goes out as a final, smaller frame.
    const int rest = av_audio_fifo_size(d->fifo);
    if (rest > 0 && !d->encodeFrame(rest))
        return false;
    // A null frame starts the encoder's draining. drainPackets then collects its delayed packets
    // up to EOF.
    int r = avcodec_send_frame(d->codec, nullptr);
    if (r < 0)
        return d->fail(QStringLiteral("AAC encoding failed"), r);
    if (!d->drainPackets())
        return false;
    // Set before the trailer is written, so the destructor never writes a second trailer even if
    // this one fails.
    d->finished = true;
    r = av_write_trailer(d->fmt);
    if (r < 0)
        return d->fail(QStringLiteral("Writing the M4A file failed"), r);
    if (!(d->fmt->oformat->flags & AVFMT_NOFILE)) {
        // Closing flushes buffered output, so a failure here counts as a write failure.
        r = avio_closep(&d->fmt->pb);
        if (r < 0)
            return d->fail(QStringLiteral("Writing the M4A file failed"), r);
    }
    return true;
}

QString AacFileWriter::errorString() const { return d->error; }
int64_t AacFileWriter::framesWritten() const { return d->frames; }

bool AacFileWriter::transcode(const QString& sourcePath, const MediaTime& start, const MediaTime& duration,
                              const QString& dest, int sampleRate, int channelCount, int64_t bitRate,
                              QString* error, int64_t* framesOut)
{
    // Every failure after the writer has been opened removes the partial file at dest.
    auto failWith = [&](const QString& message) {
        QFile::remove(dest);
        if (error)
            *error = message;
        return false;
    };
    AudioReader reader;
    // Failures up to setRange return without touching dest.
    if (!reader.open(sourcePath)) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    // A requested rate that AAC cannot carry also falls back. For example, a 7350 Hz source or a
    // request for 50000 both become 48000, while 44100 passes unchanged.
    int rate = sampleRate > 0 ? sampleRate : reader.sourceSampleRate();
    if (!isSupportedSampleRate(rate))
        rate = 48000;
    // A count above 8 makes writer.open() fail below.
    const int channels = channelCount > 0 ? channelCount : reader.sourceChannelCount();
    reader.setOutputFormat(rate, channels);
    if (!reader.setRange(start, duration)) {
        if (error)
            *error = reader.errorString();
        return false;
    }
    AacFileWriter writer;
    if (!writer.open(dest, rate, channels, bitRate))
        return failWith(writer.errorString());
    const float* data = nullptr;
    int64_t frames = 0;
    // readChunk returns 0 at the end of the range and -1 on error, which is checked after the
    // loop.
    while ((frames = reader.readChunk(&data)) > 0)
        if (!writer.write(data, frames))
            return failWith(writer.errorString());
    if (frames < 0)
        return failWith(reader.errorString());
    if (!writer.finish())
        return failWith(writer.errorString());
    if (framesOut)
        *framesOut = writer.framesWritten();
    return true;
}

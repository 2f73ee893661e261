/*
 * Each helper builds one test input under a caller-given folder or path and hands its path, bytes
 * or samples back to the test. Failures are recorded with non-fatal gtest checks, so a helper
 * still returns its path after a failure and the test goes on to fail at its own assertions.
 * Tool-driven helpers all go through run(), and merge() takes the mono files that speech() and
 * tone() produce. wavWithChunks() takes Chunk payloads such as the bytes ixml() builds.
 * makeVideo() alone reports failure by its return value instead of through gtest.
 */
#pragma once
// Test media made on the spot: spoken sentences (espeak-ng), tones and a square-wave carrier
// like linear timecode (sox), multichannel files merged with sox, WAV files with extra chunks
// (iXML) written byte by byte, and sample arrays written or read through the media layer.
#include "media/AudioReader.h"
#include "time/MediaTimeOps.h"
#include "media/WavFileWriter.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace MediaTestSupport {

// Runs a tool; an empty string when it succeeded, else its error output.
inline QString run(const QString& program, const QStringList& args)
{
    // Gives each tool call a 60 second limit; waitForFinished also answers false when the program
    // could not be started, so a missing tool reads as "did not finish".
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return program + QStringLiteral(" did not finish");
    // A crash or a nonzero exit both count as failure, and the tool's stderr becomes the message
    // that the callers' EXPECT_EQ prints.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
    return QString();
}

// A spoken sentence, 48 kHz 16-bit mono, padded or cut to `seconds`.
inline QString speech(const QString& dir, const QString& name, const QString& text, double seconds = 4.0)
{
    const QString raw = dir + QLatin1Char('/') + name + QStringLiteral("_raw.wav");
    const QString out = dir + QLatin1Char('/') + name + QStringLiteral(".wav");
    EXPECT_EQ(run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), raw, text}), QString());
    // "pad 0 N" appends N seconds of silence and "trim 0 S" then keeps the first S seconds, so
    // speech shorter than S is lengthened with silence and longer speech is cut; for seconds = 4
    // that is 5 s of padding, then a cut to exactly 4 s.
    EXPECT_EQ(run(QStringLiteral("sox"), {raw, QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-b"), QStringLiteral("16"),
                                          QStringLiteral("-c"), QStringLiteral("1"), out, QStringLiteral("pad"), QStringLiteral("0"),
                                          QString::number(seconds + 1), QStringLiteral("trim"), QStringLiteral("0"),
                                          QString::number(seconds)}),
              QString());
    return out;
}

// A synthesised signal ("sine 1000", "square 1200"), 48 kHz 16-bit mono.
inline QString tone(const QString& dir, const QString& name, const QString& kind, double frequency, double seconds = 4.0,
                    double volume = 0.3)
{
    const QString out = dir + QLatin1Char('/') + name + QStringLiteral(".wav");
    // "-n" gives sox a null input, so the whole signal comes from "synth <seconds> <kind>
    // <frequency>", and "vol" scales its amplitude (0.3 by default).
    EXPECT_EQ(run(QStringLiteral("sox"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-b"),
                                          QStringLiteral("16"), QStringLiteral("-c"), QStringLiteral("1"), out, QStringLiteral("synth"),
                                          QString::number(seconds), kind, QString::number(frequency), QStringLiteral("vol"),
                                          QString::number(volume)}),
              QString());
    return out;
}

// Channels merged into one multichannel file (sox -M).
inline QString merge(const QString& dir, const QString& name, const QStringList& channelFiles)
{
    const QString out = dir + QLatin1Char('/') + name + QStringLiteral(".wav");
    // With -M each input's channels become successive output channels in list order, so
    // channelFiles[0] becomes channel 1.
    QStringList args {QStringLiteral("-M")};
    args << channelFiles << out;
    EXPECT_EQ(run(QStringLiteral("sox"), args), QString());
    return out;
}

// Interleaved float samples written as a WAV file.
inline QString writeWav(const QString& path, const std::vector<float>& interleaved, int channels, int rate = 48000,
                        WavFileWriter::SampleFormat format = WavFileWriter::SampleFormat::Float32)
{
    WavFileWriter writer;
    EXPECT_TRUE(writer.open(path, rate, channels, format)) << writer.errorString().toStdString();
    // The frame count is the sample count divided by channels with integer division, so a trailing
    // partial frame is dropped; 10 samples with 3 channels write 3 frames.
    EXPECT_TRUE(writer.write(interleaved.data(), static_cast<int64_t>(interleaved.size()) / channels));
    EXPECT_TRUE(writer.finish());
    return path;
}

// A whole file (or range) as interleaved float.
inline std::vector<float> readAll(const QString& path, int* channels = nullptr, int* rate = nullptr,
                                  const MediaTime& start = MediaTimeOps::zero(),
                                  const MediaTime& duration = MediaTimeOps::invalid())
{
    std::vector<float> out;
    AudioReader reader;
    EXPECT_TRUE(reader.open(path)) << reader.errorString().toStdString();
    EXPECT_TRUE(reader.setRange(start, duration));
    // The reported channel count is the source's, whereas each chunk below is sized by
    // outputChannelCount().
    if (channels)
        *channels = reader.sourceChannelCount();
    if (rate)
        *rate = reader.sourceSampleRate();
    const float* data = nullptr;
    int64_t frames = 0;
    // readChunk answers the number of frames it read, with data pointing at them; the loop stops
    // on 0 (end) or on a negative value, and the check below reports the negative case with the
    // reader's error.
    while ((frames = reader.readChunk(&data)) > 0)
        out.insert(out.end(), data, data + frames * reader.outputChannelCount());
    EXPECT_EQ(frames, 0) << reader.errorString().toStdString();
    return out;
}

// One extra RIFF chunk; id is written verbatim as the chunk header, so it must be exactly four
// bytes for the file to parse.
struct Chunk {
    QByteArray id;
    QByteArray data;
};

// A 16-bit PCM WAV assembled byte by byte, with extra chunks before and after "data".
inline QString wavWithChunks(const QString& path, int channels, int rate, const std::vector<int16_t>& samples,
                             const std::vector<Chunk>& before, const std::vector<Chunk>& after = {})
{
    // Emits id, the unpadded data length as little-endian 32-bit, the data, and a zero pad byte
    // when the length is odd; 5 data bytes become 4 + 4 + 5 + 1 = 14 bytes, with 5 in the size
    // field.
    auto chunkBytes = [](const QByteArray& id, const QByteArray& data) {
        QByteArray out = id;
        char size[4];
        qToLittleEndian<quint32>(static_cast<quint32>(data.size()), size);
        out.append(size, 4);
        out.append(data);
        if (data.size() % 2)
            out.append('\0');
        return out;
    };
    // The 16-byte PCM fmt body: format tag 1, channels, sample rate, byte rate, block align and
    // bits per sample; for stereo at 48000 Hz that is a byte rate of 192000 and a block align of
    // 4.
    QByteArray fmt(16, '\0');
    qToLittleEndian<quint16>(1, fmt.data());
    qToLittleEndian<quint16>(static_cast<quint16>(channels), fmt.data() + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(rate), fmt.data() + 4);
    qToLittleEndian<quint32>(static_cast<quint32>(rate * channels * 2), fmt.data() + 8);
    qToLittleEndian<quint16>(static_cast<quint16>(channels * 2), fmt.data() + 12);
    qToLittleEndian<quint16>(16, fmt.data() + 14);
    QByteArray body = "WAVE";
    body += chunkBytes("fmt ", fmt);
    for (const auto& c : before)
        body += chunkBytes(c.id, c.data);
    // samples are taken as already interleaved, two little-endian bytes each.
    QByteArray pcm(static_cast<int>(samples.size() * 2), '\0');
    for (size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], pcm.data() + i * 2);
    body += chunkBytes("data", pcm);
    for (const auto& c : after)
        body += chunkBytes(c.id, c.data);
    QByteArray file = "RIFF";
    char size[4];
    // The RIFF size counts "WAVE" and every chunk, but not the 8 bytes of "RIFF" and this size
    // field.
    qToLittleEndian<quint32>(static_cast<quint32>(body.size()), size);
    file.append(size, 4);
    file += body;
    // The file is closed when out goes out of scope; the write's result is not checked.
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    return path;
}

// Builds an iXML body with one TRACK per pair, the first item as CHANNEL_INDEX and the second as
// NAME, ready to use as a Chunk payload.
inline QByteArray ixml(const QList<QPair<QString, QString>>& tracks)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><BWFXML><TRACK_LIST>");
    for (const auto& t : tracks)
        xml += QStringLiteral("<TRACK><CHANNEL_INDEX>%1</CHANNEL_INDEX><NAME>%2</NAME></TRACK>").arg(t.first, t.second);
    xml += QStringLiteral("</TRACK_LIST></BWFXML>");
    return xml.toUtf8();
}

// A small MP4 video made with the FFmpeg libraries: 64×64 MPEG-4 pictures at `fps`, and (when
// asked) a 48 kHz mono AAC track holding a 440 Hz tone. Answers false when it cannot be made.
inline bool makeVideo(const QString& path, double seconds, int fps, bool withAudio)
{
    AVFormatContext* fmt = nullptr;
    const QByteArray native = QFile::encodeName(path);
    if (avformat_alloc_output_context2(&fmt, nullptr, "mp4", native.constData()) < 0)
        return false;
    // ok gates every later step, so after the first failure nothing else is encoded or written and
    // the code falls through to cleanup.
    bool ok = true;
    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVStream* vs = avformat_new_stream(fmt, nullptr);
    AVCodecContext* vc = avcodec_alloc_context3(vcodec);
    vc->width = 64;
    vc->height = 64;
    vc->pix_fmt = AV_PIX_FMT_YUV420P;
    vc->time_base = AVRational {1, fps};
    vc->framerate = AVRational {fps, 1};
    vc->gop_size = 12;
    // MP4 asks for global headers, so the encoder must put its setup data in extradata for the
    // container instead of repeating it in the stream.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
        vc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = ok && avcodec_open2(vc, vcodec, nullptr) >= 0 && avcodec_parameters_from_context(vs->codecpar, vc) >= 0;
    vs->time_base = vc->time_base;
    AVStream* as = nullptr;
    AVCodecContext* ac = nullptr;
    if (withAudio && ok) {
        const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        as = avformat_new_stream(fmt, nullptr);
        ac = avcodec_alloc_context3(acodec);
        ac->sample_fmt = AV_SAMPLE_FMT_FLTP;
        ac->sample_rate = 48000;
        ac->bit_rate = 64000;
        av_channel_layout_default(&ac->ch_layout, 1);
        ac->time_base = AVRational {1, 48000};
        if (fmt->oformat->flags & AVFMT_GLOBALHEADER)
            ac->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ok = avcodec_open2(ac, acodec, nullptr) >= 0 && avcodec_parameters_from_context(as->codecpar, ac) >= 0;
        as->time_base = ac->time_base;
    }
    // The header is written only once both encoders are open and their parameters copied; the
    // muxer may change the streams' time bases here.
    ok = ok && avio_open(&fmt->pb, native.constData(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(fmt, nullptr) >= 0;
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Moves every packet the encoder has ready into the file, rescaling timestamps from the
    // codec's time base to the stream's, since the two may differ after the header is written.
    auto drain = [&](AVCodecContext* c, AVStream* st) {
        while (avcodec_receive_packet(c, pkt) >= 0) {
            av_packet_rescale_ts(pkt, c->time_base, st->time_base);
            pkt->stream_index = st->index;
            av_interleaved_write_frame(fmt, pkt);
        }
    };
    // Rounded to the nearest frame: 2.5 s at 25 fps gives 62.5, which becomes 63 frames.
    const int videoFrames = static_cast<int>(std::lround(seconds * fps));
    for (int i = 0; ok && i < videoFrames; ++i) {
        av_frame_unref(frame);
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = 64;
        frame->height = 64;
        ok = av_frame_get_buffer(frame, 0) >= 0;
        for (int p = 0; ok && p < 3; ++p)
            std::memset(frame->data[p], (i * 7 + p * 50) & 0xff, static_cast<size_t>(frame->linesize[p]) * (p ? 32 : 64));
        frame->pts = i;
        ok = ok && avcodec_send_frame(vc, frame) >= 0;
        drain(vc, vs);
    }
    if (ok) {
        // A null frame puts the encoder in flush mode, and the drain that follows writes the
        // frames it still held back.
        avcodec_send_frame(vc, nullptr);
        drain(vc, vs);
    }
    if (ac && ok) {
        // Truncated to whole samples, so 2.5 s gives 120000 samples; every frame holds
        // ac->frame_size samples except a shorter last one.
        const int64_t total = static_cast<int64_t>(seconds * 48000);
        for (int64_t pos = 0; ok && pos < total; pos += ac->frame_size) {
            av_frame_unref(frame);
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = 48000;
            frame->nb_samples = static_cast<int>(std::min<int64_t>(ac->frame_size, total - pos));
            av_channel_layout_default(&frame->ch_layout, 1);
            ok = av_frame_get_buffer(frame, 0) >= 0;
            auto* samples = reinterpret_cast<float*>(frame->data[0]);
            for (int k = 0; ok && k < frame->nb_samples; ++k)
                samples[k] = 0.4f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(pos + k) / 48000.0));
            frame->pts = pos;
            ok = ok && avcodec_send_frame(ac, frame) >= 0;
            drain(ac, as);
        }
        if (ok) {
            avcodec_send_frame(ac, nullptr);
            drain(ac, as);
        }
    }
    ok = ok && av_write_trailer(fmt) >= 0;
    // Cleanup runs whether or not ok, so partly built encoders and the output file are released on
    // every path past the context allocation.
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&vc);
    avcodec_free_context(&ac);
    avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

}

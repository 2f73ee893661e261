/*
 * Reads a file's stream facts with FFmpeg's demuxer alone, without decoding, plus a raw walk over
 * RIFF chunks for iXML. probe opens the input, fills in the stream information, takes the first
 * audio stream and the first video stream that is not an attached picture. After a successful
 * open, the context is closed on every return path.
 */
#include "media/MediaInfo.h"

#include "media/AudioReader.h"

#include <QFile>
#include <QtEndian>

extern "C" {
#include <libavformat/avformat.h>
}

std::optional<MediaInfo> MediaInfo::probe(const QString& path, QString* error)
{
    // Set before opening, so FFmpeg's probing prints only errors.
    AudioDecode::quietFFmpegLogs();
    AVFormatContext* fmt = nullptr;
    const QByteArray native = QFile::encodeName(path);
    int r = avformat_open_input(&fmt, native.constData(), nullptr, nullptr);
    if (r < 0) {
        if (error)
            *error = QStringLiteral("Cannot open media file: ") + AudioDecode::ffmpegErrorText(r);
        return std::nullopt;
    }
    r = avformat_find_stream_info(fmt, nullptr);
    if (r < 0) {
        if (error)
            *error = QStringLiteral("Cannot read media stream information: ") + AudioDecode::ffmpegErrorText(r);
        avformat_close_input(&fmt);
        return std::nullopt;
    }
    MediaInfo info;
    AVStream* audio = nullptr;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        AVStream* st = fmt->streams[i];
        // Only the first audio stream is kept, the same stream AudioReader reads.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !audio)
            audio = st;
        // Cover art is an attached picture, not video.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            if (!info.hasVideo) {
                // The average frame rate is preferred, and the real base rate is the fallback when
                // the average is unknown (numerator 0). Only the first video stream sets the rate,
                // but any later one still marks hasVideo.
                const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
                if (rate.num > 0 && rate.den > 0)
                    info.videoFrameRate = av_q2d(rate);
            }
            info.hasVideo = true;
        }
    }
    if (audio) {
        info.hasAudio = true;
        info.channelCount = audio->codecpar->ch_layout.nb_channels;
        info.sampleRate = audio->codecpar->sample_rate;
    }
    // The container duration is in AV_TIME_BASE units (microseconds), while the stream's duration
    // is in its own time_base: 441000 ticks at 1/44100 give 10 s.
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        info.durationSeconds = static_cast<double>(fmt->duration) / AV_TIME_BASE;
    else if (audio && audio->duration != AV_NOPTS_VALUE && audio->duration > 0)
        info.durationSeconds = static_cast<double>(audio->duration) * av_q2d(audio->time_base);
    avformat_close_input(&fmt);
    return info;
}

std::optional<QByteArray> MediaInfo::readIXMLChunk(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF"))
        return std::nullopt;
    qint64 offset = 12;
    for (;;) {
        file.seek(offset); // a failed seek shows as a short header read below
        const QByteArray header = file.read(8);
        if (header.size() != 8)
            return std::nullopt;
        const QByteArray id = header.left(4);
        const quint32 size = qFromLittleEndian<quint32>(header.constData() + 4);
        if (id == "iXML")
            return file.read(std::min<qint64>(size, 1000000));
        if (id == "data")
            return std::nullopt;
        // Chunks are word-aligned, so an odd size skips one pad byte: a chunk at 12 with size 25
        // is followed by one at 12 + 8 + 25 + 1 = 46.
        const qint64 next = offset + 8 + static_cast<qint64>(size) + (size % 2);
        if (next >= 16000000)
            return std::nullopt;
        offset = next;
    }
}

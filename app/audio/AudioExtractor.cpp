/*
 * Probes the source, chooses AAC transcode settings from its duration and channel count, and
 * writes the result under a fresh UUID name in the private temporary folder. Any probe or
 * transcode failure throws Error, and a transcode failure also removes the partial output first.
 */
#include "audio/AudioExtractor.h"

#include "media/AacFileWriter.h"
#include "core/AppPaths.h"
#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "media/MediaInfo.h"
#include "time/MediaTimeOps.h"
#include "core/ValueFormatter.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <algorithm>

bool AudioExtractor::isVideoFile(const QString& path)
{
    static const QStringList extensions = {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v"),
                                           QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("prores")};
    const QString suffix = QFileInfo(path).suffix().toLower();
    return !suffix.isEmpty() && extensions.contains(suffix);
}

QString AudioExtractor::extractAudio(const QString& path)
{
    const QString output = AppPaths::privateTempPath(JsonEncoding::uuidToString(QUuid::createUuid()) + QStringLiteral(".m4a"));
    // Clears whatever already sits at the output path, so the transcoder always starts without an
    // existing file there.
    QFile::remove(output);
    QString error;
    const auto info = MediaInfo::probe(path, &error);
    if (!info)
        throw Error(QStringLiteral("Media"), 0, error);
    const double seconds = info->durationSeconds;
    bool ok = false;
    // A 20-minute file takes this branch and gets 48000 Hz, 1 channel and 128000 bit/s. A 5-minute
    // stereo file takes the other branch and gets rate 0, 2 channels and 256000 bit/s.
    if (seconds > 600.0) {
        // Long files: streamed through the decoder and encoder with fixed settings.
        if (!info->hasAudio)
            throw Error(QStringLiteral("AudioExtractor"), 3, QStringLiteral("No audio track found"));
        ok = AacFileWriter::transcode(path, MediaTimeOps::zero(), MediaTimeOps::invalid(), output, 48000, 1, 128000, &error);
    } else {
        if (!info->hasAudio)
            throw Error(QStringLiteral("AudioExtractor"), 1, QStringLiteral("Cannot create export session"));
        // Sources with more than two channels are capped at two. For example, a 6-channel source
        // gives 2 channels at 256000 bit/s, and a mono source gives 1 channel at 128000 bit/s.
        const int channels = std::min(info->channelCount, 2);
        ok = AacFileWriter::transcode(path, MediaTimeOps::zero(), MediaTimeOps::invalid(), output, 0, channels,
                                      128000LL * channels, &error);
    }
    // Deleting the partial output here, before throwing, keeps the header's promise that nothing
    // is left behind on failure.
    if (!ok) {
        QFile::remove(output);
        throw Error(QStringLiteral("Media"), 0, error);
    }
    klog(QStringLiteral("AudioExtractor"), QStringLiteral("Extracted audio: %1 (%2s)")
                                               .arg(QFileInfo(output).fileName(), ValueFormatter::fixed(seconds, 1)));
    return output;
}

/*
 * Turns one clip's time range of a media file into an audio file for transcription. extractAudio
 * probes the file and decides, from the channel count, the environment and the shared
 * ChannelAnalysisCache, between two outputs. One is exporting the whole track as AAC through
 * AacFileWriter. The other is averaging a channel subset (manual list, best channel, or the speech
 * channels left after excluding timecode/tone carriers) into a mono WAV through ChannelMixdown.
 * Either output may then be replaced by a gated .iso.wav copy, files land in one private temp
 * folder under clip-derived names, and failures surface as ExtractionError cases.
 */
#include "audio/ClipAudioExtractor.h"

#include "core/TextTrimming.h"
#include "media/AacFileWriter.h"
#include "core/AppPaths.h"
#include "audio/AudioEnvironment.h"
#include "media/AudioReader.h"
#include "audio/ChannelAnalysisCache.h"
#include "audio/ChannelMixdown.h"
#include "core/Log.h"
#include "media/MediaInfo.h"
#include "core/ValueFormatter.h"
#include "media/WavFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <set>

namespace {
const QString kComponent = QStringLiteral("ClipAudioExtractor");

// Formats 0-based indices as 1-based labels, e.g. {0, 2} with "+" gives "ch1+ch3".
QString channelList(const std::vector<int>& channels, const QString& separator)
{
    QStringList parts;
    for (int c : channels)
        parts << QStringLiteral("ch%1").arg(c + 1);
    return parts.join(separator);
}

// Whole kilobytes for the log, rounded down; 0 when the file is missing.
qint64 sizeInKB(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() / 1024 : 0;
}

// Lets the long steps stop between stages: a set flag becomes an ExtractionError with the
// cancelled case.
void checkCancel(const std::atomic_bool* cancel)
{
    if (cancel && cancel->load())
        throw ClipAudioExtractor::ExtractionError(ClipAudioExtractor::ExtractionError::Case::cancelled,
                                                  QStringLiteral("Cancelled"));
}
}

// ---- errors ----

ClipAudioExtractor::ExtractionError ClipAudioExtractor::ExtractionError::mediaFileNotFound(const QString& path)
{
    return {Case::mediaFileNotFound,
            QStringLiteral("Media file not found at ") + path
                + QStringLiteral(" — the source volume may be unmounted, renamed, or the media was moved/relinked since "
                                 "this event was imported")};
}

ClipAudioExtractor::ExtractionError ClipAudioExtractor::ExtractionError::exportFailed(const QString& detail)
{
    return {Case::exportFailed, QStringLiteral("Audio export failed: ") + detail};
}

ClipAudioExtractor::ExtractionError ClipAudioExtractor::ExtractionError::noSpeechChannels(const QString& clip, int channelCount)
{
    ExtractionError error(Case::noSpeechChannels,
                          clip + QStringLiteral(": ") + QString::number(channelCount)
                              + QStringLiteral("-channel audio with no recognisable speech layout — every channel looks "
                                               "like timecode (LTC) or a test tone, not dialogue. Select the dialogue "
                                               "channels manually by setting QXR_AUDIO_CHANNELS (1-based, e.g. "
                                               "QXR_AUDIO_CHANNELS=1,2) and running the transcription again."));
    // The channel count is stored on the error as well as in its message text.
    error.m_channelCount = channelCount;
    return error;
}

ClipAudioExtractor::ExtractionError ClipAudioExtractor::ExtractionError::invalidChannelSelection(const QString& detail)
{
    return {Case::invalidChannelSelection, QStringLiteral("Invalid manual channel selection: ") + detail};
}

ClipAudioExtractor::ExtractionError ClipAudioExtractor::ExtractionError::noAudioTrack()
{
    return {Case::noAudioTrack, QStringLiteral("No audio track found in media file")};
}

// ---- helpers ----

ClipAudioExtractor& ClipAudioExtractor::shared()
{
    // The function-local static is built once on first use, and C++11 makes that initialisation
    // thread-safe.
    static ClipAudioExtractor instance;
    return instance;
}

QString ClipAudioExtractor::safeName(const QString& clipName)
{
    // Slashes and spaces become underscores and each ".." becomes one underscore, so "Scene
    // 1/A..b" turns into "Scene_1_A_b".
    QString name = clipName;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    return name;
}

QString ClipAudioExtractor::outputFolder()
{
    const QString dir = AppPaths::privateTempPath(QStringLiteral("KestrunePro_Audio"));
    QDir().mkpath(dir); // a failure surfaces as the write's error
    return dir;
}

std::optional<std::vector<int>> ClipAudioExtractor::manualChannelSelection(int channelCount)
{
    const auto raw = AudioEnvironment::audioChannels();
    // Unset or blank means automatic selection (std::nullopt); only a value that is set but
    // malformed throws.
    if (!raw)
        return std::nullopt;
    const QString value = TextTrimming::trimSpacesAndTabs(*raw);
    if (value.isEmpty())
        return std::nullopt;
    const QStringList pieces = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // A value made only of commas, such as ",,", leaves no pieces and is rejected rather than
    // treated as unset.
    if (pieces.isEmpty())
        throw ExtractionError::invalidChannelSelection(QStringLiteral("'%1' — no channels given").arg(value));
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    std::vector<int> collected;
    for (const QString& piece : pieces) {
        const QString text = TextTrimming::trimSpacesAndTabs(piece);
        // The pattern admits only an optional sign and digits, so "2a" or "1.5" fail here, and
        // toLongLong fails on numbers too large for a qlonglong; both paths reach the same range
        // error.
        bool ok = integer.match(text).hasMatch();
        const qlonglong number = ok ? text.toLongLong(&ok) : 0;
        if (!ok || number < 1 || number > channelCount)
            throw ExtractionError::invalidChannelSelection(
                QStringLiteral("'%1' — expected comma-separated 1-based channel numbers within 1...%2").arg(value).arg(channelCount));
        const int index = static_cast<int>(number - 1);
        // Duplicates are dropped and the list is sorted, so "3, 1,3" on a four-channel file yields
        // {0, 2}, and the WAV name and mix order follow ascending channels.
        if (std::find(collected.begin(), collected.end(), index) == collected.end())
            collected.push_back(index);
    }
    std::sort(collected.begin(), collected.end());
    return collected;
}

float ClipAudioExtractor::voiceIsolationSample(float x)
{
    // A soft downward gate per sample: magnitudes below 0.034 are scaled by 0.052, magnitudes from
    // 0.034 to 0.102 get a gain rising linearly from 0.052 to 1, and louder samples pass
    // unchanged. Example: x = 0.068 gets gain 0.5·0.948 + 0.052 = 0.526, giving about 0.0358; the
    // pieces meet at both edges, so the curve has no jump.
    const float m = std::fabs(x);
    if (m < 0.034f)
        return x * 0.052f;
    if (m < 0.102f)
        return x * ((m - 0.034f) / 0.068f * 0.948f + 0.052f);
    return x;
}

QString ClipAudioExtractor::applyVoiceIsolationIfEnabled(const QString& path)
{
    // Every failure from here on returns the input path unchanged, so this step can only add
    // processing and never fails the extraction.
    if (!AudioEnvironment::voiceIsolationEnabled())
        return path;
    AudioReader reader;
    if (!reader.open(path))
        return path;
    const int channels = reader.sourceChannelCount();
    std::vector<float> samples;
    const float* data = nullptr;
    int64_t frames = 0;
    // The whole decoded range is held in memory as interleaved floats before gating.
    while ((frames = reader.readChunk(&data)) > 0)
        samples.insert(samples.end(), data, data + frames * channels);
    const int64_t total = static_cast<int64_t>(samples.size()) / channels;
    // A read error, an empty range, or 2^32 frames or more keeps the original file in use.
    if (frames < 0 || total < 1 || total >= (int64_t(1) << 32))
        return path;
    for (float& s : samples)
        s = voiceIsolationSample(s);
    const QFileInfo info(path);
    // The gated copy sits beside the input as <base>.iso.wav, and any earlier copy is deleted
    // before writing.
    const QString out = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".iso.wav");
    QFile::remove(out);
    WavFileWriter writer;
    // Written as float32 with the source's channel count and rate; a failure at open, write or
    // finish abandons and removes the partial file.
    if (!writer.open(out, reader.sourceSampleRate(), channels, WavFileWriter::SampleFormat::Float32)
        || !writer.write(samples.data(), total) || !writer.finish()) {
        writer.abandon();
        QFile::remove(out);
        return path;
    }
    klog(kComponent, QStringLiteral("🔇 Voice-iso gate applied (%1 ch) → %2").arg(channels).arg(QFileInfo(out).fileName()));
    return out;
}

// ---- extraction ----

ClipAudioExtractor::ExtractionResult ClipAudioExtractor::extractAudio(const QString& sourcePath, const MediaTime& startTime,
                                                                      const MediaTime& duration, const QString& clipName,
                                                                      const std::atomic_bool* cancel)
{
    klog(kComponent, QStringLiteral("Extracting audio for '%1' from %2").arg(clipName, QFileInfo(sourcePath).fileName()));
    checkCancel(cancel);
    // Checked before probing so a missing or unmounted file gets its dedicated message rather than
    // a probe error.
    if (sourcePath.isEmpty() || !QFileInfo(sourcePath).isFile())
        throw ExtractionError::mediaFileNotFound(sourcePath);
    QString probeError;
    const auto info = MediaInfo::probe(sourcePath, &probeError);
    if (!info)
        throw ExtractionError(ExtractionError::Case::mediaReadFailed, probeError);
    if (!info->hasAudio)
        throw ExtractionError::noAudioTrack();
    // An unreported channel count (0 or less) is treated as mono.
    const int C = info->channelCount > 0 ? info->channelCount : 1;
    const int R = info->sampleRate;
    klog(kComponent, QStringLiteral("'%1' source: %2 channel(s), %3 Hz").arg(clipName).arg(C).arg(R));

    // Mono never consults the manual list or the analysis.
    if (C <= 1)
        return exportWholeTrack(sourcePath, startTime, duration, clipName, C, R, cancel);
    // A manual channel list takes precedence for two or more channels, stereo included, and an
    // invalid list throws instead of falling back.
    if (const auto manual = manualChannelSelection(C)) {
        klog(kComponent, QStringLiteral("🎚 Manual channel selection '%1': %2").arg(clipName, channelList(*manual, QStringLiteral("+"))));
        return extractChannels(sourcePath, startTime, duration, *manual, C, clipName);
    }
    // Stereo without a manual list is exported whole, so channel analysis runs only for three or
    // more channels.
    if (C == 2)
        return exportWholeTrack(sourcePath, startTime, duration, clipName, C, R, cancel);

    // Analysis reads the range and can block for a long time, so cancellation is checked right
    // after it; with no analysis the whole track is exported.
    const auto analysis = ChannelAnalysisCache::shared().analysis(sourcePath, startTime, duration);
    checkCancel(cancel);
    if (!analysis)
        return exportWholeTrack(sourcePath, startTime, duration, clipName, C, R, cancel);
    // When channel select is on, the single best channel is transcribed alone and the carrier
    // checks below are skipped.
    if (AudioEnvironment::channelSelectEnabled()) {
        klog(kComponent, QStringLiteral("🎚 Channel select '%1': ch%2 (%3)").arg(clipName).arg(analysis->bestIndex + 1).arg(analysis->reason));
        return extractChannels(sourcePath, startTime, duration, {analysis->bestIndex}, C, clipName);
    }
    const std::vector<int> carriers = analysis->carrierChannels();
    const std::vector<int> speech = analysis->speechChannels();
    // When carriers sit beside speech, only the speech channels are averaged, so timecode or tone
    // stays out of the transcribed audio.
    if (!carriers.empty() && !speech.empty()) {
        klog(kComponent, QStringLiteral("🎚 '%1': excluding timecode/tone channels %2, transcribing %3")
                             .arg(clipName, channelList(carriers, QStringLiteral("+")), channelList(speech, QStringLiteral("+"))));
        return extractChannels(sourcePath, startTime, duration, speech, C, clipName);
    }
    // Carriers with no speech channel at all stop the job with an error that tells the user how to
    // pick channels by hand.
    if (!carriers.empty()) {
        klog(kComponent, QStringLiteral("❌ '%1': all %2 channels look like timecode/tone — refusing to transcribe").arg(clipName).arg(C));
        throw ExtractionError::noSpeechChannels(clipName, C);
    }
    // With no carriers the whole track is exported, after a warning when the highest score is more
    // than four times the lowest. Example: scores 0.20 and 0.04 give 0.05 > 0.04 and warn, while
    // highest > 0 keeps an all-silent file from warning.
    if (!analysis->channels.empty()) {
        float highest = analysis->channels.front().score();
        float lowest = highest;
        for (const auto& ch : analysis->channels) {
            highest = std::max(highest, ch.score());
            lowest = std::min(lowest, ch.score());
        }
        if (highest > 0 && highest / 4 > lowest)
            klog(kComponent,
                 QStringLiteral("⚠️ '%1' has an uneven %2-channel mix (ch%3 looks most speech-like, score %4 vs weakest %5) — "
                                "the default downmix below may bury it. Set QXR_CHANNEL_SELECT=1 to transcribe that channel "
                                "alone, or QXR_AUDIO_CHANNELS=… to pick channels yourself, if results look empty/wrong.")
                     .arg(clipName)
                     .arg(C)
                     .arg(analysis->bestIndex + 1)
                     .arg(ValueFormatter::fixed(highest, 3), ValueFormatter::fixed(lowest, 3)));
    }
    return exportWholeTrack(sourcePath, startTime, duration, clipName, C, R, cancel);
}

ClipAudioExtractor::ExtractionResult ClipAudioExtractor::exportWholeTrack(const QString& sourcePath,
                                                                          const MediaTime& startTime,
                                                                          const MediaTime& duration, const QString& clipName,
                                                                          int channelCount, int sampleRate,
                                                                          const std::atomic_bool* cancel)
{
    const QString folder = outputFolder();
    const QString base = folder + QLatin1Char('/') + safeName(clipName);
    const QString m4a = base + QStringLiteral(".m4a");
    // Outputs from an earlier run under the same base name are removed before exporting.
    QFile::remove(base + QStringLiteral(".wav"));
    QFile::remove(m4a);
    // The M4A export keeps mono and stereo and folds more channels down to stereo.
    const int outChannels = std::min(channelCount, 2);
    QString error;
    // Bit rate is 128 kbit/s per output channel, so 128000 for mono and 256000 for stereo or
    // folded multichannel sources; a failure message is tagged with the source's channel count and
    // rate.
    if (!AacFileWriter::transcode(sourcePath, startTime, duration, m4a, 0, outChannels, 128000LL * outChannels, &error))
        throw ExtractionError::exportFailed(error + QStringLiteral(" [source: %1ch, %2Hz]").arg(channelCount).arg(sampleRate));
    // The transcode takes no cancel flag, so a cancel during it is noticed only here, after the
    // file is written.
    checkCancel(cancel);
    const double seconds = duration.seconds();
    klog(kComponent, QStringLiteral("Extracted: %1 (%2s, %3 channels, %4KB M4A)")
                         .arg(clipName, ValueFormatter::fixed(seconds, 1))
                         .arg(channelCount)
                         .arg(sizeInKB(m4a)));
    // The result reports the source's channel count and the requested duration, not the output's.
    return {clipName, applyVoiceIsolationIfEnabled(m4a), channelCount, seconds};
}

ClipAudioExtractor::ExtractionResult ClipAudioExtractor::extractChannels(const QString& sourcePath,
                                                                         const MediaTime& startTime,
                                                                         const MediaTime& duration,
                                                                         const std::vector<int>& channels, int channelCount,
                                                                         const QString& clipName)
{
    // Indices are checked here so a bad list surfaces as invalidChannelSelection with 1-based
    // numbers, not as an export failure from the mixdown.
    const bool valid = !channels.empty()
                       && std::all_of(channels.begin(), channels.end(), [&](int c) { return c >= 0 && c < channelCount; });
    if (!valid) {
        QStringList numbers;
        for (int c : channels)
            numbers << QString::number(c + 1);
        throw ExtractionError::invalidChannelSelection(QStringLiteral("[%1] out of range for a %2-channel source")
                                                           .arg(numbers.join(QStringLiteral(", ")))
                                                           .arg(channelCount));
    }
    const QString folder = outputFolder();
    QStringList numbers;
    for (int c : channels)
        numbers << QString::number(c + 1);
    const QString joined = numbers.join(QLatin1Char('-'));
    // Example: clip "Take 3" with channels {0, 1} writes Take_3_ch1-2.wav.
    const QString wav = folder + QLatin1Char('/') + safeName(clipName) + QStringLiteral("_ch") + joined + QStringLiteral(".wav");
    // Gain 1/n averages the selected channels, e.g. 0.5 for two, so the mix keeps about one
    // channel's level instead of adding the levels up.
    const float gain = 1.0f / static_cast<float>(channels.size());
    try {
        ChannelMixdown::writeMix(sourcePath, startTime, duration, channels, channelCount, ChannelMixdown::Level::fixed(gain), wav);
    } catch (const ChannelMixdown::MixError& e) {
        if (e.errorCase() == ChannelMixdown::MixError::Case::cancelled)
            throw ExtractionError(ExtractionError::Case::cancelled, e.message());
        throw ExtractionError::exportFailed(e.message());
    }
    const double seconds = duration.seconds();
    klog(kComponent, QStringLiteral("Extracted ch%1: %2 (%3s, %4KB WAV)")
                         .arg(joined, clipName, ValueFormatter::fixed(seconds, 1))
                         .arg(sizeInKB(wav)));
    return {clipName, applyVoiceIsolationIfEnabled(wav), channelCount, seconds};
}

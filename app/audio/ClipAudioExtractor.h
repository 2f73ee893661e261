#pragma once
// Turns the stretch of a clip group's sound file that covers a take into a file the speech
// engines can read, and decides which channels reach the transcription:
//   - mono, stereo and clean multichannel sources: the range exported whole as AAC in M4A
//     ("<safe name>.m4a"; more than two channels are folded to stereo);
//   - channels named in QXR_AUDIO_CHANNELS, the speech channels when the channel analysis finds
//     timecode/tone carriers, or the analysis's best channel with QXR_CHANNEL_SELECT=1: those
//     channels summed (gain 1/n) into a mono float32 WAV ("<safe name>_ch1-2.wav");
//   - with QXR_VOICE_ISO=1 a voice-isolation gate writes "<name>.iso.wav" beside the file.
// Files go to the private temporary folder "KestrunePro_Audio"; the caller removes them.
//
// For the transcription layer: call ClipAudioExtractor::shared().extractAudio(path, start,
// duration, clipName) from a worker thread (it blocks); then decode result.audioURL with
// AudioDecode::decodeMono16k() (platform/AudioReader.h) for the 16 kHz mono engine input.
#include "time/ExactTime.h"

#include <QString>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <vector>

class ClipAudioExtractor {
public:
    static ClipAudioExtractor& shared();

    struct ExtractionResult {
        QString clipName;
        QString audioURL;     // path of the file to transcribe (M4A, channel WAV or gated copy)
        int channelCount = 1; // the source's channel count
        double duration = 0;  // the requested duration in seconds
    };

    class ExtractionError : public std::runtime_error {
    public:
        enum class Case {
            mediaFileNotFound,
            exportFailed,
            noSpeechChannels,
            invalidChannelSelection,
            noAudioTrack,
            mediaReadFailed, // the media layer's own error (FFmpeg's text), passed on
            cancelled,
        };
        ExtractionError(Case c, const QString& description)
            : std::runtime_error(description.toStdString()), m_case(c) {}
        Case errorCase() const { return m_case; }
        QString description() const { return QString::fromStdString(what()); }
        // The source's channel count of a noSpeechChannels error.
        std::optional<int> channelCount() const { return m_channelCount; }

        static ExtractionError mediaFileNotFound(const QString& path);
        static ExtractionError exportFailed(const QString& detail);
        static ExtractionError noSpeechChannels(const QString& clip, int channelCount);
        static ExtractionError invalidChannelSelection(const QString& detail);
        static ExtractionError noAudioTrack();

    private:
        Case m_case;
        std::optional<int> m_channelCount;
    };

    // Extracts [startTime, startTime + duration) of the source for the clip. Throws
    // ExtractionError. Blocking; the optional flag cancels between steps.
    ExtractionResult extractAudio(const QString& sourcePath, const MediaTime& startTime, const MediaTime& duration,
                                  const QString& clipName, const std::atomic_bool* cancel = nullptr);

    // "/", " " and ".." each become "_" (in that order).
    static QString safeName(const QString& clipName);
    // The private temporary folder "KestrunePro_Audio" (created when missing).
    static QString outputFolder();
    // QXR_AUDIO_CHANNELS as ascending, distinct 0-based indices; nullopt when unset or blank.
    // Throws invalidChannelSelection for malformed or out-of-range values.
    static std::optional<std::vector<int>> manualChannelSelection(int channelCount);
    // The gate's new value for one sample.
    static float voiceIsolationSample(float x);
    // The gated copy's path, or the input path when the gate is off or fails.
    static QString applyVoiceIsolationIfEnabled(const QString& path);

private:
    ExtractionResult exportWholeTrack(const QString& sourcePath, const MediaTime& startTime, const MediaTime& duration,
                                      const QString& clipName, int channelCount, int sampleRate,
                                      const std::atomic_bool* cancel);
    ExtractionResult extractChannels(const QString& sourcePath, const MediaTime& startTime, const MediaTime& duration,
                                     const std::vector<int>& channels, int channelCount, const QString& clipName);
};

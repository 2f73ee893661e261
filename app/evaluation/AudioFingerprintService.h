#pragma once
// Short spectral fingerprints of stretches of one scene's audio: 40 mel-band log energies in each
// of 8 equal time slices (320 values, unit length), compared by their dot product. The audio of
// one file is decoded once to 16 kHz mono and kept. Confined to the main thread.
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AudioFingerprintService {
public:
    static constexpr double kSampleRate = 16000;
    static constexpr int kFftSize = 512;
    static constexpr int kHopSize = 160;
    static constexpr int kMelBands = 40;
    static constexpr int kTimeBands = 8;

    static AudioFingerprintService& shared();
    AudioFingerprintService();
    ~AudioFingerprintService();
    AudioFingerprintService(const AudioFingerprintService&) = delete;
    AudioFingerprintService& operator=(const AudioFingerprintService&) = delete;

    // Decodes the file to 16 kHz mono unless it is the file already loaded; a failure leaves no
    // samples.
    void loadAudio(const QString& path);
    // Replaces the cached samples (16 kHz mono) directly.
    void setSamples(std::vector<float> samples, const QString& path = QString());
    const std::vector<float>& samples() const { return m_samples; }

    // The fingerprint of frames [startFrame, endFrame) at fps; none when the range is outside the
    // audio, empty, shorter than one FFT or nothing is loaded.
    std::optional<std::vector<float>> fingerprint(int64_t startFrame, int64_t endFrame, double fps);
    // The fingerprint of a run of samples (at least kFftSize of them).
    std::optional<std::vector<float>> computeFingerprint(const float* samples, size_t count);
    // Dot product clamped to -1…1; 0 when the first is empty or the lengths differ.
    static double similarity(const std::vector<float>& a, const std::vector<float>& b);

    // The triangular mel filters (kFftSize / 2 weights each) and their edge bins.
    static std::vector<std::vector<float>> buildMelFilterbank(int melBands, int fftSize, double sampleRate);
    static std::vector<int> melEdgeBins(int melBands, int fftSize, double sampleRate);

private:
    struct Fft;
    std::unique_ptr<Fft> m_fft;
    std::vector<std::vector<float>> m_melFilters;
    std::vector<float> m_samples;
    std::optional<QString> m_path;
};

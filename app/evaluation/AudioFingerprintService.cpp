/*
 * Turns stretches of decoded 16 kHz mono audio into fixed-length spectral fingerprints and scores
 * pairs of them. loadAudio or setSamples fills the sample cache. fingerprint converts a frame
 * range into a sample range and hands it to computeFingerprint. That function windows overlapping
 * 512-sample frames, runs each through an FFTW plan created on first use, and weights the power
 * spectra with a mel filterbank built once. It then averages the log band energies into 8 time
 * slices and scales the result to unit length, so similarity reduces to a plain dot product.
 */
#include "evaluation/AudioFingerprintService.h"

#include "core/Log.h"
#include "transcription/TranscriptionService.h"

#include <QFileInfo>
#include <cmath>
#include <fftw3.h>
#include <numeric>

// Holds kFftSize real inputs and kFftSize / 2 + 1 complex outputs, the sizes a real-to-complex
// transform of that length uses. plan stays null if either allocation fails, and
// computeFingerprint checks for that on every call.
struct AudioFingerprintService::Fft {
    float* input = nullptr;
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;

    Fft()
    {
        input = fftwf_alloc_real(kFftSize);
        output = fftwf_alloc_complex(kFftSize / 2 + 1);
        if (input && output)
            plan = fftwf_plan_dft_r2c_1d(kFftSize, input, output, FFTW_ESTIMATE);
    }
    ~Fft()
    {
        if (plan)
            fftwf_destroy_plan(plan);
        fftwf_free(input);
        fftwf_free(output);
    }
};

AudioFingerprintService& AudioFingerprintService::shared()
{
    static AudioFingerprintService service;
    return service;
}

AudioFingerprintService::AudioFingerprintService() = default;
AudioFingerprintService::~AudioFingerprintService() = default;

void AudioFingerprintService::loadAudio(const QString& path)
{
    // An earlier failed load stored an empty sample vector, so loading the same path again retries
    // the decode instead of returning early.
    if (m_path == path && !m_samples.empty())
        return;
    std::vector<float> samples;
    try {
        // Any std::exception from decoding is swallowed; the empty vector is still stored under
        // this path, so fingerprint returns none until a load succeeds.
        samples = TranscriptionService::processAudioFileSync(path);
    } catch (const std::exception&) {
        samples.clear();
    }
    setSamples(std::move(samples), path);
    klog(QStringLiteral("AudioFingerprint"),
         QStringLiteral("Loaded %1 samples from %2").arg(m_samples.size()).arg(QFileInfo(path).fileName()));
}

void AudioFingerprintService::setSamples(std::vector<float> samples, const QString& path)
{
    m_samples = std::move(samples);
    m_path = path;
}

std::optional<std::vector<float>> AudioFingerprintService::fingerprint(int64_t startFrame, int64_t endFrame, double fps)
{
    if (m_samples.empty() || !(fps > 0) || !std::isfinite(fps))
        return std::nullopt;
    // Frames map to sample indices by truncation: frames 48 to 72 at 24 fps give samples 32000 to
    // 48000.
    const double startValue = static_cast<double>(startFrame) / fps * kSampleRate;
    const double endValue = static_cast<double>(endFrame) / fps * kSampleRate;
    const int64_t start = static_cast<int64_t>(startValue);
    const int64_t end = static_cast<int64_t>(endValue);
    // Out-of-range, reversed or empty spans return none rather than being clamped; spans shorter
    // than kFftSize are rejected later in computeFingerprint.
    if (start < 0 || end <= start || end > static_cast<int64_t>(m_samples.size()))
        return std::nullopt;
    return computeFingerprint(m_samples.data() + start, static_cast<size_t>(end - start));
}

std::vector<int> AudioFingerprintService::melEdgeBins(int melBands, int fftSize, double sampleRate)
{
    auto hzToMel = [](double f) { return 2595.0 * std::log10(1.0 + f / 700.0); };
    auto melToHz = [](double m) { return 700.0 * (std::pow(10.0, m / 2595.0) - 1.0); };
    const double nyquist = sampleRate * 0.5;
    const double melMin = hzToMel(0);
    const double melMax = hzToMel(nyquist);
    std::vector<int> bins;
    // Produces melBands + 2 edges evenly spaced in mel from 0 Hz to Nyquist, because filter m uses
    // edges m, m + 1 and m + 2. Scaling by fftSize / 2 - 1 puts Nyquist on bin 255 for a 512-point
    // FFT, the last index of a filter row.
    for (int i = 0; i <= melBands + 1; ++i) {
        const double mel = ((melMax - melMin) * i) / (melBands + 1) + melMin;
        const double hz = melToHz(mel);
        bins.push_back(static_cast<int>(std::floor(hz / nyquist * (fftSize / 2 - 1))));
    }
    return bins;
}

std::vector<std::vector<float>> AudioFingerprintService::buildMelFilterbank(int melBands, int fftSize, double sampleRate)
{
    const std::vector<int> bins = melEdgeBins(melBands, fftSize, sampleRate);
    const int width = fftSize / 2;
    std::vector<std::vector<float>> filters(melBands, std::vector<float>(width, 0.0f));
    for (int m = 0; m < melBands; ++m) {
        const int left = bins[m];
        const int centre = bins[m + 1];
        const int right = bins[m + 2];
        // Neighbouring low edges can floor to the same bin, and the guards skip that slope instead
        // of dividing by zero. Example: left 3, centre 5 gives weights 0 and 0.5 at bins 3 and 4;
        // the falling slope then gives bin 5 weight 1.
        if (centre > left) {
            for (int k = left; k < centre; ++k) {
                if (k >= 0 && k < width)
                    filters[m][k] = static_cast<float>(k - left) / static_cast<float>(centre - left);
            }
        }
        if (right > centre) {
            for (int k = centre; k < right; ++k) {
                if (k >= 0 && k < width)
                    filters[m][k] = static_cast<float>(right - k) / static_cast<float>(right - centre);
            }
        }
    }
    return filters;
}

std::optional<std::vector<float>> AudioFingerprintService::computeFingerprint(const float* samples, size_t count)
{
    if (count < static_cast<size_t>(kFftSize))
        return std::nullopt;
    // The FFT buffers and filterbank are created on first use and reused, so calls must not
    // overlap.
    if (!m_fft)
        m_fft = std::make_unique<Fft>();
    if (!m_fft->plan)
        return std::nullopt;
    if (m_melFilters.empty())
        m_melFilters = buildMelFilterbank(kMelBands, kFftSize, kSampleRate);

    // A Hann-shaped raised cosine, scaled by 0.8165, rebuilt on every call.
    std::vector<float> window(kFftSize);
    for (int n = 0; n < kFftSize; ++n)
        window[n] = static_cast<float>(0.8165 * (1.0 - std::cos(2.0 * M_PI * n / kFftSize)));

    // Only whole frames count: 16000 samples give (16000 - 512) / 160 + 1 = 97 frames, and the
    // tail shorter than one hop is dropped.
    const size_t frames = (count - kFftSize) / kHopSize + 1;
    const int half = kFftSize / 2;
    std::vector<std::vector<float>> bandValues(kMelBands, std::vector<float>(frames));
    std::vector<float> power(half);
    for (size_t f = 0; f < frames; ++f) {
        const float* frame = samples + f * kHopSize;
        for (int n = 0; n < kFftSize; ++n)
            m_fft->input[n] = frame[n] * window[n];
        fftwf_execute(m_fft->plan);
        // The packed real transform carries twice the mathematical values, with the Nyquist
        // term folded into bin 0.
        const float dc = 2.0f * m_fft->output[0][0];
        const float nyquist = 2.0f * m_fft->output[half][0];
        // power has half entries, matching the filter width, so the output[half] term has no bin
        // of its own and is added into bin 0.
        power[0] = dc * dc + nyquist * nyquist;
        for (int k = 1; k < half; ++k) {
            const float re = 2.0f * m_fft->output[k][0];
            const float im = 2.0f * m_fft->output[k][1];
            power[k] = re * re + im * im;
        }
        for (int b = 0; b < kMelBands; ++b) {
            float energy = 0.0f;
            for (int k = 0; k < half; ++k)
                energy += power[k] * m_melFilters[b][k];
            // The 1e-6 floor keeps silent bands finite under the log.
            bandValues[b][f] = std::log(energy + 1e-6f);
        }
    }

    std::vector<float> fingerprint;
    fingerprint.reserve(kMelBands * kTimeBands);
    const size_t T = frames;
    // Slice t spans frames T*t/8 up to T*(t+1)/8, with at least one frame. For T = 97, slice 0
    // covers frames 0 to 11 and slice 1 covers 12 to 23. When T < 8, several slices reuse the same
    // frame. Values are stored slice by slice: all 40 bands of slice 0 come first.
    for (int t = 0; t < kTimeBands; ++t) {
        const size_t s = (T * t) / kTimeBands;
        size_t e = std::max((T * (t + 1)) / kTimeBands, s + 1);
        e = std::min(e, T);
        for (int b = 0; b < kMelBands; ++b) {
            float sum = 0.0f;
            for (size_t i = s; i < e; ++i)
                sum += bandValues[b][i];
            fingerprint.push_back(e > s ? sum / static_cast<float>(e - s) : 0.0f);
        }
    }
    float squares = 0.0f;
    for (const float v : fingerprint)
        squares += v * v;
    const float norm = std::sqrt(squares);
    // A near-zero vector is left unscaled, so its similarity to anything stays near 0.
    if (norm > 1e-6f) {
        const float scale = 1.0f / norm;
        for (float& v : fingerprint)
            v *= scale;
    }
    return fingerprint;
}

double AudioFingerprintService::similarity(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.empty() || a.size() != b.size())
        return 0.0;
    float dot = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        dot += a[i] * b[i];
    // Float rounding can push the dot product of two unit vectors slightly above 1, so the result
    // is clamped into -1 to 1.
    return dot < 1.0f ? std::max(static_cast<double>(dot), -1.0) : 1.0;
}

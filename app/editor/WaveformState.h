#pragma once
// The waveform of the editor's current clip: one peak and one RMS value per bin (normalised),
// the rendered picture, the seconds the bins cover and the sound onsets the drag engine snaps
// to. The editor fills it from a background read (EditorState::computeWaveform()); every clip
// load and reset raises clipLoadGeneration so that a late result of an earlier load is dropped.
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class WaveformState : public QObject {
    Q_OBJECT
public:
    static constexpr int maxBins = 4000;

    explicit WaveformState(QObject* parent = nullptr) : QObject(parent) {}

    // Published values (set on the main thread; each assignment notifies).
    const QList<float>& peaks() const { return m_peaks; }
    void setPeaks(const QList<float>& value);
    const QList<float>& rms() const { return m_rms; }
    void setRms(const QList<float>& value);
    const std::optional<QImage>& cachedImage() const { return m_cachedImage; }
    void setCachedImage(const std::optional<QImage>& value);
    double clipDuration() const { return m_clipDuration; }
    void setClipDuration(double value);
    const QList<double>& onsetMarkers() const { return m_onsetMarkers; }
    void setOnsetMarkers(const QList<double>& value);
    bool isRendering() const { return m_renderToken != m_renderedToken; }

    // Plain counters and the next-clip prefetch slots.
    int clipLoadGeneration = 0;
    int prefetchedClipIndex = -1;
    std::optional<QList<float>> prefetchedWaveformPeaks;
    std::optional<QList<float>> prefetchedWaveformRMS;
    std::optional<QList<double>> prefetchedOnsets;

    // Where a clip's waveform is read from.
    struct Source {
        QString path;
        double start = 0;    // seconds into the file
        double lead = 0;     // seconds at the clip's start that the file does not cover
        double duration = 0; // seconds the bins cover
        bool operator==(const Source&) const = default;
    };
    // What one read gives: the bins, the onsets and the picture at 4000 x 130 pixels.
    struct Data {
        QList<float> peaks;
        QList<float> rms;
        QList<double> onsets;
        std::optional<QImage> image;
    };
    // Reads the source's stretch of the file (blocking; run it off the main thread). Nothing
    // when the file cannot be opened or read (logged "[Editor] Waveform error: ..."), or when
    // the stretch holds no audio (start past the end, duration not longer than the lead).
    static std::optional<Data> read(const Source& source);

    struct Envelope {
        QList<float> peaks;
        QList<float> rms;
    };
    // min(requestedSamples, 4000) bins of requestedSamples / bins samples each over interleaved
    // float frames; bin i covers the read frames from i × (frames per bin) − leadSamples on, so
    // bins inside the lead stay 0 and bins past the read frames end the walk. Peak: the largest
    // absolute sample over all channels; RMS: root of the mean square over all channels. Both
    // lists are divided by the largest peak when it is above 0. Empty without requested samples
    // or channels.
    static Envelope envelope(const float* interleaved, int channelCount, int64_t availableSamples,
                             int64_t requestedSamples, int64_t leadSamples);

    // The same envelope fed piece by piece, so a read never holds more than one piece of the
    // file: add() takes the next interleaved frames in order; finish() normalises and returns
    // exactly what envelope() gives for all the frames at once.
    class EnvelopeAccumulator {
    public:
        EnvelopeAccumulator(int channelCount, int64_t requestedSamples, int64_t leadSamples);
        void add(const float* interleaved, int64_t frames);
        int64_t framesAdded() const { return m_position; }
        Envelope finish();

    private:
        int64_t binStart(int64_t bin) const; // first frame of a bin (may be negative: the lead)
        int m_channels;
        int64_t m_lead;
        int64_t m_bins = 0;
        double m_perBin = 0;
        int64_t m_position = 0; // frames added so far
        int64_t m_bin = 0;      // the bin the next frame falls in
        std::vector<double> m_sumSquares;
        std::vector<int64_t> m_counts;
        Envelope m_out;
    };

    // One bar per bin, peaks first and RMS on top, bar height = value × height × 1.2 (centred);
    // nothing for an empty list or a size below 1.
    static std::optional<QImage> renderWaveformImage(const QList<float>& peaks, const QList<float>& rms, int width,
                                                     int height);
    // Re-renders peaks and RMS into cachedImage at the size, off the main thread; a later call
    // supersedes an earlier render that has not finished. Nothing when there are no peaks.
    void renderImage(int width, int height);

signals:
    void changed();

private:
    QList<float> m_peaks;
    QList<float> m_rms;
    std::optional<QImage> m_cachedImage;
    double m_clipDuration = 0;
    QList<double> m_onsetMarkers;
    int m_renderToken = 0;
    int m_renderedToken = 0;
};

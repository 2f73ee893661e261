/*
 * Holds the current clip's waveform values, and each setter notifies listeners. read() streams a
 * stretch of the audio file through an EnvelopeAccumulator in fixed pieces, and finish() turns the
 * sums into normalised peak and RMS bins. Those bins feed onset detection and a fixed-size
 * picture. renderImage() redraws the picture at another size on a worker thread, with a token so
 * that only the newest request is published.
 */
#include "editor/WaveformState.h"

#include "core/Log.h"
#include "editor/OnsetDetector.h"
#include "media/AudioReader.h"

#include <QColor>
#include <QPainter>
#include <QPointer>
#include "core/MainThreadContext.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

// Every setter emits changed() even when the new value equals the old one.
void WaveformState::setPeaks(const QList<float>& value)
{
    m_peaks = value;
    emit changed();
}

void WaveformState::setRms(const QList<float>& value)
{
    m_rms = value;
    emit changed();
}

void WaveformState::setCachedImage(const std::optional<QImage>& value)
{
    m_cachedImage = value;
    emit changed();
}

void WaveformState::setClipDuration(double value)
{
    m_clipDuration = value;
    emit changed();
}

void WaveformState::setOnsetMarkers(const QList<double>& value)
{
    m_onsetMarkers = value;
    emit changed();
}

WaveformState::EnvelopeAccumulator::EnvelopeAccumulator(int channelCount, int64_t requestedSamples,
                                                        int64_t leadSamples)
    : m_channels(channelCount)
    , m_lead(leadSamples)
{
    // With no samples or channels the accumulator keeps zero bins, so add() does nothing and
    // finish() returns empty lists.
    if (requestedSamples <= 0 || channelCount <= 0)
        return;
    m_bins = std::min<int64_t>(requestedSamples, maxBins);
    // Bins may be fractional in size: 10000 requested samples give 4000 bins of 2.5, so bin 1
    // starts at floor(2.5) = 2 and bin 2 at 5, before the lead is subtracted.
    m_perBin = static_cast<double>(requestedSamples) / static_cast<double>(m_bins);
    m_out.peaks = QList<float>(m_bins, 0.0f);
    m_out.rms = QList<float>(m_bins, 0.0f);
    m_sumSquares.assign(static_cast<size_t>(m_bins), 0.0);
    m_counts.assign(static_cast<size_t>(m_bins), 0);
}

int64_t WaveformState::EnvelopeAccumulator::binStart(int64_t bin) const
{
    // With a lead of 5000 over those 10000 samples, binStart(2000) = 5000 − 5000 = 0, so frame 0
    // lands in bin 2000 and bins 0–1999 stay 0.
    return static_cast<int64_t>(std::floor(static_cast<double>(bin) * m_perBin)) - m_lead;
}

void WaveformState::EnvelopeAccumulator::add(const float* interleaved, int64_t frames)
{
    if (m_bins == 0 || !interleaved || frames <= 0)
        return;
    for (int64_t k = 0; k < frames; ++k) {
        const int64_t s = m_position + k;
        // Bins are contiguous: move on while the frame lies at or past the next bin's start.
        while (m_bin < m_bins && s >= binStart(m_bin + 1))
            ++m_bin;
        if (m_bin >= m_bins)
            break; // past the covered span
        if (s < binStart(m_bin))
            continue; // before the first bin's start (cannot happen: frames start at 0)
        const float* frame = interleaved + k * m_channels;
        float& peak = m_out.peaks[m_bin];
        double& sum = m_sumSquares[static_cast<size_t>(m_bin)];
        for (int c = 0; c < m_channels; ++c) {
            const float v = frame[c];
            peak = std::max(peak, std::fabs(v));
            sum += static_cast<double>(v) * v;
        }
        // Counts samples, not frames, so the RMS is the mean square over every channel together.
        m_counts[static_cast<size_t>(m_bin)] += m_channels;
    }
    m_position += frames;
}

WaveformState::Envelope WaveformState::EnvelopeAccumulator::finish()
{
    // Moving the output out leaves the accumulator empty, so a second finish() returns empty
    // lists.
    Envelope out = std::move(m_out);
    m_out = {};
    if (out.peaks.isEmpty())
        return out;
    for (qsizetype i = 0; i < out.rms.size(); ++i) {
        const int64_t count = m_counts[static_cast<size_t>(i)];
        // Bins that no frame reached, in the lead or past a short read, get an RMS of 0.
        out.rms[i] = count > 0 ? static_cast<float>(std::sqrt(m_sumSquares[static_cast<size_t>(i)] / static_cast<double>(count)))
                               : 0.0f;
    }
    // RMS is divided by the same peak so both share one scale: with a largest peak of 0.5, a peak
    // of 0.5 becomes 1 and an RMS of 0.2 becomes 0.4.
    const float maxPeak = *std::max_element(out.peaks.begin(), out.peaks.end());
    if (maxPeak > 0) {
        for (float& v : out.peaks)
            v /= maxPeak;
        for (float& v : out.rms)
            v /= maxPeak;
    }
    return out;
}

WaveformState::Envelope WaveformState::envelope(const float* interleaved, int channelCount, int64_t availableSamples,
                                                int64_t requestedSamples, int64_t leadSamples)
{
    EnvelopeAccumulator accumulator(channelCount, requestedSamples, leadSamples);
    // A null buffer still yields all-zero bins of the requested count.
    if (interleaved)
        accumulator.add(interleaved, std::max<int64_t>(availableSamples, 0));
    return accumulator.finish();
}

std::optional<QImage> WaveformState::renderWaveformImage(const QList<float>& peaks, const QList<float>& rms, int width,
                                                         int height)
{
    if (peaks.isEmpty() || width < 1 || height < 1)
        return std::nullopt;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    // With 4000 bins across 4000 pixels each bar is one pixel wide; narrower bars are widened to
    // one pixel so none vanishes.
    const double barWidth = static_cast<double>(width) / static_cast<double>(peaks.size());
    const double mid = height / 2.0;
    auto drawBars = [&](const QList<float>& values, const QColor& colour) {
        painter.setBrush(colour);
        for (qsizetype i = 0; i < values.size(); ++i) {
            // A value of 1 would reach 1.2 × height and is clipped to the full height; bars of
            // zero height are skipped.
            const double h = std::min(static_cast<double>(height), values[i] * height * 1.2);
            if (h <= 0)
                continue;
            painter.drawRect(QRectF(i * barWidth, mid - h / 2.0, std::max(barWidth, 1.0), h));
        }
    };
    drawBars(peaks, QColor(120, 170, 220, 160));
    drawBars(rms, QColor(170, 210, 250, 230));
    painter.end();
    return image;
}

void WaveformState::renderImage(int width, int height)
{
    if (m_peaks.isEmpty())
        return;
    // Each call takes a new token; a result is published only while its token is still the newest,
    // and m_renderedToken catching up ends isRendering().
    const int token = ++m_renderToken;
    QPointer<WaveformState> self(this);
    const QList<float> peaks = m_peaks;
    const QList<float> rms = m_rms;
    QFuture<std::optional<QImage>> future = QtConcurrent::run(
        [peaks, rms, width, height] { return renderWaveformImage(peaks, rms, width, height); });
    future.then(mainThreadContext(this), [self, token](std::optional<QImage> image) {
        // The state may be destroyed during the render; the QPointer is then null and the image is
        // dropped.
        if (!self || token != self->m_renderToken)
            return;
        self->m_renderedToken = token;
        self->setCachedImage(image);
    });
}

namespace {

constexpr double onsetMinGapSeconds = 0.3;
constexpr int renderedWidth = 4000;
constexpr int renderedHeight = 130;

void logReadError(const QString& message)
{
    klogLine(QStringLiteral("[Editor] Waveform error: %1").arg(message), LogLevel::Warning);
}

}

std::optional<WaveformState::Data> WaveformState::read(const Source& source)
{
    AudioReader reader;
    if (!reader.open(source.path)) {
        logReadError(reader.errorString());
        return std::nullopt;
    }
    const int rate = reader.sourceSampleRate();
    if (rate <= 0 || !(source.duration > 0))
        return std::nullopt;
    const int64_t startFrame = std::max<int64_t>(0, static_cast<int64_t>(source.start * rate));
    const int64_t requested = static_cast<int64_t>(static_cast<uint32_t>(source.duration * rate));
    const int64_t leadFrames = static_cast<int64_t>(std::max(0.0, source.lead) * rate);
    // Only the part after the lead is read: 2 s at 48000 Hz with a 0.5 s lead requests 96000
    // frames and reads 72000, leaving the first 1000 of 4000 bins empty.
    const int64_t wanted = std::max<int64_t>(0, requested - leadFrames);
    if (wanted == 0)
        return std::nullopt;
    const int64_t fileFrames = static_cast<int64_t>(std::llround(reader.durationSeconds() * rate));
    // A file length of zero means the length is unknown, and the start is then not checked against
    // it.
    if (fileFrames > 0 && startFrame >= fileFrames)
        return std::nullopt;
    if (!reader.setRange(MediaTimeOps::make(startFrame, rate), MediaTimeOps::make(wanted, rate))) {
        logReadError(reader.errorString());
        return std::nullopt;
    }
    const int channels = reader.outputChannelCount();
    if (channels <= 0)
        return std::nullopt;
    // The file is read in pieces straight into the bins: memory stays bounded whatever the
    // length of the clip.
    constexpr int64_t pieceFrames = 1 << 15;
    std::vector<float> piece(static_cast<size_t>(pieceFrames) * static_cast<size_t>(channels));
    EnvelopeAccumulator accumulator(channels, requested, leadFrames);
    int64_t got = 0;
    while (got < wanted) {
        const int64_t n = reader.read(piece.data(), std::min(pieceFrames, wanted - got));
        if (n < 0) {
            logReadError(reader.errorString());
            return std::nullopt;
        }
        if (n == 0)
            break;
        accumulator.add(piece.data(), n);
        got += n;
    }
    if (got == 0)
        return std::nullopt;
    Envelope envelopeBins = accumulator.finish();
    if (envelopeBins.peaks.isEmpty())
        return std::nullopt;
    Data data;
    // The bin rate is the bin count over the covered seconds, e.g. 4000 bins over 2 s gives 2000
    // bins per second.
    data.onsets = OnsetDetector::detect(envelopeBins.rms, static_cast<double>(envelopeBins.rms.size()) / source.duration,
                                        onsetMinGapSeconds);
    // The picture is drawn here too, inside the blocking read, at the fixed 4000 × 130 size.
    data.image = renderWaveformImage(envelopeBins.peaks, envelopeBins.rms, renderedWidth, renderedHeight);
    data.peaks = std::move(envelopeBins.peaks);
    data.rms = std::move(envelopeBins.rms);
    return data;
}

/*
 * Implements the scans over a captured Bitmap. Per-column and per-row content tests feed one
 * shared walk, which merges flagged pixels into runs and converts pixel indices to points by
 * dividing by the bitmap's scale. Scans that report or pair rows translate each logical row
 * through the bitmap's logicalRow before reading. columnHasContent and peakChroma read every row
 * and need no translation. Pixels the bitmap cannot return are skipped everywhere.
 */
#include "selfchecks/offscreen/RowPixelScans.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace RowPixelScans {

namespace {

int pixelWidth(const Bitmap& bitmap) { return bitmap.pixelWidth(); }
int pixelHeight(const Bitmap& bitmap) { return bitmap.pixelHeight(); }
int storedRow(const Bitmap& bitmap, int logicalRow) { return bitmap.logicalRow(logicalRow); }
std::optional<Sample> pixel(const Bitmap& bitmap, int x, int y) { return bitmap.pixel(x, y); }

// The walk that turns content flags along one axis into runs: a run ends after `gap` empty
// places; one still open at the end reaches the last place.
template <typename HasContent>
QList<Span> runsAlong(int count, int gap, double scale, HasContent hasContent)
{
    QList<Span> runs;
    std::optional<int> start;
    int lastContent = 0;
    int empty = 0;
    for (int i = 0; i < count; ++i) {
        const bool content = hasContent(i);
        // While no run is open, empty places are skipped; each new run resets the empty counter.
        if (!start) {
            if (content) {
                start = i;
                lastContent = i;
                empty = 0;
            }
            continue;
        }
        if (content) {
            lastContent = i;
            empty = 0;
        } else if (++empty >= gap) {
            runs.append({*start / scale, lastContent / scale});
            start.reset();
        }
    }
    // A run still open at the end reaches the last place, even when its trailing empty places were
    // fewer than gap.
    if (start)
        runs.append({*start / scale, (count - 1) / scale});
    return runs;
}

}

int deviation(const Sample& a, const Sample& b) { return ColorSample::deviation(a, b); }

int chroma(const Sample& sample)
{
    return std::max({sample.red, sample.green, sample.blue}) - std::min({sample.red, sample.green, sample.blue});
}

// Example: scale 2 gives 8 pixels; scale 0.2 truncates to 0, which is raised to 1.
int gapPixels(const Bitmap& bitmap) { return std::max(1, int(std::trunc(4 * bitmap.scale()))); }

bool columnHasContent(const Bitmap& bitmap, int x, const Sample& backdrop)
{
    for (int y = 0; y < pixelHeight(bitmap); ++y) {
        const std::optional<Sample> p = pixel(bitmap, x, y);
        if (p && deviation(*p, backdrop) > backdropThreshold)
            return true;
    }
    return false;
}

QList<Span> contentColumnRuns(const Bitmap& bitmap, const Sample& backdrop)
{
    return runsAlong(pixelWidth(bitmap), gapPixels(bitmap), bitmap.scale(),
                     [&](int x) { return columnHasContent(bitmap, x, backdrop); });
}

QString describe(const QList<Span>& runs)
{
    QStringList parts;
    for (const Span& run : runs)
        parts << QString::asprintf("%.1f…%.1f", run.lower, run.upper);
    return parts.join(QStringLiteral("  "));
}

std::pair<int, int> pixelColumns(const Bitmap& bitmap, const Span& xRange)
{
    const int lastColumn = std::max(0, pixelWidth(bitmap) - 1);
    // Points become pixels by multiplying by the scale and truncating. Both ends are clamped into
    // the picture, and last never falls below first, so the pair is never empty. A range wholly
    // right of the picture gives the last column twice. Example: 10.5…20.3 at scale 2 gives
    // columns 21…40.
    const int first = std::clamp(int(std::trunc(xRange.lower * bitmap.scale())), 0, lastColumn);
    const int last = std::min(std::max(first, int(std::trunc(xRange.upper * bitmap.scale()))), lastColumn);
    return {first, last};
}

int peakChroma(const Bitmap& bitmap, const Span& xRange)
{
    const auto [first, last] = pixelColumns(bitmap, xRange);
    // Stays 0 when no pixel of the range can be read.
    int peak = 0;
    for (int y = 0; y < pixelHeight(bitmap); ++y) {
        for (int x = first; x <= last; ++x) {
            if (const std::optional<Sample> p = pixel(bitmap, x, y))
                peak = std::max(peak, chroma(*p));
        }
    }
    return peak;
}

QList<Span> chromaticRowBands(const Bitmap& bitmap, const Span& xRange)
{
    const auto [first, last] = pixelColumns(bitmap, xRange);
    return runsAlong(pixelHeight(bitmap), gapPixels(bitmap), bitmap.scale(), [&](int row) {
        const int y = storedRow(bitmap, row);
        for (int x = first; x <= last; ++x) {
            const std::optional<Sample> p = pixel(bitmap, x, y);
            if (p && chroma(*p) > chromaThreshold)
                return true;
        }
        return false;
    });
}

Sample dominantChroma(const Bitmap& bitmap, const Span& xRange, const Span& yRange)
{
    const auto [first, last] = pixelColumns(bitmap, xRange);
    std::optional<Sample> best;
    int bestChroma = -1;
    // The y range is converted like the columns but not clamped; rows outside the picture are
    // skipped instead.
    for (int row = int(std::trunc(yRange.lower * bitmap.scale())); row <= int(std::trunc(yRange.upper * bitmap.scale())); ++row) {
        if (row < 0 || row >= pixelHeight(bitmap))
            continue;
        const int y = storedRow(bitmap, row);
        for (int x = first; x <= last; ++x) {
            const std::optional<Sample> p = pixel(bitmap, x, y);
            // The strict comparison keeps the first of equals, and starting at -1 lets a grey
            // pixel with chroma 0 still be chosen.
            if (p && chroma(*p) > bestChroma) {
                best = p;
                bestChroma = chroma(*p);
            }
        }
    }
    return best.value_or(Sample {0, 0, 0});
}

std::optional<Span> verticalExtent(const Bitmap& bitmap, const Span& xRange, const Sample& backdrop,
                                   std::optional<int> minLuminance)
{
    const auto [first, last] = pixelColumns(bitmap, xRange);
    std::optional<int> top;
    int bottom = 0;
    for (int row = 0; row < pixelHeight(bitmap); ++row) {
        const int y = storedRow(bitmap, row);
        for (int x = first; x <= last; ++x) {
            const std::optional<Sample> p = pixel(bitmap, x, y);
            if (!p || deviation(*p, backdrop) <= backdropThreshold)
                continue;
            // The luminance is the integer channel average. Example: (200 + 180 + 130) / 3 = 170
            // reaches a minimum of 170.
            if (minLuminance && (p->red + p->green + p->blue) / 3 < *minLuminance)
                continue;
            if (!top)
                top = row;
            bottom = row;
            // Only one qualifying pixel per row matters: it marks the row, and the scan moves on
            // to the next row.
            break;
        }
    }
    if (!top)
        return std::nullopt;
    // Both ends are row indices divided by the scale, so a single qualifying row gives a
    // zero-length span.
    return Span {*top / bitmap.scale(), bottom / bitmap.scale()};
}

}

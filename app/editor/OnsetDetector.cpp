/*
 * Sorts a copy of the envelope to find a noise floor, derives a threshold from it, then scans once
 * for upward crossings, keeping only those spaced from the last kept onset.
 */
#include "editor/OnsetDetector.h"

#include <algorithm>
#include <optional>

namespace OnsetDetector {

QList<double> detect(const QList<float>& rms, double binsPerSecond, double minGapSeconds)
{
    QList<double> onsets;
    if (rms.size() <= 50 || !(binsPerSecond > 0))
        return onsets;
    QList<float> sorted = rms;
    std::sort(sorted.begin(), sorted.end());
    const double floorValue = sorted[std::max<qsizetype>(1, sorted.size() / 5)];
    // A floor of 0.01 gives a threshold of 0.025; a floor of 0.004 gives the minimum of 0.02.
    const double threshold = std::max(floorValue * 2.5, 0.02);
    const double minGapBins = minGapSeconds * binsPerSecond;
    std::optional<qsizetype> last;
    for (qsizetype i = 0; i < rms.size(); ++i) {
        const bool above = rms[i] >= threshold;
        // A first bin already at or above the threshold counts as a crossing.
        const bool wasBelow = i == 0 || rms[i - 1] < threshold;
        if (!above || !wasBelow)
            continue;
        // A rejected crossing does not move last, so the gap is always measured from the last kept
        // onset; at 100 bins/s with a 0.1 s gap, this is 10 bins.
        if (last && static_cast<double>(i - *last) < minGapBins)
            continue;
        onsets.append(static_cast<double>(i) / binsPerSecond);
        last = i;
    }
    return onsets;
}

}

#pragma once
// Sound onsets in an RMS envelope: upward crossings of a threshold above the noise floor.
#include <QList>

namespace OnsetDetector {

// Onset times in seconds. None for 50 bins or fewer. Noise floor: the sorted RMS value at index
// count / 5; threshold: the larger of floor × 2.5 and 0.02; an onset is an upward crossing of
// the threshold at least minGapSeconds × binsPerSecond bins after the previous onset.
QList<double> detect(const QList<float>& rms, double binsPerSecond, double minGapSeconds);

}

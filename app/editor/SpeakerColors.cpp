/*
 * Caches one colour per name; a new name takes the hue midway across the widest gap between the
 * hues already given out, and that hue is recorded for later picks.
 */
#include "editor/SpeakerColors.h"

#include <algorithm>
#include <cmath>

QColor SpeakerColors::color(const QString& name)
{
    const auto found = m_characterMap.constFind(name);
    if (found != m_characterMap.constEnd())
        return *found;
    const double hue = nextHue(m_assignedHues);
    m_assignedHues.append(hue);
    const QColor colour = QColor::fromHsvF(static_cast<float>(hue / 360.0), 0.62f, 0.92f, 1.0f);
    m_characterMap.insert(name, colour);
    return colour;
}

double SpeakerColors::nextHue(const QList<double>& hues)
{
    if (hues.isEmpty())
        return 0;
    QList<double> sorted = hues;
    std::sort(sorted.begin(), sorted.end());
    double bestGap = -1;
    double bestHue = 0;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        // The last gap wraps past 360: for {0, 180} it is 0 + 360 − 180 = 180, which ties with the
        // first gap and loses to it, so 90 comes next.
        const double gap = i + 1 < sorted.size() ? sorted[i + 1] - sorted[i] : sorted.front() + 360.0 - sorted[i];
        if (gap > bestGap) {
            bestGap = gap;
            bestHue = sorted[i];
        }
    }
    return std::fmod(bestHue + bestGap / 2.0, 360.0);
}

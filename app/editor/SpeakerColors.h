#pragma once
// A stable colour per character name within one editor: every new name gets the hue farthest
// from the hues handed out so far (0, 180, 90, 270, 45, 135, ...), at saturation 0.62 and
// brightness 0.92. Names compare exactly (case matters).
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

class SpeakerColors {
public:
    // The colour of the name, assigning one on first use.
    QColor color(const QString& name);

    const QHash<QString, QColor>& characterMap() const { return m_characterMap; }
    const QList<double>& assignedHues() const { return m_assignedHues; }

    // The hue (degrees) in the middle of the widest gap between the given hues; 0 for none.
    // The first of equal gaps wins.
    static double nextHue(const QList<double>& hues);

private:
    QHash<QString, QColor> m_characterMap;
    QList<double> m_assignedHues;
};

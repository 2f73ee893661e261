#pragma once
// The platform's standard colours and symbol icons of the matching screen (dark appearance) and the colours of
// match statuses and similarity tiers.
#include "matchingrun/MatchDetailValues.h"
#include "model/MatchStatus.h"

#include <QColor>
#include <QIcon>

namespace MatchColors {
QColor systemGreen();
QColor systemBlue();
QColor systemYellow();
QColor systemOrange();
QColor systemRed();
QColor systemPurple();
QColor systemCyan();
QColor systemTeal();
QColor systemGray();

// exactMatch green, closeMatch blue, minorDifference yellow, majorDifference orange, noMatch red,
// nonDialogue purple, llmFilled cyan.
QColor statusColor(MatchStatus status);
// high green, medium orange, low red.
QColor tierColor(MatchDetailValues::Tier tier);
// A platform symbol drawn by the kit as a button icon.
QIcon symbolIcon(const QString& symbolName, double pointSize, const QColor& tint);
}

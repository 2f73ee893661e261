/*
 * Each named colour returns a fixed RGB value. statusColor and tierColor map enum values onto
 * those colours through switches, and symbolIcon renders a symbol at twice its size and tags the
 * pixmap with a device pixel ratio of 2.0, so it draws sharp at its logical size.
 */
#include "MatchColors.h"

#include "CorvelIcon.h"

#include <QPixmap>

namespace MatchColors {
QColor systemGreen() { return QColor(48, 209, 88); }
QColor systemBlue() { return QColor(10, 132, 255); }
QColor systemYellow() { return QColor(255, 214, 10); }
QColor systemOrange() { return QColor(255, 159, 10); }
QColor systemRed() { return QColor(255, 69, 58); }
QColor systemPurple() { return QColor(191, 90, 242); }
QColor systemCyan() { return QColor(100, 210, 255); }
QColor systemTeal() { return QColor(64, 200, 224); }
QColor systemGray() { return QColor(142, 142, 147); }

QColor statusColor(MatchStatus status)
{
    switch (status) {
    case MatchStatus::exactMatch: return systemGreen();
    case MatchStatus::closeMatch: return systemBlue();
    case MatchStatus::minorDifference: return systemYellow();
    case MatchStatus::majorDifference: return systemOrange();
    case MatchStatus::noMatch: return systemRed();
    case MatchStatus::nonDialogue: return systemPurple();
    case MatchStatus::llmFilled: return systemCyan();
    }
    // Reached only for a value outside the listed enum cases, such as one cast from an integer; it
    // falls back to gray.
    return systemGray();
}

QColor tierColor(MatchDetailValues::Tier tier)
{
    switch (tier) {
    case MatchDetailValues::Tier::high: return systemGreen();
    case MatchDetailValues::Tier::medium: return systemOrange();
    case MatchDetailValues::Tier::low: return systemRed();
    }
    // A tier outside the three listed cases is shown red, like a low tier.
    return systemRed();
}

QIcon symbolIcon(const QString& symbolName, double pointSize, const QColor& tint)
{
    // Renders at scale 2.0, and setDevicePixelRatio(2.0) below makes Qt draw the larger image at
    // the requested logical size.
    const QImage image = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol, symbolName, pointSize, tint, 2.0);
    if (image.isNull())
        return QIcon();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(2.0);
    return QIcon(pixmap);
}
}

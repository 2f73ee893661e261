#pragma once
// The kit's colour vocabulary: the hex parser and the fixed colour tokens. Every colour is sRGB;
// the application runs in the dark appearance only, so the adaptive "primary" colour is white.
#include <QColor>
#include <QString>
#include <optional>

namespace corvel {

// A colour at another opacity (the alpha of the colour multiplied by nothing: replaced).
QColor withOpacity(const QColor& color, double opacity);

namespace Color {

// "#" plus six hexadecimal digits; ends trimmed, every "#" dropped, exactly six characters left,
// read like a hexadecimal scanner (optional 0x, stops at the first non-digit). Nothing otherwise.
std::optional<QColor> fromHex(const QString& text);
// sRGB components 0…1 with an opacity.
QColor rgb(double red, double green, double blue, double opacity = 1.0);

// The platform's standard colours as the kit uses them (dark appearance).
QColor primary();
QColor white();
QColor black();
QColor red();
QColor green();
QColor orange();
QColor clear();

// Stored tokens.
QColor corvelAccent();
QColor corvelSelection();
QColor corvelAccentBackground();
QColor corvelAccentStroke();
QColor corvelAccentStrokeFaint();
QColor corvelDivider();
QColor corvelHover();
QColor corvelHoverSubtle();
QColor corvelChipFill();
QColor corvelCardFill();
QColor corvelCardFillRaised();
QColor corvelFloatingStroke();
QColor corvelSurfaceFloating();
QColor corvelWarning();
QColor corvelProblem();
QColor corvelRecording();
QColor corvelRecordingGlow();
QColor cyanElectric();
QColor timecodeBlue();
QColor deepNavy();
QColor vibrantBlue();

// Computed from the dark side of the hud theme at every use.
QColor corvelTextSecondary();
QColor corvelTextTertiary();
QColor corvelBase();
QColor corvelSurface();

} // namespace Color
} // namespace corvel

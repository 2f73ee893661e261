/*
 * Implements the colour helpers: opacity replacement, a hexadecimal colour parser and the fixed
 * colour tokens. Most tokens build a new colour on each call; the accent and its derived tints are
 * cached in function-local statics on first use. The last four tokens resolve the dark side of the
 * hud theme on every call, so they depend on CorvelColorTheme's parser.
 */
#include "CorvelColor.h"

#include "CorvelColorTheme.h"

namespace corvel {

QColor withOpacity(const QColor& color, double opacity)
{
    QColor result = color;
    // Opacity is clamped to 0…1, so 1.3 becomes 1.0 and −0.2 becomes 0, and the old alpha is
    // discarded.
    result.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return result;
}

namespace Color {

namespace {

int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    // -1 marks any non-hexadecimal character so the parser can stop there.
    return -1;
}

} // namespace

std::optional<QColor> fromHex(const QString& text)
{
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('#'));
    // The length test runs before any 0x prefix is skipped, so a prefixed value leaves only four
    // digits to read.
    if (digits.size() != 6)
        return std::nullopt;
    int position = 0;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        position = 2;
    quint32 value = 0;
    int read = 0;
    for (; position < digits.size(); ++position) {
        const int digit = hexDigit(digits.at(position));
        if (digit < 0)
            break;
        // For "FF8000" the value becomes 0xFF8000, split below into red 255, green 128 and blue 0.
        value = value * 16 + quint32(digit);
        ++read;
    }
    // A run cut short keeps only the digits read, and they land in the low bits: "12zz34" reads
    // 0x12, so red and green are 0 and blue is 18.
    if (read == 0)
        return std::nullopt;
    const int red = int((value >> 16) & 0xFF);
    const int green = int((value >> 8) & 0xFF);
    const int blue = int(value & 0xFF);
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), 1.0f);
}

QColor rgb(double red, double green, double blue, double opacity)
{
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

QColor primary() { return rgb(1, 1, 1); }
QColor white() { return rgb(1, 1, 1); }
QColor black() { return rgb(0, 0, 0); }
// This one and the next two are the dark-appearance platform values, not the light ones.
QColor red() { return rgb(1.0, 0.271, 0.227); } // the platform red of the dark appearance
QColor green() { return rgb(0.188, 0.820, 0.345); }  // the platform green of the dark appearance
QColor orange() { return rgb(1.0, 0.624, 0.039); } // the platform orange of the dark appearance
QColor clear() { return rgb(0, 0, 0, 0); }

QColor corvelAccent()
{
    // Cached on first call; the four derived tints below also cache their own values at their
    // stated opacities.
    static const QColor color = rgb(0, 0.549, 0.847);
    return color;
}
QColor corvelSelection() { static const QColor c = withOpacity(corvelAccent(), 0.25); return c; }
QColor corvelAccentBackground() { static const QColor c = withOpacity(corvelAccent(), 0.20); return c; }
QColor corvelAccentStroke() { static const QColor c = withOpacity(corvelAccent(), 0.50); return c; }
QColor corvelAccentStrokeFaint() { static const QColor c = withOpacity(corvelAccent(), 0.30); return c; }
QColor corvelDivider() { return rgb(1, 1, 1, 0.08); }
QColor corvelHover() { return withOpacity(primary(), 0.05); }
QColor corvelHoverSubtle() { return withOpacity(primary(), 0.03); }
QColor corvelChipFill() { return rgb(1, 1, 1, 0.06); }
QColor corvelCardFill() { return rgb(1, 1, 1, 0.05); }
QColor corvelCardFillRaised() { return rgb(1, 1, 1, 0.10); }
QColor corvelFloatingStroke() { return rgb(1, 1, 1, 0.16); }
QColor corvelSurfaceFloating() { return rgb(0.2, 0.215, 0.25); }
QColor corvelWarning() { return rgb(0.85, 0.6, 0.32); }
QColor corvelProblem() { return red(); }
QColor corvelRecording() { return red(); }
QColor corvelRecordingGlow() { return withOpacity(red(), 0.3); }
QColor cyanElectric() { return rgb(0, 0.85, 1); }
QColor timecodeBlue() { return rgb(0.4, 0.6, 1); }
QColor deepNavy() { return rgb(0.05, 0.1, 0.2); }
QColor vibrantBlue() { return rgb(0.2, 0.4, 0.9); }

// A hud value that fails to parse resolves to fully transparent, through the fallback in resolved.
QColor corvelTextSecondary() { return CorvelColorTheme::hud().textDim.resolved(CorvelColorScheme::dark); }
QColor corvelTextTertiary() { return CorvelColorTheme::hud().textFaint.resolved(CorvelColorScheme::dark); }
QColor corvelBase() { return CorvelColorTheme::hud().background.resolved(CorvelColorScheme::dark); }
QColor corvelSurface() { return CorvelColorTheme::hud().panel.resolved(CorvelColorScheme::dark); }

} // namespace Color
} // namespace corvel

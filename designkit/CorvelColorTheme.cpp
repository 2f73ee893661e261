/*
 * Holds the built-in themes as pairs of light and dark hex strings and turns a pair into a colour
 * for one scheme. Each theme is built once, on first access, as a function-local static; builtIn
 * copies both into one list. The positional initialisers must follow the field order that pairs()
 * also uses.
 */
#include "CorvelColorTheme.h"

#include "CorvelColor.h"

namespace corvel {

QColor CorvelThemeColorPair::resolved(CorvelColorScheme scheme) const
{
    // A string that fromHex rejects yields transparent clear instead of failing.
    return Color::fromHex(scheme == CorvelColorScheme::dark ? dark : light).value_or(Color::clear());
}

QList<CorvelThemeColorPair> CorvelColorTheme::pairs() const
{
    // The 21 colour pairs are returned in declaration order, matching the positional order of the
    // theme initialisers.
    return { background, panel, sidebarBackground, panel2, line, lineSoft, text, textDim, textFaint,
             accent, accentDim, selectionAccent, statusEdit, statusEditBg, statusEditInk, statusOmit,
             statusOmitBg, statusOmitInk, statusVFX, statusVFXBg, statusVFXInk };
}

namespace {

CorvelThemeColorPair pair(const char* light, const char* dark)
{
    return { QString::fromLatin1(light), QString::fromLatin1(dark) };
}

// Used where a colour is identical in both schemes.
CorvelThemeColorPair same(const char* both) { return pair(both, both); }

} // namespace

const CorvelColorTheme& CorvelColorTheme::dashboard()
{
    static const CorvelColorTheme theme {
        QStringLiteral("dashboard"), QStringLiteral("Dashboard"),
        pair("#F2F1EC", "#151515"), pair("#FFFFFF", "#151310"), pair("#FFFFFF", "#111111"),
        pair("#F6F5F0", "#1A1815"), pair("#DDD9CC", "#2C2822"), pair("#E7E4D9", "#221F1A"),
        pair("#1C1B17", "#EDE8DE"), pair("#655F4F", "#9B9384"), pair("#948D78", "#615A4C"),
        pair("#1D6FC9", "#5EA1FF"), pair("#4A8ED6", "#3E6FA3"), pair("#1D6FC9", "#5EA1FF"),
        pair("#3F7A56", "#5B8A6E"), pair("#E3EDE4", "#1C2A20"), pair("#2A5C3D", "#A9D6BB"),
        pair("#A04430", "#A35A4A"), pair("#F2E0DA", "#2A1C18"), pair("#8A3120", "#E0A494"),
        pair("#37628C", "#5A7EA3"), pair("#DFE8F0", "#18222A"), pair("#274A6B", "#A3C4E0"),
    };
    return theme;
}

const CorvelColorTheme& CorvelColorTheme::hud()
{
    // Apart from the status colours, the hud theme uses the same value for light and dark.
    static const CorvelColorTheme theme {
        QStringLiteral("hud"), QStringLiteral("HUD (dark canvas)"),
        same("#0F1217"), same("#1A1C21"), same("#0F1217"), same("#272A2E"), same("#22252A"),
        same("#22252A"), same("#FFFFFF"), same("#B7B8B9"), same("#87888B"), same("#008CD8"),
        same("#008CD8"), same("#008CD8"),
        pair("#3F7A56", "#5B8A6E"), pair("#E3EDE4", "#1C2A20"), pair("#2A5C3D", "#A9D6BB"),
        pair("#A04430", "#A35A4A"), pair("#F2E0DA", "#2A1C18"), pair("#8A3120", "#E0A494"),
        pair("#37628C", "#5A7EA3"), pair("#DFE8F0", "#18222A"), pair("#274A6B", "#A3C4E0"),
    };
    return theme;
}

const QList<CorvelColorTheme>& CorvelColorTheme::builtIn()
{
    // Built once from copies of the two theme statics.
    static const QList<CorvelColorTheme> themes { dashboard(), hud() };
    return themes;
}

} // namespace corvel

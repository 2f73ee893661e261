#pragma once
// The two built-in colour themes, made of light/dark hex pairs.
#include <QColor>
#include <QList>
#include <QString>

namespace corvel {

enum class CorvelColorScheme { light, dark };

struct CorvelThemeColorPair {
    QString light;
    QString dark;

    // The side of the scheme, parsed; clear when the text is no colour.
    QColor resolved(CorvelColorScheme scheme) const;
    bool operator==(const CorvelThemeColorPair&) const = default;
};

struct CorvelColorTheme {
    QString id;
    QString name;
    CorvelThemeColorPair background, panel, sidebarBackground, panel2, line, lineSoft, text, textDim,
        textFaint, accent, accentDim, selectionAccent, statusEdit, statusEditBg, statusEditInk,
        statusOmit, statusOmitBg, statusOmitInk, statusVFX, statusVFXBg, statusVFXInk;

    bool operator==(const CorvelColorTheme&) const = default;

    // The twenty-one pairs in declaration order (for tables and tests).
    QList<CorvelThemeColorPair> pairs() const;

    static const CorvelColorTheme& dashboard();
    static const CorvelColorTheme& hud();
    static const QList<CorvelColorTheme>& builtIn();
};

} // namespace corvel

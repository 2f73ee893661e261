/*
 * Turns kit typography into Qt fonts: a CorvelFontSpec carries an Avenir Next face name or a
 * monospaced flag, a size in kit points and a weight, and font() resolves it to a QFont,
 * converting the size through setKitPointSize. corvelFont builds specs from kit weights, the
 * CorvelRoles functions pair a spec with an optional colour for each named text role, and
 * CorvelTypeface maps QFont weights onto kit weights. setTextColor applies one colour to a
 * widget's text palette roles.
 */
#include "CorvelTypography.h"

#include "CorvelColor.h"
#include "CorvelColorTheme.h"

#include <QFontDatabase>

namespace corvel {

QString fontName(CorvelFontWeight weight)
{
    switch (weight) {
    case CorvelFontWeight::ultraLight: return QStringLiteral("AvenirNext-UltraLight");
    case CorvelFontWeight::regular: return QStringLiteral("AvenirNext-Regular");
    case CorvelFontWeight::medium: return QStringLiteral("AvenirNext-Medium");
    case CorvelFontWeight::demiBold: return QStringLiteral("AvenirNext-DemiBold");
    case CorvelFontWeight::bold: return QStringLiteral("AvenirNext-Bold");
    case CorvelFontWeight::heavy: return QStringLiteral("AvenirNext-Heavy");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("AvenirNext-Regular");
}

namespace {

// The Avenir Next face names and the weights that draw them in the substitute families.
QFont::Weight weightOfFace(const QString& faceName)
{
    // Only the suffix is read; a face with none of these suffixes draws at Normal weight.
    if (faceName.endsWith(QLatin1String("-UltraLight")))
        return QFont::Light;
    if (faceName.endsWith(QLatin1String("-Medium")))
        return QFont::Medium;
    if (faceName.endsWith(QLatin1String("-DemiBold")))
        return QFont::DemiBold;
    if (faceName.endsWith(QLatin1String("-Bold")))
        return QFont::Bold;
    if (faceName.endsWith(QLatin1String("-Heavy")))
        return QFont::ExtraBold;
    return QFont::Normal;
}

} // namespace

// Example: 16 kit points become 12 Qt points, and the 0.1 floor keeps zero or negative sizes away
// from Qt.
void setKitPointSize(QFont& font, double size)
{
    // Qt's point size is 1/72 inch at 96 dpi logical resolution; a kit point is one logical pixel.
    font.setPointSizeF(std::max(0.1, size * 0.75));
}

double kitPointSize(const QFont& font)
{
    // The inverse of setKitPointSize: 12 Qt points read back as 16, while sizes held at the floor
    // read back as 0.1 / 0.75.
    return font.pointSizeF() / 0.75;
}

QString monospacedFamily()
{
    return QStringLiteral("DejaVu Sans Mono");
}

QFont CorvelFontSpec::font() const
{
    QFont result;
    if (monospaced) {
        // The kit draws fixed-width text in DejaVu Sans Mono (fonts-dejavu-core, installed with the
        // program); the fallbacks only matter on a machine where it is missing.
        result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        result.setFamilies({ monospacedFamily(), result.family() });
        result.setStyleHint(QFont::Monospace);
        result.setFixedPitch(true);
        // systemWeight applies only on this branch; the Avenir branch takes its weight from the
        // face name.
        result.setWeight(systemWeight);
    } else {
        // Lato is used where Avenir Next is not installed, at the weight that the face suffix
        // implies.
        result.setFamilies({ QStringLiteral("Avenir Next"), QStringLiteral("Lato") });
        result.setWeight(weightOfFace(faceName));
    }
    setKitPointSize(result, size);
    return result;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    // Labels, buttons and text inputs read different roles, so all three are set.
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
        palette.setColor(role, color);
    widget->setPalette(palette);
    widget->setForegroundRole(QPalette::WindowText);
}

CorvelFontSpec corvelFont(double size, CorvelFontWeight weight)
{
    // Only the face name and the size are given; the other fields keep their defaults.
    return CorvelFontSpec { fontName(weight), size };
}

namespace CorvelRoles {

namespace {
CorvelTextRole role(double size, CorvelFontWeight weight, std::optional<QColor> foreground = std::nullopt)
{
    return { corvelFont(size, weight), foreground };
}
// HUD colours are always resolved for the dark scheme, whatever scheme the application uses.
QColor hudText() { return CorvelColorTheme::hud().text.resolved(CorvelColorScheme::dark); }
QColor hudDim() { return CorvelColorTheme::hud().textDim.resolved(CorvelColorScheme::dark); }
QColor hudFaint() { return CorvelColorTheme::hud().textFaint.resolved(CorvelColorScheme::dark); }
} // namespace

// Roles built without a colour leave the foreground to the caller.
CorvelTextRole corvelLargeTitle() { return role(22, CorvelFontWeight::demiBold); }
CorvelTextRole corvelTitle() { return role(20, CorvelFontWeight::demiBold); }
CorvelTextRole corvelHeadline() { return role(18, CorvelFontWeight::demiBold); }
CorvelTextRole corvelBody() { return role(17, CorvelFontWeight::regular); }
CorvelTextRole corvelBodySmall() { return role(16, CorvelFontWeight::regular); }
CorvelTextRole corvelControl() { return role(14, CorvelFontWeight::medium); }
CorvelTextRole corvelLabel() { return role(14, CorvelFontWeight::medium); }
CorvelTextRole corvelCaption() { return role(13, CorvelFontWeight::regular, Color::corvelTextSecondary()); }
CorvelTextRole corvelMicro() { return role(12, CorvelFontWeight::regular, Color::corvelTextTertiary()); }
CorvelTextRole corvelSidebarRowText() { return role(15, CorvelFontWeight::regular, hudText()); }
CorvelTextRole corvelSidebarChildRowText() { return role(13, CorvelFontWeight::ultraLight, hudText()); }
CorvelTextRole corvelSidebarSectionText() { return role(13, CorvelFontWeight::regular, hudFaint()); }
CorvelTextRole corvelRowHeadline() { return role(15, CorvelFontWeight::regular, hudText()); }
CorvelTextRole corvelMetaText() { return role(11, CorvelFontWeight::ultraLight, hudDim()); }
CorvelTextRole corvelReadingText() { return role(13, CorvelFontWeight::ultraLight, hudText()); }
CorvelTextRole corvelCardTitle() { return role(15, CorvelFontWeight::regular, hudText()); }
CorvelTextRole corvelSheetTitle() { return role(15, CorvelFontWeight::regular, hudText()); }
CorvelTextRole corvelSheetLabel() { return role(11, CorvelFontWeight::regular, hudDim()); }
CorvelTextRole corvelSheetField() { return role(11, CorvelFontWeight::ultraLight, hudText()); }

} // namespace CorvelRoles

namespace CorvelTypeface {

CorvelFontSpec body(double size, QFont::Weight weight)
{
    CorvelFontWeight kit = CorvelFontWeight::ultraLight;
    // ExtraBold and anything heavier map to heavy; Bold, DemiBold and Medium map one to one; any
    // other weight falls through to ultraLight.
    if (weight >= QFont::ExtraBold)
        kit = CorvelFontWeight::heavy;
    else if (weight == QFont::Bold)
        kit = CorvelFontWeight::bold;
    else if (weight == QFont::DemiBold)
        kit = CorvelFontWeight::demiBold;
    else if (weight == QFont::Medium)
        kit = CorvelFontWeight::medium;
    return corvelFont(size, kit);
}

CorvelFontSpec display(double size, QFont::Weight weight)
{
    // Display and body text share one weight mapping.
    return body(size, weight);
}

CorvelFontSpec mono(double size, QFont::Weight weight)
{
    // The flag set here sends font() down its fixed-width branch, where the face name is not read
    // and the weight is used as given.
    CorvelFontSpec fontSpec { QStringLiteral("system-monospaced"), size, true, weight };
    return fontSpec;
}

} // namespace CorvelTypeface
} // namespace corvel

#pragma once
// The kit's faces, text roles and layout constants. All text is set in Avenir Next; where that
// face is not installed the kit falls back to Lato (a Debian font of similar build), then to the
// system face. Kit sizes are points; one point is one device-independent pixel.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

namespace corvel {

enum class CorvelFontWeight { ultraLight, regular, medium, demiBold, bold, heavy };

// The PostScript face name of a kit weight ("AvenirNext-Medium").
QString fontName(CorvelFontWeight weight);

// The face the kit draws fixed-width text in ("DejaVu Sans Mono").
QString monospacedFamily();

// A face by name at a size: what the kit asks for, and the font that draws it.
struct CorvelFontSpec {
    QString faceName;
    double size = 13;
    bool monospaced = false;
    QFont::Weight systemWeight = QFont::Normal; // only for the monospaced system face

    QFont font() const;
    bool operator==(const CorvelFontSpec&) const = default;
};

// Text.corvelFont(size:weight:) and View.corvelFont(size:weight:).
CorvelFontSpec corvelFont(double size, CorvelFontWeight weight);
// A font at a kit size in points (a pixel size, fractional sizes kept).
void setKitPointSize(QFont& font, double size);
// The kit size of a font made by setKitPointSize.
double kitPointSize(const QFont& font);

// Sets the colour a label or other text widget draws its text in, in every state and whatever
// its parent (a label inside a button would otherwise take the button text colour).
void setTextColor(QWidget* widget, const QColor& color);

// A named text role: a face and, for some roles, a foreground colour.
struct CorvelTextRole {
    CorvelFontSpec font;
    std::optional<QColor> foreground;
};

namespace CorvelRoles {
CorvelTextRole corvelLargeTitle();
CorvelTextRole corvelTitle();
CorvelTextRole corvelHeadline();
CorvelTextRole corvelBody();
CorvelTextRole corvelBodySmall();
CorvelTextRole corvelControl();
CorvelTextRole corvelLabel();
CorvelTextRole corvelCaption();
CorvelTextRole corvelMicro();
// Paired roles: the text roles (font plus hud colour); the font-only forms are their .font.
CorvelTextRole corvelSidebarRowText();
CorvelTextRole corvelSidebarChildRowText();
CorvelTextRole corvelSidebarSectionText();
CorvelTextRole corvelRowHeadline();
CorvelTextRole corvelMetaText();
CorvelTextRole corvelReadingText();
CorvelTextRole corvelCardTitle();
CorvelTextRole corvelSheetTitle();
CorvelTextRole corvelSheetLabel();
CorvelTextRole corvelSheetField();
} // namespace CorvelRoles

// Font makers on the platform weight scale (QFont::Weight).
namespace CorvelTypeface {
// Heavy or black → Heavy, bold → Bold, semibold → DemiBold, medium → Medium, every lighter
// weight (regular included) → UltraLight.
CorvelFontSpec body(double size, QFont::Weight weight);
CorvelFontSpec display(double size, QFont::Weight weight);
// The system monospaced face.
CorvelFontSpec mono(double size, QFont::Weight weight);
} // namespace CorvelTypeface

namespace CorvelDesign {
namespace CornerRadius {
inline constexpr double panel = 14, button = 8, thumbnail = 8, card = 10;
}
namespace DotSize {
inline constexpr double dense = 6, standard = 8;
}
namespace Spacing {
inline constexpr double tight = 4, standard = 8, comfortable = 12, generous = 16, iconButtonGap = 28;
}
namespace IconSize {
inline constexpr double small = 12, standard = 14, medium = 16, large = 20;
}
namespace Layout {
inline constexpr double leftSidebar = 360, rightSidebar = 330;
}
} // namespace CorvelDesign

namespace CorvelBaseline {
inline constexpr double margin = 15, iconCentre = 22, textEdge = 40, rowPitch = 27.5, sectionHeaderTopSpacing = 6,
                        sectionBottomSpacing = 11, navBlockBottomSpacing = 40, trafficLightsCentreY = 21.75,
                        statusDotSize = 6;
}

namespace CorvelRoleLayout {
inline constexpr double indent = 8, iconGap = 5;
}

} // namespace corvel

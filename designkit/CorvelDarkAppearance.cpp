/*
 * Builds a dark palette and the kit's interface font and installs them with the Fusion style on
 * the application. palette() first gives each role one colour in all three colour groups through a
 * small helper. It then overrides the text roles, the Light shade, the highlight and the
 * highlighted text for the Disabled group only. apply() sets the style before the palette, because
 * Qt resets the palette when the style changes.
 */
#include "CorvelDarkAppearance.h"

#include "CorvelColor.h"
#include "CorvelTypography.h"

#include <QApplication>
#include <QStyleFactory>

namespace corvel {
namespace CorvelDarkAppearance {

QPalette palette()
{
    const QColor window(30, 30, 32);
    const QColor base(22, 22, 24);
    const QColor button(44, 44, 48);
    const QColor text(235, 235, 240);
    const QColor disabledText(235, 235, 240, 90);

    QPalette result;
    // Setting the Active, Inactive and Disabled groups together means no role keeps a default
    // colour in any group. The per-group calls further down run afterwards, so they win.
    const auto everyGroup = [&result](QPalette::ColorRole role, const QColor& color) {
        for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            result.setColor(group, role, color);
    };
    everyGroup(QPalette::Window, window);
    everyGroup(QPalette::Base, base);
    everyGroup(QPalette::AlternateBase, QColor(38, 38, 42));
    everyGroup(QPalette::Button, button);
    everyGroup(QPalette::ToolTipBase, button);
    everyGroup(QPalette::ToolTipText, text);
    // The bevel shades of a dark surface; a light shade would etch disabled text brighter than
    // enabled text.
    everyGroup(QPalette::Light, QColor(62, 62, 68));
    everyGroup(QPalette::Midlight, QColor(52, 52, 56));
    everyGroup(QPalette::Mid, QColor(36, 36, 40));
    everyGroup(QPalette::Dark, QColor(18, 18, 20));
    everyGroup(QPalette::Shadow, QColor(0, 0, 0));
    everyGroup(QPalette::Highlight, QColor(10, 132, 255));
    everyGroup(QPalette::HighlightedText, Color::white());
    everyGroup(QPalette::Link, Color::corvelAccent());
    everyGroup(QPalette::PlaceholderText, Color::corvelTextTertiary());

    // Disabled text keeps the enabled RGB but has an alpha of 90 out of 255, about 35% opacity, so
    // it is always dimmer than enabled text.
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText }) {
        result.setColor(QPalette::Active, role, text);
        result.setColor(QPalette::Inactive, role, text);
        result.setColor(QPalette::Disabled, role, disabledText);
    }
    // With Disabled Light equal to the window colour, any light etching drawn under disabled text
    // blends into the background and cannot be seen.
    result.setColor(QPalette::Disabled, QPalette::Light, window);
    // A disabled selection shows in neutral grey instead of the blue used in the other groups.
    result.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 60, 66));
    result.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return result;
}

QFont interfaceFont()
{
    // The interface uses the kit face, regular weight, at size 13.
    return corvelFont(13, CorvelFontWeight::regular).font();
}

void apply(QApplication& application)
{
    // The palette must follow setStyle, because a style change resets the application palette. The
    // font is set last and is independent of both.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    application.setPalette(palette());
    QApplication::setFont(interfaceFont());
}

} // namespace CorvelDarkAppearance
} // namespace corvel

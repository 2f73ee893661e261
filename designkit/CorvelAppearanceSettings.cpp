/*
 * The window appearance as stored in user defaults. Each getter reads one key and falls back to
 * the deep-black preset's value, and the colour and opacity methods are derived from those
 * getters. choosePreset writes all five keys at once. The constructor relays a change to any of
 * these five keys as the single changed signal.
 */
#include "CorvelAppearanceSettings.h"

#include "CorvelColor.h"
#include "core/UserDefaults.h"

namespace corvel {

CorvelAppearanceSettings::CorvelAppearanceSettings(UserDefaults* defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults ? *defaults : UserDefaults::shared())
{
    // Keys other than the five appearance keys are ignored, so unrelated settings cause no
    // repaint.
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == presetIDKey || key == baseColorHexKey || key == sidebarColorHexKey
            || key == sidebarDarknessDeltaKey || key == windowGlassDarknessKey)
            emit changed();
    });
}

QString CorvelAppearanceSettings::presetID() const
{
    return m_defaults.string(presetIDKey, CorvelAppearancePreset::deepBlack().id);
}

QString CorvelAppearanceSettings::baseColorHex() const
{
    return m_defaults.string(baseColorHexKey, CorvelAppearancePreset::deepBlack().baseColorHex);
}

QString CorvelAppearanceSettings::sidebarColorHex() const
{
    // An empty default means no sidebar colour, so sidebarCardColor falls back to the base colour
    // and sidebarCardOpacity subtracts the delta.
    return m_defaults.string(sidebarColorHexKey, QString());
}

double CorvelAppearanceSettings::sidebarDarknessDelta() const
{
    return m_defaults.doubleValue(sidebarDarknessDeltaKey, CorvelAppearancePreset::deepBlack().sidebarDarknessDelta);
}

double CorvelAppearanceSettings::windowGlassDarkness() const
{
    return m_defaults.doubleValue(windowGlassDarknessKey, CorvelAppearancePreset::deepBlack().baseDarkness);
}

QColor CorvelAppearanceSettings::baseColor() const
{
    return Color::fromHex(baseColorHex()).value_or(Color::black());
}

double CorvelAppearanceSettings::baseOpacity() const
{
    // Stored darkness outside 0..1 is clamped, so a stored 1.3 paints at 1.0.
    return std::clamp(windowGlassDarkness(), 0.0, 1.0);
}

QColor CorvelAppearanceSettings::sidebarCardColor() const
{
    const QString hex = sidebarColorHex();
    if (hex.isEmpty())
        return baseColor();
    return Color::fromHex(hex).value_or(baseColor());
}

double CorvelAppearanceSettings::sidebarCardOpacity() const
{
    if (!sidebarColorHex().isEmpty())
        return baseOpacity();
    // The preset's rule applied to the clamped opacity: 0.7 with a delta of 0.05 gives 0.65, and
    // max keeps a large delta from going below 0.
    return std::max(0.0, baseOpacity() - sidebarDarknessDelta());
}

void CorvelAppearanceSettings::choosePreset(const CorvelAppearancePreset& preset)
{
    m_defaults.set(presetIDKey, preset.id);
    m_defaults.set(baseColorHexKey, preset.baseColorHex);
    // An absent sidebar colour is stored as "", which sidebarColorHex and the derived methods read
    // as none.
    m_defaults.set(sidebarColorHexKey, preset.sidebarColorHex.value_or(QString()));
    m_defaults.set(sidebarDarknessDeltaKey, preset.sidebarDarknessDelta);
    m_defaults.set(windowGlassDarknessKey, preset.baseDarkness);
}

} // namespace corvel

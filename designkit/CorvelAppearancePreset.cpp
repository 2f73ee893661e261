/*
 * The built-in glass presets, each a function-local static built once on first use and returned by
 * reference. builtIn copies them into one list in a fixed order (deep black, soft, studio
 * colours), and withId searches that list by id.
 */
#include "CorvelAppearancePreset.h"

#include <algorithm>

namespace corvel {

double CorvelAppearancePreset::sidebarCardOpacity() const
{
    // A set sidebar colour keeps the card at the full base darkness. Without one the delta is
    // subtracted: deepBlack gives 0.7 − 0.05 = 0.65, while studioColors, which has a sidebar
    // colour, stays at 0.95.
    if (sidebarColorHex)
        return baseDarkness;
    return std::max(0.0, baseDarkness - sidebarDarknessDelta);
}

const CorvelAppearancePreset& CorvelAppearancePreset::deepBlack()
{
    static const CorvelAppearancePreset preset { QStringLiteral("deepBlack"), QStringLiteral("Deep Black"), 0.7,
                                                 0.05, QStringLiteral("#000000"), std::nullopt, std::nullopt };
    return preset;
}

const CorvelAppearancePreset& CorvelAppearancePreset::soft()
{
    static const CorvelAppearancePreset preset { QStringLiteral("soft"), QStringLiteral("Soft"), 0.4, 0.05,
                                                 QStringLiteral("#000000"), std::nullopt, std::nullopt };
    return preset;
}

const CorvelAppearancePreset& CorvelAppearancePreset::studioColors()
{
    static const CorvelAppearancePreset preset { QStringLiteral("studioColors"), QStringLiteral("Studio Colors"),
                                                 0.95, 0, QStringLiteral("#0D0D0D"), QStringLiteral("#121212"),
                                                 QStringLiteral("#454545") };
    return preset;
}

const QList<CorvelAppearancePreset>& CorvelAppearancePreset::builtIn()
{
    static const QList<CorvelAppearancePreset> presets { deepBlack(), soft(), studioColors() };
    return presets;
}

std::optional<CorvelAppearancePreset> CorvelAppearancePreset::withId(const QString& id)
{
    // Returns a copy of the first match in builtIn order; an id no preset has gives nullopt.
    for (const CorvelAppearancePreset& preset : builtIn())
        if (preset.id == id)
            return preset;
    return std::nullopt;
}

} // namespace corvel

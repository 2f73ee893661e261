/*
 * Seeds windowGlassDarkness from the legacy key once; the write makes contains() true, so later
 * calls return nothing.
 */
#include "settings/SettingsMigration.h"

#include "core/UserDefaults.h"
#include "settings/SettingsKeys.h"

namespace SettingsMigration {

std::optional<double> migrateLegacyTransparency(UserDefaults& defaults)
{
    // A stored value of any type blocks the migration, not only a number.
    if (defaults.contains(SettingsKeys::windowGlassDarkness))
        return std::nullopt;
    const double value = defaults.optionalDouble(SettingsKeys::windowOpacity).value_or(legacyTransparencyFallback);
    defaults.set(SettingsKeys::windowGlassDarkness, value);
    return value;
}

}

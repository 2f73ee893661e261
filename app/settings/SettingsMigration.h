#pragma once
// The window-transparency migration that runs whenever the settings window is created: with no
// "windowGlassDarkness" stored at all, the legacy "windowOpacity" is copied over when it is a
// number (unchanged, no range check), else 0.9 is stored.
#include <optional>

class UserDefaults;

namespace SettingsMigration {
inline constexpr double legacyTransparencyFallback = 0.9;

// The value written, or nothing when "windowGlassDarkness" already held something.
std::optional<double> migrateLegacyTransparency(UserDefaults& defaults);
}

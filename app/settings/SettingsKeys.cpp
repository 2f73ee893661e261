/*
 * Defines the table of settings keys and the typed readers built on it. value() finds a key's
 * entry by a linear scan of all() and asks UserDefaults for a value of the entry's type. When that
 * read yields nothing it falls back to the entry's default, and the four typed helpers only
 * convert the resulting QJsonValue. Keys outside the table skip the type check and return whatever
 * is stored.
 */
#include "settings/SettingsKeys.h"

#include "core/UserDefaults.h"

namespace SettingsKeys {

const QList<SettingsKey>& all()
{
    using T = SettingsKey::Type;
    // Several Display rows share the control "Preset". windowOpacity has an Undefined default and
    // no tab or control, so it is never shown and reads as Undefined when absent. Empty-string
    // defaults, as for corvelSidebarColorHex and defaultExportPath, are real defaults, not "no
    // default".
    static const QList<SettingsKey> table {
        { autoAdvancePhase, T::boolean, true, QStringLiteral("General"), QStringLiteral("Auto-advance to next phase") },
        { showTimecodes, T::boolean, true, QStringLiteral("General"), QStringLiteral("Show timecodes in lists") },
        { useAlternativeCommas, T::boolean, true, QStringLiteral("Parsing"),
          QStringLiteral("Replace commas with alternative character") },
        { characterNameCase, T::string, QStringLiteral("uppercase"), QStringLiteral("Parsing"),
          QStringLiteral("Character name format:") },
        { trimDialogue, T::boolean, true, QStringLiteral("Parsing"), QStringLiteral("Trim whitespace from dialogue") },
        { autoLabelFCPXRejectsAsCrew, T::boolean, false, QStringLiteral("Parsing"),
          QStringLiteral("Auto-label FCPX rejects as Discard") },
        { corvelAppearancePresetID, T::string, QStringLiteral("deepBlack"), QStringLiteral("Display"), QStringLiteral("Preset") },
        { corvelBaseColorHex, T::string, QStringLiteral("#000000"), QStringLiteral("Display"), QStringLiteral("Preset") },
        { corvelSidebarColorHex, T::string, QString(), QStringLiteral("Display"), QStringLiteral("Preset") },
        { corvelSidebarDarknessDelta, T::real, 0.05, QStringLiteral("Display"), QStringLiteral("Preset") },
        { windowGlassDarkness, T::real, 0.7, QStringLiteral("Display"), QStringLiteral("Window Transparency:") },
        { windowOpacity, T::real, QJsonValue(QJsonValue::Undefined), QString(), QString() },
        { defaultExportPath, T::string, QString(), QStringLiteral("Export"), QStringLiteral("Default export location:") },
        { includeTimestamp, T::boolean, true, QStringLiteral("Export"), QStringLiteral("Include timestamp in filename") },
        { includeZusatztitel, T::boolean, true, QStringLiteral("Export"), QStringLiteral("Include Additional-Title Keywords") },
        { includeActionCut, T::boolean, true, QStringLiteral("Export"), QStringLiteral("Include Action Cut Keyword") },
        { markRejectedOutsideActionCut, T::boolean, false, QStringLiteral("Export"),
          QStringLiteral("Mark Outside Action Cut as Rejected") },
        { handleStartFrames, T::integer, 0, QStringLiteral("Export"), QStringLiteral("Start Handle:") },
        { handleEndFrames, T::integer, 0, QStringLiteral("Export"), QStringLiteral("End Handle:") },
        { developerMode, T::boolean, false, QStringLiteral("Advanced"), QStringLiteral("Enable Developer Mode") },
    };
    return table;
}

// Linear search in table order that returns a copy of the first entry whose key matches exactly,
// letter case included; nothing for an unknown key.
std::optional<SettingsKey> find(const QString& key)
{
    for (const SettingsKey& entry : all())
        if (entry.key == key)
            return entry;
    return std::nullopt;
}

QJsonValue value(const UserDefaults& defaults, const QString& key)
{
    const std::optional<SettingsKey> entry = find(key);
    // Unknown keys bypass typing, and the raw stored value comes back untouched.
    if (!entry)
        return defaults.value(key);
    // Each case returns only when the typed read succeeds; a break falls to the default below. So
    // characterNameCase stored as a number reads as "uppercase".
    switch (entry->type) {
    case SettingsKey::Type::boolean:
        if (const std::optional<bool> v = defaults.optionalBool(key))
            return *v;
        break;
    case SettingsKey::Type::string:
        if (const std::optional<QString> v = defaults.optionalString(key))
            return *v;
        break;
    case SettingsKey::Type::real:
        if (const std::optional<double> v = defaults.optionalDouble(key))
            return *v;
        break;
    case SettingsKey::Type::integer:
        if (const std::optional<qint64> v = defaults.optionalInteger(key))
            return *v;
        break;
    }
    return entry->defaultValue;
}

bool boolValue(const UserDefaults& defaults, const QString& key)
{
    // Through QJsonValue conversion, a non-boolean result such as windowOpacity's Undefined
    // default gives false; string() and real() likewise give "" and 0.
    return value(defaults, key).toBool();
}

QString string(const UserDefaults& defaults, const QString& key)
{
    return value(defaults, key).toString();
}

double real(const UserDefaults& defaults, const QString& key)
{
    return value(defaults, key).toDouble();
}

qint64 integer(const UserDefaults& defaults, const QString& key)
{
    // QJsonValue::toInteger gives 0 unless the value is a whole number, so integer() on a real key
    // whose default is 0.05 returns 0.
    return value(defaults, key).toInteger();
}

}

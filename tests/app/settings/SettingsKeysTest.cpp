// The settings key table with its defaults and type rule, and the window-transparency migration.
#include "settings/SettingsKeys.h"
#include "settings/SettingsMigration.h"

#include "core/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A settings file inside a temporary folder. The folder is declared first so that it exists before
// defaults takes a path in it.
struct Store {
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath("settings.json") };
};
}

// Each key reads its default when it is missing or when it holds a value of another JSON type, and
// reads the stored value when the type matches.
TEST(SettingsKeysTest, EveryKeyReadsItsDefaultWhenAbsentOrOfAnotherType)
{
    // wrongType holds a value of another JSON type, often one that looks like the right value,
    // such as the text "false" for a boolean. It must not be converted.
    struct Case {
        const char* key;
        QJsonValue expectedDefault;
        QJsonValue stored;
        QJsonValue wrongType;
    };
    const QList<Case> cases {
        { "autoAdvancePhase", true, false, QStringLiteral("false") },
        { "showTimecodes", true, false, 0 },
        { "useAlternativeCommas", true, false, QStringLiteral("no") },
        { "characterNameCase", QStringLiteral("uppercase"), QStringLiteral("titlecase"), 3 },
        { "trimDialogue", true, false, 1 },
        { "autoLabelFCPXRejectsAsCrew", false, true, QStringLiteral("true") },
        { "corvelAppearancePresetID", QStringLiteral("deepBlack"), QStringLiteral("soft"), true },
        { "corvelBaseColorHex", QStringLiteral("#000000"), QStringLiteral("#0D0D0D"), 0 },
        { "corvelSidebarColorHex", QString(), QStringLiteral("#121212"), false },
        { "corvelSidebarDarknessDelta", 0.05, 0.0, QStringLiteral("0.1") },
        { "windowGlassDarkness", 0.7, 0.4, true },
        { "defaultExportPath", QString(), QStringLiteral("~/Exports"), 5 },
        { "includeTimestamp", true, false, QStringLiteral("off") },
        { "export.default.includeZusatztitel", true, false, 0 },
        { "export.default.includeActionCut", true, false, 0 },
        { "export.default.markRejectedOutsideActionCut", false, true, QStringLiteral("yes") },
        { "export.default.handleStartFrames", 0, 12, 2.5 },
        { "export.default.handleEndFrames", 0, 8, QStringLiteral("8") },
        { "developerMode", false, true, 1 },
    };
    // The table holds these keys and the legacy transparency key, nothing else.
    EXPECT_EQ(SettingsKeys::all().size(), cases.size() + 1);
    EXPECT_TRUE(SettingsKeys::find("windowOpacity").has_value());
    // The legacy key is listed in the table but has an undefined default, so reading it never
    // gives a fallback.
    EXPECT_TRUE(SettingsKeys::find("windowOpacity")->defaultValue.isUndefined());

    Store store;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(SettingsKeys::find(c.key).has_value());
        EXPECT_EQ(SettingsKeys::value(store.defaults, c.key), c.expectedDefault);
        // One Store serves every case, so each case writes only its own key and cannot affect the
        // others.
        store.defaults.set(c.key, c.wrongType);
        EXPECT_EQ(SettingsKeys::value(store.defaults, c.key), c.expectedDefault);
        store.defaults.set(c.key, c.stored);
        EXPECT_EQ(SettingsKeys::value(store.defaults, c.key), c.stored);
    }
    // An integer stored under a real key reads as that real.
    store.defaults.set("windowGlassDarkness", 1);
    // real() accepts a JSON integer for a real key: 1 reads as 1.0.
    EXPECT_EQ(SettingsKeys::real(store.defaults, "windowGlassDarkness"), 1.0);
}

TEST(SettingsKeysTest, LegacyTransparencyMigration)
{
    struct Case {
        const char* name;
        // Undefined in these two fields means the key is not written to the store before the
        // migration runs.
        QJsonValue windowOpacity;        // Undefined: absent
        QJsonValue windowGlassDarkness;  // Undefined: absent
        // The value the migration reports writing, or std::nullopt when it writes nothing.
        std::optional<double> written;
        QJsonValue after;
    };
    const QList<Case> cases {
        { "neither key: the 0.9 fallback", QJsonValue::Undefined, QJsonValue::Undefined, 0.9, 0.9 },
        { "legacy number copied", 0.6, QJsonValue::Undefined, 0.6, 0.6 },
        { "legacy out of range copied unchanged", 1.7, QJsonValue::Undefined, 1.7, 1.7 },
        { "legacy integer copied", 1, QJsonValue::Undefined, 1.0, 1.0 },
        { "legacy text: fallback", QStringLiteral("0.6"), QJsonValue::Undefined, 0.9, 0.9 },
        { "present darkness kept", 0.6, 0.3, std::nullopt, 0.3 },
        { "present darkness of another type kept", 0.6, QStringLiteral("dark"), std::nullopt, QStringLiteral("dark") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Store for each case, so a value written by one case cannot stop the migration in
        // the next.
        Store store;
        if (!c.windowOpacity.isUndefined())
            store.defaults.set("windowOpacity", c.windowOpacity);
        if (!c.windowGlassDarkness.isUndefined())
            store.defaults.set("windowGlassDarkness", c.windowGlassDarkness);
        // With no usable legacy number, 0.9 is written. A numeric legacy value is copied
        // unchanged, even 1.7, and an integer 1 becomes 1.0. A darkness value that is already
        // present, of any type, blocks the write.
        EXPECT_EQ(SettingsMigration::migrateLegacyTransparency(store.defaults), c.written);
        EXPECT_EQ(store.defaults.value("windowGlassDarkness"), c.after);
        // The legacy key is read, never written.
        EXPECT_EQ(store.defaults.value("windowOpacity"), c.windowOpacity);
        // A second run writes nothing.
        EXPECT_EQ(SettingsMigration::migrateLegacyTransparency(store.defaults), std::nullopt);
    }
}

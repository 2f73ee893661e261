// The headless pieces of the settings tabs: the language-model texts at several memory sizes,
// the Shortcuts tab's filter and result texts, and the gestures reference.
#include "settings/LLMSettingsModel.h"
#include "settings/MouseGestureReference.h"
#include "settings/ShortcutEditorModel.h"

#include "core/UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// 2^30 = 1073741824 bytes. The sizes in the table are in these binary units, although the texts
// say "GB".
constexpr uint64_t GiB = uint64_t(1) << 30;
}

TEST(LLMSettingsModelTest, TextsByInstalledMemory)
{
    struct Case {
        uint64_t gib;
        const char* memory;
        const char* recommended;
        std::optional<QString> upgrade;
        QStringList rows;
    };
    // From 48 GiB, qwen3.6 is recommended and the default upgrades to it. From 16 to 47 GiB,
    // qwen3.5:9b is recommended, and at 8 GiB, qwen3.5:2b is. The picker rows add a "needs" suffix
    // where memory is short: at 16 GiB for qwen3.6, and at 8 GiB for both larger models.
    const QList<Case> cases {
        { 64, "This Mac: 64 GB RAM", "Recommended: qwen3.6", QStringLiteral("qwen3.6"), { "qwen3.5:2b", "qwen3.5:9b", "qwen3.6" } },
        { 48, "This Mac: 48 GB RAM", "Recommended: qwen3.6", QStringLiteral("qwen3.6"), { "qwen3.5:2b", "qwen3.5:9b", "qwen3.6" } },
        { 47, "This Mac: 47 GB RAM", "Recommended: qwen3.5:9b", std::nullopt, { "qwen3.5:2b", "qwen3.5:9b", "qwen3.6" } },
        { 16, "This Mac: 16 GB RAM", "Recommended: qwen3.5:9b", std::nullopt,
          { "qwen3.5:2b", "qwen3.5:9b", "qwen3.6 (needs 32GB+)" } },
        { 8, "This Mac: 8 GB RAM", "Recommended: qwen3.5:2b", std::nullopt,
          { "qwen3.5:2b", "qwen3.5:9b (needs 16GB+)", "qwen3.6 (needs 32GB+)" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gib);
        // For example, 16 GiB is 16 × 1073741824 = 17179869184 bytes.
        const uint64_t bytes = c.gib * GiB;
        EXPECT_EQ(LLMSettingsModel::memoryLine(bytes), c.memory);
        EXPECT_EQ(LLMSettingsModel::recommendedLine(bytes), c.recommended);
        EXPECT_EQ(LLMSettingsModel::upgradedModelName("qwen3.5:9b", bytes), c.upgrade);
        EXPECT_EQ(LLMSettingsModel::upgradedModelName("qwen3.5:2b", bytes), std::nullopt);  // only the default moves
        QStringList rows;
        // The rows follow the order of the catalogue, so the expected lists list models in that
        // order.
        for (const LLMConfig::RecommendedModel& row : LLMConfig::recommendedModels())
            rows.append(LLMSettingsModel::pickerRowTitle(row, bytes));
        EXPECT_EQ(rows, c.rows);
    }
    // Just under 48 GiB in bytes is not enough.
    EXPECT_EQ(LLMSettingsModel::upgradedModelName("qwen3.5:9b", 48 * GiB - 1), std::nullopt);
    const auto big = LLMSettingsModel::catalogueRow("qwen3.6");
    ASSERT_TRUE(big.has_value());
    // There is a warning at 16 GiB and none at exactly 32 GiB, so 32 GiB is enough for this row.
    EXPECT_EQ(LLMSettingsModel::memoryWarning(*big, 16 * GiB), "This model needs 32+ GB RAM. Your Mac has 16 GB.");
    EXPECT_EQ(LLMSettingsModel::memoryWarning(*big, 32 * GiB), std::nullopt);
    // A name that is not in the catalogue has no row.
    EXPECT_FALSE(LLMSettingsModel::catalogueRow("llama3").has_value());
    EXPECT_EQ(LLMSettingsModel::statusText(true, QStringLiteral("qwen3.5:9b")), "Connected \u2014 qwen3.5:9b");
    EXPECT_EQ(LLMSettingsModel::statusText(true, std::nullopt), "Connected \u2014 no model");
    EXPECT_EQ(LLMSettingsModel::statusText(false, QStringLiteral("x")), "Not running");
    EXPECT_EQ(LLMSettingsModel::installHint("qwen3.6"), "Install model: `ollama pull qwen3.6`");
}

namespace {
struct Registry {
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath("settings.json") };
    // ShortcutCenter keeps its bindings in a file of its own and takes the defaults store. Both
    // are declared after dir, which they use for their paths.
    ShortcutCenter center { dir.filePath("keyboard-bindings.json"), defaults };
};

// Counts the given actions in each category, in the order of allCategories(), so one list of
// numbers describes how the filter result spreads over the sections.
QList<int> sectionCounts(const QList<ShortcutAction>& actions)
{
    QList<int> counts;
    for (ShortcutCategory category : ShortcutActions::allCategories())
        counts.append(int(ShortcutEditorModel::actionsIn(category, actions).size()));
    return counts;
}
}

TEST(ShortcutEditorModelTest, FilterRule)
{
    Registry r;
    // An empty or whitespace-only filter keeps every action, with 13, 11, 4 and 19 actions in the
    // four sections.
    for (const QString& blank : { QString(), QStringLiteral("  \t ") })
        EXPECT_EQ(sectionCounts(ShortcutEditorModel::filteredActions(blank, r.center)), (QList<int> { 13, 11, 4, 19 }));

    // Spaces and tabs around the query are dropped and case is ignored, so " ZOOM\t" finds the
    // three zoom actions.
    const QList<ShortcutAction> zoom = ShortcutEditorModel::filteredActions(" ZOOM\t", r.center);
    EXPECT_EQ(zoom, (QList<ShortcutAction> { ShortcutAction::zoomIn, ShortcutAction::zoomOut, ShortcutAction::zoomToFit }));
    EXPECT_TRUE(ShortcutEditorModel::filteredActions("no such action", r.center).isEmpty());
    // A line break is not trimmed.
    EXPECT_TRUE(ShortcutEditorModel::filteredActions("zoom\n", r.center).isEmpty());

    // "—" finds the unbound actions, besides the two labels that hold an em dash themselves.
    const QList<ShortcutAction> dashedLabels { ShortcutAction::rippleTrimStart, ShortcutAction::rippleTrimEnd };
    // With the default bindings no action is unbound, so only the two labels that contain an em
    // dash match.
    EXPECT_EQ(ShortcutEditorModel::filteredActions("\u2014", r.center), dashedLabels);
    r.center.setBinding(Shortcut::unbound(), ShortcutAction::toggleSkimming);
    r.center.setBinding(Shortcut::unbound(), ShortcutAction::copyKeywords);
    // After two actions are unbound, they match too, and the expected list puts them before the
    // two labels.
    EXPECT_EQ(ShortcutEditorModel::filteredActions("\u2014", r.center),
              (QList<ShortcutAction> { ShortcutAction::toggleSkimming, ShortcutAction::copyKeywords } + dashedLabels));

    // "⌘" finds the actions whose key includes Command; "space" the one bound to Space; the
    // hyphen does not find the zoom-out key "−".
    QList<ShortcutAction> command;
    // The expected list is built from the live bindings in allCases() order, so the test does not
    // depend on which defaults use Command.
    for (ShortcutAction action : ShortcutActions::allCases())
        if (r.center.binding(action).modifiers.contains(Shortcut::ModifierSet::command))
            command.append(action);
    EXPECT_EQ(ShortcutEditorModel::filteredActions("\u2318", r.center), command);
    // Requiring at least ten keeps the check above from passing when both lists are empty.
    EXPECT_GE(command.size(), 10);
    EXPECT_EQ(ShortcutEditorModel::filteredActions("space", r.center), QList<ShortcutAction> { ShortcutAction::playPause });
    EXPECT_FALSE(ShortcutEditorModel::filteredActions("-", r.center).contains(ShortcutAction::zoomOut));
}

TEST(ShortcutEditorModelTest, ResultTexts)
{
    EXPECT_EQ(ShortcutEditorModel::exportMessage(47, "Kestrune Pro Shortcuts.json"),
              "Saved 47 keyboard shortcuts to Kestrune Pro Shortcuts.json.");
    ShortcutCenter::ImportSummary summary;
    summary.appliedCount = 47;
    EXPECT_EQ(ShortcutEditorModel::importMessage(summary, "a.json"), "Applied 47 keyboard shortcuts from a.json.");
    summary.appliedCount = 45;
    summary.filledFromDefaults = { ShortcutAction::splitBlockAtPlayhead, ShortcutAction::zoomIn };
    summary.skippedActionIds = { "futureAction" };
    // Each section is separated by a blank line. Filled-in actions are named by their labels, and
    // skipped entries are named by their raw ids.
    EXPECT_EQ(ShortcutEditorModel::importMessage(summary, "a.json"),
              "Applied 45 keyboard shortcuts from a.json.\n\n"
              "2 newer action(s) were not in the file and kept their default: Split block at playhead, Zoom in.\n\n"
              "1 entr(y/ies) from a newer version were skipped: futureAction.");
    EXPECT_EQ(ShortcutEditorModel::icon(ShortcutCategory::zoomView), "plus.magnifyingglass");
}

TEST(MouseGestureReferenceTest, ThirtyTwoFixedRows)
{
    const QList<ShortcutRow>& rows = MouseGestureReference::rows();
    // The reference is a fixed table of 32 rows. The spot checks below pin its first and last rows
    // and the rows that use an en dash, an em dash or ⌘.
    ASSERT_EQ(rows.size(), 32);
    EXPECT_EQ(rows.first().keys, "J");
    EXPECT_EQ(rows.first().action, "Shuttle backward");
    EXPECT_EQ(rows[16].keys, "1\u20139, 0");
    EXPECT_EQ(rows[17].action, "Assign Keyword #11\u2013#20 to selection");
    EXPECT_TRUE(rows[12].action.contains("\u2014 drag up"));
    EXPECT_EQ(rows[13].action, "Select it (replaces selection) \u00b7 \u2318 + Click adds it to a keyword selection");
    EXPECT_EQ(rows.last().keys, "\u2318Z / \u2318\u21e7Z");
    EXPECT_EQ(rows.last().action, "Undo / redo");
}

// Merging scenes from the tab bar: every other visible scene is offered as a partner, and a merge
// leaves one tab in the place of the first merged one, holding the lines of both, active.
#include "selfchecks/offscreen/BlockEditorLayoutHarness.h"

#include "scripteditor/ScriptDocumentStore.h"
#include "views/scripteditor/SceneTabBar.h"

namespace {

// A store with the scenes' fixture lines in the given order, every scene a tab.
void fill(ScriptDocumentStore& store, const QList<std::pair<QString, int>>& scenes, const QString& active)
{
    // The lines are joined scene by scene in list order, and the expected tab orders below follow
    // this order.
    QList<DialogueKeyword> lines;
    for (const auto& [scene, count] : scenes)
        lines += BlockEditorLayoutHarness::makeKeywords(scene, count, false);
    store.setKeywords(lines);
    // This comes after setKeywords, so scenes() already holds the new lines' scenes; selecting
    // them all gives every scene a tab.
    store.setSelectedScenes(store.scenes());
    store.setActiveScene(active);
}

std::unique_ptr<OffscreenWindow> tabBarWindow(ScriptDocumentStore& store)
{
    // The tab bar sits on the harness backdrop in a 560 × 90 window. The 0.6 settle lets layout
    // and painting finish before the caller's first snapshot.
    auto window = std::make_unique<OffscreenWindow>(BlockEditorLayoutHarness::onBackdrop(new SceneTabBar(store)),
                                                    QSize(560, 90));
    OffscreenKit::settle(0.6);
    return window;
}

}

// Runs two tab-bar cases, each on its own store and window. Every snapshot and check is put before
// `&& ok`, so each one still runs after an earlier failure, and the result is true only if all of
// them passed.
bool BlockEditorLayoutHarness::sceneMergeTabBarScenario(const QString& outputDir)
{
    OffscreenKit& k = kit();
    const QString s8 = QStringLiteral("8");
    const QString s9 = QStringLiteral("9");
    const QString merged89 = QStringLiteral("8,9");

    ScriptDocumentStore a;
    // Scene 8 has three lines and scene 9 two, with 9 active, so the merged scene should hold 3 +
    // 2 = 5 lines.
    fill(a, {{s8, 3}, {s9, 2}}, s9);
    std::unique_ptr<OffscreenWindow> first = tabBarWindow(a);
    bool ok = k.snapshot(first->hostingView(), outputDir + QStringLiteral("/09_scene_merge_before.png"));
    ok = k.check(QStringLiteral("second tab offers the first as partner"), a.mergeTargets(s9) == QStringList{s8}) && ok;
    ok = k.check(QStringLiteral("first tab offers the second (no longer 'previous only')"),
                 a.mergeTargets(s8) == QStringList{s9}) && ok;
    // The tab bar shows the store directly, so the merge is made on the store; the settle then
    // lets the tab bar repaint before the after snapshot.
    const std::optional<QString> merged = a.mergeScene(s9, s8);
    OffscreenKit::settle(0.6);
    ok = k.snapshot(first->hostingView(), outputDir + QStringLiteral("/10_scene_merge_after.png")) && ok;
    ok = k.check(QStringLiteral("merged key is 8,9"), merged == merged89) && ok;
    ok = k.check(QStringLiteral("one tab left"), a.selectedScenes() == QStringList{merged89}) && ok;
    ok = k.check(QStringLiteral("merged tab holds all five lines"), a.linesForScene(merged89).size() == 5) && ok;
    ok = k.check(QStringLiteral("merged tab is the active one"), a.activeScene() == merged89) && ok;
    // The merge leaves one tab, so the merged scene has nothing to be merged with.
    ok = k.check(QStringLiteral("no partner left, so no menu"), a.mergeTargets(merged89).isEmpty()) && ok;

    ScriptDocumentStore b;
    // Scene "23" is made of the same characters as "2" and "3". The expected lists keep it as a
    // separate candidate both before and after scene 3 is merged.
    fill(b, {{QStringLiteral("1"), 2}, {QStringLiteral("2"), 2}, {QStringLiteral("3"), 2}, {QStringLiteral("23"), 1}},
         QStringLiteral("3"));
    std::unique_ptr<OffscreenWindow> second = tabBarWindow(b);
    ok = k.snapshot(second->hostingView(), outputDir + QStringLiteral("/15_scene_merge_picker_before.png")) && ok;
    ok = k.check(QStringLiteral("the active tab offers every OTHER visible scene, in tab order"),
                 b.mergeTargets(QStringLiteral("3")) == QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("23")})
        && ok;
    // The returned key is ignored; the checks below read the merged key "1,3" back from the store.
    b.mergeScene(QStringLiteral("3"), QStringLiteral("1"));
    OffscreenKit::settle(0.6);
    ok = k.snapshot(second->hostingView(), outputDir + QStringLiteral("/16_scene_merge_picker_after.png")) && ok;
    ok = k.check(QStringLiteral("merged tab took scene 1's slot, scene 2 untouched"),
                 b.selectedScenes() == QStringList{QStringLiteral("1,3"), QStringLiteral("2"), QStringLiteral("23")})
        && ok;
    // Scene 1's two lines plus scene 3's two.
    ok = k.check(QStringLiteral("merged tab holds both blocks"), b.linesForScene(QStringLiteral("1,3")).size() == 4) && ok;
    ok = k.check(QStringLiteral("candidates exclude the merged-away keys"),
                 b.mergeTargets(QStringLiteral("1,3")) == QStringList{QStringLiteral("2"), QStringLiteral("23")})
        && ok;

    // Both windows close before the stores, declared earlier, go out of scope.
    second->close();
    first->close();
    return ok;
}

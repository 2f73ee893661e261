// The block editor's staged edits against re-parses and outside changes: the editor works on its
// session's copy of the lines, and only Apply writes them into the application state.
#include "selfchecks/offscreen/BlockEditorLayoutHarness.h"

#include "core/Log.h"
#include "model/AppState.h"
#include "scripteditor/ScriptEditingSession.h"
#include "selfchecks/HarnessText.h"
#include "views/scripteditor/ScriptEditorPanel.h"

#include <QPlainTextEdit>
#include <QSet>

namespace {

// The first fixture line's text, "Kurze Zeile 1.", with the typed "ZZZ" at its end. It is built
// once, as a function-local static.
const QString& stagedText()
{
    static const QString text = QStringLiteral("Kurze Zeile 1.ZZZ");
    return text;
}

// A new application state holding scene "12" with three lines.
std::unique_ptr<AppState> startState()
{
    auto state = std::make_unique<AppState>();
    state->setKeywords(BlockEditorLayoutHarness::makeKeywords(QStringLiteral("12"), 3, false));
    return state;
}

// The block editor panel on the state, 360 points high, in a 620 by 420 window, settled.
std::unique_ptr<OffscreenWindow> panelWindow(AppState& state, ScriptEditingSession* external = nullptr)
{
    // The external session is set before the window is built and settled, so the panel's first
    // layout already uses it.
    auto* panel = new ScriptEditorPanel(state);
    if (external)
        panel->setExternalSession(external);
    panel->setFixedHeight(360);
    auto window = std::make_unique<OffscreenWindow>(BlockEditorLayoutHarness::onBackdrop(panel), QSize(620, 420));
    OffscreenKit::settle(0.6);
    return window;
}

// A re-parse as the application runs one: busy, the new lines, not busy.
void playReparse(AppState& state, const QList<DialogueKeyword>& lines)
{
    // The 0.3 settle between busy and the new lines lets the panel see the busy state before the
    // keywords change.
    state.setIsProcessing(true);
    OffscreenKit::settle(0.3);
    state.setKeywords(lines);
    state.setIsProcessing(false);
    OffscreenKit::settle(0.6);
}

// Scene 12's three lines again plus a new scene 13 with two lines: five in all.
QList<DialogueKeyword> freshReparse()
{
    return BlockEditorLayoutHarness::makeKeywords(QStringLiteral("12"), 3, false)
        + BlockEditorLayoutHarness::makeKeywords(QStringLiteral("13"), 2, false);
}

// "ZZZ" at the end of the first dialogue field; false (with the FAIL line) when there is none.
bool stageEditInFirstField(QWidget* root)
{
    const QList<QPlainTextEdit*> views = BlockEditorLayoutHarness::textViews(root);
    if (views.isEmpty()) {
        printStdout(QStringLiteral("[Harness] FAIL: no dialogue text view found"));
        return false;
    }
    QPlainTextEdit* field = views.first();
    // The field's whole current text is passed as the text to find, so the typing lands in this
    // first field.
    return BlockEditorLayoutHarness::typeIntoDialogue(root, field->toPlainText(), QStringLiteral("ZZZ"));
}

// An outside change that keeps every line: the last line is deselected in place.
bool deselectLastLine(AppState& state)
{
    // False only when there are no lines. An id with no stored entry still returns true, with
    // nothing changed.
    if (state.keywordOrder().isEmpty())
        return false;
    const QUuid last = state.keywordOrder().last();
    if (const auto it = state.keywordStore().constFind(last); it != state.keywordStore().constEnd()) {
        // A copy is changed and stored back under the same id, so the line count and order stay
        // the same.
        DialogueKeyword line = *it;
        line.isSelected = false;
        state.storeKeyword(line);
    }
    return true;
}

bool anyDialogue(const QList<DialogueKeyword>& lines, const std::function<bool(const QString&)>& test)
{
    return std::any_of(lines.begin(), lines.end(), [&](const DialogueKeyword& line) { return test(line.dialogue); });
}

bool anyFieldReads(QWidget* root, const QString& text)
{
    const QList<QPlainTextEdit*> views = BlockEditorLayoutHarness::textViews(root);
    return std::any_of(views.begin(), views.end(), [&](const QPlainTextEdit* view) { return view->toPlainText() == text; });
}

}

// The scenes printed are those of the re-parsed lines as built here, not read back from the state.
// Lines with no scene number are skipped.
bool BlockEditorLayoutHarness::sceneTabRefreshScenario(const QString& outputDir)
{
    const std::unique_ptr<AppState> state = startState();
    const std::unique_ptr<OffscreenWindow> window = panelWindow(*state);
    bool ok = kit().snapshot(window->hostingView(), outputDir + QStringLiteral("/03_before_add_scene.png"));
    const QList<DialogueKeyword> reparsed = freshReparse();
    playReparse(*state, reparsed);
    ok = kit().snapshot(window->hostingView(), outputDir + QStringLiteral("/04_after_add_scene.png")) && ok;

    QSet<QString> scenes;
    for (const DialogueKeyword& line : reparsed) {
        if (line.sceneNumber)
            scenes.insert(*line.sceneNumber);
    }
    printStdout(QStringLiteral("[Harness] appState scenes after re-parse: ") + HarnessText::set(scenes));
    return ok;
}

bool BlockEditorLayoutHarness::sceneTabRefreshWithStagedEditScenario(const QString& outputDir)
{
    const std::unique_ptr<AppState> state = startState();
    const std::unique_ptr<OffscreenWindow> window = panelWindow(*state);
    // Without a field to type into, the scenario fails before taking any snapshot.
    if (!stageEditInFirstField(window->hostingView()))
        return false;
    bool ok = kit().snapshot(window->hostingView(), outputDir + QStringLiteral("/05_staged_edit.png"));
    playReparse(*state, freshReparse());
    ok = kit().snapshot(window->hostingView(), outputDir + QStringLiteral("/06_staged_edit_after_add_scene.png")) && ok;
    return ok;
}

bool BlockEditorLayoutHarness::inPlaceChangeKeepsStagedEditsScenario(const QString& outputDir)
{
    const std::unique_ptr<AppState> state = startState();
    const std::unique_ptr<OffscreenWindow> window = panelWindow(*state);
    if (!stageEditInFirstField(window->hostingView()))
        return false;
    // The return value is ignored; the three fixture lines make it true.
    deselectLastLine(*state);
    OffscreenKit::settle(0.6);
    return kit().snapshot(window->hostingView(), outputDir + QStringLiteral("/08_inplace_change_keeps_staged.png"));
}

bool BlockEditorLayoutHarness::reconciledReparseWithStagedEditScenario(const QString& outputDir)
{
    const std::unique_ptr<AppState> state = startState();
    ScriptEditingSession session;
    // The session is owned here and passed to the panel, so the checks can read its store and call
    // apply on it.
    const std::unique_ptr<OffscreenWindow> window = panelWindow(*state, &session);
    QWidget* root = window->hostingView();
    if (!typeIntoDialogue(root, QStringLiteral("Kurze Zeile 1."), QStringLiteral("ZZZ")))
        return false;

    const auto endsStaged = [](const QString& dialogue) { return dialogue.endsWith(QStringLiteral("ZZZ")); };
    const auto isStaged = [](const QString& dialogue) { return dialogue == stagedText(); };
    // endsStaged is looser than isStaged: no state line may end in "ZZZ" at all before Apply.
    bool ok = kit().check(QStringLiteral("the edit is staged, not yet in AppState"), !anyDialogue(state->keywords(), endsStaged));

    // The re-parse is built from the state's lines, which still lack the edit, plus two new
    // scene-13 lines: 3 + 2 = 5, the count checked after Apply.
    playReparse(*state, state->keywords() + makeKeywords(QStringLiteral("13"), 2, false));
    ok = kit().snapshot(root, outputDir + QStringLiteral("/17_reconciled_reparse_staged_edit.png")) && ok;

    ok = kit().check(QStringLiteral("the newly selected scene got a tab"),
                     session.store().scenes().contains(QStringLiteral("13"))) && ok;
    ok = kit().check(QStringLiteral("the staged edit survived the re-parse"),
                     anyDialogue(session.store().keywords(), isStaged)) && ok;
    ok = kit().check(QStringLiteral("…and is still on screen"), anyFieldReads(root, stagedText())) && ok;

    // A conflict records a failed check and returns at once, skipping the later checks.
    const ScriptEditingSession::ApplyOutcome outcome = session.apply();
    if (outcome.isConflict()) {
        kit().check(QStringLiteral("Apply after the re-parse is not a Discard-only dead end"), false);
        return false;
    }
    ok = kit().check(QStringLiteral("Apply after the re-parse writes the staged edit through"),
                     anyDialogue(state->keywords(), isStaged)) && ok;
    ok = kit().check(QStringLiteral("…and the added scene is still there"), state->keywords().size() == 5) && ok;
    return ok;
}

// Switching the script lines between the block editor and the classic list hands the work over:
// leaving the block editor applies its staged edits (a conflict keeps them staged), and the block
// editor shows on return what the classic list changed meanwhile.
#include "selfchecks/offscreen/BlockEditorLayoutHarness.h"

#include "core/UserDefaults.h"
#include "model/AppState.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "selfchecks/PinnedSettings.h"
#include "views/scriptintake/EditorModeToggle.h"
#include "views/scriptintake/ScriptKeywordsPanel.h"
#include "views/scripteditor/ScriptEditorPanel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The host of the list panel, as the script screen is in the application: it owns the screen
// state (with the block editor's editing session) for its whole life, across every mode switch.
class KeywordsPanelHarness : public QWidget {
public:
    explicit KeywordsPanelHarness(AppState& appState)
        : m_screen(appState)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_panel = new ScriptKeywordsPanel(appState, m_screen, this);
        column->addWidget(m_panel);
        setFixedHeight(460);
    }
    // The panel goes before the screen state it works on.
    ~KeywordsPanelHarness() override { delete m_panel; }

private:
    ScriptParsingScreen m_screen;
    ScriptKeywordsPanel* m_panel = nullptr;
};

const QString& stagedText()
{
    static const QString text = QStringLiteral("Kurze Zeile 1.ZZZ");
    return text;
}

std::unique_ptr<AppState> fixtureState()
{
    auto state = std::make_unique<AppState>();
    state->setKeywords(BlockEditorLayoutHarness::makeKeywords(QStringLiteral("12"), 3, false));
    return state;
}

std::unique_ptr<OffscreenWindow> hostWindow(AppState& state)
{
    auto window = std::make_unique<OffscreenWindow>(BlockEditorLayoutHarness::onBackdrop(new KeywordsPanelHarness(state)),
                                                    QSize(660, 520));
    OffscreenKit::settle(0.6);
    return window;
}

bool anyDialogueEndsStaged(const AppState& state)
{
    const QList<DialogueKeyword> lines = state.keywords();
    return std::any_of(lines.begin(), lines.end(),
                       [](const DialogueKeyword& line) { return line.dialogue.endsWith(QStringLiteral("ZZZ")); });
}

bool anyDialogueIs(const AppState& state, const QString& text)
{
    const QList<DialogueKeyword> lines = state.keywords();
    return std::any_of(lines.begin(), lines.end(), [&](const DialogueKeyword& line) { return line.dialogue == text; });
}

bool anyFieldReads(QWidget* root, const QString& text)
{
    const QList<QPlainTextEdit*> views = BlockEditorLayoutHarness::textViews(root);
    return std::any_of(views.begin(), views.end(), [&](const QPlainTextEdit* view) { return view->toPlainText() == text; });
}

// Writes one stored line back under its id after the change (the order's first or last line).
bool changeStoredLine(AppState& state, bool last, const std::function<void(DialogueKeyword&)>& change)
{
    if (state.keywordOrder().isEmpty())
        return false;
    const QUuid id = last ? state.keywordOrder().last() : state.keywordOrder().first();
    if (const auto it = state.keywordStore().constFind(id); it != state.keywordStore().constEnd()) {
        DialogueKeyword line = *it;
        change(line);
        state.storeKeyword(line);
    }
    return true;
}

}

void BlockEditorLayoutHarness::setEditorMode(bool blockEditor)
{
    UserDefaults::shared().set(EditorModeToggle::settingsKey(), blockEditor);
    OffscreenKit::settle(0.8);
}

bool BlockEditorLayoutHarness::editorModeToggleScenarios(const QString& outputDir)
{
    // The stored choice is the same after the run as before it (removed again when it was
    // absent), on every path.
    const QString key = EditorModeToggle::settingsKey();
    const PinnedSettings restore({{key, UserDefaults::shared().value(key)}});
    bool ok = toggleAwayLandsStagedEditScenario(outputDir);
    ok = classicListEditReachesBlockEditorScenario(outputDir) && ok;
    ok = toggleAwayKeepsWorkOnConflictScenario(outputDir) && ok;
    return ok;
}

bool BlockEditorLayoutHarness::toggleAwayLandsStagedEditScenario(const QString& outputDir)
{
    const std::unique_ptr<AppState> state = fixtureState();
    setEditorMode(true);
    const std::unique_ptr<OffscreenWindow> window = hostWindow(*state);
    QWidget* root = window->hostingView();
    if (!typeIntoDialogue(root, QStringLiteral("Kurze Zeile 1."), QStringLiteral("ZZZ")))
        return false;
    bool ok = kit().snapshot(root, outputDir + QStringLiteral("/10_toggle_staged_edit.png"));
    ok = kit().check(QStringLiteral("staged edit is NOT in AppState before the switch"), !anyDialogueEndsStaged(*state)) && ok;

    setEditorMode(false);
    ok = kit().snapshot(root, outputDir + QStringLiteral("/11_toggle_classic_list.png")) && ok;
    ok = kit().check(QStringLiteral("switching to Classic List applied the staged edit into AppState"),
                     anyDialogueIs(*state, stagedText())) && ok;
    ok = kit().check(QStringLiteral("nothing else in the script changed"), state->keywords().size() == 3) && ok;

    setEditorMode(true);
    ok = kit().snapshot(root, outputDir + QStringLiteral("/12_toggle_back_to_block.png")) && ok;
    ok = kit().check(QStringLiteral("the edit is still shown in the Block Editor after switching back"),
                     anyFieldReads(root, stagedText())) && ok;
    return ok;
}

bool BlockEditorLayoutHarness::classicListEditReachesBlockEditorScenario(const QString& outputDir)
{
    const std::unique_ptr<AppState> state = fixtureState();
    setEditorMode(true);
    const std::unique_ptr<OffscreenWindow> window = hostWindow(*state);
    QWidget* root = window->hostingView();
    setEditorMode(false);
    const QString edited = QStringLiteral("KLASSIK-EDIT");
    if (!changeStoredLine(*state, false, [&](DialogueKeyword& line) { line.dialogue = edited; }))
        return false;
    OffscreenKit::settle(0.4);

    setEditorMode(true);
    bool ok = kit().snapshot(root, outputDir + QStringLiteral("/13_classic_edit_in_block.png"));
    ok = kit().check(QStringLiteral("a Classic List edit made while the Block Editor was gone shows up on return"),
                     anyFieldReads(root, edited)) && ok;
    return ok;
}

bool BlockEditorLayoutHarness::toggleAwayKeepsWorkOnConflictScenario(const QString& outputDir)
{
    const std::unique_ptr<AppState> state = fixtureState();
    setEditorMode(true);
    const std::unique_ptr<OffscreenWindow> window = hostWindow(*state);
    QWidget* root = window->hostingView();
    if (!typeIntoDialogue(root, QStringLiteral("Kurze Zeile 1."), QStringLiteral("ZZZ")))
        return false;
    // A change elsewhere: every line stays, the last one is deselected.
    if (!changeStoredLine(*state, true, [](DialogueKeyword& line) { line.isSelected = false; }))
        return false;
    OffscreenKit::settle(0.4);

    setEditorMode(false);
    bool ok = kit().check(QStringLiteral("a conflicting auto-apply wrote nothing"), !anyDialogueEndsStaged(*state));
    setEditorMode(true);
    ok = kit().snapshot(root, outputDir + QStringLiteral("/14_conflict_keeps_staged.png")) && ok;
    ok = kit().check(QStringLiteral("the staged edit survived the round trip even though it could not be applied"),
                     anyFieldReads(root, stagedText())) && ok;
    return ok;
}

// Fix 2 of the cross-fix review: an edit in session A's timeline, a switch to session B and Cmd-Z,
// with the keywords page rendered so that the editor reloads through the page's own handlers.
// An undo step registered while A was loaded must not survive the switch, and should one
// survive, undoing it must not write A's blocks into B's clip; the edit itself reaches A's
// canonical store at once and survives the round trip.
#include "selfchecks/offscreen/AdversarialReviewSections.h"

#include "selfchecks/offscreen/FixtureSessions.h"
#include "selfchecks/offscreen/KeywordsPageWindow.h"
#include "selfchecks/offscreen/OffscreenKit.h"

#include "core/UndoManager.h"
#include "editor/EditorState.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/KeywordPlacement.h"
#include "model/AppState.h"
#include "selfchecks/HarnessText.h"
#include "sessions/SessionManager.h"

#include <QSet>
#include <algorithm>

namespace AdversarialReview {

namespace {

// First clips of the two fixture sessions, used as keys into the state's timeline edits.
const QString clipA0 = QStringLiteral("AAA-1-1 Cam A");
const QString clipB0 = QStringLiteral("BBB-1-1 Cam A");

// The blocks stored for a clip; none without an entry.
std::optional<QList<EditorKeyword>> storedBlocks(const AppState& state, const QString& clip)
{
    const auto it = state.timelineEdits().constFind(clip);
    // nullopt tells a clip with no entry apart from one whose entry holds an empty block list.
    if (it == state.timelineEdits().cend())
        return std::nullopt;
    return it->keywords;
}

void editSwitchUndo(const QString& outputDir, SessionManager& sessions, FixtureSessions& fixtures)
{
    // B is written only when A was; a failure in either ends the section with one failed check,
    // and the caller deletes whatever was written.
    const std::optional<QUuid> a = fixtures.write(QStringLiteral("Adv A"), QStringLiteral("AAA"), 3);
    const std::optional<QUuid> b = a ? fixtures.write(QStringLiteral("Adv B"), QStringLiteral("BBB"), 3) : std::nullopt;
    if (!a || !b) {
        check(false, QStringLiteral("2 could not write fixture sessions"));
        return;
    }
    const QStringList clipsA = FixtureSessions::clipNames(QStringLiteral("AAA"));
    const QStringList clipsB = FixtureSessions::clipNames(QStringLiteral("BBB"));

    AppState state;
    EditorState editor;
    UndoManager undo;
    // With grouping by event off, undo steps are grouped only by the explicit begin and end calls
    // around the drag below.
    undo.setGroupsByEvent(false);
    state.setWindowUndoManager(&undo);
    // No current session before the load, so A is loaded as the first session.
    sessions.setCurrentSessionId(std::nullopt);
    sessions.load(*a, state);
    // Each settle lets queued work run for the given seconds; the window is built only after A is
    // loaded.
    OffscreenKit::settle(0.4);
    check(state.windowUndoManager() == &undo, QStringLiteral("2 undo manager survives session load"));

    KeywordsPageWindow window(state, editor, sessions);
    OffscreenKit::settle(0.6);
    OffscreenKit::settle(1.0);
    check(editor.clipNames() == clipsA,
          QStringLiteral("2 launch: A's clips (") + HarnessText::list(editor.clipNames()) + QLatin1Char(')'));
    check(editor.keywords().size() == 1, QStringLiteral("2 launch: A clip 0 has 1 keyword"));

    // A's line ids, taken before the switch, later identify A's keywords if they turn up in B's
    // store.
    QSet<QUuid> lineIdsOfA;
    for (const DialogueKeyword& line : state.keywords())
        lineIdsOfA.insert(line.id);

    undo.beginUndoGrouping();
    KeywordPlacement::addKeywordByDrag(editor, 5, 8);
    undo.endUndoGrouping();
    // Both 2 (a block added) and 1 are accepted as a drag that ran; the stored list must then
    // match whichever count it is.
    const qsizetype edited = editor.keywords().size();
    check(edited == 2 || edited == 1, QStringLiteral("2 drag ran (keywords now %1)").arg(edited));
    const std::optional<QList<EditorKeyword>> committed = storedBlocks(state, clipA0);
    check(committed && committed->size() == edited, QStringLiteral("2 edit committed into A's canonical store"));
    check(undo.canUndo(), QStringLiteral("2 undo stack has the edit"));

    FixtureSessions::switchTo(state, sessions, *b);
    OffscreenKit::settle(1.2);
    check(editor.clipNames() == clipsB,
          QStringLiteral("2 switch: B's clips (") + HarnessText::list(editor.clipNames()) + QLatin1Char(')'));
    // Sorted only so the failure text lists keys in a stable order.
    QStringList keys = state.timelineEdits().keys();
    std::sort(keys.begin(), keys.end());
    check(std::all_of(keys.cbegin(), keys.cend(), [](const QString& key) { return key.startsWith(QStringLiteral("BBB")); }),
          QStringLiteral("2 switch: only BBB keys in store (") + HarnessText::list(keys) + QLatin1Char(')'));
    const std::optional<QList<EditorKeyword>> storedB = storedBlocks(state, clipB0);
    check(storedB && storedB->size() == 1, QStringLiteral("2 switch: B clip 0 still has its 1 keyword"));
    const bool canUndo = undo.canUndo();
    check(!canUndo, QStringLiteral("2 EXPECTATION: undo stack is cleared by a session switch (canUndo=")
                        + (canUndo ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')'));

    kit().snapshot(window.hostingView(), outputDir + QStringLiteral("/adv_after_switch_B.png"));

    // Only when an undo step outlived the switch: perform it in B and count B's blocks that point
    // at A's line ids.
    if (undo.canUndo()) {
        EditGate::performUndo(editor);
        OffscreenKit::settle(0.3);
        const QList<EditorKeyword> blocksB = storedBlocks(state, clipB0).value_or(QList<EditorKeyword>());
        const qsizetype leaked = std::count_if(blocksB.cbegin(), blocksB.cend(),
                                               [&](const EditorKeyword& block) { return lineIdsOfA.contains(block.keywordId); });
        note(QStringLiteral("after ⌘Z in B: editor.keywords=%1, B clip0 store=%2, A-ids in B store=%3")
                 .arg(editor.keywords().size())
                 .arg(blocksB.size())
                 .arg(leaked));
        check(leaked == 0,
              QStringLiteral("2 EXPECTATION: ⌘Z after a switch does not write session A's keywords into session B's clip (leaked %1)")
                  .arg(leaked));
        // Each block left in B's clip must name a keyword present in the state's keyword store.
        check(std::all_of(blocksB.cbegin(), blocksB.cend(),
                          [&](const EditorKeyword& block) { return state.keywordStore().contains(block.keywordId); }),
              QStringLiteral("2 EXPECTATION: every keyword in B's store resolves in B's keywordStore"));
    }

    // Back to A: its edit must still be in the store and in the editor, with the same count as
    // right after the drag.
    FixtureSessions::switchTo(state, sessions, *a);
    OffscreenKit::settle(1.2);
    check(editor.clipNames() == clipsA, QStringLiteral("2 back: A's clips"));
    const std::optional<QList<EditorKeyword>> back = storedBlocks(state, clipA0);
    check(back && back->size() == edited, QStringLiteral("2 back: A's edit survived the round trip (%1 vs %2)")
                                              .arg(back ? back->size() : qsizetype(-1))
                                              .arg(edited));
    check(editor.keywords().size() == edited,
          QStringLiteral("2 back: editor shows the edited clip (%1)").arg(editor.keywords().size()));
    window.close();
}

}

void fix2_editThenSwitchThenUndo(const QString& outputDir, SessionManager& sessions)
{
    // Any session already in the sessions root stops the section before it writes anything, so
    // deleting afterwards can only touch its own sessions.
    const int existing = FixtureSessions::sessionsInRoot(sessions);
    if (existing > 0) {
        check(false, QStringLiteral("2 refusing to run — %1 pre-existing sessions in ").arg(existing) + sessions.sessionsDir()
                         + QStringLiteral("; use a throwaway KESTRUNE_HOME"));
        return;
    }
    // From here on every way out deletes the sessions this section wrote, and only those.
    FixtureSessions fixtures(sessions);
    // editSwitchUndo's early return on a failed write still comes back here, so deleteWritten runs
    // on every path.
    editSwitchUndo(outputDir, sessions, fixtures);
    fixtures.deleteWritten();
}

}

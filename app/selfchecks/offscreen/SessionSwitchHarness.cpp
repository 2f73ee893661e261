/*
 * Drives the keywords page through session switches offscreen and checks that the timeline editor
 * follows the session store each time. run refuses to start when the store's root already holds
 * sessions; otherwise it runs both scenarios against one OffscreenKit, one FixtureSessions writer
 * and the same SessionManager, then deletes the fixtures it wrote. Each scenario writes its own
 * pair of fixture sessions, loads the first into a fresh AppState, mounts a KeywordsPageWindow on
 * it and switches with Run::switchTo. Between steps it checks clip names, phase, tile flag and
 * timeline-edit keys, and saves PNG snapshots. Panel reports only print and never change a
 * verdict.
 */
#include "selfchecks/offscreen/SessionSwitchHarness.h"

#include "selfchecks/offscreen/FixtureSessions.h"
#include "selfchecks/offscreen/KeywordsPageWindow.h"
#include "selfchecks/offscreen/OffscreenKit.h"

#include "core/Log.h"
#include "editor/EditorState.h"
#include "model/AppState.h"
#include "model/WorkflowPhase.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/offscreen/ScopedAppAppearance.h"
#include "sessions/SessionManager.h"

#include <QWidget>
#include <algorithm>

namespace {

const QString tag = QStringLiteral("[SwitchHarness]");

// The kit prints with this harness's tag, and its check lines lead with the tag plus one space.
OffscreenKit::Voice voice()
{
    OffscreenKit::Voice v;
    v.tag = tag;
    v.checkLead = tag + QLatin1Char(' ');
    v.probeTag = tag;
    v.snapshotWording = OffscreenKit::SnapshotWording::combined;
    return v;
}

void say(const QString& text)
{
    printStdout(tag + QLatin1Char(' ') + text);
}

// Short id for the log: the UUID without braces, uppercased and cut to its first 8 characters, so
// "1b4e28ba-2fa1-…" prints as "1B4E28BA".
QString idPrefix(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

// Sorted so the printed key list has a stable order from run to run.
QStringList sortedKeys(const AppState& state)
{
    QStringList keys = state.timelineEdits().keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// What one scenario shares between its steps: the kit, the session store and the fixture writer.
struct Run {
    // Run holds references only, so the kit, store and fixture writer must outlive it; run()
    // declares them as locals before it builds the Run.
    OffscreenKit& kit;
    SessionManager& sessions;
    FixtureSessions& fixtures;
    QString outputDir;

    bool check(const QString& label, bool condition) { return kit.check(label, condition); }

    bool snapshot(QWidget* view, const QString& file)
    {
        return kit.snapshot(view, outputDir + QLatin1Char('/') + file);
    }

    // One line on the clip-groups column: its colour against the video area's. Information only.
    void reportPanel(QWidget* view, const QString& label)
    {
        // Without a bitmap the line says so and returns, and the scenario goes on.
        const std::optional<Bitmap> bitmap = kit.bitmap(view);
        if (!bitmap) {
            say(QStringLiteral("panel ") + label + QStringLiteral(": no bitmap"));
            return;
        }
        // One pixel inside the leading clip-groups column and one in the video area, both at y
        // 120. Identical colours mean the column is painted like the video area, so no panel is
        // visible.
        const ColorSample leading = bitmap->rgb(24, 120);
        const ColorSample video = bitmap->rgb(700, 120);
        const QString verdict = leading == video ? QStringLiteral("NO PANEL (column reads as video area)")
                                                 : QStringLiteral("panel present");
        say(QStringLiteral("panel ") + label + QStringLiteral(": leadingColumn=rgb") + leading.tripleText()
            + QStringLiteral(" videoArea=rgb") + video.tripleText() + QStringLiteral(" → ") + verdict);
    }

    // The sessions sidebar's switch, then time for the page to reload.
    void switchTo(AppState& state, const QUuid& target, double settleSeconds)
    {
        // The settle gives the event loop time to let the page reload before the caller reads the
        // editor.
        FixtureSessions::switchTo(state, sessions, target);
        OffscreenKit::settle(settleSeconds);
    }
};

bool switchBetweenTwoSessionsScenario(Run& run)
{
    // B is written only when A was, so a failed first write leaves both unset and the scenario
    // fails before it touches a window.
    const std::optional<QUuid> a = run.fixtures.write(QStringLiteral("Harness A"), QStringLiteral("AAA"), 1);
    const std::optional<QUuid> b = a ? run.fixtures.write(QStringLiteral("Harness B"), QStringLiteral("BBB"), 1) : std::nullopt;
    if (!a || !b) {
        say(QStringLiteral("FAIL: could not write the two fixture sessions"));
        return false;
    }
    say(QStringLiteral("fixture sessions: A=") + idPrefix(*a) + QStringLiteral(" B=") + idPrefix(*b));
    // The clip lists the editor must hold, compared in order with editor.clipNames().
    const QStringList clipsA = FixtureSessions::clipNames(QStringLiteral("AAA"));
    const QStringList clipsB = FixtureSessions::clipNames(QStringLiteral("BBB"));

    AppState state;
    EditorState editor;
    // The shared SessionManager keeps its current session from an earlier scenario, which ends on
    // A. Clearing it makes the load of A start with no session current.
    run.sessions.setCurrentSessionId(std::nullopt);
    run.sessions.load(*a, state);
    OffscreenKit::settle(0.4);

    // The window is built only after the load, so the page mounts on A's state. The settles give
    // it time to lay out and fill the editor.
    KeywordsPageWindow window(state, editor, run.sessions);
    OffscreenKit::settle(0.6);
    OffscreenKit::settle(1.0);

    bool ok = true;
    ok &= run.check(QStringLiteral("launch: phase restored to Keywords"), state.currentPhase() == WorkflowPhase::keywords);
    ok &= run.check(QStringLiteral("launch: editor holds session A's 2 clips (got ") + HarnessText::list(editor.clipNames())
                        + QLatin1Char(')'),
                    editor.clipNames() == clipsA);
    ok &= run.check(QStringLiteral("launch: Clip Groups tile flag is on"), state.showClipGroupsTile());
    ok &= run.snapshot(window.hostingView(), QStringLiteral("01_session_A_after_launch.png"));
    run.reportPanel(window.hostingView(), QStringLiteral("after launch (A)"));

    // 1.2 seconds lets the reload finish before the checks read phase, clips, tile flag and the
    // activeEditor pointer.
    run.switchTo(state, *b, 1.2);
    ok &= run.check(QStringLiteral("switch A→B: phase is still Keywords (page stayed mounted)"),
                    state.currentPhase() == WorkflowPhase::keywords);
    ok &= run.check(QStringLiteral("switch A→B: editor holds session B's clips, not an empty list (got ")
                        + HarnessText::list(editor.clipNames()) + QLatin1Char(')'),
                    editor.clipNames() == clipsB);
    ok &= run.check(QStringLiteral("switch A→B: Clip Groups tile flag untouched"), state.showClipGroupsTile());
    ok &= run.check(QStringLiteral("switch A→B: activeEditor back-reference survived"), state.activeEditor() == &editor);
    // Every key of the state's timeline edits must start with B's clip prefix "BBB"; a key
    // starting "AAA" would mean A's edits survived the switch.
    const QStringList keys = sortedKeys(state);
    const QString leakLabel = QStringLiteral("switch A→B: no session-A clip leaked into session B's canonical store (got ")
                              + HarnessText::list(keys) + QLatin1Char(')');
    if (keys.isEmpty()) {
        // B's session holds blocks on both clips: an empty store means the load brought nothing
        // in, and the leak check would pass on nothing.
        say(QStringLiteral("NOT RUN — ") + leakLabel + QStringLiteral(": session B's stored blocks are missing"));
        ok = false;
    } else {
        ok &= run.check(leakLabel, std::all_of(keys.cbegin(), keys.cend(), [](const QString& key) {
            return key.startsWith(QStringLiteral("BBB"));
        }));
    }
    ok &= run.snapshot(window.hostingView(), QStringLiteral("02_session_B_after_switch.png"));
    run.reportPanel(window.hostingView(), QStringLiteral("after switch (B)"));

    // Two presses of the header's show/hide button of the clip groups.
    state.setShowClipGroupsTile(false);
    // Settling between the two calls lets the page react to each flag change separately, as two
    // real presses would.
    OffscreenKit::settle(0.3);
    state.setShowClipGroupsTile(true);
    OffscreenKit::settle(0.6);
    ok &= run.snapshot(window.hostingView(), QStringLiteral("03_session_B_after_toggle.png"));
    run.reportPanel(window.hostingView(), QStringLiteral("after toggling the header button (B)"));

    // Switching back proves the editor reloads A's clips after holding B's, not only on the first
    // switch.
    run.switchTo(state, *a, 1.2);
    ok &= run.check(QStringLiteral("switch B→A: editor holds session A's clips again (got ") + HarnessText::list(editor.clipNames())
                        + QLatin1Char(')'),
                    editor.clipNames() == clipsA);
    ok &= run.snapshot(window.hostingView(), QStringLiteral("04_session_A_after_switch_back.png"));
    run.reportPanel(window.hostingView(), QStringLiteral("after switching back (A)"));

    window.close();
    return ok;
}

bool switchWhileTimelineIsOffScreenScenario(Run& run)
{
    // Prefixes of their own keep these clips apart from the first scenario's fixtures, which are
    // still in the root until deleteWritten.
    const std::optional<QUuid> a = run.fixtures.write(QStringLiteral("Harness A2"), QStringLiteral("CCC"), 1);
    const std::optional<QUuid> b = a ? run.fixtures.write(QStringLiteral("Harness B2"), QStringLiteral("DDD"), 1) : std::nullopt;
    if (!a || !b) {
        say(QStringLiteral("FAIL: could not write the offscreen-scenario fixtures"));
        return false;
    }

    AppState state;
    EditorState editor;
    // Same reset as in the first scenario: the previous scenario left its last session current.
    run.sessions.setCurrentSessionId(std::nullopt);
    run.sessions.load(*a, state);
    OffscreenKit::settle(0.4);

    KeywordsPageWindow window(state, editor, run.sessions);
    OffscreenKit::settle(1.0);

    bool ok = true;
    ok &= run.check(QStringLiteral("offscreen: starts on session A's clips (got ") + HarnessText::list(editor.clipNames())
                        + QLatin1Char(')'),
                    editor.clipNames() == FixtureSessions::clipNames(QStringLiteral("CCC")));

    // The user leaves the keywords phase: the page goes, its editor commits and lets go.
    window.showPlaceholder();
    OffscreenKit::settle(0.6);
    // The switch to B happens while only the placeholder is shown. The check after showPage tells
    // whether the returning page reads B's clips or stale ones from A.
    run.switchTo(state, *b, 0.8);
    window.showPage();
    OffscreenKit::settle(1.2);

    ok &= run.check(QStringLiteral("offscreen: returning to the Keywords page shows session B's clips (got ")
                        + HarnessText::list(editor.clipNames()) + QLatin1Char(')'),
                    editor.clipNames() == FixtureSessions::clipNames(QStringLiteral("DDD")));
    ok &= run.snapshot(window.hostingView(), QStringLiteral("05_offscreen_switch_return.png"));
    run.reportPanel(window.hostingView(), QStringLiteral("returning after an offscreen switch (B)"));

    window.close();
    return ok;
}

}

namespace SessionSwitchHarness {

bool run(const QString& outputDir)
{
    // The session store is bound to the home the process was started in before the private
    // home takes over: that root is the one the user pointed at a throwaway folder, and the one
    // the refusal protects. Settings and scratch files go to the private home.
    SessionManager& sessions = SessionManager::shared();
    // The private home and the appearance scope last for the whole run and are released on return,
    // after the store was already bound to the start-up home.
    const PrivateHome home;
    const ScopedAppAppearance look;
    return run(outputDir, sessions);
}

bool run(const QString& outputDir, SessionManager& sessions)
{
    say(QStringLiteral("start -> ") + outputDir);
    OffscreenKit::prepareOutputFolder(outputDir);
    OffscreenKit::setActivationPolicyProhibited();
    say(QStringLiteral("sessions dir = ") + sessions.sessionsDir());

    // Counted before anything is written. Any count above zero returns false with nothing written,
    // snapshotted or deleted.
    const int existing = FixtureSessions::sessionsInRoot(sessions);
    if (existing > 0) {
        say(QStringLiteral("FAIL: refusing to run — %1 pre-existing session(s) in ").arg(existing) + sessions.sessionsDir()
            + QLatin1Char('.'));
        say(QStringLiteral("      Re-launch with a throwaway KESTRUNE_HOME so this cannot touch real sessions."));
        return false;
    }

    OffscreenKit kit(voice());
    FixtureSessions fixtures(sessions);
    Run run {kit, sessions, fixtures, outputDir};
    // Both scenarios always run, because each result is kept apart. They are combined only after
    // deleteWritten, so fixtures from either scenario are removed even when one fails.
    const bool first = switchBetweenTwoSessionsScenario(run);
    const bool second = switchWhileTimelineIsOffScreenScenario(run);
    // Removes only the sessions this FixtureSessions wrote, leaving anything else in the root
    // alone.
    fixtures.deleteWritten();
    return first && second;
}

}

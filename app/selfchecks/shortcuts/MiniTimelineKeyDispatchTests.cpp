/*
 * Checks how the mini-timeline key dispatcher turns a key press into an Outcome against a scratch
 * shortcut center. Each test gets its own center and feeds it a table of presses and rebindings.
 * The tables run top to bottom, so a rebinding changes the result of every press below it in the
 * same table. Every result is recorded in one shared HarnessReport. runAll runs the tests in a
 * fixed order, prints a pass or fail summary and returns whether everything passed.
 */
#include "selfchecks/shortcuts/MiniTimelineKeyDispatchTests.h"

#include "core/Log.h"
#include "selfchecks/shortcuts/ScratchShortcutCenter.h"
#include "selfchecks/HarnessReport.h"
#include "shortcuts/MiniTimelineKeyDispatch.h"
#include "shortcuts/RebindAdvisor.h"

#include <QKeyEvent>
#include <functional>
#include <memory>

namespace {

using M = Shortcut::ModifierSet;
using MiniTimelineKeyDispatch::Outcome;
using MiniTimelineKeyDispatch::PhysicalKey;

// One row of a dispatch table: either a key press with its expected outcome, or a rebinding
// that applies to the rows below it.
struct Row {
    // Raw key code handed straight to the dispatcher; on rebind rows it stays 0 and is never read.
    quint16 keyCode = 0;
    // Text the key produced with its modifiers applied, e.g. "+" for the Shift row in Test B or
    // ch(0x2206) for the Option-J row.
    QString characters;
    // Text with modifiers ignored, as the rows supply it: "=" under Shift where characters is "+",
    // "j" under Option where characters is ch(0x2206).
    QString ignoring;
    // Raw modifier bits, wrapped into a Shortcut::ModifierSet only at dispatch time by outcome().
    qint64 modifiers = 0;
    Outcome expected;
    QString message;
    // When set, runTable applies this binding and skips the press fields entirely, so the row
    // checks nothing by itself.
    std::optional<std::pair<Shortcut, ShortcutAction>> rebind;
};

// Builds a press row; rebind is left empty, which is what makes runTable treat the row as a key
// press.
Row press(quint16 keyCode, const QString& characters, const QString& ignoring, qint64 modifiers, Outcome expected,
          const QString& message)
{
    return Row { keyCode, characters, ignoring, modifiers, expected, message, std::nullopt };
}

// Builds a rebinding row; all press fields keep their defaults because runTable never reads them
// on this kind of row.
Row rebind(const Shortcut& shortcut, ShortcutAction action)
{
    Row row;
    row.rebind = std::make_pair(shortcut, action);
    return row;
}

// One-character QString from a UTF-16 code unit, used where rows give characters by code point
// rather than as string literals.
QString ch(char16_t c)
{
    return QString(QChar(c));
}

// Every test calls this, so bindings changed in one test cannot carry into another. The
// precondition rows in Tests D and H expect each new center to start at the default bindings. The
// unique_ptr keeps the center alive until the end of the calling scope.
std::unique_ptr<ScratchShortcutCenter> freshCenter()
{
    return std::make_unique<ScratchShortcutCenter>(QStringLiteral("qxr-keydispatch-test-"),
                                                   QStringLiteral("qxr.keydispatch.test."));
}

// Thin adapter so the rows can keep modifiers as plain integers; the dispatcher itself takes a
// ModifierSet.
Outcome outcome(const ShortcutCenter& center, quint16 keyCode, const QString& characters, const QString& ignoring,
                qint64 modifiers)
{
    return MiniTimelineKeyDispatch::outcome(keyCode, characters, ignoring, M { modifiers }, center);
}

// Walks the rows in order against one center. A rebind row updates the center and checks nothing.
// A press row is checked immediately, so it sees every rebind above it. A failed check is recorded
// and the table keeps going.
void runTable(HarnessReport& r, ShortcutCenter& center, const QList<Row>& rows)
{
    for (const Row& row : rows) {
        if (row.rebind) {
            center.setBinding(row.rebind->first, row.rebind->second);
            continue;
        }
        r.check(outcome(center, row.keyCode, row.characters, row.ignoring, row.modifiers) == row.expected, row.message);
    }
}

// The first five presses run at the defaults and expect physical shuttle or stop outcomes even
// with modifiers held. For example, Option-J produces ch(0x2206) but its ignored-modifiers text is
// "j", and it still shuttles backward. After ⌘J is bound to Save Session, that exact combination
// resolves through the registry, while plain J keeps its physical outcome.
void testPhysicalKeysToleratModifiers(HarnessReport& r)
{
    r.section(QStringLiteral("Test A: J/K/L shuttle keys tolerate modifiers (no ShortcutAction covers them)"));
    const auto scratch = freshCenter();
    const Outcome back = Outcome::physical(PhysicalKey::shuttleBackward);
    runTable(r, scratch->center(), {
        press(38, "j", "j", 0, back, "plain J shuttles backward"),
        press(38, ch(0x2206), "j", M::option, back, "⌥J still shuttles backward"),
        press(37, "L", "l", M::shift, Outcome::physical(PhysicalKey::shuttleForward), "⇧L still shuttles forward"),
        press(40, "k", "k", M::command, Outcome::physical(PhysicalKey::stop), "⌘K still stops playback"),
        press(40, "k", "k", M::command | M::shift, Outcome::physical(PhysicalKey::stop), "⌘⇧K still stops playback"),
        rebind(Shortcut("j", M::command), ShortcutAction::saveSession),
        press(38, "j", "j", M::command, Outcome::registry(ShortcutAction::saveSession),
              "a user binding on ⌘J beats the physical J shuttle"),
        press(38, "j", "j", 0, back, "…and plain J is unaffected by that binding"),
    });
}

// The zoom rows expect legacy outcomes, not registry ones. The table also expects the +/- alias to
// track Zoom In's binding: once Zoom In moves to Q, Shift-= becomes unhandled and Q resolves
// through the registry.
void testZoomToleratesModifiers(HarnessReport& r)
{
    r.section(QStringLiteral("Test B: zoom's +/=/- character alias tolerates modifiers"));
    const auto scratch = freshCenter();
    const Outcome in = Outcome::legacy(ShortcutAction::zoomIn);
    const Outcome out = Outcome::legacy(ShortcutAction::zoomOut);
    runTable(r, scratch->center(), {
        press(24, "+", "=", M::shift, in, "US-layout \"+\" (⇧=) zooms in — the case the registry alone cannot resolve"),
        press(24, "+", "=", M::command | M::shift, in, "⌘+ zooms in"),
        press(27, "-", "-", M::command, out, "⌘- zooms out"),
        press(27, ch(0x2013), "-", M::option, out, "⌥- zooms out even though Option mangles the produced glyph"),
        rebind(Shortcut("q"), ShortcutAction::zoomIn),
        press(24, "+", "=", M::shift, Outcome::unhandled(), "moving Zoom In onto \"Q\" makes \"+\" stop zooming"),
        press(12, "q", "q", 0, Outcome::registry(ShortcutAction::zoomIn), "…and \"Q\" zooms in instead"),
    });
}

// The expected keyword numbers follow a digit rule: plain 1 gives 1, 0 gives 10, and Shift adds
// ten (Shift-1 gives 11). The last row checks that ⌘Return becomes unhandled after Confirm Clip
// moves to ⌘1. Test F lists ⌘Return as Confirm Clip's default.
void testDigitsDeferToRegistry(HarnessReport& r)
{
    r.section(QStringLiteral("Test C: digit keys defer to a registry binding on the same combination"));
    const auto scratch = freshCenter();
    runTable(r, scratch->center(), {
        press(18, "1", "1", 0, Outcome::assignKeyword(1), "plain 1 assigns keyword 1"),
        press(18, "!", "1", M::shift, Outcome::assignKeyword(11), "⇧1 assigns keyword 11 (Shift+digit, glyph is \"!\")"),
        press(29, "0", "0", 0, Outcome::assignKeyword(10), "0 assigns keyword 10"),
        press(18, "1", "1", M::command, Outcome::assignKeyword(1), "⌘1 still assigns keyword 1 while nothing claims ⌘1"),
        rebind(Shortcut("1", M::command), ShortcutAction::confirmClip),
        press(18, "1", "1", M::command, Outcome::registry(ShortcutAction::confirmClip),
              "after rebinding Confirm Clip to ⌘1, ⌘1 fires it instead of assigning keyword 1"),
        press(18, "1", "1", 0, Outcome::assignKeyword(1), "…and plain 1 still assigns keyword 1"),
        press(36, ch(0x000D), ch(0x000D), M::command, Outcome::unhandled(),
              "…while the old ⌘Return goes silent instead of firing something else"),
    });
}

// Three separate remaps run in one center. After each one the table checks that the new
// combination fires the action and that the old combination yields unhandled instead of some
// nearby fallback. The final row confirms that plain left arrow keeps its own binding.
void testRegistryStillWins515(HarnessReport& r)
{
    r.section(QStringLiteral("Test D: a remapped action still wins, and its old key goes silent (#515)"));
    const auto scratch = freshCenter();
    runTable(r, scratch->center(), {
        press(8, "c", "c", 0, Outcome::registry(ShortcutAction::toggleDiscardAtPlayhead),
              "precondition: plain C toggles Discard at the defaults"),
        rebind(Shortcut("c", M::command | M::shift), ShortcutAction::copyKeywords),
        press(8, "c", "c", M::command | M::shift, Outcome::registry(ShortcutAction::copyKeywords),
              "⌘⇧C fires Copy Keywords immediately after the rebind"),
        press(8, ch(0x0003), "c", M::command, Outcome::unhandled(), "⌘C does NOT toggle Discard once Copy Keywords moved off it"),
        rebind(Shortcut("s", M::command | M::option), ShortcutAction::toggleSkimming),
        press(1, "s", "s", M::command | M::option, Outcome::registry(ShortcutAction::toggleSkimming),
              "the NEW Toggle Skimming key works"),
        press(1, "s", "s", 0, Outcome::unhandled(), "the OLD Toggle Skimming key (\"S\") stops working"),
        rebind(Shortcut("p", M::command), ShortcutAction::previousClip),
        press(123, ch(0xF702), ch(0xF702), M::option, Outcome::unhandled(),
              "⌥← does NOT fall back to a plain frame-step once Previous Clip moved off it"),
        press(123, ch(0xF702), ch(0xF702), 0, Outcome::registry(ShortcutAction::stepBackFrame),
              "…and plain ← still steps one frame back"),
    });
}

// Clearing Play/Pause is what lets the legacy Space mapping answer. Binding Play/Pause to P then
// makes Space unhandled.
void testLegacyFallbackOnlyWhenUnbound(HarnessReport& r)
{
    r.section(QStringLiteral("Test E: the legacy table fires only for an UNBOUND action"));
    const auto scratch = freshCenter();
    runTable(r, scratch->center(), {
        rebind(Shortcut::unbound(), ShortcutAction::playPause),
        press(49, ch(0x0020), ch(0x0020), 0, Outcome::legacy(ShortcutAction::playPause),
              "Space still plays/pauses while Play/Pause is unbound"),
        rebind(Shortcut("p"), ShortcutAction::playPause),
        press(49, ch(0x0020), ch(0x0020), 0, Outcome::unhandled(), "…and stops once Play/Pause is bound to \"P\" instead"),
    });
}

// Makes two passes over the same sixteen combinations: dispatch through outcome(), then
// legacyMirror. Each mismatch is printed, but each pass adds only one check to the report, however
// many rows fail.
void testDefaultsNeverReachTheLegacyTable(HarnessReport& r)
{
    r.section(QStringLiteral("Test F: at the defaults every legacy combination resolves through the registry"));
    const auto scratch = freshCenter();
    struct Combination {
        quint16 keyCode;
        char16_t character;
        qint64 modifiers;
        ShortcutAction action;
    };
    const Combination rows[] = {
        { 48, 0x0009, 0, ShortcutAction::nextCaption },
        { 48, 0x0009, M::shift, ShortcutAction::previousCaption },
        { 49, 0x0020, 0, ShortcutAction::playPause },
        { 34, 'i', 0, ShortcutAction::setInPoint },
        { 31, 'o', 0, ShortcutAction::setOutPoint },
        { 123, 0xF702, 0, ShortcutAction::stepBackFrame },
        { 123, 0xF702, M::shift, ShortcutAction::stepBackSecond },
        { 124, 0xF703, 0, ShortcutAction::stepForwardFrame },
        { 124, 0xF703, M::shift, ShortcutAction::stepForwardSecond },
        { 126, 0xF700, 0, ShortcutAction::previousEditPoint },
        { 125, 0xF701, 0, ShortcutAction::nextEditPoint },
        { 53, 0x001B, 0, ShortcutAction::deselectAll },
        { 36, 0x000D, 0, ShortcutAction::openKeywordPopup },
        { 36, 0x000D, M::command, ShortcutAction::confirmClip },
        { 51, 0x007F, 0, ShortcutAction::removeSelectedKeyword },
        { 8, 'c', 0, ShortcutAction::toggleDiscardAtPlayhead },
    };
    // Used only to put the row count into the summary message.
    const int count = static_cast<int>(std::size(rows));
    bool allRegistry = true;
    for (const Combination& row : rows) {
        // Passes the same character as both the produced and the ignored-modifiers text, since
        // these rows describe unmodified glyphs.
        const Outcome got = outcome(scratch->center(), row.keyCode, ch(row.character), ch(row.character), row.modifiers);
        if (!(got == Outcome::registry(row.action))) {
            printStdout(QStringLiteral("  ✗ keyCode %1 modifiers %2 → %3, expected .registry(%4)")
                            .arg(row.keyCode)
                            .arg(row.modifiers)
                            .arg(got.description(), ShortcutActions::rawValue(row.action)));
            allRegistry = false;
        }
    }
    r.check(allRegistry, QStringLiteral("all %1 legacy combinations dispatch through the registry at the defaults").arg(count));
    bool allMirror = true;
    for (const Combination& row : rows) {
        // legacyMirror receives only the key code and modifiers; the character plays no part in
        // this comparison.
        if (MiniTimelineKeyDispatch::legacyMirror(row.keyCode, M { row.modifiers }) != row.action) {
            printStdout(QStringLiteral("  ✗ legacyMirror(%1, %2) disagrees with %3")
                            .arg(row.keyCode)
                            .arg(row.modifiers)
                            .arg(ShortcutActions::rawValue(row.action)));
            allMirror = false;
        }
    }
    r.check(allMirror, QStringLiteral("legacyMirror maps every one of them to the same action"));
}

// Binds ⌘1 to Confirm Clip before any row runs. Option-left is expected to resolve to Previous
// Clip because this center never saw Test D's remap.
void testNSEventPathAgreesWithIngredients(HarnessReport& r)
{
    r.section(QStringLiteral("Test G: the real NSEvent path derives the same modifiers as the registry"));
    const auto scratch = freshCenter();
    scratch->center().setBinding(Shortcut("1", M::command), ShortcutAction::confirmClip);
    struct EventRow {
        int qtKey;
        Qt::KeyboardModifiers flags;
        QString text;
        Outcome expected;
        QString message;
    };
    // Command = Ctrl, Option = Alt; the keypad flag stands for the numeric-pad and function flags.
    const EventRow rows[] = {
        { Qt::Key_1, Qt::ControlModifier, "1", Outcome::registry(ShortcutAction::confirmClip),
          "a real ⌘1 NSEvent resolves to the action bound to ⌘1" },
        { Qt::Key_1, Qt::NoModifier, "1", Outcome::assignKeyword(1), "a real plain-1 NSEvent still assigns keyword 1" },
        { Qt::Key_Left, Qt::AltModifier | Qt::KeypadModifier, QString(), Outcome::registry(ShortcutAction::previousClip),
          "a real ⌥← NSEvent resolves to Previous Clip despite AppKit's .function/.numericPad flags" },
        { Qt::Key_Left, Qt::KeypadModifier, QString(), Outcome::registry(ShortcutAction::stepBackFrame),
          "a real plain-← NSEvent resolves to Step back 1 frame, not to a modified variant" },
        { Qt::Key_J, Qt::AltModifier, ch(0x2206), Outcome::physical(PhysicalKey::shuttleBackward),
          "a real ⌥J NSEvent still shuttles backward" },
    };
    for (const EventRow& row : rows) {
        // The arrow rows pass empty text, so their expected outcomes depend on the dispatcher
        // working from the key and flags alone.
        const QKeyEvent event(QEvent::KeyPress, row.qtKey, row.flags, row.text);
        r.check(MiniTimelineKeyDispatch::outcome(event, scratch->center()) == row.expected, row.message);
    }
}

// Has three parts. It queries reservedKeyspaceDescription directly. It runs a table showing that
// bare rebinds really do shadow digits and J. It then checks that RebindAdvisor asks for
// confirmation on those reserved keys and on ordinary conflicts.
void testReservedKeyspaceIsVisibleToSettings(HarnessReport& r)
{
    r.section(QStringLiteral("Test H: bare digits and bare J/K/L are reported as reserved before a rebind is applied"));
    // Only the presence of a description counts here; its text is checked later through the
    // advisor's explanation.
    const auto reserved = [](const Shortcut& shortcut) {
        return MiniTimelineKeyDispatch::reservedKeyspaceDescription(shortcut).has_value();
    };
    r.check(reserved(Shortcut("1")), QStringLiteral("bare 1 is reported as reserved"));
    r.check(reserved(Shortcut("0")), QStringLiteral("bare 0 is reported as reserved"));
    r.check(reserved(Shortcut("1", M::shift)), QStringLiteral("⇧1 (assign #11) is reported as reserved"));
    r.check(reserved(Shortcut("j")), QStringLiteral("bare J is reported as reserved"));
    r.check(reserved(Shortcut("k")), QStringLiteral("bare K is reported as reserved"));
    r.check(reserved(Shortcut("l")), QStringLiteral("bare L is reported as reserved"));
    r.check(!reserved(Shortcut("1", M::command)), QStringLiteral("⌘1 is NOT flagged — a binding there is meant to win"));
    r.check(!reserved(Shortcut("j", M::option)), QStringLiteral("⌥J is NOT flagged — same rule"));
    r.check(!reserved(Shortcut("i")), QStringLiteral("an ordinary letter key is not reserved"));
    r.check(!reserved(Shortcut("space")), QStringLiteral("Space is a real ShortcutAction, not reserved keyspace"));
    r.check(!reserved(Shortcut::unbound()), QStringLiteral("clearing a binding is never a reserved-keyspace collision"));

    {
        const auto scratch = freshCenter();
        runTable(r, scratch->center(), {
            press(18, "1", "1", 0, Outcome::assignKeyword(1), "precondition: bare 1 assigns keyword 1 before the rebind"),
            rebind(Shortcut("1"), ShortcutAction::toggleSnapping),
            press(18, "1", "1", 0, Outcome::registry(ShortcutAction::toggleSnapping),
                  "a bare-1 rebind really does shadow the digit assign — which is why it must be confirmed"),
            press(38, "j", "j", 0, Outcome::physical(PhysicalKey::shuttleBackward),
                  "precondition: bare J shuttles before the rebind"),
            rebind(Shortcut("j"), ShortcutAction::toggleSkimming),
            press(38, "j", "j", 0, Outcome::registry(ShortcutAction::toggleSkimming), "a bare-J rebind really does shadow the shuttle"),
        });
    }

    // The advisor checks only query the center, so it is taken as a const reference.
    const auto scratch = freshCenter();
    const ShortcutCenter& center = scratch->center();
    // Establishes that the plain action-conflict check alone returns nothing for bare 5. Any alert
    // that follows must therefore come from the reserved-keyspace rule.
    r.check(center.conflicts(Shortcut("5"), ShortcutAction::toggleSnapping).isEmpty(),
            QStringLiteral("precondition: no ShortcutAction claims a bare 5 — the old check saw this key as free"));
    const auto five = RebindAdvisor::pendingRebind(Shortcut("5"), ShortcutAction::toggleSnapping, center);
    r.check(five.has_value(), QStringLiteral("Settings asks for confirmation before binding onto a bare 5"));
    // Tests five before dereferencing it. The failure message appends the explanation, or "nil"
    // when there is none.
    r.check(five && five->explanation().contains(QStringLiteral("Keyword #5")),
            QStringLiteral("…and the alert names what the key does today: ")
                + (five ? five->explanation() : QStringLiteral("nil")));
    r.check(RebindAdvisor::pendingRebind(Shortcut("j"), ShortcutAction::toggleSkimming, center).has_value(),
            QStringLiteral("Settings asks for confirmation before binding onto a bare J"));
    // ⌘5 falls outside the reserved keyspace and has no action conflict at the defaults, so no
    // pending rebind is expected.
    r.check(!RebindAdvisor::pendingRebind(Shortcut("5", M::command), ShortcutAction::toggleSnapping, center).has_value(),
            QStringLiteral("⌘5 binds straight through — no alert, no retraining the user to click past it"));
    // Bare C belongs to Toggle Discard at the defaults, so this confirmation comes from the
    // ordinary conflict path.
    r.check(RebindAdvisor::pendingRebind(Shortcut("c"), ShortcutAction::toggleSnapping, center).has_value(),
            QStringLiteral("the ordinary ShortcutAction conflict path still fires (bare C is Toggle Discard)"));
}

}

// Runs every test against one report. The return value is the same as the summary it prints.
bool MiniTimelineKeyDispatchTests::runAll()
{
    HarnessReport r(QStringLiteral("\n=== Mini-Timeline Key Dispatch Tests ==="));
    // The call order only sets the order of sections in the output; each test builds its own
    // center.
    testPhysicalKeysToleratModifiers(r);
    testZoomToleratesModifiers(r);
    testDigitsDeferToRegistry(r);
    testRegistryStillWins515(r);
    testLegacyFallbackOnlyWhenUnbound(r);
    testDefaultsNeverReachTheLegacyTable(r);
    testNSEventPathAgreesWithIngredients(r);
    testReservedKeyspaceIsVisibleToSettings(r);
    // On failure, prints the failure count followed by the recorded failure messages, joined by
    // commas.
    if (r.passed())
        printStdout(QStringLiteral("=== Mini-Timeline Key Dispatch: ALL PASSED ==="));
    else
        printStdout(QStringLiteral("=== Mini-Timeline Key Dispatch: %1 FAILED: %2 ===")
                        .arg(r.failures().size())
                        .arg(r.failures().join(QStringLiteral(", "))));
    return r.passed();
}

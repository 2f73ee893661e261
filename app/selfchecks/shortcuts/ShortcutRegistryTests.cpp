/*
 * Self-checks the keyboard-shortcut registry: the default table against every declared
 * ShortcutAction, key decoding from raw key-event ingredients, display strings, live rebinding,
 * persistence through a second instance, and import of same-version, older, foreign, newer and
 * stale export files. Every check reports through one HarnessReport. Export and import exceptions
 * are caught and become failed checks, not aborts. The rebinding and import sections each get
 * their own ScratchShortcutCenter. The import target is reused from one section to the next, so
 * each import starts from the table the previous one left. After its own sections it runs
 * MiniTimelineKeyDispatchTests and folds that result into the single pass/fail it returns.
 */
#include "selfchecks/shortcuts/ShortcutRegistryTests.h"

#include "core/Log.h"
#include "selfchecks/shortcuts/MiniTimelineKeyDispatchTests.h"
#include "selfchecks/shortcuts/ScratchShortcutCenter.h"
#include "selfchecks/HarnessReport.h"
#include "shortcuts/ShortcutCenter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

using M = Shortcut::ModifierSet;
using Bindings = ShortcutCenter::Bindings;

// An export document built by hand: identifier → shortcut, with a fixed time stamp.
QByteArray exportDocument(const QMap<QString, Shortcut>& bindings, const QString& exportedAt)
{
    // Keys are the raw action identifiers and values each shortcut's own toJson(). The envelope
    // carries the registry's current kFormatVersion, so these documents differ from one another
    // only in the bindings and the time stamp passed in.
    QJsonObject object;
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        object.insert(it.key(), it->toJson());
    // Compact JSON; the fixed time stamp keeps the generated bytes identical from run to run.
    return QJsonDocument(QJsonObject {
                             { QStringLiteral("formatVersion"), ShortcutCenter::kFormatVersion },
                             { QStringLiteral("app"), QStringLiteral("Kestrune Pro") },
                             { QStringLiteral("exportedAt"), exportedAt },
                             { QStringLiteral("bindings"), object },
                         })
        .toJson(QJsonDocument::Compact);
}

// Turns an action-keyed table into the identifier-keyed map exportDocument expects. Being a QMap,
// the result is ordered by identifier string, not by action.
QMap<QString, Shortcut> byIdentifier(const Bindings& table)
{
    QMap<QString, Shortcut> result;
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        result.insert(ShortcutActions::rawValue(it.key()), *it);
    return result;
}

// Collapses any std::exception from importBindings into nullopt, so a refused document becomes a
// false check and the run carries on. On success it returns the import summary.
std::optional<ShortcutCenter::ImportSummary> tryImport(ShortcutCenter& center, const QByteArray& data)
{
    try {
        return center.importBindings(data);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Every enumerator of ShortcutAction, in declaration order, read from the enumeration and not
// from the action table: the switch has no default, so a new enumerator without its line here is
// a compiler warning, and the walk stops at the first value that is no enumerator.
bool isDeclared(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::playPause:
    case ShortcutAction::stepBackFrame:
    case ShortcutAction::stepForwardFrame:
    case ShortcutAction::stepBackSecond:
    case ShortcutAction::stepForwardSecond:
    case ShortcutAction::previousClip:
    case ShortcutAction::nextClip:
    case ShortcutAction::previousEditPoint:
    case ShortcutAction::nextEditPoint:
    case ShortcutAction::previousKeywordEdge:
    case ShortcutAction::nextKeywordEdge:
    case ShortcutAction::nextCaption:
    case ShortcutAction::previousCaption:
    case ShortcutAction::setInPoint:
    case ShortcutAction::setOutPoint:
    case ShortcutAction::openKeywordPopup:
    case ShortcutAction::confirmClip:
    case ShortcutAction::removeSelectedKeyword:
    case ShortcutAction::deselectAll:
    case ShortcutAction::openTitleQuickAdd:
    case ShortcutAction::deleteTitleAtPlayheadExtendingPrevious:
    case ShortcutAction::deleteKeywordAtPlayheadExtendingPrevious:
    case ShortcutAction::openKeywordReplacePicker:
    case ShortcutAction::selectBlockAtPlayhead:
    case ShortcutAction::zoomIn:
    case ShortcutAction::zoomOut:
    case ShortcutAction::zoomToFit:
    case ShortcutAction::toggleSnapping:
    case ShortcutAction::toggleDiscardAtPlayhead:
    case ShortcutAction::toggleSkimming:
    case ShortcutAction::copyKeywords:
    case ShortcutAction::pasteKeywords:
    case ShortcutAction::selectAllKeywords:
    case ShortcutAction::saveSession:
    case ShortcutAction::nextTitleEdge:
    case ShortcutAction::previousTitleEdge:
    case ShortcutAction::trimNearestEdgeToPlayhead:
    case ShortcutAction::trimStart:
    case ShortcutAction::trimEnd:
    case ShortcutAction::rippleTrimStart:
    case ShortcutAction::rippleTrimEnd:
    case ShortcutAction::insertMissingKeywordAtPlayhead:
    case ShortcutAction::quickAddKeywordAtPlayhead:
    case ShortcutAction::replaceKeywordWithNext:
    case ShortcutAction::replaceKeywordWithPrevious:
    case ShortcutAction::toggleCurrentGroupDone:
    case ShortcutAction::splitBlockAtPlayhead:
        return true;
    }
    // Reached only for an int that names none of the cases above.
    return false;
}

QList<ShortcutAction> declaredActions()
{
    QList<ShortcutAction> actions;
    // Casts successive ints from 0 and stops at the first one isDeclared rejects. It therefore
    // collects enumerators only while their values run 0, 1, 2… without a gap.
    for (int value = 0; isDeclared(static_cast<ShortcutAction>(value)); ++value)
        actions.append(static_cast<ShortcutAction>(value));
    return actions;
}

// Feeds the same string as both the typed and the modifier-free characters, as an arrow key event
// would. If decode yields no shortcut, the lookup is nullopt rather than a match.
std::optional<ShortcutAction> lookup(const ShortcutCenter& center, quint16 keyCode, const QString& characters,
                                     qint64 modifiers)
{
    const auto shortcut = Shortcut::decode(keyCode, characters, characters, M { modifiers });
    return shortcut ? center.action(shortcut->key, shortcut->modifiers) : std::nullopt;
}

}

bool ShortcutRegistryTests::runAll()
{
    HarnessReport r(QStringLiteral("=== Shortcut Registry Tests ==="));
    // The expected values for every later comparison against "the defaults".
    const Bindings& defaults = ShortcutActions::defaultBindings();

    r.section(QStringLiteral("Test 1: defaultBindings covers every ShortcutAction case (dictionary literals aren't exhaustiveness-checked)"));
    {
        // The enumerators themselves, not the table the defaults are read from: a row missing
        // from the table must show here as an action without a binding.
        const QList<ShortcutAction> declared = declaredActions();
        // Integer values of the declared actions missing from the table, kept so that each one
        // gets its own failure line.
        QList<int> unbound;
        for (ShortcutAction action : declared) {
            if (!defaults.contains(action))
                unbound.append(static_cast<int>(action));
        }
        for (int value : unbound)
            printStdout(QStringLiteral("  ✗ FAILED: enumerator %1 of ShortcutAction has no default binding").arg(value));
        // With every declared action present and the counts equal, the table can hold no other
        // key, so this one check covers both directions.
        r.check(unbound.isEmpty() && defaults.size() == declared.size(),
                QStringLiteral("every ShortcutAction case has a default binding, and vice versa [%1 cases, %2 bindings]")
                    .arg(declared.size())
                    .arg(defaults.size()));
        r.check(ShortcutActions::allCases() == declared,
                QStringLiteral("allCases() lists every ShortcutAction case once, in declaration order"));
        // Starts false when any action is unbound, so that failure also fails this check.
        // Otherwise it drops to false at the first action whose identifier does not read back as
        // itself.
        bool identifiersRoundTrip = unbound.isEmpty();
        for (ShortcutAction action : declared) {
            if (identifiersRoundTrip && ShortcutActions::fromRawValue(ShortcutActions::rawValue(action)) != action)
                identifiersRoundTrip = false;
        }
        r.check(identifiersRoundTrip, QStringLiteral("each case's identifier reads back as that case (the table is in case order)"));
    }

    r.section(QStringLiteral("Test 2: no two actions silently share the same default Shortcut"));
    {
        // Maps each shortcut to the action that last claimed it. A repeat prints both names before
        // insert overwrites the entry, so a third claimant is reported against the second.
        QHash<Shortcut, ShortcutAction> seen;
        bool distinct = true;
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            if (const auto earlier = seen.constFind(*it); earlier != seen.cend()) {
                printStdout(QStringLiteral("  ✗ FAILED: %1 and %2 both default to %3")
                                .arg(ShortcutActions::rawValue(it.key()), ShortcutActions::rawValue(*earlier),
                                     it->displayString()));
                distinct = false;
            }
            seen.insert(*it, it.key());
        }
        r.check(distinct, QStringLiteral("all %1 default bindings are pairwise distinct").arg(defaults.size()));
    }

    // Wraps the raw modifier value in a ModifierSet and decodes it. It passes only if decode
    // produced a shortcut and both the key name and the raw modifier value match.
    const auto decodes = [&](quint16 keyCode, const QString& characters, const QString& ignoring, qint64 modifiers,
                             const QString& key, qint64 expectedModifiers, const QString& message) {
        const auto shortcut = Shortcut::decode(keyCode, characters, ignoring, M { modifiers });
        r.check(shortcut && shortcut->key == key && shortcut->modifiers.rawValue == expectedModifiers, message);
    };

    r.section(QStringLiteral("Test 3: Shortcut.decode() — layout-independent letter/digit/symbol keys"));
    decodes(49, QStringLiteral(" "), QStringLiteral(" "), 0, QStringLiteral("space"), 0,
            QStringLiteral("spacebar (keyCode 49) decodes to the space special key"));
    decodes(24, QStringLiteral("+"), QStringLiteral("="), M::shift, QStringLiteral("plus"), M::shift,
            QStringLiteral("'+' character decodes to the plus special key regardless of keyCode"));
    decodes(8, QStringLiteral("c"), QStringLiteral("c"), 0, QStringLiteral("c"), 0,
            QStringLiteral("letter 'c' (keyCode 8, no modifiers) decodes to key \"c\""));
    decodes(8, QString(QChar(0x0003)), QStringLiteral("c"), M::command, QStringLiteral("c"), M::command,
            QStringLiteral("Cmd+C decodes to key \"c\" with the command modifier (charactersIgnoringModifiers used for "
                           "the letter, not the Cmd-mangled `characters`)"));
    decodes(18, QStringLiteral("1"), QStringLiteral("1"), 0, QStringLiteral("1"), 0,
            QStringLiteral("digit '1' decodes to key \"1\""));

    r.section(QStringLiteral("Test 4: Shortcut.decode() — German-layout comma/period positional fallback "
                          "(learned from German keyboards, where Shift turns these keys into ; and :)"));
    decodes(43, QStringLiteral(";"), QStringLiteral(";"), M::shift, QStringLiteral(","), M::shift,
            QStringLiteral("German-layout Shift+comma-key (keyCode 43, produces ';') still resolves to key \",\""));
    decodes(47, QStringLiteral(":"), QStringLiteral(":"), M::shift, QStringLiteral("."), M::shift,
            QStringLiteral("German-layout Shift+period-key (keyCode 47, produces ':') still resolves to key \".\""));
    decodes(43, QStringLiteral(","), QStringLiteral(","), 0, QStringLiteral(","), 0,
            QStringLiteral("US-layout comma still decodes to key \",\" via the character match"));

    r.section(QStringLiteral("Test 5: Shortcut.decode() — arrow keys bind by position, ignoring characters entirely"));
    decodes(126, QString(QChar(0xF700)), QString(QChar(0xF700)), 0, QStringLiteral("arrowUp"), 0,
            QStringLiteral("keyCode 126 decodes to the arrowUp special key"));

    r.section(QStringLiteral("Test 6: displayString renders a representative sample without crashing/mismatching"));
    r.check(Shortcut(QStringLiteral("x"), M::shift).displayString() == QStringLiteral("⇧X"),
            QStringLiteral("Shift+X displays as \"⇧X\""));
    r.check(Shortcut(QStringLiteral("arrowUp")).displayString() == QStringLiteral("↑"),
            QStringLiteral("bare Up arrow displays as \"↑\""));
    r.check(Shortcut::unbound().displayString() == QStringLiteral("\u2014"), QStringLiteral("unbound displays as an em dash"));

    // Declared once because Test 7 binds them, Test 8 dispatches through them and the fresh
    // instance must read them back.
    const Shortcut cmdUp(QStringLiteral("arrowUp"), M::command);
    const Shortcut cmdDown(QStringLiteral("arrowDown"), M::command);

    r.section(QStringLiteral("Test 7: a rebind is live immediately — no restart, no reload (#515)"));
    // Starts at the defaults on its own files, so nothing bound here reaches the import sections.
    ScratchShortcutCenter live(QStringLiteral("qxr-shortcut-test-"), QStringLiteral("qxr.shortcut.test."));
    // Without this, the resolve checks below could pass because of a default binding instead of
    // setBinding.
    r.check(!live.center().action(cmdUp.key, cmdUp.modifiers), QStringLiteral("precondition: nothing claims ⌘↑ at the defaults"));
    live.center().setBinding(cmdUp, ShortcutAction::previousClip);
    live.center().setBinding(cmdDown, ShortcutAction::nextClip);
    r.check(live.center().action(cmdUp.key, cmdUp.modifiers) == ShortcutAction::previousClip,
            QStringLiteral("⌘↑ resolves to .previousClip on the very next lookup after setBinding"));
    r.check(live.center().action(cmdDown.key, cmdDown.modifiers) == ShortcutAction::nextClip,
            QStringLiteral("⌘↓ resolves to .nextClip on the very next lookup after setBinding"));
    r.check(live.center().binding(ShortcutAction::previousClip) == cmdUp, QStringLiteral("Settings UI reads back the new binding"));
    // Requires that ⌥← resolve to nothing at all, so rebinding must replace the action's key, not
    // add a second one.
    r.check(!live.center().action(QStringLiteral("arrowLeft"), M { M::option }),
            QStringLiteral("the previous default (⌥←) stops resolving to .previousClip immediately"));

    r.section(QStringLiteral("Test 8: the full KeyboardMonitor path — real ⌘↑/⌘↓ event ingredients → the new action"));
    {
        // Goes through decode from key-event ingredients, not a prebuilt Shortcut. This shows the
        // name decode gives the key matches the name cmdUp was bound under.
        r.check(lookup(live.center(), 126, QString(QChar(0xF700)), M::command) == ShortcutAction::previousClip,
                QStringLiteral("a ⌘↑ key event dispatches to .previousClip without an app restart"));
        r.check(lookup(live.center(), 125, QString(QChar(0xF701)), M::command) == ShortcutAction::nextClip,
                QStringLiteral("a ⌘↓ key event dispatches to .nextClip without an app restart"));
        // A second registry over the same files. Matching results show setBinding already wrote
        // what a restart would read.
        const std::unique_ptr<ShortcutCenter> fresh = live.freshInstance();
        r.check(fresh->action(cmdUp.key, cmdUp.modifiers) == ShortcutAction::previousClip,
                QStringLiteral("a fresh instance over the same file resolves ⌘↑ identically (live == persisted)"));
        r.check(fresh->binding(ShortcutAction::nextClip) == cmdDown,
                QStringLiteral("a fresh instance over the same file resolves ⌘↓ identically (live == persisted)"));
    }

    // A two-modifier binding, so the round trip also carries a combined modifier set.
    const Shortcut optCmdF(QStringLiteral("f"), M::option | M::command);
    r.section(QStringLiteral("Test 9: export → import round-trip preserves every customisation (#538)"));
    ScratchShortcutCenter source(QStringLiteral("qxr-shortcut-export-"), QStringLiteral("qxr.shortcut.export."));
    source.center().setBinding(optCmdF, ShortcutAction::zoomToFit);
    // An explicit unbound entry. The check after import shows it stays distinct from an action
    // missing from the file, which Test 10 shows is filled from the defaults.
    source.center().setBinding(Shortcut::unbound(), ShortcutAction::toggleSkimming);
    QByteArray exported;
    // If export throws, exported stays empty. The non-empty check then fails, and the import below
    // gets empty data and is expected to be refused.
    try {
        exported = source.center().exportedData();
    } catch (const std::exception&) {
        exported.clear();
    }
    ScratchShortcutCenter target(QStringLiteral("qxr-shortcut-import-"), QStringLiteral("qxr.shortcut.import."));
    r.check(!exported.isEmpty(), QStringLiteral("exportedData() produces a non-empty document"));
    r.check(target.center().binding(ShortcutAction::zoomToFit) == defaults.value(ShortcutAction::zoomToFit),
            QStringLiteral("precondition: the target starts at the defaults"));
    // Held as an optional so that later checks can tell "import threw" apart from a wrong summary.
    const auto roundTrip = tryImport(target.center(), exported);
    r.check(roundTrip.has_value(), QStringLiteral("a file this app wrote imports without throwing"));
    r.check(target.center().binding(ShortcutAction::zoomToFit) == optCmdF,
            QStringLiteral("the rebound action arrives with its custom key"));
    r.check(target.center().binding(ShortcutAction::toggleSkimming).isUnbound(),
            QStringLiteral("an explicitly unbound action stays unbound after import"));
    r.check(target.center().action(optCmdF.key, optCmdF.modifiers) == ShortcutAction::zoomToFit,
            QStringLiteral("the imported binding dispatches immediately — no restart (same claim as Test 7)"));
    // The has-value test guards the dereference when the import threw.
    r.check(roundTrip && roundTrip->filledFromDefaults.isEmpty(),
            QStringLiteral("a same-version file needs nothing filled in from defaults"));
    // Whole-table equality covers every action, not just the two that were changed.
    r.check(target.center().bindings() == source.center().bindings(),
            QStringLiteral("every single action matches the source table"));
    // The fresh instance is a temporary that is destroyed at the end of this statement.
    r.check(target.freshInstance()->binding(ShortcutAction::zoomToFit) == optCmdF,
            QStringLiteral("the import survives a restart (it was written to the bindings file)"));

    r.section(QStringLiteral("Test 10: an OLDER export gains actions added since — it does not lose them (#462's rule, #538's door)"));
    // The source table minus one action, giving the shape of a file written before that action
    // existed.
    Bindings older = source.center().bindings();
    older.remove(ShortcutAction::toggleCurrentGroupDone);
    const QMap<QString, Shortcut> olderBindings = byIdentifier(older);
    {
        // Imports into target, which still holds the source's table from Test 9.
        const auto summary = tryImport(target.center(), exportDocument(olderBindings, QStringLiteral("2026-01-01T00:00:00Z")));
        // Compared against a one-element list, so an extra action reported as filled fails just as
        // a missing report does.
        r.check(summary && summary->filledFromDefaults == QList<ShortcutAction> { ShortcutAction::toggleCurrentGroupDone },
                QStringLiteral("exactly the action missing from the file is reported as filled from defaults"));
        r.check(target.center().binding(ShortcutAction::toggleCurrentGroupDone)
                    == defaults.value(ShortcutAction::toggleCurrentGroupDone),
                QStringLiteral("…and it really holds its default afterwards, not `unbound`"));
        r.check(target.center().binding(ShortcutAction::zoomToFit) == optCmdF,
                QStringLiteral("the customisations the old file DOES carry are still applied"));
    }

    r.section(QStringLiteral("Test 11: a file that isn't ours changes nothing"));
    {
        // Taken before each refused import, so "untouched" means equal to the table as it stood
        // here.
        const Bindings snapshot = target.center().bindings();
        // Valid JSON with none of the envelope's fields.
        r.check(!tryImport(target.center(), QByteArray("{\"hello\":\"world\"}")), QStringLiteral("arbitrary JSON is rejected"));
        r.check(target.center().bindings() == snapshot, QStringLiteral("…and the live table is untouched by the rejected import"));
        // A well-formed envelope whose only binding has an identifier no action uses.
        const QMap<QString, Shortcut> foreign { { QStringLiteral("someOtherAppsAction"), Shortcut(QStringLiteral("q"), M::command) } };
        r.check(!tryImport(target.center(), exportDocument(foreign, QStringLiteral("2026-01-01T00:00:00Z"))),
                QStringLiteral("an envelope with no recognisable action is refused, not merged into a full reset"));
        r.check(target.center().bindings() == snapshot, QStringLiteral("…and again the live table is untouched"));
        // Built from the older map, so toggleCurrentGroupDone is missing again and gets filled
        // from the defaults. This check looks only at the skipped list.
        QMap<QString, Shortcut> newer = olderBindings;
        newer.insert(QStringLiteral("someFutureAction"), Shortcut(QStringLiteral("q"), M::control | M::command));
        const auto summary = tryImport(target.center(), exportDocument(newer, QStringLiteral("2026-01-01T00:00:00Z")));
        r.check(summary && summary->skippedActionIds == QStringList { QStringLiteral("someFutureAction") },
                QStringLiteral("an unknown action from a newer build is skipped and reported, not fatal"));
        r.check(target.center().binding(ShortcutAction::zoomToFit) == optCmdF,
                QStringLiteral("…while the known bindings still apply"));
    }

    r.section(QStringLiteral("Test 12: ⌥⌫'s default reassigns from the Additional-Title action to the keyword one on upgrade (#537 follow-up)"));
    {
        const Shortcut optionDelete(QStringLiteral("delete"), M::option);
        QMap<QString, Shortcut> stale;
        // Every current action at its default except the keyword delete action, which is left out
        // of the file.
        for (ShortcutAction action : ShortcutActions::allCases()) {
            if (action != ShortcutAction::deleteKeywordAtPlayheadExtendingPrevious)
                stale.insert(ShortcutActions::rawValue(action), defaults.value(action));
        }
        const QString titleId = ShortcutActions::rawValue(ShortcutAction::deleteTitleAtPlayheadExtendingPrevious);
        // Then the title action is given ⌥⌫, the combination the checks below expect the keyword
        // action to take over.
        stale.insert(titleId, optionDelete);
        // On import, ⌥⌫ is expected to move to the absent keyword action and the title action to
        // fall back to its current default.
        const auto summary = tryImport(target.center(), exportDocument(stale, QStringLiteral("2026-09-08T00:00:00Z")));
        r.check(summary.has_value(), QStringLiteral("importing a stale 1.2.62/.63-shaped file does not throw"));
        r.check(target.center().binding(ShortcutAction::deleteKeywordAtPlayheadExtendingPrevious) == optionDelete,
                QStringLiteral("the NEW keyword action inherits ⌥⌫ from the stale file's Additional-Title entry"));
        const Shortcut title = target.center().binding(ShortcutAction::deleteTitleAtPlayheadExtendingPrevious);
        r.check(title == defaults.value(ShortcutAction::deleteTitleAtPlayheadExtendingPrevious),
                QStringLiteral("…and the Additional-Title action moves off ⌥⌫ onto ITS new default (⌥⇧⌫), not left "
                               "dangling on the shared key"));
        r.check(title != optionDelete, QStringLiteral("…concretely: no longer ⌥⌫"));

        printStdout(QStringLiteral("\n  · a user who already rebound the Additional-Title action away from ⌥⌫ is left alone"));
        // Second pass: the same stale file, except the title action holds a hand-picked key
        // instead of ⌥⌫.
        const Shortcut handPicked(QStringLiteral("k"), M::option | M::command);
        stale.insert(titleId, handPicked);
        // The summary is not needed here; the two checks below read the resulting bindings
        // directly.
        tryImport(target.center(), exportDocument(stale, QStringLiteral("2026-09-08T00:00:00Z")));
        r.check(target.center().binding(ShortcutAction::deleteTitleAtPlayheadExtendingPrevious) == handPicked,
                QStringLiteral("a hand-picked binding is never touched by the reassignment"));
        r.check(target.center().binding(ShortcutAction::deleteKeywordAtPlayheadExtendingPrevious) == optionDelete,
                QStringLiteral("the new action still gets ⌥⌫ — nothing else in this file claims it"));
    }

    // This report's own failures plus one entry for the dispatch self-check. That check runs only
    // after every section here has been reported.
    QStringList failures = r.failures();
    if (!MiniTimelineKeyDispatchTests::runAll())
        failures.append(QStringLiteral("MiniTimelineKeyDispatchTests"));
    if (failures.isEmpty())
        printStdout(QStringLiteral("\n=== ALL TESTS PASSED ==="));
    else
        printStdout(QStringLiteral("\n=== %1 TEST(S) FAILED: %2 ===").arg(failures.size()).arg(failures.join(QStringLiteral(", "))));
    // True only if this report and the dispatch self-check both passed.
    return failures.isEmpty();
}

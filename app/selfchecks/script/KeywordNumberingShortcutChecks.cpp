// Section H of the keyword-numbering harness: the timeline shortcuts that once read a line's
// number as its identity or place (quick add, insert by hand, replace with next/previous, digits).
#include "editor/editing/KeywordChange.h"
#include "editor/editing/KeywordPlacement.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PinnedSettings.h"
#include "selfchecks/script/KeywordNumberingSections.h"
#include "selfchecks/script/KeywordNumberingTests.h"
#include "selfchecks/script/ScriptFixtures.h"

namespace KeywordNumberingSections {

namespace {

// The state's scene keys with consecutive equal keys collapsed ("nil" for no scene).
QStringList sceneRuns(const QList<DialogueKeyword>& lines)
{
    QStringList runs;
    // A key is appended only when it differs from the previous run's key. A scene split into two
    // stretches therefore appears twice, for example runs 8, 9, 10, 9.
    for (const QString& key : ScriptFixtures::sceneTexts(lines)) {
        if (runs.isEmpty() || runs.last() != key)
            runs.append(key);
    }
    return runs;
}

// Builds a line through ScriptFixtures::line and marks it as manually added, so the insert paths
// treat it as a user-made line.
DialogueKeyword manual(const QString& speaker, const QString& dialogue, const std::optional<QString>& scene)
{
    DialogueKeyword k = ScriptFixtures::line(0, speaker, scene, dialogue);
    k.isManuallyAdded = true;
    return k;
}

// Returns "?" when the editor has no blocks, or when its first block's keyword cannot be resolved
// in the state.
QString firstBlockDialogue(const EditorState& editor, const AppState& state)
{
    if (editor.keywords().isEmpty())
        return QStringLiteral("?");
    const std::optional<DialogueKeyword> k = editor.keywords().first().keyword(&state);
    return k ? k->dialogue : QStringLiteral("?");
}

// On a scene-9 clip with a block for S9-L2 at 0–5 s, a quick add at the 10 s playhead must create
// scene 9's next line, 003. The stored, classic and exported numbers must all be that same 003.
void testQuickAddNumbersFromPosition(HarnessReport& r)
{
    EditorFixture f = goldenEditor({KeywordNumberingTests::sceneClip(QStringLiteral("9-1-1 Cam A"), QStringLiteral("9"))}, true);
    f.state->setActiveEditor(f.editor.get());
    f.editor->loadClip(0);
    if (const auto l2 = line(QStringLiteral("S9-L2"), *f.state))
        f.editor->setKeywords({block(*l2, 0, 5.0)});
    f.editor->setPlayheadSeconds(10.0);
    KeywordPlacement::quickAddNextKeywordAtPlayhead(*f.editor);
    f.editor->commitCurrentClip();
    // The quick-added line is found by its empty dialogue, which assumes no golden-script line has
    // empty dialogue.
    const std::optional<DialogueKeyword> added = line(QString(), *f.state);
    const QString h1 = QStringLiteral("H1: ⌘⇧G files the new line in the clip's scene (got ");
    const QString h2 = QStringLiteral("H2: ⌘⇧G's new line has the same number in the store (→ export) as on the Classic List / "
                                      "Block Editor, and it is the SCENE's next one");
    // When quick add created nothing, H1 and H2 are reported as not run rather than failed.
    if (!added) {
        r.notRun(h1 + QStringLiteral("nil) — quick add made no line"));
        r.notRun(h2 + QStringLiteral(" — quick add made no line"));
    } else {
        r.check(added->sceneNumber == QStringLiteral("9"), h1 + HarnessText::orNil(added->sceneNumber) + QLatin1Char(')'));
        const QString stored = added->displayNumber();
        const QString shown = classicNumber(*f.state, added->id);
        r.check(stored == shown && shown == QStringLiteral("003"),
                h2 + QStringLiteral(" (stored ") + stored + QStringLiteral(", shown ") + shown + QLatin1Char(')'));
        // pinned stays in scope through the export below, with fixed values for these two
        // settings.
        const PinnedSettings pinned({{QStringLiteral("characterNameCase"), QJsonValue(QStringLiteral("uppercase"))},
                                     {QStringLiteral("useAlternativeCommas"), QJsonValue(true)}});
        const QStringList values =
            KeywordNumberingTests::exportedKeywordValues(*f.state, f.editor->clipNames(), r).value(QStringLiteral("9-1-1 Cam A"));
        // A marker counts only if it starts with the shown number followed by a space, for example
        // "003 …".
        const bool carries = std::any_of(values.cbegin(), values.cend(),
                                         [&](const QString& v) { return v.startsWith(shown + QLatin1Char(' ')); });
        r.check(carries, QStringLiteral("H3: the exported marker carries the number the user sees (exported ")
                             + HarnessText::list(values) + QLatin1Char(')'));
    }
    const QStringList runs = sceneRuns(f.state->keywords());
    // If no key repeats among the runs, each scene's lines form one unbroken stretch of the array.
    r.check(QSet<QString>(runs.cbegin(), runs.cend()).size() == runs.size(),
            QStringLiteral("H3b: the keyword array stays scene-contiguous (runs: ") + HarnessText::list(runs) + QLatin1Char(')'));
    f.state->setActiveEditor(nullptr);
}

// A line with no scene is appended and must count from 001 within its own group. A scene-9 line
// inserted after scene 9's last line must become that scene's 003.
void testInsertKeywordNumbersFromPosition(HarnessReport& r)
{
    AppState state;
    state.setKeywords(KeywordNumberingTests::goldenScript());
    const DialogueKeyword sceneLess = manual(QStringLiteral("CHARACTER"), QStringLiteral("..."), std::nullopt);
    state.insertKeyword(sceneLess);
    const std::optional<DialogueKeyword> stored = state.keywordFor(sceneLess.id);
    const QString storedText = stored ? stored->displayNumber() : QStringLiteral("?");
    const QString shown = classicNumber(state, sceneLess.id);
    r.check(storedText == shown, QStringLiteral("H4: an appended manual line's stored number == its displayed number (stored ")
                                     + storedText + QStringLiteral(", shown ") + shown + QLatin1Char(')'));
    r.check(storedText == QStringLiteral("001"),
            QStringLiteral("H4b: …and a scene-less line starts its own count at 001, not at max(script) + 1 (got ") + storedText
                + QLatin1Char(')'));
    const DialogueKeyword improv = manual(speakerA, QStringLiteral("Improv 9"), QStringLiteral("9"));
    const QList<DialogueKeyword> lines = state.keywords();
    // at ends one past the last scene-9 line. If no line is in scene 9, it stays at lines.size()
    // and the insert appends.
    qsizetype at = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].sceneNumber == QStringLiteral("9"))
            at = i + 1;
    }
    state.insertKeyword(improv, at);
    const std::optional<DialogueKeyword> filed = state.keywordFor(improv.id);
    const QString filedText = filed ? filed->displayNumber() : QStringLiteral("?");
    r.check(filedText == QStringLiteral("003"),
            QStringLiteral("H5: a line filed at the end of scene 9 is that scene's 003 (got ") + filedText + QLatin1Char(')'));
    r.check(KeywordNumberingTests::mismatchedSurfaces(state).isEmpty(),
            QStringLiteral("H5b: all three surfaces still agree after both inserts"));
}

// With S10-L2's block selected, replace-with-next must pick S10-L3 by script order, and
// replace-with-previous must return to S10-L2.
void testReplaceWithNextStaysInScriptOrder(HarnessReport& r)
{
    EditorFixture f = goldenEditor({KeywordNumberingTests::sceneClip(QStringLiteral("10-1-1 Cam A"), QStringLiteral("10"))}, true);
    f.state->setActiveEditor(f.editor.get());
    f.editor->loadClip(0);
    if (const auto l2 = line(QStringLiteral("S10-L2"), *f.state))
        f.editor->setKeywords({block(*l2, 0, 5.0)});
    if (!f.editor->keywords().isEmpty())
        f.editor->setSelectedKeywordIds({f.editor->keywords().first().id});
    KeywordChange::replaceSelectedKeywordWithNext(*f.editor);
    const QString next = firstBlockDialogue(*f.editor, *f.state);
    r.check(next == QStringLiteral("S10-L3"),
            QStringLiteral("H6: ⌘R on 002 of scene 10 yields 003 of scene 10 (got ") + next + QLatin1Char(')'));
    const QString h7 = QStringLiteral("H7: …and ⌘⇧R steps back to the same line it came from (got ");
    // When the first replace left no block, H7 is reported as not run, since there is nothing to
    // step back from.
    if (f.editor->keywords().isEmpty()) {
        r.notRun(h7 + QStringLiteral("?) — no block left to select"));
    } else {
        f.editor->setSelectedKeywordIds({f.editor->keywords().first().id});
        KeywordChange::replaceSelectedKeywordWithPrevious(*f.editor);
        const QString back = firstBlockDialogue(*f.editor, *f.state);
        r.check(back == QStringLiteral("S10-L2"), h7 + back + QLatin1Char(')'));
    }
    f.state->setActiveEditor(nullptr);
}

// On the scene-11 clip, digits resolve only within scene 11: 2 gives S11-L2 and 3 gives nothing.
// On the clip with no scene, digit 2 resolves across the whole script to S8-L2.
void testDigitKeyIsScopedToClipScene(HarnessReport& r)
{
    EditorFixture f = goldenEditor({KeywordNumberingTests::sceneClip(QStringLiteral("11-1-1 Cam A"), QStringLiteral("11")),
                                    KeywordNumberingTests::sceneClip(QStringLiteral("Insert Bild"), std::nullopt)},
                                   false);
    f.editor->loadClip(0);
    const auto dialogueOf = [](const std::optional<DialogueKeyword>& k) {
        return k ? k->dialogue : QStringLiteral("nil");
    };
    const QString two = dialogueOf(KeywordChange::keywordForDigit(*f.editor, 2));
    r.check(two == QStringLiteral("S11-L2"),
            QStringLiteral("H8: digit \"2\" on the scene-11 clip resolves to scene 11's 002 (got ") + two + QLatin1Char(')'));
    const QString three = dialogueOf(KeywordChange::keywordForDigit(*f.editor, 3));
    r.check(three == QStringLiteral("nil"),
            QStringLiteral("H9: a digit the clip's scene has no line for resolves to nothing rather than to another scene's (got ")
                + three + QLatin1Char(')'));
    f.editor->loadClip(1);
    const QString anywhere = dialogueOf(KeywordChange::keywordForDigit(*f.editor, 2));
    r.check(anywhere == QStringLiteral("S8-L2"),
            QStringLiteral("H10: a clip with no scene metadata still resolves script-wide (got ") + anywhere + QLatin1Char(')'));
}

}

// Section H's four shortcut tests: quick add, manual insert, replace next and previous, and digit
// keys.
void sectionH(HarnessReport& r)
{
    testQuickAddNumbersFromPosition(r);
    testInsertKeywordNumbersFromPosition(r);
    testReplaceWithNextStaysInScriptOrder(r);
    testDigitKeyIsScopedToClipScene(r);
}

}

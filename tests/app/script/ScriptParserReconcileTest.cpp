/*
 * Tests how ScriptParser folds a fresh parse into the lines a user already has. reconcile matches
 * lines by their script anchor (scene, zero-based index) and carries over ids and per-field
 * corrections. Lines without provenance are matched within their scene, and authored lines are put
 * back beside their former neighbours. Anything kept or dropped is written into an optional
 * ReconcileReport and the log. restrict limits a parse to selected scenes and applies comma-joined
 * scene merges taken from existing lines; mergePlans and sharesScene compute those merges. Most
 * tests reconcile the result once more and expect no change.
 */
#include "script/ScriptParser.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// A null pointer gives nullopt, meaning a line outside any scene.
std::optional<QString> sceneOf(const char* scene)
{
    return scene ? std::optional<QString>(u(scene)) : std::nullopt;
}

// A parsed line as the grammar makes it: number = index + 1.
DialogueKeyword parsed(const char* scene, qint64 index, const char* character, const char* dialogue)
{
    // The origin records the speaker and text as parsed; reconcile compares a line's current
    // fields against it to tell user corrections from changes in the script.
    DialogueKeyword line;
    line.number = index + 1;
    line.character = u(character);
    line.dialogue = u(dialogue);
    line.sceneNumber = sceneOf(scene);
    line.provenance = ScriptProvenance::script(ScriptOrigin { ScriptAnchor { sceneOf(scene), index }, line.character, line.dialogue, {} });
    return line;
}

// Authored provenance carries no anchor, so reconcile can place such a line only by its
// neighbours; tests identify it by its dialogue alone.
DialogueKeyword authored(const char* scene, const char* dialogue)
{
    DialogueKeyword line;
    line.number = 99;
    line.character = u("ANNA");
    line.dialogue = u(dialogue);
    line.sceneNumber = sceneOf(scene);
    line.provenance = ScriptProvenance::authored();
    return line;
}

QStringList dialogues(const QList<DialogueKeyword>& lines)
{
    QStringList texts;
    for (const DialogueKeyword& line : lines)
        texts.append(line.dialogue);
    return texts;
}

QStringList scenes(const QList<DialogueKeyword>& lines)
{
    // Unscened lines show as "-", so they still occupy a slot in the compared list.
    QStringList keys;
    for (const DialogueKeyword& line : lines)
        keys.append(line.sceneNumber.value_or(u("-")));
    return keys;
}

// A fresh parse of scenes 5 (four lines) and 6 (two lines).
QList<DialogueKeyword> freshParse()
{
    return { parsed("5", 0, "ANNA", "a1"), parsed("5", 1, "BEN", "a2"), parsed("5", 2, "ANNA", "a3"),
             parsed("5", 3, "BEN", "a4"),  parsed("6", 0, "ANNA", "b1"), parsed("6", 1, "BEN", "b2") };
}

}

TEST(ScriptParserReconcileTest, TrivialCases)
{
    const QList<DialogueKeyword> fresh = freshParse();
    // With nothing existing, reconcile returns the parse as is; with no selection and nothing
    // existing, restrict does too.
    EXPECT_EQ(ScriptParser::reconcile(fresh, {}), fresh);
    EXPECT_EQ(ScriptParser::restrict(fresh, {}, {}), fresh);
}

TEST(ScriptParserReconcileTest, CarryOverKeepsIdentityAndCorrections)
{
    QList<DialogueKeyword> existing = freshParse();
    existing[0].suffix = u("A");
    existing[0].isSelected = false;
    existing[0].isManuallyAdded = true;
    existing[0].numberOverride = 40;
    existing[1].dialogue = u("a2 corrected");          // text corrected, speaker untouched
    existing[2].character = u("CLARA");                // speaker corrected

    QList<DialogueKeyword> fresh = freshParse();
    fresh[1].character = u("BENNO");                   // the new script renamed the speaker
    fresh[1].provenance = ScriptProvenance::script(ScriptOrigin { ScriptAnchor { u("5"), 1 }, u("BENNO"), u("a2 new"), {} });
    fresh[1].dialogue = u("a2 new");
    fresh[3].dialogue = u("a4 new");
    fresh[3].provenance = ScriptProvenance::script(ScriptOrigin { ScriptAnchor { u("5"), 3 }, u("BEN"), u("a4 new"), {} });

    const QList<DialogueKeyword> result = ScriptParser::reconcile(fresh, existing);
    ASSERT_EQ(result.size(), 6);
    EXPECT_EQ(result[0].id, existing[0].id);
    EXPECT_EQ(result[0].suffix, u("A"));
    EXPECT_FALSE(result[0].isSelected);
    EXPECT_TRUE(result[0].isManuallyAdded);
    // The override is dropped and the number comes from the parse, while suffix and flags carry
    // over.
    EXPECT_FALSE(result[0].numberOverride);
    EXPECT_EQ(result[0].number, 1);
    // Corrections are judged per field: the speaker was never edited, so the parse's rename wins,
    // but the edited text is kept.
    EXPECT_EQ(result[1].character, u("BENNO"));          // follows the parse
    EXPECT_EQ(result[1].dialogue, u("a2 corrected"));   // keeps the correction
    // The origin is updated to the new parse, so a later reconcile still sees "a2 corrected" as
    // differing from the script.
    EXPECT_EQ(result[1].scriptOrigin()->dialogue, u("a2 new"));
    EXPECT_EQ(result[2].character, u("CLARA"));
    EXPECT_EQ(result[3].dialogue, u("a4 new"));          // untouched: takes the new text
    // Every line keeps the id of its counterpart, in order.
    for (qsizetype i = 0; i < result.size(); ++i)
        EXPECT_EQ(result[i].id, existing[i].id);

    // Reconciling again with the same fresh parse changes nothing.
    EXPECT_EQ(ScriptParser::reconcile(fresh, result), result);
}

TEST(ScriptParserReconcileTest, AbsorbedAnchorsStayCombined)
{
    QList<DialogueKeyword> existing = freshParse();
    ScriptOrigin origin = *existing[0].scriptOrigin();
    // Line a1 absorbed anchors 5/1 and 5/2; a2's own line is removed, but a3 keeps a line of its
    // own.
    origin.absorbed = { ScriptAnchor { u("5"), 1 }, ScriptAnchor { u("5"), 2 } };
    existing[0].provenance = ScriptProvenance::script(origin);
    existing[0].dialogue = u("a1 a2");
    existing.removeAt(1);   // a2 was combined into a1; a3 still exists on its own
    const QList<DialogueKeyword> result = ScriptParser::reconcile(freshParse(), existing);
    // a2 is not added back because a1 absorbed it, and a3 stays separate because it still has its
    // own line.
    EXPECT_EQ(dialogues(result), (QStringList { u("a1 a2"), u("a3"), u("a4"), u("b1"), u("b2") }));
    EXPECT_EQ(result[0].scriptOrigin()->absorbed, origin.absorbed);
    EXPECT_EQ(ScriptParser::reconcile(freshParse(), result), result);
}

TEST(ScriptParserReconcileTest, AuthoredLinesReturnBesideTheirNeighbours)
{
    QList<DialogueKeyword> existing = freshParse();
    // Authored lines sit before a1, after a3 (two in a row) and, unscened, at the end.
    existing.insert(3, authored("5", "after a3"));
    existing.insert(4, authored("5", "after a3 too"));
    existing.insert(0, authored("5", "before a1"));
    existing.append(authored(nullptr, "no scene"));

    // The fresh parse lost a1 and a3.
    QList<DialogueKeyword> fresh = freshParse();
    // a3 is removed before a1 so that index 2 still points at a3.
    fresh.removeAt(2);
    fresh.removeAt(0);
    const QList<DialogueKeyword> result = ScriptParser::reconcile(fresh, existing);
    // "before a1" lands before a2, the next surviving line, and both "after a3" lines keep their
    // order between a2 and a4.
    EXPECT_EQ(dialogues(result), (QStringList { u("before a1"), u("a2"), u("after a3"), u("after a3 too"), u("a4"),
                                                u("b1"), u("b2"), u("no scene") }));
    EXPECT_EQ(ScriptParser::reconcile(fresh, result), result);
}

TEST(ScriptParserReconcileTest, UserLinesOfADeselectedSceneAreLeftOutAndReported)
{
    QList<DialogueKeyword> existing = freshParse();
    DialogueKeyword legacy = parsed("6", 1, "BEN", "b2 by hand");
    // A scene-6 line without provenance, as stored before provenance existed.
    legacy.provenance.reset();
    existing.append(authored("6", "mine"));
    existing.append(legacy);
    QList<DialogueKeyword> fresh = freshParse().mid(0, 4);   // scene 6 deselected

    // The re-insertion alone reports it.
    QList<DialogueKeyword> target = fresh;
    // Only lines matching the predicate are re-inserted into target; the ids returned are those
    // without a place.
    const QList<QUuid> unplaced = ScriptParser::reinsertUnanchoredLines(
        existing, [](const DialogueKeyword& line) { return line.isAuthored(); }, target);
    // existing[6] is the authored "mine"; the legacy line is not authored, so the predicate skips
    // it, and target stays unchanged because scene 6 is absent.
    EXPECT_EQ(unplaced, QList<QUuid> { existing[6].id });
    EXPECT_EQ(target, fresh);

    // Reconciliation leaves them out with the scene's parsed lines, but names each one in the log
    // and in the report.
    LogCapture logs;
    ScriptParser::ReconcileReport report;
    const QList<DialogueKeyword> result = ScriptParser::reconcile(fresh, existing, &report);
    EXPECT_EQ(dialogues(result), (QStringList { u("a1"), u("a2"), u("a3"), u("a4") }));
    // b1, b2 (indices 4 and 5), "mine" and the legacy line are all left out.
    EXPECT_EQ(report.leftOut, (QList<QUuid> { existing[4].id, existing[5].id, existing[6].id, existing[7].id }));
    // One log message per left-out line, plus a summary naming the count and the total.
    EXPECT_EQ(logs.count(u("Re-parse left out line")), 4) << qPrintable(logs.lines().join(u("\n")));
    EXPECT_TRUE(logs.contains(u("Re-parse left out 4 of 8 existing lines")));
    EXPECT_TRUE(logs.contains(existing[6].id.toString(QUuid::WithoutBraces)));
    EXPECT_TRUE(logs.contains(u("mine")));
    EXPECT_TRUE(logs.contains(u("b2 by hand")));
    EXPECT_EQ(ScriptParser::reconcile(fresh, result), result);
}

TEST(ScriptParserReconcileTest, UnscenedAuthoredLineFallsBackToTheLastUnscenedLine)
{
    QList<DialogueKeyword> existing = { parsed(nullptr, 0, "ANNA", "x1"), authored(nullptr, "mine"), parsed("5", 0, "BEN", "a1") };
    const QList<DialogueKeyword> fresh = { parsed(nullptr, 1, "ANNA", "x2"), parsed("5", 0, "BEN", "a1") };
    // x1 vanished from the parse, so "mine" falls back to following x2, the last unscened line.
    EXPECT_EQ(dialogues(ScriptParser::reconcile(fresh, existing)), (QStringList { u("x2"), u("mine"), u("a1") }));
    const QList<DialogueKeyword> scenedOnly = { parsed("5", 0, "BEN", "a1") };
    // Without any unscened line in the parse, "mine" goes to the end.
    EXPECT_EQ(dialogues(ScriptParser::reconcile(scenedOnly, existing)), (QStringList { u("a1"), u("mine") }));
}

TEST(ScriptParserReconcileTest, AuthoredLineJoinsAMergedScene)
{
    QList<DialogueKeyword> existing = { parsed("12", 0, "ANNA", "c1"), authored("12", "mine") };
    QList<DialogueKeyword> fresh = { parsed("12", 0, "ANNA", "c1"), parsed("13", 0, "BEN", "d1") };
    for (DialogueKeyword& line : fresh)
        line.sceneNumber = u("12,13");
    // The authored scene-12 line follows c1 and takes over the merged key "12,13".
    const QList<DialogueKeyword> result = ScriptParser::reconcile(fresh, existing);
    EXPECT_EQ(dialogues(result), (QStringList { u("c1"), u("mine"), u("d1") }));
    EXPECT_EQ(result[1].sceneNumber, u("12,13"));
}

TEST(ScriptParserReconcileTest, LinesWithoutProvenanceAreNotLost)
{
    QList<DialogueKeyword> existing = freshParse();
    for (DialogueKeyword& line : existing)
        line.provenance.reset();
    // Lines without provenance keep user flags such as deselection once matched.
    existing[2].isSelected = false;
    // A legacy line the fresh parse no longer yields, placed right after a4.
    existing.insert(4, parsed("5", 9, "BEN", "Das steht in keinem Skript mehr."));
    existing[4].provenance.reset();

    ScriptParser::ReconcileReport report;
    const QList<DialogueKeyword> result = ScriptParser::reconcile(freshParse(), existing, &report);
    // Lines the fresh parse also yields keep their identity; the one it lacks stays beside its
    // neighbour.
    EXPECT_EQ(dialogues(result),
              (QStringList { u("a1"), u("a2"), u("a3"), u("a4"), u("Das steht in keinem Skript mehr."), u("b1"), u("b2") }));
    EXPECT_EQ(result[0].id, existing[0].id);
    EXPECT_EQ(result[2].id, existing[2].id);
    EXPECT_FALSE(result[2].isSelected);
    // A matched line gains a script origin, while the unmatched one keeps none.
    EXPECT_TRUE(result[2].scriptOrigin());
    EXPECT_EQ(result[4].id, existing[4].id);
    EXPECT_FALSE(result[4].provenance);
    EXPECT_EQ(report.legacyKept, QList<QUuid> { existing[4].id });
    // All six parsed lines found a legacy counterpart.
    EXPECT_EQ(report.legacyMatched.size(), 6);
    EXPECT_EQ(ScriptParser::reconcile(freshParse(), result), result);
}

TEST(ScriptParserReconcileTest, CorrectedLineWithoutProvenanceBecomesOneLine)
{
    // Stored before provenance existed; the user corrected the first line's text and the second
    // line's speaker. A line of another scene with the parse's text is not taken for scene 7's.
    QList<DialogueKeyword> existing = { parsed("7", 0, "ANNA", "Hallo, Welt!"), parsed("7", 1, "BENNO", "Wie geht es dir?"),
                                        parsed("8", 0, "ANNA", "Bis morgen.") };
    for (DialogueKeyword& line : existing)
        line.provenance.reset();
    existing[0].suffix = u("B");
    const QList<DialogueKeyword> fresh = { parsed("7", 0, "ANNA", "Hallo Welt."), parsed("7", 1, "BEN", "Wie geht es dir?"),
                                           parsed("7", 2, "ANNA", "Bis morgen."), parsed("8", 0, "ANNA", "Bis morgen.") };

    ScriptParser::ReconcileReport report;
    const QList<DialogueKeyword> result = ScriptParser::reconcile(fresh, existing, &report);
    EXPECT_EQ(dialogues(result), (QStringList { u("Hallo, Welt!"), u("Wie geht es dir?"), u("Bis morgen."), u("Bis morgen.") }));
    ASSERT_EQ(result.size(), 4);
    EXPECT_EQ(result[0].id, existing[0].id);
    EXPECT_EQ(result[0].suffix, u("B"));
    EXPECT_EQ(result[0].number, 1);
    EXPECT_EQ(result[0].scriptOrigin()->dialogue, u("Hallo Welt."));   // recognisable as a correction
    EXPECT_EQ(result[1].id, existing[1].id);
    EXPECT_EQ(result[1].character, u("BENNO"));
    // Scene 7's third line gets fresh[2]'s id: the scene-8 line is not claimed across scenes and
    // keeps its own slot at index 3.
    EXPECT_EQ(result[2].id, fresh[2].id);
    EXPECT_EQ(result[3].id, existing[2].id);
    EXPECT_EQ(report.legacyMatched.size(), 3);
    EXPECT_TRUE(report.legacyKept.isEmpty());
    EXPECT_EQ(ScriptParser::reconcile(fresh, result), result);
}

TEST(ScriptParserReconcileTest, DuplicateAnchorsAreNotLost)
{
    QList<DialogueKeyword> existing = freshParse();
    // A second line with the same anchor 5/1 but a new id and text.
    DialogueKeyword copy = existing[1];
    copy.id = QUuid::createUuid();
    copy.dialogue = u("a2 second take");
    existing.insert(2, copy);
    ScriptParser::ReconcileReport report;
    const QList<DialogueKeyword> result = ScriptParser::reconcile(freshParse(), existing, &report);
    // The first holder keeps the anchor's identity; the copy stays right after it and is reported.
    EXPECT_EQ(dialogues(result), (QStringList { u("a1"), u("a2"), u("a2 second take"), u("a3"), u("a4"), u("b1"), u("b2") }));
    EXPECT_EQ(result[1].id, existing[1].id);
    EXPECT_EQ(report.duplicateAnchorsKept, QList<QUuid> { copy.id });
    EXPECT_EQ(ScriptParser::reconcile(freshParse(), result), result);
}

TEST(ScriptParserReconcileTest, RestrictToSelectedScenes)
{
    QList<DialogueKeyword> fresh = { parsed(nullptr, 0, "A", "x"), parsed("1", 0, "A", "s1"), parsed("10", 0, "A", "s10"),
                                     parsed("1A", 0, "A", "s1A"), parsed("12", 0, "A", "s12"), parsed("14", 0, "A", "s14"),
                                     parsed("13", 0, "A", "s13") };
    // "1" matches only itself, not "10" or "1A", and the unscened "x" is excluded.
    EXPECT_EQ(dialogues(ScriptParser::restrict(fresh, { u("1") }, {})), QStringList { u("s1") });

    QList<DialogueKeyword> existing = { parsed("12", 0, "A", "s12") };
    existing[0].sceneNumber = u("12,13");
    // The existing merge "12,13" makes selecting 12 pull in 13 too and relabel both lines.
    QList<DialogueKeyword> result = ScriptParser::restrict(fresh, { u("12") }, existing);
    EXPECT_EQ(dialogues(result), (QStringList { u("s12"), u("s13") }));
    EXPECT_EQ(scenes(result), (QStringList { u("12,13"), u("12,13") }));
    // 14 is outside the merge, so it comes alone.
    EXPECT_EQ(dialogues(ScriptParser::restrict(fresh, { u("14") }, existing)), QStringList { u("s14") });

    // An empty selection keeps every line, unscened ones too, and still applies the merges.
    result = ScriptParser::restrict(fresh, {}, existing);
    // s13 moves up beside s12 although it followed s14 in the parse, so merged lines are grouped
    // at the first member.
    EXPECT_EQ(dialogues(result), (QStringList { u("x"), u("s1"), u("s10"), u("s1A"), u("s12"), u("s13"), u("s14") }));
    EXPECT_EQ(scenes(result), (QStringList { u("-"), u("1"), u("10"), u("1A"), u("12,13"), u("12,13"), u("14") }));
}

TEST(ScriptParserReconcileTest, MergePlans)
{
    // Overlapping keys join transitively, spaces after commas are ignored, and lone keys yield no
    // plan; the expected "10,9" lists members in text order.
    struct Case { QSet<QString> keys; QStringList mergedKeys; } cases[] = {
        { { u("1,2"), u("2,3") }, { u("1,2,3") } },
        { { u("9,10") }, { u("10,9") } },
        { { u("5"), u("6") }, {} },
        { { u("3,4"), u("1,2"), u("2, 3") }, { u("1,2,3,4") } },
        { { u("1,2"), u("7,8") }, { u("1,2"), u("7,8") } },
    };
    for (const Case& c : cases) {
        QStringList got;
        for (const SceneMerge::Plan& plan : ScriptParser::mergePlans(c.keys))
            got.append(plan.mergedKey);
        // The keys come from an unordered set, so the plans must come out in a fixed order for
        // this comparison to hold.
        EXPECT_EQ(got, c.mergedKeys);
    }
    const QList<SceneMerge::Plan> plans = ScriptParser::mergePlans({ u("1,2"), u("2,3") });
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(plans[0].scenes, (QSet<QString> { u("1"), u("2"), u("3") }));

    // Two unscened lines count as the same scene; a scened and an unscened one do not.
    EXPECT_TRUE(ScriptParser::sharesScene(std::nullopt, std::nullopt));
    EXPECT_FALSE(ScriptParser::sharesScene(u("1"), std::nullopt));
    EXPECT_TRUE(ScriptParser::sharesScene(u("1,2"), u("2 ,5")));
    // Whole members are compared, so "1" does not share with "10".
    EXPECT_FALSE(ScriptParser::sharesScene(u("1"), u("10")));
}

TEST(ScriptParserReconcileTest, DeselectedSceneLosesItsParsedLines)
{
    QList<DialogueKeyword> existing = freshParse();
    existing[4].dialogue = u("b1 corrected");
    const QList<DialogueKeyword> restricted = ScriptParser::restrict(freshParse(), { u("5") }, existing);
    // b1's corrected text does not keep it: a scene outside the selection loses all its parsed
    // lines.
    const QList<DialogueKeyword> result = ScriptParser::reconcile(restricted, existing);
    EXPECT_EQ(dialogues(result), (QStringList { u("a1"), u("a2"), u("a3"), u("a4") }));
}

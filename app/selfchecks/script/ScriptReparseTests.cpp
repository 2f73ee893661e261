/*
 * Builds a short German screenplay with scenes 20, 22 and 25, and a tester's document in which 22
 * is merged into 20 and the first line reworded. It checks that re-parsing with scene 25 added
 * keeps the user's work while taking the fresh parse elsewhere. reparse restricts a fresh parse to
 * the selected scene keys and reconciles it against the existing document. The checks compare its
 * result by dialogue, UUID, scene key, position, numbering and JSON round trip. runAll sets up a
 * PrivateHome, runs every section in a fixed order on one HarnessReport, including the three
 * staged-edit sections, and returns the report's result.
 */
#include "selfchecks/script/ScriptReparseTests.h"

#include "model/AppState.h"
#include "model/keywords/SceneMerge.h"
#include "script/ScriptParser.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/script/ScriptFixtures.h"
#include "selfchecks/script/ScriptReparseSections.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <exception>

namespace ScriptReparseSections {

// A function-local static, built on the first call and shared by every caller. "20,22" is a single
// merged key, not two selections.
const QSet<QString>& afterAddingScene25()
{
    static const QSet<QString> selection{QStringLiteral("20,22"), QStringLiteral("25")};
    return selection;
}

// Takes the list by value and clears provenance on that copy, so the caller's document keeps its
// anchors.
QList<DialogueKeyword> stripProvenance(QList<DialogueKeyword> lines)
{
    for (DialogueKeyword& k : lines)
        k.provenance.reset();
    return lines;
}

// A fixture line with number 0 in the given scene (nullopt makes it scene-less), then flagged as
// manually added.
DialogueKeyword authoredLine(const QString& character, const QString& dialogue, const std::optional<QString>& scene)
{
    DialogueKeyword k = ScriptFixtures::line(0, character, scene, dialogue);
    k.isManuallyAdded = true;
    return k;
}

bool hasDialogue(const QList<DialogueKeyword>& lines, const QString& dialogue)
{
    return ScriptFixtures::withDialogue(lines, dialogue).has_value();
}

// Returns the first matching position. Callers test for a negative result before indexing, and use
// the position to check a line's neighbour.
qsizetype indexOfId(const QList<DialogueKeyword>& lines, const QUuid& id)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].id == id)
            return i;
    }
    return -1;
}

namespace {

// Formats an anchor for failure messages, with "nil" for a scene-less anchor; scene 22, index 1
// gives "22/1".
QString anchorText(const ScriptAnchor& anchor)
{
    return anchor.scene.value_or(QStringLiteral("nil")) + QLatin1Char('/') + QString::number(anchor.index);
}

// Only lines with a script origin contribute, so the result can be shorter than lines.
QList<ScriptAnchor> anchors(const QList<DialogueKeyword>& lines)
{
    QList<ScriptAnchor> out;
    for (const DialogueKeyword& k : lines) {
        if (const auto origin = k.scriptOrigin())
            out.append(origin->anchor);
    }
    return out;
}

using ScriptFixtures::ids;

// ---- Section 1 -------------------------------------------------------------------------------

void testParserStampsScriptProvenance(HarnessReport& r)
{
    const QList<DialogueKeyword> lines = ScriptReparseTests::parse();
    // The emptiness check stops all_of from passing vacuously on a parse that produced nothing.
    r.check(!lines.isEmpty() && std::all_of(lines.cbegin(), lines.cend(),
                                            [](const DialogueKeyword& k) { return k.scriptOrigin().has_value(); }),
            QStringLiteral("every parsed line carries a script anchor"));
}

void testAnchorsAreSceneLocalAndZeroBased(HarnessReport& r)
{
    const QList<ScriptAnchor> got = anchors(ScriptReparseTests::parse());
    const auto a = [](const char* scene, qint64 index) { return ScriptAnchor{QString::fromLatin1(scene), index}; };
    // The screenplay has three speeches in scene 20 and two each in 22 and 25, so the indexes are
    // 0 to 2, then 0 to 1 twice.
    const QList<ScriptAnchor> expected{a("20", 0), a("20", 1), a("20", 2), a("22", 0), a("22", 1), a("25", 0), a("25", 1)};
    QStringList texts;
    for (const ScriptAnchor& anchor : got)
        texts.append(anchorText(anchor));
    r.check(got == expected, QStringLiteral("anchors restart at 0 in every scene (got ") + HarnessText::list(texts) + QLatin1Char(')'));
}

void testAnchorsAreStableAcrossParses(HarnessReport& r)
{
    const QList<ScriptAnchor> first = anchors(ScriptReparseTests::parse());
    const QList<ScriptAnchor> second = anchors(ScriptReparseTests::parse());
    r.check(first == second, QStringLiteral("two parses of the same script agree on every anchor"));
    bool unique = true;
    // Compares every pair i < j; seven anchors give 21 comparisons.
    for (qsizetype i = 0; i < first.size(); ++i) {
        for (qsizetype j = i + 1; j < first.size(); ++j)
            unique = unique && !(first[i] == first[j]);
    }
    r.check(unique, QStringLiteral("anchors are unique within one parse"));
}

void testAnchorRecordsTheParsersOwnText(HarnessReport& r)
{
    const QList<DialogueKeyword> lines = ScriptReparseTests::parse();
    // The guard comes before dereferencing scriptOrigin(); on failure the remaining check is
    // skipped.
    if (lines.isEmpty() || !lines.first().scriptOrigin()) {
        r.fail(QStringLiteral("parsed line has an origin"));
        return;
    }
    const ScriptOrigin origin = *lines.first().scriptOrigin();
    const QList<DialogueKeyword> again = ScriptReparseTests::parse();
    // The first parsed line is ANNA's first speech. Its origin must match a second parse's text,
    // so the origin holds the parser's output and not a later edit.
    r.check(origin.character == speakerA && !again.isEmpty() && origin.dialogue == again.first().dialogue,
            QStringLiteral("the origin records exactly what the parser produced"));
}

// ---- Section 2 -------------------------------------------------------------------------------

void testManualCorrectionSurvivesAddingAScene(HarnessReport& r)
{
    // correctedWording is never produced by the parser, so finding it in the result shows
    // reconcile kept the user's text over the fresh parse.
    const QList<DialogueKeyword> result =
        ScriptReparseTests::reparse(ScriptReparseTests::testersDocument(), afterAddingScene25());
    const QStringList texts = ScriptFixtures::dialogues(result);
    r.check(texts.contains(ScriptReparseTests::correctedWording()),
            QStringLiteral("#533: the manual correction survives adding scene 25 (got ") + HarnessText::list(texts) + QLatin1Char(')'));
}

void testManualCorrectionSurvivesWithoutProvenance(HarnessReport& r)
{
    const QList<DialogueKeyword> result =
        ScriptReparseTests::reparse(stripProvenance(ScriptReparseTests::testersDocument()), afterAddingScene25());
    const QStringList texts = ScriptFixtures::dialogues(result);
    // Lines stored before anchors existed are matched to the fresh parse by scene, speaker and
    // text, so their corrections survive too (they were once overwritten).
    r.check(texts.contains(ScriptReparseTests::correctedWording()),
            QStringLiteral("without an anchor the correction survives by text match (got ") + HarnessText::list(texts)
                + QLatin1Char(')'));
}

void testMergeStillSurvivesAlongsideTheCorrection(HarnessReport& r)
{
    const QStringList scenes = ScriptFixtures::sceneTexts(
        ScriptReparseTests::reparse(ScriptReparseTests::testersDocument(), afterAddingScene25()));
    // The merge turns 3 + 2 lines into five "20,22" entries. Scene 25's two lines keep their own
    // key and follow as one block.
    r.check(scenes == QStringList{"20,22", "20,22", "20,22", "20,22", "20,22", "25", "25"},
            QStringLiteral("#533: the 20+22 merge is intact and scene 25 arrived unmerged (got ") + HarnessText::list(scenes)
                + QLatin1Char(')'));
}

void testAddedSceneActuallyArrives(HarnessReport& r)
{
    const QList<DialogueKeyword> result =
        ScriptReparseTests::reparse(ScriptReparseTests::testersDocument(), afterAddingScene25());
    // Exactly two, matching the screenplay, so scene 25 is neither missing nor doubled.
    r.check(ScriptFixtures::ofScene(QStringLiteral("25"), result).size() == 2, QStringLiteral("both of scene 25's lines are added"));
}

void testUntouchedLinesTakeTheFreshParse(HarnessReport& r)
{
    QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    // Makes the stored text and its recorded origin agree on the full text minus its last four
    // characters. The line is then unedited relative to its origin but differs from today's parse.
    const QString full = doc[1].dialogue;
    const QString shortened = full.left(full.size() - 4);
    ScriptOrigin origin = doc[1].scriptOrigin().value_or(ScriptOrigin{});
    origin.dialogue = shortened;
    // absorbed is emptied so the origin describes only this shortened text.
    origin.absorbed.clear();
    doc[1].dialogue = shortened;
    // value_or(ScriptOrigin{}) keeps the test running if the line had no origin; its origin is
    // then built only from the shortened text.
    doc[1].provenance = ScriptProvenance::script(origin);
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(doc, afterAddingScene25());
    r.check(!hasDialogue(result, shortened), QStringLiteral("an unedited line adopts the corrected parse instead of freezing"));
    r.check(hasDialogue(result, full), QStringLiteral("…and reads exactly what the parser produces today"));
}

// ---- Section 3 -------------------------------------------------------------------------------

void testActivationTogglesSurvive(HarnessReport& r)
{
    QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    // Deactivates the third line; counting exactly one inactive line afterwards shows the flag
    // neither vanished nor spread to other lines.
    doc[2].isSelected = false;
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(doc, afterAddingScene25());
    const qsizetype at = indexOfId(result, doc[2].id);
    r.check(at >= 0 && !result[at].isSelected, QStringLiteral("a deactivated line stays deactivated"));
    r.check(std::count_if(result.cbegin(), result.cend(), [](const DialogueKeyword& k) { return !k.isSelected; }) == 1,
            QStringLiteral("…and nothing else was deactivated with it"));
}

void testVariantSuffixesSurvive(HarnessReport& r)
{
    QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    // Exactly one "V" afterwards means the suffix was kept and not copied to a neighbour.
    doc[1].suffix = QStringLiteral("V");
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(doc, afterAddingScene25());
    r.check(std::count_if(result.cbegin(), result.cend(), [](const DialogueKeyword& k) { return k.suffix == QStringLiteral("V"); })
                == 1,
            QStringLiteral("a variant suffix survives the re-parse"));
}

void testKeywordIdentitySurvives(HarnessReport& r)
{
    const QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    const QList<QUuid> resultIds = ids(ScriptReparseTests::reparse(doc, afterAddingScene25()));
    // Every line of the document is in a selected scene, so each of its ids must appear in the
    // result.
    r.check(std::all_of(doc.cbegin(), doc.cend(), [&](const DialogueKeyword& k) { return resultIds.contains(k.id); }),
            QStringLiteral("every line that survives the re-parse keeps its UUID"));
}

void testTimelinePlacementsStillResolveAfterAReparse(HarnessReport& r)
{
    const QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    AppState state;
    state.setKeywords(doc);
    ClipTimelineEdits edits;
    // A user-edited timeline block for one clip points at the first line's id; the clip key is
    // only a lookup name here.
    edits.keywords = {EditorKeyword(doc[0].id, 4.0, 9.0, ConfidenceLevel::high, false, false)};
    edits.userEdited = true;
    state.setTimelineEdits({{QStringLiteral("A001_C003"), edits}});
    // Replaces the keywords and renumbers, as the page does. The block must still name the same
    // id, and that id must resolve to the corrected text.
    state.setKeywords(ScriptReparseTests::reparse(doc, afterAddingScene25()));
    state.renumberAllKeywords();
    const QList<EditorKeyword> blocks = state.timelineEdits().value(QStringLiteral("A001_C003")).keywords;
    r.check(!blocks.isEmpty() && blocks.first().keywordId == doc[0].id, QStringLiteral("the placement is still on the same keyword id"));
    const std::optional<DialogueKeyword> resolved = state.keywordFor(doc[0].id);
    r.check(resolved && resolved->dialogue == ScriptReparseTests::correctedWording(),
            QStringLiteral("…and that id still resolves, to the corrected line"));
}

void testKeywordIdentitySurvivesWithoutProvenance(HarnessReport& r)
{
    const QList<DialogueKeyword> stripped = stripProvenance(ScriptReparseTests::testersDocument());
    const QList<QUuid> before = ids(stripped);
    const QList<QUuid> after = ids(ScriptReparseTests::reparse(stripped, afterAddingScene25()));
    // Only any_of is required: at least one id must carry over when lines have no anchors.
    r.check(std::any_of(after.cbegin(), after.cend(), [&](const QUuid& id) { return before.contains(id); }),
            QStringLiteral("without anchors the lines matched by text keep their UUIDs"));
}

// ---- Section 4 -------------------------------------------------------------------------------

void testAuthoredLineSurvivesInItsScene(HarnessReport& r)
{
    QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    const DialogueKeyword own = authoredLine(speakerA, QStringLiteral("Ich hole schnell den Schirm."), QStringLiteral("20,22"));
    // Taken before the insert at index 4 shifts later indices, so it is the id the hand line must
    // follow directly.
    const QUuid before = doc[3].id;
    doc.insert(4, own);
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(doc, afterAddingScene25());
    const qsizetype at = indexOfId(result, own.id);
    if (at < 0) {
        r.fail(QStringLiteral("the hand-added line survives the re-parse"));
        return;
    }
    r.check(result[at].dialogue == own.dialogue, QStringLiteral("the hand-added line survives the re-parse"));
    r.check(result[at].sceneNumber == QStringLiteral("20,22"), QStringLiteral("…in the merged scene it was added to"));
    r.check(at > 0 && result[at - 1].id == before, QStringLiteral("…directly behind the line it was added behind"));
    r.check(result[at].isManuallyAdded, QStringLiteral("…and stays in the manual category"));
}

void testAuthoredLineSurvivesWithoutProvenance(HarnessReport& r)
{
    QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    const DialogueKeyword own = authoredLine(speakerA, QStringLiteral("Ich hole schnell den Schirm."), QStringLiteral("20,22"));
    doc.insert(4, own);
    // Provenance is stripped after the insert, so the hand line has no anchor either.
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(stripProvenance(doc), afterAddingScene25());
    r.check(hasDialogue(result, own.dialogue),
            QStringLiteral("a hand-added line without an anchor is kept (it was once deleted by every re-parse)"));
}

void testSceneLessAuthoredLineSurvivesAtTheEnd(HarnessReport& r)
{
    QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    const DialogueKeyword improv = authoredLine(QStringLiteral("IMPROV"), QStringLiteral("Und jetzt alle zusammen!"), std::nullopt);
    doc.append(improv);
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(doc, afterAddingScene25());
    // With no scene to sit in, the scene-less line must come last.
    r.check(!result.isEmpty() && result.last().id == improv.id, QStringLiteral("a scene-less line survives, at the end"));
}

void testAuthoredLineInADeselectedSceneIsDropped(HarnessReport& r)
{
    // Starts from a reconciled document that includes scene 25, adds a hand line to 25, then
    // re-parses with only "20,22" selected.
    QList<DialogueKeyword> lines = ScriptReparseTests::reparse(ScriptReparseTests::testersDocument(), afterAddingScene25());
    const DialogueKeyword own = authoredLine(speakerC, QStringLiteral("Ich mache das Licht aus."), QStringLiteral("25"));
    lines.append(own);
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(lines, {QStringLiteral("20,22")});
    r.check(!hasDialogue(result, own.dialogue), QStringLiteral("deselecting scene 25 removes its hand-added line too"));
    r.check(std::all_of(result.cbegin(), result.cend(),
                        [](const DialogueKeyword& k) { return k.sceneNumber == QStringLiteral("20,22"); }),
            QStringLiteral("…and nothing else of it remains"));
}

void testDeselectingASceneRemovesItsParsedLines(HarnessReport& r)
{
    const QList<DialogueKeyword> first = ScriptReparseTests::reparse(ScriptReparseTests::testersDocument(), afterAddingScene25());
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(first, {QStringLiteral("20,22")});
    // Five is the three scene-20 lines plus the two scene-22 lines now under the merged key.
    r.check(result.size() == 5, QStringLiteral("only the merged scene's five lines remain (got %1)").arg(result.size()));
    r.check(hasDialogue(result, ScriptReparseTests::correctedWording()), QStringLiteral("…with the correction still on it"));
}

// ---- Section 5 -------------------------------------------------------------------------------

void testCombinedLineDoesNotComeBackTwice(HarnessReport& r)
{
    const QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    AppState state;
    state.setKeywords(doc);
    const QUuid firstId = doc[1].id;
    const QString absorbed = doc[2].dialogue;
    // Combines doc[2] into doc[1]. Seven lines become six, and the absorbed text must not come
    // back as a separate parsed line.
    state.combineKeywords(firstId, doc[2].id, true);
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(state.keywords(), afterAddingScene25());
    r.check(std::count_if(result.cbegin(), result.cend(), [&](const DialogueKeyword& k) { return k.dialogue.contains(absorbed); })
                == 1,
            QStringLiteral("the absorbed line's text appears exactly once after the re-parse"));
    const qsizetype at = indexOfId(result, firstId);
    r.check(at >= 0 && result[at].dialogue.contains(absorbed), QStringLiteral("…on the combined line"));
    r.check(result.size() == 6, QStringLiteral("the combine still counts as one line (got %1)").arg(result.size()));
}

void testSplitPartsSurviveWithoutResurrectingTheOriginal(HarnessReport& r)
{
    QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    const DialogueKeyword original = doc[1];
    // Splits the second line after its third word. The leading part keeps a trailing space and the
    // original provenance; the trailing part keeps what ScriptFixtures::line gives it.
    const QStringList words = original.dialogue.split(QLatin1Char(' '));
    const QString leadingText = words.mid(0, 3).join(QLatin1Char(' ')) + QLatin1Char(' ');
    const QString trailingText = words.mid(3).join(QLatin1Char(' '));
    DialogueKeyword leading = ScriptFixtures::line(original.number, original.character, original.sceneNumber, leadingText);
    leading.provenance = original.provenance;
    DialogueKeyword trailing = ScriptFixtures::line(original.number, original.character, original.sceneNumber, trailingText);
    doc.removeAt(1);
    // Inserting trailing and then leading at the same index puts leading first.
    doc.insert(1, trailing);
    doc.insert(1, leading);
    const QList<DialogueKeyword> result = ScriptReparseTests::reparse(doc, afterAddingScene25());
    r.check(hasDialogue(result, leadingText), QStringLiteral("the leading split part survives"));
    r.check(hasDialogue(result, trailingText), QStringLiteral("the trailing split part survives"));
    r.check(!hasDialogue(result, original.dialogue), QStringLiteral("…and the unsplit original does not come back alongside them"));
    const qsizetype lead = indexOfId(result, leading.id);
    const qsizetype trail = indexOfId(result, trailing.id);
    // Also passes when neither part survives; presence is already covered by the two checks above.
    r.check((lead < 0 && trail < 0) || (lead >= 0 && trail == lead + 1), QStringLiteral("…in the order the split produced"));
}

// ---- Section 6 -------------------------------------------------------------------------------

QList<DialogueKeyword> withAuthoredLineAtTwo()
{
    QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    // A hand line at index 2 in "20,22", reconciled; the two invariant checks share this result.
    doc.insert(2, authoredLine(speakerA, QStringLiteral("Warte, ich komme mit."), QStringLiteral("20,22")));
    return ScriptReparseTests::reparse(doc, afterAddingScene25());
}

void testResultStaysSceneContiguous(HarnessReport& r)
{
    QStringList runs;
    for (const QString& key : ScriptFixtures::sceneTexts(withAuthoredLineAtTwo())) {
        // Counts each run once: a key already in runs when a new run starts means its scene was
        // split into two blocks.
        if (!runs.isEmpty() && runs.last() == key)
            continue;
        r.check(!runs.contains(key), QStringLiteral("scene ") + key + QStringLiteral(" appears in exactly one run"));
        runs.append(key);
    }
    r.check(runs == QStringList{"20,22", "25"},
            QStringLiteral("the reconciled document is scene-contiguous (got ") + HarnessText::list(runs) + QLatin1Char(')'));
}

void testNumberingIsPerSceneAfterReconciliation(HarnessReport& r)
{
    AppState state;
    state.setKeywords(withAuthoredLineAtTwo());
    state.renumberAllKeywords();
    const QList<qint64> numbers = ScriptFixtures::numbers(state.keywords());
    // Six lines in "20,22" (five parsed plus the hand line) are numbered 1 to 6; scene 25 restarts
    // at 1.
    r.check(numbers == QList<qint64>{1, 2, 3, 4, 5, 6, 1, 2},
            QStringLiteral("numbering restarts in scene 25 and counts the hand-added line (got ") + HarnessText::list(numbers)
                + QLatin1Char(')'));
}

// ---- Section 7 -------------------------------------------------------------------------------

void testProvenanceSurvivesTheSessionFile(HarnessReport& r)
{
    const QList<DialogueKeyword> doc = ScriptReparseTests::testersDocument();
    QList<DialogueKeyword> decoded;
    try {
        QJsonArray array;
        // Encodes each line, serialises and re-reads the JSON, then decodes. An exception from
        // decoding fails the check and skips the rest.
        for (const DialogueKeyword& k : doc)
            array.append(k.toJson());
        for (const QJsonValue& value : QJsonDocument::fromJson(QJsonDocument(array).toJson()).array())
            decoded.append(DialogueKeyword::fromJson(value));
    } catch (const std::exception&) {
        r.fail(QStringLiteral("the document round-trips through keywords.json"));
        return;
    }
    // Equality has to include provenance, or the next check could not keep the correction from an
    // earlier session.
    r.check(decoded == doc, QStringLiteral("the document round-trips through keywords.json, provenance included"));
    r.check(hasDialogue(ScriptReparseTests::reparse(decoded, afterAddingScene25()), ScriptReparseTests::correctedWording()),
            QStringLiteral("a correction made in an EARLIER session survives the re-parse"));
}

void testKeywordsFileWithoutProvenanceStillDecodes(HarnessReport& r)
{
    // A keywords.json entry with no provenance field at all.
    const QByteArray legacy = "[{\"id\":\"6F0C2B1E-2D4A-4C1B-9E3F-5A7B8C9D0E1F\",\"number\":1,\"suffix\":\"\",\n"
                              "  \"character\":\"ANNA\",\"dialogue\":\"Alter Text aus der Sitzung.\",\"sceneNumber\":\"20\","
                              "\"isSelected\":true}]";
    QList<DialogueKeyword> lines;
    try {
        for (const QJsonValue& value : QJsonDocument::fromJson(legacy).array())
            lines.append(DialogueKeyword::fromJson(value));
    } catch (const std::exception&) {
        r.fail(QStringLiteral("a pre-1.2.64 keywords.json still decodes"));
        return;
    }
    r.check(lines.size() == 1, QStringLiteral("a pre-1.2.64 keywords.json still decodes"));
    // Absent provenance must decode as nullopt, and isAuthored must stay false, so such a line is
    // not taken for one written by hand.
    r.check(!lines.isEmpty() && !lines.first().provenance.has_value(),
            QStringLiteral("…with no provenance rather than a guessed one"));
    r.check(!lines.isEmpty() && !lines.first().isAuthored(), QStringLiteral("…and is NOT mistaken for a hand-added line"));
}

// ---- Section 8 -------------------------------------------------------------------------------

void testLegacyDocumentKeepsItsWording(HarnessReport& r)
{
    const QList<DialogueKeyword> reconciled =
        ScriptReparseTests::reparse(stripProvenance(ScriptReparseTests::testersDocument()), afterAddingScene25());
    // plain is what restrict alone gives for the same stripped document. The correction must be
    // only in the reconciled result, while both keep identical scene keys.
    const QList<DialogueKeyword> plain = ScriptParser::restrict(ScriptReparseTests::parse(), afterAddingScene25(),
                                                                stripProvenance(ScriptReparseTests::testersDocument()));
    const QString corrected = ScriptReparseTests::correctedWording();
    r.check(ScriptFixtures::dialogues(reconciled).contains(corrected) && !ScriptFixtures::dialogues(plain).contains(corrected),
            QStringLiteral("a legacy document keeps the wording the unreconciled re-parse would lose"));
    r.check(ScriptFixtures::sceneTexts(reconciled) == ScriptFixtures::sceneTexts(plain), QStringLiteral("…including its scene keys"));
}

void testEmptyDocumentIsANoOp(HarnessReport& r)
{
    const QList<DialogueKeyword> restricted = ScriptParser::restrict(ScriptReparseTests::parse(), {QStringLiteral("20")}, {});
    // With an empty current document, reconcile must return the restricted parse unchanged.
    r.check(ScriptParser::reconcile(restricted, {}) == restricted,
            QStringLiteral("the first parse of a session has nothing to reconcile against"));
}

void testReconciliationIsIdempotent(HarnessReport& r)
{
    const QList<DialogueKeyword> once = ScriptReparseTests::reparse(ScriptReparseTests::testersDocument(), afterAddingScene25());
    // Feeds reconcile's output back in; the dialogue and the id order must both be unchanged.
    const QList<DialogueKeyword> twice = ScriptReparseTests::reparse(once, afterAddingScene25());
    r.check(ScriptFixtures::dialogues(once) == ScriptFixtures::dialogues(twice), QStringLiteral("re-parsing again changes nothing"));
    r.check(ids(once) == ids(twice), QStringLiteral("…and rotates no ids"));
}

}

}

using namespace ScriptReparseSections;

QString ScriptReparseTests::screenplay()
{
    // Scene blocks are separated by blank lines and joined with newlines, with no trailing
    // newline; the scenes hold 3, 2 and 2 speeches.
    return QStringList{
        QStringLiteral("20 20"), QStringLiteral("INNEN. KÜCHE - TAG"), QString(),
        speakerA, QStringLiteral("Der Kaffee ist schon wieder kalt."), QString(),
        speakerB, QStringLiteral("Dann mach dir doch einfach neuen."), QString(),
        speakerA, QStringLiteral("Die Maschine ist leider kaputt."), QString(),
        QStringLiteral("22 22"), QStringLiteral("AUSSEN. HOF - TAG"), QString(),
        speakerB, QStringLiteral("Komm mit nach draußen."), QString(),
        speakerA, QStringLiteral("Es regnet doch in Strömen."), QString(),
        QStringLiteral("25 25"), QStringLiteral("INNEN. FLUR - ABEND"), QString(),
        speakerC, QStringLiteral("Wer hat das Licht angelassen?"), QString(),
        speakerA, QStringLiteral("Das war ich wohl."),
    }.join(QLatin1Char('\n'));
}

QList<DialogueKeyword> ScriptReparseTests::parse()
{
    // Parses again on every call through the shared parser, so each caller gets its own list.
    return ScriptParser::shared().parseScreenplay(screenplay());
}

QString ScriptReparseTests::correctedWording()
{
    return QStringLiteral("Der Kaffee ist ja heute schon wieder kalt!");
}

QList<DialogueKeyword> ScriptReparseTests::testersDocument()
{
    // Restricts to scenes 20 and 22 with no prior document, then merges 22 into 20 so they share
    // the key "20,22". Finally it rewrites the first line's text; the guard skips this on an empty
    // parse.
    QList<DialogueKeyword> lines = ScriptParser::restrict(parse(), {QStringLiteral("20"), QStringLiteral("22")}, {});
    SceneMerge::apply(SceneMerge::plan(QStringLiteral("22"), QStringLiteral("20")), lines);
    if (!lines.isEmpty())
        lines[0].dialogue = correctedWording();
    return lines;
}

QList<DialogueKeyword> ScriptReparseTests::reparse(const QList<DialogueKeyword>& document, const QSet<QString>& selecting)
{
    // The document feeds both restrict, for its scene keys, and reconcile, for the user's state.
    return ScriptParser::reconcile(ScriptParser::restrict(parse(), selecting, document), document);
}

bool ScriptReparseTests::runAll()
{
    // The states the checks build read and write settings: never the user's.
    const PrivateHome home;
    HarnessReport r(QStringLiteral("\n=== Script re-parse reconciliation tests (#533) ==="));

    // Each section call adds a heading to the report, and the checks after it are listed under
    // that heading.
    r.section(QStringLiteral("[The parser's own anchors]"));
    testParserStampsScriptProvenance(r);
    testAnchorsAreSceneLocalAndZeroBased(r);
    testAnchorsAreStableAcrossParses(r);
    testAnchorRecordsTheParsersOwnText(r);

    r.section(QStringLiteral("[") + reporter + QStringLiteral("'s report — merge 20+22, correct text, add scene 25]"));
    testManualCorrectionSurvivesAddingAScene(r);
    testManualCorrectionSurvivesWithoutProvenance(r);
    testMergeStillSurvivesAlongsideTheCorrection(r);
    testAddedSceneActuallyArrives(r);
    testUntouchedLinesTakeTheFreshParse(r);

    r.section(QStringLiteral("[The other user state a re-parse used to reset]"));
    testActivationTogglesSurvive(r);
    testVariantSuffixesSurvive(r);
    testKeywordIdentitySurvives(r);
    testTimelinePlacementsStillResolveAfterAReparse(r);
    testKeywordIdentitySurvivesWithoutProvenance(r);

    r.section(QStringLiteral("[Lines the user wrote themselves]"));
    testAuthoredLineSurvivesInItsScene(r);
    testAuthoredLineSurvivesWithoutProvenance(r);
    testSceneLessAuthoredLineSurvivesAtTheEnd(r);
    testAuthoredLineInADeselectedSceneIsDropped(r);
    testDeselectingASceneRemovesItsParsedLines(r);

    r.section(QStringLiteral("[Combine and split]"));
    testCombinedLineDoesNotComeBackTwice(r);
    testSplitPartsSurviveWithoutResurrectingTheOriginal(r);

    r.section(QStringLiteral("[Invariants]"));
    testResultStaysSceneContiguous(r);
    testNumberingIsPerSceneAfterReconciliation(r);

    r.section(QStringLiteral("[Persistence]"));
    testProvenanceSurvivesTheSessionFile(r);
    testKeywordsFileWithoutProvenanceStillDecodes(r);

    r.section(QStringLiteral("[Sessions written before provenance existed]"));
    testLegacyDocumentKeepsItsWording(r);
    testEmptyDocumentIsANoOp(r);
    testReconciliationIsIdempotent(r);

    r.section(QStringLiteral("[") + reporter + QStringLiteral("'s actual path — the Block Editor open with UNAPPLIED edits]"));
    stagedSection(r);
    r.section(QStringLiteral("[External-change detection now that ids survive]"));
    structuralSection(r);
    r.section(QStringLiteral("[Rebase — when landing the staged edits first was not possible]"));
    rebaseSection(r);

    return r.finishWithJoinedFailures(QStringLiteral("✅ All script re-parse tests passed"), QStringLiteral(" failure(s): "), false);
}

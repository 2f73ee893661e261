// Section K of the keyword-numbering harness: one line's explicitly chosen number — it moves only
// its own line, survives every renumbering, shows on every surface, is validated, cleared, undone,
// stored in keywords.json, keeps its place on insert and is invisible to the matcher's ordinals.
#include "editor/editing/KeywordPlacement.h"
#include "matching/SyncClipMatcher.h"
#include "model/keywords/KeywordNumbering.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/script/KeywordNumberingSections.h"
#include "selfchecks/script/KeywordNumberingTests.h"
#include "selfchecks/script/ScriptFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <exception>

namespace KeywordNumberingSections {

namespace {

using Result = AppState::KeywordNumberOverrideResult;

// A fresh state plus a copy of its S10-L2 line taken at setup. The copy is not refreshed when the
// state changes, so the tests read only its id afterwards.
struct OverrideFixture {
    std::unique_ptr<AppState> state;
    DialogueKeyword target;
};

// Gives every test its own AppState, so overrides never leak between checks. The counting undo
// manager is parented to the state, so undoable calls have a manager to record into. The
// dereference assumes goldenScript() contains a line whose dialogue is S10-L2.
OverrideFixture overrideState()
{
    OverrideFixture f;
    f.state = std::make_unique<AppState>();
    f.state->setWindowUndoManager(new CountingUndoManager(f.state.get()));
    f.state->setKeywords(KeywordNumberingTests::goldenScript());
    f.target = *line(QStringLiteral("S10-L2"), *f.state);
    return f;
}

// Names a result kind for failure messages. The empty string after the switch covers a kind value
// outside the four enumerators.
QString resultText(const Result& result)
{
    switch (result.kind) {
    case Result::Kind::duplicate: return QStringLiteral("duplicate");
    case Result::Kind::success: return QStringLiteral("success");
    case Result::Kind::outOfRange: return QStringLiteral("outOfRange");
    case Result::Kind::suffixedLine: return QStringLiteral("suffixedLine");
    }
    return QString();
}

// Renders an absent number as the harness's nil text, so a missing line shows up readably in a
// message.
QString numberText(const std::optional<qint64>& n)
{
    return HarnessText::orNil(n);
}

// Returns nullopt both when no line has the dialogue and when the line has no override, so callers
// cannot tell those two cases apart.
std::optional<qint64> overrideOf(const QString& dialogue, const AppState& state)
{
    const std::optional<DialogueKeyword> k = line(dialogue, state);
    return k ? k->numberOverride : std::nullopt;
}

// Projects the matcher's id-to-ordinal map onto the order of lines. A line the map lacks is
// skipped, so the result can be shorter than lines.
QList<int> ordinalsInOrder(const QList<DialogueKeyword>& lines, const SyncClipMatcher::Ordinals& ordinals)
{
    QList<int> out;
    for (const DialogueKeyword& k : lines) {
        if (ordinals.contains(k.id))
            out.append(ordinals.value(k.id));
    }
    return out;
}

// Runs KeywordNumbering::numbers once with an override closure that always answers nil and once
// with one that reads each line's numberOverride. They can only agree if the golden script carries
// no overrides and a nil override leaves the walk exactly as it was.
void testWalkIsUnchangedWithoutOverrides(HarnessReport& r)
{
    const QList<DialogueKeyword> lines = KeywordNumberingTests::goldenScript();
    const auto unsuffixed = [](const DialogueKeyword& k) { return k.suffix.isEmpty(); };
    const auto scene = [](const DialogueKeyword& k) { return k.sceneNumber; };
    const auto present = [](const DialogueKeyword&) { return true; };
    const auto none = [](const DialogueKeyword&) { return std::optional<qint64>(); };
    const auto fromLine = [](const DialogueKeyword& k) { return k.numberOverride; };
    r.check(KeywordNumbering::numbers(lines, unsuffixed, scene, present, {}, none)
                == KeywordNumbering::numbers(lines, unsuffixed, scene, present, {}, fromLine),
            QStringLiteral("K1: an all-nil override closure derives exactly the old numbers"));
    // Scene "9" starting at 26 checks that the override hook changes nothing when a start is set
    // either.
    const SceneStartNumbers starts{{QStringLiteral("9"), 26}};
    r.check(KeywordNumbering::numbers(lines, unsuffixed, scene, present, starts, none)
                == KeywordNumbering::numbers(lines, unsuffixed, scene, present, starts, fromLine),
            QStringLiteral("K2: …and the same under a per-scene start"));
}

// Sets S10-L2 to 47 and compares the whole script's stored numbers before and after. Index 6 is
// S10-L2's place in ScriptFixtures::numbers for the golden script, so any other changed index
// means the override spilled onto a neighbour.
void testOverrideMovesOnlyItsOwnLine(HarnessReport& r)
{
    OverrideFixture f = overrideState();
    const QList<qint64> before = ScriptFixtures::numbers(f.state->keywords());
    r.check(f.state->setKeywordNumberOverride(f.target.id, 47) == Result::success(),
            QStringLiteral("K3: an override in range is accepted"));
    const std::optional<qint64> number = numberOf(QStringLiteral("S10-L2"), *f.state);
    r.check(number == 47, QStringLiteral("K4: the line now carries the chosen number (got ") + numberText(number) + QLatin1Char(')'));
    r.check(overrideOf(QStringLiteral("S10-L2"), *f.state) == 47, QStringLiteral("K5: …and records that it was chosen, not derived"));
    const QList<qint64> after = ScriptFixtures::numbers(f.state->keywords());
    QList<qint64> differing;
    // Walks up to the longer list and counts any index past the shorter one as differing, so a
    // change in length also fails K6.
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (i >= before.size() || i >= after.size() || before[i] != after[i])
            differing.append(i);
    }
    r.check(differing == QList<qint64>{6},
            QStringLiteral("K6: exactly ONE number changed in the whole script (indices ") + HarnessText::list(differing)
                + QLatin1Char(')'));
    // The override must not feed the derived counter. S10-L3 stays 3, as if L2 still held 2,
    // rather than becoming 48.
    const std::optional<qint64> next = numberOf(QStringLiteral("S10-L3"), *f.state);
    r.check(next == 3, QStringLiteral("K7: the line AFTER it keeps the number it had — the counter is untouched (got ")
                           + numberText(next) + QLatin1Char(')'));
}

// Renumbers three ways after the override: a plain renumber, scene 10 from 5, and scene 10 back to
// 1. L1 shows 5 in the middle step, which proves the start really applied while L2 kept 47.
void testOverrideSurvivesEveryRenumber(HarnessReport& r)
{
    OverrideFixture f = overrideState();
    f.state->setKeywordNumberOverride(f.target.id, 47);
    f.state->renumberAllKeywords();
    r.check(numberOf(QStringLiteral("S10-L2"), *f.state) == 47, QStringLiteral("K8: survives a bare renumberAllKeywords()"));
    f.state->renumberScene(QStringLiteral("10"), 5);
    const std::optional<qint64> kept = numberOf(QStringLiteral("S10-L2"), *f.state);
    r.check(kept == 47, QStringLiteral("K9: …and a per-scene start on its own scene (got ") + numberText(kept) + QLatin1Char(')'));
    const std::optional<qint64> first = numberOf(QStringLiteral("S10-L1"), *f.state);
    r.check(first == 5, QStringLiteral("K10: …while the scene's other lines DO follow that start (got ") + numberText(first)
                            + QLatin1Char(')'));
    f.state->renumberScene(QStringLiteral("10"), 1);
    r.check(numberOf(QStringLiteral("S10-L2"), *f.state) == 47, QStringLiteral("K11: …and resetting the start again"));
}

// Reads the same number through the classic list's hash, a fresh ScriptDocumentStore and the
// stored field. Each must give the zero-padded three-digit "047". The classic lookup falls back to
// "nil" when the id is absent.
void testOverrideShowsOnAllThreeSurfaces(HarnessReport& r)
{
    OverrideFixture f = overrideState();
    f.state->setKeywordNumberOverride(f.target.id, 47);
    const QHash<QUuid, QString> classic = f.state->keywordDisplayNumbers();
    const QString listed = classic.value(f.target.id, QStringLiteral("nil"));
    r.check(listed == QStringLiteral("047"), QStringLiteral("K12: the Classic List badge shows it (got ") + listed + QLatin1Char(')'));
    ScriptDocumentStore store;
    store.setKeywords(f.state->keywords());
    const QString block = store.displayNumber(f.target.id);
    r.check(block == QStringLiteral("047"), QStringLiteral("K13: the Block Editor badge shows it (got ") + block + QLatin1Char(')'));
    r.check(storedNumber(QStringLiteral("S10-L2"), *f.state) == QStringLiteral("047"),
            QStringLiteral("K14: and the stored field, which is what KeywordExporter ships to Final Cut"));
}

// Each block builds its own fixture, so the 999 accepted in the first block cannot cause the
// duplicate or cross-scene cases later. 0 and 1000 are refused and 999 is accepted, which pins the
// range at 1 to 999.
void testOverrideIsValidated(HarnessReport& r)
{
    {
        OverrideFixture f = overrideState();
        r.check(f.state->setKeywordNumberOverride(f.target.id, 0) == Result::outOfRange(), QStringLiteral("K15: 0 is refused"));
        r.check(f.state->setKeywordNumberOverride(f.target.id, 1000) == Result::outOfRange(),
                QStringLiteral("K16: 1000 is refused — label() formats %03d"));
        r.check(f.state->setKeywordNumberOverride(f.target.id, 999) == Result::success(), QStringLiteral("K17: 999 is the top"));
    }
    {
        OverrideFixture f = overrideState();
        // 3 is what S10-L3 shows, so it clashes inside scene 10. An if/else is used instead of
        // check() so the failure message can name the kind that came back. K19 then confirms that
        // L2 still reads its derived 2.
        const Result result = f.state->setKeywordNumberOverride(f.target.id, 3);
        if (result.kind == Result::Kind::duplicate)
            r.check(true, QStringLiteral("K18: a number another line of the same scene shows is refused"));
        else
            r.fail(QStringLiteral("K18: a number another line of the same scene shows is refused (got ") + resultText(result)
                   + QLatin1Char(')'));
        r.check(numberOf(QStringLiteral("S10-L2"), *f.state) == 2, QStringLiteral("K19: …and nothing was changed by the refusal"));
    }
    {
        OverrideFixture f = overrideState();
        // Renumbering scene 8 from 20 makes it show 20, 21, 22. That puts 21 in use in another
        // scene, so accepting it for S10-L2 proves the clash check is per scene.
        f.state->renumberScene(QStringLiteral("8"), 20);
        const std::optional<qint64> s8 = numberOf(QStringLiteral("S8-L2"), *f.state);
        r.check(s8 == 21, QStringLiteral("K20 fixture: scene 8 now runs 20, 21, 22 (got ") + numberText(s8) + QLatin1Char(')'));
        r.check(f.state->setKeywordNumberOverride(f.target.id, 21) == Result::success(),
                QStringLiteral("K20: a number another SCENE uses is accepted — only same-scene clashes are refused"));
        r.check(numberOf(QStringLiteral("S10-L2"), *f.state) == 21, QStringLiteral("K21: …and it took effect"));
    }
}

// Suffixing S10-L3 with "V" turns it into a variant of the overridden L2. Its number must then
// read 47, taken from the base, and not L3's own derived 4.
void testVariantsFollowAnOverriddenBase(HarnessReport& r)
{
    OverrideFixture f = overrideState();
    f.state->setKeywordNumberOverride(f.target.id, 47);
    if (const auto l3 = line(QStringLiteral("S10-L3"), *f.state))
        f.state->setKeywordSuffix(l3->id, QStringLiteral("V"), true);
    const std::optional<qint64> number = numberOf(QStringLiteral("S10-L3"), *f.state);
    r.check(number == 47, QStringLiteral("K23: a variant of an overridden base follows it — \"047V\", never \"004V\" (got ")
                              + storedNumber(QStringLiteral("S10-L3"), *f.state) + QLatin1Char(')'));
}

// Passing std::nullopt is how an override is cleared. Afterwards the line has no override at all,
// and its derived 2 returns without a renumber.
void testOverrideCanBeCleared(HarnessReport& r)
{
    OverrideFixture f = overrideState();
    f.state->setKeywordNumberOverride(f.target.id, 47);
    r.check(f.state->setKeywordNumberOverride(f.target.id, std::nullopt) == Result::success(),
            QStringLiteral("K24: clearing is accepted"));
    r.check(!overrideOf(QStringLiteral("S10-L2"), *f.state).has_value(), QStringLiteral("K25: the override is gone"));
    const std::optional<qint64> number = numberOf(QStringLiteral("S10-L2"), *f.state);
    r.check(number == 2, QStringLiteral("K26: …and the derived number is back (got ") + numberText(number) + QLatin1Char(')'));
}

// Builds its own state so it can switch off event grouping. With that off, the explicit begin/end
// pair is the only group, and undo() reverts exactly the override call. The renumber afterwards
// proves the undo left the line derived and not merely showing 2.
void testUndoRestoresTheOverride(HarnessReport& r)
{
    AppState state;
    CountingUndoManager* undo = new CountingUndoManager(&state);
    undo->setGroupsByEvent(false);
    state.setWindowUndoManager(undo);
    state.setKeywords(KeywordNumberingTests::goldenScript());
    const DialogueKeyword target = *line(QStringLiteral("S10-L2"), state);
    undo->beginUndoGrouping();
    state.setKeywordNumberOverride(target.id, 47);
    undo->endUndoGrouping();
    r.check(numberOf(QStringLiteral("S10-L2"), state) == 47, QStringLiteral("K27: the override applied"));
    undo->undo();
    const std::optional<qint64> chosen = overrideOf(QStringLiteral("S10-L2"), state);
    r.check(!chosen.has_value(), QStringLiteral("K28: ⌘Z restores the line to DERIVED, not just to another number (got ")
                                     + numberText(chosen) + QLatin1Char(')'));
    state.renumberAllKeywords();
    const std::optional<qint64> number = numberOf(QStringLiteral("S10-L2"), state);
    r.check(number == 2, QStringLiteral("K29: …so the next renumber does not resurrect it (got ") + numberText(number)
                             + QLatin1Char(')'));
}

// Encodes every line to JSON, serializes to bytes and parses them back, so decoding sees the same
// path a stored file takes. An exception fails K30 and returns early, which also skips K31.
void testOverrideSurvivesAKeywordsRoundTrip(HarnessReport& r)
{
    OverrideFixture f = overrideState();
    f.state->setKeywordNumberOverride(f.target.id, 47);
    QList<DialogueKeyword> decoded;
    try {
        QJsonArray array;
        for (const DialogueKeyword& k : f.state->keywords())
            array.append(k.toJson());
        const QJsonDocument document = QJsonDocument::fromJson(QJsonDocument(array).toJson());
        for (const QJsonValue& value : document.array())
            decoded.append(DialogueKeyword::fromJson(value));
    } catch (const std::exception&) {
        r.fail(QStringLiteral("K30: keywords.json round trip encodes and decodes"));
        return;
    }
    // Looks the target up by id rather than by position, so the check does not depend on decode
    // order.
    const std::optional<DialogueKeyword> back = [&]() -> std::optional<DialogueKeyword> {
        for (const DialogueKeyword& k : decoded) {
            if (k.id == f.target.id)
                return k;
        }
        return std::nullopt;
    }();
    r.check(back && back->numberOverride == 47, QStringLiteral("K30: keywords.json carries the override"));
    bool legacyOk = false;
    // A record with no numberOverride key must still decode, and must come back with no override
    // rather than a default number.
    try {
        const QByteArray legacy = "[{\"id\":\"00000000-0000-0000-0000-000000000001\",\"number\":3,\"suffix\":\"\","
                                  "\"character\":\"MARTA\",\"dialogue\":\"Old\",\"isSelected\":true}]";
        const QJsonArray array = QJsonDocument::fromJson(legacy).array();
        QList<DialogueKeyword> lines;
        for (const QJsonValue& value : array)
            lines.append(DialogueKeyword::fromJson(value));
        legacyOk = lines.size() == 1 && !lines.first().numberOverride.has_value();
    } catch (const std::exception&) {
        legacyOk = false;
    }
    r.check(legacyOk, QStringLiteral("K31: a pre-1.2.75 keywords.json still decodes, with no override"));
}

// Overrides S10-L2 to 47, then inserts a line typed as 3 after L1. The insert is placed by the
// lines' positions, not by L2's override, so the new line lands before L3. The expected numbers
// are new 3 and L3 moved to 4, while L2 keeps 47.
void testPaletteInsertKeepsAnOverriddenLineInPlace(HarnessReport& r)
{
    EditorFixture f = gapEditor(false);
    if (const auto target = line(QStringLiteral("S10-L2"), *f.state))
        f.state->setKeywordNumberOverride(target->id, 47);
    // A lambda so that each call re-reads the state's keywords and sees the order after the
    // insert.
    const auto sceneTen = [&] { return ScriptFixtures::ofScene(QStringLiteral("10"), f.state->keywords()); };
    r.check(ScriptFixtures::dialogues(sceneTen()) == QStringList{"S10-L1", "S10-L2", "S10-L3"},
            QStringLiteral("K32 fixture: scene 10 runs L1, L2 (047), L3"));
    if (const auto anchor = line(QStringLiteral("S10-L1"), *f.state))
        KeywordPlacement::insertNewKeyword(*f.editor, QStringLiteral("3"), anchor->id, speakerD, QStringLiteral("Eingefügt."),
                                           std::nullopt);
    const QStringList order = ScriptFixtures::dialogues(sceneTen());
    r.check(order == QStringList{"S10-L1", "S10-L2", "Eingefügt.", "S10-L3"},
            QStringLiteral("K32: the overridden line keeps its PLACE in the scene — the insert sorts by position, not by the "
                           "override (got ")
                + HarnessText::list(order) + QLatin1Char(')'));
    const std::optional<qint64> kept = numberOf(QStringLiteral("S10-L2"), *f.state);
    r.check(kept == 47, QStringLiteral("K33: …and still shows 047 (got ") + numberText(kept) + QLatin1Char(')'));
    const std::optional<qint64> typed = numberOf(QStringLiteral("Eingefügt."), *f.state);
    r.check(typed == 3, QStringLiteral("K34: the new line is the 003 the user typed (got ") + numberText(typed) + QLatin1Char(')'));
    const std::optional<qint64> behind = numberOf(QStringLiteral("S10-L3"), *f.state);
    r.check(behind == 4, QStringLiteral("K35: …and the line behind it moves to 004 (got ") + numberText(behind) + QLatin1Char(')'));
    r.check(KeywordNumberingTests::mismatchedSurfaces(*f.state).isEmpty(), QStringLiteral("K35b: all three surfaces still agree"));
    // Clears the state's pointer to the editor that gapEditor made active, before the fixture
    // destroys the editor.
    f.state->setActiveEditor(nullptr);
}

// The matcher's ordinals must not change when an override is set, and must rise strictly through
// the script. A suffixed variant must share its base's ordinal.
void testOrdinalsIgnoreAnOverride(HarnessReport& r)
{
    {
        OverrideFixture f = overrideState();
        const SyncClipMatcher::Ordinals before = SyncClipMatcher::scriptOrdinals(f.state->keywords());
        f.state->setKeywordNumberOverride(f.target.id, 47);
        const SyncClipMatcher::Ordinals after = SyncClipMatcher::scriptOrdinals(f.state->keywords());
        r.check(before == after,
                QStringLiteral("K36: an override is invisible to the matcher — the ordinals are byte-identical with and without it"));
        const QList<int> inOrder = ordinalsInOrder(f.state->keywords(), after);
        bool increasing = true;
        // Once any pair is out of order, increasing stays false for the rest of the walk.
        for (qsizetype i = 1; i < inOrder.size(); ++i)
            increasing = increasing && inOrder[i - 1] < inOrder[i];
        r.check(increasing, QStringLiteral("K37: …and strictly increasing in script order"));
        if (const auto l3 = line(QStringLiteral("S10-L3"), *f.state))
            f.state->setKeywordSuffix(l3->id, QStringLiteral("V"), true);
        const SyncClipMatcher::Ordinals third = SyncClipMatcher::scriptOrdinals(f.state->keywords());
        // Gives nullopt when the line is missing or has no ordinal in the map taken after
        // suffixing.
        const auto ordinal = [&](const QString& dialogue) -> std::optional<int> {
            const std::optional<DialogueKeyword> k = line(dialogue, *f.state);
            return k && third.contains(k->id) ? std::optional<int>(third.value(k->id)) : std::nullopt;
        };
        r.check(ordinal(QStringLiteral("S10-L3")) == ordinal(QStringLiteral("S10-L2")),
                QStringLiteral("K38: a variant of an overridden base shares its ordinal"));
    }
    {
        // Overriding L2 to 12 is accepted while scene 10 runs 1, 2, 3. Renumbering the scene from
        // 10 then derives L1 = 10 and L2's slot = 11, and L3 = 12 collides with the override. The
        // validation never saw that clash, and the ordinals must stay unique anyway.
        OverrideFixture f = overrideState();
        f.state->setKeywordNumberOverride(f.target.id, 12);
        f.state->renumberScene(QStringLiteral("10"), 10);
        const std::optional<qint64> l2 = numberOf(QStringLiteral("S10-L2"), *f.state);
        const std::optional<qint64> l3 = numberOf(QStringLiteral("S10-L3"), *f.state);
        r.check(l2 == 12 && l3 == 12, QStringLiteral("K39 fixture: the display numbers have collided (L2 ") + numberText(l2)
                                          + QStringLiteral(", L3 ") + numberText(l3) + QLatin1Char(')'));
        const QList<int> inOrder = ordinalsInOrder(f.state->keywords(), SyncClipMatcher::scriptOrdinals(f.state->keywords()));
        // A set the same size as the list means no ordinal repeats.
        r.check(QSet<int>(inOrder.cbegin(), inOrder.cend()).size() == inOrder.size(),
                QStringLiteral("K39: …and the ordinals are still collision-free"));
    }
}

}

// First five tests of section K. The entry point runs checkK22 next and then sectionKRest.
void sectionKFirstFive(HarnessReport& r)
{
    testWalkIsUnchangedWithoutOverrides(r);
    testOverrideMovesOnlyItsOwnLine(r);
    testOverrideSurvivesEveryRenumber(r);
    testOverrideShowsOnAllThreeSurfaces(r);
    testOverrideIsValidated(r);
}

// Suffixing the target first makes it a variant. An override on it must then come back as
// suffixedLine.
void checkK22(HarnessReport& r)
{
    OverrideFixture f = overrideState();
    f.state->setKeywordSuffix(f.target.id, QStringLiteral("V"), true);
    r.check(f.state->setKeywordNumberOverride(f.target.id, 47) == Result::suffixedLine(),
            QStringLiteral("K22: a suffixed line has no number of its own — override the base instead"));
}

// The rest of section K, in the order the checks are labelled from K23 to K39.
void sectionKRest(HarnessReport& r)
{
    testVariantsFollowAnOverriddenBase(r);
    testOverrideCanBeCleared(r);
    testUndoRestoresTheOverride(r);
    testOverrideSurvivesAKeywordsRoundTrip(r);
    testPaletteInsertKeepsAnOverriddenLineInPlace(r);
    testOrdinalsIgnoreAnOverride(r);
}

}

// The pure rules shared by the store and the editors: numbering, re-anchoring, the suffix
// collision test, suffix validation, scene merges and line combination.
#include "model/keywords/KeywordCombine.h"
#include "model/keywords/KeywordNumbering.h"
#include "model/keywords/KeywordSuffix.h"
#include "model/keywords/SceneMerge.h"

#include <gtest/gtest.h>

namespace {

// A line of the numbering examples: suffix, scene, present, override.
struct Row {
    // An empty suffix marks a base line and any other suffix a variant, because numberRows passes
    // `suffix.isEmpty()` as the unsuffixed test.
    QString suffix;
    // Defaults to scene "12", so rows written as Row{} all share one scene; that is why the
    // start-number cases key their entries on "12".
    std::optional<QString> scene = QStringLiteral("12");
    // When false, the row still gets a number but the count does not move: "absent element repeats
    // count" gives 40, 40, 41 from start 40.
    bool present = true;
    // Empty by default. A value changes only the number shown for that base row; the following
    // base rows keep counting as if it were unset.
    std::optional<qint64> override {};
};

// Adapts Row to the generic KeywordNumbering::numbers by handing it accessor lambdas for the
// unsuffixed test, scene, presence and override, plus the start numbers. The result holds one
// number per row, in row order.
QList<qint64> numberRows(const QList<Row>& rows, const SceneStartNumbers& starts = {})
{
    return KeywordNumbering::numbers(
        rows, [](const Row& r) { return r.suffix.isEmpty(); }, [](const Row& r) { return r.scene; },
        [](const Row& r) { return r.present; }, starts, [](const Row& r) { return r.override; });
}

// Pairs each row with the number at the same index. `numbers` is indexed without a check, so it
// must be at least as long as `rows`.
QStringList labels(const QList<Row>& rows, const QList<qint64>& numbers)
{
    QStringList out;
    for (qsizetype i = 0; i < rows.size(); ++i)
        out << KeywordNumbering::label(numbers[i], rows[i].suffix);
    return out;
}

const QString A = QStringLiteral("A");
const QString B = QStringLiteral("B");

} // namespace

// Each case lists rows, per-scene start numbers and the numbers expected back. The cases cover
// counting, variants, overrides, merged scene keys, absent rows and the empty list.
TEST(KeywordNumberingTest, WorkedExamples)
{
    // Base rows with an explicit scene; noScene has no scene at all, so start numbers never apply
    // to it.
    const Row scene1{{}, QStringLiteral("1")};
    const Row scene2{{}, QStringLiteral("2")};
    const Row noScene{{}, std::nullopt};
    struct Case {
        const char* name;
        QList<Row> rows;
        SceneStartNumbers starts;
        QList<qint64> expected;
    };
    // Trace of "override keeps count": the base rows count 1, 2, 3, but the second shows its
    // override 10. The third stays 3, and the variant B repeats the base before it, giving 3.
    // "merged scene smallest component": scene "5,6" matches starts 20 and 35 and takes the
    // smaller, 20. A start of 0 for the key "5,6" is passed over in favour of "5" → 20.
    const QList<Case> cases = {
        {"three lines", {Row{}, Row{}, Row{}}, {}, {1, 2, 3}},
        {"start 40", {Row{}, Row{}, Row{}}, {{"12", 40}}, {40, 41, 42}},
        {"variant repeats base", {Row{}, Row{A}, Row{}}, {}, {1, 1, 2}},
        {"variant first", {Row{A}, Row{}}, {}, {1, 1}},
        {"override keeps count", {Row{}, Row{{}, "12", true, 10}, Row{}, Row{B}}, {}, {1, 10, 3, 3}},
        {"variant after override", {Row{}, Row{{}, "12", true, 10}, Row{B}}, {}, {1, 10, 10}},
        {"override 0 shows 1", {Row{{}, "12", true, 0}}, {}, {1}},
        {"negative override shows 1", {Row{{}, "12", true, -4}}, {}, {1}},
        {"interleaved scenes", {scene1, scene2, scene1, scene2}, {}, {1, 1, 2, 2}},
        {"merged scene smallest component", {Row{{}, QStringLiteral("5,6")}}, {{"5", 20}, {"6", 35}}, {20}},
        {"merged own entry 0 ignored", {Row{{}, QStringLiteral("5,6")}}, {{"5,6", 0}, {"5", 20}}, {20}},
        {"component of merged entry", {Row{{}, QStringLiteral("6")}}, {{"5,6", 30}}, {30}},
        {"no scene ignores starts", {noScene, noScene, noScene}, {{"12", 40}, {"", 7}}, {1, 2, 3}},
        {"absent element repeats count", {Row{}, Row{{}, "12", false}, Row{}}, {{"12", 40}}, {40, 40, 41}},
        {"absent element first", {Row{{}, "12", false}, Row{}}, {}, {1, 1}},
        {"only absent elements", {Row{{}, "12", false}, Row{{}, "12", false}}, {}, {1, 1}},
        {"empty list", {}, {}, {}},
        {"variant ignores override", {Row{}, Row{}, Row{}, Row{A, "12", true, 50}}, {}, {1, 2, 3, 3}},
    };
    // The case name is streamed so a failing expectation says which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(numberRows(c.rows, c.starts), c.expected) << c.name;

    // Labels pad to three digits and append the suffix: 10 → "010", and a variant of 3 with B →
    // "003B".
    const QList<Row> rows = {Row{}, Row{{}, "12", true, 10}, Row{}, Row{B}};
    EXPECT_EQ(labels(rows, numberRows(rows)), QStringList({"001", "010", "003", "003B"}));
    // A variant's own override is ignored: 50 is set, yet it labels as a variant of the third base
    // line, "003A".
    const QList<Row> overriddenVariant = {Row{}, Row{}, Row{}, Row{A, "12", true, 50}};
    EXPECT_EQ(labels(overriddenVariant, numberRows(overriddenVariant)).last(), "003A");
}

TEST(KeywordNumberingTest, LabelsAndStartNumbers)
{
    // The zero padding is three characters wide including any sign: 1234 keeps four digits, 0 →
    // "000", -5 → "-05".
    EXPECT_EQ(KeywordNumbering::label(7, A), "007A");
    EXPECT_EQ(KeywordNumbering::label(12), "012");
    EXPECT_EQ(KeywordNumbering::label(1234), "1234");
    EXPECT_EQ(KeywordNumbering::label(0), "000");
    EXPECT_EQ(KeywordNumbering::label(-5), "-05");

    using KeywordNumbering::startNumber;
    // With no scene the start is always 1, whatever the table holds. A non-positive start such as
    // -3 also falls back to 1.
    EXPECT_EQ(startNumber(std::nullopt, {{"12", 40}}), 1);
    EXPECT_EQ(startNumber(QStringLiteral("7"), {{"7", -3}}), 1);
    // Scene "6" lies in both "5,6" (30) and "6,7" (12) and takes the smaller, 12. Scene "5" lies
    // only in "5,6", so it gets 30.
    const SceneStartNumbers overlapping = {{"5,6", 30}, {"6,7", 12}};
    EXPECT_EQ(startNumber(QStringLiteral("6"), overlapping), 12);
    EXPECT_EQ(startNumber(QStringLiteral("5"), overlapping), 30);
    // Keys are split into components with blanks trimmed, so "5 , 6" matches "5". "5a" is a
    // different component and does not match, giving 1.
    EXPECT_EQ(startNumber(QStringLiteral("5"), {{"5 , 6", 9}}), 9);
    EXPECT_EQ(startNumber(QStringLiteral("5"), {{"5a", 9}}), 1);
}

TEST(KeywordNumberingTest, ReanchoringAfterSuffixing)
{
    // Elements: (name, suffix, scene).
    struct L {
        QString name;
        QString suffix;
        std::optional<QString> scene = QStringLiteral("1");
    };
    // Adapters for the generic reanchoring functions; L has its own field names, so the functions
    // never see the type directly.
    const auto unsuffixed = [](const L& l) { return l.suffix.isEmpty(); };
    const auto scene = [](const L& l) { return l.scene; };
    // Flattens an optional reordered list to its names; no result gives an empty list, which no
    // successful case expects.
    const auto names = [](const std::optional<QList<L>>& list) {
        QStringList out;
        if (list)
            for (const L& l : *list)
                out << l.name;
        return out;
    };

    // Hello, Hi(A), Bye -> Hello, Bye, Hi
    QList<L> list = {{"Hello", ""}, {"Hi", "A"}, {"Bye", ""}};
    // Once Hi (index 1) gets a suffix, it moves behind the next unsuffixed line of the same scene,
    // Bye. It thereby becomes a variant of Bye rather than of Hello.
    EXPECT_EQ(names(KeywordNumbering::reanchoredAfterSuffixing(list, 1, unsuffixed, scene)),
              QStringList({"Hello", "Bye", "Hi"}));
    // Bye already has the variant Ciao: Hello, Hi(B), Bye, Ciao(A) -> Hello, Bye, Ciao, Hi
    list = {{"Hello", ""}, {"Hi", "B"}, {"Bye", ""}, {"Ciao", "A"}};
    // The moved line goes after the variants that Bye already has, so Ciao(A) stays directly under
    // Bye.
    EXPECT_EQ(names(KeywordNumbering::reanchoredAfterSuffixing(list, 1, unsuffixed, scene)),
              QStringList({"Hello", "Bye", "Ciao", "Hi"}));
    // Next unsuffixed line in another scene / none later / index out of range / still unsuffixed.
    list = {{"Hello", ""}, {"Hi", "A"}, {"Other", "", QStringLiteral("2")}};
    // No result in four cases: the next base line is in another scene, no base line follows, the
    // index is out of range, or the line at the index still has no suffix.
    EXPECT_FALSE(KeywordNumbering::reanchoredAfterSuffixing(list, 1, unsuffixed, scene));
    list = {{"Hello", ""}, {"Hi", "A"}};
    EXPECT_FALSE(KeywordNumbering::reanchoredAfterSuffixing(list, 1, unsuffixed, scene));
    EXPECT_FALSE(KeywordNumbering::reanchoredAfterSuffixing(list, 5, unsuffixed, scene));
    EXPECT_FALSE(KeywordNumbering::reanchoredAfterSuffixing(list, 0, unsuffixed, scene));

    // Clearing: Hello, Hi(cleared), Hey(B), Bye -> Hello, Hey, Hi, Bye
    list = {{"Hello", ""}, {"Hi", ""}, {"Hey", "B"}, {"Bye", ""}};
    // Once Hi loses its suffix it becomes a base line, and Hey(B) would turn into its variant. Hey
    // therefore moves above Hi, keeping it a variant of Hello.
    EXPECT_EQ(names(KeywordNumbering::reanchoredAfterClearingSuffix(list, 1, unsuffixed, scene)),
              QStringList({"Hello", "Hey", "Hi", "Bye"}));
    list = {{"Hello", ""}, {"Hi", ""}, {"Bye", ""}};
    // No variant follows the cleared line, so nothing moves and no list comes back.
    EXPECT_FALSE(KeywordNumbering::reanchoredAfterClearingSuffix(list, 1, unsuffixed, scene));
    list = {{"Hello", ""}, {"Hi", ""}, {"Var", "A", QStringLiteral("2")}};
    // The only following variant is in scene 2, so it is not moved.
    EXPECT_FALSE(KeywordNumbering::reanchoredAfterClearingSuffix(list, 1, unsuffixed, scene));
}

TEST(KeywordNumberingTest, CollisionTest)
{
    using KeywordNumbering::Slot;
    const std::optional<QString> s = QStringLiteral("1");
    // 001, 001a, last unsuffixed slot of the same scene: giving it "A" collides with 001a.
    const QList<Slot> slotList = {Slot("", s), Slot("a", s), Slot("", s)};
    // Slot 2 has no later base line, so with suffix "A" it becomes a variant of 001. That clashes
    // with "a" regardless of case, and the clashing number 1 is returned.
    EXPECT_EQ(KeywordNumbering::collidingNumberAfterSuffixing(slotList, 2, A, {}), std::optional<qint64>(1));
    // "B" is free under 001, an empty suffix adds no variant, and index 7 lies outside the list;
    // all three give no collision.
    EXPECT_FALSE(KeywordNumbering::collidingNumberAfterSuffixing(slotList, 2, B, {}));
    EXPECT_FALSE(KeywordNumbering::collidingNumberAfterSuffixing(slotList, 2, QString(), {}));
    EXPECT_FALSE(KeywordNumbering::collidingNumberAfterSuffixing(slotList, 7, A, {}));
    // A slot that does not exist neither collides nor can be the target.
    const QList<Slot> withGhost = {Slot("", s), Slot("A", s, false), Slot("", s)};
    // The absent slot at index 1 is not counted as an existing "A" variant.
    EXPECT_FALSE(KeywordNumbering::collidingNumberAfterSuffixing(withGhost, 1, A, {}));
    // Re-anchored target: 001, 002 -> giving 001 "A" makes it a variant of 002, colliding with 002A.
    const QList<Slot> moved = {Slot("", s), Slot("", s), Slot("A", s)};
    // Suffixing slot 0 makes slot 1 the only base line, now numbered 1. Its existing variant "A"
    // therefore clashes, and the number is reported as it would be after the move.
    EXPECT_EQ(KeywordNumbering::collidingNumberAfterSuffixing(moved, 0, A, {}), std::optional<qint64>(1));
}

TEST(KeywordSuffixTest, ValidationTable)
{
    // Each invalid message ends with this hint after a specific reason.
    const QString hint = KeywordSuffix::rulesHint();
    EXPECT_EQ(hint, QString::fromUtf8("Starts with a letter, then letters or digits \u2014 up to 4 characters "
                                      "(e.g. \u201CV\u201D, \u201CVa\u201D, \u201CV2\u201D, \u201CALT1\u201D)."));
    struct Case {
        QString raw;
        KeywordSuffix::Validation expected;
    };
    using V = KeywordSuffix::Validation;
    // Input is trimmed ("  va " → "va") and case is kept. Whitespace alone asks for a suffix. More
    // than four characters, a leading digit or a hyphen is rejected. Non-ASCII letters are
    // accepted, and a letter plus a combining mark counts as one character.
    const QList<Case> cases = {
        {"  va ", V::valid("va")},
        {" \n\t ", V::invalid("Type a suffix, or use Remove Suffix to clear it.")},
        {"ALT12", V::invalid("At most 4 characters. " + hint)},
        {"12345", V::invalid("At most 4 characters. " + hint)},
        {"2B", V::invalid("Must start with a letter. " + hint)},
        {"A-1", V::invalid("Letters and digits only. " + hint)},
        {QString::fromUtf8("\u00C41"), V::valid(QString::fromUtf8("\u00C41"))},
        // Four user-perceived characters even though one is two code units.
        {QString::fromUtf8("A\u0308BCD"), V::valid(QString::fromUtf8("A\u0308BCD"))},
        {"ALT1", V::valid("ALT1")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeywordSuffix::validate(c.raw), c.expected) << c.raw.toStdString();
}

TEST(KeywordSuffixTest, QuickPicksAndDuplicateReason)
{
    // nextAvailable returns the first quick pick not taken, comparing without case ("v" and "a"
    // taken → "B"). When all five are taken it goes on with V2. With v2 through v99 also taken it
    // still answers "V99", so the search stops at 99.
    EXPECT_EQ(KeywordSuffix::quickPicks(), QStringList({"V", "A", "B", "C", "D"}));
    EXPECT_EQ(KeywordSuffix::nextAvailable({}), "V");
    EXPECT_EQ(KeywordSuffix::nextAvailable({"v", "a"}), "B");
    QSet<QString> taken = {"V", "A", "B", "C", "D"};
    EXPECT_EQ(KeywordSuffix::nextAvailable(taken), "V2");
    for (int n = 2; n <= 99; ++n)
        taken.insert(QStringLiteral("v%1").arg(n));
    EXPECT_EQ(KeywordSuffix::nextAvailable(taken), "V99");

    // The message starts with the number and suffix label; an empty suffix leaves the bare label,
    // "005".
    EXPECT_EQ(KeywordSuffix::duplicateReason(12, A),
              QString::fromUtf8("012A already exists \u2014 that number already has a variant with this suffix. "
                                "Pick a different one."));
    EXPECT_TRUE(KeywordSuffix::duplicateReason(5, QString()).startsWith("005 already exists"));
}

TEST(SceneMergeTest, ComponentsPlansAndFolding)
{
    EXPECT_EQ(SceneMerge::components("5 , 6"), QSet<QString>({"5", "6"}));
    EXPECT_EQ(SceneMerge::components("5"), QSet<QString>({"5"}));
    EXPECT_EQ(SceneMerge::components("5,,6"), QSet<QString>({"5", "", "6"}));
    EXPECT_EQ(SceneMerge::components(""), QSet<QString>({""}));
    EXPECT_EQ(SceneMerge::components("\t5\n"), QSet<QString>({"5\n"})); // only blanks and tabs trimmed

    EXPECT_EQ(SceneMerge::plan("6", "5").mergedKey, "5,6");
    EXPECT_EQ(SceneMerge::plan("6", "5").scenes, QSet<QString>({"5", "6"}));
    EXPECT_EQ(SceneMerge::plan("7", "5, 6").mergedKey, "5,6,7");
    EXPECT_EQ(SceneMerge::plan("9", "10").mergedKey, "10,9");

    const SceneMerge::Plan plan = SceneMerge::plan("6", "5");
    EXPECT_FALSE(SceneMerge::folds(std::nullopt, plan));
    EXPECT_TRUE(SceneMerge::folds(QStringLiteral("6,7"), plan));

    QSet<QString> selection = {"5", "8"};
    SceneMerge::foldSelection(selection, plan);
    EXPECT_EQ(selection, QSet<QString>({"5,6", "8"}));
    selection = {"8"};
    SceneMerge::foldSelection(selection, plan);
    EXPECT_EQ(selection, QSet<QString>({"8"}));
}

TEST(SceneMergeTest, ApplyGathersMergedLines)
{
    const auto line = [](const char* text, std::optional<QString> scene) {
        DialogueKeyword k;
        k.dialogue = QString::fromLatin1(text);
        k.sceneNumber = std::move(scene);
        return k;
    };
    QList<DialogueKeyword> lines = {line("x", "4"), line("a1", "5"), line("y", "4"), line("b1", "6"),
                                    line("n", std::nullopt)};
    SceneMerge::apply(SceneMerge::plan("6", "5"), lines);
    QStringList order;
    for (const auto& l : lines)
        order << l.dialogue + "/" + l.sceneNumber.value_or("-");
    EXPECT_EQ(order, QStringList({"x/4", "a1/5,6", "b1/5,6", "y/4", "n/-"}));

    const QList<DialogueKeyword> before = lines;
    SceneMerge::apply(SceneMerge::plan("9", "8"), lines);
    EXPECT_EQ(lines, before);
}

TEST(KeywordCombineTest, MergedLine)
{
    DialogueKeyword survivor;
    survivor.number = 4;
    survivor.suffix = "A";
    survivor.character = "ANNA";
    survivor.dialogue = "Hello ";
    survivor.numberOverride = 9;
    DialogueKeyword absorbed;
    absorbed.dialogue = " there";
    absorbed.sceneNumber = "3";
    absorbed.isManuallyAdded = true;

    DialogueKeyword merged = KeywordCombine::merged(survivor, absorbed);
    EXPECT_EQ(merged.id, survivor.id);
    EXPECT_EQ(merged.dialogue, "Hello there");
    EXPECT_EQ(merged.sceneNumber, std::optional<QString>("3"));
    EXPECT_FALSE(merged.isManuallyAdded);
    EXPECT_EQ(merged.numberOverride, std::optional<qint64>(9));
    EXPECT_EQ(merged.suffix, "A");

    survivor.dialogue = "";
    absorbed.dialogue = "Hi.";
    EXPECT_EQ(KeywordCombine::merged(survivor, absorbed).dialogue, "Hi.");

    // Provenance: authored survivor + parsed absorbed -> absorbed's provenance.
    const ScriptAnchor a0{QStringLiteral("1"), 0}, a1{QStringLiteral("1"), 1}, a2{QStringLiteral("1"), 2},
        a3{QStringLiteral("1"), 3};
    survivor.provenance = ScriptProvenance::authored();
    absorbed.provenance = ScriptProvenance::script({a1, "B", "b", {a2, a3}});
    EXPECT_EQ(KeywordCombine::merged(survivor, absorbed).provenance, absorbed.provenance);
    // Both parsed: survivor's origin extended by the absorbed anchor, then its absorbed list.
    survivor.provenance = ScriptProvenance::script({a0, "A", "a", {}});
    const auto origin = KeywordCombine::merged(survivor, absorbed).scriptOrigin();
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->absorbed, QList<ScriptAnchor>({a1, a2, a3}));
    EXPECT_EQ(origin->anchor, a0);
    // Absorbed authored: survivor's provenance unchanged.
    absorbed.provenance = ScriptProvenance::authored();
    EXPECT_EQ(KeywordCombine::merged(survivor, absorbed).provenance, survivor.provenance);
}

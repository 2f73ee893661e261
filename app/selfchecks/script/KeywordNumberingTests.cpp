/*
 * Checks that script lines are numbered per scene and that every surface reports the same number
 * for a line. The lookups in KeywordNumberingSections find a line in an AppState by its dialogue
 * and read one surface's number from it, giving "?" or an empty optional when nothing is found.
 * Sections A to C build states from the fixture scripts, renumber them, and compare three numbers:
 * the block-editor store, the classic-list map and the number stored on the line. runAll sets up a
 * PrivateHome and one HarnessReport, then runs the lettered sections in a fixed order, with H
 * last, and returns the report's verdict.
 */
#include "selfchecks/script/KeywordNumberingTests.h"

#include "model/AppState.h"
#include "model/keywords/KeywordNumbering.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/script/KeywordNumberingSections.h"
#include "selfchecks/script/ScriptFixtures.h"

#include <QMap>

using namespace KeywordNumberingSections;
using ScriptFixtures::firstOfScene;

namespace KeywordNumberingSections {

// Finds a line by its dialogue text through ScriptFixtures::withDialogue. The lookups below build
// on it and treat an empty result as a missing line.
std::optional<DialogueKeyword> line(const QString& dialogue, const AppState& state)
{
    return ScriptFixtures::withDialogue(state.keywords(), dialogue);
}

// Reads the classic-list number from the state's id-to-number map. An id the map lacks reads "?",
// so a failing check prints a visible marker and not an empty string.
QString classicNumber(const AppState& state, const QUuid& id)
{
    return state.keywordDisplayNumbers().value(id, QStringLiteral("?"));
}

// Gives the number stored on the line itself, including any suffix (section C expects "002V" for a
// variant). It gives "?" when no line has this dialogue.
QString storedNumber(const QString& dialogue, const AppState& state)
{
    const std::optional<DialogueKeyword> k = line(dialogue, state);
    return k ? k->displayNumber() : QStringLiteral("?");
}

// Gives the bare numeric part without the suffix, or an empty optional when the dialogue is not
// found.
std::optional<qint64> numberOf(const QString& dialogue, const AppState& state)
{
    const std::optional<DialogueKeyword> k = line(dialogue, state);
    return k ? std::optional<qint64>(k->number) : std::nullopt;
}

namespace {

// Predicate passed to KeywordNumbering::numbers in section B. It is true for a line whose suffix
// is empty.
bool unsuffixed(const DialogueKeyword& k)
{
    return k.suffix.isEmpty();
}

// Scene accessor for KeywordNumbering::numbers; a line without a scene stays an empty optional.
std::optional<QString> sceneOf(const DialogueKeyword& k)
{
    return k.sceneNumber;
}

// Every scene (a line without one under the empty key) numbered 1…n in list order.
bool everySceneRunsFromOne(const QList<DialogueKeyword>& lines)
{
    // Groups the numbers by scene key. A QList keeps append order, so each group lists its scene's
    // numbers in the order the lines appear.
    QMap<QString, QList<qint64>> byScene;
    for (const DialogueKeyword& k : lines)
        byScene[k.sceneNumber.value_or(QString())].append(k.number);
    for (const QList<qint64>& numbers : std::as_const(byScene)) {
        for (qsizetype i = 0; i < numbers.size(); ++i) {
            // Each group must read exactly 1, 2, …, n. For example, a scene holding [1, 2, 2]
            // fails at index 2 because 2 ≠ 3. An empty line list passes.
            if (numbers[i] != i + 1)
                return false;
        }
    }
    return true;
}

// Gives the block-editor number of the first line in a scene, or "?" when the scene has no line.
// The caller's equality check then fails.
QString blockNumberOfFirst(const QString& scene, const QList<DialogueKeyword>& lines, const ScriptDocumentStore& store)
{
    const std::optional<DialogueKeyword> first = firstOfScene(scene, lines);
    return first ? store.displayNumber(first->id) : QStringLiteral("?");
}

// Turns each line into a Slot in list order, so an index passed to collidingNumberAfterSuffixing
// refers to the same line in the keyword list.
QList<KeywordNumbering::Slot> slotsOf(const QList<DialogueKeyword>& lines)
{
    QList<KeywordNumbering::Slot> slotList;
    for (const DialogueKeyword& k : lines)
        slotList.append(KeywordNumbering::Slot(k.suffix, k.sceneNumber, true));
    return slotList;
}

}

// ---- Section A -------------------------------------------------------------------------------

void sectionA(HarnessReport& r)
{
    {
        const QList<DialogueKeyword> lines = KeywordNumberingTests::testerScript();
        const auto s = ScriptFixtures::store(lines);
        // "57,58" is one scene key, so its first line must start at 001, just as a plain scene
        // does.
        const QString merged = blockNumberOfFirst(QStringLiteral("57,58"), lines, *s);
        r.check(merged == QStringLiteral("001"),
                QStringLiteral("A1: Block Editor — merged scene \"57,58\" is one scene and starts at 001 (got ") + merged
                    + QLatin1Char(')'));
        const QString scene103 = blockNumberOfFirst(QStringLiteral("103"), lines, *s);
        r.check(scene103 == QStringLiteral("001"),
                QStringLiteral("A2: Block Editor — scene 103 starts at 001, not 013 (got ") + scene103 + QLatin1Char(')'));
    }
    {
        AppState state;
        state.setKeywords(KeywordNumberingTests::testerScript());
        // Renumbering runs before the stored number is read. The check covers the number the line
        // carries after renumberAllKeywords, not the fixture's own.
        state.renumberAllKeywords();
        const std::optional<DialogueKeyword> first = firstOfScene(QStringLiteral("103"), state.keywords());
        r.check(first && first->number == 1,
                QStringLiteral("A3: stored number (what KeywordExporter writes into FCPXML) — scene 103 line 1 is 001, not 013 (got ")
                    + (first ? first->displayNumber() : QStringLiteral("?")) + QLatin1Char(')'));
        r.check(everySceneRunsFromOne(state.keywords()), QStringLiteral("A4: every scene is numbered 1…n in list order"));
    }
}

// ---- Section B -------------------------------------------------------------------------------

void sectionB(HarnessReport& r)
{
    {
        AppState state;
        state.setKeywords(KeywordNumberingTests::testerScript());
        const QList<DialogueKeyword> before = state.keywords();
        // Derives numbers with default SceneStartNumbers, an override function that never
        // overrides, and every line counted. These are the numbers renumbering would compute for
        // this script.
        const QList<qint64> derived = KeywordNumbering::numbers(
            before, unsuffixed, sceneOf, [](const DialogueKeyword&) { return true; }, SceneStartNumbers(),
            [](const DialogueKeyword&) { return std::optional<qint64>(); });
        bool same = true;
        // Compares element-wise over the shorter of the two lists. Equal numbers mean
        // renumberAllKeywords has nothing to write.
        for (qsizetype i = 0; i < std::min(derived.size(), before.size()); ++i)
            same = same && derived[i] == before[i].number;
        r.check(same, QStringLiteral("B1: parser-correct numbers already equal the derived ones → the write branch is unreachable"));
        state.renumberAllKeywords();
        // Compares the whole keyword list, not just the numbers. Any change to another field after
        // renumbering also fails B2.
        r.check(state.keywords() == before, QStringLiteral("B2: renumberAllKeywords() left the store byte-for-byte unchanged"));
    }
    {
        QList<DialogueKeyword> lines = KeywordNumberingTests::testerScript();
        // Overwrites the numbers with a global run 1…17, so scene 103's first line holds 13.
        // Renumbering must bring it back to 1.
        for (qsizetype i = 0; i < lines.size(); ++i)
            lines[i].number = i + 1;
        AppState state;
        state.setKeywords(lines);
        state.renumberAllKeywords();
        const std::optional<DialogueKeyword> first = firstOfScene(QStringLiteral("103"), state.keywords());
        r.check(first && first->number == 1,
                QStringLiteral("B3: a script carrying globally-continuous numbers is repaired to per-scene (got ")
                    + (first ? first->displayNumber() : QStringLiteral("?")) + QLatin1Char(')'));
    }
}

// ---- Section C -------------------------------------------------------------------------------

void sectionC(HarnessReport& r)
{
    {
        AppState state;
        state.setKeywords(KeywordNumberingTests::mixedScript());
        state.renumberAllKeywords();
        // Lists every line whose three surfaces disagree. The entries are joined into the message
        // so a failure names the lines.
        const QStringList mismatches = KeywordNumberingTests::mismatchedSurfaces(state);
        QString message = QStringLiteral("C1: Classic List, Block Editor and the stored/exported number agree on every line");
        if (!mismatches.isEmpty())
            message += QStringLiteral(" — ") + mismatches.join(QStringLiteral("; "));
        r.check(mismatches.isEmpty(), message);
        bool variantsRead002V = true;
        // mixedScript has exactly two suffixed lines, one in scene 55 and one in 103, both
        // numbered 2 with suffix "V". Each must read "002V".
        for (const DialogueKeyword& k : state.keywords()) {
            if (!k.suffix.isEmpty())
                variantsRead002V = variantsRead002V && k.displayNumber() == QStringLiteral("002V");
        }
        r.check(variantsRead002V,
                QStringLiteral("C2: both scenes' variants read 002V — the same badge in two scenes is legal under per-scene numbering"));
        // In scene 55 the hand-added line keeps number 3, so the fifth line "55-4" must read
        // "004". It would read "003" if manual lines were skipped.
        const QString fourth = storedNumber(QStringLiteral("55-4"), state);
        r.check(fourth == QStringLiteral("004"),
                QStringLiteral("C3: a manually-added line occupies a number (old Classic List skipped it and showed 003) — got ")
                    + fourth);
    }
    {
        using ScriptFixtures::line;
        QList<DialogueKeyword> lines{
            line(1, speakerA, QStringLiteral("55"), QStringLiteral("55-1")),
            line(1, speakerA, QStringLiteral("55"), QStringLiteral("55-1 alt")),
            line(2, speakerB, QStringLiteral("55"), QStringLiteral("55-2")),
            line(1, speakerA, QStringLiteral("103"), QStringLiteral("103-1")),
            line(2, speakerB, QStringLiteral("103"), QStringLiteral("103-2")),
        };
        lines[1].suffix = QStringLiteral("V");
        r.check(!KeywordNumbering::collidingNumberAfterSuffixing(slotsOf(lines), 3, QStringLiteral("V"), {}).has_value(),
                QStringLiteral("C4: an identical badge in ANOTHER scene is not a collision"));
        const QList<DialogueKeyword> mixed = KeywordNumberingTests::mixedScript();
        qsizetype index = -1;
        // Finds "103-2" in mixedScript and stops at the first match. Its twin "103-2 alt" already
        // reads "002V" in the same scene, so suffixing it must collide.
        for (qsizetype i = 0; i < mixed.size() && index < 0; ++i) {
            if (mixed[i].dialogue == QStringLiteral("103-2"))
                index = i;
        }
        r.check(KeywordNumbering::collidingNumberAfterSuffixing(slotsOf(mixed), index, QStringLiteral("V"), {}).has_value(),
                QStringLiteral("C5: a second 002V inside the SAME scene is still refused"));
    }
}

}

// ---- Shared fixtures ---------------------------------------------------------------------------

QList<DialogueKeyword> KeywordNumberingTests::testerScript()
{
    QList<DialogueKeyword> lines;
    // Numbers restart at 1 inside each scene, so this script is already correctly numbered.
    // Section B relies on that.
    const QList<std::pair<QString, int>> scenes{{QStringLiteral("55"), 4}, {QStringLiteral("57,58"), 8}, {QStringLiteral("103"), 5}};
    for (const auto& [scene, count] : scenes) {
        for (int i = 1; i <= count; ++i)
            lines.append(ScriptFixtures::line(i, speakerA, scene, QStringLiteral("Scene %1 line %2").arg(scene).arg(i)));
    }
    return lines;
}

QList<DialogueKeyword> KeywordNumberingTests::goldenScript()
{
    QList<DialogueKeyword> lines;
    const QList<std::pair<QString, int>> scenes{{QStringLiteral("8"), 3}, {QStringLiteral("9"), 2}, {QStringLiteral("10"), 3},
                                                 {QStringLiteral("11"), 2}, {QStringLiteral("12"), 2}};
    for (const auto& [scene, count] : scenes) {
        for (int i = 1; i <= count; ++i) {
            // Odd line numbers go to speaker A and even ones to speaker B. Numbering restarts per
            // scene, as in testerScript.
            lines.append(ScriptFixtures::line(i, i % 2 == 1 ? speakerA : speakerB, scene,
                                              QStringLiteral("S%1-L%2").arg(scene).arg(i)));
        }
    }
    return lines;
}

QList<DialogueKeyword> KeywordNumberingTests::mixedScript()
{
    using ScriptFixtures::line;
    const QString s55 = QStringLiteral("55");
    const QString s103 = QStringLiteral("103");
    // Scene 55 carries numbers 1, 2, 2, 3, 4: the alternate line repeats its base line's number,
    // and the suffix set below tells the two apart.
    QList<DialogueKeyword> lines{
        line(1, speakerA, s55, QStringLiteral("55-1")),    line(2, speakerB, s55, QStringLiteral("55-2")),
        line(2, speakerB, s55, QStringLiteral("55-2 alt")), line(3, speakerA, s55, QStringLiteral("55-3 manual")),
        line(4, speakerB, s55, QStringLiteral("55-4")),    line(1, speakerA, s103, QStringLiteral("103-1")),
        line(2, speakerB, s103, QStringLiteral("103-2")),  line(2, speakerB, s103, QStringLiteral("103-2 alt")),
    };
    // Index 2 is "55-2 alt", index 3 is "55-3 manual" and index 7 is "103-2 alt". Reordering the
    // list above shifts these indices.
    lines[2].suffix = QStringLiteral("V");
    lines[3].isManuallyAdded = true;
    lines[7].suffix = QStringLiteral("V");
    return lines;
}

SyncClipData KeywordNumberingTests::sceneClip(const QString& name, const std::optional<QString>& scene)
{
    SyncClipData clip;
    clip.clipName = name;
    clip.sceneNumber = scene;
    clip.clipOffset = 0;
    // 1440 frames and ExactTime(60) describe the same length at 24 fps (60 × 24 = 1440).
    clip.clipDuration = 1440;
    clip.clipStart = 0;
    clip.clipStartTime = ExactTime(0);
    clip.clipDurationTime = ExactTime(60);
    clip.clipOffsetTime = ExactTime(0);
    return clip;
}

QStringList KeywordNumberingTests::mismatchedSurfaces(const AppState& state)
{
    const QList<DialogueKeyword> lines = state.keywords();
    // Builds a block-editor store from the state's current lines, so the store reflects the
    // renumbered list and not an older copy.
    const auto store = ScriptFixtures::store(lines);
    const QHash<QUuid, QString> classic = state.keywordDisplayNumbers();
    QStringList out;
    for (const DialogueKeyword& k : lines) {
        const QString block = store->displayNumber(k.id);
        const QString list = classic.value(k.id, QStringLiteral("?"));
        const QString stored = k.displayNumber();
        // Flags a line when block differs from classic or classic differs from stored. Together
        // these two comparisons also catch block differing from stored.
        if (block != list || list != stored)
            out.append(k.dialogue + QStringLiteral(": block=") + block + QStringLiteral(" classic=") + list
                       + QStringLiteral(" stored=") + stored);
    }
    return out;
}

bool KeywordNumberingTests::runAll()
{
    // The states the checks build read and write settings: never the user's.
    const PrivateHome home;
    HarnessReport r(QStringLiteral("\n=== Keyword numbering tests (ticket #513) ==="));
    r.section(QStringLiteral("[A — numbering restarts at every scene boundary]"));
    sectionA(r);
    r.section(QStringLiteral("[B — renumberAllKeywords() writes nothing on a correct script]"));
    sectionB(r);
    r.section(QStringLiteral("[C — one rule: Classic List == Block Editor == exported number]"));
    sectionC(r);
    r.section(QStringLiteral("[D — SyncClipMatcher must not conflate two scenes' 003]"));
    sectionD(r);
    r.section(QStringLiteral("[E — scriptOrdinals]"));
    sectionE(r);
    r.section(QStringLiteral("[F — the last two paths that read a number as an identity]"));
    sectionF(r);
    r.section(QStringLiteral("[G — combined 1.2.58 × 1.2.59 golden path]"));
    sectionG(r);
    r.section(QStringLiteral("[I — per-scene custom starting number (#586)]"));
    sectionI(r);
    r.section(QStringLiteral("[I(b) — this week's gap/split hardening, re-run under a custom start]"));
    sectionIb(r);
    r.section(QStringLiteral("[J — reviewer's counter-check of the #586 start-number work]"));
    sectionJ(r);
    r.section(QStringLiteral("[K — one line's number, explicitly overridden (#618)]"));
    sectionKFirstFive(r);
    checkK22(r);
    sectionKRest(r);
    r.section(QStringLiteral("[H — the shortcuts that used to read `number` as identity/order]"));
    sectionH(r);
    // Lists every recorded failure under a bullet prefix and returns whether the whole run passed.
    return r.finishWithListedFailures(QStringLiteral("✅ All keyword-numbering tests passed"), QStringLiteral(" failure(s):"),
                                      QStringLiteral("   • "), true);
}

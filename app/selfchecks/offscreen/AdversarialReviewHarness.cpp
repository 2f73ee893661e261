/*
 * Shared helpers for the harness's scenario sections, and the entry that runs them. Every section
 * reports through one OffscreenKit held as a function-local static, so check, failures and
 * clearFailures all act on the same failure list for the whole process. run(outputDir) binds the
 * session store, then swaps in a private home and a fixed appearance for the nested run. The
 * nested run clears old failures, prepares the output folder and runs the scenario groups in a
 * fixed order with the session switch last. It then prints the summary.
 */
#include "selfchecks/offscreen/AdversarialReviewHarness.h"

#include "selfchecks/offscreen/AdversarialReviewSections.h"
#include "selfchecks/offscreen/OffscreenKit.h"

#include "core/Log.h"
#include "core/ValueFormatter.h"
#include "editor/EditorState.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/offscreen/ScopedAppAppearance.h"
#include "sessions/SessionManager.h"

#include <QSet>
#include <algorithm>

namespace AdversarialReview {

// Built once on first use with a two-space check lead; every later call returns the same kit.
OffscreenKit& kit()
{
    static OffscreenKit review([] {
        OffscreenKit::Voice voice;
        voice.checkLead = QStringLiteral("  ");
        // The one picture of the run is for a person; its failures do not count.
        voice.snapshotWording = OffscreenKit::SnapshotWording::silent;
        return voice;
    }());
    return review;
}

// Takes the condition first, the reverse of the kit's own argument order, and returns what the kit
// returns.
bool check(bool condition, const QString& text)
{
    return kit().check(text, condition);
}

// Four spaces, so notes sit one level under the two-space check lines.
void note(const QString& text)
{
    printStdout(QStringLiteral("    ") + text);
}

const QStringList& failures()
{
    return kit().failures();
}

void clearFailures()
{
    kit().clearFailures();
}

DialogueKeyword kw(qint64 number, const std::optional<QString>& scene, const QString& suffix, bool manual)
{
    DialogueKeyword line;
    line.number = number;
    line.suffix = suffix;
    line.character = QStringLiteral("CH%1").arg(number);
    line.dialogue = QStringLiteral("Line %1 scene %2").arg(number).arg(scene.value_or(QStringLiteral("nil")));
    line.sceneNumber = scene;
    line.isSelected = true;
    line.isManuallyAdded = manual;
    return line;
}

// True when each scene key occupies one unbroken run: keys 8, 8, 9 pass, while 8, 9, 8 fails
// because 8 returns after 9. The optional-of-optional keeps "no line seen yet" apart from
// "previous line had no scene". An empty list counts as contiguous.
bool isSceneContiguous(const QList<DialogueKeyword>& lines)
{
    // A line without a scene has the key "absent", which no scene key equals.
    QList<std::optional<QString>> met;
    std::optional<std::optional<QString>> previous;
    for (const DialogueKeyword& line : lines) {
        const std::optional<QString>& key = line.sceneNumber;
        if (previous && *previous == key)
            continue;
        if (met.contains(key))
            return false;
        met.append(key);
        previous = key;
    }
    return true;
}

// Inverts numbers so each block's keywordId shows the number it was given; an id not in the map
// prints as -1, and if two numbers share an id the later one in key order wins. The sort is
// stable, so blocks with equal starts keep the editor's order.
QString describe(const EditorState& editor, const QMap<int, QUuid>& numbers)
{
    QHash<QUuid, int> numberOf;
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        numberOf.insert(it.value(), it.key());
    QList<EditorKeyword> blocks = editor.keywords();
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; });
    QStringList parts;
    for (const EditorKeyword& block : blocks) {
        parts.append(QStringLiteral("#%1[%2-%3]")
                         .arg(numberOf.value(block.keywordId, -1))
                         .arg(ValueFormatter::format(block.startSeconds), ValueFormatter::format(block.endSeconds)));
    }
    return parts.join(QLatin1Char(' '));
}

}

namespace AdversarialReviewHarness {

using namespace AdversarialReview;

bool run(const QString& outputDir)
{
    // The session store is bound to the home the process was started in before the private
    // home takes over: that root is the one the user pointed at a throwaway folder, and the one
    // Fix 2's refusal protects. Settings and scratch files go to the private home.
    SessionManager& sessions = SessionManager::shared();
    // Both are locals, so the private home and the appearance stay in force for the whole nested
    // run and end when it returns.
    const PrivateHome home;
    const ScopedAppAppearance look;
    return run(outputDir, sessions);
}

bool run(const QString& outputDir, SessionManager& sessions)
{
    // Cleared first because the kit is a process-wide static; a second run would otherwise report
    // the failures of the first.
    clearFailures();
    OffscreenKit::prepareOutputFolder(outputDir);
    OffscreenKit::setActivationPolicyProhibited();
    printStdout(QStringLiteral("\n=== Adversarial review harness ==="));

    printStdout(QStringLiteral("\n[Fix 1 — SceneMerge]"));
    fix1_nonAdjacentMergeThroughApply();
    fix1_chainedClassicMergeLeavesStaleSelectedScene();
    fix1_blockEditorMergeDoesNotSurviveReparse();
    fix1_legacyInconsistentKeys();
    fix1_classicMergeAcrossUnassignedLine();

    printStdout(QStringLiteral("\n[Fix 3 — merged-scene matching]"));
    fix3_oldFilterLostMergedScenes_newKeepsThem();
    fix3_restrictWithOverlappingKeysIsOrderDependent();
    fix3_nonAdjacentMergedKeyOnFootageGate();

    printStdout(QStringLiteral("\n[Fix 4 — ⌘G / ⌘+drag numbering]"));
    fix4_sameGeometryDifferentAnswer();
    fix4_jumpToEdgeThenCmdGDeletesTheBlock();
    fix4_dragBetweenConsecutiveNumbersVsCmdG();
    fix4_cmdGAtStartOfMiddleBlockWithGap();

    printStdout(QStringLiteral("\n[Fix 2 — session switch, rendered]"));
    fix2_editThenSwitchThenUndo(outputDir, sessions);

    const QStringList& failed = failures();
    printStdout(QStringLiteral("\n=== ") + (failed.isEmpty() ? QStringLiteral("ALL PASS") : QStringLiteral("%1 FAILED").arg(failed.size()))
                + QStringLiteral(" ==="));
    for (const QString& text : failed)
        printStdout(QStringLiteral("  - ") + text);
    return failed.isEmpty();
}

}

// Fix 3 of the cross-fix review: merged scene keys on their way from the scene selection into
// matching — the re-parse restriction keeps every scene of a selected merged key, fuses
// overlapping merged keys into one widest key whatever the selection's order, and the per-clip
// matcher's scene gate admits clips by base scene, not by digits. Values in memory only.
#include "selfchecks/offscreen/AdversarialReviewSections.h"

#include "matching/SyncClipMatcher.h"
#include "model/Caption.h"
#include "model/event/SyncClipData.h"
#include "script/ScriptParser.h"
#include "selfchecks/HarnessText.h"

#include <QMap>
#include <algorithm>

namespace AdversarialReview {

namespace {

// Whether two scene keys share a base scene.
bool overlaps(const QString& lineKey, const QString& clipKey)
{
    // The line key is reduced to its base scenes and compared with the clip's key; the pairs table
    // below expects "3,8,9" to overlap "08" and "9A" but not "38".
    return SyncClipMatcher::sceneKeysOverlap(clipKey, SyncClipMatcher::baseScenes(lineKey));
}

// Every clip gets the same placement, and only name and scene differ; a failed parse of "0s" or
// "60s" falls back to zero.
SyncClipData clip(const QString& name, const QString& scene)
{
    SyncClipData c;
    c.clipName = name;
    c.sceneNumber = scene;
    c.clipOffset = 0;
    c.clipDuration = 1440;
    c.clipStart = 0;
    c.clipStartTime = ExactTime::parse("0s").value_or(ExactTime::zero());
    c.clipDurationTime = ExactTime::parse("60s").value_or(ExactTime::zero());
    c.clipOffsetTime = ExactTime::zero();
    return c;
}

// Every script line carries the merged key "3,8,9", so the matcher has to admit clips of scene 3,
// 8 or 9 against it.
DialogueKeyword scriptLine(qint64 number, const QString& character, const QString& dialogue)
{
    DialogueKeyword line;
    line.number = number;
    line.character = character;
    line.dialogue = dialogue;
    line.sceneNumber = QStringLiteral("3,8,9");
    line.isSelected = true;
    line.isManuallyAdded = false;
    return line;
}

Caption caption(const QString& text, qint64 start, qint64 end, const QString& clipName)
{
    Caption c;
    c.text = text;
    c.startTime = start;
    c.endTime = end;
    c.clipName = clipName;
    return c;
}

}

// Lines of scenes 8, 9 and 12 meet a selection of the merged key "8,9" and "12". Exact membership
// keeps only the scene-12 line, 1 of 3, which the first check expects; restrict must keep all
// three because 8 and 9 both lie within "8,9".
void fix3_oldFilterLostMergedScenes_newKeepsThem()
{
    const QList<DialogueKeyword> lines = {kw(1, QStringLiteral("8")), kw(2, QStringLiteral("9")), kw(3, QStringLiteral("12"))};
    const QSet<QString> selection = {QStringLiteral("8,9"), QStringLiteral("12")};

    // The superseded filter: a line stays only when its own key is a member of the selection.
    const qsizetype oldKept = std::count_if(lines.cbegin(), lines.cend(), [&](const DialogueKeyword& line) {
        return line.sceneNumber && selection.contains(*line.sceneNumber);
    });
    check(oldKept == 1, QStringLiteral("3a NEGATIVE CONTROL: old filter dropped both merged scenes (kept %1/3)").arg(oldKept));

    const QList<DialogueKeyword> kept = ScriptParser::restrict(lines, selection, {});
    check(kept.size() == 3, QStringLiteral("3a new restrict keeps all three (kept %1/3)").arg(kept.size()));
}

// Builds the same two-member selection 200 times, alternating the insertion order and inserting
// then removing r % 7 dummy keys, so the set's internal layout and iteration order can differ
// between rounds; round 3, for example, inserts "10,8,9" first and churns three dummies. Each
// round's kept keys are joined with "|", and exactly one outcome may appear: every line carrying
// the widest key "10,8,9".
void fix3_restrictWithOverlappingKeysIsOrderDependent()
{
    const QList<DialogueKeyword> lines = {kw(1, QStringLiteral("8")), kw(2, QStringLiteral("9")), kw(3, QStringLiteral("10"))};
    QSet<QString> outcomes;
    for (int r = 0; r < 200; ++r) {
        // The same two members each pass, inserted in another order and after another history.
        QSet<QString> selection;
        if (r % 2 == 1) {
            selection.insert(QStringLiteral("10,8,9"));
            selection.insert(QStringLiteral("8,9"));
        } else {
            selection.insert(QStringLiteral("8,9"));
            selection.insert(QStringLiteral("10,8,9"));
        }
        const int extra = r % 7;
        for (int i = 0; i < extra; ++i)
            selection.insert(QStringLiteral("dummy%1").arg(i));
        for (int i = 0; i < extra; ++i)
            selection.remove(QStringLiteral("dummy%1").arg(i));

        QStringList keys;
        for (const DialogueKeyword& line : ScriptParser::restrict(lines, selection, {}))
            keys.append(line.sceneNumber.value_or(QStringLiteral("nil")));
        outcomes.insert(keys.join(QLatin1Char('|')));
    }
    const QString sorted = HarnessText::set(outcomes);
    note(QStringLiteral("restrict outcomes with {8,9 ; 10,8,9}: ") + sorted);
    check(outcomes == QSet<QString>{QStringLiteral("10,8,9|10,8,9|10,8,9")},
          QStringLiteral("3b EXPECTATION: restrict with overlapping merged keys is deterministic and yields the widest key — got ")
              + sorted);
}

// First checks the overlap table directly, then runs the matcher on two "3,8,9" lines against five
// clips. Each clip k gets both lines as captions shifted by 720·k, so clip 1 has them at 744–816
// and 864–936, tagged with its own name. Clips of scenes 3, 8 and 9A must receive both lines;
// clips of 4 and 38 must receive none.
void fix3_nonAdjacentMergedKeyOnFootageGate()
{
    const QString merged = QStringLiteral("3,8,9");
    const struct {
        const char* other;
        bool overlapping;
        const char* text;
    } pairs[] = {
        {"3T2", true, "3c 3,8,9 ~ 3T2"},
        {"08", true, "3c 3,8,9 ~ 08"},
        {"9A", true, "3c 3,8,9 ~ 9A"},
        {"38", false, "3c 3,8,9 !~ 38"},
        {"4", false, "3c 3,8,9 !~ 4"},
        {"9,10", true, "3c 3,8,9 ~ 9,10 (clip slated as merged)"},
    };
    // Each pair is checked on its own, so one wrong overlap fails only its own line.
    for (const auto& pair : pairs)
        check(overlaps(merged, QString::fromLatin1(pair.other)) == pair.overlapping, QString::fromUtf8(pair.text));

    const DialogueKeyword a = scriptLine(1, QStringLiteral("ANNA"), QStringLiteral("Wir haben das Ganze zusammen abgedreht."));
    const DialogueKeyword b = scriptLine(2, QStringLiteral("BERND"), QStringLiteral("Dann geht die Neun gleich mit durch."));
    const QList<SyncClipData> clips = {
        clip(QStringLiteral("3-1-1 Cam A"), QStringLiteral("3")), clip(QStringLiteral("8-1-1 Cam A"), QStringLiteral("8")),
        clip(QStringLiteral("9-1-1 Cam A"), QStringLiteral("9A")), clip(QStringLiteral("4-1-1 Cam A"), QStringLiteral("4")),
        clip(QStringLiteral("38-1-1 Cam A"), QStringLiteral("38")),
    };
    QList<Caption> captions;
    for (qsizetype k = 0; k < clips.size(); ++k) {
        captions.append(caption(a.dialogue, 24 + 720 * k, 96 + 720 * k, clips[k].clipName));
        captions.append(caption(b.dialogue, 144 + 720 * k, 216 + 720 * k, clips[k].clipName));
    }

    // The run sets the process-wide matching language; the review leaves it as it found it.
    const QString languageBefore = SyncClipMatcher::matchLanguageCode();
    const SyncClipMatcher matcher(true);
    const SyncClipMatcher::MatchAllResult result =
        matcher.matchAllClips({a, b}, captions, clips, 0.0, false, QStringLiteral("de"));
    SyncClipMatcher::setMatchLanguageCode(languageBefore);

    // Sums assignments per clip name, so several results with one name add up; a clip absent from
    // the results reads 0 through value().
    QMap<QString, qsizetype> counts;
    for (const SyncClipMatcher::ClipMatchResult& clipResult : result.results)
        counts[clipResult.clipName] += clipResult.assignments.size();
    check(counts.value(QStringLiteral("3-1-1 Cam A")) == 2, QStringLiteral("3c production gate: scene-3 clip matched"));
    check(counts.value(QStringLiteral("8-1-1 Cam A")) == 2, QStringLiteral("3c production gate: scene-8 clip matched"));
    check(counts.value(QStringLiteral("9-1-1 Cam A")) == 2, QStringLiteral("3c production gate: scene-9A clip matched"));
    check(counts.value(QStringLiteral("4-1-1 Cam A")) == 0, QStringLiteral("3c production gate: scene-4 clip skipped"));
    check(counts.value(QStringLiteral("38-1-1 Cam A")) == 0, QStringLiteral("3c production gate: scene-38 clip skipped"));
}

}

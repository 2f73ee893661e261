/*
 * Checks how scene keys keep dialogue matching within the right scenes across several gates. It
 * covers the sceneKeysOverlap semantics row by row, the SyncClipMatcher::matchAllClips gate
 * through assignmentsPerClip, two scenes shot as one take, near-identical dialogue in scenes 33
 * and 37, the CaptionMatcher lexical gate, and ScriptParser::restrict with plain selections and
 * with merges carried by a document. The helpers build the lines, captions and clips from the
 * constants below and run the real matchers with threshold 0.4. The checks then compare assignment
 * counts, clip sets or lists of scene keys.
 */
#include "selfchecks/script/SceneFilterTests.h"

#include "matching/CaptionMatcher.h"
#include "matching/SyncClipMatcher.h"
#include "model/keywords/SceneMerge.h"
#include "script/ScriptParser.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/script/ScriptFixtures.h"

namespace {

// The (invented) first name of the user whose scenes 8 and 9 were shot as one take.
const QString reporter = QStringLiteral("Janne");
const QString speakerA = QStringLiteral("HELGA");
const QString speakerB = QStringLiteral("TOBIAS");
const QString speaker607 = QStringLiteral("KONRAD");

const QString line1Text = QStringLiteral("Wir treffen uns morgen am Bahnhof.");
const QString line2Text = QStringLiteral("Bring bitte die alten Fotos mit, ja?");

const QString text16 = QStringLiteral("Das Fenster klemmt schon seit Wochen.");
const QString text4 = QStringLiteral("Im Keller stehen noch drei volle Kisten Wein.");
const QString text5 = QStringLiteral("Hast du eigentlich schon mit deiner Schwester darüber gesprochen?");
const QString text17 = text5 + QStringLiteral(" Sie will nächste Woche vorbeikommen.");

QList<Caption> captions(const QString& clipName, qint64 first)
{
    // Two captions, one per scripted line, 72 frames long and 120 frames apart. For example, first
    // = 24 gives 24–96 and 144–216.
    Caption a;
    a.text = line1Text;
    a.startTime = first;
    a.endTime = first + 72;
    a.clipName = clipName;
    Caption b;
    b.text = line2Text;
    b.startTime = first + 120;
    b.endTime = first + 192;
    b.clipName = clipName;
    return {a, b};
}

SyncClipData clip(const QString& name, const std::optional<QString>& scene)
{
    SyncClipData c;
    c.clipName = name;
    c.sceneNumber = scene;
    // 1440 frames and ExactTime(60) agree at 24 fps.
    c.clipDuration = 1440;
    c.clipStartTime = ExactTime(0);
    c.clipDurationTime = ExactTime(60);
    c.clipOffsetTime = ExactTime(0);
    return c;
}

int assignmentCount(const std::optional<QString>& keywordScene, const std::optional<QString>& clipScene)
{
    // Uses a single clip named "take-a Cam A"; value() gives 0 if the result map has no entry for
    // it.
    return SceneFilterTests::assignmentsPerClip(keywordScene, {{QStringLiteral("take-a Cam A"), clipScene}})
        .value(QStringLiteral("take-a Cam A"), 0);
}

QList<DialogueKeyword> speakerKeywords()
{
    using ScriptFixtures::line;
    // All four lines share one speaker, so only the text and the scene can separate scene 33 from
    // scene 37.
    return {line(16, speaker607, QStringLiteral("33"), text16), line(17, speaker607, QStringLiteral("33"), text17),
            line(4, speaker607, QStringLiteral("37"), text4), line(5, speaker607, QStringLiteral("37"), text5)};
}

QMap<QString, QStringList> scenesAssignedPerClip(bool matchAcrossScenes, const std::optional<QString>& clip33Scene,
                                                 const std::optional<QString>& clip37Scene,
                                                 const std::optional<QStringList>& clip37Transcript = std::nullopt)
{
    const QString c33 = QStringLiteral("33-2-1 Cam A");
    const QString c37 = QStringLiteral("37-1-1 Cam A");
    const auto caption = [](const QString& text, const QString& clipName, qint64 start, qint64 end) {
        Caption c;
        c.text = text;
        c.startTime = start;
        c.endTime = end;
        c.clipName = clipName;
        return c;
    };
    QList<Caption> all{caption(text16, c33, 24, 96), caption(text17, c33, 144, 216)};
    // By default the 37 clip carries scene-37 dialogue. Passing a transcript replaces it, for
    // example with scene-33 text to test the gate.
    const QStringList transcript = clip37Transcript.value_or(QStringList{text4, text5});
    for (qsizetype i = 0; i < transcript.size(); ++i)
        all.append(caption(transcript[i], c37, 720 + 120 * i, 792 + 120 * i));
    const SyncClipMatcher matcher;
    const auto run = matcher.matchAllClips(speakerKeywords(), all, {clip(c33, clip33Scene), clip(c37, clip37Scene)}, 0.4,
                                           matchAcrossScenes, QStringLiteral("de"));
    // Both clips start with an empty list, so a clip that matched nothing still compares as an
    // empty list.
    QMap<QString, QStringList> out{{c33, {}}, {c37, {}}};
    for (const SyncClipMatcher::ClipMatchResult& result : run.results) {
        for (const SyncClipMatcher::KeywordAssignment& assignment : result.assignments) {
            if (assignment.keyword.sceneNumber)
                out[result.clipName].append(*assignment.keyword.sceneNumber);
        }
    }
    return out;
}

QSet<QString> lexicalMatchedClips(const std::optional<QString>& keywordScene)
{
    // The scene-3 clip's captions start at 24 and the scene-9 clip's at 2880, and both carry the
    // same two lines. The scene key alone decides which clip a keyword may match.
    const QList<Caption> all = captions(QStringLiteral("3-1-1 Cam A"), 24) + captions(QStringLiteral("9-2-1 Cam A"), 2880);
    QSet<QString> out;
    for (const MatchResult& result :
         CaptionMatcher::shared().matchKeywordsToCaptions(SceneFilterTests::keywords(keywordScene), all, 0.4, false, false)) {
        for (const CaptionMatch& match : result.matches) {
            if (match.caption.clipName)
                out.insert(*match.caption.clipName);
        }
    }
    return out;
}

// The five lines of a fresh parse: "8", "9", "12", "15A" and one without scene.
QList<DialogueKeyword> freshlyParsed()
{
    using ScriptFixtures::line;
    // The fifth line has no scene. The expected lists below show it as "nil".
    return {
        line(1, speakerA, QStringLiteral("8"), line1Text),
        line(2, speakerB, QStringLiteral("9"), line2Text),
        line(3, QStringLiteral("INGE"), QStringLiteral("12"), QStringLiteral("Schon wieder?")),
        line(4, QStringLiteral("DORIS"), QStringLiteral("15A"), QStringLiteral("Das reicht jetzt.")),
        line(5, QStringLiteral("EMIL"), std::nullopt, QStringLiteral("Ganz ruhig.")),
    };
}

QList<DialogueKeyword> mergedDocument()
{
    QList<DialogueKeyword> lines = freshlyParsed();
    // Merges scenes 8 and 9 into one key, which the checks below expect to read "8,9".
    SceneMerge::apply(SceneMerge::plan(QStringLiteral("8"), QStringLiteral("9")), lines);
    return lines;
}

QStringList restrictedScenes(const QSet<QString>& selection, const QList<DialogueKeyword>& document = {})
{
    // Restricts a fresh parse to the selection, with an optional document whose merges are
    // re-applied, and returns the kept lines' scene keys in order.
    return ScriptFixtures::sceneTexts(ScriptParser::restrict(freshlyParsed(), selection, document));
}

bool overlap(const QString& first, const QString& second)
{
    // Only the second key passes through baseScenes. The rows below expect take and letter
    // suffixes and leading zeros on that side to be ignored.
    return SyncClipMatcher::sceneKeysOverlap(first, SyncClipMatcher::baseScenes(second));
}

// Plain C strings let each case be written as a brace list. overlapRows converts them from UTF-8.
struct OverlapCase {
    const char* first;
    const char* second;
    bool expected;
    const char* message;
};

void overlapRows(HarnessReport& r, std::initializer_list<OverlapCase> rows)
{
    for (const OverlapCase& row : rows) {
        r.check(overlap(QString::fromUtf8(row.first), QString::fromUtf8(row.second)) == row.expected,
                QString::fromUtf8(row.message));
    }
}

}

QList<DialogueKeyword> SceneFilterTests::keywords(const std::optional<QString>& scene)
{
    // Two lines sharing one scene key, or both without a scene.
    return {ScriptFixtures::line(1, speakerA, scene, line1Text), ScriptFixtures::line(2, speakerB, scene, line2Text)};
}

QMap<QString, int> SceneFilterTests::assignmentsPerClip(const std::optional<QString>& keywordScene,
                                                        const QList<std::pair<QString, std::optional<QString>>>& clips)
{
    QList<Caption> all;
    QList<SyncClipData> syncClips;
    QMap<QString, int> out;
    for (qsizetype i = 0; i < clips.size(); ++i) {
        // Clip i gets its caption pair starting at 24 + 720 × i, so a second clip's captions begin
        // at 744.
        all += captions(clips[i].first, 24 + 720 * i);
        syncClips.append(clip(clips[i].first, clips[i].second));
        // Every clip is listed with 0 first, so a clip the matcher skips still reads 0 and not a
        // missing entry.
        out.insert(clips[i].first, 0);
    }
    const SyncClipMatcher matcher;
    const auto run = matcher.matchAllClips(keywords(keywordScene), all, syncClips, 0.4, false, QStringLiteral("de"));
    for (const SyncClipMatcher::ClipMatchResult& result : run.results)
        out[result.clipName] += int(result.assignments.size());
    return out;
}

bool SceneFilterTests::runAll()
{
    // The states the checks build read and write settings: never the user's.
    const PrivateHome home;
    HarnessReport r(QStringLiteral("\n=== SceneFilter Tests ==="));
    const QString s8 = QStringLiteral("8");
    const QString s9 = QStringLiteral("9");
    const QString s89 = QStringLiteral("8,9");

    r.section(QStringLiteral("[sceneKeysOverlap semantics]"));
    // The two keys in a row overlap when they share any component scene once suffixes and leading
    // zeros are removed. "12,13" must not match "1" by a digit-prefix comparison.
    overlapRows(r, {{"8", "8", true, "plain equal scenes overlap"}, {"8", "9", false, "plain different scenes do not overlap"}});
    overlapRows(r, {{"8,9", "8", true, "merged key covers component 8"},
                    {"8,9", "9", true, "merged key covers component 9"},
                    {"8", "8,9", true, "overlap is symmetric"},
                    {"8, 9", "9", true, "whitespace after comma tolerated"}});
    overlapRows(r, {{"12,13", "1", false, "12,13 does not match scene 1"},
                    {"12,13", "2", false, "12,13 does not match scene 2"},
                    {"12,13", "3", false, "12,13 does not match scene 3"},
                    {"1", "12", false, "scene 1 does not match scene 12"},
                    {"12,13", "13", true, "12,13 does match scene 13"}});
    overlapRows(r, {{"8,9", "9,10", true, "merged keys sharing 9 overlap"},
                    {"8,9", "12,13", false, "disjoint merged keys do not overlap"}});
    overlapRows(r, {{"8", "8T2", true, "take suffix ignored"},
                    {"8,9", "9T4_2", true, "take suffix ignored on merged key"},
                    {"8", "8A", true, "scene letter suffix ignored"},
                    {"8", "9T2", false, "take suffix does not widen the match"}});
    overlapRows(r, {{"8", "08", true, "leading zeros ignored"}, {"08,09", "9", true, "leading zeros ignored inside merged key"}});
    // Keys without digits compare case-insensitively. An empty key overlaps nothing.
    overlapRows(r, {{"A", "A", true, "digit-less key matches itself"},
                    {"a", "A", true, "digit-less key is case-insensitive"},
                    {"A", "B", false, "different digit-less keys do not overlap"},
                    {"", "8", false, "empty key matches nothing"}});

    r.section(QStringLiteral("[Event-Direct gate — SyncClipMatcher.matchAllClips]"));
    // A count of 2 means both lines landed on the clip. A count of 0 means the gate kept them off.
    r.check(assignmentCount(s8, s8) == 2, QStringLiteral("plain scene 8 keywords match a scene-8 clip"));
    r.check(assignmentCount(s89, s8) == 2, QStringLiteral("merged 8,9 keywords match a scene-8 clip"));
    r.check(assignmentCount(s89, s9) == 2, QStringLiteral("merged 8,9 keywords match a scene-9 clip"));
    r.check(assignmentCount(s89, QStringLiteral("3")) == 0, QStringLiteral("merged 8,9 keywords are kept off a scene-3 clip"));
    r.check(assignmentCount(s9, s89) == 2, QStringLiteral("a clip slated 8,9 matches plain scene-9 keywords"));
    r.check(assignmentCount(QStringLiteral("3"), s89) == 0, QStringLiteral("a clip slated 8,9 stays off scene-3 keywords"));
    r.check(assignmentCount(QStringLiteral("12,13"), QStringLiteral("1")) == 0,
            QStringLiteral("12,13 keywords are kept off a scene-1 clip"));
    r.check(assignmentCount(QStringLiteral("12,13"), QStringLiteral("3")) == 0,
            QStringLiteral("12,13 keywords are kept off a scene-3 clip"));

    r.section(QStringLiteral("[") + reporter + QStringLiteral("'s report — scenes 8+9 shot as one]"));
    // Both takes carry the same dialogue, so the scene key alone decides which clip the lines may
    // reach.
    const QList<std::pair<QString, std::optional<QString>>> takes{{QStringLiteral("8-1-1 Cam A"), s8},
                                                                   {QStringLiteral("9-1-1 Cam A"), s9}};
    {
        // Tagging the lines as scene 8 only leaves the scene-9 take with no assignment.
        const QMap<QString, int> relabelled = SceneFilterTests::assignmentsPerClip(s8, takes);
        r.check(relabelled.value(QStringLiteral("8-1-1 Cam A")) == 2, QStringLiteral("manual relabel: the scene-8 clip still matches"));
        r.check(relabelled.value(QStringLiteral("9-1-1 Cam A")) == 0,
                QStringLiteral("manual relabel: the scene-9 clip is skipped entirely"));
        // Tagging them with the merged key lets both takes match.
        const QMap<QString, int> merged = SceneFilterTests::assignmentsPerClip(SceneMerge::plan(s8, s9).mergedKey, takes);
        r.check(merged.value(QStringLiteral("8-1-1 Cam A")) == 2, QStringLiteral("after merge: the scene-8 clip matches"));
        r.check(merged.value(QStringLiteral("9-1-1 Cam A")) == 2, QStringLiteral("after merge: the scene-9 clip matches too"));
    }

    r.section(QStringLiteral("[#607 — near-identical dialogue in scenes 33 and 37]"));
    {
        const QString c33 = QStringLiteral("33-2-1 Cam A");
        const QString c37 = QStringLiteral("37-1-1 Cam A");
        const QString s33 = QStringLiteral("33");
        const QString s37 = QStringLiteral("37");
        // With matching across scenes off and both clips slated, each clip must take only its own
        // scene's two lines.
        QMap<QString, QStringList> got = scenesAssignedPerClip(false, s33, s37);
        r.check(got.value(c33) == QStringList{s33, s33},
                QStringLiteral("#607: the scene-33 clip takes only scene-33 lines (got ") + HarnessText::list(got.value(c33))
                    + QLatin1Char(')'));
        r.check(got.value(c37) == QStringList{s37, s37},
                QStringLiteral("#607: the scene-37 clip takes only scene-37 lines, although the scene-33 line contains its 005 "
                               "verbatim (got ")
                    + HarnessText::list(got.value(c37)) + QLatin1Char(')'));
        const QStringList foreignTake{text16, text17};
        got = scenesAssignedPerClip(false, s33, s37, foreignTake);
        // Even when the 37 clip carries only scene-33 dialogue, the gate keeps scene-33 lines off
        // it.
        r.check(!got.value(c37).contains(s33),
                QStringLiteral("#607: no scene-33 line reaches a scene-37 clip, even when the whole take is scene-33 dialogue (got ")
                    + HarnessText::list(got.value(c37)) + QLatin1Char(')'));
        // Turning on matching across scenes is what lets those lines through.
        got = scenesAssignedPerClip(true, s33, s37, foreignTake);
        r.check(got.value(c37).contains(s33), QStringLiteral("#607: Match Across Scenes is what lets another scene's lines in (got ")
                                                  + HarnessText::list(got.value(c37)) + QLatin1Char(')'));
        // With the 37 clip unslated, the slated 33 clip is unchanged, but the unslated clip takes
        // scene-33 lines.
        got = scenesAssignedPerClip(false, s33, std::nullopt, foreignTake);
        r.check(got.value(c33) == QStringList{s33, s33},
                QStringLiteral("#607: the slated clip is unaffected by an unslated sibling (got ") + HarnessText::list(got.value(c33))
                    + QLatin1Char(')'));
        r.check(got.value(c37).contains(s33),
                QStringLiteral("#607: an UNSLATED clip takes the other scene's line — the hole the mc-clip fix closes (got ")
                    + HarnessText::list(got.value(c37)) + QLatin1Char(')'));
    }

    r.section(QStringLiteral("[Legacy lexical gate — CaptionMatcher.matchKeywordsToCaptions]"));
    // On the lexical path, keywords keyed 9 or "8,9" match only the scene-9 clip's captions, never
    // the scene-3 clip's.
    r.check(lexicalMatchedClips(s9) == QSet<QString>{QStringLiteral("9-2-1 Cam A")},
            QStringLiteral("lexical: plain scene 9 keywords stay on the scene-9 clip"));
    r.check(lexicalMatchedClips(s89) == QSet<QString>{QStringLiteral("9-2-1 Cam A")},
            QStringLiteral("lexical: merged 8,9 keywords stay on the scene-9 clip"));

    r.section(QStringLiteral("[Script-domain gate — ScriptParser.restrict]"));
    r.check(restrictedScenes({QStringLiteral("12")}) == QStringList{"12"}, QStringLiteral("restrict: only the selected scene survives"));
    // Selecting "8,9" keeps the two lines of scenes 8 and 9 from a fresh, unmerged parse.
    r.check(ScriptParser::restrict(freshlyParsed(), {s89}, {}).size() == 2,
            QStringLiteral("restrict: a merged key keeps both its scenes' lines"));
    r.check(restrictedScenes({s89, QStringLiteral("12")}) == QStringList{"8,9", "8,9", "12"},
            QStringLiteral("restrict: the merge survives the re-parse, unmerged scenes untouched"));
    // "15" must not select "15A", and "1" must not select "12". Scene matching in restrict is by
    // whole key, not by prefix.
    r.check(restrictedScenes({QStringLiteral("15")}).isEmpty(), QStringLiteral("restrict: scene 15 does not pull in scene 15A"));
    r.check(restrictedScenes({QStringLiteral("15A")}) == QStringList{"15A"}, QStringLiteral("restrict: scene 15A selects itself"));
    r.check(restrictedScenes({QStringLiteral("1")}).isEmpty(), QStringLiteral("restrict: scene 1 does not pull in scene 12"));
    {
        const QList<DialogueKeyword> kept = ScriptParser::restrict(freshlyParsed(), {s89, QStringLiteral("12"), QStringLiteral("15A")}, {});
        const QString message = QStringLiteral("restrict: a line with no scene is not kept by a scene selection");
        // When nothing is kept, the all_of check would pass with nothing to look at, so it is
        // recorded as not run.
        if (kept.isEmpty())
            r.notRun(message + QStringLiteral(" — the restriction kept no line to look at"));
        else
            r.check(std::all_of(kept.cbegin(), kept.cend(), [](const DialogueKeyword& k) { return k.sceneNumber.has_value(); }),
                    message);
    }
    // An empty selection keeps all five lines.
    r.check(ScriptParser::restrict(freshlyParsed(), {}, {}).size() == freshlyParsed().size(),
            QStringLiteral("restrict: an empty selection filters nothing"));

    r.section(QStringLiteral("[Script-domain gate — merges carried by the document]"));
    // Without a document, an empty selection leaves scenes 8 and 9 as separate keys, so any "8,9"
    // in the next checks can only come from the document.
    r.check(!restrictedScenes({}).contains(s89),
            QStringLiteral("restrict: NEGATIVE CONTROL — an empty selection alone carries no merge"));
    QStringList scenes = restrictedScenes({}, mergedDocument());
    r.check(scenes == QStringList{"8,9", "8,9", "12", "15A", "nil"},
            QStringLiteral("restrict: an All-Scenes re-parse re-applies the document's merge and keeps every other scene (got ")
                + HarnessText::list(scenes) + QLatin1Char(')'));
    scenes = restrictedScenes({QStringLiteral("12")}, mergedDocument());
    r.check(scenes == QStringList{"12"}, QStringLiteral("restrict: a document merge does not resurrect deselected scenes (got ")
                                             + HarnessText::list(scenes) + QLatin1Char(')'));
    scenes = restrictedScenes({s8}, mergedDocument());
    // Selecting scene 8 alone still yields both lines under "8,9", because the document's merge
    // keeps them together.
    r.check(scenes == QStringList{"8,9", "8,9"},
            QStringLiteral("restrict: a merged scene is indivisible (got ") + HarnessText::list(scenes) + QLatin1Char(')'));
    {
        QList<DialogueKeyword> wide = freshlyParsed();
        // This merge spans 8, 9 and 12 under the key "12,8,9". Selecting "8,9" then pulls in scene
        // 12's line as well, giving three lines.
        SceneMerge::apply(SceneMerge::Plan{{s8, s9, QStringLiteral("12")}, QStringLiteral("12,8,9")}, wide);
        scenes = restrictedScenes({s89}, wide);
        r.check(scenes == QStringList{"12,8,9", "12,8,9", "12,8,9"},
                QStringLiteral("restrict: overlapping selection/document merges fold to the widest key (got ")
                    + HarnessText::list(scenes) + QLatin1Char(')'));
    }

    // Reports every check and returns true only when none failed.
    return r.finishWithAllPassedOrFailedFence();
}

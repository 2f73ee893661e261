/*
 * Runs matchAllClips end to end on German lines whose captions repeat the script text, on both
 * alignment paths through a parameterised suite. It checks placements, pickup segments, per-clip
 * diagnostics and the scene gate that decides which lines a clip may take. convertToMatchResults
 * is then tested alone: it gathers each line's assignments across clip results into one
 * MatchResult per input line, dedupes placements within a clip, and sets status and note.
 */
#include "matching/SyncClipMatcher.h"

#include "app/matching/MatcherTestSupport.h"

#include <gtest/gtest.h>

using namespace matchertest;

namespace {

// Used both as script and, through spoken, as caption text, so each line meets its caption word
// for word.
const char* kScene5[] = {
    "Wo warst du gestern Abend so lange?",
    "Ich musste noch ins Büro, die Präsentation war nicht fertig.",
    "Du hättest wenigstens anrufen können.",
    "Mein Akku war leer, das weißt du doch.",
    "Immer diese Ausreden, ich kann sie nicht mehr hören.",
    "Lass uns morgen in Ruhe darüber reden.",
    "Morgen fahre ich zu meiner Mutter nach Hamburg.",
    "Dann komme ich mit, wir nehmen den frühen Zug.",
    "Der Zug um sieben ist immer völlig überfüllt.",
    "Dann fahren wir eben mit dem Auto.",
};

// Alternates ANNA and BEN, starting with ANNA, all in scene 5.
QList<DialogueKeyword> scene5Lines(int count = 10)
{
    QList<DialogueKeyword> lines;
    for (int i = 0; i < count; ++i)
        lines.append(line(i + 1, u(kScene5[i]), i % 2 ? u("BEN") : u("ANNA"), u("5")));
    return lines;
}

SyncClipData clip(const QString& name, std::optional<QString> scene, qint64 offset, qint64 duration)
{
    SyncClipData c;
    c.clipName = name;
    c.sceneNumber = std::move(scene);
    c.clipOffset = offset;
    c.clipDuration = duration;
    return c;
}

// Captions saying the given lines one after another from `start`, 3 s each with 1 s pauses.
QList<Caption> spoken(const QList<DialogueKeyword>& lines, qint64 start, const std::optional<QString>& clipName = {})
{
    QList<Caption> captions;
    qint64 t = start;
    for (const DialogueKeyword& k : lines) {
        // 72 frames is 3 s and the step of 96 leaves 24 frames of pause. clipName stays unset
        // unless given, so these captions are assigned by time.
        captions.append(caption(k.dialogue, t, t + 72, clipName));
        t += 96;
    }
    return captions;
}

// Returns the line's first assignment, limited to one segment when segment is 0 or more, or null
// if there is none. The pointer points into result and is valid only while result lives.
const SyncClipMatcher::KeywordAssignment* placementOf(const SyncClipMatcher::ClipMatchResult& result,
                                                      const DialogueKeyword& k, int segment = -1)
{
    for (const auto& a : result.assignments) {
        if (a.keyword.id == k.id && (segment < 0 || a.segment == segment))
            return &a;
    }
    return nullptr;
}

}

// true runs the sliding-window path and false runs DP, as the instance names below show.
class SyncClipMatcherDriverTest : public ::testing::TestWithParam<bool> {};

TEST_P(SyncClipMatcherDriverTest, PlacesEveryLineOnItsCaption)
{
    const SyncClipMatcher matcher(GetParam());
    const QList<DialogueKeyword> lines = scene5Lines(6);
    // Two crew captions open the clip and are expected to be filtered before matching.
    QList<Caption> captions = {caption(u("Ton läuft"), 1000, 1020), caption(u("Und bitte!"), 1030, 1050)};
    captions += spoken(lines, 1100);
    // The scene-6 line is passed in, but the clip is scene 5 and cross-scene matching is off (the
    // false argument), so the line is not eligible.
    const QList<DialogueKeyword> otherScene = {line(1, u("Das gehört zu einer anderen Szene."), u("CARL"), u("6"))};
    const auto outcome = matcher.matchAllClips(lines + otherScene, captions, {clip(u("5-1-1 Cam A"), u("5"), 1000, 2000)},
                                               0.4, false, u("de"));
    ASSERT_EQ(outcome.results.size(), 1);
    ASSERT_EQ(outcome.diagnostics.size(), 1);
    const auto& result = outcome.results[0];
    EXPECT_EQ(result.clipName, u("5-1-1 Cam A"));
    EXPECT_EQ(result.sceneNumber, u("5"));
    for (int i = 0; i < lines.size(); ++i) {
        const auto* placed = placementOf(result, lines[i]);
        ASSERT_NE(placed, nullptr) << i;
        // Caption indices are shifted by 2 because of the crew captions.
        EXPECT_EQ(placed->matchedCaptions.first().id, captions[2 + i].id) << i;
        EXPECT_EQ(placed->startTime, captions[2 + i].startTime);
        EXPECT_GE(placed->score, 0.9);
        EXPECT_EQ(placed->segment, 0);
    }
    EXPECT_EQ(result.assignments.size(), lines.size());

    const auto& d = outcome.diagnostics[0];
    // 8 captions fall in the clip, 2 of them crew talk. The time range spans dialogue only: 1100
    // to 1100 + 5 × 96 + 72 = 1652.
    EXPECT_EQ(d.totalCaptionsAssigned, 8);
    EXPECT_EQ(d.nonDialogueFiltered, 2);
    EXPECT_EQ(d.totalKeywords, 6);   // the scene-6 line is not eligible
    EXPECT_EQ(d.captionTimeRange, (SyncClipMatcher::ClipDiagnostics::TimeRange{1100, 1100 + 5 * 96 + 72}));
    EXPECT_TRUE(d.unmatchedKeywords.isEmpty());
    // On the sliding-window path all six count under matchedByDP, with none from force fill; on
    // the DP path only the total is fixed.
    if (GetParam()) {
        EXPECT_EQ(d.matchedByDP, 6);
        EXPECT_EQ(d.matchedByForceFill, 0);
    } else {
        EXPECT_EQ(d.matchedByDP + d.matchedByForceFill, 6);
    }
}

TEST_P(SyncClipMatcherDriverTest, SplitsAPickupInsideOneClip)
{
    const SyncClipMatcher matcher(GetParam());
    const QList<DialogueKeyword> lines = scene5Lines(10);
    // A full take of lines 1-10, then a pickup of lines 5-9 in the same clip.
    QList<Caption> captions = spoken(lines, 0);
    captions += spoken(lines.mid(4, 5), 2000);
    const auto outcome =
        matcher.matchAllClips(lines, captions, {clip(u("5-1-1"), u("5"), 0, 4000)}, 0.4, false, u("de"));
    ASSERT_EQ(outcome.results.size(), 1);
    const auto& result = outcome.results[0];
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(placementOf(result, lines[i], 0), nullptr) << i;
    for (int i = 4; i < 9; ++i) {
        const auto* pickup = placementOf(result, lines[i], 1);
        ASSERT_NE(pickup, nullptr) << i;
        EXPECT_GE(pickup->startTime, 2000);
    }

    const auto converted = SyncClipMatcher::convertToMatchResults(outcome.results, lines);
    ASSERT_EQ(converted.size(), 10);
    EXPECT_EQ(converted[5].matches.size(), 2);
    EXPECT_EQ(converted[5].note, u("Gefunden in 2 Takes"));
    EXPECT_EQ(converted[0].note, u("Gefunden in 1 Takes"));
    EXPECT_EQ(converted[5].matches[1].segment, 1);
}

TEST_P(SyncClipMatcherDriverTest, UnmatchedLinesAreReported)
{
    const SyncClipMatcher matcher(GetParam());
    const QList<DialogueKeyword> lines = scene5Lines(6);
    QList<Caption> captions = spoken(lines.mid(0, 3), 0);
    captions += spoken(lines.mid(4, 2), 400);   // line 4 is never spoken
    const auto outcome = matcher.matchAllClips(lines, captions, {clip(u("5-1-1"), u("5"), 0, 2000)}, 0.4, false, u("de"));
    ASSERT_EQ(outcome.diagnostics.size(), 1);
    const auto& d = outcome.diagnostics[0];
    // Unmatched lines are listed by number and character.
    EXPECT_EQ(d.unmatchedKeywords, QStringList{u("4 BEN")});
    // Here the sliding-window path records no score info, while DP records one entry: the text cut
    // to 50 characters and the reason unmatchedReason gives for the best score seen.
    if (GetParam()) {
        EXPECT_TRUE(d.unmatchedScoreInfo.isEmpty());
    } else {
        ASSERT_EQ(d.unmatchedScoreInfo.size(), 1);
        EXPECT_EQ(d.unmatchedScoreInfo[0].keywordNumber, 4);
        EXPECT_EQ(d.unmatchedScoreInfo[0].keywordText, lines[3].dialogue.left(50));
        EXPECT_EQ(d.unmatchedScoreInfo[0].reason, SyncClipMatcher::unmatchedReason(d.unmatchedScoreInfo[0].bestCaptionScore));
    }
}

// Runs every TEST_P once per path and names each run after its path.
INSTANTIATE_TEST_SUITE_P(BothPaths, SyncClipMatcherDriverTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? std::string("SlidingWindow") : std::string("DP"); });

TEST(SyncClipMatcherDriverEdgeTest, ClipsWithoutCaptionsOrLines)
{
    const SyncClipMatcher matcher(true);
    const QList<DialogueKeyword> lines = scene5Lines(3);
    // With no clips there is no diagnostics record.
    EXPECT_TRUE(matcher.matchAllClips(lines, spoken(lines, 0), {}, 0.4, false, u("de")).diagnostics.isEmpty());

    // empty gets no captions, crew gets only the two crew captions, and other is scene 9, which no
    // line belongs to.
    const QList<Caption> captions = {caption(u("Ton läuft"), 5000, 5010), caption(u("Cut."), 5020, 5030),
                                     caption(u("Wir sind heute in Szene neun"), 9000, 9100)};
    const auto outcome = matcher.matchAllClips(
        lines, captions,
        {clip(u("empty"), u("5"), 0, 100), clip(u("crew"), u("5"), 5000, 100), clip(u("other"), u("9"), 9000, 200)}, 0.4,
        false, u("de"));
    EXPECT_TRUE(outcome.results.isEmpty());
    ASSERT_EQ(outcome.diagnostics.size(), 2);   // the scene-9 clip has no eligible line: no record
    // Records follow clip order. The empty clip has no captions and no time range; crew reports
    // both captions filtered and counts no keywords.
    EXPECT_EQ(outcome.diagnostics[0].totalCaptionsAssigned, 0);
    EXPECT_FALSE(outcome.diagnostics[0].captionTimeRange.has_value());
    EXPECT_EQ(outcome.diagnostics[1].totalCaptionsAssigned, 2);
    EXPECT_EQ(outcome.diagnostics[1].nonDialogueFiltered, 2);
    EXPECT_EQ(outcome.diagnostics[1].totalKeywords, 0);
    // The language passed last is read back through a static accessor after the run.
    EXPECT_EQ(SyncClipMatcher::matchLanguageCode(), u("de"));
}

TEST(SyncClipMatcherDriverEdgeTest, SceneGate)
{
    const SyncClipMatcher matcher(true);
    // across is the cross-scene flag. When it is false, a line is eligible only if one of its base
    // scenes meets one of the clip's, so 38 misses 3 while 9A meets 9. A missing scene on either
    // side passes.
    struct Case { std::optional<QString> lineScene; std::optional<QString> clipScene; bool across; bool eligible; } cases[] = {
        {u("8,9"), u("8"), false, true},     {u("8,9"), u("9"), false, true},    {u("8,9"), u("3"), false, false},
        {u("9"), u("8,9"), false, true},     {u("3"), u("8,9"), false, false},   {u("12,13"), u("1"), false, false},
        {u("12,13"), u("3"), false, false},  {u("3,8,9"), u("3"), false, true},  {u("3,8,9"), u("9A"), false, true},
        {u("3,8,9"), u("9,10"), false, true}, {u("3,8,9"), u("4"), false, false}, {u("3,8,9"), u("38"), false, false},
        {u("3"), std::nullopt, false, true}, {std::nullopt, u("4"), false, true}, {u("3"), u("4"), true, true},
    };
    for (const Case& c : cases) {
        DialogueKeyword k = line(1, u("Wir sind heute hier"), u("ANNA"), c.lineScene);
        const auto outcome = matcher.matchAllClips({k}, {caption(u("Wir sind heute hier"), 0, 50)},
                                                   {clip(u("clip"), c.clipScene, 0, 100)}, 0.4, c.across, u("de"));
        // A clip with no eligible line gives no diagnostics, counted here as 0.
        const int eligible = outcome.diagnostics.isEmpty() ? 0 : outcome.diagnostics[0].totalKeywords;
        EXPECT_EQ(eligible == 1, c.eligible) << (c.lineScene ? qPrintable(*c.lineScene) : "nil") << " in "
                                             << (c.clipScene ? qPrintable(*c.clipScene) : "nil");
    }
    // An unselected line is never placed, also across scenes.
    DialogueKeyword unselected = line(1, u("Wir sind heute hier"));
    unselected.isSelected = false;
    EXPECT_TRUE(matcher.matchAllClips({unselected}, {caption(u("Wir sind heute hier"), 0, 50)},
                                      {clip(u("clip"), u("1"), 0, 100)}, 0.4, true, u("de"))
                    .results.isEmpty());
}

TEST(SyncClipMatcherDriverEdgeTest, SameNumberInTwoScenesStaysSeparate)
{
    const SyncClipMatcher matcher(true);
    const DialogueKeyword a = line(1, u("Wir treffen uns am Bahnhof um acht."), u("ANNA"), u("1"));
    const DialogueKeyword a2 = line(2, u("Bring bitte den roten Koffer mit."), u("ANNA"), u("1"));
    const DialogueKeyword b = line(1, u("Die Polizei sucht schon seit Stunden nach ihm."), u("BEN"), u("2"));
    const DialogueKeyword b2 = line(2, u("Vielleicht ist er längst über die Grenze."), u("BEN"), u("2"));
    const QList<Caption> captions = spoken({a, a2, b, b2}, 0);
    const auto outcome = matcher.matchAllClips({a, a2, b, b2}, captions, {clip(u("clip"), std::nullopt, 0, 1000)}, 0.4,
                                               true, u("de"));
    const auto converted = SyncClipMatcher::convertToMatchResults(outcome.results, {a, a2, b, b2});
    ASSERT_EQ(converted.size(), 4);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(converted[i].matches.size(), 1) << i;
        EXPECT_EQ(converted[i].matches[0].caption.startTime, captions[i].startTime) << i;
    }
}

TEST(SyncClipMatcherDriverEdgeTest, UnmatchedReasons)
{
    // 0.04 and below report no similar text, 0.12 reports its percentage as below minimum, and
    // 0.40 reports being skipped by the aligners.
    EXPECT_EQ(SyncClipMatcher::unmatchedReason(0.0), u("No similar text found"));
    EXPECT_EQ(SyncClipMatcher::unmatchedReason(0.04), u("No similar text found"));
    EXPECT_EQ(SyncClipMatcher::unmatchedReason(0.12), u("Score 12% below minimum"));
    EXPECT_EQ(SyncClipMatcher::unmatchedReason(0.40), u("Score 40% — skipped by DP/ForceFill"));
}

// ---------------------------------------------------------------------------------------------
// Conversion to match results

namespace {

// A clip result with no scene number.
SyncClipMatcher::ClipMatchResult clipResult(const QString& name, QList<SyncClipMatcher::KeywordAssignment> list)
{
    return {name, std::nullopt, std::move(list)};
}

// Each placement spans 40 frames over two 20-frame captions. Its status is what the shared
// classifier gives for the score.
SyncClipMatcher::KeywordAssignment placedAt(const DialogueKeyword& k, qint64 start, double score, const QString& clip = u("c"))
{
    auto a = assignment(k, start, start + 40, score, 0, clip);
    a.matchedCaptions = {caption(u("erste"), start, start + 20), caption(u("zweite"), start + 20, start + 40)};
    a.status = TextSimilarity::shared().statusClassifier().classify(score);
    return a;
}

QList<qint64> starts(const MatchResult& r)
{
    QList<qint64> list;
    for (const auto& m : r.matches)
        list.append(m.caption.startTime);
    return list;
}

}

TEST(SyncClipMatcherConversionTest, SameClipDedupe)
{
    const DialogueKeyword k = line(1, u("x"));
    // Each case is one line's placements in one clip as (start, score), plus the starts kept after
    // dedupe, sorted. A further placement needs 60 frames from each kept start and a score of at
    // least 0.62, so 59 frames or 0.61 is dropped. With three placements, 70 is 70 from both 0 and
    // 140 and stays, while 50 is too close to 0.
    struct Case { QList<std::pair<qint64, double>> placements; QList<qint64> keptStarts; } cases[] = {
        {{{0, 0.80}, {100, 0.70}}, {0, 100}},
        {{{0, 0.80}, {60, 0.70}}, {0, 60}},
        {{{0, 0.80}, {59, 0.70}}, {0}},
        {{{0, 0.80}, {500, 0.61}}, {0}},
        {{{0, 0.9}, {140, 0.8}, {70, 0.7}}, {0, 70, 140}},
        {{{0, 0.9}, {140, 0.8}, {50, 0.7}}, {0, 140}},
        {{{0, 0.5}}, {0}},   // the best stays even below the pickup minimum
    };
    for (const Case& c : cases) {
        QList<SyncClipMatcher::KeywordAssignment> list;
        for (const auto& [start, score] : c.placements)
            list.append(placedAt(k, start, score));
        const auto results = SyncClipMatcher::convertToMatchResults({clipResult(u("c"), list)}, {k});
        ASSERT_EQ(results.size(), 1);
        EXPECT_EQ(starts(results[0]), c.keptStarts);
    }
}

TEST(SyncClipMatcherConversionTest, ResultsPerLine)
{
    const DialogueKeyword a = line(1, u("a"));
    const DialogueKeyword b = line(2, u("b"));
    const DialogueKeyword none = line(3, u("c"));
    // Two placements of b at 0.7 in different clips, with different statuses, show which status
    // wins a tie.
    auto equalFirst = placedAt(b, 900, 0.7, u("clip 1"));
    auto equalSecond = placedAt(b, 100, 0.7, u("clip 2"));
    equalSecond.status = MatchStatus::minorDifference;   // differs from the first's status on purpose
    // An assignment without captionIndex or matchedCaptions still becomes a match, with empty
    // caption text and its clip's name.
    auto empty = assignment(a, 300, 400, 0.95, std::nullopt, u("clip 2"));
    empty.status = MatchStatus::exactMatch;
    empty.segment = 1;

    const auto results = SyncClipMatcher::convertToMatchResults(
        {clipResult(u("clip 1"), {placedAt(a, 500, 0.8, u("clip 1")), equalFirst}),
         clipResult(u("clip 2"), {empty, equalSecond})},
        {a, b, none});
    ASSERT_EQ(results.size(), 3);

    EXPECT_EQ(results[0].id, a.id);
    EXPECT_EQ(results[0].keywordId, a.id);
    EXPECT_EQ(starts(results[0]), (QList<qint64>{300, 500}));   // across clips, by start
    EXPECT_DOUBLE_EQ(results[0].bestSimilarity, 0.95);
    EXPECT_EQ(results[0].matchStatus, MatchStatus::exactMatch);
    EXPECT_EQ(results[0].note, u("Gefunden in 2 Takes"));
    EXPECT_EQ(results[0].matches[0].caption.text, QString());
    EXPECT_EQ(results[0].matches[0].caption.clipName, u("clip 2"));
    EXPECT_EQ(results[0].matches[0].segment, 1);
    // Matched captions are joined with a space, and the match ends at the last caption's end, 500
    // + 40.
    EXPECT_EQ(results[0].matches[1].caption.text, u("erste zweite"));
    EXPECT_EQ(results[0].matches[1].caption.endTime, 540);

    EXPECT_EQ(results[1].matchStatus, MatchStatus::closeMatch);   // the first of the equal best
    // A line with no assignment still gets a result, with similarity 0, noMatch and the no-take
    // note.
    EXPECT_EQ(results[2].matches.size(), 0);
    EXPECT_EQ(results[2].bestSimilarity, 0.0);
    EXPECT_EQ(results[2].matchStatus, MatchStatus::noMatch);
    EXPECT_EQ(results[2].note, u("Kein Match in keinem Take"));
    EXPECT_TRUE(SyncClipMatcher::convertToMatchResults({}, {}).isEmpty());
}

// The pure pieces of a matching run: slots of event clips, confidence bands and chaining of
// derived blocks, the clip-scoped merge, status texts, captions from a transcription and the
// language-model result rules.
#include "matchingrun/EventDirectSyncClips.h"
#include "matchingrun/LanguageModelStages.h"
#include "matchingrun/MatchResultMerge.h"
#include "matchingrun/MatchingStatusTexts.h"
#include "matchingrun/TimelinePlacements.h"
#include "matchingrun/TranscriptionCaptions.h"

#include "app/matchingrun/MatchingRunTestSupport.h"

#include <gtest/gtest.h>

using namespace matchruntest;

// Each event clip becomes one sync clip in slot index × 100000, with its duration and source start
// counted in frames at the rounded integer rate rather than the stored one.
TEST(EventDirectSyncClipsTest, SlotsAndFramesAtTheRoundedRate)
{
    // An event without clips yields an empty list.
    EXPECT_TRUE(EventDirectSyncClips::syncClips(event({})).isEmpty());
    // "B" is built without a scene number, which must come through as an empty optional.
    const auto clips = EventDirectSyncClips::syncClips(
        event({ { "A", 10 }, { "B", 20, std::nullopt }, { "C", 5 }, { "D", 7 } }, 23.976));
    ASSERT_EQ(clips.size(), 4);
    EXPECT_EQ(clips[0].clipOffset, 0);
    // The fourth clip, index 3, lies in slot 3 × 100000.
    EXPECT_EQ(clips[3].clipOffset, 300000);
    EXPECT_EQ(clips[0].clipDuration, 240);            // 10 s counted at 24
    EXPECT_EQ(clips[0].clipDurationTime, ExactTime(10));
    // The 3600 s source start given to every clip becomes 3600 × 24 = 86400 frames.
    EXPECT_EQ(clips[0].clipStart, 3600 * 24);
    EXPECT_FALSE(clips[1].sceneNumber.has_value());
    // The event carries an empty take list, so no clip gets group, take, variant, angle or
    // stacked-name data, and every clip is in group 0.
    for (const SyncClipData& clip : clips) {
        EXPECT_EQ(clip.groupIndex, 0);
        EXPECT_TRUE(clip.groupLabel.isEmpty() && clip.takeName.isEmpty() && clip.variant.isEmpty()
                    && clip.angleKey.isEmpty() && clip.stackedClipNames.isEmpty());
    }
    // Rates round to the nearest integer, and 24.5 going to 25 shows that a half rounds up.
    for (const auto& [rate, rounded] : { std::pair { 23.976, 24 }, { 29.97, 30 }, { 59.94, 60 }, { 24.5, 25 } })
        EXPECT_EQ(EventDirectSyncClips::integerRate(rate), rounded) << rate;
}

TEST(TimelinePlacementsTest, ConfidenceBands)
{
    const struct { double similarity; ConfidenceLevel level; } cases[] = {
        { 1.0, ConfidenceLevel::high }, { 0.8, ConfidenceLevel::high }, { 0.79, ConfidenceLevel::medium },
        { 0.5, ConfidenceLevel::medium }, { 0.49, ConfidenceLevel::low }, { 0.0, ConfidenceLevel::low },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimelinePlacements::confidence(c.similarity), c.level) << c.similarity;
}

// Blocks are built from every result's matches on the named clip. They are shifted to clip-local
// seconds, clamped at the clip start, sorted by start and chained, so that each block ends where
// the next one begins.
TEST(TimelinePlacementsTest, DerivedBlocksAreClampedSortedAndChained)
{
    AppState state;
    const DialogueKeyword a = line(1, "Eins"), b = line(2, "Zwei"), c = line(3, "Drei"), d = line(4, "Vier");
    state.setKeywords({ a, b, c, d });
    // Clip at offset 1000, 60 s at 25 fps. Three lines start on one frame (10 s); the next at
    // 10.12 s (three frames later); one caption starts before the clip.
    state.setMatchResults({
        result(a, { match("X", 1250, 1300, 0.9), match("Y", 0, 10, 0.9) }),
        result(b, { match("X", 1250, 1260, 0.6) }),
        result(c, { match("X", 1250, 1255, 0.3), match("X", 900, 950, 0.85) }),
        result(d, { match("X", 1253, 1400, 0.95) }),
    });
    // Clip "X" sits at offset 1000 and is 1500 frames long (60 s at 25 fps). Match frames minus
    // 1000 give local frames: 1250 → 250 → 10 s, 1253 → 253 → 10.12 s, and 900 → −100, clamped to
    // 0. The "Y" match is ignored.
    const auto blocks = TimelinePlacements::derivedClipKeywords("X", 1000, 1500, 25.0, state);
    ASSERT_EQ(blocks.size(), 5);
    EXPECT_EQ(blocks[0].keywordId, c.id);   // the caption before the clip starts at 0
    EXPECT_DOUBLE_EQ(blocks[0].startSeconds, 0.0);
    EXPECT_DOUBLE_EQ(blocks[0].endSeconds, 10.0);
    EXPECT_EQ(blocks[0].confidence, ConfidenceLevel::high);
    // The co-located run shares [10, 10.12] on whole frames, in the order the matches were met.
    EXPECT_EQ(blocks[1].keywordId, a.id);
    EXPECT_EQ(blocks[2].keywordId, b.id);
    EXPECT_EQ(blocks[3].keywordId, c.id);
    EXPECT_DOUBLE_EQ(blocks[1].startSeconds, 10.0);
    EXPECT_DOUBLE_EQ(blocks[2].startSeconds, 10.04);
    EXPECT_DOUBLE_EQ(blocks[3].startSeconds, 10.08);
    EXPECT_DOUBLE_EQ(blocks[3].endSeconds, 10.12);
    EXPECT_EQ(blocks[2].confidence, ConfidenceLevel::medium);
    EXPECT_EQ(blocks[3].confidence, ConfidenceLevel::low);
    // The last block (10.12 s) ends 10 s later; its own caption end does not count.
    EXPECT_DOUBLE_EQ(blocks[4].startSeconds, 10.12);
    EXPECT_DOUBLE_EQ(blocks[4].endSeconds, 20.12);
    for (const EditorKeyword& block : blocks)
        EXPECT_FALSE(block.isUserCorrected || block.filledGapFromSuccessor);

    // No match names clip "Z", so no blocks come back. A frame rate of 0 also yields no blocks.
    EXPECT_TRUE(TimelinePlacements::derivedClipKeywords("Z", 0, 1500, 25.0, state).isEmpty());
    EXPECT_TRUE(TimelinePlacements::derivedClipKeywords("X", 1000, 1500, 0.0, state).isEmpty());
}

// A single block is also the last one. It ends 10 s after its start but no later than the clip
// end, 1500 / 25 = 60 s: start 250 ends at 10 + 10 = 20; start 1450 would end at 58 + 10 = 68 and
// is cut to 60; start 1500 begins at 60 s and still gets one frame, ending at 60.04.
TEST(TimelinePlacementsTest, LastBlockEnds)
{
    AppState state;
    const DialogueKeyword a = line(1, "Eins");
    state.setKeywords({ a });
    const struct { qint64 startFrame; double end; } cases[] = { { 250, 20.0 }, { 1450, 60.0 }, { 1500, 60.04 } };
    for (const auto& c : cases) {
        state.setMatchResults({ result(a, { match("X", c.startFrame, c.startFrame + 10, 0.9) }) });
        const auto blocks = TimelinePlacements::derivedClipKeywords("X", 0, 1500, 25.0, state);
        ASSERT_EQ(blocks.size(), 1);
        EXPECT_NEAR(blocks[0].endSeconds, c.end, 1e-9) << c.startFrame;
    }
    // A line no longer in the store gives no block.
    state.setMatchResults({ result(line(9, "weg"), { match("X", 0, 10, 0.9) }) });
    EXPECT_TRUE(TimelinePlacements::derivedClipKeywords("X", 0, 1500, 25.0, state).isEmpty());
}

// A run for clip "A" replaces only the A matches of results whose line appears in the run. Their
// matches on other clips and their matches without a clip name are kept, matches the run holds on
// other clips are dropped, and lines new to the run are appended.
TEST(MatchResultMergeTest, ReplacesOnlyTheClipsMatches)
{
    const DialogueKeyword l1 = line(1, "a"), l2 = line(2, "b"), l3 = line(3, "c"), l4 = line(4, "d"), l5 = line(5, "e");
    const MatchResult r1 = result(l1, { match("A", 100, 110, 0.9), match("B", 200000, 200010, 0.7, MatchStatus::closeMatch) });
    const MatchResult r2 = result(l2, { match("A", 120, 130, 0.9), match("B", 200020, 200030, 0.6, MatchStatus::minorDifference) });
    const MatchResult r3 = result(l3, { match("A", 140, 150, 0.9) });
    const MatchResult r4 = result(l4, { match("A", 160, 170, 0.9) });
    MatchResult nameless = result(l5, { match("A", 180, 190, 0.5) });
    // With its clip name cleared, this caption no longer counts as clip A's and must survive the
    // merge.
    nameless.matches[0].caption.clipName.reset();
    const QList<MatchResult> existing { r1, r2, r3, r4, nameless };

    const DialogueKeyword fresh = line(6, "f");
    const QList<MatchResult> run {
        result(l1, { match("A", 105, 115, 0.95), match("B", 5, 6, 1.0) }),   // B's match is dropped
        result(l2, {}, MatchStatus::noMatch),
        result(l3, {}, MatchStatus::noMatch),
        result(l5, { match("A", 300, 310, 0.7) }),
        result(fresh, { match("A", 400, 410, 0.8) }),
    };
    // Traced: r1 keeps its B match at 200000 and gains the run's A match at 105, giving best 0.95
    // and a count of 2. r2 and r3 lose their A matches, r4 is untouched, the nameless result keeps
    // 180 and adds 300, and fresh becomes the sixth result.
    const auto merged = MatchResultMerge::merged(existing, run, "A");
    ASSERT_EQ(merged.size(), 6);
    EXPECT_EQ(merged[0].id, r1.id);
    ASSERT_EQ(merged[0].matches.size(), 2);
    EXPECT_EQ(merged[0].matches[0].caption.startTime, 105);     // sorted by start
    EXPECT_EQ(merged[0].matches[1].caption.clipName, "B");
    EXPECT_DOUBLE_EQ(merged[0].bestSimilarity, 0.95);
    EXPECT_EQ(merged[0].note, "Gefunden in 2 Takes");
    // Nothing found again on A: B's match alone sets status and similarity.
    EXPECT_EQ(merged[1].matches.size(), 1);
    EXPECT_EQ(merged[1].matchStatus, MatchStatus::minorDifference);
    EXPECT_DOUBLE_EQ(merged[1].bestSimilarity, 0.6);
    EXPECT_EQ(merged[1].note, "Gefunden in 1 Takes");
    // The only match was on A: no match any more, under the old id.
    EXPECT_EQ(merged[2].id, r3.id);
    EXPECT_TRUE(merged[2].matches.isEmpty());
    EXPECT_EQ(merged[2].matchStatus, MatchStatus::noMatch);
    EXPECT_EQ(merged[2].note, "Kein Match in keinem Take");
    // Comparing through toJson checks every serialized field at once.
    EXPECT_EQ(merged[3].toJson(), r4.toJson());                   // not in the run: unchanged
    ASSERT_EQ(merged[4].matches.size(), 2);                       // the nameless caption survives
    EXPECT_FALSE(merged[4].matches[0].caption.clipName.has_value());
    EXPECT_EQ(merged[5].keywordId, fresh.id);                     // new lines come last

    // Equal highest similarity: the other clip's match comes first and sets the status.
    const MatchResult tie = result(l1, { match("B", 9, 10, 0.8, MatchStatus::closeMatch) });
    // Both matches score 0.8. The run's A match is exactMatch, so closeMatch can only come from
    // the kept B match.
    const auto tied = MatchResultMerge::merged({ tie }, { result(l1, { match("A", 1, 2, 0.8) }) }, "A");
    EXPECT_EQ(tied[0].matchStatus, MatchStatus::closeMatch);

    // With an empty run no line is in the run, so even results holding A matches come back
    // unchanged and in order.
    const auto unchanged = MatchResultMerge::merged(existing, {}, "A");
    ASSERT_EQ(unchanged.size(), existing.size());
    for (qsizetype i = 0; i < existing.size(); ++i)
        EXPECT_EQ(unchanged[i].toJson(), existing[i].toJson());
}

// The start text adds the deactivated count, total minus active (3 − 2 = 1), only when the two
// differ. It names the clip in quotes when one is given.
TEST(MatchingStatusTextsTest, Texts)
{
    using Outcome = MatchingStatusTexts::LanguageModelOutcome;
    // At the end of a whole session, the ran outcome turns the mode name into "Per Clip + LLM". A
    // failed verification or gap filling keeps the plain mode name and adds the failure in
    // brackets. A manual variant shows the number padded to three digits (7 → 007), followed by
    // the last argument passed to line.
    const struct { QString actual; const char* expected; } cases[] = {
        { MatchingStatusTexts::start(2, 3, std::nullopt, MatchingMode::perClip),
          "Matching 2 keywords to captions using Per Clip mode... (1 keywords deactivated)" },
        { MatchingStatusTexts::start(6, 6, QStringLiteral("A 1"), MatchingMode::lexical),
          "Matching 6 keywords to captions on \"A 1\" using Lexical mode..." },
        { MatchingStatusTexts::endWholeSession(0, 3, 0, MatchingMode::perClip, Outcome::none),
          "Matched 0/3 keywords (0 total instances) using Per Clip mode" },
        { MatchingStatusTexts::endWholeSession(3, 5, 7, MatchingMode::perClip, Outcome::ran),
          "Matched 3/5 keywords (7 total instances) using Per Clip + LLM mode" },
        { MatchingStatusTexts::endWholeSession(3, 5, 7, MatchingMode::lexical, Outcome::verificationFailed),
          "Matched 3/5 keywords (7 total instances) using Lexical mode (LLM verification failed)" },
        { MatchingStatusTexts::endWholeSession(3, 5, 7, MatchingMode::perClip, Outcome::gapFillingFailed),
          "Matched 3/5 keywords (7 total instances) using Per Clip mode (LLM gap filling failed)" },
        { MatchingStatusTexts::endClip("A", 3, 4), "Re-matched \"A\": 3 keywords (4 instances) — every other clip left untouched" },
        { MatchingStatusTexts::clipNotInImport("A"),
          "Cannot re-match \"A\" on its own — it is not part of the current Event import." },
        { MatchingStatusTexts::gapFilling(4), "LLM searching for 4 missing keywords..." },
        { MatchingStatusTexts::manualVariant(line(7, "x", "NURSE", "1", "B")), "007B is a manual variant — not auto-matched" },
        { MatchingStatusTexts::manualVariant(line(12, "x", "NURSE", "1", "A")), "012A is a manual variant — not auto-matched" },
        { MatchingStatusTexts::rematching(line(7, "x", "NURSE")), "Re-matching line #7 NURSE…" },
        { MatchingStatusTexts::rematched(line(7, "x", "NURSE"), true), "Re-matched line #7 NURSE." },
        { MatchingStatusTexts::rematched(line(7, "x", "NURSE"), false), "Re-matched line #7 NURSE — no match found." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, u(c.expected));
}

// Transcription seconds become frames at the given rate plus 86400, and the same 86400 is added at
// 25 fps. At 24 fps, 1.5 s → 36 and 3.25 s → 78, while 0.0625 s gives 1.5 frames, which becomes 2.
TEST(TranscriptionCaptionsTest, SecondsToSequenceFrames)
{
    TranscriptionSegment first, second, third;
    first.text = "eins";
    first.startTime = 1.5;
    first.endTime = 3.25;
    second.startTime = 0.0625;   // 1.5 frames round up
    second.endTime = 1;
    third.startTime = 4.02;      // 100.49999999999999 frames at 25
    // 4.02 × 25 evaluates just below 100.5 in doubles, yet frame 101 is expected, so the
    // conversion does not round that raw product to nearest.
    third.endTime = 5;
    const auto at24 = TranscriptionCaptions::captions({ first, second }, 24);
    ASSERT_EQ(at24.size(), 2);
    EXPECT_EQ(at24[0].text, "eins");
    EXPECT_EQ(at24[0].startTime, 86400 + 36);
    EXPECT_EQ(at24[0].endTime, 86400 + 78);
    EXPECT_EQ(at24[1].startTime, 86400 + 2);
    // Captions from a transcription carry no clip name, and each gets its own id.
    EXPECT_FALSE(at24[0].clipName.has_value());
    EXPECT_NE(at24[0].id, at24[1].id);
    EXPECT_EQ(TranscriptionCaptions::captions({ third }, 25)[0].startTime, 86400 + 101);
}

TEST(LanguageModelStagesTest, VerificationInputsSendDoubtfulResults)
{
    const DialogueKeyword a = line(3, "Drei", "ANNA"), b = line(1, "Eins", "BEN"), c = line(5, "Fünf", "CARLA");
    const DialogueKeyword inactive = line(4, "Vier");
    const MatchResult sure = result(a, { match("X", 0, 1, 0.8), match("X", 5, 6, 0.95) });
    const MatchResult doubtful = result(b, { match("X", 0, 1, 0.79, MatchStatus::closeMatch, "c1"), match("X", 2, 3, 0.9, MatchStatus::exactMatch, "c2") });
    const MatchResult lone = result(c, { match("X", 0, 1, 0.5, MatchStatus::closeMatch, "c3") });
    const MatchResult notActive = result(inactive, { match("X", 0, 1, 0.1) });
    const MatchResult empty = result(a, {});
    const auto inputs = LanguageModelStages::verificationInputs({ sure, doubtful, lone, notActive, empty }, { a, b, c });
    ASSERT_EQ(inputs.size(), 2);
    EXPECT_EQ(inputs[0].keywordId, b.id);
    // Every caption text of a sent result goes along, the 0.9 match's included.
    EXPECT_EQ(inputs[0].captionTexts, (QStringList { "c1", "c2" }));
    EXPECT_FALSE(inputs[0].prevKeyword.has_value());
    EXPECT_EQ(inputs[0].nextKeyword, u("KW#3 ANNA: \"Drei\""));
    EXPECT_EQ(inputs[1].prevKeyword, u("KW#3 ANNA: \"Drei\""));
    EXPECT_FALSE(inputs[1].nextKeyword.has_value());
    EXPECT_EQ(inputs[1].keywordNumber, 5);
}

// A verdict names a line id and a caption text. A false verdict removes only that line's matches
// with that text, and best similarity and status are then recomputed from the matches left.
TEST(LanguageModelStagesTest, RejectionTakesSimilarityAndStatusAlong)
{
    const DialogueKeyword a = line(1, "Eins"), b = line(2, "Zwei");
    QList<MatchResult> results {
        MatchResult(QUuid::createUuid(), a.id, { match("X", 0, 1, 0.95, MatchStatus::exactMatch, "gleich"),
                                                 match("X", 5, 6, 0.6, MatchStatus::closeMatch, "anders") },
                    MatchStatus::exactMatch),
        MatchResult(QUuid::createUuid(), b.id, { match("X", 8, 9, 0.93, MatchStatus::exactMatch, "gleich") },
                    MatchStatus::exactMatch),
    };
    // The verdict on a's "gleich" rejects only a's match of that text; b keeps its own.
    const int rejected = LanguageModelStages::applyRejections(
        results, { { a.id, "gleich", false, 90, {} }, { a.id, "anders", true, 80, {} } });
    // Only the "gleich" verdict on a is false, so one match goes. The true "anders" verdict
    // removes nothing.
    EXPECT_EQ(rejected, 1);
    ASSERT_EQ(results[0].matches.size(), 1);
    // The remaining "anders" match sets both values: 0.6 and closeMatch.
    EXPECT_DOUBLE_EQ(results[0].bestSimilarity, 0.6);
    EXPECT_EQ(results[0].matchStatus, MatchStatus::closeMatch);
    EXPECT_EQ(results[1].matches.size(), 1);
    EXPECT_EQ(results[1].matchStatus, MatchStatus::exactMatch);

    // Every match rejected: no "Exact Match" on a result without matches.
    LanguageModelStages::applyRejections(results, { { b.id, "gleich", false, 90, {} } });
    // Rejecting b's only match leaves an empty result, which drops to noMatch and similarity 0.
    EXPECT_TRUE(results[1].matches.isEmpty());
    EXPECT_EQ(results[1].matchStatus, MatchStatus::noMatch);
    EXPECT_DOUBLE_EQ(results[1].bestSimilarity, 0.0);
}

// A gap fill names a clip, a line id, a text, start and end seconds and a percent confidence. Its
// seconds are counted in frames at the given rate and placed in the named clip's slot from the
// offset table.
TEST(LanguageModelStagesTest, GapFillsLandInTheClipsOwnTime)
{
    const DialogueKeyword a = line(1, "Eins");
    // The result starts without any match and with status noMatch.
    QList<MatchResult> results { MatchResult(QUuid::createUuid(), a.id, std::optional<Caption>(), 0, MatchStatus::noMatch) };
    LanguageModelStages::applyGapFills(
        results,
        { { "B", a.id, "vorgeschlagen", 2.0, 3.5, 85 }, { "B", QUuid::createUuid(), "ohne Zeile", 1, 2, 70 } },
        { { "A", 0 }, { "B", 100000 } }, 25.0);
    // The second fill names a line id that no result holds, so the one result gains only the first
    // fill.
    ASSERT_EQ(results[0].matches.size(), 1);
    const CaptionMatch& m = results[0].matches[0];
    // 2 s × 25 = 50 frames past B's 100000. For the end, 3.5 × 25 = 87.5 lands on 88.
    EXPECT_EQ(m.caption.startTime, 100000 + 50);   // clip B's slot plus 2 s
    EXPECT_EQ(m.caption.endTime, 100000 + 88);
    EXPECT_EQ(m.caption.clipName, "B");
    // The 85 percent becomes similarity 0.85, and the match is tagged llmFilled.
    EXPECT_DOUBLE_EQ(m.similarity, 0.85);
    EXPECT_EQ(m.matchStatus, MatchStatus::llmFilled);
    EXPECT_EQ(results[0].matchStatus, MatchStatus::noMatch);   // the result's own status stays

    // The block derived from it sits 2 s into clip B, not at its start.
    AppState state;
    state.setKeywords({ a });
    state.setMatchResults(results);
    // Deriving at B's offset 100000 brings the stored 100050 back to local frame 50, which is 50 /
    // 25 = 2 s.
    const auto blocks = TimelinePlacements::derivedClipKeywords("B", 100000, 1500, 25.0, state);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_DOUBLE_EQ(blocks[0].startSeconds, 2.0);
}

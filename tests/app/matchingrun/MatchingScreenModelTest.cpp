// The matching screen without widgets: manual assignment and removal of captions (the result,
// the clip's patched block, mirroring and reloading through a fake editor), the selection rules,
// statistics, timecodes, unmatched captions and the picker's filter.
#include "matchingrun/CaptionPickerFilter.h"
#include "matchingrun/MatchDetailValues.h"
#include "matchingrun/MatchEditTarget.h"
#include "matchingrun/MatchStatistics.h"
#include "matchingrun/MatchingScreenModel.h"

#include "app/matchingrun/MatchingRunTestSupport.h"

#include <gtest/gtest.h>

using namespace matchruntest;

namespace {

// Records each mirror and reload call and answers the model's clip queries from public fields that
// the cases set directly.
class FakeEditor : public MatchEditTarget {
public:
    QStringList clips;
    // Index answered by currentClipIndex. Cases also set indexes outside clips, such as 5 and −1.
    int current = 0;
    QStringList angles;            // returned by every mirror call
    QStringList mirrored;          // clip names asked to mirror, in order
    // Counts reloadCurrentClipFromCanonical calls.
    int reloads = 0;

    // The requested clip is recorded before the fixed angle list is returned, so the order of
    // mirror requests can be checked.
    QStringList syncEditToCameraAngles(const QString& clipName) override
    {
        mirrored.append(clipName);
        return angles;
    }
    int currentClipIndex() const override { return current; }
    QStringList clipNames() const override { return clips; }
    void reloadCurrentClipFromCanonical() override { ++reloads; }
};

// Two clips of 60 s at 25 fps: "A" in slot 0, "B" in slot 100000; line 7 of ANNA and line 3.
class ManualEditsTest : public ::testing::Test {
protected:
    // The editor lists both clips and shows "A", at index 0.
    void SetUp() override
    {
        useEvent(state, event({ { QStringLiteral("A") }, { QStringLiteral("B") } }));
        first = line(7, QStringLiteral("Where were you?"));
        second = line(3, QStringLiteral("At home."), QStringLiteral("BEN"));
        state.setKeywords({ first, second });
        editor.clips = { QStringLiteral("A"), QStringLiteral("B") };
        editor.current = 0;
    }

    void setResults(const QList<MatchResult>& results) { state.setMatchResults(results); }

    AppState state;
    FakeEditor editor;
    // The model receives the state and the editor, and both are declared above it so that they
    // exist before its initializer runs.
    MatchingScreenModel model { state, &editor };
    DialogueKeyword first;
    DialogueKeyword second;
};

// Builds a clip entry with the given blocks plus one 1–2 s extra title, one 5–6 TimeRange and the
// triggers 0.5 and 50.0. This lets the cases check that edits keep everything except the blocks.
ClipTimelineEdits entryWith(QList<EditorKeyword> keywords)
{
    ZusatztitelBlockData title;
    title.label = QStringLiteral("Insert");
    title.startSeconds = 1;
    title.endSeconds = 2;
    return ClipTimelineEdits(std::move(keywords), { title }, { TimeRange { 5, 6 } }, 0.5, 50.0, std::nullopt);
}

} // namespace

// Assigning a caption keeps the result's id and line and adds the caption as a match at similarity
// 1.0, exactMatch and segment 0. The result itself is set to 1.0 and exactMatch, and the status
// text names the line's number.
TEST_F(ManualEditsTest, AssigningBuildsTheResultNoteAndStatusText)
{
    // An absent note becomes the plain text. Any present note, even an empty one, is followed by a
    // newline and the text.
    const struct {
        std::optional<QString> oldNote;
        std::optional<QString> newNote;
    } notes[] = {
        { std::nullopt, QStringLiteral("Manually assigned caption") },
        { QStringLiteral("User-korrigiert"), QStringLiteral("User-korrigiert\nManually assigned caption") },
        { QString(), QStringLiteral("\nManually assigned caption") },
    };
    for (const auto& c : notes) {
        const MatchResult empty(QUuid::createUuid(), first.id, QList<CaptionMatch>(), MatchStatus::noMatch, c.oldNote);
        setResults({ empty });
        model.assignCaptionToResult(empty.id, caption(QStringLiteral("hi"), 10, 20));
        const MatchResult& r = state.matchResults().at(0);
        EXPECT_EQ(r.id, empty.id);
        EXPECT_EQ(r.keywordId, first.id);
        ASSERT_EQ(r.matches.size(), 1);
        EXPECT_EQ(r.matches[0].similarity, 1.0);
        EXPECT_EQ(r.matches[0].matchStatus, MatchStatus::exactMatch);
        EXPECT_EQ(r.matches[0].segment, 0);
        EXPECT_EQ(r.bestSimilarity, 1.0);
        EXPECT_EQ(r.matchStatus, MatchStatus::exactMatch);
        EXPECT_EQ(r.note, c.newNote);
        EXPECT_EQ(state.statusMessage(), QStringLiteral("Caption assigned to keyword #7"));
    }
    // No caption clip: no placement, nothing mirrored.
    EXPECT_TRUE(state.timelineEdits().isEmpty());
    EXPECT_TRUE(editor.mirrored.isEmpty());

    // A line gone from the store reads as number 0; an existing match keeps its place in start order.
    const MatchResult orphan(QUuid::createUuid(), QUuid::createUuid(), { match(QString(), 500, 600, 0.6, MatchStatus::minorDifference) },
                             MatchStatus::minorDifference);
    setResults({ orphan });
    model.assignCaptionToResult(orphan.id, caption(QStringLiteral("early"), 100, 200));
    EXPECT_EQ(state.statusMessage(), QStringLiteral("Caption assigned to keyword #0"));
    ASSERT_EQ(state.matchResults()[0].matches.size(), 2);
    EXPECT_EQ(state.matchResults()[0].matches[0].caption.text, QStringLiteral("early"));
}

// An unknown result id, and separately an unknown match id on a known result, both leave results,
// status text, timeline edits and the editor untouched.
TEST_F(ManualEditsTest, AnUnknownResultChangesNothing)
{
    const MatchResult r = result(first, { match(QStringLiteral("A"), 0, 50, 0.8) });
    setResults({ r });
    state.setStatusMessage(QStringLiteral("before"));
    model.assignCaptionToResult(QUuid::createUuid(), caption(QStringLiteral("x"), 0, 10, QStringLiteral("A")));
    model.removeIndividualMatch(QUuid::createUuid(), r.matches[0].id);
    // Decided: a match id the result does not hold changes nothing either.
    model.removeIndividualMatch(r.id, QUuid::createUuid());
    EXPECT_EQ(state.matchResults(), QList<MatchResult>({ r }));
    EXPECT_EQ(state.statusMessage(), QStringLiteral("before"));
    EXPECT_TRUE(state.timelineEdits().isEmpty());
    EXPECT_TRUE(editor.mirrored.isEmpty());
}

// Block seconds are the clip-local frames over 25 fps, clamped to the clip's 0–60 s. So 50–100 →
// 2–4 s; −25–50 → −1–2 s → 0–2 s; 1450–1600 → 58–64 s → 58–60 s. The range 1600–1700 starts after
// the clip's end, so it gives no block.
TEST_F(ManualEditsTest, AssignedBlockIsClampedToTheClipAndKeepsTheEntrysLanes)
{
    // Clip-local frames of clip "B" (index 1): the caption moves into B's slot before it is stored.
    const struct {
        qint64 start, end;
        std::optional<std::pair<double, double>> block;
    } cases[] = {
        { 50, 100, std::pair { 2.0, 4.0 } },
        { -25, 50, std::pair { 0.0, 2.0 } },     // starts before the clip's first frame
        { 1450, 1600, std::pair { 58.0, 60.0 } }, // runs past the clip's end (60 s)
        { 1600, 1700, std::nullopt },             // wholly outside
    };
    for (const auto& c : cases) {
        // Two blocks of the other line, at 10 and 30 s, let the inserted block be checked for
        // start order.
        const EditorKeyword old(second.id, 10, 12, ConfidenceLevel::medium);
        const EditorKeyword later(second.id, 30, 32, ConfidenceLevel::medium);
        const ClipTimelineEdits before = entryWith({ old, later });
        state.setTimelineEdits({ { QStringLiteral("B"), before } });
        const MatchResult empty(QUuid::createUuid(), first.id, QList<CaptionMatch>(), MatchStatus::noMatch);
        setResults({ empty });
        // Cleared for each case, because the loop reuses one editor.
        editor.mirrored.clear();

        model.assignCaptionToResult(empty.id, caption(QStringLiteral("x"), c.start, c.end, QStringLiteral("B")));

        const MatchResult& r = state.matchResults().at(0);
        ASSERT_EQ(r.matches.size(), 1);
        // The stored caption is shifted by B's slot whether or not a block results.
        EXPECT_EQ(r.matches[0].caption.startTime, 100000 + c.start);
        EXPECT_EQ(r.matches[0].caption.endTime, 100000 + c.end);
        const ClipTimelineEdits after = state.timelineEdits().value(QStringLiteral("B"));
        if (!c.block) {
            // With no block to add, the stored entry must stay exactly as it was, and nothing is
            // mirrored.
            EXPECT_EQ(after, before) << c.start;
            EXPECT_TRUE(editor.mirrored.isEmpty());
            continue;
        }
        ASSERT_EQ(after.keywords.size(), 3) << c.start;
        const auto added = std::find_if(after.keywords.begin(), after.keywords.end(),
                                        [&](const EditorKeyword& k) { return k.keywordId == first.id; });
        ASSERT_NE(added, after.keywords.end());
        EXPECT_DOUBLE_EQ(added->startSeconds, c.block->first);
        EXPECT_DOUBLE_EQ(added->endSeconds, c.block->second);
        // A block placed by hand gets high confidence and is marked user-corrected.
        EXPECT_EQ(added->confidence, ConfidenceLevel::high);
        EXPECT_TRUE(added->isUserCorrected);
        EXPECT_FALSE(added->filledGapFromSuccessor);
        EXPECT_TRUE(std::is_sorted(after.keywords.begin(), after.keywords.end(),
                                   [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; }));
        EXPECT_EQ(after.zusatztitel, before.zusatztitel);
        EXPECT_EQ(after.crewTalk, before.crewTalk);
        EXPECT_EQ(after.triggerStart, 0.5);
        EXPECT_EQ(after.triggerEnd, 50.0);
        EXPECT_EQ(after.userEdited, true);
        EXPECT_EQ(editor.mirrored, QStringList { QStringLiteral("B") });
    }
}

// With no stored entry for "B", the model derives B's blocks from all results: the other line's
// match at local 250 (10 s) and the new one at 2 s. It stores them in a fresh entry without extra
// titles, crew talk or triggers.
TEST_F(ManualEditsTest, AssigningOnAClipWithoutStoredEditsDerivesItsBlocks)
{
    // Line 3 already holds a caption of "B"; line 7 gets one by hand.
    const MatchResult other = result(second, { match(QStringLiteral("B"), 100000 + 250, 100000 + 300, 0.95) });
    const MatchResult empty(QUuid::createUuid(), first.id, QList<CaptionMatch>(), MatchStatus::noMatch);
    setResults({ other, empty });
    model.assignCaptionToResult(empty.id, caption(QStringLiteral("x"), 50, 100, QStringLiteral("B")));

    ASSERT_TRUE(state.timelineEdits().contains(QStringLiteral("B")));
    const ClipTimelineEdits entry = state.timelineEdits().value(QStringLiteral("B"));
    EXPECT_EQ(entry.userEdited, true);
    EXPECT_TRUE(entry.zusatztitel.isEmpty());
    EXPECT_TRUE(entry.crewTalk.isEmpty());
    EXPECT_FALSE(entry.triggerStart || entry.triggerEnd);
    ASSERT_EQ(entry.keywords.size(), 2);
    EXPECT_EQ(entry.keywords[0].keywordId, first.id);
    EXPECT_DOUBLE_EQ(entry.keywords[0].startSeconds, 2.0);
    EXPECT_EQ(entry.keywords[1].keywordId, second.id);
    // Clip "A" gets no entry, since the assigned caption names "B".
    EXPECT_FALSE(state.timelineEdits().contains(QStringLiteral("A")));
}

// Removing a match recomputes best similarity and status from the matches left. When none remain,
// the note is replaced with "All matches manually removed"; otherwise the note is kept.
TEST_F(ManualEditsTest, RemovingRecomputesTheResult)
{
    const CaptionMatch only = match(QString(), 10, 20, 0.8, MatchStatus::closeMatch);
    const MatchResult single(QUuid::createUuid(), first.id, { only }, MatchStatus::closeMatch, QStringLiteral("old"));
    setResults({ single });
    model.removeIndividualMatch(single.id, only.id);
    const MatchResult& emptied = state.matchResults().at(0);
    EXPECT_TRUE(emptied.matches.isEmpty());
    EXPECT_EQ(emptied.bestSimilarity, 0);
    EXPECT_EQ(emptied.matchStatus, MatchStatus::noMatch);
    EXPECT_EQ(emptied.note, QStringLiteral("All matches manually removed"));

    // 0.70 close, 0.95 exact, 0.95 minor (in start order); removing the 0.70 one: the first of the equal best.
    const CaptionMatch a = match(QString(), 10, 20, 0.70, MatchStatus::closeMatch);
    const CaptionMatch b = match(QString(), 30, 40, 0.95, MatchStatus::exactMatch);
    const CaptionMatch c = match(QString(), 50, 60, 0.95, MatchStatus::minorDifference);
    const MatchResult three(QUuid::createUuid(), first.id, { a, b, c }, MatchStatus::closeMatch, QStringLiteral("kept"));
    setResults({ three });
    model.removeIndividualMatch(three.id, a.id);
    const MatchResult& r = state.matchResults().at(0);
    // b and c tie at 0.95. b comes first in the list and sets exactMatch.
    EXPECT_EQ(r.matches, QList<CaptionMatch>({ b, c }));
    EXPECT_EQ(r.matchStatus, MatchStatus::exactMatch);
    EXPECT_EQ(r.bestSimilarity, 0.95);
    EXPECT_EQ(r.note, QStringLiteral("kept"));
    // The status message is still empty after the removal.
    EXPECT_EQ(state.statusMessage(), QString());
}

// Only blocks of the removed match's line count, so the other line's 4–6 s block, though it
// overlaps exactly, must stay. Among the line's own blocks, one overlapping 4–6 s is removed; if
// none overlaps, the one whose start lies nearest to 4 s is removed.
TEST_F(ManualEditsTest, RemovingTakesTheOverlappingBlockElseTheNearestStart)
{
    // The caption lies at 4…6 s of clip "A".
    const CaptionMatch removed = match(QStringLiteral("A"), 100, 150, 0.8);
    const EditorKeyword other(second.id, 4, 6, ConfidenceLevel::high);
    const struct {
        QList<std::pair<double, double>> blocks;
        qsizetype removedIndex; // in the clip's list, where the other line's block comes first
    } cases[] = {
        { { { 1, 2 }, { 5, 8 } }, 2 },        // the second overlaps
        { { { 3, 5 }, { 5, 6 } }, 1 },        // both overlap: the first
        { { { 0, 1 }, { 7, 9 } }, 2 },        // none overlaps: 7 is nearer to 4 than 0
        { { { 1, 2 }, { 6, 7 } }, 2 },        // touching is no overlap; 6 is nearer
        { { { 2, 3 }, { 6, 7 } }, 1 },        // equally near: the earlier one
    };
    for (const auto& c : cases) {
        QList<EditorKeyword> blocks { other };
        for (const auto& [start, end] : c.blocks)
            blocks.append(EditorKeyword(first.id, start, end, ConfidenceLevel::medium));
        state.setTimelineEdits({ { QStringLiteral("A"), entryWith(blocks) } });
        const MatchResult r(QUuid::createUuid(), first.id, { removed }, MatchStatus::exactMatch);
        setResults({ r });
        model.removeIndividualMatch(r.id, removed.id);

        const ClipTimelineEdits after = state.timelineEdits().value(QStringLiteral("A"));
        QList<EditorKeyword> expected = blocks;
        expected.removeAt(c.removedIndex);
        // Everything else in the entry stays in order, including the other line's block at index
        // 0.
        EXPECT_EQ(after.keywords, expected) << c.blocks[0].first << "," << c.blocks[1].first;
        EXPECT_EQ(after.userEdited, true);
        EXPECT_EQ(after.triggerEnd, 50.0);
        EXPECT_EQ(after.zusatztitel.size(), 1);
    }
}

// Removing a match on a clip with no stored entry creates no entry, unlike assigning, but the
// result still falls to noMatch.
TEST_F(ManualEditsTest, RemovingOnAClipWithoutItsLinesBlocksLeavesTheEditsAlone)
{
    const CaptionMatch onA = match(QStringLiteral("A"), 100, 150, 0.8);
    const MatchResult r(QUuid::createUuid(), first.id, { onA }, MatchStatus::exactMatch);
    setResults({ r });
    model.removeIndividualMatch(r.id, onA.id);          // no stored entry
    EXPECT_TRUE(state.timelineEdits().isEmpty());
    EXPECT_EQ(state.matchResults()[0].matchStatus, MatchStatus::noMatch);

    const ClipTimelineEdits entry = entryWith({ EditorKeyword(second.id, 4, 6, ConfidenceLevel::high) });
    state.setTimelineEdits({ { QStringLiteral("A"), entry } });
    setResults({ r });
    // The entry holds only the other line's block, so nothing is removed and no mirror call is
    // made.
    model.removeIndividualMatch(r.id, onA.id);          // no block of the line
    EXPECT_EQ(state.timelineEdits().value(QStringLiteral("A")), entry);
    EXPECT_TRUE(editor.mirrored.isEmpty());
}

// After an edit the model asks the editor to mirror the clip to its angles. It reloads only when
// the shown clip is the edited clip or one of the returned angles: index 0 ("A") and index 1 ("A
// Cam 2") reload, while index 2 ("B") and the out-of-range indexes 5 and −1 do not.
TEST_F(ManualEditsTest, EditsMirrorAndReloadTheShownClipOnly)
{
    editor.clips = { QStringLiteral("A"), QStringLiteral("A Cam 2"), QStringLiteral("B") };
    editor.angles = { QStringLiteral("A Cam 2") };
    state.setTimelineEdits({ { QStringLiteral("A"), entryWith({}) } });
    const struct { int shown; int reloads; } cases[] = { { 0, 1 }, { 1, 1 }, { 2, 0 }, { 5, 0 }, { -1, 0 } };
    for (const auto& c : cases) {
        editor.current = c.shown;
        editor.reloads = 0;
        editor.mirrored.clear();
        const MatchResult empty(QUuid::createUuid(), first.id, QList<CaptionMatch>(), MatchStatus::noMatch);
        setResults({ empty });
        model.assignCaptionToResult(empty.id, caption(QStringLiteral("x"), 50, 100, QStringLiteral("A")));
        EXPECT_EQ(editor.mirrored, QStringList { QStringLiteral("A") });
        EXPECT_EQ(editor.reloads, c.reloads) << c.shown;
    }

    // Without an editor the edit still lands in the store.
    MatchingScreenModel alone(state, nullptr);
    const MatchResult empty(QUuid::createUuid(), first.id, QList<CaptionMatch>(), MatchStatus::noMatch);
    setResults({ empty });
    alone.assignCaptionToResult(empty.id, caption(QStringLiteral("x"), 200, 250, QStringLiteral("A")));
    // Six blocks: the five loop cases each added one to A's shared entry, which is never reset,
    // and this assignment adds the sixth.
    EXPECT_EQ(state.timelineEdits().value(QStringLiteral("A")).keywords.size(), 6);
}

// The selection holds a copy of a result. The copy is refreshed when that result is edited, or
// when a new run keeps its id.
TEST_F(ManualEditsTest, SelectionFollowsEditsAndRuns)
{
    const MatchResult r1 = result(first, { match(QString(), 10, 20, 0.8) });
    const MatchResult r2 = result(second, { match(QString(), 30, 40, 0.9) });
    setResults({ r1, r2 });

    // With nothing selected, the first result becomes selected when the layout appears.
    model.resultsLayoutAppeared();
    ASSERT_TRUE(model.selectedResult());
    EXPECT_EQ(model.selectedResult()->id, r1.id);
    model.resultsLayoutAppeared();                          // a selection stays
    EXPECT_EQ(model.selectedResultId(), r1.id);

    // An edit of the selected result replaces the copy; an edit of another leaves it.
    model.removeIndividualMatch(r1.id, r1.matches[0].id);
    EXPECT_EQ(model.selectedResult(), state.matchResults().at(0));
    EXPECT_EQ(model.selectedResult()->matchStatus, MatchStatus::noMatch);
    const MatchResult before = *model.selectedResult();
    model.removeIndividualMatch(r2.id, r2.matches[0].id);
    EXPECT_EQ(model.selectedResult(), before);

    // The list's setter.
    model.selectResultId(r2.id);
    EXPECT_EQ(model.selectedResultId(), r2.id);
    // An id not among the results clears the selection.
    model.selectResultId(QUuid::createUuid());
    EXPECT_FALSE(model.selectedResult());
    model.selectResultId(r2.id);
    model.selectResultId(std::nullopt);
    EXPECT_FALSE(model.selectedResult());

    // A run keeping the id keeps the selection (with the new value); new ids clear it.
    model.selectResultId(r2.id);
    MatchResult rerun = r2;
    rerun.matchStatus = MatchStatus::majorDifference;
    state.setMatchResults({ r1, rerun });
    // Once the run id changes, the selection holds the new value stored under the same id.
    state.setMatchRunId(state.matchRunId() + 1);
    ASSERT_TRUE(model.selectedResult());
    EXPECT_EQ(model.selectedResult()->matchStatus, MatchStatus::majorDifference);
    state.setMatchResults({ result(first, {}), result(second, {}) });
    state.setMatchRunId(state.matchRunId() + 1);
    // Neither new result carries r2's id, so the selection clears.
    EXPECT_FALSE(model.selectedResult());
    state.setMatchRunId(state.matchRunId() + 1);           // no selection: nothing happens
    EXPECT_FALSE(model.selectedResult());
}

// Statistics count each status and give a match rate and the mean best similarity. percentText
// takes a value already multiplied by 100 and prints one decimal.
TEST(MatchStatisticsTest, CountsRateAndAverage)
{
    const MatchStatistics none = MatchStatistics::of({});
    EXPECT_EQ(none, MatchStatistics());
    EXPECT_EQ(MatchStatistics::percentText(none.matchRate()), QStringLiteral("0.0%"));
    EXPECT_EQ(MatchStatistics::percentText(none.averageSimilarity * 100), QStringLiteral("0.0%"));

    const auto make = [](MatchStatus status, double best) {
        MatchResult r;
        r.matchStatus = status;
        r.bestSimilarity = best;
        return r;
    };
    // The rate comes to 2 of 4 results. The mean is (1.0 + 0.8 + 0.0 + 0.6) / 4 = 0.6.
    const MatchStatistics four = MatchStatistics::of({ make(MatchStatus::exactMatch, 1.0), make(MatchStatus::closeMatch, 0.8),
                                                       make(MatchStatus::noMatch, 0.0), make(MatchStatus::llmFilled, 0.6) });
    EXPECT_EQ(four.totalCount, 4);
    EXPECT_EQ(four.exactCount, 1);
    EXPECT_EQ(four.closeCount, 1);
    EXPECT_EQ(four.noMatchCount, 1);
    EXPECT_EQ(four.minorCount + four.majorCount, 0);
    EXPECT_EQ(MatchStatistics::percentText(four.matchRate()), QStringLiteral("50.0%"));
    EXPECT_EQ(MatchStatistics::percentText(four.averageSimilarity * 100), QStringLiteral("60.0%"));

    const MatchStatistics nonDialogue = MatchStatistics::of({ make(MatchStatus::nonDialogue, 0.5),
                                                              make(MatchStatus::minorDifference, 0.5),
                                                              make(MatchStatus::majorDifference, 0.5) });
    // nonDialogue adds to the total but to none of the status counts checked here.
    EXPECT_EQ(nonDialogue.totalCount, 3);
    EXPECT_EQ(nonDialogue.exactCount + nonDialogue.closeCount + nonDialogue.noMatchCount, 0);
    EXPECT_EQ(nonDialogue.minorCount, 1);
    EXPECT_EQ(nonDialogue.majorCount, 1);
}

// Without an event, the caption's frame is shown at 24 fps: 86460 / 24 = 3602.5 s, that is
// 01:00:02 plus 12 frames.
TEST(MatchDetailValuesTest, TimecodesOnOneTimelineAndOnTheEventsClips)
{
    AppState state;
    EXPECT_EQ(MatchDetailValues::displayTimecode(caption(QString(), 86460, 86500), state), QStringLiteral("01:00:02:12"));

    EventImportResult::Init init;
    init.eventName = QStringLiteral("Day");
    for (const QString& name : { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") }) {
        EventClipInfo::Init clip;
        clip.clipName = name;
        clip.sourceStartTC = ExactTime(3610);
        clip.duration = ExactTime(60);
        init.clips.append(EventClipInfo(clip));
    }
    init.frameRate = 25;
    init.schemaVersion = EventImportResult::kCurrentSchemaVersion;
    init.takes = QList<EventTake>();
    const EventImportResult day(init);
    // Not in event-direct mode yet: the stored frame at 24.
    state.setEventDirectResult(day);
    EXPECT_EQ(MatchDetailValues::displayTimecode(caption(QString(), 200050, 0, QStringLiteral("C")), state),
              Caption::formatTimecode(200050, 24));
    state.setIsEventDirectMode(true);
    // In event-direct mode, a named clip's caption shows the clip's source timecode. Traced:
    // 200050 − C's slot 200000 = 50 frames, which is 2 s at 25; added to 3610 s this gives
    // 01:00:12:00. Captions before their clip's slot, on a clip not in the import, or without a
    // clip fall back to the frame at 24.
    const struct { qint64 start; std::optional<QString> clip; QString shown; } cases[] = {
        { 200050, QStringLiteral("C"), QStringLiteral("01:00:12:00") },      // d = 50 after 3610 s
        { 100000, QStringLiteral("B"), QStringLiteral("01:00:10:00") },
        { 150, QStringLiteral("C"), Caption::formatTimecode(150, 24) },     // before the clip's slot
        { 200050, QStringLiteral("Z"), Caption::formatTimecode(200050, 24) }, // not in the import
        { 86460, std::nullopt, QStringLiteral("01:00:02:12") },              // no clip name
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchDetailValues::displayTimecode(caption(QString(), c.start, c.start + 10, c.clip), state), c.shown)
            << c.start;

    // At 23.976 the source start counts at 24 and the timecode at the stored rate.
    init.frameRate = 23.976;
    state.setEventDirectResult(EventImportResult(init));
    EXPECT_EQ(MatchDetailValues::displayTimecode(caption(QString(), 100000, 100010, QStringLiteral("B")), state),
              Caption::formatTimecode(3610 * 24, 23.976));
}

// On one timeline, a caption is unmatched when no match shares its start frame; text and end do
// not matter, so both captions at 86500 drop. The rest come sorted by start, with equal starts in
// stored order.
TEST(MatchDetailValuesTest, UnmatchedCaptionsOnOneTimelineCompareStartFrames)
{
    AppState state;
    const Caption used = caption(QStringLiteral("used"), 86500, 86550);
    const Caption sameStart1 = caption(QStringLiteral("same 1"), 86500, 86520);
    const Caption sameStart2 = caption(QStringLiteral("same 2"), 86500, 86530);
    const Caption late = caption(QStringLiteral("late"), 87000, 87050);
    const Caption early1 = caption(QStringLiteral("early 1"), 86400, 86450);
    const Caption early2 = caption(QStringLiteral("early 2"), 86400, 86460);
    state.setCaptions({ late, sameStart1, early1, sameStart2, early2 });
    CaptionMatch m;
    m.caption = used;
    MatchResult r;
    r.matches = { m };
    state.setMatchResults({ r });
    EXPECT_EQ(MatchDetailValues::unmatchedCaptions(state), QList<Caption>({ early1, early2, late }));
}

// In event-direct mode, captions compare by clip name and clip-local frame once the match is
// brought back from the matching timeline. The result lists A's captions, then B's, each in start
// order.
TEST(MatchDetailValuesTest, UnmatchedCaptionsInEventDirectModeCompareClipAndClipFrame)
{
    AppState state;
    useEvent(state, event({ { QStringLiteral("A") }, { QStringLiteral("B") } }));
    const Caption a50 = caption(QStringLiteral("a50"), 50, 90, QStringLiteral("A"));
    const Caption a10 = caption(QStringLiteral("a10"), 10, 40, QStringLiteral("A"));
    const Caption b50 = caption(QStringLiteral("b50"), 50, 90, QStringLiteral("B"));
    const Caption b5 = caption(QStringLiteral("b5"), 5, 20, QStringLiteral("B"));
    state.setCaptions({ b5, b50, a50, a10 });
    // B's caption at 50 is matched (on the matching timeline); A's caption at 50 is not.
    CaptionMatch m;
    // B's slot, 100000, plus the local frame 50.
    m.caption = MatchDetailValues::onMatchingTimeline(b50, state);
    EXPECT_EQ(m.caption.startTime, 100050);
    MatchResult r;
    r.matches = { m };
    state.setMatchResults({ r });
    EXPECT_EQ(MatchDetailValues::unmatchedCaptions(state), QList<Caption>({ a10, a50, b5 }));

    // Outside event-direct mode nothing moves.
    state.setIsEventDirectMode(false);
    // Outside event-direct mode the caption comes back unchanged.
    EXPECT_EQ(MatchDetailValues::onMatchingTimeline(b50, state), b50);
}

// percentText truncates rather than rounds: 0.29 × 100 is 28.999999999999996 in doubles, giving
// "28%", and 0.6999 gives 69. Values above 1 are capped at 100%, and NaN prints 0%. Score tiers
// change at 0.7 and 0.9. The best-similarity tier turns high at 0.8, with 0.55 still low and
// 0.6999 already medium.
TEST(MatchDetailValuesTest, PercentagesTruncateAndTiersBound)
{
    const struct { double value; const char* text; MatchDetailValues::Tier score; MatchDetailValues::Tier best; } cases[] = {
        { 0.29, "28%", MatchDetailValues::Tier::low, MatchDetailValues::Tier::low },
        { 0.6999, "69%", MatchDetailValues::Tier::low, MatchDetailValues::Tier::medium },
        { 0.7, "70%", MatchDetailValues::Tier::medium, MatchDetailValues::Tier::medium },
        { 0.75, "75%", MatchDetailValues::Tier::medium, MatchDetailValues::Tier::medium },
        { 0.8, "80%", MatchDetailValues::Tier::medium, MatchDetailValues::Tier::high },
        { 0.8999, "89%", MatchDetailValues::Tier::medium, MatchDetailValues::Tier::high },
        { 0.9, "90%", MatchDetailValues::Tier::high, MatchDetailValues::Tier::high },
        { 0.999, "99%", MatchDetailValues::Tier::high, MatchDetailValues::Tier::high },
        { 1.0, "100%", MatchDetailValues::Tier::high, MatchDetailValues::Tier::high },
        { 0.55, "55%", MatchDetailValues::Tier::low, MatchDetailValues::Tier::low },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchDetailValues::percentText(c.value), QString::fromLatin1(c.text)) << c.value;
        EXPECT_EQ(MatchDetailValues::scoreTier(c.value), c.score) << c.value;
        EXPECT_EQ(MatchDetailValues::bestSimilarityTier(c.value), c.best) << c.value;
    }
    EXPECT_EQ(MatchDetailValues::percentText(1.5), QStringLiteral("100%"));
    EXPECT_EQ(MatchDetailValues::percentText(std::nan("")), QStringLiteral("0%"));
}

// Matching ignores case but keeps accents: "HELLO" finds "hello", and "CAFÉ" finds "Café" while
// "cafe" finds nothing. An empty search returns every caption, a single space is searched as it
// stands, captions with equal texts both stay, and input order is kept.
TEST(CaptionPickerFilterTest, CaseInsensitiveDiacriticSensitiveInOrder)
{
    const Caption hello = caption(u("say hello there"), 0, 1);
    const Caption cafe = caption(u("ein Café bitte"), 2, 3);
    const Caption plain = caption(u("single"), 4, 5);
    const Caption twin1 = caption(u("same"), 6, 7);
    const Caption twin2 = caption(u("same"), 8, 9);
    const QList<Caption> all { hello, cafe, plain, twin1, twin2 };
    const struct { QString search; QList<Caption> rows; } cases[] = {
        { QString(), all },
        { u("HELLO"), { hello } },
        { u("cafe"), {} },
        { u("CAFÉ"), { cafe } },
        { u(" "), { hello, cafe } },
        { u("same"), { twin1, twin2 } },
        { u("zzz"), {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CaptionPickerFilter::filteredCaptions(all, c.search), c.rows) << c.search.toStdString();
    // An empty caption list gives an empty result for any search.
    EXPECT_TRUE(CaptionPickerFilter::filteredCaptions({}, u("a")).isEmpty());
}

// The clips of a per-clip run are matched side by side: one job and many jobs must give the
// same match results, diagnostics, placements, status and log lines, on both alignment paths,
// and a cancelled run stops between clips without an outcome.
#include "matchingrun/MatchingEngine.h"

#include "app/matchingrun/MatchingRunTestSupport.h"
#include "LogCapture.h"
#include "matching/CaptionMatcher.h"

#include <QLoggingCategory>
#include <gtest/gtest.h>

#include <random>

using namespace matchruntest;

namespace {

// Builds one pseudo-word from three syllables drawn with the shared generator. For example, draws
// of 3, 7 and 14 give "kin" + "tri" + "ung" = "kintriung". Every draw advances the same generator,
// so the order of calls in seedDay fixes every word of the day.
QString word(std::mt19937& random)
{
    // The modulo in the loop below must stay equal to the 20 entries of this table, or the index
    // runs past its end.
    static const char* syllables[] = { "ber", "hau", "sta", "kin", "wol", "fen", "mor", "tri", "gla", "spa",
                                       "lin", "dor", "ter", "en", "ung", "lich", "chen", "heit", "mann", "weg" };
    QString text;
    for (int i = 0; i < 3; ++i)
        text += QString::fromLatin1(syllables[random() % 20]);
    return text;
}

// A day of 18 clips over 9 scenes of 8 lines. Most clips hear their scene once with a dropped
// word; some hear it twice (a pickup); lines go missing here and there; one clip hears only
// crew talk, one has no transcript and one belongs to a scene the script lacks.
void seedDay(AppState& state)
{
    // A fixed seed gives the same script and the same transcripts on every test run, so count
    // expectations such as more than 100 placements hold each time.
    std::mt19937 random(29);
    QList<DialogueKeyword> lines;
    QList<ClipSpec> clips;
    EventDirectCaptions transcripts;
    for (int s = 0; s < 9; ++s) {
        const QString scene = QString::number(s + 1);
        QStringList spoken;
        for (int l = 0; l < 8; ++l) {
            QStringList words;
            for (int w = 0; w < 7; ++w)
                words << word(random);
            lines.append(line(s * 8 + l + 1, words.join(QLatin1Char(' ')) + QLatin1Char('.'),
                              l % 2 ? QStringLiteral("BEN") : QStringLiteral("ANNA"), scene));
            // The spoken version loses one of the seven words, so no caption repeats its script
            // line verbatim. This draw is interleaved with those in word(), so reordering the
            // calls changes every later word.
            words.removeAt(int(random() % 7));
            spoken.append(words.join(QLatin1Char(' ')));
        }
        for (int take = 0; take < 2; ++take) {
            // The take index 1 in scene "3" gives "3-2-1 Cam A".
            const QString name = scene + QStringLiteral("-%1-1 Cam A").arg(take + 1);
            clips.append({ name, 120, scene });
            // Every clip opens with crew talk at frames 5 to 20, before dialogue starts at frame
            // 50.
            QList<Caption> captions { caption(QStringLiteral("Ton läuft"), 5, 20) };
            qint64 frame = 50;
            // A clip gets two passes (a pickup) when (s + take) % 4 == 0. That selects (0,0),
            // (3,1), (4,0), (7,1) and (8,0), so five clips.
            const int passes = (s + take) % 4 == 0 ? 2 : 1;
            for (int pass = 0; pass < passes; ++pass) {
                for (int l = 0; l < 8; ++l) {
                    // A line is left out when (s * 3 + take + l) % 11 == 0. For s=0, take 0 this
                    // drops l=0; for s=3, take 0 it drops l=2. The pass is not part of the
                    // condition, so a pickup misses the same line twice.
                    if ((s * 3 + take + l) % 11 == 0)
                        continue;
                    // Each caption spans 60 frames followed by a 20-frame gap, and each pass ends
                    // with 200 more frames. After a full eight-line pass, the second pass starts
                    // at 50 + 8 * 80 + 200 = 890.
                    captions.append(caption(spoken[l], frame, frame + 60));
                    frame += 80;
                }
                frame += 200;
            }
            // This replacement runs after the passes, so clip "5-2-1 Cam A" keeps only the two
            // crew captions and none of its dialogue.
            if (s == 4 && take == 1)
                captions = { caption(QStringLiteral("Ton läuft"), 5, 20), caption(QStringLiteral("Kamera läuft"), 30, 40) };
            // Clip "7-2-1 Cam A" stays in the event but gets no entry in the transcripts.
            if (s == 6 && take == 1)
                continue;   // no transcript
            transcripts.insert(name, captions);
        }
    }
    // A 19th clip, in scene "99", which no script line belongs to. It carries one unrelated
    // caption.
    clips.append({ QStringLiteral("99-1-1 Cam A"), 60, QStringLiteral("99") });
    transcripts.insert(QStringLiteral("99-1-1 Cam A"),
                       QList<Caption> { caption(QStringLiteral("ein ganz anderer Text hier"), 10, 60) });
    state.setKeywords(lines);
    useEvent(state, event(clips));
    state.setEventDirectCaptions(transcripts);
}

// What a run leaves behind, without the identifiers each run draws afresh.
struct RunRecord {
    QStringList results;
    QStringList placements;
    QStringList diagnostics;
    QString status;
    QStringList log;
};

// Runs the whole session with the given job count on the same engine and state, then flattens
// results, placements and diagnostics into strings so that two runs compare with plain list
// equality. Similarities and seconds are printed with 17 significant digits, so even a last-bit
// floating difference between job counts shows up.
RunRecord runWith(MatchingEngine& engine, AppState& state, int jobs)
{
    engine.setMatchingJobs(jobs);
    RunRecord record;
    {
        // The capture lives only for the scope of the run, so record.log holds just the lines
        // written while matching.
        LogCapture log;
        EXPECT_TRUE(runToEnd(engine, [&] { engine.performMatching(state, MatchingEngine::MatchScope::wholeSession()); },
                             60000));
        record.log = log.lines();
    }
    // Results keep the order the state holds them in, so the comparison also demands the same
    // result order for every job count.
    for (const MatchResult& result : state.matchResults()) {
        QStringList matches;
        for (const CaptionMatch& m : result.matches)
            matches << QStringLiteral("%1|%2-%3|%4|%5|%6|%7")
                           .arg(m.caption.text)
                           .arg(m.caption.startTime)
                           .arg(m.caption.endTime)
                           .arg(m.caption.clipName.value_or(QString()))
                           .arg(m.similarity, 0, 'g', 17)
                           .arg(int(m.matchStatus))
                           .arg(m.segment);
        record.results << QStringLiteral("%1 %2 %3 [%4]")
                              .arg(result.keywordId.toString(), QString::number(int(result.matchStatus)),
                                   result.note.value_or(QString()), matches.join(QStringLiteral("; ")));
    }
    const TimelineEditsMap& edits = state.timelineEdits();
    for (auto it = edits.cbegin(); it != edits.cend(); ++it) {
        for (const EditorKeyword& block : it->keywords)
            record.placements << QStringLiteral("%1 %2 %3-%4 %5")
                                     .arg(it.key(), block.keywordId.toString())
                                     .arg(block.startSeconds, 0, 'g', 17)
                                     .arg(block.endSeconds, 0, 'g', 17)
                                     .arg(int(block.confidence));
    }
    // Sorting makes the comparison ignore the order in which blocks were stored, while results and
    // diagnostics stay order-sensitive.
    record.placements.sort();
    // Diagnostics come from the shared matcher's last run, so they describe the run that just
    // finished. Each holds caption, keyword and match counts and the names of unmatched keywords.
    for (const SyncClipMatcher::ClipDiagnostics& d : CaptionMatcher::shared().lastDiagnostics())
        record.diagnostics << QStringLiteral("%1 %2/%3 %4 %5 %6 %7 [%8]")
                                  .arg(d.clipName)
                                  .arg(d.totalCaptionsAssigned)
                                  .arg(d.nonDialogueFiltered)
                                  .arg(d.totalKeywords)
                                  .arg(d.matchedByDP)
                                  .arg(d.matchedByForceFill)
                                  .arg(d.unmatchedScoreInfo.size())
                                  .arg(d.unmatchedKeywords.join(QLatin1Char(',')));
    record.status = state.statusMessage();
    return record;
}

// EXPECT rather than ASSERT, so that a single comparison reports every part that differs.
void expectSame(const RunRecord& one, const RunRecord& many)
{
    EXPECT_EQ(one.results, many.results);
    EXPECT_EQ(one.placements, many.placements);
    EXPECT_EQ(one.diagnostics, many.diagnostics);
    EXPECT_EQ(one.status, many.status);
    EXPECT_EQ(one.log, many.log);
}

}

TEST(ParallelMatchingTest, OneJobAndAllJobsGiveTheSameResultsPlacementsAndLogLines)
{
    // Info lines are what is compared: make sure they are written.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.info=true"));
    // Both alignment paths are checked. The path is chosen by the QXR_USE_DP variable, which is
    // set only for the second pass and unset at the end of each pass so it does not leak into
    // later tests.
    for (const bool dynamicProgramming : { false, true }) {
        SCOPED_TRACE(dynamicProgramming ? "alignment path" : "sliding-window path");
        if (dynamicProgramming)
            qputenv("QXR_USE_DP", "1");
        AppState state;
        seedDay(state);
        // One engine serves all four runs, so anything it keeps between runs must not change the
        // record either.
        MatchingEngine engine;
        // The single-job run is the reference that the other job counts are compared with.
        const RunRecord one = runWith(engine, state, 1);
        // The run did real work: placements, pickups and per-clip log lines.
        EXPECT_GT(one.placements.size(), 100);
        EXPECT_EQ(one.diagnostics.size(), 18);
        EXPECT_FALSE(one.log.filter(QStringLiteral("segments detected (pickup)")).isEmpty());
        if (!dynamicProgramming) {
            // "SW:" lines are expected only on the sliding-window path, at least 16 of them.
            EXPECT_GE(one.log.filter(QStringLiteral("[SyncClipMatcher] 🪟 SW:")).size(), 16);
        }

        expectSame(one, runWith(engine, state, 8));
        // A job count of 0 is included too; whatever the engine makes of it must give the same
        // record.
        expectSame(one, runWith(engine, state, 0));
        expectSame(one, runWith(engine, state, 3));
        qunsetenv("QXR_USE_DP");
    }
    // Clears the filter rules, so the enabled info category does not carry over into other tests.
    QLoggingCategory::setFilterRules(QString());
}

TEST(ParallelMatchingTest, ACancelledRunStopsBetweenClipsAndHasNoOutcome)
{
    AppState state;
    seedDay(state);
    // The matcher is called directly, with the event's sync clips and a copy of the per-clip
    // captions, so that a cancel flag can be handed in.
    const QList<SyncClipData> clips = MatchingEngine::eventDirectSyncClips(*state.eventDirectResult());
    QHash<QString, QList<Caption>> perClip;
    for (auto it = state.eventDirectCaptions().cbegin(); it != state.eventDirectCaptions().cend(); ++it)
        perClip.insert(it.key(), it.value());

    // The flag is already set when the run starts. With one job and with four, the run must report
    // cancelled, with no results and no diagnostics.
    const std::atomic<bool> cancelled { true };
    for (const int jobs : { 1, 4 }) {
        const CaptionMatcher::RunOutcome outcome = CaptionMatcher::shared().computeWithClips(
            state.keywords(), clips, perClip, 0.5, false, QStringLiteral("de"), { jobs, &cancelled });
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_TRUE(outcome.results.isEmpty());
        EXPECT_FALSE(outcome.diagnostics.has_value());
    }
    // A control run with a flag that stays false completes and gives one result per keyword, 72
    // for this day.
    const std::atomic<bool> running { false };
    const CaptionMatcher::RunOutcome outcome = CaptionMatcher::shared().computeWithClips(
        state.keywords(), clips, perClip, 0.5, false, QStringLiteral("de"), { 4, &running });
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.results.size(), state.keywords().size());
}

// Test 17 of the canonical-store self-check: a re-match scoped to one clip merges that clip's
// results, regenerates that clip's placements only, asks only about that clip's manual edits,
// records its scope, and refuses a clip that is not part of the imported event.
#include "import/EventImporter.h"
#include "matchingrun/MatchingEngine.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/editor/CanonicalStoreSupport.h"

#include <QUrl>
#include <algorithm>

namespace CanonicalStoreTests {

namespace {

const QString clipA = QStringLiteral("Clip A");
const QString clipB = QStringLiteral("Clip B");

// Every result carries its line's id as its own id.
MatchResult resultOf(const DialogueKeyword& line, const QList<CaptionMatch>& matches)
{
    // Both the result id and the keyword id are set to the line's id, so mergeHalf can tell
    // whether a merged result kept the id of the result it replaced.
    return MatchResult(line.id, line.id, matches, MatchStatus::exactMatch);
}

MatchResult noMatchOf(const DialogueKeyword& line)
{
    // A no-match result carries no caption, zero similarity and a reason text; it stands for a
    // scoped run that found nothing for the line.
    return MatchResult(line.id, line.id, std::optional<Caption>(), 0.0, MatchStatus::noMatch, QStringLiteral("no match"));
}

// Returns a copy of the first result whose keywordId equals lineId, or none. Any later duplicates
// are ignored, which is why mergeHalf checks the merged size separately.
std::optional<MatchResult> firstFor(const QList<MatchResult>& results, const QUuid& lineId)
{
    const auto it = std::find_if(results.cbegin(), results.cend(), [&](const MatchResult& r) { return r.keywordId == lineId; });
    return it == results.cend() ? std::nullopt : std::optional<MatchResult>(*it);
}

// Only the first match on the given clip is compared, so later matches on the same clip are never
// looked at. A missing result, or one with no match on that clip, gives false.
bool firstOnClipStartsAt(const std::optional<MatchResult>& result, const QString& clip, qint64 frame)
{
    if (!result)
        return false;
    for (const CaptionMatch& m : result->matches) {
        if (m.caption.clipName == clip)
            return m.caption.startTime == frame;
    }
    return false;
}

QString countText(const std::optional<MatchResult>& result)
{
    // -1 stands for a missing result, so a failure message can tell "no result" apart from "zero
    // matches".
    return QString::number(result ? result->matches.size() : -1);
}

// Builds an imported event of two sync clips named clipA and clipB, each 480/24s long, with no
// groups. The scoped runs in orchestrationHalf need real event clips to accept, and a name outside
// this pair to refuse.
EventImportResult twoClipEvent()
{
    const auto clip = [](const QString& name, const QString& video, const QString& ref) {
        EventClipInfo::Init init;
        init.clipName = name;
        init.sourceStartTC = ExactTime::zero();
        init.duration = ExactTime::parse("480/24s").value_or(ExactTime::zero());
        init.videoURL = QUrl::fromLocalFile(video);
        init.videoStartTC = ExactTime::zero();
        init.audioSrcChannel = 1;
        init.clipType = EventClipInfo::ClipType::syncClip;
        init.videoAssetRef = ref;
        init.sourceInPoint = ExactTime::zero();
        return EventClipInfo(init);
    };
    EventImportResult::Init init;
    init.eventName = QStringLiteral("e");
    init.clips = {clip(clipA, QStringLiteral("/tmp/a.mov"), QStringLiteral("r1")),
                  clip(clipB, QStringLiteral("/tmp/b.mov"), QStringLiteral("r2"))};
    init.frameRate = 24;
    init.sourceEventXML = QStringLiteral("<fcpxml/>");
    init.schemaVersion = 4;
    init.takes = EventImporter::buildTakes({}, 24);
    return EventImportResult(init);
}

// Sorted, so two snapshots compare equal whatever order the map hands back its keys.
QStringList clipsWithEntries(const AppState& app)
{
    QStringList names = app.timelineEdits().keys();
    names.sort();
    return names;
}

// Feeds mergedMatchResults an existing result list, the results of a run scoped to Clip A, and
// that clip. For every keyword in the run, the Clip A matches are replaced by the run's and the
// matches on other clips are kept.
void mergeHalf(HarnessReport& r)
{
    const DialogueKeyword l1 = makeKeyword(1);
    const DialogueKeyword l2 = makeKeyword(2);
    const QList<MatchResult> existing {resultOf(l1, {match(clipA, 10, 0.9), match(clipB, 100010, 0.9)}),
                                       resultOf(l2, {match(clipB, 100100, 0.9)})};
    // The scoped run found a new Clip A match at frame 500 for keyword 1 and nothing for keyword
    // 2. Traced: keyword 1 drops Clip A@10, gains Clip A@500 and keeps Clip B@100010, giving two
    // matches. Keyword 2 keeps only Clip B@100100, giving one match.
    const QList<MatchResult> clipRun {resultOf(l1, {match(clipA, 500, 0.9)}), noMatchOf(l2)};

    const QList<MatchResult> merged = MatchingEngine::mergedMatchResults(existing, clipRun, clipA);
    const std::optional<MatchResult> r1 = firstFor(merged, l1.id);
    const std::optional<MatchResult> r2 = firstFor(merged, l2.id);
    r.check(merged.size() == 2, QStringLiteral("one result per keyword, no duplicates (got %1)").arg(merged.size()));
    r.check(r1 && r1->matches.size() == 2, QStringLiteral("keyword 1 still has two matches (got ") + countText(r1) + QLatin1Char(')'));
    r.check(firstOnClipStartsAt(r1, clipA, 500), QStringLiteral("…Clip A's match is the NEW one from the scoped run"));
    r.check(firstOnClipStartsAt(r1, clipB, 100010),
            QStringLiteral("…and Clip B's match is untouched — the whole point of merging instead of assigning"));
    r.check(r2 && r2->matches.size() == 1,
            QStringLiteral("keyword 2 found nothing on Clip A, but its Clip-B match SURVIVES (got ") + countText(r2) + QLatin1Char(')'));
    r.check(r1 && r1->id == l1.id, QStringLiteral("the result id is carried over, so a UI selection stays valid (P1-H)"));

    // The only match of this keyword sits on Clip A and the run found nothing, so nothing is left
    // to keep.
    const QList<MatchResult> merged2 =
        MatchingEngine::mergedMatchResults({resultOf(l2, {match(clipA, 30, 0.9)})}, {noMatchOf(l2)}, clipA);
    r.check(!merged2.isEmpty() && merged2.first().matches.isEmpty() && merged2.first().matchStatus == MatchStatus::noMatch,
            QStringLiteral("a keyword that lost its only match becomes noMatch rather than keeping a stale one"));

    // An empty run has no keywords, so nothing may be replaced. Only the match counts are compared
    // against the originals.
    const QList<MatchResult> merged3 = MatchingEngine::mergedMatchResults(existing, {}, clipA);
    bool unchanged = merged3.size() == 2;
    for (const MatchResult& result : merged3) {
        const std::optional<MatchResult> before = firstFor(existing, result.keywordId);
        unchanged = unchanged && before && before->matches.size() == result.matches.size();
    }
    r.check(unchanged, QStringLiteral("keywords outside the run's keyword set are passed through unchanged"));
}

// Event-direct mode with the two-clip event: one keyword matched on Clip A, and Clip B holding a
// hand-placed block with no match result behind it.
void orchestrationHalf(HarnessReport& r)
{
    AppState app;
    const DialogueKeyword line = makeKeyword(1);
    app.setKeywords({line});
    app.setIsEventDirectMode(true);
    app.setEventDirectResult(twoClipEvent());
    app.setMatchResults({resultOn(line, QStringLiteral("l"), 24, 72, clipA)});
    TimelineEditsMap edits;
    // The trailing true is the userEdited flag, which the confirmation checks below depend on.
    edits.insert(clipB, ClipTimelineEdits({block(line.id, 7, 9)}, {}, {}, std::nullopt, std::nullopt, true));
    app.setTimelineEdits(edits);

    MatchingEngine engine;
    bool completed = false;
    // The flag shows whether onComplete ran before regenerateTimelineEdits returned.
    engine.regenerateTimelineEdits(app, clipA, [&completed] { completed = true; });
    r.check(completed, QStringLiteral("the scoped regeneration completes synchronously (no forked mirror in scope)"));
    const std::optional<ClipTimelineEdits> a = stored(app, clipA);
    r.check(a && a->keywords.size() == 1, QStringLiteral("Clip A really was regenerated from its match (got %1)")
                                              .arg(a ? a->keywords.size() : -1));
    const std::optional<ClipTimelineEdits> b = stored(app, clipB);
    r.check(b && !b->keywords.isEmpty() && b->keywords.first().startSeconds == 7.0,
            QStringLiteral("Clip B's hand-placed keyword is untouched — a scoped Re-Match is not a session-wide regeneration"));
    r.check(b && b->userEdited == true, QStringLiteral("…and Clip B is still flagged as manually edited"));

    // Clip A's entry now comes from regeneration rather than from the user, so a scope of Clip A
    // holds no manual edits.
    engine.requestMatching(app, MatchingEngine::MatchScope::clip(clipA));
    r.check(!engine.showRematchConfirmation(),
            QStringLiteral("manual edits on ANOTHER clip do not raise the confirmation for a Clip A re-match"));
    // The flag is cleared between requests so that each check sees only the request just made.
    engine.setShowRematchConfirmation(false);
    engine.requestMatching(app, MatchingEngine::MatchScope::clip(clipB));
    r.check(engine.showRematchConfirmation(),
            QStringLiteral("manual edits on THE clip in scope still do — the gate is narrowed, not removed"));
    r.check(engine.pendingScope() == MatchingEngine::MatchScope::clip(clipB),
            QStringLiteral("…and the pending scope is the one the user was warned about, so confirming cannot widen it"));
    engine.setShowRematchConfirmation(false);
    engine.requestMatching(app, MatchingEngine::MatchScope::wholeSession());
    r.check(engine.showRematchConfirmation(), QStringLiteral("a whole-session run still asks, exactly as before"));

    // performMatching is called directly, without going through the confirmation.
    engine.performMatching(app, MatchingEngine::MatchScope::clip(clipA));
    r.check(engine.lastRunScope() == MatchingEngine::MatchScope::clip(clipA),
            QStringLiteral("a clip-scoped run records its clip, so the timeline refresh stays narrow"));
    engine.performMatching(app, MatchingEngine::MatchScope::wholeSession());
    r.check(engine.lastRunScope().isWholeSession(), QStringLiteral("a whole-session run records the wide refresh"));
    const QStringList before = clipsWithEntries(app);
    // "Clip Z" is not a clip of the imported event. lastRunScope must therefore still hold the
    // whole-session scope recorded by the previous run.
    engine.performMatching(app, MatchingEngine::MatchScope::clip(QStringLiteral("Clip Z")));
    r.check(engine.lastRunScope().isWholeSession(), QStringLiteral("the refused run never got as far as recording a scope"));
    r.check(clipsWithEntries(app) == before, QStringLiteral("…and it touched no clip's placements at all"));
}

} // namespace

// Opens one report section and runs both halves against it. The halves share no state, so their
// order does not matter.
void runClipScopedRematchTest(HarnessReport& r)
{
    r.section(QStringLiteral("Test 17: a clip-scoped Re-Match touches ONE clip's results and ONE clip's timelineEdits (#536)"));
    mergeHalf(r);
    orchestrationHalf(r);
}

}

// The per-clip matching driver and the conversion of clip assignments to match results.
#include "matching/SyncClipMatcher.h"

#include "matching/NonDialogueFilter.h"

#include "core/Log.h"
#include "core/ThreadLogCapture.h"
#include "core/OrderedParallelRun.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// One dialogue caption whose best script line scored at least kAnchorMinScore. captionIdx indexes
// the clip's dialogue captions, and pickupBreaks reads the kwNum values in caption order.
struct Anchor {
    int captionIdx = 0;
    int kwNum = 0;      // script ordinal of the anchored line
    double score = 0;
};

// A caption becomes an anchor only if its best row in the score matrix reaches 0.6, so weak
// guesses cannot trigger a pickup break.
constexpr double kAnchorMinScore = 0.6;
constexpr int kSlidingWindowSize = 5;
// Minimum cell score handed to optimalAlignment on the dynamic-programming path. It equals the
// border that unmatchedReason draws between "below minimum" and "skipped".
constexpr double kDPMinMatchScore = 0.15;

// Caption indices at which the clip restarts the script (a pickup or a second take).
QList<int> pickupBreaks(const QList<Anchor>& anchors)
{
    // running is the highest script ordinal seen since the last break. An anchor at most four
    // ordinals below it counts as jitter. A larger drop becomes a break only when it and the
    // anchors after it (up to four ahead) climb without falling for a run of at least three.
    // Example: kwNums 10, 11, 12, 2, 3, 4. At the fourth anchor, 2 < 12 - 4. The look-ahead sees 3
    // and 4, so run = 3, its caption index becomes a break and running restarts at 2.
    QList<int> breaks;
    int running = 0;
    for (qsizetype j = 0; j < anchors.size(); ++j) {
        const Anchor& anchor = anchors[j];
        if (j == 0 || anchor.kwNum >= running - 4) {
            running = std::max(running, anchor.kwNum);
            continue;
        }
        const qsizetype last = std::min<qsizetype>(j + 4, anchors.size() - 1);
        // A drop on the final anchor has nothing after it to confirm a new take, so it never
        // becomes a break.
        if (last == j)
            continue;
        int run = 1;
        for (qsizetype t = j + 1; t <= last && anchors[t].kwNum >= anchors[t - 1].kwNum; ++t)
            ++run;
        if (run < 3)
            continue;
        breaks.append(anchor.captionIdx);
        // This resets running rather than taking the max. Later anchors are then compared against
        // the restarted take, so a third take can break again.
        running = anchor.kwNum;
    }
    return breaks;
}

// The clip's dialogue captions cut at the breaks, small pieces merged into the previous segment.
QList<QList<Caption>> segmentsAt(const QList<Caption>& captions, const QList<int>& breaks)
{
    // Breaks arrive in caption order. from only moves forward, so a break at 0 or a repeated index
    // yields no empty piece.
    QList<QList<Caption>> pieces;
    int from = 0;
    for (int cut : breaks) {
        if (cut > from)
            pieces.append(captions.mid(from, cut - from));
        from = std::max(from, cut);
    }
    if (from < captions.size())
        pieces.append(captions.mid(from));

    // A piece of four captions or fewer joins the segment before it, while the first piece always
    // starts a segment. Example: 20 captions with breaks at 10 and 13 give pieces of 10, 3 and 7,
    // which become segments of 13 and 7.
    QList<QList<Caption>> segments;
    for (const QList<Caption>& piece : pieces) {
        if (segments.isEmpty() || piece.size() > 4)
            segments.append(piece);
        else
            segments.last().append(piece);
    }
    return segments;
}

QString percent(double value)
{
    // Rounds to a whole percent, e.g. 0.126 gives "13%".
    return QString::asprintf("%.0f%%", value * 100.0);
}

QString firstCharacters(const QString& text, int count)
{
    // Cut at a grapheme boundary: never split a surrogate pair or a base from its marks.
    if (TextSimilarity::characterCount(text) <= count)
        return text;
    QString result;
    int taken = 0;
    qsizetype i = 0;
    // Each step takes one unit and, if that unit is a high surrogate, the unit after it. It also
    // takes every following non-spacing, spacing-combining or enclosing mark, and counts the whole
    // group as one character toward count.
    while (i < text.size() && taken < count) {
        qsizetype end = i + 1;
        if (text.at(i).isHighSurrogate() && end < text.size())
            ++end;
        while (end < text.size() && text.at(end).category() >= QChar::Mark_NonSpacing
               && text.at(end).category() <= QChar::Mark_Enclosing)
            ++end;
        result += text.mid(i, end - i);
        i = end;
        ++taken;
    }
    return result;
}

}

SyncClipMatcher::MatchAllResult SyncClipMatcher::matchAllClips(const QList<DialogueKeyword>& keywords,
                                                               const QList<Caption>& captions,
                                                               const QList<SyncClipData>& syncClips, double threshold,
                                                               bool matchAcrossScenes, const QString& languageCode,
                                                               const RunControl& control) const
{
    // The threshold argument plays no part here; the score floors come from the constants above
    // and the swMin getters read below.
    Q_UNUSED(threshold);
    // Set before any worker starts, so every clip is matched with the same language code.
    setMatchLanguageCode(languageCode);
    RunInputs inputs;
    // Captions are split per clip once, here, and every worker reads them through inputs without
    // changing them.
    inputs.captionsByClip = assignCaptionsToClips(captions, syncClips);
    inputs.ordinals = scriptOrdinals(keywords);
    MatchAllResult output;
    // With no clips the result is empty and not marked cancelled.
    if (syncClips.isEmpty())
        return output;
    inputs.minAvgScore = swMinAvgScore();
    inputs.minMatchRatio = swMinMatchRatio();

    // Each clip keeps its log lines until it is applied, so the log reads in clip order.
    struct Worked {
        ClipOutcome outcome;
        QList<ThreadLogCapture::Line> log;
    };
    const int clipCount = int(syncClips.size());
    // Workers call matchClip, each under its own log capture. The second callback is the only
    // place results and diagnostics are appended and logs replayed, so the output order follows
    // the order that callback is invoked in. The return value counts applied clips: fewer than
    // clipCount marks the run as cancelled, and the lists then hold only the applied clips.
    const int applied = orderedParallelRun(
        clipCount, control.jobs, control.cancel,
        [&](int index) {
            ThreadLogCapture capture;
            Worked worked { matchClip(syncClips[index], keywords, inputs, matchAcrossScenes), {} };
            // Lines are taken right after matching and replayed in the apply step instead of being
            // printed from the worker.
            worked.log = capture.takeLines();
            return worked;
        },
        [&](int, Worked&& worked) {
            ThreadLogCapture::replay(worked.log);
            if (worked.outcome.result)
                output.results.append(std::move(*worked.outcome.result));
            if (worked.outcome.diagnostics)
                output.diagnostics.append(std::move(*worked.outcome.diagnostics));
        });
    output.cancelled = applied < clipCount;
    return output;
}

SyncClipMatcher::ClipOutcome SyncClipMatcher::matchClip(const SyncClipData& clip, const QList<DialogueKeyword>& keywords,
                                                        const RunInputs& inputs, bool matchAcrossScenes) const
{
    // An outcome may carry a result, diagnostics, both or neither, and matchAllClips appends
    // whichever is present.
    ClipOutcome outcome;
    const Ordinals& ordinals = inputs.ordinals;
    // value() gives an empty list for a clip with no assigned captions, which then takes the
    // empty-dialogue exit below.
    const QList<Caption> clipCaptions = inputs.captionsByClip.value(clip.clipName);
    const auto [dialogue, nonDialogue] = NonDialogueFilter::filter(clipCaptions);

    ClipDiagnostics diagnostics;
    diagnostics.clipName = clip.clipName;
    diagnostics.sceneNumber = clip.sceneNumber;
    diagnostics.totalCaptionsAssigned = int(clipCaptions.size());
    diagnostics.nonDialogueFiltered = int(nonDialogue.size());
    // Without dialogue only the counts are reported: there is no result and no time range, because
    // dialogue.first() is not available.
    if (dialogue.isEmpty()) {
        outcome.diagnostics = diagnostics;
        return outcome;
    }

    // Eligible lines.
    QList<DialogueKeyword> lines;
    // Lines outside the clip's scenes are excluded unless matching runs across scenes or the clip
    // has no scene number. Lines without a scene number are kept in both cases.
    if (matchAcrossScenes || !clip.sceneNumber) {
        for (const DialogueKeyword& keyword : keywords) {
            if (keyword.isSelected)
                lines.append(keyword);
        }
    } else {
        QSet<QString> clipScenes = baseScenes(*clip.sceneNumber);
        // Removing the empty key keeps an empty base scene from counting as an overlap.
        clipScenes.remove(QString());
        for (const DialogueKeyword& keyword : keywords) {
            if (keyword.isSelected && (!keyword.sceneNumber || sceneKeysOverlap(*keyword.sceneNumber, clipScenes)))
                lines.append(keyword);
        }
    }
    // With no eligible lines the outcome has neither a result nor diagnostics, so the clip is
    // absent from both output lists.
    if (lines.isEmpty())
        return outcome;

    // Score matrix and anchors.
    const ScoreMatrix matrix = buildScoreMatrix(lines, dialogue, true);
    QList<Anchor> anchors;
    // For each caption, the row with the strictly highest score wins. Ties go to the earlier
    // script line, and an all-zero column yields no anchor.
    for (qsizetype c = 0; c < dialogue.size(); ++c) {
        double best = 0;
        std::optional<qsizetype> bestRow;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            if (matrix[size_t(k)][size_t(c)] > best) {
                best = matrix[size_t(k)][size_t(c)];
                bestRow = k;
            }
        }
        if (bestRow && best >= kAnchorMinScore)
            anchors.append({int(c), ordinalOf(ordinals, lines[*bestRow].id), best});
    }

    // Segments are logged for both paths, but only the dynamic-programming branch aligns per
    // segment. The sliding-window branch takes its groups from resolveWindowMatches instead.
    const QList<QList<Caption>> segments = segmentsAt(dialogue, pickupBreaks(anchors));
    if (segments.size() >= 2)
        klogLine(QStringLiteral("[SyncClipMatcher] 🔁 %1: %2 segments detected (pickup)")
                     .arg(clip.clipName)
                     .arg(segments.size()));

    QList<KeywordAssignment> placements;
    if (useSlidingWindow) {
        const QList<WindowMatch> proposals =
            slidingWindowMatch(lines, dialogue, matrix, clip.clipName, kSlidingWindowSize, inputs.minAvgScore,
                               inputs.minMatchRatio);
        const QList<QList<KeywordAssignment>> groups = resolveWindowMatches(proposals, ordinals);
        // Each resolved group is gap-filled on its own and then tagged with its group index. The
        // tag replaces the segment 0 that forceFillGaps gives to filled lines.
        for (qsizetype j = 0; j < groups.size(); ++j) {
            QList<KeywordAssignment> filled = forceFillGaps(groups[j], lines, dialogue, matrix, clip.clipName);
            for (KeywordAssignment& a : filled)
                a.segment = int(j);
            placements.append(filled);
        }
        // Tails and heads are expanded over all groups at once, so captions placed in one group
        // block expansion in another.
        placements = expandKeywordTails(placements, dialogue, lines);
        placements = expandKeywordHeads(placements, dialogue);
        if (groups.size() < 2)
            klogLine(QStringLiteral("[SyncClipMatcher] 🪟 SW: %1 — %2 matches").arg(clip.clipName).arg(placements.size()));
        else
            klogLine(QStringLiteral("[SyncClipMatcher] 🪟 SW: %1 — %2 segments (pickup), %3 matches")
                         .arg(clip.clipName)
                         .arg(groups.size())
                         .arg(placements.size()));
        // This path reports every placement as a DP match and none as force-filled.
        diagnostics.matchedByDP = int(placements.size());
        diagnostics.matchedByForceFill = 0;
    } else {
        int matchedByDP = 0;
        for (qsizetype j = 0; j < segments.size(); ++j) {
            const QList<Caption>& segmentCaptions = segments[j];
            if (segmentCaptions.isEmpty())
                continue;
            // A single segment reuses the full-clip matrix. Otherwise each segment gets its own
            // matrix, whose columns index that segment's captions, and the last argument is true
            // only for the first segment.
            const ScoreMatrix segmentMatrix =
                segments.size() == 1 ? matrix : buildScoreMatrix(lines, segmentCaptions, j == 0);
            QList<KeywordAssignment> aligned =
                optimalAlignment(lines, segmentCaptions, segmentMatrix, kDPMinMatchScore, clip.clipName);
            // A segment with no alignment contributes nothing, not even fills.
            if (aligned.isEmpty())
                continue;
            matchedByDP += int(aligned.size());
            // The order matters. Fills and semantic recovery add lines first. Crew talk may then
            // drop the whole segment, and low scores and outlying ordinal clusters are cut. After
            // that heads grow and boundaries are adjusted, and the last pass keeps only ordinals
            // that rise.
            aligned = forceFillGaps(aligned, lines, segmentCaptions, segmentMatrix, clip.clipName);
            aligned = semanticRecovery(aligned, lines, segmentCaptions, ordinals, clip.clipName);
            aligned = crewTalkFilter(aligned, int(j), clip.clipName);
            if (!aligned.isEmpty())
                aligned = lowScoreFilter(aligned, int(j), clip.clipName);
            aligned = isolationFilter(aligned, int(j), clip.clipName, ordinals);
            aligned = expandKeywordHeads(aligned, segmentCaptions);
            aligned = adjustBoundariesForSpeakerChanges(aligned, ordinals);
            aligned = removeOutOfOrderKeywords(aligned, ordinals);
            for (KeywordAssignment& a : aligned)
                a.segment = int(j);
            placements.append(aligned);
        }
        diagnostics.matchedByDP = matchedByDP;
        // This is the net change after alignment: fills add lines and the later filters remove
        // them, so the figure is their difference rather than fills alone.
        diagnostics.matchedByForceFill = int(placements.size()) - matchedByDP;
    }

    if (!placements.isEmpty())
        outcome.result = ClipMatchResult{clip.clipName, clip.sceneNumber, placements};

    // dialogue is non-empty here because of the early return above.
    diagnostics.captionTimeRange = ClipDiagnostics::TimeRange{dialogue.first().startTime, dialogue.last().endTime};
    diagnostics.totalKeywords = int(lines.size());
    QSet<QUuid> placed;
    for (const KeywordAssignment& a : placements)
        placed.insert(a.keyword.id);
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const DialogueKeyword& line = lines[k];
        if (placed.contains(line.id))
            continue;
        diagnostics.unmatchedKeywords.append(QStringLiteral("%1 %2").arg(line.number).arg(line.character));
        // Only the dynamic-programming path records the best score and best caption for a missed
        // line.
        if (useSlidingWindow)
            continue;
        // The best column is searched over the whole clip's matrix, even when lines were aligned
        // per segment.
        double best = 0;
        std::optional<qsizetype> bestColumn;
        for (qsizetype c = 0; c < dialogue.size(); ++c) {
            if (matrix[size_t(k)][size_t(c)] > best) {
                best = matrix[size_t(k)][size_t(c)];
                bestColumn = c;
            }
        }
        ClipDiagnostics::UnmatchedKeywordInfo info;
        info.keywordNumber = line.number;
        info.keywordText = firstCharacters(line.dialogue, 50);
        info.bestCaptionScore = best;
        info.bestCaptionText = bestColumn ? firstCharacters(dialogue[*bestColumn].text, 50) : QString();
        info.reason = unmatchedReason(best);
        diagnostics.unmatchedScoreInfo.append(info);
    }
    outcome.diagnostics = diagnostics;
    return outcome;
}

QString SyncClipMatcher::unmatchedReason(double bestScore)
{
    if (bestScore < 0.05)
        return QStringLiteral("No similar text found");
    if (bestScore < 0.15)
        return QStringLiteral("Score ") + percent(bestScore) + QStringLiteral(" below minimum");
    return QStringLiteral("Score ") + percent(bestScore) + QStringLiteral(" — skipped by DP/ForceFill");
}

QList<MatchResult> SyncClipMatcher::convertToMatchResults(const QList<ClipMatchResult>& clipResults,
                                                          const QList<DialogueKeyword>& allKeywords)
{
    // When set, every assignment becomes a match and the per-clip dedup below is skipped.
    const bool keepAll = ablationNoClipDedup();
    // The pickup distance counts 24 frames per second whatever the captions' rate.
    const double gapFrames = std::trunc(pickupGapSeconds() * 24.0);
    const double minScore = pickupMinScore();

    QHash<QUuid, QList<CaptionMatch>> matchesByLine;
    // Builds a new caption from the assignment's captions joined by spaces and from its start and
    // end, using fresh ids on every call, and files the match under its script line.
    auto addMatch = [&](const KeywordAssignment& a) {
        QStringList texts;
        for (const Caption& caption : a.matchedCaptions)
            texts.append(caption.text);
        Caption caption;
        caption.id = QUuid::createUuid();
        caption.text = texts.join(QLatin1Char(' '));
        caption.startTime = a.startTime;
        caption.endTime = a.endTime;
        caption.clipName = a.clipName;
        CaptionMatch match;
        match.id = QUuid::createUuid();
        match.caption = caption;
        match.similarity = a.score;
        match.matchStatus = a.status;
        match.segment = a.segment;
        matchesByLine[a.keyword.id].append(match);
    };

    for (const ClipMatchResult& clip : clipResults) {
        if (keepAll) {
            for (const KeywordAssignment& a : clip.assignments)
                addMatch(a);
            continue;
        }
        // Group by line in order of first appearance.
        QList<QUuid> order;
        QHash<QUuid, QList<KeywordAssignment>> groups;
        for (const KeywordAssignment& a : clip.assignments) {
            if (!groups.contains(a.keyword.id))
                order.append(a.keyword.id);
            groups[a.keyword.id].append(a);
        }
        // Within one clip, a line's best-scoring assignment is always kept. Every other assignment
        // must reach minScore and start at least gapFrames from every kept one. Example with a gap
        // of 60 and a minimum of 0.5: scores 0.9 at 100, 0.7 at 130 and 0.6 at 300 keep the ones
        // at 100 and 300. Matches from different clips are never merged.
        for (const QUuid& id : order) {
            QList<KeywordAssignment> group = groups.value(id);
            std::stable_sort(group.begin(), group.end(),
                             [](const KeywordAssignment& a, const KeywordAssignment& b) { return a.score > b.score; });
            QList<KeywordAssignment> kept;
            for (const KeywordAssignment& a : group) {
                if (kept.isEmpty()) {
                    kept.append(a);
                    continue;
                }
                // Written as a negation so that a NaN score is also skipped.
                if (!(a.score >= minScore))
                    continue;
                const bool farFromAll = std::all_of(kept.begin(), kept.end(), [&](const KeywordAssignment& k) {
                    return double(std::llabs(a.startTime - k.startTime)) >= gapFrames;
                });
                if (farFromAll)
                    kept.append(a);
            }
            for (const KeywordAssignment& a : kept)
                addMatch(a);
        }
    }

    QList<MatchResult> results;
    results.reserve(allKeywords.size());
    // Every input keyword yields one result, in allKeywords order. The status comes from the
    // highest-similarity match, and because the sort is stable, ties keep insertion order.
    for (const DialogueKeyword& keyword : allKeywords) {
        QList<CaptionMatch> matches = matchesByLine.value(keyword.id);
        std::stable_sort(matches.begin(), matches.end(),
                         [](const CaptionMatch& a, const CaptionMatch& b) { return a.similarity > b.similarity; });
        const MatchStatus status = matches.isEmpty() ? MatchStatus::noMatch : matches.first().matchStatus;
        const QString note = matches.isEmpty()
            ? QStringLiteral("Kein Match in keinem Take")
            : QStringLiteral("Gefunden in %1 Takes").arg(matches.size());
        results.append(MatchResult(keyword.id, keyword.id, matches, status, note));
    }
    return results;
}

/*
 * Rebuilds the stored per-line results after a run limited to one clip. merged indexes the run's
 * results by line id, then walks the stored results in their order. For each line the run touched,
 * it splices that clip's new matches in among the kept matches from other clips. Lines the run
 * never produced pass through unchanged, and lines only the run produced are appended at the end.
 * foundNote and notFoundNote supply the notes that the rebuilt results carry.
 */
#include "matchingrun/MatchResultMerge.h"

#include <QHash>
#include <QSet>

namespace {
bool isOnClip(const CaptionMatch& match, const QString& clipName)
{
    // A match with no clip name is on no clip, so it is always kept from the stored side and never
    // taken from the run.
    return match.caption.clipName && *match.caption.clipName == clipName;
}
}

QString MatchResultMerge::foundNote(qsizetype matchCount)
{
    return QStringLiteral("Gefunden in %1 Takes").arg(matchCount);
}

QString MatchResultMerge::notFoundNote()
{
    return QStringLiteral("Kein Match in keinem Take");
}

QList<MatchResult> MatchResultMerge::merged(const QList<MatchResult>& existing, const QList<MatchResult>& clipRun,
                                            const QString& clipName)
{
    // The pointers stay valid because clipRun is not changed during the call; if the run holds two
    // results for one line id, the later one wins.
    QHash<QUuid, const MatchResult*> runByLine;
    for (const MatchResult& result : clipRun)
        runByLine.insert(result.keywordId, &result);

    QList<MatchResult> merged;
    merged.reserve(existing.size() + clipRun.size());
    QSet<QUuid> seen;
    for (const MatchResult& old : existing) {
        seen.insert(old.keywordId);
        const MatchResult* run = runByLine.value(old.keywordId, nullptr);
        // A line the run did not produce keeps all its stored matches, including any on clipName.
        if (!run) {
            merged.append(old);
            continue;
        }
        QList<CaptionMatch> matches;
        for (const CaptionMatch& match : old.matches) {
            if (!isOnClip(match, clipName))
                matches.append(match);
        }
        for (const CaptionMatch& match : run->matches) {
            if (isOnClip(match, clipName))
                matches.append(match);
        }
        // Example: a line matched only on clip A, and the run on A found nothing, so it becomes
        // noMatch with similarity 0 but keeps its stored result id.
        if (matches.isEmpty()) {
            merged.append(MatchResult(old.id, old.keywordId, std::optional<Caption>(), 0.0, MatchStatus::noMatch,
                                      notFoundNote()));
            continue;
        }
        const CaptionMatch* best = &matches.first();
        // Strict comparison keeps the first of equal similarities; kept matches from other clips
        // come first, so they win ties against the run's.
        for (const CaptionMatch& match : matches) {
            if (match.similarity > best->similarity)
                best = &match;
        }
        const MatchStatus status = best->matchStatus;
        const qsizetype count = matches.size();
        // The note counts matches, not distinct clips: two kept matches plus one new gives
        // "Gefunden in 3 Takes".
        merged.append(MatchResult(old.id, old.keywordId, std::move(matches), status, foundNote(count)));
    }
    // A line new to the run is taken whole, with the run's own result id and note.
    for (const MatchResult& result : clipRun) {
        if (!seen.contains(result.keywordId))
            merged.append(result);
    }
    return merged;
}

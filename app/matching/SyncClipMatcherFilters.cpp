// The per-clip matcher's segment filters and order clean-up (dynamic-programming path).
#include "matching/SyncClipMatcher.h"

#include "core/Log.h"

#include <QSet>
#include <algorithm>

namespace {

// These code points count as line breaks. pieceCount skips them, so only white space within a line
// separates pieces.
bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

// Pieces of the dialogue split at every white-space character that is not a line break; empty
// pieces count, so an empty dialogue is one piece.
int pieceCount(const QString& dialogue)
{
    // Every qualifying character counts, so a run of spaces adds empty pieces: "Yes  sir" with two
    // spaces gives 3, while "Yes sir" gives 2.
    int separators = 0;
    for (const QChar c : dialogue) {
        if (c.isSpace() && !isLineBreak(c))
            ++separators;
    }
    return separators + 1;
}

}

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::crewTalkFilter(const QList<KeywordAssignment>& assignments,
                                                                        int segment, const QString& clipName)
{
    if (assignments.isEmpty())
        return assignments;
    double sum = 0;
    double maximum = 0;
    for (const KeywordAssignment& a : assignments) {
        sum += a.score;
        maximum = std::max(maximum, a.score);
    }
    const double mean = sum / double(assignments.size());
    // A segment is dropped only when no match reaches 0.7 and the mean is under 0.55. Example:
    // scores 0.6, 0.5 and 0.4 have a max of 0.6 and a mean of 0.5, so the segment is dropped.
    // Adding one 0.72 keeps all of it.
    if (maximum < 0.7 && mean < 0.55) {
        klogLine(QString::asprintf("[SyncClipMatcher] 🗑️ CREW-TALK: Dropping segment %d on %s (avgScore=%.2f, "
                                   "maxScore=%.2f, %d matches)",
                                   segment, qUtf8Printable(clipName), mean, maximum, int(assignments.size())));
        return {};
    }
    return assignments;
}

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::lowScoreFilter(const QList<KeywordAssignment>& assignments,
                                                                        int segment, const QString& clipName)
{
    // Segments after the first need 0.5 instead of 0.4. Lines of at most two pieces use the higher
    // of that floor and shortKwThreshold(); for example, "Yes sir" with a threshold of 0.6 needs
    // 0.6.
    const double baseFloor = segment == 0 ? 0.4 : 0.5;
    const double shortFloor = std::max(baseFloor, shortKwThreshold());
    QList<KeywordAssignment> kept;
    for (const KeywordAssignment& a : assignments) {
        const double floor = pieceCount(a.keyword.dialogue) > 2 ? baseFloor : shortFloor;
        if (a.score >= floor)
            kept.append(a);
    }
    const qsizetype removed = assignments.size() - kept.size();
    if (removed > 0)
        klogLine(QString::asprintf("[SyncClipMatcher] 🗑️ LOW-SCORE: Removed %d matches on %s seg%d", int(removed),
                                   qUtf8Printable(clipName), segment));
    return kept;
}

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::isolationFilter(const QList<KeywordAssignment>& assignments,
                                                                         int segment, const QString& clipName,
                                                                         const Ordinals& ordinals)
{
    // With fewer than three matches there is no outlier to judge.
    if (assignments.size() < 3)
        return assignments;

    struct Pair {
        int ordinal;
        const KeywordAssignment* assignment;
    };
    QList<Pair> pairs;
    for (const KeywordAssignment& a : assignments)
        pairs.append({ordinalOf(ordinals, a.keyword.id), &a});
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.ordinal < b.ordinal; });

    // Sorted ordinals split wherever a step exceeds 3, so 5, 6, 8, 20 gives the clusters {5, 6, 8}
    // and {20}.
    QList<QList<Pair>> clusters;
    for (const Pair& pair : pairs) {
        if (clusters.isEmpty() || pair.ordinal - clusters.last().last().ordinal > 3)
            clusters.append(QList<Pair>{pair});
        else
            clusters.last().append(pair);
    }
    if (clusters.size() < 2)
        return assignments;

    auto meanOf = [](const QList<Pair>& cluster) {
        double sum = 0;
        for (const Pair& pair : cluster)
            sum += pair.assignment->score;
        return sum / double(cluster.size());
    };
    // The largest cluster wins. A tie in size goes to the higher mean score, and a full tie keeps
    // the earlier, lower-ordinal cluster.
    qsizetype best = 0;
    for (qsizetype i = 1; i < clusters.size(); ++i) {
        if (clusters[i].size() > clusters[best].size()
            || (clusters[i].size() == clusters[best].size() && meanOf(clusters[i]) > meanOf(clusters[best])))
            best = i;
    }

    QSet<QUuid> keptIds;
    for (const Pair& pair : clusters[best])
        keptIds.insert(pair.assignment->keyword.id);
    // Assignments are kept by line id in their original order, so every assignment of a kept line
    // survives.
    QList<KeywordAssignment> kept;
    for (const KeywordAssignment& a : assignments) {
        if (keptIds.contains(a.keyword.id))
            kept.append(a);
    }
    const qsizetype removed = assignments.size() - kept.size();
    if (removed > 0)
        klogLine(QString::asprintf("[SyncClipMatcher] 🗑️ ISOLATED: Removed %d outlier matches on %s seg%d (kept cluster %s-%s)",
                                   int(removed), qUtf8Printable(clipName), segment,
                                   qUtf8Printable(clusters[best].first().assignment->keyword.displayNumber()),
                                   qUtf8Printable(clusters[best].last().assignment->keyword.displayNumber())));
    return kept;
}

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::adjustBoundariesForSpeakerChanges(
    const QList<KeywordAssignment>& assignments, const Ordinals& ordinals) const
{
    if (assignments.size() < 2)
        return assignments;
    QList<KeywordAssignment> result = assignments;
    const int64_t bridge = maxBridgeFrames;
    for (qsizetype i = 1; i < result.size(); ++i) {
        KeywordAssignment& previous = result[i - 1];
        const KeywordAssignment& next = result[i];
        const int previousOrd = ordinalOf(ordinals, previous.keyword.id);
        const int nextOrd = ordinalOf(ordinals, next.keyword.id);
        // Two lines are neighbours when the next one has the next ordinal, or the same ordinal
        // when only the next line has a suffix.
        const bool consecutive = nextOrd == previousOrd + 1
            || (nextOrd == previousOrd && previous.keyword.suffix.isEmpty() && !next.keyword.suffix.isEmpty());
        if (!consecutive)
            continue;
        const int64_t gap = next.startTime - previous.endTime;
        // Only the earlier line's end moves. For the same speaker, only a positive gap up to the
        // bridge is closed. For a different speaker, a larger gap extends the end by the bridge,
        // and a smaller or negative gap moves the end to the next start. Example with a bridge of
        // 12 and an end of 100: a next start of 110 gives 110, 130 gives 112, and 95 gives 95.
        if (previous.keyword.character == next.keyword.character) {
            if (gap > 0 && gap <= bridge)
                previous.endTime = next.startTime;
        } else if (gap > bridge) {
            previous.endTime += bridge;
        } else {
            previous.endTime = next.startTime;
        }
    }
    return result;
}

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::removeOutOfOrderKeywords(
    const QList<KeywordAssignment>& assignments, const Ordinals& ordinals)
{
    if (assignments.size() < 2)
        return assignments;
    QList<int> values;
    values.reserve(assignments.size());
    for (const KeywordAssignment& a : assignments)
        values.append(ordinalOf(ordinals, a.keyword.id));
    QList<KeywordAssignment> kept;
    // Assignments whose ordinals do not rise strictly are dropped. A line placed twice keeps only
    // one placement, and the list order decides which.
    for (int index : longestIncreasingSubsequence(values))
        kept.append(assignments[index]);
    return kept;
}

QList<int> SyncClipMatcher::longestIncreasingSubsequence(const QList<int>& values)
{
    if (values.isEmpty())
        return {};
    // tails[n] holds the index of the smallest last value of any rising run of length n + 1, and
    // predecessor links back through a run.
    QList<int> tails;                               // indices into values
    QList<int> predecessor(values.size(), -1);
    for (int i = 0; i < values.size(); ++i) {
        // Leftmost tail whose value is >= values[i].
        int low = 0;
        int high = int(tails.size());
        while (low < high) {
            const int mid = (low + high) / 2;
            if (values[tails[mid]] >= values[i])
                high = mid;
            else
                low = mid + 1;
        }
        predecessor[i] = low > 0 ? tails[low - 1] : -1;
        if (low == tails.size())
            tails.append(i);
        else
            tails[low] = i;
    }
    QList<int> indices;
    // Following the chain back from the last tail gives one longest run, and prepend restores
    // input order.
    for (int i = tails.last(); i >= 0; i = predecessor[i])
        indices.prepend(i);
    return indices;
}

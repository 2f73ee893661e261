/*
 * Summarises a list of match results in one pass, counting each status and summing best
 * similarities for the mean. matchRate and percentText turn the counts into a display percentage.
 */
#include "MatchStatistics.h"

MatchStatistics MatchStatistics::of(const QList<MatchResult>& results)
{
    MatchStatistics stats;
    stats.totalCount = static_cast<int>(results.size());
    double sum = 0;
    for (const MatchResult& result : results) {
        sum += result.bestSimilarity;
        // nonDialogue and llmFilled raise no counter, so the five status counts can add up to less
        // than totalCount.
        switch (result.matchStatus) {
        case MatchStatus::exactMatch: ++stats.exactCount; break;
        case MatchStatus::closeMatch: ++stats.closeCount; break;
        case MatchStatus::minorDifference: ++stats.minorCount; break;
        case MatchStatus::majorDifference: ++stats.majorCount; break;
        case MatchStatus::noMatch: ++stats.noMatchCount; break;
        case MatchStatus::nonDialogue:
        case MatchStatus::llmFilled: break;
        }
    }
    stats.averageSimilarity = results.isEmpty() ? 0.0 : sum / static_cast<double>(results.size());
    return stats;
}

double MatchStatistics::matchRate() const
{
    if (totalCount < 1)
        return 0;
    // Example: 3 exact plus 1 close out of 8 results gives 50.0, which percentText shows as
    // "50.0%".
    return static_cast<double>(exactCount + closeCount) / static_cast<double>(totalCount) * 100.0;
}

QString MatchStatistics::percentText(double percent)
{
    return QString::asprintf("%.1f%%", percent);
}

#pragma once
// A summary of match results: how many lines got each status, the share of exact and close
// matches and the mean best similarity. Lines marked non-dialogue or filled by the language
// model count in the total and the mean only.
#include "model/MatchResult.h"

#include <QList>
#include <QString>

struct MatchStatistics {
    int totalCount = 0;
    int exactCount = 0;
    int closeCount = 0;
    int minorCount = 0;
    int majorCount = 0;
    int noMatchCount = 0;
    double averageSimilarity = 0; // 0…1; 0 without results

    static MatchStatistics of(const QList<MatchResult>& results);
    // Percent of exact and close matches among all results; 0 without results.
    double matchRate() const;
    // "%.1f%%": one decimal, then a per-cent sign ("50.0%").
    static QString percentText(double percent);

    bool operator==(const MatchStatistics&) const = default;
};

#pragma once
// Merges the results of a matching run limited to one clip into the stored results: per line,
// the matches on that clip are replaced by the run's, the matches on every other clip stay, and
// the line's best similarity, status and note are recomputed. Result identities survive.
#include "model/MatchResult.h"

#include <QList>
#include <QString>

struct MatchResultMerge {
    static QString foundNote(qsizetype matchCount);   // "Gefunden in N Takes"
    static QString notFoundNote();                     // "Kein Match in keinem Take"

    // The stored order, then the lines new to the run in the run's order.
    static QList<MatchResult> merged(const QList<MatchResult>& existing, const QList<MatchResult>& clipRun,
                                     const QString& clipName);
};

#pragma once
// The one-to-one evaluation of the editor's workload: every title position of a script line is
// paired at most once with an instance the application placed for that line within 120 frames;
// unpaired titles are misses (sorted by how recoverable they look), unpaired instances extras
// (sorted by cause). Also collects the rows of the embedding-pair dump.
#include "evaluation/HumanTitle.h"
#include "model/Caption.h"
#include "model/MatchResult.h"
#include "model/keywords/DialogueKeyword.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUuid>

class BipartiteEvaluation {
public:
    static constexpr int64_t kPairWindow = 120;
    static constexpr int64_t kNearWindow = 72;
    static constexpr int64_t kTakeWindow = 720;
    static constexpr int64_t kGapDumpWindow = 240;

    struct Outcome {
        int tp = 0;
        int fp = 0;
        int partialFN = 0;
        int missedFN = 0;
        int nearMatcher = 0;
        int inTake = 0;
        int asrGap = 0;
        int duplicate = 0;
        int otherTake = 0;
        int orphan = 0;
        int ghost = 0;
        int real = 0;
        int legit = 0;
        int error = 0;
        QList<int64_t> positionErrors;
        QSet<QString> ghostLines;
        QStringList orphanSamples;
        QStringList gapSamples;
        QStringList missedSamples;
        QStringList dumpRows;

        int fn() const { return partialFN + missedFN; }
        int trueErrors() const { return ghost + error; }
        double recall() const;
        double precision() const;
        double f1Percent() const;
        double meanPositionError() const;
    };

    // titles: the dialogue titles on the captions' timeline; successful: the successful results
    // in stored order; dump: collect the rows of the embedding-pair dump.
    static Outcome evaluate(const QList<HumanTitle>& titles, const QList<DialogueKeyword>& lines,
                            const QList<MatchResult>& successful, const QList<Caption>& captions, bool dump);
    // Line identifier -> title positions, in title order; lines sorted by their first title.
    static QList<std::pair<QUuid, QList<int64_t>>> titlePositions(const QList<HumanTitle>& titles,
                                                                  const QList<DialogueKeyword>& lines);
    static QStringList reportLines(const Outcome& outcome);
    static QString detailsLine(const Outcome& outcome);
};

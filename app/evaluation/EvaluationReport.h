#pragma once
// The report that closes every end-to-end evaluation run: samples, the comparison with the
// editor's titles, match rate and coverage, the time-scale check, strict (position-aware)
// metrics, the one-to-one and per-clip evaluations with the optional embedding-pair dump, the
// loose metrics, the summary lines and the result record.
#include "evaluation/EndToEndResult.h"
#include "evaluation/HumanTitle.h"
#include "model/Caption.h"
#include "model/MatchResult.h"
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class EvaluationLog;

class EvaluationReport {
public:
    struct Inputs {
        QList<HumanTitle> titles;        // dialogue titles, positions on the captions' timeline
        double titleFps = 24.0;          // the rate detected for the titles document
        QList<DialogueKeyword> lines;    // script lines in scope
        QList<Caption> captions;
        QList<MatchResult> results;
        QStringList details;             // the run's summary lines so far
        std::optional<QString> dumpPath; // write the embedding-pair dump here
    };

    // Logs the report and returns the result record.
    static EndToEndResult run(const Inputs& inputs, const EvaluationLog& log);

    // "<private temporary folder>/qxr_emb_pairs_<test folder, '/' as '_'>.tsv".
    static QString dumpPathFor(const QString& testFolder);
    // Whether QXR_DUMP_EMB_PAIRS is exactly "1".
    static bool dumpEnabled();
};

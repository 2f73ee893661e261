#pragma once
// The language-model stages of the end-to-end evaluation, run after matching and before the
// metrics: the per-keyword check of uncertain placements, the one-request scene check and the
// timeline-order alignment by the on-device model. Each stage removes the caption matches its
// model rejects from the run's results; a rejection is keyed by (line id, caption text), so it
// removes every caption of that line with that text, in whatever take it lies.
#include "evaluation/EndToEndOptions.h"
#include "model/MatchResult.h"
#include "model/keywords/DialogueKeyword.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class EvaluationLog;
class FoundationLLMClient;
class OllamaClient;

class VerificationStages {
public:
    // Captions at or above this similarity count as sure.
    static constexpr double kUncertainBelow = 0.8;

    // The run's working data the stages read and change.
    struct Run {
        const QList<DialogueKeyword>& lines;
        QList<MatchResult>& results;
        QStringList& details;
        const EvaluationLog& log;
    };

    // The details line of a stage that was switched on and did not run:
    // "NOT RUN: <stage> — <reason>".
    static QString notRunLine(const QString& stage, const QString& reason);

    // Removes from every result each caption match whose key (result's line id, caption text) is
    // in keys; the other fields of a result stay, also when no match remains. The number removed.
    static int removeRejected(QList<MatchResult>& results, const QSet<QString>& keys);

    // The per-keyword check of the results with a caption below kUncertainBelow.
    static void runPerKeyword(const EndToEndOptions& options, Run run, OllamaClient& server,
                              FoundationLLMClient& onDevice);
    // Every caption match of the scene judged in one request. False when the request failed or
    // the model did not answer (nothing was applied and the run goes on).
    static bool runHolistic(const EndToEndOptions& options, Run run, OllamaClient& server,
                            FoundationLLMClient& onDevice);
    // The on-device model walks the captions in timeline order; says it did not run when the
    // model is unavailable.
    static void runSequence(const EndToEndOptions& options, Run run, double captionFps, FoundationLLMClient& onDevice);

    // All three in their order, each when switched on.
    static void runAll(const EndToEndOptions& options, Run run, double captionFps);

private:
    static void activate(OllamaClient& server, const QString& modelName, int maxTokens);
};

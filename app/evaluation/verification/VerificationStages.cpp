#include "evaluation/verification/VerificationStages.h"

#include "core/TaskWaiter.h"
#include "core/ValueFormatter.h"
#include "evaluation/EvaluationLog.h"
#include "evaluation/EvaluationScope.h"
#include "llm/FoundationLLMClient.h"
#include "llm/LLMVerifier.h"
#include "llm/OllamaClient.h"

#include <QElapsedTimer>
#include <QHash>

namespace {

// Compared with options.llmBackendName; this value selects the on-device model instead of the
// Ollama server.
const QString kFoundation = QStringLiteral("foundation");

QString seconds(const QElapsedTimer& timer)
{
    // Milliseconds to seconds with one decimal, e.g. 2345 ms becomes 2.345, printed with one
    // decimal.
    return ValueFormatter::fixed(static_cast<double>(timer.elapsed()) / 1000.0, 1);
}

// The lines in number order, 1-based positions by id.
// A stage that was asked for and did not run says so in the log and in the run's details, which
// the result summary and its baseline carry.
void notRun(VerificationStages::Run& run, const QString& logLine, const QString& stage, const QString& reason)
{
    // Every skipped stage both logs and appends a "NOT RUN" details line, so the summary can tell
    // a skipped stage from a stage that rejected nothing.
    run.log.log(logLine);
    run.details.append(VerificationStages::notRunLine(stage, reason));
}

QHash<QUuid, int> positionsById(const QList<DialogueKeyword>& sorted)
{
    QHash<QUuid, int> positions;
    for (int i = 0; i < sorted.size(); ++i)
        positions.insert(sorted[i].id, i + 1);
    return positions;
}

QList<FoundationLLMClient::ScriptKeywordRef> scriptRefs(const QList<DialogueKeyword>& sorted)
{
    QList<FoundationLLMClient::ScriptKeywordRef> refs;
    for (int i = 0; i < sorted.size(); ++i)
        refs.append({ i + 1, sorted[i].character, sorted[i].dialogue });
    return refs;
}

}

int VerificationStages::removeRejected(QList<MatchResult>& results, const QSet<QString>& keys)
{
    int removed = 0;
    // An empty key set removes nothing and skips the walk over the results.
    if (keys.isEmpty())
        return removed;
    for (MatchResult& result : results) {
        const qsizetype before = result.matches.size();
        result.matches.removeIf([&](const CaptionMatch& match) {
            // The key uses the result's own line id, so the same caption text under another line
            // stays. Two matches with the same text under one line are both removed.
            return keys.contains(EvaluationScope::verificationKey(result.keywordId, match.caption.text));
        });
        // Counts the actual removals, which can exceed the number of keys.
        removed += static_cast<int>(before - result.matches.size());
    }
    return removed;
}

QString VerificationStages::notRunLine(const QString& stage, const QString& reason)
{
    return QStringLiteral("NOT RUN: ") + stage + QStringLiteral(" \u2014 ") + reason;
}

void VerificationStages::activate(OllamaClient& server, const QString& modelName, int maxTokens)
{
    // Per-keyword checks pass 2000 tokens and the holistic check passes 4000. The config stays
    // enabled on the shared client afterwards.
    server.config.enabled = true;
    server.config.useForVerification = true;
    server.config.modelName = modelName;
    server.config.maxTokens = maxTokens;
}

void VerificationStages::runPerKeyword(const EndToEndOptions& options, Run run, OllamaClient& server,
                                       FoundationLLMClient& onDevice)
{
    if (!options.useLLMVerification)
        return;
    activate(server, options.llmModelName, 2000);
    run.log.log(QStringLiteral("[LLM] Activating Ollama verifier with model: ") + options.llmModelName);
    TaskWaiter::wait(server.checkStatus());
    const QString stage = QStringLiteral("LLM verification");
    // isAvailable is read after the awaited status probe. This gate also applies when the
    // foundation backend is chosen.
    if (!server.isAvailable()) {
        notRun(run, QStringLiteral("[LLM] Ollama not available, skipping verification"), stage,
               QStringLiteral("Ollama not available"));
        return;
    }
    const QList<DialogueKeyword> sorted = EvaluationScope::linesByNumber(run.lines);
    QList<LLMVerifier::KeywordVerificationInput> inputs;
    for (const MatchResult& result : run.results) {
        // Only results holding a caption below kUncertainBelow yield an input, so sure placements
        // are never sent.
        if (auto input = EvaluationScope::verificationInput(result, run.lines, sorted, kUncertainBelow))
            inputs.append(*input);
    }
    if (inputs.isEmpty()) {
        run.log.log(QStringLiteral("[LLM] No uncertain matches to verify (all >= 0.8)"));
        return;
    }
    qsizetype captionCount = 0;
    for (const auto& input : inputs)
        captionCount += input.captionTexts.size();
    run.log.log(QStringLiteral("[LLM] Verifying %1 matches across %2 keywords... (backend: %3)")
                    .arg(captionCount).arg(inputs.size()).arg(options.llmBackendName));
    QElapsedTimer timer;
    timer.start();
    QSet<QString> rejected;
    const bool session = options.llmBackendName == kFoundation;
    // With the foundation backend, the on-device model must be available as well; otherwise the
    // stage is reported as not run and nothing is removed.
    if (session && !onDevice.isAvailable()) {
        notRun(run, QStringLiteral("[LLM] On-device model not available, skipping verification"), stage,
               QStringLiteral("on-device model not available"));
        return;
    }
    if (session) {
        const QHash<QUuid, int> positions = positionsById(sorted);
        QList<FoundationLLMClient::KeywordCandidates> candidates;
        for (const auto& input : inputs) {
            // Keywords without a position are left out, so verdicts index by the candidates list,
            // not by inputs.
            if (positions.contains(input.keywordId))
                candidates.append({ positions.value(input.keywordId), input.captionTexts });
        }
        const QList<QList<bool>> verdicts =
            TaskWaiter::wait(onDevice.verifyAllPerKeywordWithSession(scriptRefs(sorted), candidates));
        // Iteration stops at the shorter list. A caption without a verdict is kept, and a position
        // outside 1..sorted.size() is ignored.
        for (qsizetype i = 0; i < candidates.size() && i < verdicts.size(); ++i) {
            const int position = candidates[i].keywordIdx;
            if (position < 1 || position > sorted.size())
                continue;
            const QUuid id = sorted[position - 1].id;
            for (qsizetype j = 0; j < candidates[i].captions.size() && j < verdicts[i].size(); ++j) {
                if (!verdicts[i][j])
                    rejected.insert(EvaluationScope::verificationKey(id, candidates[i].captions[j]));
            }
        }
    } else {
        QList<LLMVerifier::VerificationResult> verdicts;
        try {
            verdicts = TaskWaiter::wait(
                LLMVerifier::shared().verifyAllPerKeyword(inputs, options.llmPromptStyle, &server));
        } catch (const std::exception& error) {
            notRun(run, QStringLiteral("[LLM] Verification failed: ") + QString::fromUtf8(error.what()), stage,
                   QString::fromUtf8(error.what()));
            return;
        }
        // An empty verdict list is reported as not run rather than as zero rejections.
        if (verdicts.isEmpty()) {
            // Every request failed: no caption was judged, so nothing was verified.
            notRun(run, QStringLiteral("[LLM] The model answered no request, verification did not run"), stage,
                   QStringLiteral("the model answered no request"));
            return;
        }
        for (const auto& verdict : verdicts) {
            // Only an explicit non-match rejects a caption; everything else stays.
            if (!verdict.isMatch)
                rejected.insert(EvaluationScope::verificationKey(verdict.keywordId, verdict.captionText));
        }
    }
    removeRejected(run.results, rejected);
    const QString elapsed = seconds(timer);
    if (session) {
        // This logs the number of distinct rejected keys, not the number of matches removed, which
        // can be larger.
        run.log.log(QStringLiteral("[LLM-Foundation-Session] rejected %1 matches in %2s").arg(rejected.size()).arg(elapsed));
        run.details.append(QStringLiteral("Foundation-Session rejected: %1 matches in %2s").arg(rejected.size()).arg(elapsed));
    } else {
        run.log.log(QStringLiteral("[LLM] Verifier rejected %1 matches in %2s").arg(rejected.size()).arg(elapsed));
        run.details.append(QStringLiteral("LLM rejected: %1 matches in %2s").arg(rejected.size()).arg(elapsed));
    }
}

bool VerificationStages::runHolistic(const EndToEndOptions& options, Run run, OllamaClient& server,
                                     FoundationLLMClient& onDevice)
{
    // True also when the stage is off, the server is unavailable or there is nothing to check.
    // False only when the request threw or got no answer, and in both cases nothing is removed.
    if (!options.useLLMHolistic)
        return true;
    activate(server, options.llmModelName, 4000);
    run.log.log(QStringLiteral("[LLM-Holistic] Activating Ollama with model: ") + options.llmModelName);
    TaskWaiter::wait(server.checkStatus());
    const QString stage = QStringLiteral("Holistic check");
    if (!server.isAvailable()) {
        notRun(run, QStringLiteral("[LLM-Holistic] Ollama not available"), stage, QStringLiteral("Ollama not available"));
        return true;
    }
    const QList<DialogueKeyword> sorted = EvaluationScope::linesByNumber(run.lines);
    const QHash<QUuid, int> positions = positionsById(sorted);
    LLMVerifier::HolisticInput input;
    // Same numbering as scriptRefs, so each candidate's keyword position refers to a line here.
    for (int i = 0; i < sorted.size(); ++i)
        input.keywords.append({ i + 1, sorted[i].character, sorted[i].dialogue });
    QStringList origins; // keys, parallel to the candidates
    for (const MatchResult& result : run.results) {
        if (!positions.contains(result.keywordId))
            continue;
        for (const CaptionMatch& match : result.matches) {
            // Unlike the per-keyword stage, every match is sent, sure ones included, together with
            // its similarity.
            input.candidates.append({ match.caption.text, positions.value(result.keywordId), match.similarity });
            origins.append(EvaluationScope::verificationKey(result.keywordId, match.caption.text));
        }
    }
    if (input.candidates.isEmpty()) {
        run.log.log(QStringLiteral("[LLM-Holistic] No candidates to verify"));
        return true;
    }
    const qsizetype candidateCount = input.candidates.size();
    run.log.log(QStringLiteral("[LLM-Holistic] One-shot scene verify: %1 candidates across %2 keywords")
                    .arg(candidateCount).arg(sorted.size()));
    QElapsedTimer timer;
    timer.start();
    // The backend is picked by name alone. Even when the on-device model is chosen, the Ollama
    // availability gate above must still have passed.
    LLMBackend* backend = options.llmBackendName == kFoundation ? static_cast<LLMBackend*>(&onDevice)
                                                                 : static_cast<LLMBackend*>(&server);
    QList<bool> keep;
    bool answered = false;
    try {
        // answered is set through the pointer and tells a real reply apart from a default keep
        // list.
        keep = TaskWaiter::wait(LLMVerifier::shared().holisticSceneVerify(input, options.llmPromptStyle, backend, &answered));
    } catch (const std::exception& error) {
        notRun(run, QStringLiteral("[LLM-Holistic] Check failed: ") + QString::fromUtf8(error.what()), stage,
               QString::fromUtf8(error.what()));
        return false;
    }
    if (!answered) {
        // Keeping every candidate without a reply is no verdict.
        notRun(run, QStringLiteral("[LLM-Holistic] The model did not answer, the check did not run"), stage,
               QStringLiteral("the model did not answer"));
        return false;
    }
    QSet<QString> rejected;
    // keep is read in parallel with origins. Entries beyond either list's length are ignored, so
    // unjudged candidates are kept.
    for (qsizetype i = 0; i < keep.size() && i < origins.size(); ++i) {
        if (!keep[i])
            rejected.insert(origins[i]);
    }
    // removed counts matches actually deleted, while candidateCount counts every candidate sent.
    const int removed = removeRejected(run.results, rejected);
    const QString elapsed = seconds(timer);
    run.log.log(QStringLiteral("[LLM-Holistic] Rejected %1 of %2 matches in %3s").arg(removed).arg(candidateCount).arg(elapsed));
    run.details.append(QStringLiteral("Holistic rejected: %1/%2 in %3s").arg(removed).arg(candidateCount).arg(elapsed));
    return true;
}

void VerificationStages::runSequence(const EndToEndOptions& options, Run run, double captionFps,
                                     FoundationLLMClient& onDevice)
{
    if (!options.useLLMSequence)
        return;
    // Unlike the other two stages, this one needs no Ollama server.
    if (!onDevice.isAvailable()) {
        notRun(run, QStringLiteral("[LLM-Sequence] On-device model not available, alignment did not run"),
               QStringLiteral("Sequence alignment"), QStringLiteral("on-device model not available"));
        return;
    }
    const QList<DialogueKeyword> sorted = EvaluationScope::linesByNumber(run.lines);
    const QHash<QUuid, int> positions = positionsById(sorted);
    QList<FoundationLLMClient::AlignCandidate> candidates;
    QStringList origins;
    for (const MatchResult& result : run.results) {
        if (!positions.contains(result.keywordId))
            continue;
        for (const CaptionMatch& match : result.matches) {
            // Each candidate carries the caption's start time, so the model can walk the captions
            // in timeline order with captionFps.
            candidates.append({ match.caption.text, match.caption.startTime, positions.value(result.keywordId), match.similarity });
            origins.append(EvaluationScope::verificationKey(result.keywordId, match.caption.text));
        }
    }
    // With no candidates the stage ends without a log or details line.
    if (candidates.isEmpty())
        return;
    run.log.log(QStringLiteral("[LLM-Sequence] Aligning %1 candidates in timeline order...").arg(candidates.size()));
    QElapsedTimer timer;
    timer.start();
    const QList<bool> keep = TaskWaiter::wait(
        onDevice.sequentialTakeAlignmentVerify(scriptRefs(sorted), candidates, captionFps, 30.0, 40, false));
    QSet<QString> rejected;
    for (qsizetype i = 0; i < keep.size() && i < origins.size(); ++i) {
        if (!keep[i])
            rejected.insert(origins[i]);
    }
    removeRejected(run.results, rejected);
    const QString elapsed = seconds(timer);
    run.log.log(QStringLiteral("[LLM-Sequence] rejected %1/%2 in %3s").arg(rejected.size()).arg(candidates.size()).arg(elapsed));
    run.details.append(QStringLiteral("Sequence-align rejected: %1/%2 in %3s").arg(rejected.size()).arg(candidates.size()).arg(elapsed));
}

void VerificationStages::runAll(const EndToEndOptions& options, Run run, double captionFps)
{
    // The holistic stage's result is not used here. The order matters because each stage sees the
    // results left by the ones before.
    runPerKeyword(options, run, OllamaClient::shared(), FoundationLLMClient::shared());
    runHolistic(options, run, OllamaClient::shared(), FoundationLLMClient::shared());
    runSequence(options, run, captionFps, FoundationLLMClient::shared());
}

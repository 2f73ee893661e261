// The evaluation runner of the command line: the batch evaluation, the event-direct evaluation,
// the word-boost gate and the end-to-end mode with its options banner, result summary and
// optional baseline file.
#include "cli/CLIAdapter.h"

#include "core/AppPaths.h"
#include "core/Log.h"
#include "core/ValueFormatter.h"
#include "evaluation/EndToEndResult.h"
#include "evaluation/EvaluationLog.h"
#include "evaluation/MatchingEngineTest.h"
#include "evaluation/eventeval/EventDirectEvaluation.h"
#include "evaluation/eventeval/WordBoostGate.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>

// Maps a --llm-prompt word to a style by exact, case-sensitive comparison. Any word not listed,
// including the default "multitake" and any typo, gives multiTakeFrame.
LLMVerifier::PromptStyle CLIAdapter::promptStyleFromWord(const QString& word)
{
    using Style = LLMVerifier::PromptStyle;
    if (word == QStringLiteral("aggressive"))
        return Style::aggressiveCrossKeyword;
    if (word == QStringLiteral("lenient"))
        return Style::lenientContent;
    if (word == QStringLiteral("balanced"))
        return Style::balancedTakeAware;
    if (word == QStringLiteral("calibrated"))
        return Style::calibratedCross;
    if (word == QStringLiteral("editor"))
        return Style::editorPerspective;
    if (word == QStringLiteral("fewshot"))
        return Style::fewShotExamples;
    return Style::multiTakeFrame;
}

// Every character other than a letter, a digit, '-', '_' or '.' becomes '_'. For example, the
// label "run 2/a" gives "baseline_run_2_a_" followed by the stamp and ".txt".
QString CLIAdapter::baselineFileName(const QString& label, const QString& stamp)
{
    QString safe;
    for (const QChar c : label)
        safe.append(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.') ? c : QLatin1Char('_'));
    return QStringLiteral("baseline_") + safe + QLatin1Char('_') + stamp + QStringLiteral(".txt");
}

// The lines are joined with newlines. The text starts with an empty line, so it prints after a
// blank line.
QString CLIAdapter::e2eSummary(const QString& label, const EndToEndResult& r)
{
    // A fraction is shown as a percentage with one decimal, so 0.8734 becomes "87.3%".
    auto percent = [](double fraction) { return ValueFormatter::fixed(fraction * 100, 1) + QLatin1Char('%'); };
    // Stages that were asked for and did not run stand in the summary, so a baseline never
    // passes for a run with them.
    QStringList notRun;
    for (const QString& detail : r.details) {
        if (detail.startsWith(QStringLiteral("NOT RUN: ")))
            notRun.append(detail);
    }
    // The not-run lines are spliced in between the counts and the metrics. The seconds value
    // divides the average frame error by 24 whatever the material's rate, so 36 frames shows as
    // 1.50s.
    const QStringList lines = QStringList {
        QString(),
        QStringLiteral("============== RESULT SUMMARY =============="),
        QStringLiteral("Label:             ") + label,
        QStringLiteral("Human titles:      %1").arg(r.humanTitleCount),
        QStringLiteral("App match instances: %1").arg(r.appMatchedCount),
    } + notRun + QStringList {
        QString(),
        QStringLiteral("--- LOOSE METRICS (substring matching) ---"),
        QStringLiteral("Recall:            ") + percent(r.recall),
        QStringLiteral("Precision:         ") + percent(r.precision),
        QStringLiteral("F1:                ") + percent(r.f1),
        QStringLiteral("False Positives:   %1").arg(r.falsePositiveCount),
        QStringLiteral("Pickup Recall:     ") + percent(r.pickupRecall),
        QString(),
        QStringLiteral("--- STRICT METRICS (position-aware ±5s) ---"),
        QStringLiteral("Strict Recall:     ") + percent(r.strictRecall),
        QStringLiteral("Strict Precision:  ") + percent(r.strictPrecision),
        QStringLiteral("Strict F1:         ") + percent(r.strictF1),
        QStringLiteral("Strict TP/FP:      %1 / %2").arg(r.strictTP).arg(r.strictFP),
        QStringLiteral("Strict Avg PosErr: %1 frames (%2s)")
            .arg(ValueFormatter::fixed(r.strictAvgPosErrorFrames, 1), ValueFormatter::fixed(r.strictAvgPosErrorFrames / 24, 2)),
        QStringLiteral("Strict Max PosErr: %1 frames").arg(static_cast<qint64>(r.strictMaxPosErrorFrames)),
        QString(44, QLatin1Char('=')),
    };
    return lines.join(QLatin1Char('\n'));
}

// Modes are chosen by precedence: round trip, then batch test, then event evaluation or word-boost
// gate, then the end-to-end test. The first mode found runs, and flags belonging to later modes
// are ignored.
int CLIAdapter::runE2ETest(const QStringList& args)
{
    // The caption round trip is tested before the evaluation modes.
    if (hasFlag(QStringLiteral("--run-roundtrip"), args))
        return runRoundTrip(args);
    // Hand-offs whose harnesses are not part of this program.
    if (const auto root = positionalArg(QStringLiteral("--run-test-batch"), args)) {
        // Both true arguments are fixed; only --asr-bias comes from the command line.
        const bool evaluated = MatchingEngineTest::shared().runBatchTest(*root, true, true, hasFlag(QStringLiteral("--asr-bias"), args));
        return evaluated ? 0 : 1;
    }
    // The production-path evaluations: status 1 when they ended on an error line.
    const std::optional<QString> eventEval = positionalArg(QStringLiteral("--run-event-eval"), args);
    const std::optional<QString> wordBoost = positionalArg(QStringLiteral("--run-wordboost-gate"), args);
    // When both flags are given, the event evaluation runs and the word-boost gate is ignored.
    if (eventEval || wordBoost) {
        // A missing --titles passes an empty string to either evaluation.
        const QString titles = positionalArg(QStringLiteral("--titles"), args).value_or(QString());
        const std::optional<QString> scene = positionalArg(QStringLiteral("--scene-filter"), args);
        const std::optional<QString> eventName = positionalArg(QStringLiteral("--event-filter"), args);
        const bool reported = eventEval ? EventDirectEvaluation().run(*eventEval, titles, scene, eventName)
                                        : WordBoostGate().run(*wordBoost, titles, scene, eventName);
        return reported ? 0 : 1;
    }

    const QString testType = positionalArg(QStringLiteral("--run-test"), args).value_or(QStringLiteral("e2e"));
    EndToEndOptions options;
    options.testFolder = positionalArg(QStringLiteral("--folder"), args).value_or(MatchingEngineTest::defaultTestFolder());
    const QString label = positionalArg(QStringLiteral("--label"), args).value_or(QStringLiteral("current"));
    const bool saveBaseline = hasFlag(QStringLiteral("--save-baseline"), args);
    options.useLLMVerification = hasFlag(QStringLiteral("--llm"), args);
    options.useLLMGapFilling = hasFlag(QStringLiteral("--llm-gap"), args);
    options.useCTCAlignment = hasFlag(QStringLiteral("--ctc"), args);
    options.useHybridASR = hasFlag(QStringLiteral("--hybrid"), args);
    options.useLLMHolistic = hasFlag(QStringLiteral("--llm-holistic"), args);
    options.useLLMSequence = hasFlag(QStringLiteral("--llm-sequence"), args);
    options.useAudioSanity = hasFlag(QStringLiteral("--audio-sanity"), args);
    options.usePerClip = hasFlag(QStringLiteral("--per-clip"), args);
    options.keywordsFromTitles = hasFlag(QStringLiteral("--keywords-from-titles"), args);
    options.useAsrBias = hasFlag(QStringLiteral("--asr-bias"), args);
    options.llmModelName = positionalArg(QStringLiteral("--llm-model"), args).value_or(QStringLiteral("qwen3.5:9b"));
    options.llmBackendName = positionalArg(QStringLiteral("--llm-backend"), args).value_or(QStringLiteral("ollama"));
    options.llmPromptStyle = promptStyleFromWord(positionalArg(QStringLiteral("--llm-prompt"), args).value_or(QStringLiteral("multitake")));

    // Only "e2e" is accepted, so the default makes a bare invocation valid. All options are parsed
    // before this check.
    if (testType != QStringLiteral("e2e")) {
        printStdout(QStringLiteral("Only --run-test e2e is supported currently."));
        return 1;
    }

    const QString rule(43, QLatin1Char('='));
    auto flagText = [](bool value) { return ValueFormatter::format(value); };
    printStdout(rule);
    printStdout(QStringLiteral("E2E Test: ") + options.testFolder + QStringLiteral("  [label=") + label + QStringLiteral("]"));
    // The banner shows six of the flags. --audio-sanity, --per-clip, --keywords-from-titles,
    // --asr-bias and the prompt style are set but not printed.
    printStdout(QStringLiteral("Options: LLM=%1 Holistic=%2 Sequence=%3 GapFill=%4 CTC=%5 Hybrid=%6 model=%7 backend=%8")
                    .arg(flagText(options.useLLMVerification), flagText(options.useLLMHolistic), flagText(options.useLLMSequence),
                         flagText(options.useLLMGapFilling), flagText(options.useCTCAlignment), flagText(options.useHybridASR),
                         options.llmModelName, options.llmBackendName));
    printStdout(rule);

    const EndToEndResult result = MatchingEngineTest::shared().runEndToEndTest(options);
    const QString summary = e2eSummary(label, result);
    printStdout(summary);

    // The status starts from the test result. A failed baseline write can only turn success into
    // failure, never the reverse.
    bool ok = !result.isFailure();
    if (saveBaseline) {
        const QString folder = AppPaths::privateTempPath(QStringLiteral("QXR_Baselines"));
        // mkpath's result is not checked. If the folder cannot be made, the open below fails and
        // that branch reports the error.
        QDir().mkpath(folder);
        // The stamp has one-second resolution, so two runs with the same label get distinct files
        // unless they save within the same second.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
        const QString path = QDir(folder).filePath(baselineFileName(label, stamp));
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves no partial baseline.
        QSaveFile file(path);
        bool written = file.open(QIODevice::WriteOnly);
        if (written) {
            file.write(summary.toUtf8());
            written = file.commit();
        }
        if (written) {
            printStdout(QStringLiteral("\nBaseline saved: ") + path);
        } else {
            logError(QStringLiteral("Could not write the baseline ") + path + QStringLiteral(": ") + file.errorString());
            ok = false;
        }
    }
    // Printed on every path through the end-to-end mode, including failures.
    printStdout(QStringLiteral("\nFull log: ") + EvaluationLog::endToEndLogPath());
    return ok ? 0 : 1;
}

// Batch evaluation: the end-to-end run once per scene folder below one root, then a per-scene
// table and the aggregate of the one-to-one metrics.
#include "evaluation/MatchingEngineTest.h"

#include "core/Log.h"
#include "core/ValueFormatter.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

bool MatchingEngineTest::runBatchTest(const QString& rootFolder, bool usePerClip, bool keywordsFromTitles,
                                      bool useAsrBias)
{
    printStdout(QStringLiteral("⚠️ [runBatchTest] DEPRECATED autosequence-WAV eval path — understates recall ~10pp."));
    printStdout(QStringLiteral("⚠️ For the REAL production-path number use --run-event-eval (Event-Direct). See runEventDirectEval."));
    klogWarning(QStringLiteral("Batch"), QStringLiteral("⚠️ [runBatchTest] DEPRECATED WAV path — use --run-event-eval for the real number"));

    // resolveBelowRoot keeps the batch inside the training-data root. When it refuses, the error
    // falls back to root + '/' + rootFolder, so the message still shows the folder that was asked
    // for.
    const std::optional<QString> root = resolveBelowRoot(rootFolder);
    if (!root || !QFileInfo(*root).isDir()) {
        printStdout(QStringLiteral("[Batch] ERROR: cannot read ") + root.value_or(m_root + QLatin1Char('/') + rootFolder));
        return false;
    }
    QStringList names;
    // Hidden and system entries are listed too, and then only names that start with a dot are
    // dropped. Plain files stay in the list, so the folder count printed below may include them;
    // the directory check in the loop skips them.
    for (const QString& name : QDir(*root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(QLatin1Char('.')))
            names.append(name);
    }
    // Names sort by character code, so "Scene10" comes before "Scene2". The per-scene table
    // follows this order.
    std::sort(names.begin(), names.end());

    const QString rule(70, QLatin1Char('='));
    printStdout(rule);
    printStdout(QStringLiteral("  BATCH EVAL — %1 scene folders under %2").arg(names.size()).arg(rootFolder));
    printStdout(rule);

    // The counts are summed over scenes and divided only at the end. A scene with many editor
    // positions therefore weighs more than a small one.
    int64_t scenes = 0;
    int64_t tp = 0;
    int64_t fn = 0;
    int64_t fp = 0;
    int64_t trueErrors = 0;
    QStringList perScene;
    // runs counts every scene folder that reached runEndToEndTest, including the skipped ones.
    // failedRuns only feeds the final error message.
    int runs = 0;
    int failedRuns = 0;
    for (const QString& name : names) {
        const QString sceneFolder = QDir(*root).filePath(name);
        if (!QFileInfo(sceneFolder).isDir() || !QFileInfo(sceneFolder).isReadable())
            continue;
        EndToEndOptions options;
        // The run gets the path relative to the training root, in the same form as rootFolder,
        // rather than the resolved sceneFolder.
        options.testFolder = rootFolder + QLatin1Char('/') + name;
        options.usePerClip = usePerClip;
        options.keywordsFromTitles = keywordsFromTitles;
        options.useAsrBias = useAsrBias;
        options.llmPromptStyle = LLMVerifier::PromptStyle::aggressiveCrossKeyword;
        const EndToEndResult result = runEndToEndTest(options);
        ++runs;
        if (result.isFailure())
            ++failedRuns;
        // A run with no editor positions (TP+FN is 0) has nothing to measure recall against. It is
        // listed as SKIP and left out of the sums and out of scenes.
        if (result.bipTP + result.bipFN == 0) {
            perScene.append(QStringLiteral("  %1: SKIP (keine Ground-Truth / 0 Editor-Positionen)").arg(name));
            continue;
        }
        ++scenes;
        tp += result.bipTP;
        fn += result.bipFN;
        fp += result.bipFP;
        trueErrors += result.bipTrueErrors;
        perScene.append(QStringLiteral("  %1: TP=%2 FN=%3 FP=%4 echte-Fehler=%5 R=%6% P=%7%")
                            .arg(name, QString::number(result.bipTP), QString::number(result.bipFN),
                                 QString::number(result.bipFP), QString::number(result.bipTrueErrors),
                                 ValueFormatter::fixed(result.bipRecall * 100, 1),
                                 ValueFormatter::fixed(result.bipPrecision * 100, 1)));
    }

    printStdout(QString());
    printStdout(QStringLiteral("--- PER SCENE ---"));
    for (const QString& line : perScene)
        printStdout(line);

    // Each ratio yields 0 when its denominator is 0. For example, scenes with 9 of 10 and 1 of 10
    // found give 10/20 = 50.0% recall.
    const double recall = tp + fn >= 1 ? 100.0 * tp / (tp + fn) : 0.0;
    const double rawPrecision = tp + fp >= 1 ? 100.0 * tp / (tp + fp) : 0.0;
    // This counts every false positive that is not a true error as correct. For example, tp=40,
    // fp=10 and trueErrors=4 give a raw precision of 80.0% and a real precision of 46/50 = 92.0%.
    const double realPrecision = tp + fp >= 1 ? 100.0 * (tp + fp - trueErrors) / (tp + fp) : 0.0;
    printStdout(QString());
    printStdout(QStringLiteral("--- AGGREGATE (%1 scenes with ground-truth) ---").arg(scenes));
    printStdout(QStringLiteral("  TP=%1 FN=%2 FP=%3  echte-Fehler=%4 (Rest der FP = legit Mehrfach-Treffer)")
                    .arg(tp).arg(fn).arg(fp).arg(trueErrors));
    printStdout(QStringLiteral("  Recall=%1%  Precision(roh)=%2%  Precision(echt, ohne legit-FP)=%3%")
                    .arg(ValueFormatter::fixed(recall, 1), ValueFormatter::fixed(rawPrecision, 1), ValueFormatter::fixed(realPrecision, 1)));
    printStdout(rule);
    // An aggregate over no scene measured nothing: the batch did not do its job.
    if (scenes == 0) {
        printStdout(QStringLiteral("[Batch] ERROR: no scene was evaluated (%1 of %2 scene runs failed)")
                        .arg(failedRuns).arg(runs));
        return false;
    }
    return true;
}

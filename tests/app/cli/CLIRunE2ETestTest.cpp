/*
 * Runs the program's evaluation modes (--run-test e2e, --run-test-batch, --run-event-eval and
 * --run-wordboost-gate) in a throwaway home, and calls the CLIAdapter helpers that format the
 * summary, map prompt words and name baselines directly. Each test builds a Home, seeds scene
 * folders or caches under its tmp folder, starts the program through Home::run and matches its
 * standard output. The expected text pins exact wording, rule widths and counts, so a change to
 * any report line must be made here as well. Runs that evaluate nothing, or whose every stage
 * fails, must exit with status 1.
 */
#include "cli/CLIAdapter.h"

#include "app/evaluation/EvaluationTestSupport.h"
#include "evaluation/EndToEndResult.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace EvaluationTestSupport;

namespace {

// Holds the exit code, or -1 when the process crashed or was killed after the timeout, together
// with standard output; standard error is not captured.
struct ProcessRun {
    int status = -1;
    QString out;
};

// A fresh program home whose private temporary folder holds the training root.
struct Home {
    // Owns the home and is removed along with the Home, so every test starts from an empty folder.
    QTemporaryDir dir;
    QString temp() const { return dir.filePath(u("tmp")); }
    // The tests below seed scenes here and expect error messages to name paths under it, so the
    // program must resolve its training root to this place.
    QString training() const { return temp() + u("/QXR_Training"); }
    Home()
    {
        QDir().mkpath(temp());
        // Makes tmp readable, writable and searchable by its owner only, before any run starts.
        QFile(temp()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ProcessRun run(const QStringList& arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the program at this home; the offscreen platform lets it start without a display.
        environment.insert(u("KESTRUNE_HOME"), dir.path());
        environment.insert(u("QT_QPA_PLATFORM"), u("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KESTRUNE_BINARY), arguments);
        // Waits up to two minutes; a run that takes longer is killed and then reaped, so the
        // QProcess is never destroyed while the program is still running.
        if (!process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
        }
        // A crash or a kill gives -1 instead of an exit code, so status checks fail clearly.
        return { process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                 QString::fromUtf8(process.readAllStandardOutput()) };
    }
};

}

TEST(CLIRunE2ETestTest, EndToEndModePrintsTheReportAndSavesTheSummaryAsBaseline)
{
    Home home;
    ASSERT_TRUE(seedScene(home.training(), home.temp() + u("/QXR_transcript_cache")));
    const ProcessRun run = home.run({ u("--run-test"), u("e2e"), u("--folder"), u("Scene15"), u("--save-baseline"),
                                      u("--label"), u("x") });
    EXPECT_EQ(run.status, 0) << qPrintable(run.out);
    // The report opens with a rule of 43 equals signs, then the folder and label, then every
    // option at its default: all stages off, with model and backend as shown.
    EXPECT_TRUE(run.out.startsWith(QString(43, QLatin1Char('=')) + u("\nE2E Test: Scene15  [label=x]\n"
        "Options: LLM=false Holistic=false Sequence=false GapFill=false CTC=false Hybrid=false model=qwen3.5:9b backend=ollama\n")));
    // 4 of 5 is 0.8, printed as 80.0% with one decimal.
    EXPECT_TRUE(run.out.contains(u("Recall:                  80.0%  (4 / 5)")));
    EXPECT_TRUE(run.out.contains(u("END-TO-END RESULT: 80.0% keywords matched")));

    // The saved path ends in baseline_ and the label, then a date and a six-digit time, then .txt.
    const QRegularExpressionMatch saved = QRegularExpression(u("\nBaseline saved: (.*baseline_x_\\d{4}-\\d\\d-\\d\\d_\\d{6}\\.txt)\n")).match(run.out);
    ASSERT_TRUE(saved.hasMatch()) << qPrintable(run.out);
    QFile baseline(saved.captured(1));
    ASSERT_TRUE(baseline.open(QIODevice::ReadOnly));
    const QString summary = QString::fromUtf8(baseline.readAll());
    EXPECT_TRUE(summary.startsWith(u("\n============== RESULT SUMMARY ==============\nLabel:             x\n")));
    EXPECT_TRUE(summary.contains(u("\nRecall:            80.0%\n")));
    // The same summary is printed to standard output just before the saved-path line, so the file
    // and the console show the same text.
    EXPECT_TRUE(run.out.contains(summary + u("\n\nBaseline saved: ")));
    // Baselines go under this home's private tmp folder.
    EXPECT_TRUE(baseline.fileName().startsWith(home.temp()));
}

TEST(CLIRunE2ETestTest, RefusalsAndFailures)
{
    Home home;
    // Any test type other than e2e is refused with a single line and nothing else.
    const ProcessRun other = home.run({ u("--run-test"), u("unit") });
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.out, u("Only --run-test e2e is supported currently.\n"));

    // With no type word the run still tries the folder, reports it unreadable under the training
    // root and prints a summary with zero human titles.
    const ProcessRun missing = home.run({ u("--run-test"), u("--folder"), u("nowhere") });
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.contains(u("ERROR: Cannot read folder ") + home.training() + u("/nowhere\n")));
    EXPECT_TRUE(missing.out.contains(u("Human titles:      0\n")));
}

TEST(CLIRunE2ETestTest, BatchOnAnEmptyAndAMissingRoot)
{
    Home home;
    // The root holds only a hidden folder, which is not counted as a scene folder, so the batch
    // finds 0.
    QDir().mkpath(home.training() + u("/empty/.hidden"));
    // Nothing evaluated is no pass.
    const ProcessRun empty = home.run({ u("--run-test-batch"), u("empty") });
    EXPECT_EQ(empty.status, 1);
    const QString rule(70, QLatin1Char('='));
    // The whole output is pinned: two deprecation lines, a 70-character rule, an empty per-scene
    // list, zero aggregates and the error that nothing was evaluated.
    EXPECT_EQ(empty.out, u("⚠️ [runBatchTest] DEPRECATED autosequence-WAV eval path — understates recall ~10pp.\n"
                           "⚠️ For the REAL production-path number use --run-event-eval (Event-Direct). See runEventDirectEval.\n")
                  + rule + u("\n  BATCH EVAL — 0 scene folders under empty\n") + rule
                  + u("\n\n--- PER SCENE ---\n\n--- AGGREGATE (0 scenes with ground-truth) ---\n"
                      "  TP=0 FN=0 FP=0  echte-Fehler=0 (Rest der FP = legit Mehrfach-Treffer)\n"
                      "  Recall=0.0%  Precision(roh)=0.0%  Precision(echt, ohne legit-FP)=0.0%\n")
                  + rule + u("\n[Batch] ERROR: no scene was evaluated (0 of 0 scene runs failed)\n"));

    const ProcessRun missing = home.run({ u("--run-test-batch"), u("absent") });
    EXPECT_EQ(missing.status, 1);
    // A root that does not exist ends the batch with a read error naming the full path.
    EXPECT_TRUE(missing.out.endsWith(u("[Batch] ERROR: cannot read ") + home.training() + u("/absent\n")));
}

TEST(CLIRunE2ETestTest, BatchAggregatesTheScenes)
{
    Home home;
    // Seeds Scene15 under day, then adds an empty Scene16 and a loose file beside them.
    ASSERT_TRUE(seedScene(home.training() + u("/day"), home.temp() + u("/QXR_transcript_cache")));
    QDir().mkpath(home.training() + u("/day/Scene16"));
    QFile(home.training() + u("/day/notes.txt")).open(QIODevice::WriteOnly);
    const ProcessRun run = home.run({ u("--run-test-batch"), u("day") });
    // One scene with ground truth is enough for a pass, even though Scene16 is skipped for having
    // no titles.
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.contains(u("  BATCH EVAL — 3 scene folders under day\n")));
    EXPECT_TRUE(run.out.contains(u("\n--- PER SCENE ---\n  Scene15: TP=")));
    EXPECT_TRUE(run.out.contains(u("  Scene16: SKIP (keine Ground-Truth / 0 Editor-Positionen)\n")));
    EXPECT_TRUE(run.out.contains(u("--- AGGREGATE (1 scenes with ground-truth) ---")));
}

TEST(CLIRunE2ETestTest, BatchWhoseEveryRunFailedIsNoPass)
{
    Home home;
    ASSERT_TRUE(seedScene(home.training() + u("/day"), home.temp() + u("/QXR_transcript_cache")));
    QFile titles(home.training() + u("/day/Scene15/Scene15.fcpxmld/Info.fcpxml"));
    // Replaces Scene15's titles document with text that does not parse, so Scene15 has no ground
    // truth either.
    ASSERT_TRUE(titles.open(QIODevice::WriteOnly | QIODevice::Truncate));
    titles.write("not a titles document");
    titles.close();
    QDir().mkpath(home.training() + u("/day/Scene16"));
    const ProcessRun run = home.run({ u("--run-test-batch"), u("day") });
    EXPECT_EQ(run.status, 1) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains(u("  Scene15: SKIP (keine Ground-Truth / 0 Editor-Positionen)\n")));
    EXPECT_TRUE(run.out.contains(u("--- AGGREGATE (0 scenes with ground-truth) ---")));
    // Both scene runs fail, 2 of 2, and with nothing evaluated the batch exits with 1.
    EXPECT_TRUE(run.out.endsWith(u("[Batch] ERROR: no scene was evaluated (2 of 2 scene runs failed)\n"))) << qPrintable(run.out);
}

TEST(CLIRunE2ETestTest, SummaryPromptWordsAndBaselineNames)
{
    EndToEndResult result;
    result.humanTitleCount = 12;
    result.appMatchedCount = 9;
    result.recall = 0.875;
    result.strictAvgPosErrorFrames = 36;
    result.strictMaxPosErrorFrames = 40.9;
    result.strictTP = 7;
    result.strictFP = 2;
    // Splitting on newlines gives 21 lines: the summary starts with an empty line and ends with a
    // rule of 44 equals signs and no trailing newline.
    const QStringList lines = CLIAdapter::e2eSummary(u("base"), result).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[4], u("App match instances: 9"));
    // 0.875 prints as 87.5%.
    EXPECT_EQ(lines[7], u("Recall:            87.5%"));
    EXPECT_EQ(lines[17], u("Strict TP/FP:      7 / 2"));
    // 36 frames shown with one decimal and as 1.50 seconds, which is 36 divided by 24.
    EXPECT_EQ(lines[18], u("Strict Avg PosErr: 36.0 frames (1.50s)"));
    // 40.9 prints as 40: the maximum is cut to a whole number of frames, not rounded.
    EXPECT_EQ(lines[19], u("Strict Max PosErr: 40 frames"));
    EXPECT_EQ(lines[20], QString(44, QLatin1Char('=')));

    using Style = LLMVerifier::PromptStyle;
    // Prompt words match case-sensitively, so balanced and Balanced pick different styles.
    EXPECT_EQ(CLIAdapter::promptStyleFromWord(u("balanced")), Style::balancedTakeAware);
    EXPECT_EQ(CLIAdapter::promptStyleFromWord(u("Balanced")), Style::multiTakeFrame);
    EXPECT_EQ(CLIAdapter::promptStyleFromWord(u("fewshot")), Style::fewShotExamples);
    // Slashes and spaces become underscores while dots stay, so ../../etc/x y turns into
    // .._.._etc_x_y, followed by the stamp and .txt.
    EXPECT_EQ(CLIAdapter::baselineFileName(u("../../etc/x y"), u("2025-03-07_141502")),
              u("baseline_.._.._etc_x_y_2025-03-07_141502.txt"));
}

TEST(CLIRunE2ETestTest, EventDirectEvaluationReportsFromTheSeededCache)
{
    Home home;
    const QString cacheFolder = home.temp() + u("/QXR_eventdirect_cache");
    // The event-direct cache folder sits under tmp; the file seeded in it holds one caption for
    // clip 15-1-1.
    QDir().mkpath(cacheFolder);
    QFile cache(cacheFolder + u("/all_ctx_pocketsphinx.json"));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write(R"({"15-1-1":[{"id":"6F1C1E52-0C39-4C57-9E43-1B1C2A3D4E5F","text":"Wo warst du gestern Abend?","startTime":24,"endTime":96,"clipName":"15-1-1"}]})");
    cache.close();
    const QString titles = fixtureFolder() + u("/Scene15/Scene15.fcpxmld");
    const QString event = QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/synced-clips.fcpxml");
    const ProcessRun run = home.run({ u("--run-event-eval"), event, u("--titles"), titles });
    EXPECT_EQ(run.status, 0) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains(u("=== EVENT-DIRECT EVAL (REAL production path) ===\nevent: ") + event
                                 + u("\nGT-titles: ") + titles + u("  scene: ALL\n"))) << qPrintable(run.out);
    // 7 titles across two clips agree with the per-clip lines checked below: 3 for 15-1-1 and 4
    // for 15-1-2.
    EXPECT_TRUE(run.out.contains(u("GT: 7 editor titles across 2 clips\nDerived 5 unique keywords\n"))) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains(u("Loaded 1 clips from cache (") + cacheFolder + u("/all_ctx_pocketsphinx.json)\n")));
    // Answered from the cache, the run never loads the Parakeet engine; PocketSphinx is the engine
    // it reports.
    EXPECT_FALSE(run.out.contains(u("Parakeet asrManager loaded")));
    EXPECT_TRUE(run.out.contains(u("ASR engine: PocketSphinx (Built-in) (ctx=true)\n")));
    EXPECT_TRUE(run.out.contains(u("Event-Direct: 1 clips, 1 captions (ctx=true)\n")));
    // The per-clip hit counts and percentages may vary, so only the layout and the denominators
    // are matched.
    EXPECT_TRUE(QRegularExpression(u("\n  15-1-1           \\d/3 \\(\\d+%\\)\n  15-1-2           \\d/4 \\(\\d+%\\)\n"
                                     "=== EVENT-DIRECT PER-CLIP RECALL\\+PRECISION \\(REAL path\\) ===\nRecall \\(ohne MOS\\): "))
                    .match(run.out).hasMatch()) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains(u("Precision (lower bound, ohne MOS): ")));

    // Every clip group fails (the sound files are not there): nothing was measured, and
    // nothing is cached.
    QFile::remove(cache.fileName());
    // Without the cache the program has to transcribe, and with no sound files present every clip
    // group fails.
    const ProcessRun failed = home.run({ u("--run-event-eval"), event, u("--titles"), titles });
    EXPECT_EQ(failed.status, 1) << qPrintable(failed.out);
    EXPECT_TRUE(failed.out.contains(u("ERROR: transcription failed for every clip group: "))) << qPrintable(failed.out);
    EXPECT_FALSE(failed.out.contains(u("=== EVENT-DIRECT PER-CLIP RECALL")));
    // The cache folder survives, but a failed run writes no cache file.
    EXPECT_TRUE(QFileInfo(cacheFolder).isDir());
    EXPECT_FALSE(QFile::exists(cache.fileName()));

    // Without titles the run stops after its header.
    const ProcessRun bare = home.run({ u("--run-event-eval"), event });
    EXPECT_EQ(bare.status, 1);
    // Without --titles the run prints its header and stops at the titles read error.
    EXPECT_TRUE(bare.out.endsWith(u("scene: ALL\nERROR: cannot read XML\n"))) << qPrintable(bare.out);
}

TEST(CLIRunE2ETestTest, WordBoostGateStopsAtTheMissingEngine)
{
    Home home;
    const QString titles = fixtureFolder() + u("/Scene15/Scene15.fcpxmld");
    const QString event = QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/synced-clips.fcpxml");
    // Scene filter 15-1 covers both clips, whose titles give 5 unique phrases.
    const ProcessRun run = home.run({ u("--run-wordboost-gate"), event, u("--titles"), titles, u("--scene-filter"), u("15-1") });
    EXPECT_EQ(run.status, 1) << qPrintable(run.out);
    EXPECT_TRUE(run.out.startsWith(u("=== WORD-BOOST GATE (experimental, audit B3) — scene 15-1 ===\n"
                                     "GT phrases: 5 unique (across 2 clips)\nERROR: loadVocabulary "))) << qPrintable(run.out);
    // The vocabulary file is written to tmp before the engine fails to load, so it can be read
    // afterwards.
    QFile vocabulary(home.temp() + u("/qxr_wordboost_vocab.txt"));
    ASSERT_TRUE(vocabulary.open(QIODevice::ReadOnly));
    // Splitting on newlines gives five pieces, the same as the unique phrase count in the header.
    EXPECT_EQ(vocabulary.readAll().split('\n').size(), 5);
}

TEST(CLIRunE2ETestTest, LanguageModelStagesReportAServerThatIsDown)
{
    Home home;
    ASSERT_TRUE(seedScene(home.training(), home.temp() + u("/QXR_transcript_cache")));
    // Set in the test process before run() copies the system environment, so the child inherits
    // it; no server answers at that address, and the variable is unset right after the run so
    // later tests do not see it.
    qputenv("KESTRUNE_LLM_BASE_URL", "http://127.0.0.1:1");
    const ProcessRun run = home.run({ u("--run-test"), u("e2e"), u("--folder"), u("Scene15"), u("--llm"), u("--llm-holistic"),
                                      u("--llm-sequence"), u("--save-baseline"), u("--label"), u("llm") });
    qunsetenv("KESTRUNE_LLM_BASE_URL");
    EXPECT_EQ(run.status, 0) << qPrintable(run.out);
    // Each stage announces itself, reports that its server or on-device model is missing and
    // carries on, so recall stays what it was without them.
    EXPECT_TRUE(run.out.contains(u("[LLM] Activating Ollama verifier with model: qwen3.5:9b\n"
                                   "[LLM] Ollama not available, skipping verification\n"
                                   "[LLM-Holistic] Activating Ollama with model: qwen3.5:9b\n"
                                   "[LLM-Holistic] Ollama not available\n"
                                   "[LLM-Sequence] On-device model not available, alignment did not run\n"))) << qPrintable(run.out);
    EXPECT_TRUE(run.out.contains(u("Recall:                  80.0%  (4 / 5)")));

    // The summary and its baseline name every stage that did not run.
    const QString marks = u("\nNOT RUN: LLM verification — Ollama not available\n"
                            "NOT RUN: Holistic check — Ollama not available\n"
                            "NOT RUN: Sequence alignment — on-device model not available\n\n");
    // Stages that did not run are listed in the printed summary, and the same lines must appear
    // word for word in the saved baseline.
    EXPECT_TRUE(run.out.contains(marks)) << qPrintable(run.out);
    const QRegularExpressionMatch saved = QRegularExpression(u("\nBaseline saved: (.*\\.txt)\n")).match(run.out);
    ASSERT_TRUE(saved.hasMatch()) << qPrintable(run.out);
    QFile baseline(saved.captured(1));
    ASSERT_TRUE(baseline.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(baseline.readAll()).contains(marks));
}

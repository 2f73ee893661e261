/*
 * Runs the built program through runProgramIn for --generate-autosequence and --run-roundtrip,
 * each time with a private home folder under a temporary directory, and checks the exit status and
 * the combined output. Autosequence outputs are linted when xmllint exists and are read back with
 * FCPXMLDocument to find their project. The round-trip comparison helper is also called directly,
 * to pin the wording of each difference.
 */
#include "cli/CLIAdapter.h"
#include "cli/CaptionRoundTripTest.h"
#include "export/AutoSequenceGenerator.h"

#include "../../platform/fcpxml/FCPXMLTestSupport.h"
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CLIGenerateAutosequence, RealExportsGiveValidDocumentsThatReadBack)
{
    QTemporaryDir dir;
    // A project, an event export (no project), and a bundle.
    const QString inputs[] = {
        fcpxmltest::fixturePath(QStringLiteral("real-exports/SyncClip.fcpxml")),
        fcpxmltest::fixturePath(QStringLiteral("real-exports/MulticamMarkers.fcpxml")),
        fcpxmltest::fixturePath(QStringLiteral("Event.fcpxml")),
        fcpxmltest::fixturePath(QStringLiteral("EventBundle.fcpxmld")),
    };
    int n = 0;
    for (const QString& input : inputs) {
        const QString output = dir.filePath(QStringLiteral("out%1.fcpxml").arg(++n));
        // Odd runs (the first and third inputs) add both optional flags and even runs add none, so
        // each flag state is covered by two inputs. The log's removeGaps/fixedTC echo is checked
        // against that.
        const QStringList extra = n % 2 ? QStringList{"--remove-gaps", "--fixed-tc"} : QStringList{};
        const ProgramRun run = runProgramIn(dir.filePath("home"),
                                            QStringList{"--generate-autosequence", input, "--output", output} + extra);
        ASSERT_EQ(run.status, 0) << input.toStdString() << "\n" << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("[CLI] SUCCESS: Autosequence written to ") + output));
        EXPECT_TRUE(run.output.contains(n % 2 ? QStringLiteral("removeGaps=1, fixedTC=1") : QStringLiteral("removeGaps=0, fixedTC=0")));
        const fcpxmltest::XmllintResult lint = fcpxmltest::runXmllint(output);
        // xmllint is optional here; when it is absent, the read-back below is the only check.
        if (lint.available) {
            EXPECT_EQ(lint.exitCode, 0) << input.toStdString() << ": " << lint.output.toStdString();
        }
        const FCPXMLDocument document = FCPXMLDocument::load(output);
        const FCPXMLElement project = AutoSequenceGenerator::findFirstProject(document);
        ASSERT_TRUE(project) << input.toStdString();
        // The generated project's name ends with a space and a check mark.
        EXPECT_TRUE(project.name().value_or(QString()).endsWith(QStringLiteral(" \u2705")));
        EXPECT_FALSE(project.sequence().spine().storyItems().empty());
    }
}

TEST(CLIGenerateAutosequence, RefusesBadInputWithStatusOne)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    QFile source(fcpxmltest::fixturePath(QStringLiteral("real-exports/SyncClip.fcpxml")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    // A frame lasting 100 s gives 0.01 frames per second, which the error reports as 0. The
    // command must stop before writing anything.
    text.replace("frameDuration=\"100/2500s\"", "frameDuration=\"100/1s\"");
    const QString crafted = dir.filePath("slow.fcpxml");
    QFile file(crafted);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    ProgramRun run = runProgramIn(home, {"--generate-autosequence", crafted});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[CLI] ERROR: Autosequence generation failed: Invalid frame rate: 0")))
        << run.output.toStdString();
    // No output file named after the input appears.
    EXPECT_FALSE(QFile::exists(dir.filePath("slow_autosequence.fcpxml")));

    run = runProgramIn(home, {"--generate-autosequence"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[CLI] ERROR: Missing input file. Usage: --generate-autosequence <input.fcpxml>")));
    run = runProgramIn(home, {"--generate-autosequence", dir.filePath("none.fcpxml")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[CLI] ERROR: Input file not found: ")));

    // The input itself as the output: refused, the source stays as it was.
    const QString input = dir.filePath("day.fcpxml");
    ASSERT_TRUE(QFile::copy(fcpxmltest::fixturePath(QStringLiteral("real-exports/SyncClip.fcpxml")), input));
    QFile before(input);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();
    run = runProgramIn(home, {"--generate-autosequence", input, "--output", input});
    EXPECT_EQ(run.status, 1) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("would overwrite an input file"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("SUCCESS")));
    QFile after(input);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
}

TEST(CLIRoundTrip, PassesAtTheDefaultRateAnd24)
{
    QTemporaryDir dir;
    // extra.value(1) is the word after --fps, and it is empty for the first run. In the third run
    // --cli-help stands there and is not taken as a rate, so 25 is expected, as with no flag.
    for (const QStringList& extra : {QStringList{}, QStringList{"--fps", "24"}, QStringList{"--fps", "--cli-help"}}) {
        const ProgramRun run = runProgramIn(dir.filePath("home"), QStringList{"--run-roundtrip"} + extra);
        EXPECT_EQ(run.status, 0) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("RESULT: PASS \u2014 3 captions round-tripped frame-exact, text/speaker 1:1")));
        EXPECT_TRUE(run.output.contains(extra.value(1) == QStringLiteral("24") ? QStringLiteral("(fps=24)") : QStringLiteral("(fps=25)")));
    }
    // The evaluation row (which runs the round trip first) stands before the send-test-feedback row.
    EXPECT_TRUE(CLIAdapter::matchingMode({"app", "--send-test-feedback", "--run-roundtrip"})->flags.contains(
        QStringLiteral("--run-roundtrip")));
    // With both flags, the run still completes the round trip and exits 0.
    const ProgramRun both = runProgramIn(dir.filePath("home"), {"--run-test", "--run-roundtrip"});
    EXPECT_EQ(both.status, 0);
    EXPECT_TRUE(both.output.contains(QStringLiteral("RESULT: PASS")));
    // Given both flags, the autosequence row matches ahead of the round-trip row.
    EXPECT_EQ(CLIAdapter::matchingMode({"app", "--run-roundtrip", "--generate-autosequence"})->flags.front(),
              QStringLiteral("--generate-autosequence"));
}

TEST(CLIRoundTrip, ComparisonNamesEveryDifference)
{
    QList<Caption> parsed = CaptionRoundTripTest::fixture();
    // Dropping the last caption leaves two, yet indices 0 and 1 are still compared. The count line
    // comes first, then one line per differing field, with end times printed in frames with an f
    // suffix.
    parsed.removeLast();
    parsed[0].text = QStringLiteral("Hello, world!");
    parsed[1].endTime = 251;
    EXPECT_EQ(CaptionRoundTripTest::compare(parsed, CaptionRoundTripTest::fixture()),
              (QStringList{"caption count: got 2, expected 3", "[0] text: got 'Hello, world!', expected '[ALICE] Hello, world!'",
                           "[1] end: got 251f, expected 250f"}));
    // Canonically equivalent texts are equal: "ä" as one character or as "a" + combining diaeresis.
    QList<Caption> decomposed = CaptionRoundTripTest::fixture();
    decomposed[1].text = decomposed[1].text.normalized(QString::NormalizationForm_D);
    EXPECT_TRUE(CaptionRoundTripTest::compare(decomposed, CaptionRoundTripTest::fixture()).isEmpty());
}

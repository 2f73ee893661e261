/*
 * Unit tests for CLIAdapter's argument readers, mode matching, output writing, data-file lookup,
 * output-path derivation and help text, and for KestruneProApp::harnessArguments. Most tests call
 * these functions directly. The help test also launches the built binary named by KESTRUNE_BINARY
 * and compares its stdout with helpText().
 */
#include "cli/CLIAdapter.h"
#include "KestruneProApp.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
const QString kFlag = QStringLiteral("--parse-script");
}

TEST(CLIAdapterArguments, PositionalAndOptionRule)
{
    // first is the argument expected right after the flag and second the one after that, with
    // nullopt where an argument is absent or rejected.
    struct Case { QStringList args; std::optional<QString> first; std::optional<QString> second; };
    // The cases show that arguments starting with "--" are rejected while single-dash ones such as
    // "-5" are accepted, and that a rejected first argument does not stop the second from being
    // read ("--output", "x").
    const std::vector<Case> cases = {
        { { "app", kFlag, "a.pdf", "b" }, "a.pdf", "b" },
        { { "app", kFlag }, std::nullopt, std::nullopt },
        { { "app", kFlag, "--output", "x" }, std::nullopt, "x" },
        { { "app", "a.pdf" }, std::nullopt, std::nullopt },
        { { "app", kFlag, "-5", "--z" }, "-5", std::nullopt },
        // Only the first occurrence of a flag counts.
        { { "app", kFlag, "one", kFlag, "two" }, "one", std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CLIAdapter::positionalArg(kFlag, c.args), c.first) << c.args.join(' ').toStdString();
        // argValue is expected to agree with positionalArg in every case.
        EXPECT_EQ(CLIAdapter::argValue(kFlag, c.args), c.first);
        EXPECT_EQ(CLIAdapter::secondPositionalArg(kFlag, c.args), c.second);
    }
}

TEST(CLIAdapterArguments, ExactFlagMatchOnly)
{
    // Only the exact, case-sensitive "--cli-help" matches, and it may stand after other arguments,
    // as the last call shows.
    EXPECT_EQ(CLIAdapter::matchingMode({ "app", "--run-tests" }), nullptr);
    EXPECT_EQ(CLIAdapter::matchingMode({ "app", "--cli-help=1" }), nullptr);
    EXPECT_EQ(CLIAdapter::matchingMode({ "app", "--CLI-HELP" }), nullptr);
    EXPECT_NE(CLIAdapter::matchingMode({ "app", "x", "--cli-help" }), nullptr);
}

TEST(CLIAdapterOutput, WritesAtomicallyAndReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.json");
    ASSERT_TRUE(CLIAdapter::writeOutput("{}", path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("{}"));
    // The folder under /proc cannot be created, so the write must fail and answer false.
    EXPECT_FALSE(CLIAdapter::writeOutput("{}", QStringLiteral("/proc/no-such-folder/out.json")));
}

TEST(CLIAdapterOutput, FindDataFilePrefersFolder)
{
    QTemporaryDir dir;
    EXPECT_EQ(CLIAdapter::findDataFile("match_results.json", dir.path()), std::nullopt);
    QFile f(dir.filePath("match_results.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(CLIAdapter::findDataFile("match_results.json", dir.path()), dir.filePath("match_results.json"));
}

TEST(CLIAdapterOutput, DerivedOutputNeverEqualsInput)
{
    EXPECT_EQ(CLIAdapter::derivedOutputPath("/a/b.fcpxml", ".fcpxml", "_autosequence.fcpxml"),
              QStringLiteral("/a/b_autosequence.fcpxml"));
    // For an input without the expected suffix only inequality with the input is checked, not the
    // exact result.
    EXPECT_NE(CLIAdapter::derivedOutputPath("/a/b.xml", ".fcpxml", "_autosequence.fcpxml"),
              QStringLiteral("/a/b.xml"));
}

TEST(CLIHelp, PrintsTheUsageTextAndExitsZero)
{
    const QString help = CLIAdapter::helpText();
    // The help text is expected to have exactly 42 lines with no trailing newline; the binary
    // prints it followed by one newline.
    EXPECT_EQ(help.split('\n').size(), 42);
    EXPECT_FALSE(help.endsWith('\n'));

    QProcess process;
    process.start(QStringLiteral(KESTRUNE_BINARY), { QStringLiteral("--cli-help") });
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), help + '\n');
}

TEST(SelfCheckDispatch, ArgumentsAreReadVerbatimByPosition)
{
    KestruneProApp::SelfCheck check { QStringLiteral("--dump-x"), KestruneProApp::HarnessKind::Asynchronous,
                                      QStringLiteral("dump-x"), nullptr };
    // With nothing after the flag, eventPath is empty, eventFilter unset, and outputDir ends in
    // the check's "dump-x" name.
    auto a = KestruneProApp::harnessArguments(check, { "app", "--dump-x" });
    EXPECT_EQ(a.eventPath, QString());
    EXPECT_EQ(a.eventFilter, std::nullopt);
    EXPECT_TRUE(a.outputDir.endsWith(QStringLiteral("/dump-x")));
    // The arguments after the flag are taken by position even when they look like options.
    a = KestruneProApp::harnessArguments(check, { "app", "--dump-x", "--other", "f" });
    EXPECT_EQ(a.eventPath, QStringLiteral("--other"));
    EXPECT_EQ(a.eventFilter, QStringLiteral("f"));
}

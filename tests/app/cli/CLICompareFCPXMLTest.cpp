/*
 * Exercises the --compare-fcpxml command and the text helpers behind it, plus the audio-disabling
 * rewrite of spine XML. Most tests write FCPXML into a temporary folder and call
 * CLIAdapter::runCompareFCPXML in-process through compare(). They then check the exit status
 * together with the captured standard output, which holds the report, and standard error, which
 * holds the [CLI] log lines. One test runs the built binary instead, to see the same status reach
 * the process exit code, and it is skipped when the binary is absent. The report is checked whole
 * for one pair of documents and by fragments elsewhere.
 */
#include "cli/CLIAdapter.h"

#include "fcpxml/FCPXMLDocument.h"
#include "platform/fcpxml/FCPXMLTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Eighty equals signs. The report opens and closes with this rule around its title, so a test can
// tell whether the header was printed by checking whether standard output starts with it.
const QString kRule = QString(80, QLatin1Char('='));

// Creates or truncates the file under dir and returns its full path, for use as a command
// argument.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

// Result of one in-process run. The status stays -1 until the command returns its 0 or 1.
struct CompareRun {
    int status = -1;
    QString out;
    QString err;
};

// Both captures must be started before the call and read after it; reading a capture ends it.
// Anything the command prints during the run therefore lands in out and err rather than in the
// test log.
CompareRun compare(const QStringList& args)
{
    CompareRun run;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run.status = CLIAdapter::runCompareFCPXML(args);
    run.out = QString::fromStdString(testing::internal::GetCapturedStdout());
    run.err = QString::fromStdString(testing::internal::GetCapturedStderr());
    return run;
}

// First document: five resources the report counts (a format, two assets and two media) plus a
// locator it skips. It has two events under a library: the first holds a project of two gaps and
// an unnamed project, and the second is unnamed and empty.
const QByteArray kDoc1 = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11">
    <resources>
        <format id="r1" frameDuration="1/25s"/>
        <asset id="r2" name="Clip A" start="0s" duration="10s"/>
        <media id="r3" name="Multi" uid="U1"><multicam/></media>
        <locator id="r9" url="file:///x"/>
        <media id="r4" name="Old" uid="U4"/>
        <asset id="r5" name="Only here" duration="1s"/>
    </resources>
    <library>
        <event name="Day 1">
            <project name="Cut"><sequence duration="1s"><spine><gap duration="1s"/><gap duration="1s"/></spine></sequence></project>
            <project><sequence duration="1s"><spine/></sequence></project>
        </event>
        <event/>
    </library>
</fcpxml>
)";

// Second document: r1 is an effect rather than a format, r3 appears twice with different content,
// r6 is new, and r4 and r5 are gone. Its only event sits directly under fcpxml and holds a clip
// but no project.
const QByteArray kDoc2 = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE fcpxml>
<fcpxml version="1.11">
    <resources>
        <effect id="r1" name="An effect" uid="e"/>
        <asset id="r2" name="Clip A" start="0s" duration="10s"/>
        <media id="r3" name="Multi" uid="U2"><multicam/></media>
        <media id="r3" name="Multi again" uid="U3"><multicam></multicam></media>
        <media id="r6" name="New"/>
    </resources>
    <event name="Top"><asset-clip ref="r2" duration="1s"/></event>
</fcpxml>
)";

TEST(CLICompareFCPXMLTest, PrintsTheFullReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = writeFile(dir, QStringLiteral("a.fcpxml"), kDoc1);
    const QString b = writeFile(dir, QStringLiteral("b.fcpxml"), kDoc2);
    // A leading program name before the flag is accepted here; IdenticalFilesMatchEverywhere
    // passes the flag first.
    const CompareRun run = compare({ QStringLiteral("kestrune-pro"), QStringLiteral("--compare-fcpxml"), a, b });
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("[CLI] === Compare FCPXML ===")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("[CLI] File 1: ") + a));

    // Full text of each r3 element as written in the documents. The report's [N chars] counts the
    // whole element, so the expected lengths are taken from these strings.
    const QString media3 = QStringLiteral("<media id=\"r3\" name=\"Multi\" uid=\"U1\"><multicam/></media>");
    const QString media3a = QStringLiteral("<media id=\"r3\" name=\"Multi again\" uid=\"U3\"><multicam></multicam></media>");
    // Traced: File 2 lists five resources because the duplicate r3 is counted twice. r1 matches by
    // id although its kind changed from format to effect, so only r4, r5 and r6 are one-sided. In
    // the <media> section, File 2's r3 line shows the later duplicate, and the three differences
    // are r3 changed, r4 removed and r6 added. A one-sided media element with no uid prints (no
    // uid).
    const QStringList expected = {
        kRule, QStringLiteral("  FCPXML Comparison Report"), kRule, QString(),
        QStringLiteral("File 1: ") + a, QStringLiteral("  Size: %1 bytes").arg(kDoc1.size()),
        QStringLiteral("File 2: ") + b, QStringLiteral("  Size: %1 bytes").arg(kDoc2.size()), QString(),
        QStringLiteral("--- Resource Comparison ---"), QString(),
        QStringLiteral("File 1: 5 resources"), QStringLiteral("File 2: 5 resources"), QString(),
        QStringLiteral("  Resources ONLY in File 1 (2):"),
        QStringLiteral("    - r4: media (Old)"),
        QStringLiteral("    - r5: asset (Only here)"), QString(),
        QStringLiteral("  Resources ONLY in File 2 (1):"),
        QStringLiteral("    - r6: media (New)"), QString(),
        QStringLiteral("--- Event / Project Structure ---"), QString(),
        QStringLiteral("File 1: 2 event(s)"),
        QStringLiteral("  Event 'Day 1': 2 project(s)"),
        QStringLiteral("    Project 'Cut': 2 spine items"),
        QStringLiteral("    Project '(unnamed)': 0 spine items"),
        QStringLiteral("  Event '(unnamed)': 0 project(s)"),
        QStringLiteral("File 2: 1 event(s)"),
        QStringLiteral("  Event 'Top': 0 project(s)"), QString(),
        QStringLiteral("--- Raw <media> Element Comparison ---"), QString(),
        QStringLiteral("File 1: 2 <media> element(s)"),
        QStringLiteral("File 2: 3 <media> element(s)"), QString(),
        QStringLiteral("  [~] <media id=\"r3\"> DIFFERS:"),
        QStringLiteral("      File 1: name=\"Multi\" uid=\"U1\" [%1 chars]").arg(media3.size()),
        QStringLiteral("      File 2: name=\"Multi again\" uid=\"U3\" [%1 chars]").arg(media3a.size()),
        QStringLiteral("  [-] <media id=\"r4\"> ONLY in File 1"),
        QStringLiteral("      name=\"Old\" uid=\"U4\""),
        QStringLiteral("  [+] <media id=\"r6\"> ONLY in File 2"),
        QStringLiteral("      name=\"New\" uid=\"(no uid)\""), QString(),
        QStringLiteral("  Total differences: 3"), QString(),
        kRule, QStringLiteral("  Comparison Complete"), kRule,
    };
    // Compared as one string, so any extra, missing or reordered line fails. The report ends with
    // a newline after the closing rule.
    EXPECT_EQ(run.out.toStdString(), (expected.join(QLatin1Char('\n')) + QLatin1Char('\n')).toStdString());
}

TEST(CLICompareFCPXMLTest, IdenticalFilesMatchEverywhere)
{
    // The same fixture is given as both files.
    const QString a = fcpxmltest::fixturePath(QStringLiteral("Event.fcpxml"));
    const CompareRun run = compare({ QStringLiteral("--compare-fcpxml"), a, a });
    EXPECT_EQ(run.status, 0);
    // The surrounding newlines pin each phrase to a line of its own.
    EXPECT_TRUE(run.out.contains(QStringLiteral("\n  All 5 resource IDs match between files.\n\n")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("  All <media> elements are identical.\n")));
    EXPECT_TRUE(run.out.contains(QStringLiteral("    Project 'Assembly': 2 spine items\n")));
}

TEST(CLICompareFCPXMLTest, RefusesMissingArgumentsFilesAndEntities)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = writeFile(dir, QStringLiteral("good.fcpxml"), kDoc1);
    // Ten characters, one of them two bytes in UTF-8: 11 bytes.
    const QString small = writeFile(dir, QStringLiteral("small.fcpxml"), QStringLiteral("<fcpxml/>é").toUtf8());
    const QString entity = writeFile(dir, QStringLiteral("entity.fcpxml"),
                                     "<!DOCTYPE fcpxml [<!ENTITY a \"b\">]>\n<fcpxml version=\"1.11\"/>");
    const QString notUtf8 = writeFile(dir, QStringLiteral("latin1.fcpxml"), "<fcpxml name=\"\xE9\"/>");
    const QString library = writeFile(dir, QStringLiteral("library.fcpxml"), "<library/>");
    const QString missing = dir.filePath(QStringLiteral("missing.fcpxml"));
    const QString flag = QStringLiteral("--compare-fcpxml");

    // headPrinted says whether the refusal comes after the report's opening rule. Argument,
    // existence and read checks refuse before it; parse failures refuse after it.
    struct Case {
        const char* label;
        QStringList args;
        QString errorLine;
        bool headPrinted;
    };
    // A flag standing where the second path should be counts as a missing file, not as a path.
    const Case cases[] = {
        { "one path", { flag, good }, QStringLiteral("[CLI] ERROR: Missing files. Usage: --compare-fcpxml <file1.fcpxml> <file2.fcpxml>"), false },
        { "flag after path", { flag, good, QStringLiteral("--output"), good },
          QStringLiteral("[CLI] ERROR: Missing files. Usage: --compare-fcpxml <file1.fcpxml> <file2.fcpxml>"), false },
        { "file 1 missing", { flag, missing, good }, QStringLiteral("[CLI] ERROR: File 1 not found: ") + missing, false },
        { "file 2 missing", { flag, good, missing }, QStringLiteral("[CLI] ERROR: File 2 not found: ") + missing, false },
        { "not utf-8", { flag, good, notUtf8 }, QStringLiteral("[CLI] ERROR: Failed to read files: "), false },
        { "entity in file 1", { flag, entity, good }, QStringLiteral("[CLI] ERROR: Failed to parse File 1 as FCPXML"), true },
        { "entity in file 2", { flag, good, entity }, QStringLiteral("[CLI] ERROR: Failed to parse File 2 as FCPXML"), true },
        { "not fcpxml", { flag, library, good }, QStringLiteral("[CLI] ERROR: Failed to parse File 1 as FCPXML"), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CompareRun run = compare(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(c.errorLine)) << run.err.toStdString();
        EXPECT_EQ(run.out.startsWith(kRule), c.headPrinted) << run.out.toStdString();
        // No refusal reaches the closing banner.
        EXPECT_FALSE(run.out.contains(QStringLiteral("Comparison Complete")));
    }
    // The size line belongs to the header printed before parsing, so it appears for this file
    // whatever the comparison does next.
    const CompareRun sized = compare({ flag, small, good });
    EXPECT_TRUE(sized.out.contains(QStringLiteral("  Size: 11 bytes\n")));
    const CompareRun refused = compare({ flag, entity, good });
    // Besides the [CLI] line, standard error carries the parser's own reason for rejecting the
    // entity declaration.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("FCPXML(xmlString:): this XML file declares a custom entity")));
}

TEST(CLICompareFCPXMLTest, MediaExtractionAndAttributeHelpers)
{
    const QString text = QStringLiteral(
        "<media id=\"a\" name=\"A\"/>\n<media-rep src=\"x\"/>\n<media id=\"b\">\n  <multicam/>\n</media>");
    const QStringList elements = CLIAdapter::extractMediaElements(text);
    // Self-closing matches first; the self-closing one also starts a second match that runs on
    // to the next end tag.
    ASSERT_EQ(elements.size(), 2);
    EXPECT_EQ(elements[0], QStringLiteral("<media id=\"a\" name=\"A\"/>"));
    EXPECT_TRUE(elements[1].startsWith(QStringLiteral("<media id=\"a\"")));
    EXPECT_TRUE(elements[1].endsWith(QStringLiteral("</media>")));

    EXPECT_EQ(CLIAdapter::extractAttribute(QStringLiteral("id"), QStringLiteral("<media uid=\"U\" id=\"I\"/>")), QStringLiteral("U"));
    // An absent attribute gives nullopt, not an empty string.
    EXPECT_EQ(CLIAdapter::extractAttribute(QStringLiteral("name"), QStringLiteral("<media id=\"I\"/>")), std::nullopt);
    // summarizeMedia fills a missing name with (unnamed) but leaves a missing uid empty. It counts
    // the whole element: the 15 characters of <media id="I"/>.
    EXPECT_EQ(CLIAdapter::summarizeMedia(QStringLiteral("<media id=\"I\"/>")),
              QStringLiteral("name=\"(unnamed)\" uid=\"\" [15 chars]"));

    const FCPXMLDocument doc = FCPXMLDocument::fromXmlString(QString::fromUtf8(kDoc1));
    // Resources come back in document order, so index 0 is the format r1 and index 2 is the media
    // r3. The format has no name attribute, hence the empty optional.
    const QList<CLIAdapter::ResourceInfo> infos = CLIAdapter::collectResourceInfos(doc);
    ASSERT_EQ(infos.size(), 5);   // the locator is left out
    EXPECT_EQ(infos[0].typeName, QStringLiteral("format"));
    EXPECT_FALSE(infos[0].name.has_value());
    EXPECT_EQ(infos[2].name, QStringLiteral("Multi"));
}

TEST(CLICompareFCPXMLTest, CommandLineExitStatus)
{
    // The macro holds the path of the built program; the test is skipped when nothing is there.
    const QString binary = QStringLiteral(KESTRUNE_BINARY);
    if (!QFileInfo::exists(binary))
        GTEST_SKIP() << "kestrune-pro is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = writeFile(dir, QStringLiteral("a.fcpxml"), kDoc1);
    const QString entity = writeFile(dir, QStringLiteral("e.fcpxml"), "<!DOCTYPE x [<!ENTITY a \"b\">]><fcpxml/>");
    const auto runBinary = [&](const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A private home under the temporary folder keeps the run's own files out of the real one,
        // and the offscreen platform lets Qt start without a display.
        env.insert(QStringLiteral("KESTRUNE_HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(binary, args);
        // Waits up to 60 s. The two streams are joined because each check only needs to find its
        // line somewhere.
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()));
    };
    const auto ok = runBinary({ QStringLiteral("--compare-fcpxml"), a, a });
    EXPECT_EQ(ok.first, 0) << ok.second.toStdString();
    EXPECT_TRUE(ok.second.contains(QStringLiteral("  Comparison Complete")));
    // A refusal must reach the process exit code as 1, not only the return value of
    // runCompareFCPXML.
    const auto refused = runBinary({ QStringLiteral("--compare-fcpxml"), entity, a });
    EXPECT_EQ(refused.first, 1);
    EXPECT_TRUE(refused.second.contains(QStringLiteral("[CLI] ERROR: Failed to parse File 1 as FCPXML")));
}

TEST(CLIAudioDisablingTest, MarksConnectedSyncAndMulticamClipsVideoOnly)
{
    // Traced: srcEnable="video" is appended at the end of the opening tag of each sync-clip or
    // mc-clip that has a positive lane and no srcEnable yet. Lanes 0, -1 and absent stay as they
    // are. The nested asset-clip and the clip, video and audio elements stay whatever their lane,
    // and both mc-clips that already carry srcEnable stay too. That leaves three changes: the lane
    // 1 and lane 2 sync-clips and the lane 3 mc-clip.
    const QString input = QStringLiteral(
        "<spine>\n"
        "<sync-clip lane=\"1\" offset=\"0s\" duration=\"5s\"/>\n"
        "<sync-clip offset=\"0s\" lane=\"2\" name=\"x\">\n<asset-clip ref=\"r1\" lane=\"1\"/>\n</sync-clip>\n"
        "<sync-clip lane=\"0\" offset=\"0s\"/>\n"
        "<sync-clip offset=\"0s\"/>\n"
        "<sync-clip lane=\"-1\" offset=\"0s\"/>\n"
        "<mc-clip lane=\"1\" ref=\"r4\" srcEnable=\"audio\"/>\n"
        "<mc-clip lane=\"3\" ref=\"r4\"></mc-clip>\n"
        "<clip lane=\"1\"/><video lane=\"2\"/><audio lane=\"1\"/>\n"
        "<mc-clip lane=\"1\" ref=\"r5\" srcEnable=\"video\"/>\n"
        "</spine>");
    testing::internal::CaptureStderr();
    const QString output = CLIAdapter::disableAudioOnNonPrimaryClips(input);
    const QString log = QString::fromStdString(testing::internal::GetCapturedStderr());
    const QString expected = QStringLiteral(
        "<spine>\n"
        "<sync-clip lane=\"1\" offset=\"0s\" duration=\"5s\" srcEnable=\"video\"/>\n"
        "<sync-clip offset=\"0s\" lane=\"2\" name=\"x\" srcEnable=\"video\">\n<asset-clip ref=\"r1\" lane=\"1\"/>\n</sync-clip>\n"
        "<sync-clip lane=\"0\" offset=\"0s\"/>\n"
        "<sync-clip offset=\"0s\"/>\n"
        "<sync-clip lane=\"-1\" offset=\"0s\"/>\n"
        "<mc-clip lane=\"1\" ref=\"r4\" srcEnable=\"audio\"/>\n"
        "<mc-clip lane=\"3\" ref=\"r4\" srcEnable=\"video\"></mc-clip>\n"
        "<clip lane=\"1\"/><video lane=\"2\"/><audio lane=\"1\"/>\n"
        "<mc-clip lane=\"1\" ref=\"r5\" srcEnable=\"video\"/>\n"
        "</spine>");
    EXPECT_EQ(output, expected);
    EXPECT_TRUE(log.contains(QStringLiteral("[CLI] Disabled audio on 3 non-primary clip(s) via srcEnable=\"video\"")))
        << log.toStdString();

    // With nothing to change, the input comes back unchanged and only the log line reports it.
    testing::internal::CaptureStderr();
    const QString plain = QStringLiteral("<spine><asset-clip lane=\"1\"/></spine>");
    EXPECT_EQ(CLIAdapter::disableAudioOnNonPrimaryClips(plain), plain);
    EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStderr())
                    .contains(QStringLiteral("[CLI] No non-primary clips with audio found (nothing to disable)")));
}

}

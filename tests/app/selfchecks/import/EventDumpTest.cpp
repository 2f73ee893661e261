#include "selfchecks/import/MulticamSyncTests.h"
#include "selfchecks/import/WildTrackTests.h"

#include "core/ValueFormatter.h"
#include "editor/EventDirectMediaBuilder.h"
#include "import/EventImporter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fixture event copied into a temporary folder with its media URLs pointing into it.
QString copyFixture(const QTemporaryDir& dir, const QString& name, const QString& as = QString())
{
    QFile source(QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/") + name);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    text.replace("file:///kestrune-media/", (QUrl::fromLocalFile(dir.path()).toString() + "/").toUtf8());
    // The as argument lets a fixture be saved under another name or subfolder. The parent folder
    // is made first so the write can open.
    const QString path = dir.filePath(as.isEmpty() ? name : as);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    return path;
}

// Wraps any callable that returns bool. Stdout is captured only while it runs and is then split on
// newlines with empty lines skipped, so tests compare whole lines.
template <typename F>
std::pair<bool, QStringList> captured(F&& run)
{
    testing::internal::CaptureStdout();
    const bool ok = run();
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    return {ok, out.split('\n', Qt::SkipEmptyParts)};
}

struct RunResult {
    int exitCode = -1;
    QString out;
};

// Only standard output is read, so stderr messages never reach out. The home folder is a fresh
// temporary directory, removed when this function returns.
RunResult runBinary(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    env.insert("KESTRUNE_HOME", home.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KESTRUNE_BINARY), arguments);
    // A timeout is recorded as a test failure, but the process is not killed here.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

}

TEST(WildTrackDumpTest, PrintsCountsAndFirstGroups)
{
    QTemporaryDir dir;
    const QString path = copyFixture(dir, "wild-tracks.fcpxml");
    const auto [ok, lines] = captured([&] { return WildTrackTests::dump(path, std::nullopt); });
    EXPECT_TRUE(ok);
    // Six groups exist, but only the four wild-track groups are listed below the counts.
    EXPECT_EQ(lines, (QStringList{
                         "=== Wild tracks in wild-tracks.fcpxml ===",
                         "event:          Wild Day",
                         "clips:          8",
                         "audio-only:     5",
                         "groups:         6",
                         "wild-track grp: 4",
                         "with audio URL: 4",
                         "  • 12-1-1 sound  offset=0s  audio=SND.wav",
                         "  • 14-1-1  offset=0s  audio=NOFLAGS.wav",
                         "  • WT-1  offset=10s  audio=WT1.wav",
                         "  • WT-2  offset=0s  audio=WT2.wav",
                     }));
}

TEST(WildTrackDumpTest, BundleFilterAndLimitOfTwelve)
{
    QTemporaryDir dir;
    // Builds 14 audio-only assets and clips with zero-padded ids w00 to w13 and names W00 to W13.
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\"><resources>";
    QByteArray items;
    for (int i = 0; i < 14; ++i) {
        text += QStringLiteral("<asset id=\"w%1\" start=\"1/2s\" duration=\"9s\" hasAudio=\"1\">"
                               "<media-rep kind=\"original-media\" src=\"file:///nowhere/w%1.wav\"/></asset>")
                    .arg(i, 2, 10, QLatin1Char('0'))
                    .toUtf8();
        // Each clip starts at 3s against an asset start of 1/2s, so every offset is 3 - 1/2 =
        // 5/2s.
        items += QStringLiteral("<clip name=\"W%1\" start=\"3s\" duration=\"9s\"><audio ref=\"w%1\"/></clip>")
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .toUtf8();
    }
    // An earlier event named Other also references w00, so only the event filter keeps it out of
    // the count.
    text += "</resources><event name=\"Other\"><clip name=\"x\" duration=\"1s\"><audio ref=\"w00\"/></clip></event>"
            "<event name=\"Wild\">" + items + "</event></fcpxml>";
    QDir().mkpath(dir.filePath("Day.fcpxmld"));
    QFile file(dir.filePath("Day.fcpxmld/Info.fcpxml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    // The bundle folder is passed rather than its Info.fcpxml. The heading still names the file
    // inside and adds the filter in brackets.
    const auto [ok, lines] = captured([&] { return WildTrackTests::dump(dir.filePath("Day.fcpxmld"), QString("Wild")); });
    EXPECT_TRUE(ok);
    // Seven heading and count lines plus twelve group lines: all 14 groups are counted, but only
    // the first twelve, W00 to W11, are printed.
    ASSERT_EQ(lines.size(), 7 + 12);
    EXPECT_EQ(lines.at(0), "=== Wild tracks in Info.fcpxml [Wild] ===");
    EXPECT_EQ(lines.at(5), "wild-track grp: 14");
    EXPECT_EQ(lines.at(7), "  • W00  offset=5/2s  audio=w00.wav");
    EXPECT_EQ(lines.last(), "  • W11  offset=5/2s  audio=w11.wav");
}

TEST(WildTrackDumpTest, FailedImportReportsAndReturnsFalse)
{
    QTemporaryDir dir;
    const QString path = copyFixture(dir, "entity.fcpxml");
    const auto [ok, lines] = captured([&] { return WildTrackTests::dump(path, std::nullopt); });
    EXPECT_FALSE(ok);
    ASSERT_EQ(lines.size(), 2);
    // The entity fixture is rejected during import, so the heading comes first and the failure
    // line follows it.
    EXPECT_TRUE(lines.at(1).startsWith("  ❌ import failed: importEvent: this XML file declares a custom entity"));
    // An empty path is not caught before printing: the heading shows an empty name and the dump
    // returns false.
    const auto [emptyOk, emptyLines] = captured([&] { return WildTrackTests::dump(QString(), std::nullopt); });
    EXPECT_FALSE(emptyOk);
    EXPECT_EQ(emptyLines.first(), "=== Wild tracks in  ===");
}

TEST(MulticamAnchorDumpTest, PrintsOneRowPerMulticamClip)
{
    QTemporaryDir dir;
    const QString path = copyFixture(dir, "multicam.fcpxml");
    const auto [ok, lines] = captured([&] { return MulticamSyncTests::dumpAnchors(path, std::nullopt); });
    EXPECT_TRUE(ok);
    // Each MC row holds one tab-separated field per column. The sixth field, at index 5, is the
    // picture start checked below.
    EXPECT_EQ(lines, (QStringList{
                         "EVENT\tMC Day\t2 groups",
                         "MC\t29T3-1-1\t29T3-1-1\t3600s\t3590s\t10.0\tangles",
                         "MC\t55-1-1\t55-1-1\t3600s\t3600s\t-3600.0\tinherited",
                     }));

    // The picture field is the editor's media plan of the mc-clip, whichever fixture.
    for (const char* fixture : {"multicam.fcpxml", "conform-variants.fcpxml"}) {
        SCOPED_TRACE(fixture);
        const QString event = copyFixture(dir, fixture);
        const auto [fixtureOk, rows] = captured([&] { return MulticamSyncTests::dumpAnchors(event, std::nullopt); });
        ASSERT_TRUE(fixtureOk);
        const EventImportResult imported = EventImporter::shared().importEvent(QUrl::fromLocalFile(event), std::nullopt);
        QStringList expected;
        for (const EventClipGroup& group : imported.groups) {
            if (!group.mcClip)
                continue;
            const EventClipInfo& mc = *group.mcClip;
            // The expected value comes from the editor's own media resolution of the group's
            // mc-clip at offset 0.
            const auto plan = EventDirectMediaBuilder::resolve(mc.clipName, mc.sourceStartTC, mc.duration, mc, group, 0);
            // A plan without video prints as nil, matching how the dump reports it.
            expected << (plan.video ? ValueFormatter::format(plan.video->rawStart.seconds()) : QStringLiteral("nil"));
        }
        QStringList printed;
        // mid(1) drops the EVENT line. value(5) yields an empty string for a row with fewer
        // fields, which then fails the comparison.
        for (const QString& row : rows.mid(1))
            printed << row.split('\t').value(5);
        EXPECT_EQ(printed, expected);
    }

    // Groups without a multicam clip print only the event line.
    const QString plain = copyFixture(dir, "wild-tracks.fcpxml");
    const auto [plainOk, plainLines] = captured([&] { return MulticamSyncTests::dumpAnchors(plain, std::nullopt); });
    EXPECT_TRUE(plainOk);
    EXPECT_EQ(plainLines, QStringList{"EVENT\tWild Day\t6 groups"});

    const QString hostile = copyFixture(dir, "entity.fcpxml");
    const auto [badOk, badLines] = captured([&] { return MulticamSyncTests::dumpAnchors(hostile, std::nullopt); });
    EXPECT_FALSE(badOk);
    // This dump reports an import failure on one line with the error's kind and context, worded
    // differently from the wild-track dump.
    EXPECT_EQ(badLines, QStringList{"IMPORT FAILED: EntityDeclarationRejected(context: \"importEvent\")"});
}

TEST(EventDumpFlagsTest, ExitStatusFromTheCommandLine)
{
    QTemporaryDir dir;
    const QString multicam = copyFixture(dir, "multicam.fcpxml");
    const QString wild = copyFixture(dir, "wild-tracks.fcpxml");
    const QString hostile = copyFixture(dir, "entity.fcpxml");

    RunResult run = runBinary({"--dump-mc-anchors", multicam});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("EVENT\tMC Day\t2 groups"));
    run = runBinary({"--dump-wildtracks", wild, "Wild"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("=== Wild tracks in wild-tracks.fcpxml [Wild] ==="));

    // Both flags exit 1 when the import fails, and the anchor dump also exits 1 when no path is
    // given.
    EXPECT_EQ(runBinary({"--dump-mc-anchors", hostile}).exitCode, 1);
    EXPECT_EQ(runBinary({"--dump-wildtracks", hostile}).exitCode, 1);
    EXPECT_EQ(runBinary({"--dump-mc-anchors"}).exitCode, 1);
}

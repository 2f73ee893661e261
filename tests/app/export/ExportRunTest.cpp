// The export run of the export sheet: each result text, the diagnostics pair and its rotation,
// the stamp, the manifest's options and scope, the save-to-disk delivery and the export-folder
// copy.
#include "export/ExportRun.h"

#include "app/export/ExportRunFixture.h"
#include "core/AppPaths.h"
#include "core/TaskWaiter.h"
#include "core/UserDefaults.h"
#include "editor/EditorState.h"
#include "export/ExportPresetManager.h"
#include "export/ExportSheetState.h"
#include "export/KeywordExporter.h"
#include "feedback/ExportDiagnosticsLocation.h"
#include "sessions/SessionManager.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// A current session for the diagnostics writer (restored afterwards).
class CurrentSession {
public:
    // Saves the current session id, then sets a fresh random one. It also clears the custom
    // diagnostics folder setting so that directory(id) resolves to the default location.
    CurrentSession()
    {
        previous = SessionManager::shared().currentSessionId();
        SessionManager::shared().setCurrentSessionId(id);
        UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    }
    // Restores the saved session and clears the folder setting again, so later tests see neither
    // change.
    ~CurrentSession()
    {
        SessionManager::shared().setCurrentSessionId(previous);
        UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    }
    QString folder() const { return ExportDiagnosticsLocation::directory(id); }
    QUuid id = QUuid::createUuid();
    std::optional<QUuid> previous;
};

// Clears the current session for the test's lifetime; with no session, the run writes no
// diagnostics.
class NoSession {
public:
    NoSession() : previous(SessionManager::shared().currentSessionId()) { SessionManager::shared().setCurrentSessionId(std::nullopt); }
    ~NoSession() { SessionManager::shared().setCurrentSessionId(previous); }
    std::optional<QUuid> previous;
};

ClipGroup group(const QString& id, const QStringList& names)
{
    ClipGroup g;
    g.id = id;
    g.displayName = id;
    g.browserClipNames = names;
    return g;
}

// Three groups mirror the fixture clip names. 77-1-1 has no timeline edits in the fixture.
QList<ClipGroup> fixtureGroups()
{
    return { group("29T3-1-1", { "29T3-1-1a", "29T3-1-1b", "29T3-1-1" }), group("55-1-1", { "55-1-1 A", "55-1-1" }),
             group("77-1-1", { "77-1-1" }) };
}

// Members are built in declaration order, which this needs: presets uses f.dir, and sheet uses
// both f.app and presets.
struct Harness {
    ExportRunFixture f;
    ExportPresetManager presets { f.dir.filePath("presets.json") };
    ExportSheetState sheet { f.app, presets };

    Harness() { sheet.appear(fixtureGroups()); }

    // Starts a run and blocks until its task finishes. An empty chooser or clock leaves ExportRun
    // to its own default, and the sheet must no longer report exporting afterwards.
    void go(ExportDestination destination, ExportRun::ChooseSaveLocation choose = {}, ExportRun::Clock clock = {})
    {
        TaskWaiter::wait(ExportRun::run(&sheet, nullptr, destination, std::move(choose), std::move(clock)));
        EXPECT_FALSE(sheet.isExporting());
    }
    // Reads "(none)" when the sheet holds no result, so a missing result shows up in a failed
    // comparison.
    QString result() const { return sheet.exportResult().value_or(QStringLiteral("(none)")); }
};

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}   // namespace

TEST(ExportRunTest, HandOffReportsTheExportersCountsAndHandsTheFileOver)
{
    NoSession none;
    Harness r;
    // The expected figures come from calling the exporter directly on the same state with default
    // options, so the run's message and stored XML must match it exactly.
    const KeywordExporter::ExportResult expected = KeywordExporter::exportKeywordsFromEventDirect(
        *r.f.app.cachedSourceEventXML(), r.f.app.eventDirectResult()->clips, r.f.app.timelineEdits(), r.f.app.keywordStore(),
        KeywordExporter::Options {}, r.f.app.eventDirectResult()->frameRate, std::nullopt);
    ASSERT_GT(expected.keywordCount, 0);
    r.go(ExportDestination::finalCut);
    EXPECT_EQ(r.result(), QStringLiteral("Handed off %1 keywords for %2 clips to Final Cut Pro. If FCP asked which library to "
                                         "import into, complete that dialog \u2014 then check the Keywords field in the "
                                         "Info Inspector.")
                              .arg(expected.keywordCount)
                              .arg(expected.clipCount));
    EXPECT_EQ(r.f.app.generatedKeywordsXML(), expected.xml);
    // The stub records one path, and its file name starts with Keywords_Export.
    const QStringList opened = r.f.opened(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("Keywords_Export")));
    // No session: no diagnostics anywhere.
    EXPECT_FALSE(QDir(AppPaths::dataFolder()).exists(QStringLiteral(".exports")));
}

TEST(ExportRunTest, ScopeNoteSitsBetweenClipsAndTo)
{
    NoSession none;
    Harness r;
    // Selecting all three groups still counts as a selected-groups scope, and the note names the
    // count.
    r.sheet.setClipScope(ExportClipScope::selectedGroups);
    r.sheet.setSelectedGroupIDs({ "29T3-1-1", "55-1-1", "77-1-1" });
    r.go(ExportDestination::finalCut);
    EXPECT_TRUE(r.result().contains(QStringLiteral(" clips (3 selected clip groups only) to Final Cut Pro."))) << r.result().toStdString();
    // The note is spliced in between "clips" and " to"; an empty note leaves no extra space.
    EXPECT_EQ(ExportRun::savedMessage(12, 4, QStringLiteral(" (3 selected clip groups only)"), QStringLiteral("cut.fcpxml")),
              QStringLiteral("Saved 12 keywords for 4 clips (3 selected clip groups only) to cut.fcpxml."));
    EXPECT_TRUE(ExportRun::handOffMessage(12, 4, QString()).startsWith(QStringLiteral("Handed off 12 keywords for 4 clips to Final Cut Pro. ")));
}

TEST(ExportRunTest, ErrorTextsLeaveNothingBehind)
{
    NoSession none;
    {
        Harness r;
        // Empty source XML gives the no-source message and stores no generated XML.
        r.f.app.setCachedSourceEventXML(QString());
        r.go(ExportDestination::finalCut);
        EXPECT_EQ(r.result(), ExportRun::noSourceEventMessage());
        EXPECT_TRUE(r.f.app.generatedKeywordsXML().isEmpty());
    }
    {
        Harness r;
        // With no timeline edits the run ends with the no-keywords error, and no XML is stored.
        r.f.app.setTimelineEdits({});
        r.go(ExportDestination::disk, []() { return std::optional<QString>(QStringLiteral("/never")); });
        EXPECT_EQ(r.result(), QStringLiteral("Error: No keywords to export"));
        EXPECT_TRUE(r.f.app.generatedKeywordsXML().isEmpty());
    }
    {
        // A run started in event-direct mode without a result goes through the autosequence.
        Harness r;
        // Without an event-direct result, the run takes the autosequence text; this minimal
        // document ends in an error message.
        r.f.app.setEventDirectResult(std::nullopt);
        r.f.app.setAutoSequenceXML(QStringLiteral("<fcpxml version=\"1.11\"/>"));
        r.go(ExportDestination::finalCut);
        EXPECT_TRUE(r.result().startsWith(QStringLiteral("Error: "))) << r.result().toStdString();
    }
}

TEST(ExportRunTest, SaveToDiskWritesTheReadyTextAndCancelKeepsThePreviousText)
{
    NoSession none;
    Harness r;
    const QString target = r.f.dir.filePath("cut.fcpxml");
    r.go(ExportDestination::disk, [&]() { return std::optional<QString>(target); });
    EXPECT_TRUE(r.result().startsWith(QStringLiteral("Saved ")));
    EXPECT_TRUE(r.result().endsWith(QStringLiteral(" to cut.fcpxml."))) << r.result().toStdString();
    const QString saved = readText(target);
    // The file on disk is the version 1.13 text with no DOCTYPE line, while the text kept in the
    // app state has one.
    EXPECT_TRUE(saved.contains(QStringLiteral("<fcpxml version=\"1.13\"")));
    EXPECT_FALSE(saved.contains(QStringLiteral("<!DOCTYPE fcpxml>")));
    EXPECT_TRUE(r.f.app.generatedKeywordsXML().contains(QStringLiteral("<!DOCTYPE fcpxml>")));

    // Cancelling the chooser keeps the previous result text, yet the newly generated XML is still
    // stored in the app state.
    const QString previous = r.result();
    r.f.app.setGeneratedKeywordsXML(QString());
    r.go(ExportDestination::disk, []() { return std::nullopt; });
    EXPECT_EQ(r.result(), previous);
    EXPECT_FALSE(r.f.app.generatedKeywordsXML().isEmpty());   // the new export is still recorded

    // A path inside a folder that does not exist gives the "Could not write" error.
    r.go(ExportDestination::disk, [&]() { return std::optional<QString>(r.f.dir.filePath("no/such/folder/x.fcpxml")); });
    EXPECT_TRUE(r.result().startsWith(QStringLiteral("Error: Could not write "))) << r.result().toStdString();
}

TEST(ExportRunTest, AFailedExportFolderCopyFollowsTheSuccessText)
{
    NoSession none;
    Harness r;
    // The export-folder setting points at a plain file, so the copy into it cannot succeed.
    const QString notAFolder = r.f.dir.filePath("plain-file");
    QFile blocker(notAFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UserDefaults::shared().set(QStringLiteral("defaultExportPath"), notAFolder);
    r.go(ExportDestination::finalCut);
    // The setting is removed right after the run so that other tests do not inherit it.
    UserDefaults::shared().remove(QStringLiteral("defaultExportPath"));
    // The failure is appended as a second line after the success text and names the path.
    const QStringList parts = r.result().split(QLatin1Char('\n'));
    ASSERT_EQ(parts.size(), 2) << r.result().toStdString();
    EXPECT_TRUE(parts[0].startsWith(QStringLiteral("Handed off ")));
    EXPECT_TRUE(parts[1].contains(notAFolder)) << parts[1].toStdString();
}

TEST(ExportRunTest, TwentyOneRunsKeepTwentyPairsWithTheirManifests)
{
    CurrentSession session;
    Harness r;
    r.sheet.setBothHandles(12);
    r.sheet.setMarkRejectedOutsideActionCut(true);
    QDateTime when(QDate(2025, 3, 2), QTime(14, 3, 7, 45), Qt::UTC);
    int tick = 0;
    // The clock is asked once per run, so run i is stamped base plus i seconds. Even runs hand off
    // and odd runs save to disk; the last run, index 20, is a hand-off limited to two groups.
    for (int i = 0; i < 21; ++i) {
        if (i == 20) {
            r.sheet.setClipScope(ExportClipScope::selectedGroups);
            r.sheet.setSelectedGroupIDs({ "55-1-1", "29T3-1-1" });
        }
        r.go(i % 2 ? ExportDestination::disk : ExportDestination::finalCut,
             [&]() { return std::optional<QString>(r.f.dir.filePath("disk.fcpxml")); },
             [&]() { return when.addSecs(tick++); });
    }
    const QDir folder(session.folder());
    const QStringList copies = folder.entryList({ "export-*.fcpxml" }, QDir::Files, QDir::Name);
    const QStringList manifests = folder.entryList({ "export-*.json" }, QDir::Files, QDir::Name);
    // 21 runs leave 20 pairs. Stamps read export-<date>T<hhmmss>-<milliseconds>, so the first
    // run's 14:03:07 pair is deleted and 14:03:08 is the oldest kept.
    EXPECT_EQ(copies.size(), 20);
    EXPECT_EQ(manifests.size(), 20);
    EXPECT_FALSE(copies.contains(QStringLiteral("export-2025-03-02T140307-045.fcpxml")));   // the oldest went
    EXPECT_EQ(copies.first(), QStringLiteral("export-2025-03-02T140308-045.fcpxml"));

    // The copy keeps the exporter's text; the manifest records the sheet's options and scope.
    const QString newest = QStringLiteral("export-2025-03-02T140327-045");
    EXPECT_EQ(readText(folder.filePath(newest + ".fcpxml")), r.f.app.generatedKeywordsXML());
    const QJsonObject manifest = QJsonDocument::fromJson(readText(folder.filePath(newest + ".json")).toUtf8()).object();
    EXPECT_EQ(manifest.value("trigger").toString(), QStringLiteral("Export to FCP"));
    EXPECT_EQ(manifest.value("handleStartFrames").toInteger(), 12);
    EXPECT_TRUE(manifest.value("markRejectedOutsideActionCut").toBool());
    // The ids are listed in sorted order, even though 55-1-1 was selected first.
    EXPECT_EQ(manifest.value("exportScope").toString(), QStringLiteral("selected groups (29T3-1-1, 55-1-1)"));
    // Run 19 saved to disk with all clips in scope, so its manifest has no exportScope key.
    const QJsonObject older =
        QJsonDocument::fromJson(readText(folder.filePath("export-2025-03-02T140326-045.json")).toUtf8()).object();
    EXPECT_EQ(older.value("trigger").toString(), QStringLiteral("Save FCPXML to Disk"));
    EXPECT_FALSE(older.contains("exportScope"));
}

TEST(ExportRunTest, TheStampOfTheExampleUnderUTC)
{
    // Stamps are written in UTC; with the machine's zone set to UTC the local-time example holds.
    struct ZoneReset {
        // Declared before tz, so it is destroyed after tz, and tzset then picks up the restored TZ
        // value.
        ~ZoneReset() { tzset(); }
    } zoneReset;
    ScopedEnv tz("TZ", "UTC");
    // tzset makes the C library re-read TZ, so local time becomes UTC from here on.
    tzset();
    CurrentSession session;
    Harness r;
    // Under UTC this local time is 14:03:07.045 UTC, so the stamp matches the example digit for
    // digit.
    const QDateTime local(QDate(2025, 3, 2), QTime(14, 3, 7, 45), Qt::LocalTime);
    r.go(ExportDestination::finalCut, {}, [&]() { return local; });
    const QDir folder(session.folder());
    EXPECT_TRUE(folder.exists(QStringLiteral("export-2025-03-02T140307-045.fcpxml")));
    EXPECT_TRUE(folder.exists(QStringLiteral("export-2025-03-02T140307-045.json")));
}

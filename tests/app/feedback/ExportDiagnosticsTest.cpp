// The export diagnostics folder: where it is, rotation, newest export, count, size and clear,
// the records and the write-once baselines.
#include "feedback/ExportDiagnosticsLocation.h"
#include "feedback/ExportDiagnosticsRecords.h"
#include "feedback/ExportDiagnosticsWriter.h"

#include "core/UserDefaults.h"
#include "model/AppState.h"
#include "model/JsonCoding.h"
#include "sessions/SessionManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Creates or truncates the file and writes the bytes. The one-byte default matters: the size check
// further down counts each such file as exactly 1 byte. ASSERT_TRUE in a void helper only returns
// from this helper, so the calling test keeps running after a failed open.
void write(const QString& path, const QByteArray& bytes = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList names(const QString& folder)
{
    // Lists regular files, hidden ones included, sorted by name. Subfolders are not listed, so
    // "sub" never shows up in the exact lists compared below.
    QStringList list = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    return list;
}

QJsonObject readObject(const QString& path)
{
    QFile file(path);
    // On a failed open or non-object content this yields an empty object. The EXPECT records the
    // path and lets the test go on, so later field checks fail instead of crashing.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Makes a session current for the writer and points the diagnostics at a custom folder or not.
class DiagnosticsSession {
public:
    // `id` is a member initializer, so it already holds a fresh UUID when the body makes it
    // current. An empty folder argument removes the key so the default per-session folder applies.
    explicit DiagnosticsSession(const QString& customFolder = QString())
    {
        previous = SessionManager::shared().currentSessionId();
        SessionManager::shared().setCurrentSessionId(id);
        if (customFolder.isEmpty())
            UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
        else
            UserDefaults::shared().set(ExportDiagnosticsLocation::customFolderKey(), customFolder);
    }
    ~DiagnosticsSession()
    {
        // Restores whatever was current before, possibly no session at all. It always drops the
        // custom-folder key, so later tests start from the default location.
        SessionManager::shared().setCurrentSessionId(previous);
        UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    }
    QUuid id = QUuid::createUuid();
    // Empty when no session was current before the fixture was made.
    std::optional<QUuid> previous;
};

void exportOnce(const QDateTime& when, const QString& xml = QStringLiteral("<fcpxml/>"))
{
    // The arguments are fixed for every call. The manifest test reads 12 back as keywordCount, 4
    // as handleEndFrames, and the nullopt as an absent exportScope, so those positions matter.
    ExportDiagnosticsWriter::saveExportCopy(xml, 12, 3, true, false, true, 2, 4, 25.0, std::nullopt,
                                            ExportDiagnosticsWriter::exportTriggerFCP(), when);
}

}

TEST(ExportDiagnosticsLocationTest, DefaultAndCustomFolders)
{
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    // Without the key, directory() falls back to the per-session default folder.
    UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    const QString folderA = ExportDiagnosticsLocation::directory(a);
    // The default path is the sessions directory, then the id in upper case without braces plus
    // ".kestrune", then ".exports".
    EXPECT_EQ(folderA, SessionManager::sessionsDirectory() + "/" + a.toString(QUuid::WithoutBraces).toUpper()
                           + ".kestrune/.exports");
    // directory() creates the folder as a side effect, not only computes its path.
    EXPECT_TRUE(QDir(folderA).exists());
    EXPECT_NE(ExportDiagnosticsLocation::directory(b), folderA);
    EXPECT_TRUE(ExportDiagnosticsLocation::baselineURL(a, ExportDiagnosticsLocation::BaselineKind::match)
                    .endsWith("/.exports/baseline-match.json"));

    QTemporaryDir custom;
    // "/shared" does not exist yet inside the temporary folder; the check on 276 shows directory()
    // creates it.
    UserDefaults::shared().set(ExportDiagnosticsLocation::customFolderKey(), custom.path() + "/shared");
    EXPECT_EQ(ExportDiagnosticsLocation::directory(a), custom.path() + "/shared");
    // A custom folder is shared by all sessions: both ids resolve to the same place.
    EXPECT_EQ(ExportDiagnosticsLocation::directory(b), custom.path() + "/shared");
    EXPECT_TRUE(QDir(custom.path() + "/shared").exists());
    UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
}

// A session whose folder was copied or renamed by hand: the diagnostics go into the folder the
// session store found it in, and no empty twin named after the id appears beside it.
TEST(ExportDiagnosticsLocationTest, DefaultFolderIsWhereTheSessionLives)
{
    UserDefaults::shared().remove(ExportDiagnosticsLocation::customFolderKey());
    SessionManager& store = SessionManager::shared();
    const std::optional<QUuid> previous = store.currentSessionId();
    // With no current session, save() has to create a new one, which gives a fresh id to rename.
    store.setCurrentSessionId(std::nullopt);   // the save below makes a new session
    AppState state;
    store.save(state, QStringLiteral("Diagnostics twin"));
    ASSERT_TRUE(store.currentSessionId());
    const QUuid id = *store.currentSessionId();
    const QString byId = store.sessionFolder(id);
    const QString copied = SessionManager::sessionsDirectory() + QStringLiteral("/Copy of day 3.kestrune");
    ASSERT_TRUE(QDir().rename(byId, copied));
    // Rescanning is what makes sessionFolder(id) report the renamed folder. Without it the store
    // would still point at the old path.
    store.loadSessionList();
    ASSERT_EQ(QFileInfo(store.sessionFolder(id)).absoluteFilePath(), QFileInfo(copied).absoluteFilePath());

    const QString folder = ExportDiagnosticsLocation::directory(id);
    EXPECT_EQ(QFileInfo(folder).absoluteFilePath(), QFileInfo(copied + "/.exports").absoluteFilePath());
    EXPECT_FALSE(QFileInfo::exists(byId)) << "an empty twin of the session folder was made";

    // Deleting the test session and restoring the previous id keeps the shared session store as
    // other tests expect it.
    store.deleteSession(id);
    store.setCurrentSessionId(previous);
}

TEST(ExportDiagnosticsLocationTest, HousekeepingTouchesOnlyItsOwnFiles)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    // A missing folder gives no newest export, zero count and zero size. rotate and clear on it
    // must neither fail nor create anything.
    EXPECT_FALSE(ExportDiagnosticsLocation::mostRecentExport(f + "/missing"));
    EXPECT_EQ(ExportDiagnosticsLocation::count(f + "/missing"), 0);
    EXPECT_EQ(ExportDiagnosticsLocation::sizeBytes(f + "/missing"), 0);
    ExportDiagnosticsLocation::rotate(f + "/missing", 1);
    ExportDiagnosticsLocation::clear(f + "/missing");

    // Two of the three complete pairs share the same second and differ only in the trailing
    // counter.
    for (const char* base : { "export-2025-01-01T000000-000", "export-2025-01-01T000000-001", "export-2025-01-02T000000-000" }) {
        write(f + "/" + base + ".fcpxml");
        write(f + "/" + base + ".json");
    }
    write(f + "/export-2024-12-31T000000-000.json");          // a manifest without its copy
    write(f + "/export-2025-01-03T000000-000.fcpxml");        // a copy without its manifest
    write(f + "/mine.fcpxml", "newest of all");                // other files of a custom folder
    write(f + "/notes.json");
    write(f + "/baseline-match.json");
    QDir(f).mkdir("sub");
    write(f + "/sub/inner.bin", "12345");

    // The newest export is chosen among the export copies only.
    const QDateTime now = QDateTime::currentDateTime();
    // The files are opened read-write so their modification time can be set. mine.fcpxml gets the
    // newest time of all but is not export-named, so it must not win.
    for (const auto& [name, when] : { std::pair { "mine.fcpxml", now.addDays(2) },
                                      { "export-2025-01-03T000000-000.fcpxml", now.addDays(1) } }) {
        QFile file(f + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }
    const auto newest = ExportDiagnosticsLocation::mostRecentExport(f);
    ASSERT_TRUE(newest);
    EXPECT_TRUE(newest->fcpxml.endsWith("/export-2025-01-03T000000-000.fcpxml"));
    EXPECT_TRUE(newest->manifest.endsWith("/export-2025-01-03T000000-000.json"));

    // Five is the four export-named copies plus mine.fcpxml. Manifests, baselines and the
    // subfolder's file are not counted.
    EXPECT_EQ(ExportDiagnosticsLocation::count(f), 5);
    // Size covers every file, subfolder included: six 1-byte pair files, the orphan manifest and
    // the orphan copy at 1 byte each, 13 bytes for mine.fcpxml, notes and baseline at 1 byte each,
    // and 5 bytes for sub/inner.bin.
    EXPECT_EQ(ExportDiagnosticsLocation::sizeBytes(f), 6 + 1 + 1 + 13 + 1 + 1 + 5);

    ExportDiagnosticsLocation::rotate(f, 4);
    // 11 is every top-level file. With four export copies present, keeping four removes nothing.
    EXPECT_EQ(names(f).size(), 11);                             // nothing removed
    // Keeping two removes the two earlier complete exports with their manifests. The orphan
    // manifest, the baseline and the foreign files stay.
    ExportDiagnosticsLocation::rotate(f, 2);
    EXPECT_EQ(names(f), (QStringList { "baseline-match.json", "export-2024-12-31T000000-000.json",
                                       "export-2025-01-02T000000-000.fcpxml", "export-2025-01-02T000000-000.json",
                                       "export-2025-01-03T000000-000.fcpxml", "mine.fcpxml", "notes.json" }));

    // Clear removes export files, the orphan manifest and the baseline. Foreign files and the
    // subfolder with its content stay.
    ExportDiagnosticsLocation::clear(f);
    EXPECT_EQ(names(f), (QStringList { "mine.fcpxml", "notes.json" }));
    EXPECT_TRUE(QFile::exists(f + "/sub/inner.bin"));
}

TEST(ExportDiagnosticsWriterTest, StampsAreUtcAndSortInTimeOrder)
{
    const QDateTime local(QDate(2025, 3, 14), QTime(9, 15, 2, 123), QTimeZone(3600));
    // The time 09:15:02.123 at UTC+1 becomes 08:15:02.123 UTC, written without colons and with the
    // milliseconds after a dash.
    EXPECT_EQ(ExportDiagnosticsWriter::stamp(local), "2025-03-14T081502-123");
    // Across a fall-back hour local clocks repeat; UTC stamps keep their order.
    const QDateTime before(QDate(2025, 10, 26), QTime(2, 30), QTimeZone(7200));
    const QDateTime after(QDate(2025, 10, 26), QTime(2, 10), QTimeZone(3600));
    // 02:30 at UTC+2 is 00:30 UTC and 02:10 at UTC+1 is 01:10 UTC. The local clock runs backwards
    // here, but the UTC stamps still compare in time order as plain strings.
    EXPECT_LT(ExportDiagnosticsWriter::stamp(before), ExportDiagnosticsWriter::stamp(after));
}

TEST(ExportDiagnosticsWriterTest, ExportCopiesWithManifestsAreCappedAtTwenty)
{
    QTemporaryDir custom;
    {
        // No current session: nothing is written.
        const auto previous = SessionManager::shared().currentSessionId();
        SessionManager::shared().setCurrentSessionId(std::nullopt);
        // The custom folder is set so that any stray write would land where names() can see it.
        UserDefaults::shared().set(ExportDiagnosticsLocation::customFolderKey(), custom.path());
        exportOnce(QDateTime::currentDateTimeUtc());
        ExportDiagnosticsWriter::saveMatchBaselineIfNeeded({}, {}, QDateTime::currentDateTimeUtc());
        EXPECT_TRUE(names(custom.path()).isEmpty());
        // With no current session there is nothing to build a diagnostics payload for.
        EXPECT_FALSE(ExportDiagnosticsWriter::buildDiagnosticsTicketPayload());
        SessionManager::shared().setCurrentSessionId(previous);
    }
    // From here on a session is current and all files go to the temporary custom folder.
    DiagnosticsSession session(custom.path());
    write(custom.path() + "/unrelated.fcpxml");
    const QDateTime start(QDate(2025, 3, 14), QTime(9, 15, 2, 123), QTimeZone(0));
    exportOnce(start, "first");
    // A second export in the same millisecond gets a "-001" counter after the stamp. In name order
    // it sorts before the plain name because '-' comes before '.'.
    exportOnce(start, "same millisecond");   // never overwrites the first
    EXPECT_EQ(names(custom.path()), (QStringList { "export-2025-03-14T091502-123-001.fcpxml",
                                                   "export-2025-03-14T091502-123-001.json",
                                                   "export-2025-03-14T091502-123.fcpxml",
                                                   "export-2025-03-14T091502-123.json", "unrelated.fcpxml" }));
    const auto manifest = ExportDiagnosticsManifest::fromJson(readObject(custom.path() + "/export-2025-03-14T091502-123.json"));
    EXPECT_EQ(manifest.timestamp, "2025-03-14T091502-123");
    EXPECT_EQ(manifest.trigger, "Export to FCP");
    EXPECT_EQ(manifest.keywordCount, 12);
    EXPECT_EQ(manifest.handleEndFrames, 4);
    EXPECT_FALSE(manifest.exportScope);
    // An absent optional value is left out of the JSON, not written as null.
    EXPECT_FALSE(readObject(custom.path() + "/export-2025-03-14T091502-123.json").contains("exportScope"));

    // 19 more exports one second apart make 21. The cap of 20 removes the first, un-suffixed
    // export even though its "-001" twin sorts before it by name.
    for (int i = 1; i <= 19; ++i)
        exportOnce(start.addSecs(i));
    EXPECT_EQ(ExportDiagnosticsLocation::count(custom.path()), 21);   // 20 exports and the unrelated file
    EXPECT_FALSE(QFile::exists(custom.path() + "/export-2025-03-14T091502-123.fcpxml"));
    EXPECT_FALSE(QFile::exists(custom.path() + "/export-2025-03-14T091502-123.json"));
    EXPECT_TRUE(QFile::exists(custom.path() + "/export-2025-03-14T091502-123-001.fcpxml"));
    EXPECT_TRUE(QFile::exists(custom.path() + "/unrelated.fcpxml"));

    // The attachments are only the newest export copy and its manifest: start plus 19 s gives the
    // 09:15:21 stamp.
    const auto attachments = ExportDiagnosticsWriter::diagnosticsAttachments(session.id);
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].filename, "export-2025-03-14T091521-123.fcpxml");
    EXPECT_EQ(attachments[1].filename, "export-2025-03-14T091521-123.json");
}

TEST(ExportDiagnosticsWriterTest, BaselinesAreWrittenOnce)
{
    QTemporaryDir custom;
    DiagnosticsSession session(custom.path());
    DialogueKeyword line;
    line.number = 7;
    line.suffix = "A";
    line.character = "ANNA";
    line.dialogue = "Hallo";
    // The copy is taken before a scene number is set, and reset() makes sure that field is absent.
    DialogueKeyword noScene = line;
    noScene.sceneNumber.reset();
    line.sceneNumber = "3";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ExportDiagnosticsWriter::saveScriptBaselineIfNeeded({ line, noScene }, now);
    const QJsonObject script = readObject(custom.path() + "/baseline-script.json");
    EXPECT_EQ(script.value("keywordCount").toInt(), 2);
    EXPECT_EQ(script.value("keywords").toArray()[0].toObject().value("sceneNumber").toString(), "3");
    // An absent scene number is left out of the keyword's JSON.
    EXPECT_FALSE(script.value("keywords").toArray()[1].toObject().contains("sceneNumber"));
    // A second call, even with different input, leaves the existing script baseline byte for byte
    // as it was.
    ExportDiagnosticsWriter::saveScriptBaselineIfNeeded({}, now);
    EXPECT_EQ(readObject(custom.path() + "/baseline-script.json"), script);

    Caption caption;
    caption.text = "Hallo du";
    const MatchResult found(QUuid::createUuid(), line.id, std::optional<Caption>(caption), 0.93, MatchStatus::exactMatch, "n");
    // The orphan's keyword id is not in the lookup map passed below. That gives number -1, an
    // empty suffix, and no caption text or note.
    const MatchResult orphan(QUuid::createUuid(), QUuid::createUuid(), std::optional<Caption>(), 0, MatchStatus::noMatch);
    ExportDiagnosticsWriter::saveMatchBaselineIfNeeded({ found, orphan }, { { line.id, line } }, now);
    const auto match = ExportDiagnosticsMatchBaseline::fromJson(readObject(custom.path() + "/baseline-match.json"));
    EXPECT_EQ(match.exactMatchCount, 1);
    EXPECT_EQ(match.noMatchCount, 1);
    ASSERT_EQ(match.matches.size(), 2);
    EXPECT_EQ(match.matches[0].keywordNumber, 7);
    EXPECT_EQ(match.matches[0].keywordSuffix, "A");
    EXPECT_EQ(match.matches[0].matchedCaptionText, "Hallo du");
    EXPECT_EQ(match.matches[1].keywordNumber, -1);
    EXPECT_TRUE(match.matches[1].keywordSuffix.isEmpty());
    EXPECT_FALSE(match.matches[1].matchedCaptionText || match.matches[1].note);
    // The match baseline is write-once as well; the empty second call changes nothing.
    ExportDiagnosticsWriter::saveMatchBaselineIfNeeded({}, {}, now);
    EXPECT_EQ(ExportDiagnosticsMatchBaseline::fromJson(readObject(custom.path() + "/baseline-match.json")), match);

    const auto attachments = ExportDiagnosticsWriter::diagnosticsAttachments(session.id);
    // Without any export only the two baselines are attached, script first, then match.
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments[0].filename, "baseline-script.json");
    EXPECT_EQ(attachments[1].filename, "baseline-match.json");

    // The ticket carries the baselines; a session missing from the list is named "Untitled session".
    const auto ticket = ExportDiagnosticsWriter::buildDiagnosticsTicketPayload();
    // The payload is built because a session is current. The fixture's id was never saved, which
    // gives the fallback session name.
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->text, "Automated diagnostics for session \"Untitled session\". Sent via Send Diagnostics "
                            "Ticket (Diagnostics), no manual report attached.");
    EXPECT_TRUE(ticket->diagnose.endsWith("Bereich: Diagnostics\nSession: Untitled session\n"
                                          "Files: baseline-script.json, baseline-match.json"));
    EXPECT_EQ(ticket->appModule, "Kestrune Pro");
    EXPECT_EQ(ticket->files, attachments);
    // An automated diagnostics payload carries neither a screenshot nor an email address.
    EXPECT_FALSE(ticket->screenshotPNG || ticket->submitterEmail);

    // After clearing, the next run writes a new baseline, even an empty one.
    ExportDiagnosticsLocation::clear(custom.path());
    // Clearing removed the baseline, so even empty input writes a new one.
    ExportDiagnosticsWriter::saveMatchBaselineIfNeeded({}, {}, now);
    const auto empty = ExportDiagnosticsMatchBaseline::fromJson(readObject(custom.path() + "/baseline-match.json"));
    EXPECT_TRUE(empty.matches.isEmpty());
    // An object missing the required fields is rejected with a decoding error rather than
    // defaulted.
    EXPECT_THROW(ExportDiagnosticsMatchBaseline::fromJson(QJsonObject { { "timestamp", "x" } }), JsonDecodingError);
}

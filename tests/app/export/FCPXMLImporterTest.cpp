/*
 * Tests the hand-off path: a name is cleaned into a base name, the text is rewritten into the
 * ready form, written into the hand-off folder and passed to an open command. The fixture replaces
 * that command with a shell script that appends its argument to a file, and points the home
 * variable into a temporary folder. Tests read the record back with a bounded wait, and results
 * are awaited through TaskWaiter, which reports the written path and any error.
 */
#include "export/FCPXMLImporter.h"

#include "ScopedEnv.h"
#include "core/TaskWaiter.h"
#include "export/FCPXMLFolderExporter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString readAll(const QString& path)
{
    QFile file(path);
    // A file that is unreadable or missing reads as empty, which recorded treats as no lines yet.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}   // namespace

class FCPXMLImporterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A recording stub in place of the editing application: it appends its argument to a file.
        m_record = m_dir.filePath("opened.txt");
        m_stub = m_dir.filePath("open-stub.sh");
        QFile stub(m_stub);
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        // %1 is the record path inside single quotes; printf writes the first argument and a
        // newline, and >> appends them.
        stub.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(m_record).toUtf8());
        stub.close();
        // Read, write and execute for the owner only, so the script can be run as the open
        // command.
        stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The recorded lines, waiting (bounded) for the detached stub to write them.
    QStringList recorded(int expected)
    {
        QStringList lines;
        // Reads at most 100 times, 20 ms apart, for about two seconds, and returns whatever was
        // read even if it is short.
        for (int i = 0; i < 100; ++i) {
            lines = readAll(m_record).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() >= expected)
                break;
            QThread::msleep(20);
        }
        return lines;
    }

    QTemporaryDir m_dir;
    // Declared after m_dir, because members initialize in declaration order and this one needs a
    // path inside the folder.
    ScopedEnv m_home{"KESTRUNE_HOME", m_dir.filePath("home").toUtf8()};
    QString m_record;
    QString m_stub;
};

TEST_F(FCPXMLImporterTest, BaseNamesAreCleaned)
{
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral("Scene 12.fcpxml"), QStringLiteral("Scene 12")},
        {QStringLiteral("Rough"), QStringLiteral("Rough")},
        {std::nullopt, QStringLiteral("FCPXMLImport")},
        {QStringLiteral("cut.fcpxml.old"), QStringLiteral("cut.old")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("Take.FCPXML"), QStringLiteral("Take")},
    };
    // ".fcpxml" is removed whatever its case and even in the middle of a name, path separators
    // become underscores, and a missing name gives FCPXMLImport.
    for (const auto& [name, base] : cases)
        EXPECT_EQ(FCPXMLImporter::baseName(name), base) << name.value_or(QStringLiteral("(none)")).toStdString();
}

TEST_F(FCPXMLImporterTest, ReadyTextChangesTheVersionOnTheDocumentOnly)
{
    const QString source = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n"
                                          "<fcpxml version=\"1.11\"><library><event name=\"version=&quot;1.11&quot;\"/></library></fcpxml>\n");
    const QString ready = FCPXMLFolderExporter::fcpReadyXML(source);
    // Only the root element's version changes, from 1.11 to 1.13; the DOCTYPE is removed and an
    // encoding is declared.
    EXPECT_TRUE(ready.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fcpxml version=\"1.13\">")));
    EXPECT_FALSE(ready.contains(QStringLiteral("DOCTYPE")));
    EXPECT_TRUE(ready.contains(QStringLiteral("name=\"version=&quot;1.11&quot;\"")));   // a name is not a version
    // Versions other than 1.11 pass through as written.
    for (const QString& version : {QStringLiteral("1.10"), QStringLiteral("1.13")}) {
        const QString other = FCPXMLFolderExporter::fcpReadyXML(QStringLiteral("<fcpxml version=\"%1\"/>").arg(version));
        EXPECT_TRUE(other.contains(QStringLiteral("version=\"%1\"").arg(version)));
    }
    // Empty text stays empty.
    EXPECT_EQ(FCPXMLFolderExporter::fcpReadyXML(QString()), QString());
}

TEST_F(FCPXMLImporterTest, HandsOffToTheOpenCommandAndKeepsEveryFile)
{
    const ScopedEnv command("KESTRUNE_OPEN_COMMAND", m_stub.toUtf8());
    QElapsedTimer timer;
    timer.start();
    const FCPXMLImportResult first = TaskWaiter::wait(
        FCPXMLImporter::shared().importXML(QStringLiteral("<fcpxml version=\"1.11\"/>"), QStringLiteral("Keywords_Export.fcpxml")));
    // The import takes at least half a second before it resolves.
    EXPECT_GE(timer.elapsed(), 500);
    ASSERT_TRUE(first.succeeded()) << first.error->description().toStdString();
    // The file sits in the hand-off folder, named from the cleaned base plus an underscore and a
    // stamp, and the stub receives that exact path.
    EXPECT_TRUE(first.path.startsWith(FCPXMLImporter::handoffFolder() + QStringLiteral("/Keywords_Export_")));
    EXPECT_TRUE(readAll(first.path).contains(QStringLiteral("version=\"1.13\"")));
    EXPECT_EQ(recorded(1), QStringList{first.path});

    // Two hand-offs of one base name in the same second both survive.
    const FCPXMLImportResult a = FCPXMLImporter::writeHandoffFile(QStringLiteral("a"), QStringLiteral("Same"), 1700000000);
    // A second write with the same base and the same stamp gets _2 instead of replacing the first,
    // and each file keeps its own text.
    const FCPXMLImportResult b = FCPXMLImporter::writeHandoffFile(QStringLiteral("b"), QStringLiteral("Same"), 1700000000);
    ASSERT_TRUE(a.succeeded() && b.succeeded());
    EXPECT_EQ(QFileInfo(a.path).fileName(), QStringLiteral("Same_1700000000.fcpxml"));
    EXPECT_EQ(QFileInfo(b.path).fileName(), QStringLiteral("Same_1700000000_2.fcpxml"));
    EXPECT_EQ(readAll(a.path), QStringLiteral("a"));
    EXPECT_EQ(readAll(b.path), QStringLiteral("b"));

    // An empty text is still written and opened.
    const FCPXMLImportResult empty = TaskWaiter::wait(FCPXMLImporter::shared().importXML(QString()));
    ASSERT_TRUE(empty.succeeded());
    EXPECT_TRUE(QFileInfo(empty.path).fileName().startsWith(QStringLiteral("FCPXMLImport_")));
    EXPECT_EQ(QFileInfo(empty.path).size(), 0);
    // The hand-off folder grants others neither read nor write access.
    EXPECT_EQ(QFileInfo(FCPXMLImporter::handoffFolder()).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
}

TEST_F(FCPXMLImporterTest, FailuresNameTheirCause)
{
    {
        // A command path that does not exist fails the hand-off, but only after the file is
        // written; the result still carries that file's path.
        const ScopedEnv command("KESTRUNE_OPEN_COMMAND", m_dir.filePath("no-such-program").toUtf8());
        const FCPXMLImportResult result = TaskWaiter::wait(FCPXMLImporter::shared().importXML(QStringLiteral("<fcpxml/>"), QStringLiteral("x")));
        ASSERT_FALSE(result.succeeded());
        EXPECT_EQ(result.error->description(), QStringLiteral("AppleScript error: Final Cut Pro is not installed"));
        EXPECT_TRUE(QFileInfo::exists(result.path));   // the written file stays
    }
    // A missing input file fails with a message that names its path.
    const FCPXMLImportResult missing = TaskWaiter::wait(FCPXMLImporter::shared().importXMLFile(m_dir.filePath("gone.fcpxml")));
    ASSERT_FALSE(missing.succeeded());
    EXPECT_EQ(missing.error->description(),
              QStringLiteral("Failed to write FCPXML file: FCPXML file does not exist at: ") + m_dir.filePath("gone.fcpxml"));

    // Another extension is opened all the same.
    const ScopedEnv command("KESTRUNE_OPEN_COMMAND", m_stub.toUtf8());
    const QString text = m_dir.filePath("notes.xml");
    QFile(text).open(QIODevice::WriteOnly);
    // The extension is not checked: an .xml file is handed to the command as it is.
    EXPECT_TRUE(TaskWaiter::wait(FCPXMLImporter::shared().importXMLFile(text)).succeeded());
    EXPECT_EQ(recorded(1), QStringList{text});
}

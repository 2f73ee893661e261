/*
 * Checks how export base names are turned into file names and how the configured folder export
 * writes FCPXML text. Settings are pinned per block. saveIfConfigured gives an empty result when
 * it writes the file or when the folder setting is blank, and gives an error message otherwise.
 */
#include "export/FCPXMLFolderExporter.h"
#include "selfchecks/PinnedSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FCPXMLFolderExporterTest, SanitizesBaseNames)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Scene 4/5: take?"), QStringLiteral("Scene 4_5_ take_")},
        {QStringLiteral("Cut.FCPXML"), QStringLiteral("Cut")},
        {QStringLiteral(" .fcpxml"), QStringLiteral("Export")},
        {QStringLiteral("a\\b*c|d\"e<f>g%h"), QStringLiteral("a_b_c_d_e_f_g_h")},
        {QStringLiteral("../../etc"), QStringLiteral(".._.._etc")},
        {QStringLiteral("one\ntwo\u2028three"), QStringLiteral("one_two_three")},
        {QStringLiteral("Keywords_Export"), QStringLiteral("Keywords_Export")},
    };
    // Separators, reserved characters and line breaks become underscores, a trailing .fcpxml is
    // dropped whatever its case, and a blank result becomes Export. Dots stay, so "../../etc"
    // keeps its dots but loses its slashes.
    for (const auto& c : cases)
        EXPECT_EQ(FCPXMLFolderExporter::sanitize(c.in), c.out) << c.in.toStdString();
}

TEST(FCPXMLFolderExporterTest, WritesTheHandOffFormIntoTheConfiguredFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("exports/day 3"));
    const QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\"/>\n");
    const QDateTime when(QDate(2026, 3, 3), QTime(14, 5, 9));
    {
        const PinnedSettings unset({{QStringLiteral("defaultExportPath"), QStringLiteral("   ")}});
        EXPECT_FALSE(FCPXMLFolderExporter::saveIfConfigured(xml, QStringLiteral("Keywords_Export"), when));
    }
    const PinnedSettings settings({{QStringLiteral("defaultExportPath"), folder}});
    // The folder, with its space and its missing parent, does not exist before this call; the
    // write creates it.
    EXPECT_FALSE(FCPXMLFolderExporter::saveIfConfigured(xml, QStringLiteral("Keywords_Export"), when));
    QFile file(QDir(folder).filePath(QStringLiteral("Keywords_Export_2026-03-03_140509.fcpxml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The written text drops the DOCTYPE, adds an encoding to the declaration and raises version
    // 1.11 to 1.13.
    EXPECT_EQ(file.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fcpxml version=\"1.13\"/>\n"));

    {
        const PinnedSettings noStamp({{QStringLiteral("includeTimestamp"), false}});
        // Cut.fcpxml loses its extension, so both saves aim at the same Cut.fcpxml. With the stamp
        // off, the second save adds no file, which leaves two files in the folder.
        EXPECT_FALSE(FCPXMLFolderExporter::saveIfConfigured(xml, QStringLiteral("Cut.fcpxml"), when));
        EXPECT_FALSE(FCPXMLFolderExporter::saveIfConfigured(xml, QStringLiteral("Cut"), when.addSecs(5)));
        EXPECT_TRUE(QFile::exists(QDir(folder).filePath(QStringLiteral("Cut.fcpxml"))));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    }

    const QString plainFile = dir.filePath(QStringLiteral("not-a-folder"));
    QFile(plainFile).open(QIODevice::WriteOnly);
    const PinnedSettings toFile({{QStringLiteral("defaultExportPath"), plainFile}});
    // An existing plain file at the configured path is an error that names that path.
    EXPECT_EQ(FCPXMLFolderExporter::saveIfConfigured(xml, QStringLiteral("x"), when),
              QStringLiteral("Export path is not a folder: ") + plainFile);
}

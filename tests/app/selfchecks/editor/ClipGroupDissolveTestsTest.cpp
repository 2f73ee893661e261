/*
 * Pins the two source-event XML fixtures byte for byte. Each is checked for its UTF-8 length, for
 * 17 lines with no trailing newline, for one exact asset-clip line, and for parsing without an
 * exception. Then runAll is run with KESTRUNE_HOME set to a temporary folder, and its output and
 * the absence of a settings file are checked.
 */
#include "selfchecks/editor/ClipGroupDissolveTests.h"

#include "core/AppPaths.h"
#include "core/UserDefaults.h"
#include "fcpxml/FCPXMLDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ClipGroupDissolveTests, SourceEventDocumentsAreByteExact)
{
    const struct {
        QString xml;
        qsizetype bytes;
        const char* clipLine;
    } documents[] = {
        {ClipGroupDissolveTests::threeClipSourceEventXML(), 922,
         "            <asset-clip name=\"13-1-2 Cam B\" ref=\"r2\" offset=\"0s\" start=\"7200s\" duration=\"20s\" "
         "format=\"r1\" tcFormat=\"NDF\"/>"},
        {ClipGroupDissolveTests::unevenSourceEventXML(), 937,
         "            <asset-clip name=\"13-1-4 Cam A\" ref=\"r2\" offset=\"0s\" start=\"3600s\" duration=\"1478/24s\" "
         "format=\"r1\" tcFormat=\"NDF\"/>"},
    };
    for (const auto& doc : documents) {
        SCOPED_TRACE(doc.bytes);
        // This is the UTF-8 byte count, not the QString length; the two differ whenever non-ASCII
        // text is present.
        EXPECT_EQ(doc.xml.toUtf8().size(), doc.bytes);
        const QStringList lines = doc.xml.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 17);
        // With no trailing newline, the split gives exactly the 17 lines with no empty one at the
        // end.
        EXPECT_FALSE(doc.xml.endsWith(QLatin1Char('\n')));
        EXPECT_TRUE(lines.contains(QString::fromUtf8(doc.clipLine)));
        EXPECT_NO_THROW(FCPXMLDocument::fromXmlString(doc.xml));
    }
}

TEST(ClipGroupDissolveTests, EveryCheckPassesInAPrivateHome)
{
    const QByteArray homeBefore = qgetenv("KESTRUNE_HOME");
    QTemporaryDir user;
    qputenv("KESTRUNE_HOME", QFile::encodeName(user.path()));
    testing::internal::CaptureStdout();
    const bool passed = ClipGroupDissolveTests::runAll();
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(passed) << out.toStdString();
    // Empty lines are skipped so that last() is the verdict line.
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("=== ")));
    EXPECT_TRUE(lines.first().contains(QStringLiteral("#588, ")));
    EXPECT_EQ(lines.last(), QStringLiteral("=== ALL TESTS PASSED ==="));
    // Every "--- " heading that starts a line must have an empty line before it.
    EXPECT_EQ(out.count(QStringLiteral("\n--- ")), out.count(QStringLiteral("\n\n--- ")));
    EXPECT_FALSE(out.contains(QStringLiteral("FAILED:")));
    // AppPaths::settingsFile() now resolves inside the temporary home, so this shows the run wrote
    // no settings.
    EXPECT_FALSE(QFile::exists(AppPaths::settingsFile()));
    qputenv("KESTRUNE_HOME", homeBefore);
    // Restoring the variable alone is not enough; the shared defaults are reloaded so later tests
    // read the original home again.
    UserDefaults::shared().reload();
}

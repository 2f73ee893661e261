// The script-transfer self-check passes in its private home, and its persistence section refuses
// a sessions folder that already holds a session without touching it.
#include "selfchecks/HarnessReport.h"
#include "selfchecks/sessions/ScriptTransferTests.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

TEST(ScriptTransferTests, RunsEverySectionAndPasses)
{
    const QByteArray homeBefore = qgetenv("KESTRUNE_HOME");
    testing::internal::CaptureStdout();
    const bool passed = ScriptTransferTests::runAll();
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_TRUE(passed) << out.toStdString();
    const QStringList lines = out.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(1), QStringLiteral("=== Script transfer between sessions (#595) ==="));
    // Each title must come after the one before it. The listed order puts E last, so the sections
    // print in the order A, B, C, D, F, G, E.
    qsizetype previous = 0;
    for (const char* title : {"── A. Codec ──", "── B. Import into an EMPTY session ──",
                              "── C. Import into a session that already has work ──", "── D. Scope and numbering edges ──",
                              "── F. A split block (#596) survives, or leaves, as a pair ──",
                              "── G. A per-line number override (#618) travels ──",
                              "── E. Save / load round trip (real SessionManager) ──"}) {
        const qsizetype at = lines.indexOf(QString::fromUtf8(title));
        EXPECT_GT(at, previous) << title;
        // Each section title follows an empty line.
        EXPECT_EQ(lines.value(at - 1), QString());
        previous = at;
    }
    // A rule line of exactly 31 U+2500 box-drawing characters.
    EXPECT_TRUE(lines.contains(QString(31, QChar(0x2500))));
    EXPECT_TRUE(lines.contains(QStringLiteral("✅ ALL SCRIPT TRANSFER TESTS PASSED")));
    EXPECT_EQ(qgetenv("KESTRUNE_HOME"), homeBefore);
}

TEST(ScriptTransferTests, PersistenceRefusesAFolderThatHoldsASessionAndLeavesItAsItWas)
{
    QTemporaryDir folder;
    // A folder named by a random UUID with the `.kestrune` suffix, holding a session.json that is
    // valid JSON but not a session, so it counts as a pre-existing session.
    const QString session = folder.path() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces)
        + QStringLiteral(".kestrune");
    ASSERT_TRUE(QDir().mkpath(session));
    const QByteArray seeded = "{\"not\": \"readable as a session\"}";
    {
        QFile file(session + QStringLiteral("/session.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(seeded);
    }
    testing::internal::CaptureStdout();
    HarnessReport report(QStringLiteral("E"));
    // The folder is passed directly, so no home or environment change is involved.
    ScriptTransferTests::runPersistence(report, folder.path());
    const QStringList lines = QString::fromStdString(testing::internal::GetCapturedStdout()).split(QLatin1Char('\n'));
    // Exactly one failure, prefixed with the report's "E" label.
    EXPECT_EQ(report.failures(), QStringList{QStringLiteral("E: refused to run against a real sessions folder")});
    EXPECT_TRUE(lines.contains(QStringLiteral("  ✗ FAILED: refusing to run — 1 pre-existing session(s) in %1.").arg(folder.path())));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("            Re-launch with a throwaway KESTRUNE_HOME so this cannot touch real sessions.")));
    // The folder still holds only the seeded session folder, which holds only its session.json
    // with the original bytes.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(QDir(session).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("session.json")});
    QFile file(session + QStringLiteral("/session.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), seeded);
}

/*
 * Runs CoLocatedBlockTests::runAll without a session, with the fixture session, and with an empty
 * folder. It uses folderDigest to show the sweep leaves the fixture unchanged. It also feeds the
 * fixture's stored keyword blocks straight into TimelineDragEngine::repairCoLocatedBlocks and
 * checks the repaired times.
 */
#include "selfchecks/editor/CoLocatedBlockTests.h"

#include "editor/TimelineEditStore.h"
#include "editor/drag/TimelineDragEngine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// KESTRUNE_FIXTURES_DIR must be a string-literal macro, since it is pasted before the literal
// path.
const QString sessionFixture = QStringLiteral(KESTRUNE_FIXTURES_DIR "/sessions/colocated-blocks");

// Captures everything runAll prints and returns it, passing the verdict back through passed.
QString run(const std::optional<QString>& path, bool* passed)
{
    testing::internal::CaptureStdout();
    *passed = CoLocatedBlockTests::runAll(path);
    return QString::fromStdString(testing::internal::GetCapturedStdout());
}

// The hash covers each file's path and contents. Files are sorted first so that the order of
// directory iteration cannot change the digest, which means any added, renamed or edited file
// changes the result.
QByteArray folderDigest(const QString& path)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    for (const QString& file : files) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        hash.addData(file.toUtf8());
        hash.addData(f.readAll());
    }
    return hash.result();
}

} // namespace

TEST(CoLocatedBlockTests, PassesWithoutASessionAndSaysTheSweepWasSkipped)
{
    // A missing path and an empty path both count as "no session", and both must pass with the
    // sweep skipped.
    for (const std::optional<QString>& path : {std::optional<QString>(), std::optional<QString>(QString())}) {
        bool passed = false;
        const QString out = run(path, &passed);
        const QStringList lines = out.split('\n');
        EXPECT_TRUE(passed) << out.toStdString();
        EXPECT_EQ(lines.first(), QStringLiteral("=== Co-located keyword blocks (#605) ==="));
        EXPECT_TRUE(lines.contains(QStringLiteral("Test 17: real session sweep — skipped (no session path given)")));
        EXPECT_FALSE(lines.contains(QStringLiteral("Test 15")));
        // size() - 2 is the line before the empty element that the final newline leaves.
        EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("✅ ALL PASSED"));
    }
}

TEST(CoLocatedBlockTests, SweepsASessionWithCoLocatedBlocksAndLeavesItUntouched)
{
    const QByteArray before = folderDigest(sessionFixture);
    bool passed = false;
    const QString out = run(sessionFixture, &passed);
    EXPECT_TRUE(passed) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\nTest 17: real session sweep — ") + sessionFixture + QLatin1Char('\n')));
    // Two clip files (the text file is skipped); the 10–10, 10–10 pair is the only damage.
    EXPECT_TRUE(out.contains(QStringLiteral("\n     2 clips, 2 zero-length blocks in 1 clips, 0 true overlaps\n")));
    EXPECT_TRUE(out.contains(QStringLiteral(
        "  ✓ after the repair EVERY clip of the real session satisfies the no-overlap invariant")));
    // An unchanged digest shows the sweep only read the session folder.
    EXPECT_EQ(folderDigest(sessionFixture), before);
}

TEST(CoLocatedBlockTests, TheStoredPairIsSharedUpToTheNextBlock)
{
    QFile file(sessionFixture + QStringLiteral("/timeline_edits/33-9-1.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto wrapper = TimelineEditStore::ClipEditWrapper::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    // The stored pair are zero-length blocks at 10 s, with the next block starting at 15 s. The
    // repair hands each of the pair an equal share of the 5-second gap: 10–12.5 and 12.5–15. The
    // following block keeps 15–20.
    const auto repaired = TimelineDragEngine::repairCoLocatedBlocks(wrapper.edits.keywords, 24);
    ASSERT_TRUE(repaired);
    ASSERT_EQ(repaired->size(), 3);
    // The first repaired block keeps the first stored id, so the repair keeps the blocks in their
    // order.
    EXPECT_EQ((*repaired)[0].id, wrapper.edits.keywords[0].id);
    EXPECT_DOUBLE_EQ((*repaired)[0].startSeconds, 10.0);
    EXPECT_DOUBLE_EQ((*repaired)[0].endSeconds, 12.5);
    EXPECT_DOUBLE_EQ((*repaired)[1].startSeconds, 12.5);
    EXPECT_DOUBLE_EQ((*repaired)[1].endSeconds, 15.0);
    EXPECT_DOUBLE_EQ((*repaired)[2].startSeconds, 15.0);
    EXPECT_DOUBLE_EQ((*repaired)[2].endSeconds, 20.0);
}

TEST(CoLocatedBlockTests, ASessionWithoutTimelineEditsFailsTheSweep)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    bool passed = true;
    const QString out = run(empty.path(), &passed);
    EXPECT_FALSE(passed);
    // A folder with no timeline_edits/ directory fails exactly one check, and the verdict line
    // gives the count 1.
    EXPECT_TRUE(out.contains(QStringLiteral("\n❌ 1 FAILED\n  ✗ session folder has a readable timeline_edits/ directory\n")));
}

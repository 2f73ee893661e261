/*
 * Checks where AppPaths puts data, settings, sessions, logs, temporary and scratch folders, first
 * under KESTRUNE_HOME and then, with it unset, under the XDG runtime and cache folders. Folders
 * the tests create are expected to come out owner-only (mode 0700). An existing shared folder must
 * keep its mode and a symlink placed where the temporary folder would go must not be used; in both
 * cases another folder is chosen. The fixture points KESTRUNE_HOME at a not-yet-created home
 * inside a temporary folder and puts the earlier value back afterwards.
 */
#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Points KESTRUNE_HOME at a fresh folder for one test and restores it afterwards.
class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An invalid temporary folder ends the test here, before the environment is touched.
        ASSERT_TRUE(dir.isValid());
        previous = qgetenv("KESTRUNE_HOME");
        // The home folder itself is not created; the folder getters below are expected to create
        // what they return.
        home = dir.filePath(QStringLiteral("home"));
        qputenv("KESTRUNE_HOME", home.toUtf8());
    }
    void TearDown() override { qputenv("KESTRUNE_HOME", previous); }
    QTemporaryDir dir;
    QByteArray previous;
    QString home;
};

TEST_F(AppPathsTest, FoldersLiveUnderKestruneHome)
{
    EXPECT_EQ(AppPaths::dataFolder(), home + QStringLiteral("/data/Kestrune Pro"));
    EXPECT_TRUE(QFileInfo(AppPaths::dataFolder()).isDir());
    EXPECT_EQ(AppPaths::settingsFile(), home + QStringLiteral("/config/Kestrune Pro.json"));
    EXPECT_EQ(AppPaths::sessionsFolder(), home + QStringLiteral("/data/Kestrune Pro/Sessions"));
    EXPECT_EQ(AppPaths::logsFolder(), home + QStringLiteral("/data/Kestrune Pro/Logs"));
    EXPECT_TRUE(QFileInfo(AppPaths::logsFolder()).isDir());
    EXPECT_EQ(AppPaths::privateTempFolder(), home + QStringLiteral("/tmp"));
    EXPECT_EQ(AppPaths::privateTempPath(QStringLiteral("a.wav")), home + QStringLiteral("/tmp/a.wav"));
    EXPECT_EQ(AppPaths::temporaryDirectoryWithSlash(), home + QStringLiteral("/tmp/"));
}

TEST_F(AppPathsTest, LargeScratchFilesGoToAPrivateFolderOnDisk)
{
    // With a home set, scratch files share the private temporary folder.
    EXPECT_EQ(AppPaths::scratchFolder(), home + QStringLiteral("/tmp"));

    // Without a home of its own the temporary folder is the RAM-backed runtime folder; scratch
    // files go to the per-user cache on disk instead.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    // Every variable is put back before any assertion below, so a failure cannot leave this
    // process with a changed environment.
    qunsetenv("KESTRUNE_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("run"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    // Only the runtime folder is created in advance; the scratch folder must be created by
    // scratchFolder, as the stat below requires.
    QDir().mkpath(dir.filePath(QStringLiteral("run")));
    const QString scratch = AppPaths::scratchFolder();
    const QString temporary = AppPaths::privateTempFolder();
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("XDG_CACHE_HOME", cache);
    // An empty saved value means the variable was unset or empty, so it is removed rather than
    // left set to an empty string.
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    if (cache.isEmpty())
        qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(temporary, dir.filePath(QStringLiteral("run/kestrune")));
    EXPECT_EQ(scratch, dir.filePath(QStringLiteral("cache/Kestrune Pro/Scratch")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(scratch).constData(), &st), 0);
    // Masking with 0777 compares only the permission bits, ignoring the file-type bits of st_mode.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AppPathsTest, PrivateTempFolderIsOwnerOnly)
{
    QDir().mkpath(home + QStringLiteral("/tmp"));
    // 0x7777 sets every read, write and execute flag in QFileDevice::Permissions, making the
    // folder world-writable before privateTempFolder must narrow it to 0700.
    QFile::setPermissions(home + QStringLiteral("/tmp"), QFileDevice::Permissions(0x7777));
    const QString folder = AppPaths::privateTempFolder();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AppPathsTest, AnExistingSharedFolderIsNeverChanged)
{
    // KESTRUNE_HOME=/ would name /tmp: its mode must stay as it is, and another folder is used.
    const QString shared = home + QStringLiteral("/tmp");
    QDir().mkpath(shared);
    // 01777 is world-writable with the sticky bit, as a shared /tmp has; the check below masks
    // with 07777 to include that bit.
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString folder = AppPaths::privateTempFolder();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    EXPECT_NE(folder, shared);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(AppPathsTest, PlantedSymlinkIsNotFollowed)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    QDir().mkpath(home);
    // The planted link points outside home; the returned folder must be neither the link nor
    // anything under its target, and must still be a real folder.
    ASSERT_TRUE(QFile::link(elsewhere, home + QStringLiteral("/tmp")));
    const QString folder = AppPaths::privateTempFolder();
    EXPECT_NE(folder, home + QStringLiteral("/tmp"));
    EXPECT_FALSE(folder.startsWith(elsewhere));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}
}

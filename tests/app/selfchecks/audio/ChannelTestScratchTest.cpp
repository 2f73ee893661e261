/*
 * Checks that a ChannelTestScratch, for as long as it lives, creates a run folder under
 * AppPaths::scratchFolder() and points MonitorMixCache::directory() at a mix folder inside it.
 * Leaving the scope is what cleans up: the run folder and its mixes are removed and the shared
 * directory is restored. A file written meanwhile in the shared folder, standing for another
 * instance's mix, must survive.
 */
#include "selfchecks/audio/ChannelTestScratch.h"

#include "audio/MonitorMixCache.h"
#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ChannelTestScratchTest, TheRunKeepsItsFilesAndMixesApartAndNeverTouchesAnInstancesMixes)
{
    const QString shared = MonitorMixCache::directory();
    const QString instanceMix = shared + QStringLiteral("/mix_instance.wav");
    QString runFolder;
    QString runMix;
    {
        const ChannelTestScratch scratch;
        runFolder = scratch.path();
        EXPECT_TRUE(runFolder.startsWith(AppPaths::scratchFolder() + QLatin1Char('/')));
        EXPECT_TRUE(QFileInfo(runFolder).isDir());
        // The run's mixes go into its own folder ...
        EXPECT_EQ(MonitorMixCache::directory(), scratch.mixFolder());
        EXPECT_TRUE(scratch.mixFolder().startsWith(runFolder + QLatin1Char('/')));
        runMix = MonitorMixCache::directory() + QStringLiteral("/mix_run.wav");
        // Opening for writing creates an empty file in the run's mix folder; the test later checks
        // that it is gone.
        QFile(runMix).open(QIODevice::WriteOnly);
        // ... while an instance running meanwhile writes a mix into the shared folder.
        QFile instance(instanceMix);
        ASSERT_TRUE(instance.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(QFile::exists(instanceMix)) << "the run deleted a running instance's mix";
    // The run's own mix is deleted along with its folder.
    EXPECT_FALSE(QFile::exists(runMix));
    EXPECT_FALSE(QFileInfo::exists(runFolder));
    EXPECT_EQ(MonitorMixCache::directory(), shared);
    // The test removes the shared-folder file itself, since the scratch object leaves it alone.
    QFile::remove(instanceMix);
}

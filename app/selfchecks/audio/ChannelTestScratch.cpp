/*
 * Creates the run's folder and points monitoring mixes into a subfolder of it; destruction clears
 * that redirection and deletes the folder with everything in it.
 */
#include "selfchecks/audio/ChannelTestScratch.h"

#include "audio/MonitorMixCache.h"
#include "core/AppPaths.h"

#include <QDir>

ChannelTestScratch::ChannelTestScratch()
    : m_path(AppPaths::scratchFolder() + QStringLiteral("/QXR_ChannelAnalyzerTests"))
{
    QDir().mkpath(m_path);
    MonitorMixCache::setDirectoryOverride(mixFolder());
}

ChannelTestScratch::~ChannelTestScratch()
{
    MonitorMixCache::setDirectoryOverride(QString());
    QDir(m_path).removeRecursively();
}

QString ChannelTestScratch::mixFolder() const
{
    return m_path + QStringLiteral("/KestrunePro_Monitor");
}

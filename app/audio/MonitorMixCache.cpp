/*
 * Turns a clip's speech channels into a cached monitoring WAV. monitorMix filters out clips that
 * cannot be mixed and builds a key from the clip's path, size, modification time, range, channels
 * and level, then mixdown hands that key to the shared cache. The cache keeps one Entry per key
 * holding a shared future, so concurrent callers wait on the same job while the first caller runs
 * it on its own thread. Each job writes to a file named from the key's hash and stays listed in
 * m_writing until it ends. It then prunes the folder before fulfilling its promise. Entries in
 * memory are limited by evictOldestIdleLocked, files on disk by prune.
 */
#include "audio/MonitorMixCache.h"

#include "core/AppPaths.h"
#include "audio/AudioEnvironment.h"
#include "audio/ChannelAnalysisCache.h"
#include "core/Log.h"
#include "media/MediaInfo.h"
#include "time/MediaTimeOps.h"
#include "core/ValueFormatter.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <sys/time.h>

MonitorMixCache& MonitorMixCache::shared()
{
    static MonitorMixCache instance;
    return instance;
}

QString MonitorMixCache::stableHash(const QString& text)
{
    // Each UTF-8 byte is XORed in before the multiply, in FNV-1a order; the result depends only on
    // the text, so one key names the same file in every run.
    uint64_t hash = 14695981039346656037ULL;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<uint8_t>(byte);
        hash *= 1099511628211ULL;
    }
    // Base 16 without padding, so a hash below 2^60 gives fewer than 16 digits.
    return QString::number(hash, 16);
}

namespace {
std::mutex& directoryMutex()
{
    static std::mutex mutex;
    return mutex;
}
QString& directoryOverride()
{
    static QString folder;
    return folder;
}
}

QString MonitorMixCache::directory()
{
    QString dir;
    {
        // The override is copied under its own mutex, separate from m_mutex, so startLocked can
        // call this while it holds m_mutex.
        const std::lock_guard lock(directoryMutex());
        dir = directoryOverride();
    }
    // Mixes are large: they live on disk, never in the RAM-backed runtime folder.
    if (dir.isEmpty())
        dir = AppPaths::scratchFolder() + QStringLiteral("/KestrunePro_Monitor");
    // mkpath runs on every call, so a folder removed while the program runs is recreated before
    // the next write or listing.
    QDir().mkpath(dir);
    return dir;
}

void MonitorMixCache::setDirectoryOverride(const QString& folder)
{
    const std::lock_guard lock(directoryMutex());
    directoryOverride() = folder;
}

int MonitorMixCache::entryCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

MonitorMixCache::Entry MonitorMixCache::startLocked(const QString& key, const QString& source, const MediaTime& start,
                                                    const MediaTime& duration, const std::vector<int>& channels,
                                                    int channelCount, const ChannelMixdown::Level& level,
                                                    const QString& reason, std::function<void()>* job)
{
    Entry entry;
    // Ids grow with each registration, which lets mixdown tell the entry it waited on from a later
    // restart under the same key.
    entry.id = ++m_nextID;
    entry.outPath = directory() + QStringLiteral("/mix_") + stableHash(key) + QStringLiteral(".wav");
    // The path stays in m_writing until the job finishes, which keeps the file out of prune and
    // the entry out of eviction.
    m_writing.insert(entry.outPath);
    auto promise = std::make_shared<std::promise<std::optional<QString>>>();
    entry.task = promise->get_future().share();
    // The work is chosen now, under the lock, so a test hook set later does not change a job that
    // is already registered.
    const PerformMix perform = m_perform ? m_perform : PerformMix(&MonitorMixCache::performMix);
    const QString outPath = entry.outPath;
    *job = [=, this]() {
        std::optional<QString> result;
        // Any exception counts as a failed mix, so set_value below is still reached and every
        // waiter gets nullopt.
        try {
            result = perform(source, start, duration, channels, channelCount, level, outPath, reason);
        } catch (...) {
            result = std::nullopt;
        }
        {
            std::lock_guard lock(m_mutex);
            // The file stays protected in prune for as long as its entry is listed in m_entries.
            m_writing.remove(outPath);
        }
        prune();
        // This is set last: every waiter on the shared future wakes here with the path or with
        // nullopt.
        promise->set_value(result);
    };
    m_entries.insert(key, entry);
    // Moving the key to the end keeps m_order sorted oldest first by registration.
    m_order.removeAll(key);
    m_order.append(key);
    evictOldestIdleLocked();
    return entry;
}

void MonitorMixCache::evictOldestIdleLocked()
{
    // At most one entry is dropped per call. Each registration adds one, so m_order stays at the
    // limit unless every older entry is still writing.
    if (m_order.size() <= limit)
        return;
    for (int i = 0; i < m_order.size(); ++i) {
        const QString& key = m_order.at(i);
        const auto it = m_entries.constFind(key);
        // Example: with 25 keys and the oldest still writing, the loop skips it and drops the
        // second. The file stays on disk for prune to judge.
        if (it == m_entries.constEnd() || !m_writing.contains(it->outPath)) {
            m_entries.remove(key);
            m_order.removeAt(i);
            return;
        }
    }
}

std::optional<QString> MonitorMixCache::mixdown(const QString& key, const QString& source, const MediaTime& startTime,
                                                const MediaTime& duration, const std::vector<int>& channels,
                                                int channelCount, const ChannelMixdown::Level& level,
                                                const QString& reason)
{
    std::unique_lock lock(m_mutex);
    std::function<void()> job;
    Entry entry;
    // This is the restart budget. A caller that found an entry may start up to two jobs of its own
    // after failures; a caller that registered a new job may start one more.
    int restarts = 0;
    if (const auto it = m_entries.constFind(key); it != m_entries.constEnd()) {
        entry = it.value();
        restarts = 2;
    } else {
        entry = startLocked(key, source, startTime, duration, channels, channelCount, level, reason, &job);
        restarts = 1;
    }
    for (;;) {
        // Running and waiting happen unlocked, so other keys and other waiters can proceed
        // meanwhile.
        lock.unlock();
        if (job) {
            job();
            job = nullptr;
        }
        const std::optional<QString> result = entry.task.get();
        if (result && QFileInfo::exists(*result)) {
            ::utimes(QFile::encodeName(*result).constData(), nullptr); // mark as recently used
            return result;
        }
        lock.lock();
        // Only the entry this caller waited on is dropped; the id check leaves a newer job started
        // by another caller in place.
        if (const auto it = m_entries.constFind(key); it != m_entries.constEnd() && it->id == entry.id) {
            m_entries.remove(key);
            m_order.removeAll(key);
        }
        if (const auto it = m_entries.constFind(key); it != m_entries.constEnd()) {
            entry = it.value(); // another request restarted the job meanwhile
            continue;
        }
        // Example: a new key whose job fails twice ends here with nothing, after restarts has
        // fallen from 1 to 0.
        if (restarts == 0)
            return std::nullopt;
        --restarts;
        entry = startLocked(key, source, startTime, duration, channels, channelCount, level, reason, &job);
    }
}

std::optional<QString> MonitorMixCache::performMix(const QString& source, const MediaTime& start,
                                                   const MediaTime& duration, const std::vector<int>& channels,
                                                   int channelCount, const ChannelMixdown::Level& level,
                                                   const QString& outPath, const QString& reason)
{
    const QFileInfo existing(outPath);
    // A non-empty file of that name, from an earlier run or another job, is reused without probing
    // or mixing.
    if (existing.exists() && existing.size() > 0)
        return outPath;
    const auto info = MediaInfo::probe(source);
    if (!info || !info->hasAudio)
        return std::nullopt;
    const QString name = QFileInfo(source).fileName();
    QElapsedTimer timer;
    timer.start();
    try {
        const auto result = ChannelMixdown::writeMix(source, start, duration, channels, channelCount, level, outPath);
        QStringList labels;
        // Channel indices count from zero but labels count from one, so channels {0,2} are logged
        // as ch1+ch3.
        for (int c : channels)
            labels << QStringLiteral("ch%1").arg(c + 1);
        klog(QStringLiteral("ChannelMixdown"),
             QStringLiteral("🔊 '%1' %2ch → monitoring sum of %3 (%4, gain never below %5, %6 frames, %7 ms) — %8")
                 .arg(name)
                 .arg(channelCount)
                 .arg(labels.join(QLatin1Char('+')), level.label(), ValueFormatter::fixed(result.minGain, 2))
                 .arg(result.frames)
                 .arg(ValueFormatter::fixed(static_cast<double>(timer.nsecsElapsed()) / 1e6, 0), reason));
        return outPath;
    } catch (const ChannelMixdown::MixError& e) {
        // A cancelled mix returns quietly; every other failure is logged and also yields nullopt.
        if (e.errorCase() == ChannelMixdown::MixError::Case::cancelled)
            return std::nullopt;
        klogWarning(QStringLiteral("ChannelMixdown"),
                    QStringLiteral("⚠️ monitoring mixdown failed for '%1', playing the raw track: %2").arg(name, e.message()));
    } catch (const std::exception& e) {
        klogWarning(QStringLiteral("ChannelMixdown"), QStringLiteral("⚠️ monitoring mixdown failed for '%1', playing the raw track: %2")
                                                          .arg(name, QString::fromUtf8(e.what())));
    }
    return std::nullopt;
}

void MonitorMixCache::prune()
{
    const QDir dir(directory());
    if (!dir.exists())
        return;
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSet<QString> protectedPaths;
    {
        std::lock_guard lock(m_mutex);
        // The protected set is copied under the lock, and the file system work below runs without
        // it.
        protectedPaths = m_writing;
        for (const Entry& e : std::as_const(m_entries))
            protectedPaths.insert(e.outPath);
    }
    QFileInfoList candidates;
    for (const QFileInfo& f : files) {
        if (f.suffix() == QLatin1String("part")) {
            const QDateTime modified = f.lastModified();
            // A partial file whose age is unknown or above an hour is deleted, and younger ones
            // are kept; either way it never becomes a candidate.
            if (!modified.isValid() || modified.secsTo(now) > 3600)
                QFile::remove(f.absoluteFilePath());
            continue;
        }
        // Only .wav files that are outside m_writing and outside every listed entry can be
        // removed.
        if (f.suffix() == QLatin1String("wav") && !protectedPaths.contains(f.absoluteFilePath()))
            candidates << f;
    }
    if (candidates.size() <= limit)
        return;
    // Sorted newest first, with ties keeping listing order. Example: with 30 candidates, indices
    // 24 to 29, the six oldest, are deleted.
    std::stable_sort(candidates.begin(), candidates.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    for (int i = limit; i < candidates.size(); ++i)
        QFile::remove(candidates.at(i).absoluteFilePath());
}

// ---- the monitoring mix of a clip ----

std::optional<QString> ChannelMixdown::monitorMix(const QString& path, const MediaTime& startTime, const MediaTime& duration)
{
    // Each check below returns nullopt: mixing disabled, no regular file, no audio or fewer than
    // three channels, no analysis, or no speech channels.
    if (AudioEnvironment::monitorMixDisabled())
        return std::nullopt;
    const QFileInfo file(path);
    if (!file.isFile())
        return std::nullopt;
    const auto info = MediaInfo::probe(path);
    if (!info || !info->hasAudio || info->channelCount < 3)
        return std::nullopt;
    const auto analysis = ChannelAnalysisCache::shared().analysis(path, startTime, duration);
    if (!analysis)
        return std::nullopt;
    const std::vector<int> speech = analysis->speechChannels();
    if (speech.empty())
        return std::nullopt;
    const Level level = Level::limitedSum(0.98f);
    QStringList channelText;
    for (int c : speech)
        channelText << QString::number(c);
    // Size and modification time give an edited source a new key, and so a new hash and file name.
    // Example key: path|size|mtime|start|duration|1,2|level label.
    const QString key = QStringList {path,
                                     QString::number(file.size()),
                                     QString::number(file.lastModified().toSecsSinceEpoch()),
                                     ValueFormatter::format(startTime.seconds()),
                                     ValueFormatter::format(duration.seconds()),
                                     channelText.join(QLatin1Char(',')),
                                     level.label()}
                            .join(QLatin1Char('|'));
    // Blocks until a mix file exists or every attempt has failed.
    return MonitorMixCache::shared().mixdown(key, path, startTime, duration, speech, info->channelCount, level,
                                             analysis->reason);
}

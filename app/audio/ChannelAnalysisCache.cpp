/*
 * Caches analyses in a map whose values are shared futures. The first caller for a key inserts an
 * unfulfilled future, runs the analysis outside the lock and fulfils it. Later callers copy that
 * future and wait on it. m_order records insertion order, and once more than limit keys exist it
 * evicts the oldest key from both containers.
 */
#include "audio/ChannelAnalysisCache.h"

#include "core/Log.h"
#include "time/MediaTimeOps.h"

#include <QFileInfo>

size_t qHash(const ChannelAnalysisCache::Key& key, size_t seed) noexcept
{
    // Hashes all five key fields, which are the same fields the defaulted operator== compares, so
    // equal keys always hash alike.
    return qHashMulti(seed, key.path, key.size, key.modified, static_cast<qint64>(key.start),
                      static_cast<qint64>(key.duration));
}

ChannelAnalysisCache& ChannelAnalysisCache::shared()
{
    static ChannelAnalysisCache instance;
    return instance;
}

ChannelAnalysisCache::ChannelAnalysisCache(Analyze analyze) : m_analyze(std::move(analyze)) {}

ChannelAnalysisCache::Key ChannelAnalysisCache::makeKey(const QString& path, const MediaTime& startTime,
                                                        const MediaTime& duration)
{
    Key key;
    key.path = path;
    const QFileInfo info(path);
    // When the file does not exist, size and modified stay 0, so keys for a missing file differ
    // only by path and range.
    if (info.exists()) {
        key.size = info.size();
        key.modified = info.lastModified().toSecsSinceEpoch();
    }
    // Converts to a timescale of 600, so a start of 1.5 s is stored as 900 and a duration of 2 s
    // as 1200.
    key.start = MediaTimeOps::convertScale(startTime, 600).value;
    key.duration = MediaTimeOps::convertScale(duration, 600).value;
    return key;
}

int ChannelAnalysisCache::entryCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

std::optional<ChannelAnalyzer::Analysis> ChannelAnalysisCache::analysis(const QString& path, const MediaTime& startTime,
                                                                        const MediaTime& duration)
{
    // The key is built before taking the lock because makeKey reads the file system. The lock then
    // covers only the lookup or insertion, never the analysis itself.
    const Key key = makeKey(path, startTime, duration);
    std::promise<Result> promise;
    std::shared_future<Result> running;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.constFind(key);
        if (it != m_entries.constEnd()) {
            running = it.value();
        } else {
            // The future is inserted before the analysis starts, so concurrent callers with the
            // same key find it and wait instead of starting a second analysis.
            m_entries.insert(key, promise.get_future().share());
            m_order.push_back(key);
            // When the 257th key arrives, the oldest key is dropped. Callers already waiting on it
            // hold their own shared_future copies, and the thread that created it still fulfils
            // its promise. A later request for that key runs a new analysis.
            if (m_order.size() > static_cast<size_t>(limit)) {
                m_entries.remove(m_order.front());
                m_order.pop_front();
            }
        }
    }
    // A request for a known key waits (outside the lock) for the analysis already made or running.
    if (running.valid())
        return running.get();
    Result result;
    // Catching std::exception ensures the promise always gets a value, so waiters receive nullopt
    // instead of an exception.
    try {
        result = m_analyze(path, startTime, duration);
    } catch (const std::exception& e) {
        klogWarning(QStringLiteral("ChannelAnalysisCache"), QStringLiteral("⚠️ analysis failed for '%1': %2")
                                                                .arg(QFileInfo(path).fileName(), QString::fromUtf8(e.what())));
        result = std::nullopt;
    }
    // The fulfilled result stays cached, including nullopt after a failure, so a failed range is
    // not retried until it is evicted or the key changes.
    promise.set_value(result);
    return result;
}

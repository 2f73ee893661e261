#pragma once
// Owns the monitoring-mix files in the private scratch folder "KestrunePro_Monitor": at most
// one job per mix key (later requests wait for it), files of earlier runs are reused by name
// ("mix_" + FNV-1a of the key + ".wav"), and the folder keeps the 24 most recently used
// unprotected mixes. Thread-safe; mixdown() blocks (the first requester runs the job).
#include "audio/ChannelMixdown.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

class MonitorMixCache {
public:
    static MonitorMixCache& shared();
    MonitorMixCache() = default;

    static constexpr int limit = 24;

    // The URL (path) of an existing mix file for the key, or nothing.
    std::optional<QString> mixdown(const QString& key, const QString& source, const MediaTime& startTime,
                                   const MediaTime& duration, const std::vector<int>& channels, int channelCount,
                                   const ChannelMixdown::Level& level, const QString& reason);

    // 64-bit FNV-1a of the UTF-8 bytes, lowercase hexadecimal without leading zeros.
    static QString stableHash(const QString& text);
    // The mix folder, created when missing: "KestrunePro_Monitor" in the scratch folder, or the
    // folder set below.
    static QString directory();
    // A folder of its own for the mixes (a self-check keeps its mixes apart from those of a
    // running instance); an empty text goes back to the shared folder.
    static void setDirectoryOverride(const QString& folder);
    // Removes ".part" files older than an hour and all but the 24 newest unprotected ".wav" files.
    void prune();

    // The job's work; tests replace it to count or fail jobs.
    using PerformMix = std::function<std::optional<QString>(const QString& source, const MediaTime& start,
                                                            const MediaTime& duration, const std::vector<int>& channels,
                                                            int channelCount, const ChannelMixdown::Level& level,
                                                            const QString& outPath, const QString& reason)>;
    void setPerformMixForTesting(PerformMix perform) { m_perform = std::move(perform); }
    static std::optional<QString> performMix(const QString& source, const MediaTime& start, const MediaTime& duration,
                                             const std::vector<int>& channels, int channelCount,
                                             const ChannelMixdown::Level& level, const QString& outPath,
                                             const QString& reason);
    int entryCount() const;

private:
    struct Entry {
        int id = 0;
        QString outPath;
        std::shared_future<std::optional<QString>> task;
    };
    // Registers a new job under the key (lock held); *job receives the work the caller runs.
    Entry startLocked(const QString& key, const QString& source, const MediaTime& start, const MediaTime& duration,
                      const std::vector<int>& channels, int channelCount, const ChannelMixdown::Level& level,
                      const QString& reason, std::function<void()>* job);
    void evictOldestIdleLocked();

    mutable std::mutex m_mutex;
    QHash<QString, Entry> m_entries;
    QStringList m_order;
    int m_nextID = 0;
    QSet<QString> m_writing;
    PerformMix m_perform;
};

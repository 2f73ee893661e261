#pragma once
// Remembers the channel analysis of each version of a file and each time range, and lets
// concurrent requests for the same key share one running analysis (the first requester runs
// it, later ones wait for its result). At most 256 keys, evicted first in, first out; failed
// analyses are cached as "none" like any other result. Thread-safe; analysis() blocks.
#include "audio/ChannelAnalyzer.h"

#include <QHash>
#include <QString>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>

class ChannelAnalysisCache {
public:
    using Analyze = std::function<std::optional<ChannelAnalyzer::Analysis>(const QString&, const MediaTime&, const MediaTime&)>;

    static ChannelAnalysisCache& shared();
    // A cache over another analysis function (tests count calls with it).
    explicit ChannelAnalysisCache(Analyze analyze = &ChannelAnalyzer::analyze);

    static constexpr int limit = 256;

    // The analysis of the file's range, or nothing when none is available (failures are logged
    // "[ChannelAnalysisCache] ⚠️ analysis failed for '<name>': <error>"). Never throws.
    std::optional<ChannelAnalyzer::Analysis> analysis(const QString& path, const MediaTime& startTime,
                                                      const MediaTime& duration);

    int entryCount() const;

    struct Key {
        QString path;
        qint64 size = 0;
        qint64 modified = 0;
        int64_t start = 0;
        int64_t duration = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    // The key of a request: file size and whole-second modification time (0 when unreadable),
    // start and duration in 1/600 s rounded half away from zero.
    static Key makeKey(const QString& path, const MediaTime& startTime, const MediaTime& duration);

private:
    using Result = std::optional<ChannelAnalyzer::Analysis>;
    Analyze m_analyze;
    mutable std::mutex m_mutex;
    QHash<Key, std::shared_future<Result>> m_entries;
    std::deque<Key> m_order;
};

size_t qHash(const ChannelAnalysisCache::Key& key, size_t seed = 0) noexcept;

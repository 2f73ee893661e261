/*
 * Measures every channel of a file in half-second windows: window energy and peak, crest factor,
 * level spread in dB, and the energy left after a four-stage 250 Hz low-pass. One thread decodes
 * and hands blocks to a second, measuring thread through BlockPipe. Accumulator::add feeds each
 * block into windows, and finish turns the totals into ChannelInfo records. Channel names come
 * from iXML tracks and are classified by classify; choose then picks a best channel and builds the
 * reason text.
 */
#include "audio/ChannelAnalyzer.h"

#include "core/TextTrimming.h"
#include "media/AudioReader.h"
#include "media/MediaInfo.h"
#include "core/ValueFormatter.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Scores print as the shortest text that reads back as the same single-precision value.
QString shortestFloat(float value)
{
    return ValueFormatter::format(value);
}

QString channelLabel(const ChannelAnalyzer::ChannelInfo& info)
{
    // Unnamed channels are labelled by their 1-based position, so index 0 becomes "ch1".
    return info.name ? *info.name : QStringLiteral("ch%1").arg(info.index + 1);
}

}

QString ChannelAnalyzer::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::boom: return QStringLiteral("boom");
    case Kind::lav: return QStringLiteral("lav");
    case Kind::mix: return QStringLiteral("mix");
    case Kind::unknown: break;
    }
    return QStringLiteral("unknown");
}

bool ChannelAnalyzer::ChannelInfo::isNonSpeechCarrier() const
{
    // All six tests must hold. At least 4 windows means 2 s of audio. A steady sine has a crest
    // factor of √2 ≈ 1.41, so it passes both crest tests. The level spread must stay under 3 dB,
    // and under a quarter of the RMS may survive the 250 Hz low-pass.
    return analyzedWindows >= 4 && avgRMS > 0.01f && medianWindowCrest < 1.6f && lowCrestWindowFraction > 0.9f
           && rmsSpreadDB < 3.0f && lowFrequencyRatio < 0.25f;
}

std::vector<int> ChannelAnalyzer::Analysis::speechChannels() const
{
    std::vector<int> out;
    // speechChannels and carrierChannels split the channels between them, each list in channel
    // order.
    for (const auto& c : channels)
        if (!c.isNonSpeechCarrier())
            out.push_back(static_cast<int>(c.index));
    return out;
}

std::vector<int> ChannelAnalyzer::Analysis::carrierChannels() const
{
    std::vector<int> out;
    for (const auto& c : channels)
        if (c.isNonSpeechCarrier())
            out.push_back(static_cast<int>(c.index));
    return out;
}

// ---- measurement ----

ChannelAnalyzer::Accumulator::Accumulator(double sampleRate, int channelCount)
    : m_rate(sampleRate), m_channels(std::max(channelCount, 0))
{
    // At 48000 Hz a window holds 24000 frames. The floor of 1 keeps the window-filling loop in add
    // progressing at very low rates.
    m_windowLength = std::max<int64_t>(static_cast<int64_t>(sampleRate * 0.5), 1);
    // This is the one-pole coefficient for a 250 Hz cutoff. At 48000 Hz it is 1 − exp(−0.0327) ≈
    // 0.0322.
    m_alpha = static_cast<float>(1.0 - std::exp(-2.0 * M_PI * 250.0 / sampleRate));
    const auto n = static_cast<size_t>(m_channels);
    // Every per-channel vector gets the same length, and a negative channel count is clamped to 0.
    m_winEnergy.assign(n, 0);
    m_energy.assign(n, 0);
    m_lfEnergy.assign(n, 0);
    m_winPeak.assign(n, 0);
    m_peak.assign(n, 0);
    m_s1.assign(n, 0);
    m_s2.assign(n, 0);
    m_s3.assign(n, 0);
    m_s4.assign(n, 0);
    m_active.assign(n, 0);
    m_levels.assign(n, {});
    m_crests.assign(n, {});
}

namespace {

// Running per-channel sums of the window being filled and the low-pass filter state.
struct KernelState {
    // These pointers point into the Accumulator's own vectors, so results that the kernel writes
    // back persist between calls and across windows.
    double* winEnergy;
    float* winPeak;
    double* lfEnergy;
    float* s1;
    float* s2;
    float* s3;
    float* s4;
    float alpha;
};

// The per-sample work with the channel count known at compile time, so that the loop over the
// channels of one frame runs on registers and vectorises. Two passes over the (cache-resident)
// samples keep each pass's accumulators within the vector registers: window energy and peak
// first, then the low-pass filter and its energy.
template <int C>
[[gnu::always_inline]] inline void kernel(const KernelState& st, const float* x, int64_t n)
{
    {
        // The state is copied into fixed-size locals and stored back at the end. Each channel's
        // sums still add in sample order, the same order accumulateAny uses.
        double we[C];
        float wp[C];
        for (int c = 0; c < C; ++c) {
            we[c] = st.winEnergy[c];
            wp[c] = st.winPeak[c];
        }
        for (int64_t i = 0; i < n; ++i) {
            const float* f = x + i * C;
            for (int c = 0; c < C; ++c) {
                const double dv = f[c];
                // Energy is summed in double, which keeps rounding small across the 24000 squares
                // of a 48 kHz window.
                we[c] += dv * dv;
                wp[c] = std::max(wp[c], std::fabs(f[c]));
            }
        }
        for (int c = 0; c < C; ++c) {
            st.winEnergy[c] = we[c];
            st.winPeak[c] = wp[c];
        }
    }
    double le[C];
    float s1[C], s2[C], s3[C], s4[C];
    for (int c = 0; c < C; ++c) {
        le[c] = st.lfEnergy[c];
        s1[c] = st.s1[c];
        s2[c] = st.s2[c];
        s3[c] = st.s3[c];
        s4[c] = st.s4[c];
    }
    const float a = st.alpha;
    for (int64_t i = 0; i < n; ++i) {
        const float* f = x + i * C;
        for (int c = 0; c < C; ++c) {
            // Four cascaded one-pole stages form the low-pass, and s4 is its output. Filter state
            // is never reset by completeWindow, so it runs on across window boundaries.
            s1[c] = s1[c] + a * (f[c] - s1[c]);
            s2[c] = s2[c] + a * (s1[c] - s2[c]);
            s3[c] = s3[c] + a * (s2[c] - s3[c]);
            s4[c] = s4[c] + a * (s3[c] - s4[c]);
            const double d4 = s4[c];
            le[c] += d4 * d4;
        }
    }
    for (int c = 0; c < C; ++c) {
        st.lfEnergy[c] = le[c];
        st.s1[c] = s1[c];
        st.s2[c] = s2[c];
        st.s3[c] = s3[c];
        st.s4[c] = s4[c];
    }
}

// One entry per channel count; on processors with AVX2 the wider registers are used (chosen
// once at load time). The arithmetic and its order are the same in every version.
#define KESTRUNE_KERNEL(C)                                                                  \
    [[gnu::target_clones("avx2", "default")]] void kernel##C(const KernelState& st, const float* x, int64_t n) \
    {                                                                                       \
        kernel<C>(st, x, n);                                                                \
    }
// Dedicated kernels exist for 2 to 8 channels. Other counts go through accumulateAny.
KESTRUNE_KERNEL(2)
KESTRUNE_KERNEL(3)
KESTRUNE_KERNEL(4)
KESTRUNE_KERNEL(5)
KESTRUNE_KERNEL(6)
KESTRUNE_KERNEL(7)
KESTRUNE_KERNEL(8)
#undef KESTRUNE_KERNEL

}

// This is the generic path for 1 channel or more than 8. It does the same per-sample arithmetic as
// kernel, with both passes merged into one loop.
void ChannelAnalyzer::Accumulator::accumulateAny(const float* x, int64_t n)
{
    const float a = m_alpha;
    const int C = m_channels;
    for (int64_t i = 0; i < n; ++i) {
        const float* f = x + i * C;
        for (int c = 0; c < C; ++c) {
            const float v = f[c];
            m_winEnergy[c] += static_cast<double>(v) * v;
            m_winPeak[c] = std::max(m_winPeak[c], std::fabs(v));
            m_s1[c] = m_s1[c] + a * (v - m_s1[c]);
            m_s2[c] = m_s2[c] + a * (m_s1[c] - m_s2[c]);
            m_s3[c] = m_s3[c] + a * (m_s2[c] - m_s3[c]);
            m_s4[c] = m_s4[c] + a * (m_s3[c] - m_s4[c]);
            m_lfEnergy[c] += static_cast<double>(m_s4[c]) * m_s4[c];
        }
    }
}

void ChannelAnalyzer::Accumulator::add(const float* interleaved, int64_t frames)
{
    // With no channels, no frames are counted, so finish later returns nothing.
    if (m_channels <= 0)
        return;
    while (frames > 0) {
        // A chunk is split so that it never crosses a window boundary. With a window of 24000, a
        // fill of 20000 and 16384 incoming frames, 4000 frames complete the window and the
        // remaining 12384 start the next one.
        const int64_t n = std::min(frames, m_windowLength - m_fill);
        const KernelState st {m_winEnergy.data(), m_winPeak.data(), m_lfEnergy.data(), m_s1.data(),
                              m_s2.data(), m_s3.data(), m_s4.data(), m_alpha};
        switch (m_channels) {
        case 2: kernel2(st, interleaved, n); break;
        case 3: kernel3(st, interleaved, n); break;
        case 4: kernel4(st, interleaved, n); break;
        case 5: kernel5(st, interleaved, n); break;
        case 6: kernel6(st, interleaved, n); break;
        case 7: kernel7(st, interleaved, n); break;
        case 8: kernel8(st, interleaved, n); break;
        default: accumulateAny(interleaved, n); break;
        }
        m_fill += n;
        m_totalFrames += n;
        // Advances by samples rather than frames, because the input is interleaved.
        interleaved += n * m_channels;
        frames -= n;
        if (m_fill == m_windowLength)
            completeWindow();
    }
}

void ChannelAnalyzer::Accumulator::completeWindow()
{
    ++m_windows;
    const double N = static_cast<double>(m_windowLength);
    for (int c = 0; c < m_channels; ++c) {
        m_energy[c] += m_winEnergy[c];
        const double ms = m_winEnergy[c] / N;
        // Mean square is floored at 1e-12, so digital silence reads as −120 dB rather than −∞. A
        // window counts as active when its level is above −50 dB.
        const double level = 10.0 * std::log10(std::max(ms, 1e-12));
        if (level > -50.0)
            ++m_active[c];
        m_levels[c].push_back(static_cast<float>(level));
        const float r = static_cast<float>(std::sqrt(ms));
        // Crest factors are kept only for windows whose RMS is above 0.003 (about −50.5 dB), so
        // near-silent windows do not add noisy ratios.
        if (r > 0.003f)
            m_crests[c].push_back(m_winPeak[c] / r);
        m_peak[c] = std::max(m_peak[c], m_winPeak[c]);
        m_winEnergy[c] = 0;
        m_winPeak[c] = 0;
    }
    m_fill = 0;
}

std::optional<ChannelAnalyzer::Analysis> ChannelAnalyzer::Accumulator::finish(const QMap<int, QString>& names) const
{
    // Returns nothing for fewer than two channels, no frames, or no complete window. For example,
    // 0.4 s of 48 kHz audio never fills a 24000-frame window.
    if (m_channels < 2 || m_totalFrames == 0 || m_windows == 0)
        return std::nullopt;
    const double F = static_cast<double>(m_totalFrames);
    const double W = static_cast<double>(m_windows);
    std::vector<ChannelInfo> channels;
    channels.reserve(static_cast<size_t>(m_channels));
    for (int c = 0; c < m_channels; ++c) {
        ChannelInfo info;
        info.index = c;
        info.avgRMS = static_cast<float>(std::sqrt(m_energy[c] / F));
        info.speechRatio = static_cast<float>(static_cast<double>(m_active[c]) / W);
        // The trailing partial window's samples count for the peak too.
        info.peak = std::max(m_peak[c], m_winPeak[c]);
        std::vector<float> crests = m_crests[c];
        if (crests.empty()) {
            // A channel with no measurable window gets an infinite median crest, so it fails the
            // carrier test and stays a speech candidate.
            info.medianWindowCrest = std::numeric_limits<float>::infinity();
            info.lowCrestWindowFraction = 0;
        } else {
            std::sort(crests.begin(), crests.end());
            // For an even count this takes the upper middle value: for {1.2, 1.5, 2.0, 3.0}, index
            // 2 gives 2.0.
            info.medianWindowCrest = crests[crests.size() / 2];
            const auto low = std::count_if(crests.begin(), crests.end(), [](float v) { return v < 1.6f; });
            info.lowCrestWindowFraction = static_cast<float>(static_cast<double>(low) / static_cast<double>(crests.size()));
        }
        const auto& levels = m_levels[c];
        double mean = 0;
        for (float l : levels)
            mean += l;
        // This is the population standard deviation of the per-window dB levels, dividing by the
        // window count.
        mean /= W;
        double var = 0;
        for (float l : levels)
            var += (l - mean) * (l - mean);
        info.rmsSpreadDB = static_cast<float>(std::sqrt(var / W));
        // This is the ratio of low-passed RMS to full RMS. A channel with zero RMS gets 1.0, which
        // fails the carrier test's requirement of less than 0.25.
        info.lowFrequencyRatio = info.avgRMS > 0 ? static_cast<float>(std::sqrt(m_lfEnergy[c] / F)) / info.avgRMS : 1.0f;
        info.analyzedWindows = m_windows;
        if (names.contains(c))
            info.name = names.value(c);
        // Only channels named in the iXML can become boom, lav or mix. Unnamed channels stay
        // unknown.
        info.kind = classify(info.name);
        channels.push_back(std::move(info));
    }
    return choose(std::move(channels));
}

// ---- choice ----

ChannelAnalyzer::Analysis ChannelAnalyzer::choose(std::vector<ChannelInfo> channels)
{
    // Carrier-like channels are dropped from the candidates. If every channel looks like a
    // carrier, all of them are considered again and no exclusion note is added.
    Analysis analysis;
    analysis.channels = std::move(channels);
    const auto& all = analysis.channels;
    std::vector<const ChannelInfo*> candidates;
    for (const auto& c : all)
        if (!c.isNonSpeechCarrier())
            candidates.push_back(&c);
    const bool excludedSome = !candidates.empty() && candidates.size() < all.size();
    if (candidates.empty())
        for (const auto& c : all)
            candidates.push_back(&c);

    // Uses a strict greater-than, so on equal score() the earlier channel wins.
    auto bestOf = [&](auto predicate) -> const ChannelInfo* {
        const ChannelInfo* best = nullptr;
        for (const ChannelInfo* c : candidates)
            if (predicate(*c) && (!best || c->score() > best->score()))
                best = c;
        return best;
    };
    const ChannelInfo* boomOrMix = bestOf([](const ChannelInfo& c) { return c.kind == Kind::boom || c.kind == Kind::mix; });
    const ChannelInfo* lav = bestOf([](const ChannelInfo& c) { return c.kind == Kind::lav; });

    const ChannelInfo* chosen = nullptr;
    QString reason;
    // A lav channel wins only with more than 1.5 times the best boom/mix score. Against a boom at
    // 2.0, a lav at 3.1 is chosen, but a lav at 2.9 is not.
    if (boomOrMix && lav && lav->score() > 1.5f * boomOrMix->score()) {
        chosen = lav;
        reason = QStringLiteral("lav '%1' beats boom (%2 vs %3)")
                     .arg(lav->name.value_or(QStringLiteral("?")), shortestFloat(lav->score()), shortestFloat(boomOrMix->score()));
    } else if (boomOrMix) {
        chosen = boomOrMix;
        reason = QStringLiteral("best boom/mix '%1'").arg(channelLabel(*boomOrMix));
    } else {
        // Without a boom or mix channel, the best lav is taken, otherwise the best-scoring
        // candidate of any kind.
        chosen = lav ? lav : bestOf([](const ChannelInfo&) { return true; });
        reason = QStringLiteral("fallback best-score '%1'").arg(chosen ? channelLabel(*chosen) : QString());
    }
    if (excludedSome) {
        QStringList excluded;
        for (const auto& c : all)
            if (c.isNonSpeechCarrier())
                excluded << QStringLiteral("ch%1").arg(c.index + 1);
        // For example, the reason might end in " [timecode/tone excluded: ch3,ch4]".
        reason += QStringLiteral(" [timecode/tone excluded: %1]").arg(excluded.join(QLatin1Char(',')));
    }
    // Defaults to index 0 when nothing was chosen.
    analysis.bestIndex = chosen ? static_cast<int>(chosen->index) : 0;
    analysis.reason = reason;
    return analysis;
}

// ---- classification and names ----

ChannelAnalyzer::Kind ChannelAnalyzer::classify(const std::optional<QString>& name)
{
    // Boom keywords are tested first, then lav, then mix, and the first match wins. "Boom Mix"
    // gives boom, "Mix iso" matches " iso" and gives lav, and "Main" gives mix. Any other
    // non-empty name, such as "Alice", falls through to lav.
    if (!name)
        return Kind::unknown;
    const QString lower = name->toLower();
    if (lower.isEmpty())
        return Kind::unknown;
    static const char* const boom[] = {"boom", "shotgun", "overhead", "ovh", "schoeps"};
    static const char* const lav[] = {"lav", "lavalier", "wireless", "wlav", "bodypack", "iso ", " iso", "isolated"};
    static const char* const mix[] = {"mix", "stereo", " lr ", "l+r", "l/r", "main", "program", "master"};
    for (const char* k : boom)
        if (lower.contains(QLatin1String(k)))
            return Kind::boom;
    for (const char* k : lav)
        if (lower.contains(QLatin1String(k)))
            return Kind::lav;
    if (lower == QLatin1String("iso"))
        return Kind::lav;
    for (const char* k : mix)
        if (lower.contains(QLatin1String(k)))
            return Kind::mix;
    return Kind::lav;
}

QMap<int, QString> ChannelAnalyzer::parseIXMLTracks(const QString& text)
{
    // The lazy (.*?) makes each TRACK element match separately. DotMatchesEverythingOption lets a
    // track body span several lines.
    static const QRegularExpression track(QStringLiteral("<TRACK>(.*?)</TRACK>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression index(QStringLiteral("<CHANNEL_INDEX>\\s*(\\d+)\\s*</CHANNEL_INDEX>"));
    static const QRegularExpression nameRe(QStringLiteral("<NAME>([^<]*)</NAME>"));
    QMap<int, QString> names;
    if (!track.isValid() || !index.isValid() || !nameRe.isValid())
        return names;
    auto it = track.globalMatch(text);
    while (it.hasNext()) {
        const QString body = it.next().captured(1);
        const auto im = index.match(body);
        const auto nm = nameRe.match(body);
        if (!im.hasMatch() || !nm.hasMatch())
            continue;
        bool ok = false;
        const qlonglong idx = im.captured(1).toLongLong(&ok);
        if (!ok)
            continue;
        const QString name = TextTrimming::trimSpacesAndTabs(nm.captured(1));
        // iXML channel indices are 1-based, so CHANNEL_INDEX 3 is stored under key 2. Empty names,
        // index 0 and values beyond int are skipped. A repeated index keeps the last name.
        if (name.isEmpty() || idx <= 0 || idx > std::numeric_limits<int>::max())
            continue;
        names.insert(static_cast<int>(idx - 1), name);
    }
    return names;
}

QMap<int, QString> ChannelAnalyzer::ixmlTrackNames(const QString& path)
{
    const auto chunk = MediaInfo::readIXMLChunk(path);
    if (!chunk)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*chunk);
    // Invalid UTF-8 anywhere in the chunk discards every name, not just the affected track.
    if (decoder.hasError())
        return {};
    return parseIXMLTracks(text);
}

// ---- file analysis ----

namespace {

// Hands decoded sample blocks from the reading thread to the measuring thread, so that decoding
// and measuring overlap. At most kSlots blocks are in flight; blocks are reused.
class BlockPipe {
public:
    // Memory stays bounded at six blocks of at least 16384 frames each, counting the block being
    // filled.
    static constexpr int kSlots = 6;
    static constexpr int64_t kBlockFrames = 16384;

    std::vector<float> takeEmpty()
    {
        std::unique_lock lock(m_mutex);
        // Blocks the decoder until a slot is free. A slot counts as in flight from here until
        // giveBack. The block is empty when there is no spare to reuse yet.
        m_spaceFree.wait(lock, [&] { return m_inFlight < kSlots; });
        ++m_inFlight;
        if (m_spare.empty())
            return {};
        std::vector<float> block = std::move(m_spare.back());
        m_spare.pop_back();
        // clear keeps the vector's capacity, so a reused block needs no new allocation.
        block.clear();
        return block;
    }
    void pushFull(std::vector<float> block)
    {
        {
            std::lock_guard lock(m_mutex);
            m_full.push_back(std::move(block));
        }
        m_dataReady.notify_one();
    }
    void finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_dataReady.notify_one();
    }
    // The next full block; false once the producer finished and everything was taken.
    bool takeFull(std::vector<float>& block)
    {
        std::unique_lock lock(m_mutex);
        m_dataReady.wait(lock, [&] { return !m_full.empty() || m_finished; });
        // After finish, takeFull still returns every queued block, and returns false only once the
        // queue is empty.
        if (m_full.empty())
            return false;
        block = std::move(m_full.front());
        m_full.pop_front();
        return true;
    }
    void giveBack(std::vector<float> block)
    {
        {
            std::lock_guard lock(m_mutex);
            m_spare.push_back(std::move(block));
            --m_inFlight;
        }
        m_spaceFree.notify_one();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_dataReady;
    std::condition_variable m_spaceFree;
    std::deque<std::vector<float>> m_full;
    std::vector<std::vector<float>> m_spare;
    int m_inFlight = 0;
    bool m_finished = false;
};

}

std::optional<ChannelAnalyzer::Analysis> ChannelAnalyzer::analyze(const QString& path, const MediaTime& startTime,
                                                                 const MediaTime& duration)
{
    AudioReader reader;
    if (!reader.open(path)) {
        // A failed open is an error if an audio stream exists or the file cannot be probed. A
        // probeable file without audio yields nothing.
        if (reader.hasAudioStream() || !MediaInfo::probe(path))
            throw AnalysisError(reader.errorString());
        return std::nullopt; // a readable file without audio
    }
    if (!reader.setRange(startTime, duration))
        throw AnalysisError(reader.errorString());
    const int channels = reader.sourceChannelCount();
    Accumulator acc(reader.sourceSampleRate(), channels);

    // Measuring runs on a second thread while this one decodes.
    BlockPipe pipe;
    // The thread uses acc and pipe by reference, so it must be joined before either is read or
    // destroyed.
    std::thread measuring([&] {
        std::vector<float> block;
        while (pipe.takeFull(block)) {
            acc.add(block.data(), static_cast<int64_t>(block.size()) / channels);
            pipe.giveBack(std::move(block));
        }
    });
    const float* data = nullptr;
    int64_t frames = 0;
    // The block being filled already holds one of the six slots.
    std::vector<float> block = pipe.takeEmpty();
    const size_t blockSamples = static_cast<size_t>(BlockPipe::kBlockFrames) * channels;
    // readChunk returns 0 at the end and a negative value on error, and either ends the loop. The
    // error is checked only after join, because throwing while the thread is still joinable would
    // call std::terminate.
    while ((frames = reader.readChunk(&data)) > 0) {
        block.insert(block.end(), data, data + frames * channels);
        // Whole chunks are appended, so a block can hold somewhat more than kBlockFrames frames.
        if (block.size() >= blockSamples) {
            pipe.pushFull(std::move(block));
            block = pipe.takeEmpty();
        }
    }
    if (!block.empty())
        pipe.pushFull(std::move(block));
    pipe.finish();
    measuring.join();
    if (frames < 0)
        throw AnalysisError(reader.errorString());
    // A mono file is still decoded and measured, but yields no analysis.
    if (channels < 2)
        return std::nullopt;
    // The iXML chunk is read only after decoding and measuring have finished.
    return acc.finish(ixmlTrackNames(path));
}

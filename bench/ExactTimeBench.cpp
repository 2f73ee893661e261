/*
 * Measures the per-item cost of parsing time strings from UTF-8 and from QString, formatting times
 * back to text, adding one frame repeatedly and converting times to timecode frames. All but the
 * addition draw on the same thousand generated strings, cycling through them by index. Each
 * iteration handles one item and counts it as processed.
 */
#include "time/ExactTime.h"
#include "time/Timecode.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A spread of the time strings FCPXML documents carry: frame multiples at the common rates,
// whole seconds and a few negative offsets.
std::vector<std::string> timeStrings()
{
    std::vector<std::string> out;
    const std::pair<int64_t, int64_t> durations[] = { { 1001, 24000 }, { 100, 2400 }, { 100, 2500 },
                                                      { 1001, 30000 }, { 1001, 60000 } };
    for (int i = 0; i < 1000; ++i) {
        const auto& d = durations[i % 5];
        // For i = 1 the rate is 100/2400 and frames are 7,919 + 86,400 = 94,319, giving
        // "9431900/2400s". i = 17 is negative: "-22102300/2500s".
        const int64_t frames = int64_t(i) * 7919 + 86400;
        char text[64];
        // Every tenth string is whole seconds, i × 13 ("0s", "130s", …), and the minus sign
        // applies only to the other strings.
        if (i % 10 == 0)
            std::snprintf(text, sizeof text, "%ds", i * 13);
        else
            std::snprintf(text, sizeof text, "%s%lld/%llds", i % 17 == 0 ? "-" : "",
                          static_cast<long long>(frames * d.first), static_cast<long long>(d.second));
        out.emplace_back(text);
    }
    return out;
}

void BM_ExactTimeParseUtf8(benchmark::State& state)
{
    const auto strings = timeStrings();
    size_t i = 0;
    for (auto _ : state) {
        auto t = ExactTime::parse(std::string_view(strings[i++ % strings.size()]));
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactTimeParseUtf8);

void BM_ExactTimeParseQString(benchmark::State& state)
{
    QList<QString> strings;
    for (const auto& s : timeStrings())
        strings << QString::fromStdString(s);
    qsizetype i = 0;
    for (auto _ : state) {
        auto t = ExactTime::parse(strings[i++ % strings.size()]);
        benchmark::DoNotOptimize(t);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactTimeParseQString);

void BM_ExactTimeFormat(benchmark::State& state)
{
    std::vector<ExactTime> times;
    for (const auto& s : timeStrings())
        times.push_back(*ExactTime::parse(std::string_view(s)));
    size_t i = 0;
    for (auto _ : state) {
        QString text = times[i++ % times.size()].toString();
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactTimeFormat);

void BM_ExactTimeAdd(benchmark::State& state)
{
    const ExactTime frame(1001, 24000);
    ExactTime sum;
    for (auto _ : state) {
        // The sum grows by one frame each iteration. A failed add resets it to a
        // default-constructed value instead of stopping the run.
        sum = sum.checkedAdd(frame).value_or(ExactTime());
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactTimeAdd);

void BM_ExactTimeToTimecodeFrames(benchmark::State& state)
{
    std::vector<ExactTime> times;
    for (const auto& s : timeStrings())
        times.push_back(*ExactTime::parse(std::string_view(s)));
    const auto rate = TimecodeFrameRate::fps29_97DF();
    size_t i = 0;
    for (auto _ : state) {
        auto frames = times[i++ % times.size()].toTimecodeFrames(rate);
        benchmark::DoNotOptimize(frames);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactTimeToTimecodeFrames);
}

// Channel analysis of a 10-minute, 8-channel, 48 kHz, 24-bit recording, side by side with a bare
// FFmpeg decode of the same file (demux + decode, no conversion, no analysis). The analysis
// should cost at most 1.5 times the decode alone; BM_AnalysisVersusDecode reports the ratio.
#include "audio/ChannelAnalyzer.h"

#include "media/AudioReader.h"
#include "time/MediaTimeOps.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// Sample frames per channel: 48,000 × 600 = 28,800,000, which is ten minutes.
constexpr int kRate = 48000;
constexpr int kChannels = 8;
constexpr int64_t kFrames = int64_t(kRate) * 600;

// Writes the recording once per run: two speech-like channels (noise in syllable bursts), a
// square-wave timecode carrier, a 1 kHz tone, and four channels of quieter room noise.
const QString& recording()
{
    // The directory is static so the file outlives this call; a local QTemporaryDir would delete
    // it on return. A non-empty path means the file was already written, so every later benchmark
    // reuses it.
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!path.isEmpty())
        return path;
    dir = std::make_unique<QTemporaryDir>();
    path = dir->filePath(QStringLiteral("polywav_10min_8ch.wav"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return path;
    // 28,800,000 frames × 8 channels × 3 bytes = 691,200,000 bytes, which still fits the 32-bit
    // RIFF size fields.
    const uint32_t dataBytes = static_cast<uint32_t>(kFrames * kChannels * 3);
    // A canonical 44-byte integer-PCM header with every field little-endian. The RIFF size is the
    // data plus the 36 header bytes after that field, and the fmt chunk is 16 bytes with format 1.
    char header[44];
    std::memcpy(header, "RIFF", 4);
    qToLittleEndian<quint32>(36 + dataBytes, header + 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, header + 16);
    qToLittleEndian<quint16>(1, header + 20);
    qToLittleEndian<quint16>(kChannels, header + 22);
    qToLittleEndian<quint32>(kRate, header + 24);
    // Byte rate is 48,000 × 8 × 3 = 1,152,000 per second, and block align is 24 bytes per frame.
    qToLittleEndian<quint32>(kRate * kChannels * 3, header + 28);
    qToLittleEndian<quint16>(kChannels * 3, header + 32);
    qToLittleEndian<quint16>(24, header + 34);
    std::memcpy(header + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, header + 40);
    file.write(header, 44);

    // The fixed seed makes every run write the same samples. Each call takes a linear congruential
    // step, where unsigned wraparound gives modulo 2^32, then reads the state as signed so that
    // dividing by 2^31 yields a value in [-1, 1).
    uint32_t seed = 12345;
    auto noise = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
    };
    // One second of frames per block, so 600 blocks cover the file exactly with no partial block.
    const int64_t blockFrames = 48000;
    std::vector<char> block(static_cast<size_t>(blockFrames * kChannels * 3));
    for (int64_t base = 0; base < kFrames; base += blockFrames) {
        char* out = block.data();
        for (int64_t i = base; i < base + blockFrames; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Syllable gate: the 3 Hz sine exceeds 0.2 for a little under half of each third of a
            // second. That gives loud bursts at 0.3 and quiet gaps at 0.01.
            const float syllable = std::sin(t * 2 * M_PI * 3.0) > 0.2 ? 0.3f : 0.01f;
            // Channel 2 flips sign every 20 frames, a square wave with a 40-frame period, which is
            // 1,200 Hz at 48 kHz.
            const float values[kChannels] = {
                syllable * noise(),
                syllable * 0.7f * noise(),
                ((i / 20) % 2) ? 0.5f : -0.5f,
                0.3f * static_cast<float>(std::sin(t * 2 * M_PI * 1000.0)),
                0.02f * noise(), 0.02f * noise(), 0.01f * noise(), 0.01f * noise(),
            };
            for (float v : values) {
                // Scales to the signed 24-bit range and stores the low three bytes, least
                // significant first. Every value stays within ±1, so the sample fits 24 bits.
                const int32_t s = static_cast<int32_t>(std::lrint(v * 8388607.0f));
                out[0] = static_cast<char>(s & 0xff);
                out[1] = static_cast<char>((s >> 8) & 0xff);
                out[2] = static_cast<char>((s >> 16) & 0xff);
                out += 3;
            }
        }
        file.write(block.data(), static_cast<qint64>(block.size()));
    }
    file.close();
    return path;
}

// Demux and decode every audio packet of the file, touching nothing else.
int64_t bareDecode(const QString& path)
{
    AVFormatContext* fmt = nullptr;
    const QByteArray native = QFile::encodeName(path);
    // Returns -1 when the file cannot be opened. Otherwise returns the decoded samples per
    // channel, which the benchmarks only keep alive.
    if (avformat_open_input(&fmt, native.constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(fmt, nullptr);
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodec* decoder = avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, fmt->streams[index]->codecpar);
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t samples = 0;
    while (av_read_frame(fmt, packet) >= 0) {
        // Packets of other streams are skipped. Each accepted packet is drained of every frame it
        // yields before the next read.
        if (packet->stream_index == index && avcodec_send_packet(codec, packet) >= 0)
            while (avcodec_receive_frame(codec, frame) >= 0)
                samples += frame->nb_samples;
        // Unref after every read, matched or not, so no packet buffer is carried into the next
        // read.
        av_packet_unref(packet);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    return samples;
}

double analyzeOnce(const QString& path)
{
    const auto analysis = ChannelAnalyzer::analyze(path, MediaTimeOps::zero(), MediaTimeOps::make(600, 1));
    benchmark::DoNotOptimize(analysis);
    // Returns the channel count, or 0 when the analysis produced nothing.
    return analysis ? analysis->channels.size() : 0;
}

template <typename F>
double seconds(F&& f)
{
    // steady_clock is monotonic, so changes to the system clock cannot distort the measured span.
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BareFFmpegDecode(benchmark::State& state)
{
    const QString& path = recording();
    for (auto _ : state)
        benchmark::DoNotOptimize(bareDecode(path));
}
// UseRealTime reports wall time rather than the main thread's CPU time, so time spent waiting on
// file reads counts too.
BENCHMARK(BM_BareFFmpegDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The media layer's decode to interleaved float alone (what the analysis reads).
void BM_DecodeToInterleavedFloat(benchmark::State& state)
{
    const QString& path = recording();
    for (auto _ : state) {
        AudioReader reader;
        reader.open(path);
        const float* data = nullptr;
        int64_t frames = 0;
        int64_t total = 0;
        // readChunk returns the frame count of the chunk it points data at, and 0 or less at the
        // end.
        while ((frames = reader.readChunk(&data)) > 0)
            total += frames;
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_DecodeToInterleavedFloat)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ChannelAnalysis10Min8Ch(benchmark::State& state)
{
    const QString& path = recording();
    for (auto _ : state)
        benchmark::DoNotOptimize(analyzeOnce(path));
}
BENCHMARK(BM_ChannelAnalysis10Min8Ch)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Both on the same file in the same iteration; "ratio" is analysis time / decode time (≤ 1.5).
void BM_AnalysisVersusDecode(benchmark::State& state)
{
    const QString& path = recording();
    // This untimed decode reads the file into the page cache, so the first timed decode is not
    // charged with disk reads that the analysis after it would skip.
    bareDecode(path); // warm the page cache
    double decodeTotal = 0;
    double analysisTotal = 0;
    for (auto _ : state) {
        // In each iteration the decode runs first and the analysis second, both on the cached
        // file.
        decodeTotal += seconds([&] { benchmark::DoNotOptimize(bareDecode(path)); });
        analysisTotal += seconds([&] { analyzeOnce(path); });
    }
    state.counters["decode_ms"] = decodeTotal * 1000 / static_cast<double>(state.iterations());
    state.counters["analysis_ms"] = analysisTotal * 1000 / static_cast<double>(state.iterations());
    // The ratio is taken from the totals, so it is mean analysis time over mean decode time. For
    // example, 400 ms of decode and 560 ms of analysis give 1.4.
    state.counters["ratio"] = analysisTotal / decodeTotal;
}
BENCHMARK(BM_AnalysisVersusDecode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}

/*
 * Tests channel analysis of multichannel recordings: which channels carry speech, which carry
 * steady tones or timecode, and which channel is chosen for dialogue and why. A suite fixture
 * builds its four-channel recordings once from synthetic speech and tones. Other tests drive the
 * Accumulator with raw frames, call choose() with hand-built ChannelInfo values, and check name
 * classification and iXML track-name reading. The window counts asserted throughout fit
 * half-second windows: 4 s gives 8 and 1.5 s gives 3.
 */
#include "audio/ChannelAnalyzer.h"

#include "app/audio/MediaTestSupport.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace MediaTestSupport;
using Kind = ChannelAnalyzer::Kind;

namespace {

// Shared recordings: two spoken channels, a square-wave timecode carrier and a test tone.
class ChannelRecordings : public ::testing::Test {
protected:
    // Runs once for all ChannelRecordings tests. Each merge lists its source files in channel
    // order, so ltc in positions 2 and 3 makes channels 2 and 3 the carriers.
    static void SetUpTestSuite()
    {
        dir = std::make_unique<QTemporaryDir>();
        const QString d = dir->path();
        const QString a = speech(d, QStringLiteral("a"), QStringLiteral("Where were you last night? I waited for hours."));
        const QString b = speech(d, QStringLiteral("b"), QStringLiteral("I was at the station, the train never came."));
        const QString ltc = tone(d, QStringLiteral("ltc"), QStringLiteral("square"), 1200, 4.0, 0.5);
        const QString sine = tone(d, QStringLiteral("sine"), QStringLiteral("sine"), 1000, 4.0, 0.3);
        dialogueFirst = merge(d, QStringLiteral("dialogue_first"), {a, b, ltc, ltc});
        timecodeFirst = merge(d, QStringLiteral("timecode_first"), {ltc, ltc, a, b});
        allCarriers = merge(d, QStringLiteral("all_carriers"), {ltc, sine, ltc, sine});
        clean = merge(d, QStringLiteral("clean"), {a, b, a, b});
        mono = a;
    }
    static void TearDownTestSuite() { dir.reset(); }

    // Analyses from time zero for the given length, with times expressed at 48 kHz.
    static std::optional<ChannelAnalyzer::Analysis> analyze(const QString& path, double seconds = 4.0)
    {
        return ChannelAnalyzer::analyze(path, MediaTimeOps::zero(), MediaTimeOps::fromSeconds(seconds, 48000));
    }

    static inline std::unique_ptr<QTemporaryDir> dir;
    static inline QString dialogueFirst, timecodeFirst, allCarriers, clean, mono;
};

// Builds a channel whose statistics look like speech, so only kind, name and avgRMS (used as the
// score) decide choose().
ChannelAnalyzer::ChannelInfo info(int index, Kind kind, float score, std::optional<QString> name = std::nullopt)
{
    ChannelAnalyzer::ChannelInfo c;
    c.index = index;
    c.kind = kind;
    c.name = std::move(name);
    c.avgRMS = score;
    c.speechRatio = 1.0f;
    c.medianWindowCrest = 4.0f; // speech-like: never a carrier
    c.analyzedWindows = 8;
    return c;
}

}

TEST_F(ChannelRecordings, TimecodeChannelsAreFlaggedAndExcludedFromTheChoice)
{
    const auto analysis = analyze(dialogueFirst);
    ASSERT_TRUE(analysis);
    // Indices are zero-based here, while the reason text names the same channels one-based as ch3
    // and ch4.
    EXPECT_EQ(analysis->carrierChannels(), (std::vector<int> {2, 3}));
    EXPECT_EQ(analysis->speechChannels(), (std::vector<int> {0, 1}));
    EXPECT_TRUE(analysis->bestIndex == 0 || analysis->bestIndex == 1);
    EXPECT_TRUE(analysis->reason.endsWith(QStringLiteral(" [timecode/tone excluded: ch3,ch4]"))) << analysis->reason.toStdString();
    // No track names exist in this file, so the choice uses the fallback path.
    EXPECT_TRUE(analysis->reason.startsWith(QStringLiteral("fallback best-score 'ch")));
    EXPECT_EQ(analysis->channels[2].analyzedWindows, 8);

    const auto swapped = analyze(timecodeFirst);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(swapped->carrierChannels(), (std::vector<int> {0, 1}));
    // With the carriers moved to the front, the best channel moves with the speech.
    EXPECT_TRUE(swapped->bestIndex == 2 || swapped->bestIndex == 3);
}

TEST_F(ChannelRecordings, AllCarriersStillNameABestChannelWithoutExclusionSuffix)
{
    const auto analysis = analyze(allCarriers);
    ASSERT_TRUE(analysis);
    EXPECT_TRUE(analysis->speechChannels().empty());
    EXPECT_EQ(analysis->carrierChannels(), (std::vector<int> {0, 1, 2, 3}));
    // When every channel is a carrier, none is excluded, so the reason has no suffix.
    EXPECT_FALSE(analysis->reason.contains(QStringLiteral("excluded")));
    EXPECT_GE(analysis->bestIndex, 0);
    EXPECT_LE(analysis->bestIndex, 3);
}

TEST_F(ChannelRecordings, CleanSetsShortRangesAndMonoFiles)
{
    const auto cleanAnalysis = analyze(clean);
    ASSERT_TRUE(cleanAnalysis);
    EXPECT_TRUE(cleanAnalysis->carrierChannels().empty());

    // 1.5 s gives three windows: never enough to call anything a carrier.
    const auto shortRange = analyze(allCarriers, 1.5);
    ASSERT_TRUE(shortRange);
    EXPECT_EQ(shortRange->channels[0].analyzedWindows, 3);
    EXPECT_TRUE(shortRange->carrierChannels().empty());

    EXPECT_FALSE(analyze(allCarriers, 0.4)); // no complete window
    EXPECT_FALSE(analyze(mono));             // one channel
    // A missing file throws, unlike the too-short and mono cases, which return std::nullopt.
    EXPECT_THROW(analyze(dir->filePath("missing.wav")), ChannelAnalyzer::AnalysisError);
}

TEST(ChannelAnalyzerTest, SilenceHasNoCrestAndNoActiveWindows)
{
    ChannelAnalyzer::Accumulator acc(48000, 2);
    // 192100 samples over two channels make 96050 frames, which is 4 complete windows plus 50
    // leftover frames.
    std::vector<float> frames(48000 * 2 * 2 + 100, 0.0f);
    acc.add(frames.data(), static_cast<int64_t>(frames.size() / 2));
    const auto analysis = acc.finish();
    ASSERT_TRUE(analysis);
    const auto& c = analysis->channels[0];
    // All-zero windows have no RMS to divide the peak by, so the crest is infinite.
    EXPECT_TRUE(std::isinf(c.medianWindowCrest));
    EXPECT_EQ(c.lowCrestWindowFraction, 0.0f);
    EXPECT_EQ(c.speechRatio, 0.0f);
    EXPECT_EQ(c.rmsSpreadDB, 0.0f); // every window at -120 dB
    // A silent channel reports a low-frequency ratio of 1.
    EXPECT_EQ(c.lowFrequencyRatio, 1.0f);
    EXPECT_EQ(c.analyzedWindows, 4);
}

TEST(ChannelAnalyzerTest, EnergyCountsCompleteWindowsButDividesByAllFrames)
{
    // One full window of 0.5 then half a window of 1.0: avgRMS = sqrt(N·0.25 / 1.5N).
    ChannelAnalyzer::Accumulator acc(100, 2);
    // At 100 Hz, 50 frames form one complete window; the next 25 frames are half a window.
    std::vector<float> frames;
    for (int i = 0; i < 50; ++i)
        frames.insert(frames.end(), {0.5f, 0.5f});
    for (int i = 0; i < 25; ++i)
        frames.insert(frames.end(), {1.0f, 1.0f});
    acc.add(frames.data(), 75);
    const auto analysis = acc.finish();
    ASSERT_TRUE(analysis);
    EXPECT_NEAR(analysis->channels[0].avgRMS, std::sqrt(50 * 0.25 / 75.0), 1e-6);
    // The peak comes from the incomplete half-window, so peaks count every frame.
    EXPECT_FLOAT_EQ(analysis->channels[0].peak, 1.0f);
}

TEST(ChannelAnalyzerTest, ChoiceOfTheDialogueChannel)
{
    using CI = ChannelAnalyzer::ChannelInfo;
    // The lav must beat 1.5 × the boom.
    auto a = ChannelAnalyzer::choose({info(0, Kind::boom, 0.010f, QStringLiteral("Boom")), info(1, Kind::lav, 0.015f, QStringLiteral("Lav 1"))});
    // 0.015 is exactly 1.5 × 0.010 and does not beat the boom; 0.0151 does.
    EXPECT_EQ(a.bestIndex, 0);
    EXPECT_EQ(a.reason, QStringLiteral("best boom/mix 'Boom'"));
    a = ChannelAnalyzer::choose({info(0, Kind::boom, 0.010f, QStringLiteral("Boom")), info(1, Kind::lav, 0.0151f, QStringLiteral("Lav 1"))});
    EXPECT_EQ(a.bestIndex, 1);
    EXPECT_EQ(a.reason, QStringLiteral("lav 'Lav 1' beats boom (0.0151 vs 0.01)"));
    // Equal booms: the lower index.
    a = ChannelAnalyzer::choose({info(0, Kind::unknown, 0.5f), info(1, Kind::boom, 0.2f, QStringLiteral("B1")), info(2, Kind::boom, 0.2f, QStringLiteral("B2"))});
    // A boom is chosen over an unknown channel with a higher score.
    EXPECT_EQ(a.bestIndex, 1);
    // No names: fallback with a channel label.
    a = ChannelAnalyzer::choose({info(0, Kind::unknown, 0.1f), info(1, Kind::unknown, 0.3f), info(2, Kind::unknown, 0.2f)});
    EXPECT_EQ(a.bestIndex, 1);
    // Unnamed channels are labelled one-based, so index 1 shows as 'ch2'.
    EXPECT_EQ(a.reason, QStringLiteral("fallback best-score 'ch2'"));
    // A carrier is left out and named in the suffix.
    CI carrier = info(1, Kind::unknown, 0.9f);
    carrier.medianWindowCrest = 1.0f;
    carrier.lowCrestWindowFraction = 1.0f;
    carrier.rmsSpreadDB = 0.1f;
    carrier.lowFrequencyRatio = 0.01f;
    // The carrier has the highest score yet is left out. The only other channel is a lav, so the
    // reason takes the fallback form.
    ASSERT_TRUE(carrier.isNonSpeechCarrier());
    a = ChannelAnalyzer::choose({info(0, Kind::lav, 0.1f, QStringLiteral("Anna")), carrier});
    EXPECT_EQ(a.bestIndex, 0);
    EXPECT_EQ(a.reason, QStringLiteral("fallback best-score 'Anna' [timecode/tone excluded: ch2]"));
}

TEST(ChannelAnalyzerTest, ClassificationByTrackName)
{
    // Expected kinds pair by pair: an empty name and no name both give unknown, and LR alone is
    // lav while Main LR and L+R are mix.
    const std::vector<std::pair<std::optional<QString>, Kind>> cases = {
        {QStringLiteral("Boom Mix"), Kind::boom}, {QStringLiteral("Lav Main"), Kind::lav}, {QStringLiteral("ISO 3"), Kind::lav},
        {QStringLiteral("Iso"), Kind::lav},       {QStringLiteral("Mix L"), Kind::mix},    {QStringLiteral("LR"), Kind::lav},
        {QStringLiteral("Main LR"), Kind::mix},   {QStringLiteral(""), Kind::unknown},    {std::nullopt, Kind::unknown},
        {QStringLiteral("Schoeps CMIT"), Kind::boom}, {QStringLiteral("Anna"), Kind::lav}, {QStringLiteral("L+R"), Kind::mix},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(ChannelAnalyzer::classify(name), kind) << name.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(ChannelAnalyzerTest, IXMLTrackListParsing)
{
    const QString text = QStringLiteral(
        "<BWFXML><TRACK_LIST><TRACK><CHANNEL_INDEX>0</CHANNEL_INDEX><NAME>Zero</NAME></TRACK>"
        "<TRACK>\n<CHANNEL_INDEX> 1 </CHANNEL_INDEX>\n<NAME>\tBoom </NAME></TRACK>"
        "<TRACK><CHANNEL_INDEX>2</CHANNEL_INDEX><NAME>   </NAME></TRACK>"
        "<TRACK><CHANNEL_INDEX>3</CHANNEL_INDEX><NAME>First</NAME></TRACK>"
        "<TRACK><CHANNEL_INDEX>3</CHANNEL_INDEX><NAME>Second</NAME></TRACK>"
        "<TRACK><NAME>No index</NAME></TRACK></TRACK_LIST></BWFXML>");
    // CHANNEL_INDEX is one-based and trimmed, so index 1 becomes key 0 with the trimmed name.
    // Index 0, a blank name and a track without an index are dropped. For the repeated index 3,
    // the later name wins.
    const auto names = ChannelAnalyzer::parseIXMLTracks(text);
    EXPECT_EQ(names.size(), 2);
    EXPECT_EQ(names.value(0), QStringLiteral("Boom"));
    EXPECT_EQ(names.value(2), QStringLiteral("Second"));
}

TEST(ChannelAnalyzerTest, IXMLChunkWalkInsideTheFile)
{
    QTemporaryDir dir;
    const std::vector<int16_t> samples(200, 0);
    const QByteArray xml = ixml({{QStringLiteral("1"), QStringLiteral("Boom")}, {QStringLiteral("2"), QStringLiteral("Lav Anna")}});
    // An odd-sized chunk before the iXML chunk is skipped with its pad byte.
    const QString before = wavWithChunks(dir.filePath("before.wav"), 2, 48000, samples,
                                         {{"bext", QByteArray(5, 'x')}, {"iXML", xml}});
    auto names = ChannelAnalyzer::ixmlTrackNames(before);
    EXPECT_EQ(names.value(0), QStringLiteral("Boom"));
    EXPECT_EQ(names.value(1), QStringLiteral("Lav Anna"));
    // After the audio data the chunk is not seen.
    const QString after = wavWithChunks(dir.filePath("after.wav"), 2, 48000, samples, {}, {{"iXML", xml}});
    // Only chunks before the audio data are searched.
    EXPECT_TRUE(ChannelAnalyzer::ixmlTrackNames(after).isEmpty());
    // Not RIFF at all.
    EXPECT_TRUE(ChannelAnalyzer::ixmlTrackNames(dir.filePath("missing.wav")).isEmpty());
}

TEST_F(ChannelRecordings, TrackNamesDecideTheKinds)
{
    // The dialogue-first recording re-written with an iXML track list.
    int channels = 0;
    // Rewritten as 16-bit samples by rounding value × 32767, so the audio matches the shared file.
    const auto floats = readAll(dialogueFirst, &channels);
    std::vector<int16_t> samples(floats.size());
    for (size_t i = 0; i < floats.size(); ++i)
        samples[i] = static_cast<int16_t>(std::lrint(floats[i] * 32767.0f));
    // Names are given for channels 1 to 3 only, so the fourth channel has no name and stays
    // unknown.
    const QByteArray xml = ixml({{QStringLiteral("1"), QStringLiteral("Boom")},
                                 {QStringLiteral("2"), QStringLiteral("Lav Anna")},
                                 {QStringLiteral("3"), QStringLiteral("LTC")}});
    const QString named = wavWithChunks(dir->filePath("named.wav"), channels, 48000, samples, {{"iXML", xml}});
    const auto analysis = analyze(named);
    ASSERT_TRUE(analysis);
    EXPECT_EQ(analysis->channels[0].kind, Kind::boom);
    EXPECT_EQ(analysis->channels[1].kind, Kind::lav);
    EXPECT_EQ(analysis->channels[2].name, std::optional<QString>(QStringLiteral("LTC")));
    EXPECT_EQ(analysis->channels[3].kind, Kind::unknown);
    // Carriers are still excluded by their signal, whatever name the track list gives them.
    EXPECT_TRUE(analysis->reason.contains(QStringLiteral("[timecode/tone excluded: ch3,ch4]")));
}

// Media folder access, timeline clip collection, timeline audio export and the
// "--extract-audio" command-line mode.
#include "audio/FCPXMLAudioExporter.h"
#include "audio/MediaAccessManager.h"

#include "fcpxml/FCPXMLDocument.h"
#include "media/MediaInfo.h"
#include "app/audio/MediaTestSupport.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <gtest/gtest.h>

using namespace MediaTestSupport;
using Exporter = FCPXMLAudioExporter;

namespace {

// Each asset claims audio, lasts 3600 s and points at its file through a fully encoded file URL.
QString assetXml(const QString& id, const QString& path)
{
    return QStringLiteral("<asset id=\"%1\" name=\"%1\" start=\"0s\" duration=\"3600s\" hasAudio=\"1\">"
                          "<media-rep kind=\"original-media\" src=\"%2\"/></asset>")
        .arg(id, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
}

// A document with the given assets (id → file) and spine (raw XML).
QString sequence(const QList<QPair<QString, QString>>& assets, const QString& spine, const QString& wrapper = QStringLiteral("library"))
{
    // A 25 fps format (100/2500 s per frame) that the sequence refers to.
    QString resources = QStringLiteral("<format id=\"f1\" frameDuration=\"100/2500s\" width=\"1920\" height=\"1080\"/>");
    for (const auto& a : assets)
        resources += assetXml(a.first, a.second);
    const QString project = QStringLiteral("<project name=\"Seq\"><sequence format=\"f1\" duration=\"3600s\" tcStart=\"0s\">"
                                           "<spine>%1</spine></sequence></project>")
                                .arg(spine);
    // "library" wraps the project in a library and an event, "root" puts it directly under fcpxml,
    // and any other value wraps it in an event alone.
    QString body;
    if (wrapper == QLatin1String("library"))
        body = QStringLiteral("<library><event name=\"E\">%1</event></library>").arg(project);
    else if (wrapper == QLatin1String("root"))
        body = project;
    else
        body = QStringLiteral("<event name=\"E\">%1</event>").arg(project);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\"><resources>%1</resources>%2</fcpxml>")
        .arg(resources, body);
}

// Parses the XML and returns the exporter's clip list, passing on any exporter error.
std::vector<Exporter::TimelineClip> clipsOf(const QString& xml)
{
    return Exporter::extractTimelineClips(FCPXMLDocument::fromXmlString(xml));
}

double secondsOf(const MediaTime& t)
{
    return t.seconds();
}

}

// ---- media folder access ----

TEST(MediaAccessManagerTest, RootFolders)
{
    using M = MediaAccessManager;
    // Two files on one volume share a single root, the volume itself.
    EXPECT_EQ(M::findRootFolders({QStringLiteral("/Volumes/Drive/A/a.mov"), QStringLiteral("/Volumes/Drive/B/b.mov")}),
              QSet<QString> {QStringLiteral("/Volumes/Drive")});
    // A file directly in a home folder has that folder as its root.
    EXPECT_EQ(M::findRootFolders({QStringLiteral("/Users/u/a.mov")}), QSet<QString> {QStringLiteral("/Users/u")});
    // Deeper under Movies, the root is the folder just below Movies.
    EXPECT_EQ(M::findRootFolders({QStringLiteral("/Users/u/Movies/Shoot/Day1/Cam/a.mov")}),
              QSet<QString> {QStringLiteral("/Users/u/Movies/Shoot")});
    EXPECT_EQ(M::findRootFolders({QStringLiteral("/home/u/Movies/Shoot/Day1/a.wav")}),
              QSet<QString> {QStringLiteral("/home/u/Movies/Shoot")});
    // Under Linux mount points the root is the drive folder below /media/user, /mnt or
    // /run/media/user.
    EXPECT_EQ(M::findRootFolders({QStringLiteral("/media/u/Drive2/Day1/a.wav"), QStringLiteral("/mnt/raid/x/a.wav"),
                                  QStringLiteral("/run/media/u/Card/a.wav")}),
              (QSet<QString> {QStringLiteral("/media/u/Drive2"), QStringLiteral("/mnt/raid"), QStringLiteral("/run/media/u/Card")}));
    // Application and system folders, a bare /Users, /private/tmp and files at / give no root.
    EXPECT_TRUE(M::findRootFolders({QStringLiteral("/Applications/x.mov"), QStringLiteral("/Users/a.mov"),
                                    QStringLiteral("/private/tmp/x.mov"), QStringLiteral("/x.mov")})
                    .isEmpty());
    // Coverage goes by whole path components, so Drive covers Drive/A but not Drive2.
    EXPECT_TRUE(M::folderCovers(QStringLiteral("/media/x/Drive"), QStringLiteral("/media/x/Drive/A")));
    EXPECT_FALSE(M::folderCovers(QStringLiteral("/media/x/Drive"), QStringLiteral("/media/x/Drive2")));
}

TEST(MediaAccessManagerTest, PendingFoldersGrantsAndRestart)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.json"));
    const QString mediaRoot = dir.filePath("media");
    // Only the temporary-folder copies exist. The document's /media paths do not, so they need
    // grants, and the file in the temporary folder needs none.
    QDir().mkpath(mediaRoot + QStringLiteral("/u/DriveA"));
    QDir().mkpath(mediaRoot + QStringLiteral("/u/DriveB"));
    const QString xml = sequence({{QStringLiteral("r1"), QStringLiteral("/media/u/DriveA/a.wav")},
                                  {QStringLiteral("r2"), QStringLiteral("/media/u/DriveB/b.wav")},
                                  {QStringLiteral("r3"), dir.filePath("local.wav")}},
                                 QString());
    MediaAccessManager manager(&defaults);
    // Two external roots are pending, so access is not complete yet.
    EXPECT_FALSE(manager.ensureMediaAccess(xml));
    EXPECT_EQ(manager.pendingFolders(), (QSet<QString> {QStringLiteral("/media/u/DriveA"), QStringLiteral("/media/u/DriveB")}));

    // No chooser (headless): cancelled.
    EXPECT_FALSE(manager.requestAccessToAllPending());
    // Choosing an unrelated folder leaves the requested one pending.
    int asked = 0;
    // The chooser gets a fixed title, a message naming the pending folder and the pending folder's
    // parent as its starting point.
    manager.setFolderChooser([&](const QString& title, const QString& message, const QString& start) {
        ++asked;
        EXPECT_EQ(title, QStringLiteral("Grant Media Access"));
        EXPECT_TRUE(message.startsWith(QStringLiteral("Please select your media folder to allow audio export:\n/media/u/Drive")));
        EXPECT_EQ(start, QStringLiteral("/media/u"));
        return std::optional<QString>(dir.filePath("media/u/DriveA"));
    });
    EXPECT_FALSE(manager.requestAccessToAllPending());
    // One question for each pending folder. Neither answer matches its folder, so the call fails.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(manager.pendingFolders().isEmpty());
    // The granted folder was remembered.
    MediaAccessManager restarted(&defaults);
    EXPECT_TRUE(restarted.accessibleFolders().contains(dir.filePath("media/u/DriveA")));
    EXPECT_FALSE(defaults.dictionary(MediaAccessManager::bookmarkKey()).isEmpty());

    // Media on a granted folder is accessible; a sibling with a longer name is not.
    const QString granted = sequence({{QStringLiteral("r1"), dir.filePath("media/u/DriveA/x/a.wav")}}, QString());
    EXPECT_TRUE(MediaAccessManager::folderCovers(dir.filePath("media/u/DriveA"), dir.filePath("media/u/DriveA/x")));
    // Paths under the granted folder are accessible, and DriveA2 is not covered.
    EXPECT_TRUE(restarted.canAccess(dir.filePath("media/u/DriveA/x")));
    EXPECT_FALSE(restarted.canAccess(QStringLiteral("/media/u/DriveA2")));
    // A malformed document is refused.
    EXPECT_FALSE(restarted.ensureMediaAccess(QStringLiteral("<fcpxml")));
}

namespace {
// A manager that sees a few folders on external volumes as present and readable, as a mounted
// drive would be; everything else is asked of the file system.
class MountedDrives : public MediaAccessManager {
public:
    // The mounted set is checked first, and any other folder falls back to the base class's
    // file-system check.
    MountedDrives(UserDefaults* defaults, QSet<QString> mounted) : MediaAccessManager(defaults), m_mounted(std::move(mounted)) {}

protected:
    bool isReadableFolder(const QString& folder) const override
    {
        return m_mounted.contains(folder) || MediaAccessManager::isReadableFolder(folder);
    }

private:
    QSet<QString> m_mounted;
};
}

TEST(MediaAccessManagerTest, ReadableFoldersNeedNoGrant)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.json"));
    MountedDrives manager(&defaults, {QStringLiteral("/media/u/Drive"), QStringLiteral("/run/media/u/Card"),
                                      QStringLiteral("/mnt/raid")});
    // Mounted drives that can be read are granted without a question, and nothing is stored.
    const QString xml = sequence({{QStringLiteral("r1"), QStringLiteral("/media/u/Drive/Day1/a.wav")},
                                  {QStringLiteral("r2"), QStringLiteral("/run/media/u/Card/b.wav")},
                                  {QStringLiteral("r3"), QStringLiteral("/mnt/raid/x/c.wav")},
                                  {QStringLiteral("r4"), dir.filePath("local.wav")}},
                                 QString());
    // All three external roots are readable here, so nothing is pending, nothing is reported
    // unreadable and no grant is stored.
    EXPECT_TRUE(manager.ensureMediaAccess(xml));
    EXPECT_TRUE(manager.pendingFolders().isEmpty());
    EXPECT_FALSE(manager.unreadableMedia());
    EXPECT_TRUE(defaults.dictionary(MediaAccessManager::bookmarkKey()).isEmpty());

    // A drive that is not there: the first of its files is named, with the reason.
    const QString missing = sequence({{QStringLiteral("r1"), QStringLiteral("/media/u/Gone/Day1/b.wav")},
                                      {QStringLiteral("r2"), QStringLiteral("/media/u/Gone/Day1/a.wav")},
                                      {QStringLiteral("r3"), QStringLiteral("/media/u/Drive/a.wav")}},
                                     QString());
    EXPECT_FALSE(manager.ensureMediaAccess(missing));
    EXPECT_EQ(manager.pendingFolders(), QSet<QString> {QStringLiteral("/media/u/Gone")});
    // a.wav is named even though b.wav comes first in the document, followed by the system's error
    // text.
    EXPECT_EQ(manager.unreadableMedia(),
              std::optional<QString>(QStringLiteral("/media/u/Gone/Day1/a.wav: No such file or directory")));
}

// ---- clip collection ----

TEST(FCPXMLAudioExporterTest, TimeConversion)
{
    // Rational seconds keep their timescale, and whole seconds use 48000 per second, so 5 s
    // becomes 240000/48000. A denominator of 4294967296 and text that is no time both come back as
    // 0/1.
    const std::vector<std::pair<QString, std::pair<int64_t, int64_t>>> cases = {
        {QStringLiteral("1001/24000s"), {1001, 24000}}, {QStringLiteral("0s"), {0, 48000}},
        {QStringLiteral("5s"), {240000, 48000}},       {QStringLiteral("1/4294967296s"), {0, 1}},
        {QStringLiteral("abc"), {0, 1}},
    };
    for (const auto& [text, expected] : cases) {
        const MediaTime t = Exporter::toCMTime(text);
        EXPECT_EQ(t.value, expected.first) << text.toStdString();
        EXPECT_EQ(t.timescale, expected.second) << text.toStdString();
    }
    // An exact rational keeps its own timescale.
    EXPECT_EQ(Exporter::toCMTime(ExactTime(1001, 24000)).timescale, 24000);
}

TEST(FCPXMLAudioExporterTest, ProjectChoice)
{
    const QList<QPair<QString, QString>> assets = {{QStringLiteral("r1"), QStringLiteral("/m/a.wav")}};
    const QString clip = QStringLiteral("<asset-clip ref=\"r1\" offset=\"0s\" duration=\"1s\"/>");
    // The project is found under all three wrappers.
    EXPECT_EQ(clipsOf(sequence(assets, clip, QStringLiteral("library"))).size(), 1u);
    EXPECT_EQ(clipsOf(sequence(assets, clip, QStringLiteral("root"))).size(), 1u);
    EXPECT_EQ(clipsOf(sequence(assets, clip, QStringLiteral("event"))).size(), 1u);
    // The library's first event has no project; a later one has: no project is found.
    const QString later = QStringLiteral(
        "<fcpxml version=\"1.11\"><resources/><library><event name=\"A\"/><event name=\"B\"><project name=\"P\">"
        "<sequence><spine/></sequence></project></event></library></fcpxml>");
    // Only the library's first event is searched, so the project in event B is never reached.
    try {
        clipsOf(later);
        ADD_FAILURE() << "no error";
    } catch (const Exporter::ExportError& e) {
        EXPECT_EQ(e.errorCase(), Exporter::ExportError::Case::noProjectFound);
        EXPECT_EQ(e.errorDescription(), QStringLiteral("No project found in FCPXML"));
    }
}

TEST(FCPXMLAudioExporterTest, SpineItemsAndSyncClips)
{
    const QList<QPair<QString, QString>> assets = {{QStringLiteral("r1"), QStringLiteral("/m/cam.mov")},
                                                   {QStringLiteral("r2"), QStringLiteral("/m/sound.wav")}};
    // On the spine, the unknown ref, the gap, the title and the bare clip give nothing. Inside the
    // sync-clip, children are timed on its local clock, which starts at 3600 s and maps to its 10
    // s offset, so a child at 3603 s lands at 13 s.
    const QString spine = QStringLiteral(
        "<asset-clip ref=\"r1\" offset=\"40s\" start=\"5s\" duration=\"2s\"/>"
        "<asset-clip ref=\"missing\" offset=\"0s\" duration=\"2s\"/><gap offset=\"2s\" duration=\"1s\"/>"
        "<title offset=\"3s\" duration=\"1s\"/><clip offset=\"4s\" duration=\"1s\"/>"
        "<sync-clip offset=\"10s\" start=\"3600s\" duration=\"20s\">"
        "  <asset-clip ref=\"r1\" offset=\"3600s\" start=\"7200s\" duration=\"20s\"/>"
        "  <audio ref=\"r2\" lane=\"-1\" offset=\"3601s\" start=\"0s\" duration=\"19s\"/>"
        "  <asset-clip ref=\"r2\" lane=\"1\" offset=\"3600s\" duration=\"5s\"/>"
        "  <asset-clip ref=\"r2\" lane=\"-1\" offset=\"3602s\" start=\"1s\" duration=\"4s\"/>"
        "  <audio ref=\"r2\" lane=\"2\" offset=\"3603s\" start=\"2s\" duration=\"3s\"/>"
        "  <clip lane=\"-2\" offset=\"3604s\" duration=\"2s\"><video ref=\"r1\" offset=\"0s\" duration=\"2s\"/></clip>"
        "  <clip lane=\"-3\" offset=\"3605s\" duration=\"2s\"><audio ref=\"r2\" offset=\"0s\" start=\"9s\" duration=\"2s\"/></clip>"
        "  <clip lane=\"-3\" offset=\"3605s\" duration=\"2s\"><audio ref=\"r9\" offset=\"0s\" duration=\"2s\"/></clip>"
        "</sync-clip>");
    // Six clips: the sync-clip's primary, the audio on lane −1, the asset-clip on lane −1, the
    // audio on lane 2, the lane −3 clip's r2 audio (source 9 s) and the spine clip. The lane-1
    // asset-clip, the video-only clip and the r9 audio give no entry.
    const auto clips = clipsOf(sequence(assets, spine));
    ASSERT_EQ(clips.size(), 6u);
    // Sorted by timeline start: primary 10 s, audio 11 s, asset-clip 12 s, audio 13 s, clip 15 s, spine clip 40 s.
    const std::vector<std::tuple<double, double, double, bool>> expected = {
        {10, 7200, 20, false}, {11, 0, 19, true}, {12, 1, 4, true}, {13, 2, 3, true}, {15, 9, 2, true}, {40, 5, 2, false}};
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(secondsOf(clips[i].timelineStart), std::get<0>(expected[i])) << i;
        EXPECT_EQ(secondsOf(clips[i].sourceStart), std::get<1>(expected[i])) << i;
        EXPECT_EQ(secondsOf(clips[i].duration), std::get<2>(expected[i])) << i;
        // Only the two r1 (cam.mov) clips are not marked audio-only.
        EXPECT_EQ(clips[i].isAudioOnly, std::get<3>(expected[i])) << i;
    }
    EXPECT_EQ(clips[1].assetURL.fileName(), QStringLiteral("sound.wav"));

    // The exporter writes to a debug log at a fixed path. Each line checked has a closing bracket
    // of a prefix before the [AudioExporter] tag.
    QFile debugLog(Exporter::debugLogPath());
    ASSERT_TRUE(debugLog.open(QIODevice::ReadOnly));
    const QString logText = QString::fromUtf8(debugLog.readAll());
    EXPECT_TRUE(logText.contains(QStringLiteral("] [AudioExporter]  Audio ref r9 not found in asset lookup")));
    EXPECT_TRUE(logText.contains(QStringLiteral("] [AudioExporter]  Found direct audio anchor: sound.wav")));
    // The lookup holds both document assets.
    EXPECT_TRUE(logText.contains(QStringLiteral("] [AudioExporter]  Built asset lookup with 2 entries")));
}

// ---- export ----

class TimelineExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 3 s, 440 Hz sine at amplitude 0.5.
        toneA = tone(dir.path(), QStringLiteral("a"), QStringLiteral("sine"), 440, 3.0, 0.5);
        // A 44.1 kHz mono source: resampled and spread to both sides.
        const QString b = tone(dir.path(), QStringLiteral("b48"), QStringLiteral("sine"), 660, 3.0, 0.5);
        toneB = dir.filePath("b.wav");
        // sox resamples the copy to 44100 Hz, and run returns an empty string on success.
        ASSERT_EQ(run(QStringLiteral("sox"), {b, QStringLiteral("-r"), QStringLiteral("44100"), toneB}), QString());
        // The exporter keeps a pointer to the access manager. Members are destroyed in reverse
        // order, so the exporter goes before the manager it uses.
        access = std::make_unique<MediaAccessManager>(&defaults);
        exporter = std::make_unique<Exporter>(access.get());
    }

    QTemporaryDir dir;
    // Declared after dir, so the folder already exists when the settings path is built, since
    // members are initialised in declaration order.
    UserDefaults defaults {dir.filePath("settings.json")};
    QString toneA, toneB;
    std::unique_ptr<MediaAccessManager> access;
    std::unique_ptr<Exporter> exporter;
};

TEST_F(TimelineExport, ClipsLandAtTheirTimelinePlacesWithSilenceBetween)
{
    // toneA from 1 s to 2 s of its file plays at 0 s, then a 1 s gap, then half a second of toneB
    // at 2 s: 2.5 s in all.
    const QString xml = sequence({{QStringLiteral("r1"), toneA}, {QStringLiteral("r2"), toneB}},
                                 QStringLiteral("<asset-clip ref=\"r1\" offset=\"0s\" start=\"1s\" duration=\"1s\"/>"
                                                "<gap offset=\"1s\" duration=\"1s\"/>"
                                                "<asset-clip ref=\"r2\" offset=\"2s\" start=\"0s\" duration=\"1/2s\"/>"));
    const QString out = dir.filePath("out/timeline.wav");
    const auto result = exporter->exportAudio(xml, out);
    ASSERT_TRUE(result.success) << result.errorMessage.value_or(QString()).toStdString();
    EXPECT_EQ(result.outputURL, std::optional<QString>(out));
    EXPECT_EQ(result.duration, 2.5);
    EXPECT_EQ(result.clipCount, 2);
    EXPECT_EQ(exporter->progress(), 1.0);
    EXPECT_EQ(exporter->statusMessage(), QStringLiteral("Export complete!"));
    EXPECT_EQ(exporter->lastExportedURL(), std::optional<QString>(out));
    EXPECT_FALSE(exporter->isExporting());
    // The access manager was started and stopped exactly once around the export.
    EXPECT_EQ(access->startCount(), 1);
    EXPECT_EQ(access->stopCount(), 1);

    // 16-bit 48 kHz stereo of exactly 2.5 s: header 44 bytes + 120000 × 4.
    EXPECT_EQ(QFileInfo(out).size(), 44 + 120000 * 4);
    const auto info = MediaInfo::probe(out);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sampleRate, 48000);
    EXPECT_EQ(info->channelCount, 2);
    const auto samples = readAll(out);
    // 120000 frames × 2 channels.
    ASSERT_EQ(samples.size(), 240000u);
    // RMS of one channel over a time range, indexing interleaved stereo frames.
    auto rms = [&](double from, double to, int channel) {
        double sum = 0;
        const int a = static_cast<int>(from * 48000);
        const int b = static_cast<int>(to * 48000);
        for (int i = a; i < b; ++i)
            sum += samples[static_cast<size_t>(i) * 2 + channel] * samples[static_cast<size_t>(i) * 2 + channel];
        return std::sqrt(sum / (b - a));
    };
    // A sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354. The gap is exact silence, and the
    // resampled mono toneB also reaches the right channel.
    EXPECT_NEAR(rms(0.0, 1.0, 0), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_EQ(rms(1.0, 2.0, 0), 0.0);
    EXPECT_NEAR(rms(2.0, 2.5, 1), 0.5 / std::sqrt(2.0), 0.02);
    // The first clip starts 1 s into its file: compare a few samples with the source.
    const auto source = readAll(toneA, nullptr, nullptr, MediaTimeOps::make(1, 1), MediaTimeOps::make(1, 1));
    // Every 4801st left sample matches the source within two 16-bit steps.
    for (size_t i = 0; i < 48000; i += 4801)
        EXPECT_NEAR(samples[i * 2], source[i], 2.0 / 32768.0);
}

TEST_F(TimelineExport, UnreadableClipsAreSkippedAndCounted)
{
    // The middle clip points at a missing file.
    const QString xml = sequence({{QStringLiteral("r1"), toneA}, {QStringLiteral("r2"), dir.filePath("gone.wav")}},
                                 QStringLiteral("<asset-clip ref=\"r1\" offset=\"0s\" duration=\"1s\"/>"
                                                "<asset-clip ref=\"r2\" offset=\"1s\" duration=\"1s\"/>"
                                                "<asset-clip ref=\"r1\" offset=\"2s\" duration=\"1s\"/>"));
    const auto result = exporter->exportAudio(xml, dir.filePath("two.wav"));
    ASSERT_TRUE(result.success);
    // clipCount counts all three document clips and the duration still reaches 3 s, while the log
    // reports two succeeded and one failed.
    EXPECT_EQ(result.clipCount, 3);
    EXPECT_EQ(result.duration, 3.0);
    QFile debugLog(Exporter::debugLogPath());
    ASSERT_TRUE(debugLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(debugLog.readAll().contains("Clip processing complete: 2 succeeded, 1 failed"));
}

TEST_F(TimelineExport, FailuresAreReportedNeverWritten)
{
    const QString out = dir.filePath("never.wav");
    // A ref with no asset gives no clip at all.
    auto result = exporter->exportAudio(sequence({}, QStringLiteral("<asset-clip ref=\"r1\" offset=\"0s\" duration=\"1s\"/>")), out);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.errorMessage, std::optional<QString>(QStringLiteral("No audio clips found in timeline")));
    EXPECT_EQ(result.clipCount, 0);

    // The one clip cannot be read, so it is counted but none is added.
    result = exporter->exportAudio(sequence({{QStringLiteral("r1"), dir.filePath("gone.wav")}},
                                            QStringLiteral("<asset-clip ref=\"r1\" offset=\"0s\" duration=\"1s\"/>")),
                                   out);
    EXPECT_EQ(result.errorMessage, std::optional<QString>(QStringLiteral("Failed to add any audio clips. Check media file access.")));
    EXPECT_EQ(result.clipCount, 1);

    // Media on an external volume that cannot be read: refused before anything is built, naming
    // the file and why.
    result = exporter->exportAudio(sequence({{QStringLiteral("r1"), QStringLiteral("/media/nobody/Drive/a.wav")}},
                                            QStringLiteral("<asset-clip ref=\"r1\" offset=\"0s\" duration=\"1s\"/>")),
                                   out);
    EXPECT_EQ(result.errorMessage,
              std::optional<QString>(QStringLiteral("Cannot access media file /media/nobody/Drive/a.wav: No such file or directory")));
    EXPECT_FALSE(exporter->isExporting());
    // The exporter keeps the last error and is not left exporting.
    EXPECT_EQ(exporter->errorMessage(), result.errorMessage);

    result = exporter->exportAudio(QStringLiteral("<fcpxml><resources/></fcpxml>"), out);
    EXPECT_EQ(result.errorMessage, std::optional<QString>(QStringLiteral("No project found in FCPXML")));
    // None of these failures writes the output file.
    EXPECT_FALSE(QFile::exists(out));

    // A default output lands in the private temporary folder.
    EXPECT_TRUE(QFileInfo(Exporter::generateOutputURL()).fileName().startsWith(QStringLiteral("Autosequence_Audio_")));
}

TEST_F(TimelineExport, CommandLineExtractAudio)
{
    // Two 1 s clips at 0 s and 2 s make a 3 s timeline with a 1 s gap.
    const QString xml = sequence({{QStringLiteral("r1"), toneA}},
                                 QStringLiteral("<asset-clip ref=\"r1\" offset=\"0s\" duration=\"1s\"/>"
                                                "<asset-clip ref=\"r1\" offset=\"2s\" start=\"1s\" duration=\"1s\"/>"));
    const QString input = dir.filePath("seq.fcpxml");
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml.toUtf8());
    file.close();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs the built application. With no --output, the result is the input's base name plus
    // _audio.wav in the input's folder.
    process.start(QStringLiteral(KESTRUNE_BINARY), {QStringLiteral("--extract-audio"), input});
    // Each run may take up to 60 s.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString output = QString::fromUtf8(process.readAll());
    EXPECT_EQ(process.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[CLI] === Extract Audio ===")));
    EXPECT_TRUE(output.contains(QStringLiteral("[CLI] SUCCESS: Audio exported to ") + dir.filePath("seq_audio.wav")));
    EXPECT_TRUE(output.contains(QStringLiteral("[CLI] Duration: 3.0 seconds, Clips: 2")));
    // 3 s × 48000 frames × 4 bytes per 16-bit stereo frame, plus the 44-byte header.
    EXPECT_EQ(QFileInfo(dir.filePath("seq_audio.wav")).size(), 44 + 3 * 48000 * 4);

    // An output in a folder that does not exist fails; no folder is created.
    process.start(QStringLiteral(KESTRUNE_BINARY),
                  {QStringLiteral("--extract-audio"), input, QStringLiteral("--output"), dir.filePath("no/such/a.wav")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAll().contains("[CLI] ERROR: Audio export failed: The folder " + dir.filePath("no/such").toUtf8()
                                           + " does not exist"));
    // The missing folder is reported and not created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));

    // A missing input file ends with exit code 1 and names the problem.
    process.start(QStringLiteral(KESTRUNE_BINARY), {QStringLiteral("--extract-audio"), dir.filePath("none.fcpxml")});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAll().contains("[CLI] ERROR: Input file not found: "));
}

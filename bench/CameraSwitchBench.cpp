// Camera switch of the editor: loading the other angle of a multicam clip at the current
// position. One iteration builds the angle's composition (its picture file and the monitoring
// mix of the four-channel sound, which the mix cache answers after the first load), makes the
// player, waits until its media are loaded and seeks it to the playhead (5 s into the clip).
#include "editor/EditorState.h"
#include "media/MediaComposition.h"
#include "media/WavFileWriter.h"
#include "player/CompositionPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>

namespace {

struct Angles {
    std::unique_ptr<QTemporaryDir> dir;
    QString pictures[2];
    QString sound;
    bool ok = false;
};

// Two 10-second angles (24 fps test pictures) and one 4-channel sound file of speech-like tones.
const Angles& angles()
{
    static Angles a;
    if (a.dir)
        return a;
    a.dir = std::make_unique<QTemporaryDir>();
    for (int i = 0; i < 2; ++i) {
        a.pictures[i] = a.dir->filePath(QStringLiteral("angle%1.mp4").arg(i));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=640x360:rate=24:duration=10"), QStringLiteral("-c:v"),
                      QStringLiteral("mpeg4"), a.pictures[i]});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
            return a;
    }
    a.sound = a.dir->filePath(QStringLiteral("sound.wav"));
    WavFileWriter writer;
    if (!writer.open(a.sound, 48000, 4, WavFileWriter::SampleFormat::Float32))
        return a;
    std::vector<float> frames(48000 * 4);
    for (int second = 0; second < 10; ++second) {
        for (int i = 0; i < 48000; ++i) {
            const double t = second + i / 48000.0;
            const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * t);
            for (int c = 0; c < 4; ++c)
                frames[static_cast<size_t>(i * 4 + c)] =
                    static_cast<float>(0.2 * envelope * std::sin(2 * M_PI * (120 + 40 * c) * t));
        }
        writer.write(frames.data(), 48000);
    }
    a.ok = writer.finish();
    return a;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return done();
}

void BM_CameraSwitch(benchmark::State& state)
{
    const Angles& a = angles();
    if (!a.ok) {
        state.SkipWithError("could not make the angle files (ffmpeg)");
        return;
    }
    const MediaTime clip = MediaTimeOps::make(10, 1);
    int angle = 0;
    for (auto _ : state) {
        angle = 1 - angle;
        MediaComposition composition;
        composition.insertTimeRange(composition.addTrack(MediaComposition::TrackKind::video), a.pictures[angle],
                                    MediaTimeOps::zero(), clip, MediaTimeOps::zero());
        EditorState::insertMonitorAudioNow(composition, a.sound, MediaTimeOps::zero(), MediaTimeOps::zero(), clip);
        CompositionPlayer player(composition);
        bool ready = false;
        player.setReadyObserver([&ready](double) { ready = true; });
        if (!waitUntil([&] { return ready; }, 10000)) {
            state.SkipWithError("the angle never loaded");
            return;
        }
        bool landed = false;
        player.seek(5.0, [&landed] { landed = true; });
        waitUntil([&] { return landed; }, 10000);
    }
    state.SetLabel("load of the other angle at 5 s");
}
BENCHMARK(BM_CameraSwitch)->Unit(benchmark::kMillisecond)->Iterations(20);

}

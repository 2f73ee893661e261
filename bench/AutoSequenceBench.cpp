// The autosequence of an event export with N browser clips (sync-clips of a few scenes, every
// fourth take overlapping the one before so that groups and lanes form), N = 150 and up; the
// complexity report shows that the time grows linearly with the clips.
#include "export/AutoSequenceGenerator.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Writes one event file per clip count and caches its path, so repeated runs of the same argument
// reuse it; the directory is a static that lives for the whole process.
QString eventWithClips(int clips)
{
    static std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    static std::map<int, QString> paths;
    if (paths.count(clips))
        return paths[clips];
    QString items;
    for (int i = 0; i < clips; ++i) {
        // Clips start 30 s apart and last 25 s; every fourth one moves back 35 s. Example i = 3:
        // 3600 + 90 − 35 = 3655 s, so it overlaps clip 2 (3660–3685 s) for 20 s. Scene 1 + i/20
        // gives 20 clips per scene.
        const int start = 3600 + i * 30 - (i % 4 == 3 ? 35 : 0);
        items += QStringLiteral("<sync-clip name=\"%1-%2-1 Cam A\" start=\"%3s\" duration=\"25s\" format=\"r1\">"
                                "<asset-clip ref=\"r2\" offset=\"%3s\" name=\"A%2\" start=\"%3s\" duration=\"25s\"/>"
                                "<metadata><md key=\"com.apple.proapps.studio.scene\" type=\"string\" value=\"%1\"/></metadata>"
                                "</sync-clip>")
                     .arg(1 + i / 20)
                     .arg(i)
                     .arg(start);
    }
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\"><resources>"
        "<format id=\"r1\" frameDuration=\"1/25s\" width=\"1920\" height=\"1080\"/>"
        "<asset id=\"r2\" name=\"A\" start=\"0s\" duration=\"100000s\" hasVideo=\"1\" hasAudio=\"1\" format=\"r1\">"
        "<media-rep kind=\"original-media\" src=\"file:///media/A.mov\"/></asset></resources>"
        "<library location=\"file:///media/Day.fcpbundle/\"><event name=\"Day\">%1</event></library></fcpxml>\n")
        .arg(items);
    const QString path = dir->filePath(QStringLiteral("event-%1.fcpxml").arg(clips));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    paths[clips] = path;
    return path;
}

void BM_AutosequenceFromEvent(benchmark::State& state)
{
    static QTemporaryDir home;
    // Points KESTRUNE_HOME at a temporary directory that is created once for this benchmark before
    // generating.
    qputenv("KESTRUNE_HOME", home.path().toUtf8());
    const QString path = eventWithClips(int(state.range(0)));
    // Only generation is timed; the event file is built and cached before the loop.
    for (auto _ : state)
        benchmark::DoNotOptimize(AutoSequenceGenerator::shared().generateAutosequence(path, false, false));
    // Records N for each argument, so Complexity() can fit the timings against the clip count.
    state.SetComplexityN(state.range(0));
}

}   // namespace

BENCHMARK(BM_AutosequenceFromEvent)->Arg(150)->Arg(300)->Arg(600)->Arg(1200)->Complexity()->Unit(benchmark::kMillisecond);

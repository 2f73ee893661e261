// Event import over generated shooting days: every take is a multicam group of nine camera
// clips (synchronised with a separate sound recording) and one multicam clip over nine angles,
// so N clips make N / 10 groups. Import time should grow linearly with the number of clips.
#include "import/EventImporter.h"

#include "core/Log.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Nine camera clips per take plus one multicam clip make ten event clips per take.
constexpr int kCamerasPerTake = 9;

QByteArray generatedEvent(int takes)
{
    QByteArray resources = "<format id=\"r1\" name=\"FFVideoFormat1080p2398\" frameDuration=\"1001/24000s\" "
                           "width=\"1920\" height=\"1080\"/>";
    QByteArray items;
    for (int take = 0; take < takes; ++take) {
        // Take 0 is named 10-1-1 and take 25 is 11-6-1. The first number steps every 20 takes, and
        // the second counts 1 to 20.
        const QByteArray takeName = QByteArray::number(10 + take / 20) + "-" + QByteArray::number(take % 20 + 1) + "-1";
        const QByteArray sound = "s" + QByteArray::number(take);
        // Takes start 120 s apart from 86,400 s, the length of each sound asset, so no two
        // recordings overlap. The camera clips last 100 s.
        const QByteArray tc = QByteArray::number(86400 + take * 120) + "s";
        resources += "<asset id=\"" + sound + "\" name=\"" + takeName + " sound\" start=\"" + tc
            + "\" duration=\"120s\" hasAudio=\"1\" audioChannels=\"8\" audioRate=\"48000\">"
              "<media-rep kind=\"original-media\" src=\"file:///nowhere/" + takeName + ".wav\"/></asset>";
        QByteArray angles;
        for (int cam = 0; cam < kCamerasPerTake; ++cam) {
            const QByteArray letter(1, char('A' + cam));
            const QByteArray asset = "v" + QByteArray::number(take) + "_" + QByteArray::number(cam);
            const QByteArray clipName = takeName + " Cam " + letter + " 24FPS";
            resources += "<asset id=\"" + asset + "\" name=\"" + clipName + "\" start=\"" + tc
                + "\" duration=\"100s\" hasVideo=\"1\" hasAudio=\"1\" format=\"r1\">"
                  "<media-rep kind=\"original-media\" src=\"file:///nowhere/" + asset + ".mov\"/></asset>";
            // The sound connected under each camera clip on lane -1, taking channels 3 and 4 of
            // the take's recording over the same 100 s.
            const QByteArray connectedSound = "<clip lane=\"-1\" offset=\"" + tc + "\" start=\"" + tc
                + "\" duration=\"100s\"><audio ref=\"" + sound + "\" offset=\"" + tc + "\" start=\"" + tc
                + "\" duration=\"100s\" srcCh=\"3, 4\"/></clip>";
            // Each camera appears twice: as an angle inside the take's multicam media and as its
            // own synchronised clip in the event.
            angles += "<mc-angle name=\"" + letter + "\" angleID=\"" + asset + "\"><asset-clip ref=\"" + asset
                + "\" name=\"" + clipName + "\" offset=\"0s\" start=\"" + tc + "\" duration=\"100s\">"
                + connectedSound + "</asset-clip></mc-angle>";
            // Each synchronised clip carries a 2 s reject rating at its start and the take name as
            // scene metadata.
            items += "<sync-clip name=\"" + clipName + "\" start=\"" + tc + "\" duration=\"100s\"><asset-clip ref=\""
                + asset + "\" offset=\"" + tc + "\" start=\"" + tc + "\" duration=\"100s\">" + connectedSound
                + "</asset-clip><rating start=\"" + tc + "\" duration=\"2s\" value=\"reject\"/>"
                  "<metadata><md key=\"com.apple.proapps.studio.scene\" value=\""
                + takeName + "\"/></metadata></sync-clip>";
        }
        const QByteArray media = "m" + QByteArray::number(take);
        resources += "<media id=\"" + media + "\" name=\"" + takeName + " MC\"><multicam format=\"r1\" tcStart=\"0s\">"
            + angles + "</multicam></media>";
        // The tenth clip of the take, referring to the multicam media by its id.
        items += "<mc-clip name=\"" + takeName + " 24FPS\" ref=\"" + media + "\" start=\"" + tc
            + "\" duration=\"100s\"/>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\"><resources>"
        + resources + "</resources><library location=\"file:///nowhere/Day.fcpbundle/\"><event name=\"Day 1\">"
        + items + "</event></library></fcpxml>";
}

void BM_EventImport(benchmark::State& state)
{
    const int clips = static_cast<int>(state.range(0));
    // 250 clips give 25 takes. Every argument is a multiple of ten, so the import should return
    // exactly the requested number of clips.
    const int takes = clips / (kCamerasPerTake + 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("event.fcpxml"));
    {
        // The enclosing scope closes the file before the import, so its whole content is flushed
        // when it is read.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(generatedEvent(takes)) < 0) {
            state.SkipWithError("cannot write the generated event");
            return;
        }
    }
    // One log line per synchronised clip would dominate the measurement.
    QLoggingCategory::setFilterRules(QStringLiteral("kestrune.info=false\nkestrune.warning=false"));
    const QUrl url = QUrl::fromLocalFile(path);
    for (auto _ : state) {
        const EventImportResult result = EventImporter::shared().importEvent(url);
        benchmark::DoNotOptimize(result.groups.size());
        // A wrong clip or group count stops the run instead of timing a partial import.
        if (result.clips.size() != clips || result.groups.size() != takes) {
            state.SkipWithError("unexpected import result");
            break;
        }
    }
    // Empty rules drop the filter set above, so later code logs as before.
    QLoggingCategory::setFilterRules(QString());
    state.SetComplexityN(clips);
    // An iteration-invariant rate multiplies by the iteration count and divides by the total time,
    // giving clips imported per second.
    state.counters["clips/s"] = benchmark::Counter(static_cast<double>(clips), benchmark::Counter::kIsIterationInvariantRate);
}

}

// Four sizes, each double the last from 250. The fitted O(N) complexity shows whether import time
// stays linear in the clip count.
BENCHMARK(BM_EventImport)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Event-direct keyword export of a generated shooting day: 150 browser clips (three cameras per
// take sharing one sound recording), each camera carrying K keyword blocks, Action Cut and reject
// ratings on. The export should grow linearly with the number of keywords.
#include "export/KeywordExporter.h"

#include <benchmark/benchmark.h>

namespace {

// 150 clips at three cameras per take make 50 takes.
constexpr int kClips = 150;
constexpr int kCamerasPerTake = 3;

struct Day {
    QString xml;
    QList<EventClipInfo> clips;
    TimelineEditsMap edits;
    KeywordStore store;
};

Day generatedDay(int keywordsPerClip)
{
    Day day;
    QString resources = QStringLiteral("<format id=\"r1\" frameDuration=\"1001/24000s\" width=\"1920\" height=\"1080\"/>");
    QString items;
    for (int i = 0; i < kClips; ++i) {
        // Clip 61 is take 20, so its name is "11-1-1 Cam B": 10 + 20/20, then 20 % 20 + 1, then
        // 'A' + 61 % 3.
        const int take = i / kCamerasPerTake;
        const QString name = QStringLiteral("%1-%2-1 Cam %3").arg(10 + take / 20).arg(take % 20 + 1).arg(QChar('A' + i % kCamerasPerTake));
        // Takes start 120 s apart from 3600 s, so take 20 starts at 6000 s.
        const int64_t start = 3600 + int64_t(take) * 120;
        resources += QStringLiteral("<asset id=\"a%1\" name=\"%2\" start=\"0s\" duration=\"100000s\" hasVideo=\"1\" format=\"r1\"/>")
                         .arg(i)
                         .arg(name);
        items += QStringLiteral("<asset-clip name=\"%1\" ref=\"a%2\" offset=\"0s\" start=\"%3s\" duration=\"100s\" format=\"r1\">"
                                "<keyword start=\"%3s\" duration=\"1s\" value=\"existing\"/></asset-clip>")
                     .arg(name)
                     .arg(i)
                     .arg(start);

        EventClipInfo::Init init;
        init.clipName = name;
        init.sourceStartTC = ExactTime(start);
        init.duration = ExactTime(100);
        init.soundAssetRef = QStringLiteral("sound%1").arg(take);
        // The three cameras of a take share "sound<take>" but start 0, 1 and 2 s into it.
        init.soundInPoint = ExactTime(start + i % kCamerasPerTake);
        day.clips.append(EventClipInfo(init));

        QList<EditorKeyword> blocks;
        for (int k = 0; k < keywordsPerClip; ++k) {
            DialogueKeyword line;
            line.number = k + 1;
            line.character = QStringLiteral("Nora Vale");
            line.dialogue = QStringLiteral("Line %1, with a comma").arg(k + 1);
            // Every line goes into the store by id, which the exporter is given alongside the
            // edits that refer to it.
            day.store.insert(line.id, line);
            // Blocks are spread over 2 to 92 s: with 5 keywords they start at 2, 20, 38, 56 and
            // 74, each 16 s long, so they never overlap.
            const double at = 2.0 + 90.0 * k / keywordsPerClip;
            blocks.append(EditorKeyword(line, at, at + 80.0 / keywordsPerClip, ConfidenceLevel::high));
        }
        // The last camera of each take has no edits of its own: it inherits from its siblings.
        if (i % kCamerasPerTake != kCamerasPerTake - 1)
            day.edits.insert(name, ClipTimelineEdits(blocks, {}, {{50, 51}}, 1.0, 95.0, true));
    }
    day.xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE fcpxml>\n<fcpxml version=\"1.11\">"
                             "<resources>%1</resources><library><event name=\"Day 1\">%2</event></library></fcpxml>")
                  .arg(resources, items);
    return day;
}

void BM_EventDirectKeywordExport(benchmark::State& state)
{
    // The day is generated once per argument, outside the timed loop.
    const Day day = generatedDay(int(state.range(0)));
    KeywordExporter::Options options;
    options.includeRejectedOutsideActionCut = true;
    int keywords = 0;
    for (auto _ : state) {
        const auto result = KeywordExporter::exportKeywordsFromEventDirect(day.xml, day.clips, day.edits, day.store,
                                                                           options, 23.976, std::nullopt);
        keywords = result.keywordCount;
        benchmark::DoNotOptimize(result.xml.size());
    }
    state.counters["keywords"] = keywords;
    // N is keywords per clip times clips; Arg(40) gives 6000, so the oN fit runs against the total
    // number of keyword blocks.
    state.SetComplexityN(state.range(0) * kClips);
}
BENCHMARK(BM_EventDirectKeywordExport)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}   // namespace

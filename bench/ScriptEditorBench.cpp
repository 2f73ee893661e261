// One keystroke in the block editor: a scene of 80 lines in a document of 1,200 lines. The
// keystroke writes the dialogue into the working document, and the list then reads what its rows
// show: the scene's lines, every speaker's colour and every row's number label. The whole must stay
// well inside one frame (16 ms of this thread's processor time).
#include "scripteditor/ScriptDocumentStore.h"
#include "scripteditor/SpeakerPalette.h"

#include <benchmark/benchmark.h>
#include <time.h>

namespace {

// CPU time of this thread: other work on a shared machine does not count against the keystroke.
qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

QList<DialogueKeyword> document(int lines, int perScene)
{
    QList<DialogueKeyword> out;
    out.reserve(lines);
    for (int i = 0; i < lines; ++i) {
        DialogueKeyword k;
        k.character = QStringLiteral("SPEAKER %1").arg(i % 9);
        k.dialogue = QStringLiteral("Line %1 of the generated script, spoken once and then again.").arg(i);
        k.sceneNumber = QString::number(1 + i / perScene);
        if (i % 17 == 5)
            k.suffix = QStringLiteral("A");
        out.append(k);
    }
    return out;
}

void BM_ScriptEditorKeystroke(benchmark::State& state)
{
    ScriptDocumentStore store;
    store.setKeywords(document(1200, 80));
    const QString scene = QStringLiteral("8");
    const QUuid typedInto = store.linesForScene(scene)[40].id;
    QString text = store.line(typedInto)->dialogue;
    qint64 slowestNs = 0;
    qint64 totalNs = 0;
    qint64 keystrokes = 0;
    for (auto _ : state) {
        const qint64 started = threadCpuNs();
        text.append(QLatin1Char('x'));
        store.updateDialogue(typedInto, text);
        const QList<DialogueKeyword> rows = store.linesForScene(scene);
        const SpeakerPalette::Table palette = SpeakerPalette::table(store.keywords());
        int shown = 0;
        for (const DialogueKeyword& row : rows) {
            shown += store.displayNumber(row.id).size();
            benchmark::DoNotOptimize(palette.color(row.character));
        }
        benchmark::DoNotOptimize(shown);
        const qint64 ns = threadCpuNs() - started;
        slowestNs = std::max(slowestNs, ns);
        totalNs += ns;
        ++keystrokes;
    }
    const double meanMs = keystrokes > 0 ? double(totalNs) / double(keystrokes) / 1e6 : 0.0;
    state.counters["mean_ms"] = meanMs;
    state.counters["slowest_ms"] = double(slowestNs) / 1e6;
    if (meanMs > 16.0) {
        const std::string message = "a keystroke takes " + std::to_string(meanMs) + " ms on average, more than one frame (16 ms)";
        state.SkipWithError(message.c_str());
    }
}

}

BENCHMARK(BM_ScriptEditorKeystroke)->Unit(benchmark::kMillisecond);

// The classic script line list: 1,200 lines in 40 scenes shown, then one enable toggle and one
// saved edit reflected in the shown list.
#include "core/UndoManager.h"
#include "core/UserDefaults.h"
#include "model/AppState.h"
#include "scriptintake/KeywordRowModel.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/scriptintake/EditorModeToggle.h"
#include "views/scriptintake/KeywordRow.h"
#include "views/scriptintake/ScriptKeywordsPanel.h"
#include "views/scriptintake/ScriptLineListRow.h"

#include <benchmark/benchmark.h>
#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <chrono>

namespace {

// Forty scenes of 30 lines. The speaker index (scene + i) mod 6 shifts by one per scene, so scenes
// do not start with the same speaker.
QList<DialogueKeyword> longScript()
{
    QList<DialogueKeyword> lines;
    const QStringList speakers { "ANNA", "BEN", "CARL", "DORA", "EMIL", "FRIDA" };
    for (int scene = 1; scene <= 40; ++scene) {
        for (int i = 0; i < 30; ++i) {
            DialogueKeyword line;
            line.character = speakers[(scene + i) % speakers.size()];
            line.dialogue = QStringLiteral("Zeile %1 der Szene %2, mit etwas mehr Text.").arg(i + 1).arg(scene);
            line.sceneNumber = QString::number(scene);
            lines << line;
        }
    }
    return lines;
}

// Elapsed milliseconds since t0 on the steady clock.
double since(std::chrono::steady_clock::time_point t0)
{
    return 1000.0 * std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Restores the stored editor mode after the run.
struct ModeGuard {
    // The stored mode is read when the guard is constructed, before the classic list is forced
    // below, and written back on destruction, so the run leaves the user's choice as it found it.
    QJsonValue value = UserDefaults::shared().value(EditorModeToggle::settingsKey());
    ~ModeGuard() { UserDefaults::shared().set(EditorModeToggle::settingsKey(), value); }
};

void BM_ClassicListShowsAndUpdates(benchmark::State& bench)
{
    ModeGuard guard;
    EditorModeToggle::setUseBlockEditor(false);
    double shownMs = 0;
    double toggleMs = 0;
    double saveMs = 0;
    for (auto _ : bench) {
        // Undo manager, state, screen and host are rebuilt in each iteration, so the toggle and
        // saved edit of one pass do not change the next.
        UndoManager undo;
        AppState state;
        state.setWindowUndoManager(&undo);
        state.setKeywords(longScript());
        state.renumberAllKeywords();
        ScriptParsingScreen screen(state);
        QWidget host;
        host.resize(1000, 800);
        auto* layout = new QHBoxLayout(&host);

        // The show time covers building the panel, the first layout and a full paint through
        // grab().
        auto t0 = std::chrono::steady_clock::now();
        auto* panel = new ScriptKeywordsPanel(state, screen, &host);
        layout->addWidget(panel);
        host.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(host.grab());
        shownMs += since(t0);

        t0 = std::chrono::steady_clock::now();
        panel->rowFor(state.keywords()[600].id)->line()->toggleButton()->click();
        panel->refreshList();
        QApplication::processEvents();
        toggleMs += since(t0);

        t0 = std::chrono::steady_clock::now();
        KeywordRowModel::save(state, state.keywords()[700].id, { "ANNA", "Neu.", "", false });
        panel->refreshList();
        QApplication::processEvents();
        saveMs += since(t0);
        delete panel;
    }
    const double n = double(bench.iterations());
    bench.counters["show_ms"] = shownMs / n;
    bench.counters["toggle_ms"] = toggleMs / n;
    bench.counters["save_ms"] = saveMs / n;
    // The first-show limit is checked first. The toggle and save limits share the second message.
    if (shownMs / n > 1000.0)
        bench.SkipWithError("1,200 script lines take more than 1 s to show");
    else if (toggleMs / n > 50.0 || saveMs / n > 50.0)
        bench.SkipWithError("a toggle or a saved edit takes more than 50 ms to show");
}
BENCHMARK(BM_ClassicListShowsAndUpdates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}

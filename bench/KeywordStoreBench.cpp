// Store operations of the application state on generated scripts (up to 3,000 lines in 30
// scenes, with match results and placements for every line). Each should grow linearly with
// the number of lines.
#include "core/UndoManager.h"
#include "model/AppState.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The destructor resets state before undo, the same order member destruction would use, so the
// AppState never outlives the UndoManager whose raw pointer it was given.
struct Fixture {
    std::unique_ptr<UndoManager> undo = std::make_unique<UndoManager>();
    std::unique_ptr<AppState> state = std::make_unique<AppState>();

    explicit Fixture(int lines)
    {
        undo->setGroupsByEvent(false);
        state->setWindowUndoManager(undo.get());
        QList<DialogueKeyword> list;
        QList<MatchResult> results;
        TimelineEditsMap edits;
        list.reserve(lines);
        for (int i = 0; i < lines; ++i) {
            DialogueKeyword k;
            // Seven speakers rotate. The scene is 1 + i/100, so 3000 lines make 30 scenes, and one
            // line in ten (i % 10 == 5) gets the suffix "A".
            k.character = QStringLiteral("SPEAKER %1").arg(i % 7);
            k.dialogue = QStringLiteral("Line %1 of the generated script, spoken once.").arg(i);
            k.sceneNumber = QString::number(1 + i / 100);
            if (i % 10 == 5)
                k.suffix = QStringLiteral("A");
            list.append(k);

            Caption c;
            c.text = k.dialogue;
            // Captions start 48 apart and last 40, so no two overlap.
            c.startTime = i * 48;
            c.endTime = i * 48 + 40;
            results.append(MatchResult(QUuid::createUuid(), k.id, std::optional<Caption>(c), 0.9, MatchStatus::exactMatch));
            edits[QStringLiteral("CLIP_%1").arg(i / 20)].keywords.append(
                EditorKeyword(k.id, (i % 20) * 2.0, (i % 20) * 2.0 + 1.5, ConfidenceLevel::high));
        }
        state->setKeywords(list);
        state->setMatchResults(results);
        state->setTimelineEdits(edits);
        // Renumbering once after loading leaves the numbers consistent before anything is
        // measured.
        state->renumberAllKeywords();
    }
    ~Fixture()
    {
        state.reset();
        undo.reset();
    }
};

DialogueKeyword extraLine()
{
    DialogueKeyword k;
    k.character = QStringLiteral("NEW");
    k.dialogue = QStringLiteral("An inserted line.");
    k.sceneNumber = QStringLiteral("3");
    return k;
}

void BM_KeywordStoreInsert(benchmark::State& st)
{
    Fixture f(int(st.range(0)));
    // The middle index of 750 lines is 375.
    const qsizetype middle = st.range(0) / 2;
    for (auto _ : st) {
        const DialogueKeyword line = extraLine();
        // The undo snapshot is taken inside the timed region, so its cost counts with the insert.
        f.state->saveUndoState();
        f.state->insertKeyword(line, middle);
        // Removing the line and renumbering are untimed and return the list to its starting
        // length, so every iteration measures the same size.
        st.PauseTiming();
        f.state->deleteKeyword(line.id);
        f.state->renumberAllKeywords();
        st.ResumeTiming();
    }
    st.SetComplexityN(st.range(0));
}

void BM_KeywordStoreDelete(benchmark::State& st)
{
    Fixture f(int(st.range(0)));
    const qsizetype middle = st.range(0) / 2;
    for (auto _ : st) {
        // The copy is taken before the delete so the same line, with its id, can be put back at
        // the same index.
        const DialogueKeyword line = f.state->keywords()[middle];
        f.state->deleteKeywordAtIndex(middle, QStringLiteral("Delete"));
        st.PauseTiming();
        f.state->insertKeyword(line, middle);
        st.ResumeTiming();
    }
    st.SetComplexityN(st.range(0));
}

// The classic list's split: one undo step, the first half stays, the second half is inserted
// after it.
void BM_KeywordStoreSplit(benchmark::State& st)
{
    Fixture f(int(st.range(0)));
    const qsizetype middle = st.range(0) / 2;
    for (auto _ : st) {
        const DialogueKeyword line = f.state->keywords()[middle];
        f.state->saveUndoState();
        f.state->updateKeyword(line.id, std::nullopt, line.dialogue.left(10));
        DialogueKeyword second = line;
        // A fresh id makes the second half a distinct line, so the untimed restore can delete it
        // by id.
        second.id = QUuid::createUuid();
        second.dialogue = line.dialogue.mid(10);
        f.state->insertKeyword(second, middle + 1);
        st.PauseTiming();
        f.state->deleteKeyword(second.id);
        f.state->updateKeyword(line.id, std::nullopt, line.dialogue);
        f.state->renumberAllKeywords();
        st.ResumeTiming();
    }
    st.SetComplexityN(st.range(0));
}

void BM_KeywordStoreCombine(benchmark::State& st)
{
    Fixture f(int(st.range(0)));
    const qsizetype middle = st.range(0) / 2;
    for (auto _ : st) {
        // Copying the list and inserting the line to be absorbed stay untimed; only
        // combineKeywords is measured.
        st.PauseTiming();
        const QList<DialogueKeyword> lines = f.state->keywords();
        const DialogueKeyword absorbed = extraLine();
        f.state->insertKeyword(absorbed, middle + 1);
        st.ResumeTiming();
        f.state->combineKeywords(lines[middle].id, absorbed.id, true);
        st.PauseTiming();
        // Writes back the surviving line's original dialogue, so later iterations combine into the
        // same text.
        f.state->updateKeyword(lines[middle].id, std::nullopt, lines[middle].dialogue);
        st.ResumeTiming();
    }
    st.SetComplexityN(st.range(0));
}

// Every line's number changes on each pass.
void BM_KeywordStoreRenumber(benchmark::State& st)
{
    Fixture f(int(st.range(0)));
    SceneStartNumbers shifted;
    // Every scene from 1 to 30 gets a start number of 100. Alternating this map with an empty one
    // means each pass moves every line to a different number.
    for (int scene = 1; scene <= 30; ++scene)
        shifted.insert(QString::number(scene), 100);
    bool toggle = false;
    for (auto _ : st) {
        f.state->setSceneStartNumbers(toggle ? SceneStartNumbers() : shifted);
        f.state->renumberAllKeywords();
        toggle = !toggle;
    }
    st.SetComplexityN(st.range(0));
}

// Snapshot after a change (the ordered list is rebuilt) and its restore through undo.
void BM_KeywordStoreUndoSnapshot(benchmark::State& st)
{
    Fixture f(int(st.range(0)));
    const QUuid first = f.state->keywords().first().id;
    int flip = 0;
    for (auto _ : st) {
        // flip makes the flag alternate false, true, false, and so on, so each iteration makes a
        // real change before the snapshot and the undo.
        f.state->updateKeyword(first, std::nullopt, std::nullopt, std::nullopt, (++flip % 2) == 0);
        f.state->saveUndoState();
        f.undo->undo();
    }
    st.SetComplexityN(st.range(0));
}

}

// RangeMultiplier 2 over 375 to 3000 runs 375, 750, 1500 and 3000 lines, matching the 30 scenes at
// the top size.
BENCHMARK(BM_KeywordStoreInsert)->RangeMultiplier(2)->Range(375, 3000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeywordStoreDelete)->RangeMultiplier(2)->Range(375, 3000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeywordStoreSplit)->RangeMultiplier(2)->Range(375, 3000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeywordStoreCombine)->RangeMultiplier(2)->Range(375, 3000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeywordStoreRenumber)->RangeMultiplier(2)->Range(375, 3000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeywordStoreUndoSnapshot)->RangeMultiplier(2)->Range(375, 3000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

#pragma once
// Shared pieces of the canonical-store self-check's files: the fixtures of the insertion tests,
// the list helpers and the test groups.
#include "selfchecks/editor/CanonicalStoreTests.h"
#include "selfchecks/editor/CountingUndoManager.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

class HarnessReport;

namespace CanonicalStoreTests {

// An editor pair with a counting undo manager installed and a map from a line's label (number or
// display number) to its id.
template <typename Key>
struct ScriptFixture {
    EditorPair pair;
    CountingUndoManager* undo = nullptr;
    QMap<Key, QUuid> ids;
    EditorState& editor() const { return *pair.editor; }
    AppState& app() const { return *pair.app; }
};

struct Placement {
    int number;
    double start;
    double end;
};
struct BadgePlacement {
    QString badge;
    double start;
    double end;
};

// A placed block: fresh id, the line, the span, confidence high, both flags off.
EditorKeyword block(const QUuid& lineId, double start, double end);
// The editor's blocks stably sorted by start.
QList<EditorKeyword> spans(const EditorState& editor);
// The block at i, or a placeholder with NaN times and a fresh line id.
EditorKeyword at(const QList<EditorKeyword>& list, qsizetype i);
CaptionMatch match(const QString& clipName, qint64 start, double similarity);
// The stored entry of a clip, none when the store has no key for it.
std::optional<ClipTimelineEdits> stored(const AppState& app, const QString& clip);
// A result of the line with one caption match (similarity 0.9, exact, segment 0).
MatchResult resultOn(const DialogueKeyword& line, const QString& text, qint64 start, qint64 end, const QString& clip);
// The keywordIds of a list, in order.
QList<QUuid> lineIds(const QList<EditorKeyword>& list);

// The lines of the given numbers (test lines), a counting undo manager, "Clip A" loaded with the
// placements, the playhead set.
ScriptFixture<int> makeLines(const QList<int>& numbers, const QList<Placement>& placed, double playhead);
// Eleven lines #1..#11, the placements on "Clip A", the playhead.
ScriptFixture<int> makeScript(const QList<Placement>& placed, double playhead);
// Thirteen lines 001..008, 008Va, 008Vb, 009..011.
ScriptFixture<QString> makeSuffixScript(const QList<BadgePlacement>& placed, double playhead);

void runInsertAtPlayheadTest(HarnessReport& r);   // Test 13
void runOneAnchorNumberingTest(HarnessReport& r); // Test 14
void runDragNumberingTest(HarnessReport& r);      // Test 15
void runSuffixRunTest(HarnessReport& r);          // Test 16
void runClipScopedRematchTest(HarnessReport& r);  // Test 17

}

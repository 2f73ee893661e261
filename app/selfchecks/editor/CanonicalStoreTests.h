#pragma once
// The canonical keyword store self-check: drives the real application state, timeline editor,
// editing operations, drag commit and matching orchestration on synthetic clips and script lines
// and checks that AppState::timelineEdits (the per-clip record that export and sessions read)
// stays one truth: commit gating, surgical deletion, canonical-first loading, undo, drag commit,
// the load gate, mirror clips, Cmd-G and Cmd-drag numbering, suffix runs and clip-scoped
// re-matching. Runs in a private home and leaves nothing behind.
#include "editor/EditorState.h"
#include "model/AppState.h"

#include <QMap>
#include <memory>

class CountingUndoManager;
class HarnessReport;

namespace CanonicalStoreTests {

// Runs Tests 1 to 17 and the summary; true when no check failed.
bool runAll();

// A fresh application state and an editor bound to it on the synthetic clips "Clip A" (offset 0)
// and "Clip B" (offset 100000), both 2400 frames at 24 fps; no clip loaded, no lines, no results,
// no stored entries, no undo manager. The editor is destroyed before its state.
struct EditorPair {
    std::unique_ptr<AppState> app;
    std::unique_ptr<EditorState> editor;
};
EditorPair makeEditorPair();

// Test line n: character "TESTCHAR", dialogue "Test line <n>", selected, authored, fresh id.
DialogueKeyword makeKeyword(int number);

SyncClipData makeClip(const QString& name, qint64 durationFrames, qint64 offset);

}

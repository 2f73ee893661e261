#pragma once
// What the gap-numbering, paste-undo, trim and pickup sections of the mini-timeline interaction
// check share: a script of numbered lines on a fresh editor, blocks placed from (line, start,
// end) triples, an undo manager owned by the fixture's application state, and the read-backs
// the checks print (the line of the block starting at a time, its display number or "nil", the
// script's line count, a lane as rounded [start, end] pairs).
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"

#include "core/UndoManager.h"
#include "core/ValueFormatter.h"
#include "editor/EditorState.h"
#include "model/AppState.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <cmath>
#include <optional>

namespace ScriptedLaneFixture {

// A script line as the fixtures make it: selected, not manually added, authored, no override.
inline DialogueKeyword line(qint64 number, const QString& character, const QString& suffix = {},
                            const std::optional<QString>& scene = std::nullopt)
{
    DialogueKeyword l;
    l.number = number;
    l.suffix = suffix;
    l.character = character;
    l.dialogue = QStringLiteral("Line %1%2").arg(number).arg(suffix);
    l.sceneNumber = scene;
    l.isSelected = true;
    l.isManuallyAdded = false;
    l.provenance = ScriptProvenance::authored();
    return l;
}

// A new, empty undo manager as the window manager of the editor's application state, owned by
// that state (so it lives as long as the run keeps the state).
inline UndoManager* installUndoManager(EditorState& editor, bool groupsByEvent = true)
{
    AppState* app = editor.appState();
    if (!app)
        return nullptr;
    auto* manager = new UndoManager(app);
    manager->setGroupsByEvent(groupsByEvent);
    app->setWindowUndoManager(manager);
    return manager;
}

inline void setScript(EditorState& editor, const QList<DialogueKeyword>& lines)
{
    if (AppState* app = editor.appState())
        app->setKeywords(lines);
}

// One block per placement, in order: high confidence, neither flag set.
struct Placement {
    QUuid lineId;
    double start = 0;
    double end = 0;
};
inline QList<EditorKeyword> blocks(const QList<Placement>& placements)
{
    QList<EditorKeyword> lane;
    for (const Placement& p : placements)
        lane.append(EditorKeyword(p.lineId, p.start, p.end, ConfidenceLevel::high, false, false));
    return lane;
}

// Lines 1…n without suffix or scene, the script of the editor; their ids by number.
inline QHash<qint64, QUuid> numberedScript(EditorState& editor, qint64 n, const QString& character)
{
    QList<DialogueKeyword> lines;
    QHash<qint64, QUuid> ids;
    for (qint64 i = 1; i <= n; ++i) {
        lines.append(line(i, character));
        ids.insert(i, lines.last().id);
    }
    setScript(editor, lines);
    return ids;
}

// The placements (number, start, end) of a numbered script as the editor's whole lane.
struct NumberedPlacement {
    qint64 number = 0;
    double start = 0;
    double end = 0;
};
inline void place(EditorState& editor, const QHash<qint64, QUuid>& ids, const QList<NumberedPlacement>& placed)
{
    QList<Placement> placements;
    for (const NumberedPlacement& p : placed)
        placements.append({ids.value(p.number), p.start, p.end});
    editor.setKeywords(blocks(placements));
}

// The first block in lane order whose start lies strictly within the tolerance of t.
inline std::optional<EditorKeyword> blockAt(const EditorState& editor, double t, double tolerance = 0.05)
{
    for (const EditorKeyword& block : editor.keywords()) {
        if (std::abs(block.startSeconds - t) < tolerance)
            return block;
    }
    return std::nullopt;
}

inline std::optional<DialogueKeyword> lineOf(const EditorState& editor, const std::optional<EditorKeyword>& block)
{
    if (!block)
        return std::nullopt;
    return block->keyword(editor.appState());
}

// The script line of the block starting at t (within 0.05 s).
inline std::optional<DialogueKeyword> lineAt(const EditorState& editor, double t)
{
    return lineOf(editor, blockAt(editor, t));
}

// The line of the first block in lane order whose start lies strictly between a and b.
inline std::optional<DialogueKeyword> insertedBetween(const EditorState& editor, double a, double b)
{
    for (const EditorKeyword& block : editor.keywords()) {
        if (a < block.startSeconds && block.startSeconds < b)
            return block.keyword(editor.appState());
    }
    return std::nullopt;
}

inline QString displayOrNil(const std::optional<DialogueKeyword>& line)
{
    return line ? line->displayNumber() : QStringLiteral("nil");
}

// The display number as an optional text prints: Optional("009"), or nil.
inline QString described(const std::optional<DialogueKeyword>& line)
{
    return line ? ValueFormatter::format(std::optional<QString>(line->displayNumber())) : QStringLiteral("nil");
}

// The number of script lines, -1 without an application state.
inline qsizetype lineCount(const EditorState& editor)
{
    const AppState* app = editor.appState();
    return app ? app->keywords().size() : -1;
}

// The lane sorted by start (stable), each block as [start, end] rounded to the millisecond.
inline QList<QList<double>> spans(const QList<EditorKeyword>& lane)
{
    QList<QList<double>> out;
    for (const EditorKeyword& block : MiniTimelineInteractionTests::byStart(lane))
        out.append({std::round(block.startSeconds * 1000) / 1000, std::round(block.endSeconds * 1000) / 1000});
    return out;
}
inline QList<QList<double>> spans(const EditorState& editor)
{
    return spans(editor.keywords());
}
inline QString spanText(const QList<QList<double>>& s)
{
    return ValueFormatter::format(s);
}

}

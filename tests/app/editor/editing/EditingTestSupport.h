#pragma once
// An editor on two clips of different takes with a script of eight lines (scene "5"), an undo
// manager that makes one step per registration group, and a test clock for the debounced save.
#include "../EditorTestSupport.h"
#include "core/UndoManager.h"
#include "editor/EditorState.h"

#include <QMap>

namespace EditingTestSupport {

struct EditingFixture {
    AppState state;
    EditorState editor;
    UndoManager undo;
    EditorTestSupport::ManualTimerSource clock;
    QMap<int, QUuid> line; // script number -> line id

    explicit EditingFixture(int lineCount = 8, bool fps25 = true)
    {
        undo.setGroupsByEvent(false);
        state.setWindowUndoManager(&undo);
        editor.setTimerSource(&clock);
        editor.setSaveAction([] {});
        editor.setAppState(&state);
        editor.setVideoFrameRate(fps25 ? TimecodeFrameRate::fps25() : TimecodeFrameRate::fps24());
        SyncClipData a = EditorTestSupport::clipData(QStringLiteral("A"), 0, 2500);
        a.groupIndex = 0;
        a.groupLabel = QStringLiteral("5-1");
        a.sceneNumber = QStringLiteral("5");
        SyncClipData b = EditorTestSupport::clipData(QStringLiteral("B"), 5000, 2500);
        b.groupIndex = 1;
        b.groupLabel = QStringLiteral("5-2");
        b.sceneNumber = QStringLiteral("5");
        editor.setClips({a, b});
        QList<DialogueKeyword> lines;
        for (int n = 1; n <= lineCount; ++n) {
            DialogueKeyword k;
            k.number = n;
            k.character = QStringLiteral("ANNA");
            k.dialogue = QStringLiteral("Line %1").arg(n);
            k.sceneNumber = QStringLiteral("5");
            lines.append(k);
            line.insert(n, k.id);
        }
        state.setKeywords(lines);
        editor.loadClip(0);
    }

    EditorKeyword block(int number, double start, double end, bool gapFill = false) const
    {
        return EditorKeyword(line.value(number), start, end, ConfidenceLevel::high, false, gapFill);
    }

    // Sets lanes as a load would: nothing marked edited, no undo step.
    void load(const QList<EditorKeyword>& keywords, const QList<EditorState::ZusatztitelBlock>& titles = {},
              const QList<TimeRange>& ranges = {})
    {
        editor.isLoadingClip = true;
        editor.setKeywords(keywords);
        editor.setZusatztitel(titles);
        editor.setCrewTalkRanges(ranges);
        editor.isLoadingClip = false;
        editor.clipHasBeenEdited = false;
    }

    // "number@start-end" of every block in lane order.
    QStringList lane() const
    {
        QStringList out;
        for (const EditorKeyword& b : editor.keywords()) {
            const int number = line.key(b.keywordId, 0);
            out << QStringLiteral("%1@%2-%3").arg(number).arg(b.startSeconds).arg(b.endSeconds);
        }
        return out;
    }

    void markDone()
    {
        const SyncClipData& clip = editor.clips()[editor.currentClipIndex()];
        state.setCompletedClipGroups({QStringLiteral("%1-%2").arg(clip.groupIndex).arg(clip.groupLabel)});
    }
};

}

#pragma once
// A keywords pane on a window of its own over an editor with two clips of scene "5" (10 s each
// at 25 fps), a script of eight lines spoken by MAYA and an undo manager that makes one step per
// registration group; the pane is 1008 points wide, so the viewport is 1000 and the fit scale
// 100 points per second.
#include "../../editor/editing/EditingTestSupport.h"
#include "views/timeline/MiniTimelineEditor.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace TimelinePaneSupport {

struct PaneFixture : EditingTestSupport::EditingFixture {
    QWidget window;
    MiniTimelineEditor* pane = nullptr;

    explicit PaneFixture(bool show = true) : EditingFixture(8, true)
    {
        QList<DialogueKeyword> lines = state.keywords();
        for (DialogueKeyword& k : lines)
            k.character = QStringLiteral("MAYA");
        state.setKeywords(lines);
        SyncClipData a = editor.clips()[0];
        SyncClipData b = editor.clips()[1];
        a.clipDuration = 250;
        b.clipDuration = 250;
        editor.setClips({a, b});
        editor.loadClip(0);
        // The pane loads nothing on its own: the session counts as not loaded.
        editor.loadedSessionGeneration = state.sessionLoadGeneration();
        window.resize(1008, 600);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        pane = new MiniTimelineEditor(state, editor, &window);
        layout->addWidget(pane);
        if (show) {
            window.show();
            settle();
        }
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    double pps() const { return pane->pixelsPerSecond(); }
};

}

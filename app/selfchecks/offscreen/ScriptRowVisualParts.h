#pragma once
// What the scenarios of the script row harness share: the fixture lines, the hosted row list,
// the offscreen window and the print helpers; and the delete-button scenario.
#include "model/keywords/DialogueKeyword.h"
#include "selfchecks/offscreen/OffscreenKit.h"
#include "selfchecks/offscreen/RowPixelScans.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class EditorFocus;
class ScriptDocumentStore;

namespace ScriptRowVisualHarness::Parts {

inline QString tag() { return QStringLiteral("[RowVisual]"); }
void say(const QString& line);

// ANNA, BERND, CLARA, ANNA, DORA, BERND.
const QStringList& castOrder();
// One line of scene "12" per cast entry: number n, dialogue "Kurze Zeile n.".
QList<DialogueKeyword> makeKeywords();

// One block editor row per line of the store, on the window background, framed to a width.
class RowList : public QWidget {
public:
    RowList(ScriptDocumentStore& store, int width, QWidget* parent = nullptr);
    ~RowList() override;

private:
    EditorFocus* m_focus;
};
RowList* rowList(ScriptDocumentStore& store, int width);

// The frame of this harness, speaking with its tag.
OffscreenKit& kit();
// Writes the picture and says so (the line comes even when the write failed).
void writePicture(const Bitmap& bitmap, const QString& path);
// The colour just inside the picture's top-left corner.
RowPixelScans::Sample backdropOf(const Bitmap& bitmap);

bool measureDeleteButtonPlacement(const QString& outputDir);

}

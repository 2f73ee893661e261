#pragma once
// What the scenarios of the popup clamp harness share: the check lines, the fixture editor and
// lines, the offscreen window, and the two zoomed-timeline scenarios.
#include "editor/EditorState.h"
#include "model/AppState.h"
#include "model/keywords/DialogueKeyword.h"
#include "selfchecks/offscreen/OffscreenKit.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class MiniTimelineZusatztitelLabelPicker;
class QWidget;

namespace MiniTimelinePopupClampHarness::Parts {

// Application states outlive the scenarios that made them (the editors hold them weakly).
using Retained = std::vector<std::unique_ptr<AppState>>;

inline QString tag() { return QStringLiteral("[PopupClamp]"); }
// The frame of this harness, speaking with its tag.
OffscreenKit& kit();
void say(const QString& line);
// Lays out what waits for a layout and draws what waits for drawing.
void layoutAndDisplay(const OffscreenWindow& window);
// The bounds of the window's content, in its own coordinates.
QRectF contentBounds(const OffscreenWindow& window);
// The check line of every offscreen harness; returns the condition.
bool assertThat(bool condition, const QString& label);
// Equal rectangles; the label gets " [expected E, got A]".
bool assertEqual(const QRectF& actual, const QRectF& expected, const QString& label);
// |actual − expected| below the tolerance; the label gets " [expected E, got A]".
bool assertClose(double actual, double expected, double tolerance, const QString& label);
// One line per widget down to maxDepth: class, frame, orientation and frame in the window.
void dumpTree(QWidget* view, const QString& name, int depth, int maxDepth);

// An editor on one 20-second clip "A001C001_TEST" at 24 fps, its application state retained.
std::unique_ptr<EditorState> makeEditor(Retained& retained);
// Titles "001V Take" … from second i to i + 1.
QList<EditorState::ZusatztitelBlock> titleBlocks(int count);
// Lines 1 … count of scene "1", spoken by CHAR1, CHAR2, CHAR3, CHAR0, CHAR1, …
QList<DialogueKeyword> makeKeywords(int count);
void placePicker(MiniTimelineZusatztitelLabelPicker* picker, const QPointF& desiredCenter, const QRectF& bounds);

bool zoomedContainerStability(Retained& retained);
bool zoomedInsideScrollViewStability(Retained& retained);

}

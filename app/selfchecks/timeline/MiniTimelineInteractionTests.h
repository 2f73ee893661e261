#pragma once
// The self-check of the timeline editor's gestures (--run-minitimeline-interaction-test): each
// section builds fresh editors, performs what a gesture performs on the editor model and checks
// lanes, selection and playback. The runner, the fixtures and the check functions live here; the
// sections are spread over the theme files of this folder.
#include "editor/EditorState.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace MiniTimelineInteractionTests {

// Runs every section in its fixed order, then the additional-title export parity check, and
// prints the summary; true when no check failed.
bool runAll();

// A fresh application state and editor at 24 fps with the one test clip "A001C001_TEST" of that
// many frames loaded (unslated, or slated to the scene). Both live until the next run starts:
// the editor holds its application state weakly. No undo manager is installed.
EditorState& makeEditor(qint64 durationFrames);
EditorState& makeSceneEditor(const QString& sceneNumber, qint64 durationFrames);

// "  ✓ label", or "  ✗ FAILED: label" and the label recorded.
void check(bool condition, const QString& label);
// Exact text comparison; the label is extended by " [expected E, got A]".
void assertEqual(const QString& actual, const QString& expected, const QString& label);
// |actual - expected| < tolerance; the label is extended the same way, numbers in number() form.
void assertClose(double actual, double expected, const QString& label, double tolerance = 0.001);
// A failure without a condition.
void fail(const QString& label);
// A check whose prerequisite is missing: "  ✗ NOT RUN: label", recorded as a failure.
void notRun(const QString& label);
// An empty line, then the heading as given.
void heading(const QString& text);
// 4.0, 0.5, -1.0: the shortest decimal that reads back the same, always with a fractional part.
QString number(double value);

// Stable sorts by start (equal starts keep their lane order).
QList<EditorKeyword> byStart(QList<EditorKeyword> lane);
QList<EditorState::ZusatztitelBlock> byStart(QList<EditorState::ZusatztitelBlock> lane);

// The labels recorded as failed so far in this run, in order.
const QStringList& failures();

// The sections, in run order.
void runPlaybackHoldTests();
void runKeywordAsTitleTests();
void runPositionalZusatztitelSuggestionTests();
void runDragIntoFullyPlacedGapTests();
void runTitleSelectionTests();
void runNegativeControls();
void runTitleCopyPasteTests();
void runCrossLaneSelectionTests();
void runTitleClickSelectionTests();
void runTitlePasteLengthTests();
void runPastedTitleDeselectTests();
void runZtConversionSceneTests();
void runCrossPanelSelectionTests();
void runCrewTalkSelectionTests();
void runDiscardGapFillTests();
void runKeywordPaletteSceneGroupingTests();
void runDeleteTitleExtendingPreviousTests();
void runDeleteKeywordExtendingPreviousTests();
void runSplitBlockAtPlayheadTests();
void runKeywordReplacePickerTests();
void runKeywordReplacePickerFollowUpTests();
void runKeywordReplacePickerArrowTests();
void runDragGapNumberingTests();
void runMagneticRippleTests();
void runDragGapEdgeCaseTests();
void runSplitGapNumberingTests();
void runPasteUndoCheckpointTests();
void runTrimShortcutAndSelectionTests();
void runFlushCutCounterCheckTests();
void runPickupRepeatTests();
void runAdjacentBlockNumberingTests();

// The runner with its sections and final check replaced, for the runner's own tests: the same
// header, summary and result as runAll().
bool runSections(const QList<std::function<void()>>& sections, const std::function<bool()>& parityCheck);

}

#pragma once
// What the sections of the cross-fix review share: the check line and its failure list, the
// fixture line builder, the scene-contiguity test and the one-line block listing.
#include "model/keywords/DialogueKeyword.h"

#include <QMap>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class EditorState;
class OffscreenKit;
class SessionManager;

namespace AdversarialReview {

// The run's kit: its check line ("  PASS — text" / "  FAIL — text") keeps the failure list, its
// snapshots are silent.
OffscreenKit& kit();
// Prints the check line; a failed text joins the run's failure list.
bool check(bool condition, const QString& text);
// A diagnostic line, four blanks before it; never a check.
void note(const QString& text);
// The failed texts of the run so far, in the order they failed.
const QStringList& failures();
void clearFailures();

// A selected fixture line: character "CH<n>", dialogue "Line <n> scene <key|nil>", no
// provenance, no override.
DialogueKeyword kw(qint64 number, const std::optional<QString>& scene, const QString& suffix = QString(),
                   bool manual = false);

// Whether every scene key's lines form one unbroken run (lines without a scene share a key of
// their own); an empty list is contiguous.
bool isSceneContiguous(const QList<DialogueKeyword>& lines);

// The editor's blocks by start time (stable), "#<n>[<start>-<end>]" joined by a blank; n is the
// line number of the block's line in the map, -1 when its line is not there.
QString describe(const EditorState& editor, const QMap<int, QUuid>& numbers);

// Fix 1: scene merging.
void fix1_nonAdjacentMergeThroughApply();
void fix1_chainedClassicMergeLeavesStaleSelectedScene();
void fix1_blockEditorMergeDoesNotSurviveReparse();
void fix1_legacyInconsistentKeys();
void fix1_classicMergeAcrossUnassignedLine();
// Fix 3: merged-scene matching.
void fix3_oldFilterLostMergedScenes_newKeepsThem();
void fix3_restrictWithOverlappingKeysIsOrderDependent();
void fix3_nonAdjacentMergedKeyOnFootageGate();
// Fix 4: Cmd-G and Cmd-drag numbering.
void fix4_sameGeometryDifferentAnswer();
void fix4_jumpToEdgeThenCmdGDeletesTheBlock();
void fix4_dragBetweenConsecutiveNumbersVsCmdG();
void fix4_cmdGAtStartOfMiddleBlockWithGap();
// Fix 2: edit, switch and undo with the keywords page rendered.
void fix2_editThenSwitchThenUndo(const QString& outputDir, SessionManager& sessions);

}

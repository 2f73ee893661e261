#pragma once
// What the sections of the clip-group dissolve self-check share: the report, the camera records
// and editor fixtures of the two takes, the readers of the stored edits, one mouse drag through
// the drag engine and the readers of an exported document.
#include "editor/EditorState.h"
#include "editor/drag/DragEngineRecords.h"
#include "model/ClipGroup.h"
#include "selfchecks/HarnessReport.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <utility>

namespace ClipGroupDissolveTests::detail {

// An editor and the application state it holds weakly; both live until the process ends.
struct Fixture {
    EditorState& editor;
    AppState& app;
};

// ---- Report --------------------------------------------------------------------------------
HarnessReport& report();
bool check(bool condition, const QString& message);
// "message [got G, want W]", holding when |got − want| < 0.001.
bool checkClose(double got, double wanted, const QString& message);
void fail(const QString& message);
void section(const QString& title);
// The shortest decimal text that reads back as the same double, with a digit after the point.
QString number(double value);
// ["a", "b"]
QString listText(const QStringList& items);
QString idListText(const QList<QUuid>& ids);

// ---- The three-angle take "13-1-2" and the solo take "13-2-1" ------------------------------
const EventClipInfo& infoCamA();
const EventClipInfo& infoCamB();
const EventClipInfo& infoMC();
Fixture makeEditor();
SyncClipData clipData(const QString& name, int groupIndex, const QString& groupLabel);

// ---- The uneven take "13-1-4" ----------------------------------------------------------------
const EventClipInfo& infoUnevenA();
const EventClipInfo& infoUnevenB();
const EventClipInfo& infoUnevenMC();
ExactTime camADuration(); // 1478/24 s
ExactTime camBDuration(); // 2175/24 s
// The four script lines of the uneven take, the same for the whole run (n = 1…4).
QUuid k(int n);
Fixture makeUnevenEditor();
void seedUnevenAutoMatch(AppState& app);

// ---- Blocks and the stored edits -----------------------------------------------------------
// A block with a fresh id; "hand" blocks are high confidence and user-corrected.
EditorKeyword block(const QUuid& keywordId, double start, double end, ConfidenceLevel confidence = ConfidenceLevel::high,
                    bool corrected = false);
EditorKeyword handBlock(const QUuid& keywordId, double start, double end);
EditorKeyword autoBlock(const QUuid& keywordId, double start, double end);
void store(AppState& app, const QString& clipName, const ClipTimelineEdits& edits);
std::optional<ClipTimelineEdits> stored(const AppState& app, const QString& clipName);
// Keyword ids of the clip's stored blocks in start order (stable), none without an entry.
QList<QUuid> storedIDs(const AppState& app, const QString& clipName);
QList<double> storedStarts(const AppState& app, const QString& clipName);
std::optional<std::pair<double, double>> storedSpan(const AppState& app, const QString& clipName, const QUuid& keywordId);
QList<QUuid> loadedIDs(const EditorState& editor);

// ---- Gestures -------------------------------------------------------------------------------
// One complete mouse drag of the current clip's lanes through the drag engine, applied as the
// timeline applies a released drag.
void performDrag(EditorState& editor, const DragEngineKind& kind, double deltaSec);

// ---- Exported documents ---------------------------------------------------------------------
struct ExportedMarker {
    QString value;
    ExactTime start; // relative to the clip's start
    ExactTime duration;
};
// The sorted keyword values of the first asset-clip of that name in the first event.
std::optional<QStringList> exportedValues(const QString& xml, const QString& clipName);
std::optional<QList<ExportedMarker>> exportedMarkers(const QString& xml, const QString& clipName);

// ---- Sections -------------------------------------------------------------------------------
void runDisplayTests();
void runNavigationTests();
void runExportScopeTests();
void runProgressAndDoneTests();
void runCrossAngleSyncTests();
void runFullPayloadSyncTests();
void runDissolvedIndependenceTests();
void runLegacyHealTests();
void runNoGeometryTests();
void runExportParityTests();
void runUnevenSpanSyncTests();
void runUnevenExportTests();
void runManualWorkRecognitionTests();
void runFieldSessionReproTests();

}

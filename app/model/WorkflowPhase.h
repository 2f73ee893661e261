#pragma once
// The five phases of the workflow, stored as integers in sessions.
#include <QList>
#include <QString>
#include <optional>

enum class WorkflowPhase { autoSequence = 0, transcribe = 1, scriptParsing = 2, matchCaptions = 3, keywords = 4 };

namespace WorkflowPhases {
// All phases in order.
const QList<WorkflowPhase>& allCases();
// 0...4 give a phase; any other integer gives none.
std::optional<WorkflowPhase> fromRawValue(qint64 raw);
inline int rawValue(WorkflowPhase phase) { return static_cast<int>(phase); }
// Tab title: "1. Transcribe" (phases 0 and 1), "2. Script", "3. Matching", "4. Keywords".
QString title(WorkflowPhase phase);
// Symbol name: "film.stack", "waveform", "doc.text", "arrow.left.arrow.right", "timeline.selection".
QString icon(WorkflowPhase phase);
}

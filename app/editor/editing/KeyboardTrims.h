#pragma once
// Trimming block edges to the playhead from the keyboard. Each trim is a drag of the drag engine
// from the edge to the playhead, committed with snapping off: the same lanes a mouse drag of that
// distance gives, one undo step.
#include "editor/EditorState.h"
#include "editor/drag/DragEngineRecords.h"

#include <optional>

namespace KeyboardTrims {

// A plain trim of an edge becomes a roll when another block meets it within this distance.
inline constexpr double flushTolerance = 0.5;

enum class DirectionalTrimEdge { start, end };
struct ResolvedTrim {
    DragEngineKind kind;
    double anchorTime = 0;
};

std::optional<double> edgeTime(const EditorState& editor, const TimelineEdgeKind& edge);
void selectEdge(EditorState& editor, const TimelineEdgeKind& edge);
std::optional<ResolvedTrim> resolveTrim(const EditorState& editor, const TimelineEdgeKind& edge);
std::optional<TimelineEdgeKind> nearestEdgeToPlayhead(const EditorState& editor);
std::optional<EditorKeyword> targetKeywordForDirectionalTrim(const EditorState& editor, DirectionalTrimEdge edge);
void commitTrim(EditorState& editor, const TimelineEdgeKind& edge);
void commitTrim(EditorState& editor, const DragEngineKind& kind, double anchorTime);

void trimNearestEdgeToPlayhead(EditorState& editor);
void trimStartToPlayhead(EditorState& editor);
void trimEndToPlayhead(EditorState& editor);
void rippleTrimStartToPlayhead(EditorState& editor);
void rippleTrimEndToPlayhead(EditorState& editor);

}

/*
 * Lists the workflow phases in order, turns stored integers back into phases, and gives each phase
 * its tab title and symbol name.
 */
#include "model/WorkflowPhase.h"

namespace WorkflowPhases {

const QList<WorkflowPhase>& allCases()
{
    static const QList<WorkflowPhase> cases = {WorkflowPhase::autoSequence, WorkflowPhase::transcribe,
                                               WorkflowPhase::scriptParsing, WorkflowPhase::matchCaptions,
                                               WorkflowPhase::keywords};
    return cases;
}

std::optional<WorkflowPhase> fromRawValue(qint64 raw)
{
    // The bounds follow the enum's explicit values 0 to 4; e.g. 5 or -1 give std::nullopt. A new
    // phase needs this range widened, or its stored integer is rejected.
    if (raw < 0 || raw > 4)
        return std::nullopt;
    // The cast is valid because every integer from 0 to 4 is an enumerator value.
    return static_cast<WorkflowPhase>(raw);
}

QString title(WorkflowPhase phase)
{
    switch (phase) {
    case WorkflowPhase::autoSequence:
    case WorkflowPhase::transcribe: return QStringLiteral("1. Transcribe");
    case WorkflowPhase::scriptParsing: return QStringLiteral("2. Script");
    case WorkflowPhase::matchCaptions: return QStringLiteral("3. Matching");
    case WorkflowPhase::keywords: return QStringLiteral("4. Keywords");
    }
    // Reached only for an out-of-range phase; gives an empty title.
    return {};
}

QString icon(WorkflowPhase phase)
{
    switch (phase) {
    case WorkflowPhase::autoSequence: return QStringLiteral("film.stack");
    case WorkflowPhase::transcribe: return QStringLiteral("waveform");
    case WorkflowPhase::scriptParsing: return QStringLiteral("doc.text");
    case WorkflowPhase::matchCaptions: return QStringLiteral("arrow.left.arrow.right");
    case WorkflowPhase::keywords: return QStringLiteral("timeline.selection");
    }
    // Likewise gives an empty symbol name for an out-of-range phase.
    return {};
}

}

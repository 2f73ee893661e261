/*
 * Wraps DragEngineHarness so tests can write lanes as start–end pairs and read results back the
 * same way. lane and titles build blocks in the order given, and session forwards to makeSession
 * with test defaults. The spans overloads turn blocks, ranges or an optional lane back into pairs,
 * which near compares edge by edge and operator<< prints when an expectation fails.
 */
#pragma once
// Lanes and sessions for the drag-engine tests, written as start–end pairs.
#include "editor/drag/DragEngineRecords.h"
#include "selfchecks/editor/DragEngineHarness.h"

#include <QList>
#include <algorithm>
#include <utility>

namespace DragTest {

using Span = std::pair<double, double>;
using Spans = QList<Span>;

// One keyword per pair, in the order given, so indexes into the returned list match the spans
// written in the test.
inline QList<EditorKeyword> lane(const Spans& spans)
{
    QList<EditorKeyword> out;
    for (const auto& [start, end] : spans)
        out.append(DragEngineHarness::kw(start, end));
    return out;
}

// Every title gets the same name "T"; only the spans differ.
inline QList<ZusatztitelBlockData> titles(const Spans& spans)
{
    QList<ZusatztitelBlockData> out;
    for (const auto& [start, end] : spans)
        out.append(DragEngineHarness::title(QStringLiteral("T"), start, end));
    return out;
}

// No snap targets, radius 0.25 s, no selection.
inline DragSession session(const DragEngineKind& kind, const QList<EditorKeyword>& keywords, double clip = 120,
                           double fps = 24, const QList<TimeRange>& crew = {},
                           const QList<ZusatztitelBlockData>& zt = {})
{
    // makeSession takes the Discard ranges and titles before clip and fps, the reverse of this
    // wrapper's order.
    return DragEngineHarness::makeSession(kind, keywords, crew, zt, clip, fps);
}

// Sorted by start, unrounded.
template <typename Block>
Spans spans(const QList<Block>& blocks)
{
    // A copy is sorted, so a result whose blocks were reordered still matches; stable_sort keeps
    // blocks with equal starts in lane order.
    QList<Block> sorted = blocks;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Block& a, const Block& b) { return a.startSeconds < b.startSeconds; });
    Spans out;
    for (const Block& b : sorted)
        out.append({b.startSeconds, b.endSeconds});
    return out;
}

// Ranges keep their given order, unlike blocks.
inline Spans spans(const QList<TimeRange>& ranges)
{
    Spans out;
    for (const TimeRange& r : ranges)
        out.append({r.start, r.end});
    return out;
}

template <typename Block>
Spans spans(const std::optional<QList<Block>>& blocks)
{
    // An absent lane becomes the single pair {-1, -1}, which no expected list here contains, so
    // near fails and the message shows it.
    return blocks ? spans(*blocks) : Spans {{-1, -1}};
}

// Equal within 1e-9 per edge.
inline bool near(const Spans& a, const Spans& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].first - b[i].first) > 1e-9 || std::abs(a[i].second - b[i].second) > 1e-9)
            return false;
    }
    return true;
}

}

// Prints a span list in a failed expectation.
inline std::ostream& operator<<(std::ostream& os, const DragTest::Spans& spans)
{
    os << '[';
    for (const auto& [start, end] : spans)
        os << '[' << start << ", " << end << ']';
    return os << ']';
}

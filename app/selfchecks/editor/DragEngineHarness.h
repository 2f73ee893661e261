#pragma once
// Shared fixtures of the drag-engine self-check: blocks, sessions, span lists and the output
// helpers of its sections. The sections themselves are split by theme over several files.
#include "editor/drag/DragEngineRecords.h"
#include "selfchecks/HarnessReport.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace DragEngineHarness {

using Spans = QList<QList<double>>;

// A keyword block with fresh ids, confidence high and both flags false.
EditorKeyword kw(double start, double end);
ZusatztitelBlockData title(const QString& label, double start, double end);

DragSession makeSession(const DragEngineKind& kind, const QList<EditorKeyword>& keywords,
                        const QList<TimeRange>& crew, const QList<ZusatztitelBlockData>& zt, double clipDuration,
                        double fps, const QList<double>& targets = {}, double radius = 0.25,
                        const QSet<QUuid>& group = {});

// [start, end] pairs sorted by start (equal starts keep their order), rounded to 0.001.
Spans spans(const std::optional<QList<EditorKeyword>>& lane);
Spans ztSpans(const std::optional<QList<ZusatztitelBlockData>>& lane);
// The same for titles, unrounded.
Spans ztSpansExact(const std::optional<QList<ZusatztitelBlockData>>& lane);

// The standard list form: [[13.0, 18.0], [21.0, 23.0]].
QString text(const Spans& spans);
QString text(const QList<double>& values);
QString text(double value);
QString text(std::optional<double> value);
// The close of a "(got " label: the list form and ")".
QString got(const Spans& spans);

// The first block with an id in a lane, if any.
std::optional<EditorKeyword> find(const std::optional<QList<EditorKeyword>>& lane, const QUuid& id);

// Two lanes with the same blocks by id and exactly the same times (other fields not compared).
bool identical(const std::optional<QList<EditorKeyword>>& a, const std::optional<QList<EditorKeyword>>& b);

// A test header: the first is printed as it is, every later one after an empty line.
void header(const QString& text, bool first = false);
// A sub-header "  · text" after an empty line.
void subHeader(const QString& text);

// The sections, in run order.
void runBasicContractTests(HarnessReport& r);           // Tests 1 to 8
void runNeighbourTests(HarnessReport& r);               // Tests 9 and 10
void runMagneticRippleTests(HarnessReport& r);          // Test 11
void runSelectionMoveTests(HarnessReport& r);
void runSelectionMoveCounterCheckTests(HarnessReport& r);
void runRippleTrimStartCounterCheckTests(HarnessReport& r); // Test 12

}

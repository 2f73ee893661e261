/*
 * Builds the shared fixtures of the drag-engine self-check: keyword and title blocks, drag
 * sessions that wrap a lane snapshot together with snap settings, and comparable forms of an
 * engine result. spanList turns an optional lane into [start, end] pairs sorted by start, either
 * rounded to thousandths or exact. The text overloads all hand off to ValueFormatter, so every
 * check message prints lists the same way. find and identical look blocks up by id, and header and
 * subHeader print section titles to stdout.
 */
#include "selfchecks/editor/DragEngineHarness.h"

#include "core/Log.h"
#include "core/ValueFormatter.h"

#include <algorithm>
#include <cmath>

namespace DragEngineHarness {

namespace {

// Rounds to 0.001 so that floating noise in engine results, for example 20.9999999 becoming 21.0,
// still compares equal to the literal spans written in the checks.
double thousandths(double x)
{
    return std::round(x * 1000.0) / 1000.0;
}

template <typename Block>
Spans spanList(const std::optional<QList<Block>>& lane, bool rounded)
{
    // An empty optional gives an empty span list; the copy is sorted, and the caller's lane is
    // never reordered.
    QList<Block> sorted = lane.value_or(QList<Block>());
    // A stable sort keeps blocks with equal starts in their input order, so the output is
    // deterministic even then.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Block& a, const Block& b) { return a.startSeconds < b.startSeconds; });
    Spans out;
    out.reserve(sorted.size());
    for (const Block& b : sorted) {
        if (rounded)
            out.append({thousandths(b.startSeconds), thousandths(b.endSeconds)});
        else
            out.append({b.startSeconds, b.endSeconds});
    }
    return out;
}

}

// Each call draws a new random QUuid, so two blocks with equal times still differ by id, and the
// checks find blocks by those ids.
EditorKeyword kw(double start, double end)
{
    return EditorKeyword(QUuid::createUuid(), start, end, ConfidenceLevel::high);
}

// Only the label and the two times are set; every other field keeps what the default constructor
// gives it.
ZusatztitelBlockData title(const QString& label, double start, double end)
{
    ZusatztitelBlockData t;
    t.label = label;
    t.startSeconds = start;
    t.endSeconds = end;
    return t;
}

// Copies each argument into the snapshot or into the snap and selection fields of the session;
// nothing else of the session is set.
DragSession makeSession(const DragEngineKind& kind, const QList<EditorKeyword>& keywords,
                        const QList<TimeRange>& crew, const QList<ZusatztitelBlockData>& zt, double clipDuration,
                        double fps, const QList<double>& targets, double radius, const QSet<QUuid>& group)
{
    DragSession session;
    session.kind = kind;
    session.snapshot.keywords = keywords;
    session.snapshot.crewTalk = crew;
    session.snapshot.zusatztitel = zt;
    session.snapshot.clipDuration = clipDuration;
    session.snapshot.fps = fps;
    session.snapTargets = targets;
    session.snapRadiusSec = radius;
    session.selectionGroupIds = group;
    return session;
}

Spans spans(const std::optional<QList<EditorKeyword>>& lane)
{
    return spanList(lane, true);
}

Spans ztSpans(const std::optional<QList<ZusatztitelBlockData>>& lane)
{
    return spanList(lane, true);
}

Spans ztSpansExact(const std::optional<QList<ZusatztitelBlockData>>& lane)
{
    return spanList(lane, false);
}

QString text(const Spans& spans)
{
    return ValueFormatter::format(spans);
}

QString text(const QList<double>& values)
{
    return ValueFormatter::format(values);
}

QString text(double value)
{
    return ValueFormatter::format(value);
}

QString text(std::optional<double> value)
{
    return ValueFormatter::format(value);
}

// Adds only the closing parenthesis; the caller's message already ends with "(got ".
QString got(const Spans& spans)
{
    return text(spans) + QLatin1Char(')');
}

// Returns a copy of the first match; an absent lane and an unknown id both give nullopt.
std::optional<EditorKeyword> find(const std::optional<QList<EditorKeyword>>& lane, const QUuid& id)
{
    if (!lane)
        return std::nullopt;
    for (const EditorKeyword& b : *lane) {
        if (b.id == id)
            return b;
    }
    return std::nullopt;
}

// Two absent lanes count as different. Both copies are sorted by the id's string form, which pairs
// blocks by id whatever their order. Ids and times are then compared with exact inequality, with
// no tolerance.
bool identical(const std::optional<QList<EditorKeyword>>& a, const std::optional<QList<EditorKeyword>>& b)
{
    if (!a || !b || a->size() != b->size())
        return false;
    const auto byIdText = [](const EditorKeyword& x, const EditorKeyword& y) {
        return x.id.toString() < y.id.toString();
    };
    QList<EditorKeyword> left = *a;
    QList<EditorKeyword> right = *b;
    std::stable_sort(left.begin(), left.end(), byIdText);
    std::stable_sort(right.begin(), right.end(), byIdText);
    for (qsizetype i = 0; i < left.size(); ++i) {
        if (left[i].id != right[i].id || left[i].startSeconds != right[i].startSeconds
            || left[i].endSeconds != right[i].endSeconds)
            return false;
    }
    return true;
}

// Only the first header skips the blank line, so the report does not open with an empty line.
void header(const QString& text, bool first)
{
    printStdout(first ? text : QStringLiteral("\n") + text);
}

void subHeader(const QString& text)
{
    printStdout(QStringLiteral("\n  · ") + text);
}

}

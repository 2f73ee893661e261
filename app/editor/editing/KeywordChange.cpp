#include "editor/editing/KeywordChange.h"

#include "editor/editing/EditGate.h"
#include "editor/editing/MatchBookkeeping.h"

using EditGate::EditTransaction;

namespace KeywordChange {

void changeKeyword(EditorState& editor, const QUuid& oldId, const DialogueKeyword& newKeyword)
{
    EditTransaction edit(editor);
    if (!edit.open())
        return;
    QList<EditorKeyword> lane = editor.keywords();
    qsizetype index = -1;
    for (qsizetype i = 0; i < lane.size(); ++i) {
        if (lane[i].id == oldId) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    const EditorKeyword old = lane[index];
    MatchBookkeeping::logCorrection(editor, QStringLiteral("change"), newKeyword.number, old.startSeconds,
                                    old.startSeconds);
    const EditorKeyword replacement(newKeyword.id, old.startSeconds, old.endSeconds, ConfidenceLevel::high, true, false);
    lane[index] = replacement;
    editor.setKeywords(lane);
    MatchBookkeeping::removeMatchesForDeletedBlocks(editor, {old});
    QSet<QUuid> selected = editor.selectedKeywordIds();
    if (selected.remove(oldId)) {
        selected.insert(replacement.id);
        editor.setSelectedKeywordIds(selected);
    }
    if (const std::optional<TimelineEdgeKind> edge = editor.selectedEdge(); edge && edge->id == oldId
        && (edge->kind == TimelineEdgeKind::Kind::keywordStart || edge->kind == TimelineEdgeKind::Kind::keywordEnd))
        editor.setSelectedEdge(TimelineEdgeKind {edge->kind, replacement.id});
    MatchBookkeeping::updateAppStateMatches(editor);
}

void replaceSelectedKeyword(EditorState& editor, int offset)
{
    const std::optional<QUuid> selected = editor.selectedKeywordId();
    if (!selected)
        return;
    const EditorKeyword* block = nullptr;
    for (const EditorKeyword& b : editor.keywords()) {
        if (b.id == *selected) {
            block = &b;
            break;
        }
    }
    if (!block)
        return;
    const std::optional<DialogueKeyword> line = block->keyword(editor.appState());
    if (!line)
        return;
    const QList<DialogueKeyword> lines = editor.allKeywords();
    qsizetype i = -1;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        if (lines[k].id == line->id) {
            i = k;
            break;
        }
    }
    if (i < 0)
        return;
    const qsizetype j = i + offset;
    if (j < 0 || j >= lines.size())
        return;
    changeKeyword(editor, *selected, lines[j]);
}

QList<DialogueKeyword> filterKeywords(const QList<DialogueKeyword>& lines, const QString& query)
{
    qsizetype from = 0;
    qsizetype to = query.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(query[from]))
        ++from;
    while (to > from && blank(query[to - 1]))
        --to;
    const QString q = query.mid(from, to - from).toLower();
    if (q.isEmpty())
        return lines;
    QList<DialogueKeyword> out;
    for (const DialogueKeyword& line : lines) {
        if (line.displayNumber().toLower().contains(q) || line.character.toLower().contains(q)
            || line.dialogue.toLower().contains(q))
            out.append(line);
    }
    return out;
}

std::optional<int> movedPickerHighlight(std::optional<int> row, int by, int count)
{
    if (count <= 0)
        return std::nullopt;
    if (!row)
        return by >= 1 ? 0 : count - 1;
    return ((*row + by) % count + count) % count;
}

}

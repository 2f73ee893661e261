#pragma once
// The rules of the split line sheet, apart from its widgets: user-perceived characters
// (grapheme clusters), the sentences of a dialogue with the offset after each, and the split
// points a typed comma list stands for. Offsets count grapheme clusters from the start.
#include <QList>
#include <QString>

namespace ScriptSplitPoints {

enum class SplitMode { bySentence, byPosition };
// "By Sentence", "By Character Position".
QString label(SplitMode mode);

struct Sentence {
    QString text;
    qsizetype splitOffset = 0; // where the whitespace after the sentence ends, or the text's end
    bool operator==(const Sentence&) const = default;
};

// The number of grapheme clusters.
qsizetype characterCount(const QString& text);
// The UTF-16 position of a grapheme offset; an offset past the end gives the end, below 0 the start.
qsizetype utf16Position(const QString& text, qsizetype characterOffset);
// Spaces, tabs and the other non-line-breaking white space removed from both ends.
QString trimHorizontal(const QString& text);

// Splits after ".", "!" or "?" followed by white space (line breaks included); the white space
// is dropped, pieces are trimmed of horizontal space, empty ones dropped. A text without such a
// break is one sentence, untrimmed.
QList<Sentence> splitIntoSentences(const QString& text);

// The points of a typed list: pieces between commas, trimmed, read by the whole-number rule;
// unreadable pieces are dropped. Position mode: 1 <= n < N in typed order, duplicates kept.
// Sentence mode: the offsets of the named sentences, ascending and distinct.
QList<qsizetype> calculateSplitPoints(const QString& dialogue, const QString& splitText, SplitMode mode);

// Position mode always; sentence mode only with more than one sentence.
bool canSplit(const QString& dialogue, SplitMode mode);

}

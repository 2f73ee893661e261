/*
 * Converts between user-perceived characters (grapheme clusters) and UTF-16 positions, cuts
 * dialogue into sentences and turns a typed comma list into split points. calculateSplitPoints
 * reads the list. In sentence mode it asks splitIntoSentences for the grapheme offset after each
 * sentence, which characterOffset derives from the regex match's UTF-16 end. The screen's
 * performSplit later maps those grapheme offsets back with utf16Position before cutting the
 * QString. All functions are stateless; each builds its own QTextBoundaryFinder.
 */
#include "scriptintake/ScriptSplitPoints.h"

#include "scriptintake/WholeNumber.h"

#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>

namespace ScriptSplitPoints {

namespace {

// Line breaks (LF, VT, FF, CR, NEL, line and paragraph separator) count as space for
// QChar::isSpace but are excluded here. Trimming therefore keeps a dialogue's line breaks.
bool isHorizontalSpace(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0085: case 0x2028: case 0x2029:
        return false;
    default:
        return c.isSpace();
    }
}

// The grapheme offset of a UTF-16 position that lies on a cluster boundary (or the count of
// clusters that begin before it).
qsizetype characterOffset(const QString& text, qsizetype position)
{
    // Each boundary the finder returns ends one cluster, so counting boundaries up to and
    // including the position counts the clusters before it. For "ab" and position 1, the
    // boundaries are 1 and 2, giving 1.
    if (position <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype at = finder.toNextBoundary();
    while (at != -1 && at <= position) {
        ++count;
        at = finder.toNextBoundary();
    }
    return count;
}

}

QString label(SplitMode mode)
{
    return mode == SplitMode::bySentence ? QStringLiteral("By Sentence") : QStringLiteral("By Character Position");
}

qsizetype characterCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    // toNextBoundary from the start yields the end of each cluster in turn. A base letter with a
    // combining accent ends only once and so counts as one character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// Walks cluster ends until offset clusters have been passed. For "abc", offset 2 gives 2, and
// offset 9 runs out of boundaries and gives 3, the text's size.
qsizetype utf16Position(const QString& text, qsizetype offset)
{
    if (offset <= 0 || text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype at = 0;
    while (count < offset) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return text.size();
        at = next;
        ++count;
    }
    return at;
}

QString trimHorizontal(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isHorizontalSpace(text.at(from)))
        ++from;
    while (to > from && isHorizontalSpace(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QList<Sentence> splitIntoSentences(const QString& text)
{
    // The lookbehind keeps the punctuation inside the sentence, while the white space is consumed
    // and lost.
    static const QRegularExpression breaks(QStringLiteral("(?<=[.!?])\\s+"));
    QList<Sentence> sentences;
    qsizetype end = 0;
    auto it = breaks.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // The offset stored is the grapheme position where the white space ends, i.e. where the
        // next sentence starts. For "Hi. Go!", "Hi." gets 4 and the final "Go!" gets the full
        // count, 7.
        const QString piece = trimHorizontal(text.mid(end, match.capturedStart() - end));
        if (!piece.isEmpty())
            sentences.append(Sentence{ piece, characterOffset(text, match.capturedEnd()) });
        end = match.capturedEnd();
    }
    const QString rest = trimHorizontal(text.mid(end));
    if (!rest.isEmpty())
        sentences.append(Sentence{ rest, characterCount(text) });
    if (sentences.isEmpty())
        sentences.append(Sentence{ text, characterCount(text) });
    return sentences;
}

QList<qsizetype> calculateSplitPoints(const QString& dialogue, const QString& splitText, SplitMode mode)
{
    QList<qint64> numbers;
    for (const QString& piece : splitText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const auto value = WholeNumber::parse(trimHorizontal(piece)))
            numbers.append(*value);
    }
    QList<qsizetype> points;
    if (mode == SplitMode::byPosition) {
        const qsizetype length = characterCount(dialogue);
        for (qint64 n : std::as_const(numbers)) {
            // A point must leave at least one character on each side. For "Hello" (5 characters),
            // the text "2, 9, 0" yields [2].
            if (n >= 1 && n < length)
                points.append(qsizetype(n));
        }
        return points;
    }
    const QList<Sentence> sentences = splitIntoSentences(dialogue);
    const QSet<qint64> chosen(numbers.begin(), numbers.end());
    // Sentence i, counted from 1, gives the offset after it. Naming the last sentence gives the
    // text's end, which produces no cut when the split is performed. For "Hi. Go!" the text "1"
    // yields [4].
    for (qsizetype i = 1; i <= sentences.size(); ++i) {
        if (chosen.contains(i))
            points.append(sentences.at(i - 1).splitOffset);
    }
    return points;
}

bool canSplit(const QString& dialogue, SplitMode mode)
{
    return mode == SplitMode::byPosition || splitIntoSentences(dialogue).size() > 1;
}

}

/*
 * Holds the word-set, normalisation and proximity rules that the evaluation uses to compare editor
 * titles, script lines and transcript captions. Text tests build word sets with spaceWords or
 * letterWords and count their overlap with sharedCount; looseTextMatch joins a containment check
 * to that overlap, and titleMatchesKeyword and bestKeywordId build on it. Every position test goes
 * through one absolute-difference helper, so windows are inclusive on both sides.
 */
#include "evaluation/EvaluationText.h"

#include <QRegularExpression>
#include <cstdlib>

namespace {

int64_t distance(int64_t a, int64_t b)
{
    return a > b ? a - b : b - a;
}

}

QSet<QString> EvaluationText::spaceWords(const QString& text)
{
    QSet<QString> words;
    // Only spaces split words, so punctuation stays attached and "home," and "home" count as
    // different words.
    const QStringList pieces = text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        if (piece.size() >= 4)
            words.insert(piece);
    }
    return words;
}

QSet<QString> EvaluationText::letterWords(const QString& text, int minLetters)
{
    QSet<QString> words;
    QString current;
    const QString lower = text.toLower();
    // Emits the collected word if it is long enough; it runs at each non-letter and once after the
    // loop, so a word at the very end is kept.
    auto flush = [&]() {
        if (current.size() >= minLetters)
            words.insert(current);
        current.clear();
    };
    for (const QChar c : lower) {
        if (c.isLetter())
            current.append(c);
        else
            flush();
    }
    flush();
    return words;
}

int EvaluationText::sharedCount(const QSet<QString>& a, const QSet<QString>& b)
{
    int count = 0;
    for (const QString& word : a) {
        if (b.contains(word))
            ++count;
    }
    return count;
}

QString EvaluationText::normKey(const QString& text)
{
    QStringList runs;
    QString current;
    // Any run of non-alphanumeric characters ends the current run and is dropped, so leading,
    // trailing or repeated separators never produce empty pieces or double spaces.
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            runs.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        runs.append(current);
    return runs.join(QLatin1Char(' '));
}

bool EvaluationText::looseTextMatch(const QString& reference, const QString& other)
{
    if (reference.contains(other) || other.contains(reference))
        return true;
    const QSet<QString> referenceWords = spaceWords(reference);
    const QSet<QString> otherWords = spaceWords(other);
    // Example: reference "we go home now" and other "home at last now" contain neither each other;
    // the reference's only space word is "home", so one shared word is needed and "home" supplies
    // it.
    const int needed = std::min<int>(2, static_cast<int>(referenceWords.size()));
    return sharedCount(referenceWords, otherWords) >= needed;
}

bool EvaluationText::titleMatchesKeyword(const QString& title, const QString& line)
{
    const QString t = title.toLower();
    const QString l = line.toLower();
    // An empty text must be refused here, since every string contains the empty string and the
    // containment test would pass.
    if (t.isEmpty() || l.isEmpty())
        return false;
    return looseTextMatch(t, l);
}

bool EvaluationText::titleTextMatches(const HumanTitle& title, const QString& lowerText)
{
    return looseTextMatch(title.text.toLower(), lowerText);
}

namespace {
const QRegularExpression& titlePrefixPattern()
{
    // Leading digits, whitespace, a run of capitals (Ä, Ö and Ü included) and whitespace; the
    // match is case-sensitive, so "012 Anna hello" keeps its prefix. Built once and shared by both
    // prefix helpers.
    static const QRegularExpression pattern(QStringLiteral("^\\d+\\s+[A-ZÄÖÜ]+\\s+"));
    return pattern;
}
}

QString EvaluationText::normalizedTitleText(const QString& text)
{
    const QRegularExpressionMatch match = titlePrefixPattern().match(text);
    if (!match.hasMatch())
        return text.toLower();
    return text.mid(match.capturedEnd()).toLower().trimmed();
}

QString EvaluationText::stripTitlePrefix(const QString& text)
{
    const QRegularExpressionMatch match = titlePrefixPattern().match(text);
    return (match.hasMatch() ? text.mid(match.capturedEnd()) : text).trimmed();
}

std::optional<QUuid> EvaluationText::bestKeywordId(const QString& titleText, const QList<DialogueKeyword>& lines)
{
    const QSet<QString> titleWords = spaceWords(titleText);
    std::optional<QUuid> best;
    int bestScore = -1;
    for (const DialogueKeyword& line : lines) {
        // Only lines passing the loose title test compete, ranked by shared space words; bestScore
        // starts at -1, so a passing line with zero shared words still wins when nothing better
        // follows.
        if (!titleMatchesKeyword(titleText, line.dialogue))
            continue;
        const int score = sharedCount(titleWords, spaceWords(line.dialogue));
        if (score > bestScore) {
            bestScore = score;
            best = line.id;
        }
    }
    return best;
}

std::optional<QString> EvaluationText::bestCaptionNear(int64_t position, const QString& text, int64_t window,
                                                       const QList<Caption>& captions)
{
    const QSet<QString> words = letterWords(text);
    if (words.isEmpty())
        return std::nullopt;
    std::optional<QString> best;
    // Starting at zero with a strict comparison means a caption needs at least one shared word to
    // be chosen, and an earlier caption keeps a tie.
    int bestCount = 0;
    for (const Caption& caption : captions) {
        if (distance(caption.startTime, position) > window)
            continue;
        const int count = sharedCount(letterWords(caption.text), words);
        if (count > bestCount) {
            bestCount = count;
            best = caption.text;
        }
    }
    return best;
}

bool EvaluationText::asrHasKeywordNear(int64_t position, const QString& text, int64_t window,
                                       const QList<Caption>& captions)
{
    const QSet<QString> words = letterWords(text);
    if (words.isEmpty())
        return false;
    // Two shared words are required, or one when the text has only one; "Where is Anna" gives
    // {"where", "anna"} and needs both.
    const int needed = std::min<int>(2, static_cast<int>(words.size()));
    for (const Caption& caption : captions) {
        if (distance(caption.startTime, position) > window)
            continue;
        if (sharedCount(letterWords(caption.text), words) >= needed)
            return true;
    }
    return false;
}

QString EvaluationText::cleanTab(const QString& text)
{
    QString cleaned = text;
    cleaned.replace(QLatin1Char('\t'), QLatin1Char(' '));
    cleaned.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return cleaned;
}

std::optional<HumanTitle> EvaluationText::firstTitleNear(const QList<HumanTitle>& titles, int64_t position,
                                                         int64_t tolerance)
{
    for (const HumanTitle& title : titles) {
        // Returns the first title inside the tolerance in list order, not the closest one.
        if (distance(title.offsetFrames, position) <= tolerance)
            return title;
    }
    return std::nullopt;
}

std::optional<HumanTitle> EvaluationText::nearestTitle(const QList<HumanTitle>& titles, int64_t position)
{
    std::optional<HumanTitle> best;
    for (const HumanTitle& title : titles) {
        // The first element seeds the search and later ones replace it only when strictly closer;
        // an empty list gives none.
        if (!best || distance(title.offsetFrames, position) < distance(best->offsetFrames, position))
            best = title;
    }
    return best;
}

std::optional<Caption> EvaluationText::nearestCaption(const QList<Caption>& captions, int64_t position)
{
    std::optional<Caption> best;
    for (const Caption& caption : captions) {
        if (!best || distance(caption.startTime, position) < distance(best->startTime, position))
            best = caption;
    }
    return best;
}

std::optional<int64_t> EvaluationText::nearestPosition(const QList<int64_t>& positions, int64_t position)
{
    std::optional<int64_t> best;
    for (const int64_t candidate : positions) {
        if (!best || distance(candidate, position) < distance(*best, position))
            best = candidate;
    }
    return best;
}

bool EvaluationText::matchNearAnyTitle(const MatchResult& result, const QList<HumanTitle>& titles, int64_t tolerance)
{
    for (const CaptionMatch& match : result.matches) {
        for (const HumanTitle& title : titles) {
            // True as soon as any matched caption starts within the tolerance of any title; a
            // result with no matches is never near.
            if (distance(match.caption.startTime, title.offsetFrames) <= tolerance)
                return true;
        }
    }
    return false;
}

/*
 * Validates variant suffixes by user-perceived characters, builds the hint and error texts, and
 * proposes the next unused suffix. validate() splits the trimmed text into graphemes and judges
 * each one by the Unicode category of its first code point. A letter followed by a combining mark
 * therefore counts as one letter. nextAvailable() and duplicateReason() do not validate; they only
 * compare or format.
 */
#include "model/keywords/KeywordSuffix.h"

#include "model/keywords/KeywordNumbering.h"

#include <QTextBoundaryFinder>

namespace KeywordSuffix {

namespace {

// The user-perceived characters of a text.
QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Each boundary ends one grapheme; the end > start test keeps empty spans out of the list.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

char32_t firstScalar(const QString& grapheme)
{
    if (grapheme.isEmpty())
        return 0;
    const QChar first = grapheme.at(0);
    // A surrogate pair is joined into one code point, so letters outside the Basic Multilingual
    // Plane are classified by their real category. An unpaired surrogate is classified as itself.
    if (first.isHighSurrogate() && grapheme.size() > 1 && grapheme.at(1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, grapheme.at(1));
    return first.unicode();
}

bool isLetter(const QString& grapheme)
{
    return QChar::isLetter(firstScalar(grapheme));
}

bool isNumber(const QString& grapheme)
{
    return QChar::isNumber(firstScalar(grapheme));
}

}

const QStringList& quickPicks()
{
    static const QStringList picks = {QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("B"),
                                      QStringLiteral("C"), QStringLiteral("D")};
    return picks;
}

const QString& rulesHint()
{
    static const QString hint = QStringLiteral("Starts with a letter, then letters or digits \u2014 up to ")
        + QString::number(maxLength)
        + QStringLiteral(" characters (e.g. \u201CV\u201D, \u201CVa\u201D, \u201CV2\u201D, \u201CALT1\u201D).");
    return hint;
}

Validation validate(const QString& raw)
{
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty())
        return Validation::invalid(QStringLiteral("Type a suffix, or use Remove Suffix to clear it."));
    const QStringList chars = graphemes(trimmed);
    // Length counts graphemes, not UTF-16 units: a letter with a combining accent uses one of the
    // four characters.
    if (chars.size() > maxLength)
        return Validation::invalid(QStringLiteral("At most %1 characters. ").arg(maxLength) + rulesHint());
    if (!isLetter(chars.first()))
        return Validation::invalid(QStringLiteral("Must start with a letter. ") + rulesHint());
    for (const QString& c : chars) {
        if (!isLetter(c) && !isNumber(c))
            return Validation::invalid(QStringLiteral("Letters and digits only. ") + rulesHint());
    }
    return Validation::valid(trimmed);
}

QString nextAvailable(const QSet<QString>& takenBy)
{
    QSet<QString> taken;
    for (const QString& s : takenBy)
        taken.insert(s.toLower());
    // The taken set was lower-cased above, so each lookup ignores case: a taken "v" rules out the
    // pick "V".
    for (const QString& pick : quickPicks()) {
        if (!taken.contains(pick.toLower()))
            return pick;
    }
    // Numbering starts at 2 because plain "V" is already the first quick pick; if V2 through V99
    // are all taken, the result is "V99" regardless.
    for (int n = 2; n <= 99; ++n) {
        const QString candidate = QStringLiteral("V%1").arg(n);
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
    return QStringLiteral("V99");
}

QString duplicateReason(qint64 number, const QString& suffix)
{
    // The label is padded the same way as line labels, so (7, "A") starts the message with "007A".
    return KeywordNumbering::label(number, suffix)
        + QStringLiteral(" already exists \u2014 that number already has a variant with this suffix. Pick a different one.");
}

}

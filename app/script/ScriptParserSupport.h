#pragma once
// Small text helpers shared by the ScriptParser source files (not used elsewhere).
#include "matching/TextSimilarity.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace ScriptParserSupport {

// A pattern with Unicode classes for \w \d \s (as the patterns are written for ICU). "(*ANY)"
// makes every Unicode line terminator end a line for "." and the multi-line anchors.
inline QRegularExpression regex(const QString& pattern, bool caseInsensitive = false, bool multiline = false)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (multiline)
        options |= QRegularExpression::MultilineOption;
    return QRegularExpression(QStringLiteral("(*ANY)") + pattern, options);
}

inline bool isSimpleText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x300 || c.unicode() == u'\r')
            return false;
    }
    return true;
}

// Number of user-perceived characters.
inline int characterCount(const QString& text)
{
    return TextSimilarity::characterCount(text);
}

// Code-unit offset after the first n user-perceived characters (the text's size when shorter).
inline qsizetype offsetOfCharacter(const QString& text, int n)
{
    if (n <= 0)
        return 0;
    if (isSimpleText(text))
        return std::min<qsizetype>(n, text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (count < n) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return text.size();
        if (next > 0)
            ++count;
        if (count == n)
            return next;
    }
    return text.size();
}

inline QString firstCharacters(const QString& text, int n) { return text.left(offsetOfCharacter(text, n)); }
inline QString dropCharacters(const QString& text, int n) { return text.mid(offsetOfCharacter(text, n)); }

inline char32_t firstScalar(const QString& text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

inline bool isLowercaseLetter(char32_t c) { return QChar::category(c) == QChar::Letter_Lowercase; }
inline bool isUppercaseLetter(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase;
}
// Letters and marks.
inline bool isLetterOrMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Calls f for every Unicode scalar of text until it returns false; returns false then.
template <typename F>
bool allScalars(const QString& text, F f)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!f(c))
            return false;
    }
    return true;
}

// Blanks and newlines (Swift's whitespacesAndNewlines).
inline QString trimWhiteSpace(const QString& text) { return text.trimmed(); }

// A bracketed list of double-quoted texts: ["A", "B"].
inline QString quotedList(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items)
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}

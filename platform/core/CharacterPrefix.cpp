/*
 * Counts and cuts text by grapheme clusters with QTextBoundaryFinder, so a letter with combining
 * marks counts as one character.
 */
#include "core/CharacterPrefix.h"

#include <QTextBoundaryFinder>

QString characterPrefix(const QString& text, int count)
{
    if (count <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype position = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        // A negative boundary means the text ended before count clusters, so all of it is
        // returned. With "e", a combining accent and "x", count 1 stops at position 2.
        if (next < 0)
            return text;
        position = next;
        ++seen;
    }
    return text.left(position);
}

int characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0 && finder.position() <= text.size()) {
        ++count;
        if (finder.position() == text.size())
            break;
    }
    return count;
}

/*
 * Moves two indexes inward past spaces and tabs and takes one substring, so text made only of
 * blanks gives an empty string.
 */
#include "core/TextTrimming.h"

namespace TextTrimming {

QString trimSpacesAndTabs(const QString& text)
{
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

}

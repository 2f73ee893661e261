/*
 * Reads a whole number by collecting its digits into a negative running value, checking each step
 * against the qint64 minimum, and negating at the end unless a leading minus was given. Any other
 * character, an empty digit run or an overflow yields no value.
 */
#include "scriptintake/WholeNumber.h"

#include <limits>

namespace WholeNumber {

std::optional<qint64> parse(const QString& text)
{
    qsizetype at = 0;
    bool negative = false;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))) {
        negative = text.at(0) == QLatin1Char('-');
        at = 1;
    }
    if (at >= text.size())
        return std::nullopt;
    // Accumulate as a negative value: its range reaches one further than the positive one.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Refuses a digit that would carry value * 10 - digit below the qint64 minimum.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // "+9223372036854775808" builds up exactly to the minimum, which has no positive counterpart,
    // so it is refused.
    if (value == lowest)
        return std::nullopt;
    return -value;
}

}

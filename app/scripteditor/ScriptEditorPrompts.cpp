/*
 * Parses the numbers typed into the block editor's prompts and holds the prompts' fixed texts.
 * trimEntry is shared by the parser and the blank test, so both agree on what counts as empty.
 * Each text is a function-local static built on first use and returned by reference. The two
 * refusal helpers map each result kind to the message that re-opens the prompt.
 */
#include "scripteditor/ScriptEditorPrompts.h"

#include <limits>

namespace ScriptEditorPrompts {

namespace {

bool isTrimmed(QChar c)
{
    // Tabs and Unicode space separators are trimmed, but line breaks and other control characters
    // stay and then make parsing fail.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimEntry(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // For example, "  12\t" trims to "12".
    while (start < end && isTrimmed(text[start]))
        ++start;
    while (end > start && isTrimmed(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

}

std::optional<qint64> parseWholeNumber(const QString& text)
{
    const QString entry = trimEntry(text);
    qsizetype i = 0;
    bool negative = false;
    // Only one sign is read, so "+-5" fails at the '-' as a non-digit. Leading zeros are accepted:
    // "007" gives 7.
    if (i < entry.size() && (entry[i] == QLatin1Char('+') || entry[i] == QLatin1Char('-'))) {
        negative = entry[i] == QLatin1Char('-');
        ++i;
    }
    // An empty entry or a lone sign has no digits.
    if (i >= entry.size())
        return std::nullopt;
    // Accumulate towards the negative side, which holds one value more than the positive one.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < entry.size(); ++i) {
        const char16_t c = entry[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = int(c - u'0');
        // This refuses any digit that would take value*10 - digit below the minimum. For
        // "-9223372036854775808", the last step has value -922337203685477580 and bound
        // (lowest+8)/10 equal to it, so the digit is allowed and value reaches exactly the
        // minimum.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // A positive entry that reached the minimum, such as "9223372036854775808", has no
        // positive counterpart and is refused. "9223372036854775807" negates cleanly.
        if (value == lowest)
            return std::nullopt;
        value = -value;
    }
    return value;
}

bool isBlankEntry(const QString& text)
{
    return trimEntry(text).isEmpty();
}

const QString& startNumberTitle()
{
    static const QString text = QStringLiteral("Scene Starting Number");
    return text;
}

const QString& startNumberHelp()
{
    static const QString text = QStringLiteral(
        "Numbers this scene's dialogue from here instead of 001, and keeps doing so across re-parses — for a "
        "scene shot over several days. Set 1 to reset.");
    return text;
}

const QString& enterWholeNumber()
{
    static const QString text = QStringLiteral("Enter a whole number.");
    return text;
}

const QString& overrideTitle()
{
    static const QString text = QStringLiteral("Override This Line's Number");
    return text;
}

const QString& overrideHelp()
{
    static const QString text = QStringLiteral(
        "Overrides the number this one line would get from its position — for a line carried over from an "
        "earlier shooting day, where the script's own running order doesn't apply. Every other line keeps its "
        "number. Leave empty to remove the override and go back to the derived number.");
    return text;
}

const QString& enterOverrideNumber()
{
    static const QString text = QStringLiteral("Enter a whole number, or leave it empty to remove the override.");
    return text;
}

const QString& conflictTitle()
{
    static const QString text = QStringLiteral("Script changed while editing");
    return text;
}

const QString& conflictMessage()
{
    static const QString text = QStringLiteral(
        "Something else changed this script while you had it open here, so your changes weren't applied. Click "
        "Discard to pick up the latest version, then edit again.");
    return text;
}

std::optional<QString> startNumberRefusal(AppState::RenumberResult result)
{
    switch (result) {
    case AppState::RenumberResult::applied:
        return std::nullopt;
    case AppState::RenumberResult::belowOne:
        return QStringLiteral("The starting number has to be 1 or higher.");
    case AppState::RenumberResult::tooLarge:
        return QStringLiteral("The starting number is too large.");
    }
    // This covers a result value outside the listed enumerators.
    return std::nullopt;
}

std::optional<QString> overrideRefusal(const AppState::KeywordNumberOverrideResult& result)
{
    using Kind = AppState::KeywordNumberOverrideResult::Kind;
    switch (result.kind) {
    case Kind::success:
        return std::nullopt;
    case Kind::outOfRange:
        return QStringLiteral("The number has to be between 1 and 999.");
    case Kind::suffixedLine:
        return QStringLiteral(
            "A suffixed line takes its number from the line it is a variant of. Override that line instead.");
    case Kind::duplicate:
        // The other line's speaker, taken from the result, is spliced into the message.
        return QStringLiteral("Another line in this scene (") + result.speaker
            + QStringLiteral(") already has that number. Two lines of one scene sharing a number would break "
                             "matching, so pick a different one.");
    }
    return std::nullopt;
}

}

/*
 * Maps each MatchStatus to its text form, which doubles as its JSON form, and back. fromRawValue
 * inverts rawValue by trying every case from allCases in turn, so a new enumerator needs an entry
 * in both the switch and the list, or it can never be parsed.
 */
#include "model/MatchStatus.h"

namespace MatchStatusRaw {

QString rawValue(MatchStatus status)
{
    switch (status) {
    case MatchStatus::exactMatch: return QStringLiteral("Exact Match");
    case MatchStatus::closeMatch: return QStringLiteral("Close Match");
    case MatchStatus::minorDifference: return QStringLiteral("Minor Difference");
    case MatchStatus::majorDifference: return QStringLiteral("Major Difference");
    case MatchStatus::noMatch: return QStringLiteral("No Match");
    case MatchStatus::nonDialogue: return QStringLiteral("Non-Dialogue");
    case MatchStatus::llmFilled: return QStringLiteral("LLM Filled");
    }
    // Reached only for a value outside the enumerators, e.g. one cast from an integer; the empty
    // text it gives matches no case in fromRawValue.
    return {};
}

std::optional<MatchStatus> fromRawValue(const QString& text)
{
    for (MatchStatus s : allCases()) {
        if (rawValue(s) == text)
            return s;
    }
    return std::nullopt;
}

const QList<MatchStatus>& allCases()
{
    // The function-local static is built once, on first call, and the returned reference stays
    // valid for the life of the program.
    static const QList<MatchStatus> cases = {MatchStatus::exactMatch, MatchStatus::closeMatch,
                                             MatchStatus::minorDifference, MatchStatus::majorDifference,
                                             MatchStatus::noMatch, MatchStatus::nonDialogue,
                                             MatchStatus::llmFilled};
    return cases;
}

}

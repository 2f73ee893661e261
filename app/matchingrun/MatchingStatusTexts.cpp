/*
 * Builds the fixed English status-bar texts for matching runs and single-line re-matches from
 * counts, clip names, modes and lines; every function only assembles strings and keeps no state.
 */
#include "matchingrun/MatchingStatusTexts.h"

namespace {
QString quoted(const QString& text)
{
    // Straight double quotes with nothing escaped, so a name holding quotes shows them as they
    // are.
    return QLatin1Char('"') + text + QLatin1Char('"');
}
}

QString MatchingStatusTexts::modeWord(MatchingMode mode)
{
    // Every mode other than lexical reads "Per Clip".
    return mode == MatchingMode::lexical ? QStringLiteral("Lexical") : QStringLiteral("Per Clip");
}

QString MatchingStatusTexts::start(qsizetype activeCount, qsizetype lineCount, const std::optional<QString>& clipName,
                                   MatchingMode mode)
{
    QString text = QStringLiteral("Matching %1 keywords to captions").arg(activeCount);
    // Only a clip run names the clip; a whole-session run has no clip part.
    if (clipName)
        text += QStringLiteral(" on ") + quoted(*clipName);
    text += QStringLiteral(" using ") + modeWord(mode) + QStringLiteral(" mode...");
    // Example: 6 active out of 10 lines adds "(4 keywords deactivated)"; equal counts add nothing.
    if (lineCount > activeCount)
        text += QStringLiteral(" (%1 keywords deactivated)").arg(lineCount - activeCount);
    return text;
}

QString MatchingStatusTexts::endWholeSession(qsizetype matched, qsizetype resultCount, qsizetype instances,
                                             MatchingMode mode, LanguageModelOutcome outcome)
{
    const QString head = QStringLiteral("Matched %1/%2 keywords (%3 total instances) using ")
                             .arg(matched)
                             .arg(resultCount)
                             .arg(instances)
        + modeWord(mode);
    // Each enumerator returns its own text; the return after the switch only serves a value
    // outside them.
    switch (outcome) {
    case LanguageModelOutcome::none:
        return head + QStringLiteral(" mode");
    case LanguageModelOutcome::ran:
        return head + QStringLiteral(" + LLM mode");
    case LanguageModelOutcome::verificationFailed:
        return head + QStringLiteral(" mode (LLM verification failed)");
    case LanguageModelOutcome::gapFillingFailed:
        return head + QStringLiteral(" mode (LLM gap filling failed)");
    case LanguageModelOutcome::bothFailed:
        return head + QStringLiteral(" mode (LLM verification and gap filling failed)");
    }
    return head + QStringLiteral(" mode");
}

QString MatchingStatusTexts::endClip(const QString& clipName, qsizetype matched, qsizetype instances)
{
    // The dash is an em dash (U+2014), also in the texts below.
    return QStringLiteral("Re-matched ") + quoted(clipName)
        + QStringLiteral(": %1 keywords (%2 instances) \u2014 every other clip left untouched").arg(matched).arg(instances);
}

QString MatchingStatusTexts::noActiveKeywords()
{
    return QStringLiteral("No active keywords to match. Enable keywords on the Script Parsing page.");
}

QString MatchingStatusTexts::clipNotInImport(const QString& clipName)
{
    return QStringLiteral("Cannot re-match ") + quoted(clipName)
        + QStringLiteral(" on its own \u2014 it is not part of the current Event import.");
}

QString MatchingStatusTexts::verifying()
{
    return QStringLiteral("LLM verifying all matches...");
}

QString MatchingStatusTexts::gapFilling(qsizetype missing)
{
    return QStringLiteral("LLM searching for %1 missing keywords...").arg(missing);
}

QString MatchingStatusTexts::manualVariant(const DialogueKeyword& line)
{
    // The number is zero-padded to three digits, e.g. 12 with suffix "A" gives "012A"; longer
    // numbers are not cut.
    return QString::asprintf("%03lld", static_cast<long long>(line.number)) + line.suffix
        + QStringLiteral(" is a manual variant \u2014 not auto-matched");
}

QString MatchingStatusTexts::rematching(const DialogueKeyword& line)
{
    // Unlike manualVariant(), the number is not padded and the text ends in a single ellipsis
    // character.
    return QStringLiteral("Re-matching line #%1 ").arg(line.number) + line.character + QStringLiteral("\u2026");
}

QString MatchingStatusTexts::rematched(const DialogueKeyword& line, bool found)
{
    return QStringLiteral("Re-matched line #%1 ").arg(line.number) + line.character
        + (found ? QStringLiteral(".") : QStringLiteral(" \u2014 no match found."));
}

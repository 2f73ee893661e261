#pragma once
// What the language-model stages of a matching run send and how their answers change the
// results: the verification inputs (results with a match below 0.8), the removal of rejected
// matches, and the matches proposed for lines without any.
#include "llm/LLMGapFiller.h"
#include "llm/LLMVerifier.h"
#include "model/MatchResult.h"
#include "model/keywords/DialogueKeyword.h"

#include <QHash>
#include <QList>
#include <QString>

struct LanguageModelStages {
    // Matches below this similarity are sent for verification.
    static constexpr double verifyBelowSimilarity = 0.8;

    // "KW#7 NURSE: "text"".
    static QString neighbourText(const DialogueKeyword& line);

    // At most one input per result, in result order: results of active lines with at least one
    // match below 0.8 send all their caption texts, with the neighbouring lines by number.
    static QList<LLMVerifier::KeywordVerificationInput> verificationInputs(const QList<MatchResult>& results,
                                                                          const QList<DialogueKeyword>& activeLines);

    // Removes every match whose (line, caption text) a verdict rejected; a result that lost a
    // match has its best similarity and status recomputed from what is left (0 and noMatch
    // when nothing is). Answers the number of rejecting verdicts.
    static int applyRejections(QList<MatchResult>& results, const QList<LLMVerifier::VerificationResult>& verdicts);

    // Appends one "LLM Filled" match per proposal to the first result of its line; the caption
    // lies on the matching timeline: the proposal's clip offset plus its seconds at the rate.
    // Best similarity and status stay. Proposals for lines without a result change nothing.
    static void applyGapFills(QList<MatchResult>& results, const QList<LLMGapFiller::GapFillResult>& fills,
                              const QHash<QString, qint64>& clipOffsets, double rate);
};

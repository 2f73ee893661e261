/*
 * Builds what the verification stage sends and applies what the language-model stages answer.
 * Verification inputs come from results with a doubtful match. Each input carries the neighbouring
 * lines, found by binary search in a copy of the active lines sorted by number. Rejecting verdicts
 * are keyed by line id and caption text, those matches are removed, and the affected results are
 * re-scored. Proposed gap fills are appended to the first result of their line.
 */
#include "matchingrun/LanguageModelStages.h"

#include "core/JsonEncoding.h"
#include "time/FrameMath.h"

#include <QSet>
#include <algorithm>

namespace {
// The key joins line id and exact caption text with '-'. A verdict therefore removes every match
// of that line whose caption has that text, in every result of the line.
QString rejectionKey(const QUuid& keywordId, const QString& captionText)
{
    return JsonEncoding::uuidToString(keywordId) + QLatin1Char('-') + captionText;
}
}

QString LanguageModelStages::neighbourText(const DialogueKeyword& line)
{
    return QStringLiteral("KW#%1 ").arg(line.number) + line.character + QStringLiteral(": \"") + line.dialogue
        + QLatin1Char('"');
}

QList<LLMVerifier::KeywordVerificationInput> LanguageModelStages::verificationInputs(
    const QList<MatchResult>& results, const QList<DialogueKeyword>& activeLines)
{
    // The sort is stable, so lines with equal numbers keep their order from the active list.
    QList<DialogueKeyword> byNumber = activeLines;
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [](const DialogueKeyword& a, const DialogueKeyword& b) { return a.number < b.number; });
    QHash<QUuid, const DialogueKeyword*> lines;
    // On a duplicate id the first line by number wins. The stored pointers point into byNumber,
    // which lives until the function returns.
    for (const DialogueKeyword& line : byNumber) {
        if (!lines.contains(line.id))
            lines.insert(line.id, &line);
    }

    QList<LLMVerifier::KeywordVerificationInput> inputs;
    for (const MatchResult& result : results) {
        const DialogueKeyword* line = lines.value(result.keywordId, nullptr);
        // Results whose line is not active, or that have no match, produce no input.
        if (!line || result.matches.isEmpty())
            continue;
        // A single match below the threshold is enough; forLine then receives the whole result.
        const bool doubtful = std::any_of(result.matches.begin(), result.matches.end(), [](const CaptionMatch& match) {
            return match.similarity < verifyBelowSimilarity;
        });
        if (!doubtful)
            continue;
        auto input = LLMVerifier::KeywordVerificationInput::forLine(*line, result);
        // Sorted by number: the previous line is the last one below, the next the first above.
        const auto lower = std::lower_bound(byNumber.begin(), byNumber.end(), line->number,
                                            [](const DialogueKeyword& l, qint64 n) { return l.number < n; });
        if (lower != byNumber.begin())
            input.prevKeyword = neighbourText(*std::prev(lower));
        const auto upper = std::upper_bound(byNumber.begin(), byNumber.end(), line->number,
                                            [](qint64 n, const DialogueKeyword& l) { return n < l.number; });
        if (upper != byNumber.end())
            input.nextKeyword = neighbourText(*upper);
        inputs.append(input);
    }
    return inputs;
}

int LanguageModelStages::applyRejections(QList<MatchResult>& results,
                                         const QList<LLMVerifier::VerificationResult>& verdicts)
{
    QSet<QString> rejected;
    int rejectedCount = 0;
    // The count is of rejecting verdicts, duplicates included, not of the matches removed.
    for (const auto& verdict : verdicts) {
        if (!verdict.isMatch) {
            rejected.insert(rejectionKey(verdict.keywordId, verdict.captionText));
            ++rejectedCount;
        }
    }
    if (rejected.isEmpty())
        return 0;
    for (MatchResult& result : results) {
        const qsizetype before = result.matches.size();
        result.matches.removeIf([&](const CaptionMatch& match) {
            return rejected.contains(rejectionKey(result.keywordId, match.caption.text));
        });
        // A result that lost nothing keeps its similarity and status exactly as they were.
        if (result.matches.size() == before)
            continue;
        // The status and similarity belong to the matches that remain.
        if (result.matches.isEmpty()) {
            result.bestSimilarity = 0;
            result.matchStatus = MatchStatus::noMatch;
            continue;
        }
        // Strict greater-than keeps the earliest match among equal highest similarities.
        const CaptionMatch* best = &result.matches.first();
        for (const CaptionMatch& match : result.matches) {
            if (match.similarity > best->similarity)
                best = &match;
        }
        result.bestSimilarity = best->similarity;
        result.matchStatus = best->matchStatus;
    }
    return rejectedCount;
}

void LanguageModelStages::applyGapFills(QList<MatchResult>& results, const QList<LLMGapFiller::GapFillResult>& fills,
                                        const QHash<QString, qint64>& clipOffsets, double rate)
{
    for (const auto& fill : fills) {
        // Only the first result of the line receives the fill; fills for lines with no result are
        // skipped.
        const auto target = std::find_if(results.begin(), results.end(), [&fill](const MatchResult& result) {
            return result.keywordId == fill.missingKeywordId;
        });
        if (target == results.end())
            continue;
        // A clip name missing from the offsets places the caption at offset 0.
        const qint64 offset = clipOffsets.value(fill.clipName, 0);
        CaptionMatch match;
        match.caption.text = fill.suggestedCaptionText;
        // With offset 200000 and 2 s at rate 24, the start frame is 200048.
        match.caption.startTime = offset + FrameMath::framesRoundedOrZero(fill.suggestedStartSeconds, rate);
        match.caption.endTime = offset + FrameMath::framesRoundedOrZero(fill.suggestedEndSeconds, rate);
        match.caption.clipName = fill.clipName;
        // The confidence is a percentage: 85 gives 0.85.
        match.similarity = fill.confidence / 100.0;
        match.matchStatus = MatchStatus::llmFilled;
        match.segment = 0;
        // The result's best similarity and status are not touched here.
        target->matches.append(match);
    }
}

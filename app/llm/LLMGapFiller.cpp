/*
 * Asks a language-model backend to place script keywords that have no caption match. For each
 * clip, a German prompt lists the already matched keywords, up to ten missing keywords and up to
 * twenty unmatched captions of the clip's window. One completion is sent per clip, and each reply
 * line holding a keyword number and a time in seconds becomes a result snapped to the nearest
 * caption. The fillGaps overloads chain from the shared server client to its config to the generic
 * backend version, which does the work.
 */
#include "llm/LLMGapFiller.h"

#include "core/CharacterPrefix.h"
#include "time/FrameMath.h"
#include "core/Log.h"
#include "llm/OllamaClient.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const QString kComponent = QStringLiteral("LLMGapFiller");

// Gives seconds since the clip start with one decimal: frame 1200 at offset 1000 and 25 fps gives
// "8.0".
QString seconds(qint64 frame, qint64 offset, double frameRate)
{
    return QString::asprintf("%.1f", static_cast<double>(frame - offset) / frameRate);
}

QString keywordLine(const DialogueKeyword& keyword)
{
    return QStringLiteral("KW#%1 %2: \"%3\"").arg(keyword.number).arg(keyword.character, keyword.dialogue);
}
}

LLMGapFiller& LLMGapFiller::shared()
{
    static LLMGapFiller instance;
    return instance;
}

QString LLMGapFiller::systemPrompt()
{
    return QStringLiteral(
        "Du ordnest fehlende Drehbuch-Keywords transkribierten Captions zu.\n"
        "Beachte: Transkriptionen sind oft unvollständig oder haben Fehler.\n"
        "Ein Keyword passt wenn der INHALT übereinstimmt, nicht jedes Wort.\n"
        "Antworte NUR mit: KEYWORD_NUMMER ZEIT_SEKUNDEN (eine Zuordnung pro Zeile) oder KEINE.");
}

// Keeps captions starting from 2 frames before the clip up to 2 frames past its end, sorted by
// start; equal starts keep their input order.
QList<Caption> LLMGapFiller::clipCaptions(const QList<Caption>& captions, const SyncClipData& clip)
{
    QList<Caption> result;
    for (const Caption& caption : captions) {
        if (caption.startTime >= clip.clipOffset - 2 && caption.startTime < clip.clipOffset + clip.clipDuration + 2)
            result.append(caption);
    }
    std::stable_sort(result.begin(), result.end(), [](const Caption& a, const Caption& b) { return a.startTime < b.startTime; });
    return result;
}

QString LLMGapFiller::prompt(const SyncClipData& clip, const QList<DialogueKeyword>& allKeywords,
                             const QList<MatchResult>& clipResults, const QList<DialogueKeyword>& missing,
                             const QList<Caption>& unmatched, double frameRate)
{
    QStringList matchedLines;
    // Only results whose keyword is found in allKeywords and that have a match are listed, each at
    // the time of its first match.
    for (const MatchResult& result : clipResults) {
        const auto keyword = result.keyword(allKeywords);
        if (!keyword || result.matches.isEmpty())
            continue;
        matchedLines << keywordLine(*keyword) + QStringLiteral(" bei ")
                + seconds(result.matches.first().caption.startTime, clip.clipOffset, frameRate) + QStringLiteral("s \u2713");
    }
    QStringList missingLines;
    // Only the first ten missing keywords and the first twenty captions go into the prompt;
    // parseReply still accepts any number in the full missing list.
    for (int i = 0; i < missing.size() && i < 10; ++i)
        missingLines << keywordLine(missing.at(i));
    QStringList captionLines;
    for (int i = 0; i < unmatched.size() && i < 20; ++i)
        captionLines << QStringLiteral("[") + seconds(unmatched.at(i).startTime, clip.clipOffset, frameRate)
                + QStringLiteral("s] \"") + unmatched.at(i).text + QLatin1Char('"');

    return QStringLiteral("Clip: ") + clip.clipName
        + QStringLiteral("\n\nBereits zugeordnete Keywords:\n")
        + (matchedLines.isEmpty() ? QStringLiteral("(keine)") : matchedLines.join(QLatin1Char('\n')))
        + QStringLiteral("\n\nFehlende Keywords (nicht zugeordnet):\n") + missingLines.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nNicht zugeordnete Transkriptionen:\n") + captionLines.join(QLatin1Char('\n'))
        + QStringLiteral("\n\nWelche fehlenden Keywords passen zu welchen Transkriptionen?\n"
                         "Antworte pro Zeile: KEYWORD_NUMMER ZEIT_SEKUNDEN\nOder KEINE wenn nichts passt.");
}

QList<LLMGapFiller::GapFillResult> LLMGapFiller::parseReply(const QString& reply, const SyncClipData& clip,
                                                            const QList<DialogueKeyword>& missing,
                                                            const QList<Caption>& clipCaptions, double frameRate)
{
    QList<GapFillResult> results;
    // A reply that contains KEINE anywhere, in any letter case, yields no results, even if other
    // lines hold assignments.
    if (reply.toUpper().contains(QStringLiteral("KEINE")))
        return results;
    // Runs of anything but digits and dots split a line, so "KW#12 → 8.5s" gives 12 and 8.5; a
    // minus sign is a separator too, and pieces like "1.2.3" fail to parse and are dropped.
    // Numbers past the second are ignored.
    static const QRegularExpression separators(QStringLiteral("[^0-9.]+"));
    for (QString line : reply.split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        QList<double> numbers;
        for (const QString& piece : line.split(separators, Qt::SkipEmptyParts)) {
            bool ok = false;
            const double value = piece.toDouble(&ok);
            if (ok && std::isfinite(value))
                numbers << value;
        }
        if (numbers.size() < 2)
            continue;
        // The first number is truncated, and values beyond the qint64 range are skipped before the
        // cast.
        const double asked = std::trunc(numbers.at(0));
        if (asked > static_cast<double>(std::numeric_limits<qint64>::max()))
            continue;
        const qint64 number = static_cast<qint64>(asked);
        const double secondsValue = numbers.at(1);
        // Only numbers of missing keywords count; the number of an already matched or unknown
        // keyword skips the line, and repeated lines give repeated results.
        const auto keyword = std::find_if(missing.begin(), missing.end(), [number](const DialogueKeyword& k) { return k.number == number; });
        if (keyword == missing.end() || clipCaptions.isEmpty())
            continue;
        // Seconds become frames, rounded half away from zero: 8.5 s at 25 fps is 212.5, rounded to
        // 213; the bound keeps the later cast in range.
        const double offsetFrames = std::round(secondsValue * frameRate);
        if (!std::isfinite(offsetFrames) || std::fabs(offsetFrames) > 1e15)
            continue;
        const qint64 target = clip.clipOffset + static_cast<qint64>(offsetFrames);
        // The nearest caption by start time wins; the strict comparison keeps the earliest of
        // equally near ones, since the list is sorted.
        const Caption* nearest = &clipCaptions.first();
        qint64 bestDistance = std::llabs(nearest->startTime - target);
        for (const Caption& caption : clipCaptions) {
            const qint64 distance = std::llabs(caption.startTime - target);
            if (distance < bestDistance) {
                bestDistance = distance;
                nearest = &caption;
            }
        }
        // Stored times come from the chosen caption, not from the model's seconds, and are
        // measured from the clip start.
        results.append(GapFillResult { clip.clipName, keyword->id, nearest->text,
                                       static_cast<double>(nearest->startTime - clip.clipOffset) / frameRate,
                                       static_cast<double>(nearest->endTime - clip.clipOffset) / frameRate, 70 });
        // The log shows the model's seconds, which may differ from the snapped caption time.
        klog(kComponent, QStringLiteral("Found: KW#%1 \u2192 \"%2\" at %3s in %4")
                             .arg(number)
                             .arg(characterPrefix(nearest->text, 40), QString::asprintf("%.1f", secondsValue), clip.clipName));
    }
    return results;
}

// Runs against the shared server client and its current config.
QCoro::Task<QList<LLMGapFiller::GapFillResult>> LLMGapFiller::fillGaps(QList<DialogueKeyword> allKeywords,
                                                                       QList<MatchResult> matchResults,
                                                                       QList<Caption> captions, QList<SyncClipData> clips,
                                                                       double frameRate)
{
    co_return co_await fillGaps(OllamaClient::shared(), std::move(allKeywords), std::move(matchResults),
                                std::move(captions), std::move(clips), frameRate);
}

QCoro::Task<QList<LLMGapFiller::GapFillResult>> LLMGapFiller::fillGaps(OllamaClient& client, QList<DialogueKeyword> allKeywords,
                                                                       QList<MatchResult> matchResults,
                                                                       QList<Caption> captions, QList<SyncClipData> clips,
                                                                       double frameRate)
{
    co_return co_await fillGaps(static_cast<LLMBackend&>(client), client.config, std::move(allKeywords),
                                std::move(matchResults), std::move(captions), std::move(clips), frameRate);
}

// Each early return below gives an empty list without calling the backend: when the config or gap
// filling is disabled, when the backend is unavailable, then when the frame rate is invalid.
QCoro::Task<QList<LLMGapFiller::GapFillResult>> LLMGapFiller::fillGaps(LLMBackend& client, LLMConfig config,
                                                                       QList<DialogueKeyword> allKeywords,
                                                                       QList<MatchResult> matchResults,
                                                                       QList<Caption> captions, QList<SyncClipData> clips,
                                                                       double frameRate)
{
    QList<GapFillResult> results;
    if (!config.enabled || !config.useForGapFilling)
        co_return results;
    if (!client.isAvailable()) {
        klog(kComponent, QStringLiteral("Ollama not available, skipping gap-filling"));
        co_return results;
    }
    if (!FrameMath::isValidRate(frameRate)) {
        klog(kComponent, FrameMath::invalidRateMessage(frameRate));
        co_return results;
    }
    // A keyword counts as matched if any of its results has at least one match; results with empty
    // match lists leave it missing.
    QSet<QUuid> matched;
    for (const MatchResult& result : matchResults) {
        if (!result.matches.isEmpty())
            matched.insert(result.keywordId);
    }
    QList<DialogueKeyword> missing;
    for (const DialogueKeyword& keyword : allKeywords) {
        if (!matched.contains(keyword.id))
            missing.append(keyword);
    }
    if (missing.isEmpty()) {
        klog(kComponent, QStringLiteral("All keywords matched, no gaps to fill"));
        co_return results;
    }
    klog(kComponent, QStringLiteral("Attempting to fill %1 missing keywords").arg(missing.size()));

    for (const SyncClipData& clip : clips) {
        const QList<Caption> windowCaptions = clipCaptions(captions, clip);
        QList<MatchResult> clipResults;
        QSet<qint64> matchedStarts;
        for (const MatchResult& result : matchResults) {
            // A result belongs to the clip when any of its matches has a caption carrying this
            // clip's name; captions without a name never count.
            const bool inClip = std::any_of(result.matches.begin(), result.matches.end(), [&clip](const CaptionMatch& match) {
                return match.caption.clipName && *match.caption.clipName == clip.clipName;
            });
            if (!inClip)
                continue;
            clipResults.append(result);
            for (const CaptionMatch& match : result.matches)
                matchedStarts.insert(match.caption.startTime);
        }
        QList<Caption> unmatched;
        // Matched captions are recognised by start time alone, so an unmatched caption sharing a
        // start frame with a matched one is left out too.
        for (const Caption& caption : windowCaptions) {
            if (!matchedStarts.contains(caption.startTime))
                unmatched.append(caption);
        }
        // Clips with nothing left to assign send no request.
        if (unmatched.isEmpty())
            continue;
        const QString text = prompt(clip, allKeywords, clipResults, missing, unmatched, frameRate);
        try {
            const QString reply = co_await client.complete(text, systemPrompt());
            // Snapping searches the whole window, including captions already matched.
            results.append(parseReply(reply, clip, missing, windowCaptions, frameRate));
        } catch (const std::exception& error) {
            // An LLMBackendError's own description is logged in place of what().
            const auto* backendError = dynamic_cast<const LLMBackendError*>(&error);
            klog(kComponent, QStringLiteral("Failed for clip %1: %2")
                                 .arg(clip.clipName, backendError ? backendError->description() : QString::fromUtf8(error.what())));
        }
    }
    klog(kComponent, QStringLiteral("Filled %1 gaps").arg(results.size()));
    co_return results;
}

/*
 * Turns one run's match results into the report and the result record. Results are split into
 * successful and failed, then compared with the editor's titles in three ways: loose text matching
 * over the whole timeline, strict matching that also needs an instance within kStrictWindow frames
 * of a matching title, and the one-to-one and per-clip evaluations of BipartiteEvaluation and
 * PerClipRecall. Each metric is computed before its block is logged, and the lines appended to
 * details become the record's summary.
 */
#include "evaluation/EvaluationReport.h"

#include "evaluation/BipartiteEvaluation.h"
#include "evaluation/EvaluationLog.h"
#include "evaluation/EvaluationScope.h"
#include "evaluation/EvaluationText.h"
#include "evaluation/PerClipRecall.h"
#include "core/AppPaths.h"
#include "core/ValueFormatter.h"

#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

namespace {

// Strict tolerance in caption frames: 120 frames, which the strict block labels ±5 s, true at 24
// frames per second.
constexpr int64_t kStrictWindow = 120;

QString fixed(double value, int decimals)
{
    return ValueFormatter::fixed(value, decimals);
}

// A fraction as a percentage with one decimal, e.g. 0.8234 gives "82.3%".
QString percent(double fraction)
{
    return fixed(fraction * 100, 1) + QLatin1Char('%');
}

int64_t distance(int64_t a, int64_t b)
{
    return a > b ? a - b : b - a;
}

// Zero for an empty denominator, so a run with no lines or no instances reports 0 instead of
// dividing by zero.
double ratio(double numerator, double denominator)
{
    return denominator > 0 ? numerator / denominator : 0.0;
}

// Harmonic mean of the two, 0 when both are 0; e.g. precision 0.5 and recall 1.0 give
// 2·0.5·1.0/1.5 ≈ 0.667.
double f1Of(double precision, double recall)
{
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0.0;
}

// Frame distances between app instances and editor titles; both summaries give 0 for an empty
// list, and max starting at 0 suffices because distance() never returns a negative.
struct ErrorStats {
    QList<int64_t> errors;
    double mean() const
    {
        if (errors.isEmpty())
            return 0;
        double sum = 0;
        for (const int64_t e : errors)
            sum += static_cast<double>(e);
        return sum / static_cast<double>(errors.size());
    }
    double max() const
    {
        int64_t largest = 0;
        for (const int64_t e : errors)
            largest = std::max(largest, e);
        return static_cast<double>(largest);
    }
};

// The result's script line lower-cased, or empty when that line is not among lines; callers treat
// empty as no line.
QString lowerLineText(const MatchResult& result, const QList<DialogueKeyword>& lines)
{
    const auto line = result.keyword(lines);
    return line ? line->dialogue.toLower() : QString();
}

// The titles that titleTextMatches accepts for a lower-cased line text, in title order; these are
// the only titles a result's instances are measured against.
QList<HumanTitle> titlesMatching(const QList<HumanTitle>& titles, const QString& lowerText)
{
    QList<HumanTitle> selected;
    for (const HumanTitle& title : titles) {
        if (EvaluationText::titleTextMatches(title, lowerText))
            selected.append(title);
    }
    return selected;
}

// Whether an editor text h counts as found by the line text k: the loose text match, without
// the pass that a text with no long word gives every line.
bool foundBy(const QString& h, const QString& k)
{
    // An empty line text would be contained in every editor text, so it finds nothing.
    if (k.isEmpty())
        return false;
    if (h.contains(k) || k.contains(h))
        return true;
    return !EvaluationText::spaceWords(h).isEmpty() && EvaluationText::looseTextMatch(h, k);
}

}

// Slashes become underscores so a nested test folder still names a single file directly in the
// private temporary folder.
QString EvaluationReport::dumpPathFor(const QString& testFolder)
{
    QString name = testFolder;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return AppPaths::privateTempPath(QStringLiteral("qxr_emb_pairs_") + name + QStringLiteral(".tsv"));
}

bool EvaluationReport::dumpEnabled()
{
    return qgetenv("QXR_DUMP_EMB_PAIRS") == "1";
}

EndToEndResult EvaluationReport::run(const Inputs& in, const EvaluationLog& log)
{
    EndToEndResult result;
    QStringList details = in.details;
    const QList<HumanTitle>& titles = in.titles;
    const QList<DialogueKeyword>& lines = in.lines;

    QList<MatchResult> successful;
    QList<MatchResult> failed;
    // Both lists keep input order, so the samples below are the first successful and failed
    // results as they arrived.
    for (const MatchResult& r : in.results)
        (EvaluationScope::isSuccessful(r) ? successful : failed).append(r);
    // S counts successful script lines, K the lines in scope, N the title placements and T the
    // instances summed over successful lines; a line with three instances adds 1 to S and 3 to T.
    const int S = static_cast<int>(successful.size());
    const int K = static_cast<int>(lines.size());
    const int N = static_cast<int>(titles.size());
    int T = 0;
    for (const MatchResult& r : successful)
        T += static_cast<int>(r.matches.size());

    // Unique human lines, in title order.
    QStringList uniqueLines;
    QHash<QString, int> lineCounts;
    // Titles whose normalized texts agree count once in U but each placement in lineCounts; three
    // titles reading the same line give one entry with count 3, which later makes it a pickup
    // line.
    for (const HumanTitle& title : titles) {
        const QString key = EvaluationText::normalizedTitleText(title.text);
        if (!lineCounts.contains(key))
            uniqueLines.append(key);
        lineCounts[key] += 1;
    }
    const int U = static_cast<int>(uniqueLines.size());

    auto dialogueOf = [&](const MatchResult& r) {
        const auto line = r.keyword(lines);
        return line ? line->dialogue : QString();
    };

    // 1. Match summary.
    log.log(QStringLiteral("  Matched %1/%2 keywords (%3 total instances)").arg(S).arg(K).arg(T));
    if (!successful.isEmpty()) {
        log.log(QString());
        log.log(QStringLiteral("Sample SUCCESSFUL matches:"));
        // The first three, each with best similarity as a whole percentage, instance count and the
        // first 40 characters.
        for (const MatchResult& r : successful.mid(0, 3))
            log.log(QStringLiteral("  [%1%] (%2x) %3...").arg(fixed(r.bestSimilarity * 100, 0)).arg(r.matches.size()).arg(dialogueOf(r).left(40)));
    }
    if (!failed.isEmpty()) {
        log.log(QString());
        log.log(QStringLiteral("Sample FAILED matches (best score shown):"));
        for (const MatchResult& r : failed.mid(0, 5))
            log.log(QStringLiteral("  [%1%] %2...").arg(fixed(r.bestSimilarity * 100, 0), dialogueOf(r).left(50)));
    }
    details.append(QStringLiteral("App matched: %1/%2 keywords").arg(S).arg(K));

    // 2. Comparison.
    log.log(QString());
    log.log(QStringLiteral("=== COMPARISON ==="));
    QStringList extraMatches;
    QSet<QString> hitLines;   // unique human lines that some successful line really matched
    int looseMatchedResults = 0;
    // A result counts once toward precision if it loosely matches any unique line, however many it
    // matches; only lines that also pass foundBy count as found for recall. A result matching none
    // becomes an extra match, labelled "?" when its line is unknown.
    for (const MatchResult& r : successful) {
        const QString k = lowerLineText(r, lines);
        bool hit = false;
        for (const QString& h : uniqueLines) {
            if (EvaluationText::looseTextMatch(h, k)) {
                hit = true;
                if (foundBy(h, k))
                    hitLines.insert(h);
            }
        }
        if (hit) {
            ++looseMatchedResults;
        } else {
            const auto line = r.keyword(lines);
            extraMatches.append((line ? line->character : QStringLiteral("?")) + QStringLiteral(": ")
                                + dialogueOf(r).left(50) + QStringLiteral("..."));
        }
    }
    QStringList missingTitles;
    const QSet<QString> appTexts = EvaluationScope::matchedLineTexts(successful, lines);
    // Goes over every placement rather than unique lines, so a missed line placed twice is listed
    // twice; a title counts as found when its lower-cased text and a matched line text contain one
    // another in either direction.
    for (const HumanTitle& title : titles) {
        const QString t = title.text.toLower();
        const bool found = std::any_of(appTexts.begin(), appTexts.end(),
                                       [&](const QString& a) { return a.contains(t) || t.contains(a); });
        if (!found)
            missingTitles.append(title.text.size() <= 60 ? title.text : title.text.left(60) + QStringLiteral("..."));
    }

    // 3. Metrics.
    const double matchRate = U > 0 ? 100.0 * S / U : 0.0;
    const double coverage = N > 0 ? 100.0 * T / N : 0.0;
    log.log(QString());
    log.log(QStringLiteral("=== METRICS ==="));
    log.log(QStringLiteral("Human timeline placements: %1").arg(N));
    log.log(QStringLiteral("Human unique dialogue lines: %1").arg(U));
    log.log(QStringLiteral("Script keywords for this day: %1").arg(K));
    log.log(QString());
    log.log(QStringLiteral("App matched keywords: %1").arg(S));
    log.log(QStringLiteral("App total match instances: %1").arg(T));
    log.log(QString());
    log.log(QStringLiteral("Match rate (keywords vs unique human): %1%").arg(fixed(matchRate, 1)));
    log.log(QStringLiteral("Instance coverage (app instances vs human placements): %1%").arg(fixed(coverage, 1)));
    log.log(QString());
    // The sample appears only when between 1 and 20 titles are missing, and lists at most 10 of
    // them.
    if (!missingTitles.isEmpty() && missingTitles.size() <= 20) {
        log.log(QStringLiteral("Missing from app (sample):"));
        for (const QString& missing : missingTitles.mid(0, 10))
            log.log(QStringLiteral("  - ") + missing);
    }

    // 4. Loose precision and recall: recall counts the editor's lines that were found, so it
    // never exceeds 100 %; precision counts the application's lines that match an editor line.
    // An editor line without a long word passes the word test against every line, which makes
    // a line "found" only when a text contains the other.
    const int L = static_cast<int>(hitLines.size());
    // E.g. 18 found lines of U = 25 give recall 0.72; 20 loose hits of S = 24 give precision ≈
    // 0.833.
    const double recall = ratio(L, U);
    const double precision = ratio(looseMatchedResults, S);
    const double f1 = f1Of(precision, recall);

    // 5. Time-scale check.
    log.log(QString());
    log.log(QStringLiteral("=== TIME-SCALE DEBUG ==="));
    log.log(QStringLiteral("Audio fps used for Caption.startTime: ") + ValueFormatter::format(EvaluationScope::kCaptionFps));
    log.log(QStringLiteral("Frame rate detected for HumanTitle.offsetFrames: ") + ValueFormatter::format(in.titleFps));
    // Seconds here divide by 24 for titles and instances alike, whatever kCaptionFps or the
    // detected title rate is; a title at 240 frames reads 10.0 sec.
    for (const HumanTitle& title : titles.mid(0, 3))
        log.log(QStringLiteral("  HumanTitle [%1 frames = %2 sec]  text='%3'")
                    .arg(title.offsetFrames)
                    .arg(fixed(static_cast<double>(title.offsetFrames) / 24, 1), title.text.left(50)));
    for (const MatchResult& r : successful.mid(0, 3)) {
        const auto line = r.keyword(lines);
        for (qsizetype i = 0; i < std::min<qsizetype>(2, r.matches.size()); ++i) {
            const int64_t start = r.matches[i].caption.startTime;
            log.log(QStringLiteral("  AppMatch  [%1 frames = %2 sec]  match%3 of KW='%4'")
                        .arg(start)
                        .arg(fixed(static_cast<double>(start) / 24, 1))
                        .arg(i + 1)
                        .arg(line ? line->dialogue.left(40) : QStringLiteral("?")));
        }
    }

    // 6-7. Strict instances and lines.
    int strictHits = 0;
    int strictWrong = 0;
    ErrorStats strictErrors;
    QSet<QString> strictLines;   // unique human lines with an instance of a matching line nearby
    ErrorStats looseErrors;
    // Results without a line text are skipped and add no instance to either strict count or to the
    // loose errors.
    for (const MatchResult& r : successful) {
        const QString k = lowerLineText(r, lines);
        if (k.isEmpty())
            continue;
        const QList<HumanTitle> candidates = titlesMatching(titles, k);
        // Each instance is a strict hit when firstTitleNear finds a candidate within kStrictWindow
        // frames, else a wrong placement; only hits add strict errors, so those never exceed 120
        // frames. E.g. three instances with two near a title give strict precision 2/3.
        for (const CaptionMatch& match : r.matches) {
            const int64_t position = match.caption.startTime;
            if (const auto near = EvaluationText::firstTitleNear(candidates, position, kStrictWindow)) {
                ++strictHits;
                strictErrors.errors.append(distance(near->offsetFrames, position));
            } else {
                ++strictWrong;
            }
            // 9. Loose position error: the nearest matching title, however far.
            if (const auto nearest = EvaluationText::nearestTitle(candidates, position))
                looseErrors.errors.append(distance(nearest->offsetFrames, position));
        }
        // A title makes its line strictly found only when the text test holds and some instance of
        // this result lies within the window of that title; the normalized key makes several
        // placements of one line count once against U.
        for (const HumanTitle& title : candidates) {
            if (foundBy(title.text.toLower(), k)
                && EvaluationText::matchNearAnyTitle(r, { title }, kStrictWindow))
                strictLines.insert(EvaluationText::normalizedTitleText(title.text));
        }
    }
    const double strictRecall = ratio(strictLines.size(), U);
    const double strictPrecision = ratio(strictHits, strictHits + strictWrong);
    const double strictF1 = f1Of(strictPrecision, strictRecall);

    // 8. Bipartite, dump, per-clip.
    const bool dump = in.dumpPath.has_value();
    // The dump flag follows the path, so the bipartite pass collects rows only when they will be
    // written.
    const BipartiteEvaluation::Outcome bip = BipartiteEvaluation::evaluate(titles, lines, successful, in.captions, dump);
    if (dump) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier dump in place; the failure is only logged and the run goes on.
        QSaveFile file(*in.dumpPath);
        QString error;
        bool written = file.open(QIODevice::WriteOnly);
        if (written) {
            file.write((bip.dumpRows.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            written = file.commit();
        }
        if (!written)
            log.log(QStringLiteral("⚠️ EMB-DUMP write FAILED: ") + file.errorString());
        else
            log.log(QStringLiteral("📊 EMB-DUMP: %1 Paare (TP+FN_matcher+FN_intake) → %2").arg(bip.dumpRows.size()).arg(*in.dumpPath));
    }
    for (const QString& line : BipartiteEvaluation::reportLines(bip))
        log.log(line);
    details.append(BipartiteEvaluation::detailsLine(bip));
    const PerClipRecall::Outcome perClip = PerClipRecall::evaluate(titles, lines, successful);
    for (const QString& line : PerClipRecall::reportLines(perClip))
        log.log(line);
    details.append(PerClipRecall::detailsLine(perClip));

    // 10. Pickup recall.
    int pickupCount = 0;
    QStringList pickupLines;
    // Pickup lines are editor lines placed two or more times; pickupCount sums their placements,
    // e.g. lines placed 3 and 2 times give 5.
    for (const QString& key : uniqueLines) {
        if (lineCounts.value(key) >= 2) {
            pickupLines.append(key);
            pickupCount += lineCounts.value(key);
        }
    }
    int pickupHits = 0;
    // Each result credits only the first pickup line related by containment, and at most as many
    // hits as that line has placements: 5 instances against 3 placements add 3, 2 instances add 2.
    for (const MatchResult& r : successful) {
        const QString k = lowerLineText(r, lines);
        for (const QString& h : pickupLines) {
            if (h.contains(k) || k.contains(h)) {
                pickupHits += std::min(static_cast<int>(r.matches.size()), lineCounts.value(h));
                break;
            }
        }
    }
    // With no pickup lines there is nothing to miss, so pickup recall is 1.0.
    const double pickupRecall = pickupCount > 0 ? static_cast<double>(pickupHits) / pickupCount : 1.0;

    // 11. Loose and strict blocks.
    log.log(QString());
    log.log(QStringLiteral("=== LOOSE METRICS (substring match across entire timeline) ==="));
    log.log(QStringLiteral("Recall:                  %1  (%2 / %3)").arg(percent(recall)).arg(L).arg(U));
    log.log(QStringLiteral("Precision:               %1  (%2 / %3)").arg(percent(precision)).arg(looseMatchedResults).arg(S));
    log.log(QStringLiteral("F1:                      %1").arg(percent(f1)));
    log.log(QStringLiteral("Avg Position Error:      %1 frames (%2s @ 24fps)").arg(fixed(looseErrors.mean(), 1), fixed(looseErrors.mean() / 24, 2)));
    log.log(QStringLiteral("Max Position Error:      %1 frames").arg(static_cast<qint64>(looseErrors.max())));
    // False positives are the successful results that loosely matched no editor line, counted per
    // script line, not per instance.
    log.log(QStringLiteral("False Positives:         %1").arg(extraMatches.size()));
    log.log(QStringLiteral("Pickup Recall:           %1  (%2 / %3 pickup instances)").arg(percent(pickupRecall)).arg(pickupHits).arg(pickupCount));
    log.log(QString());
    log.log(QStringLiteral("=== STRICT METRICS (position-aware, ±5s tolerance per match instance) ==="));
    log.log(QStringLiteral("Strict Recall:           %1  (%2 / %3)").arg(percent(strictRecall)).arg(strictLines.size()).arg(U));
    log.log(QStringLiteral("Strict Precision:        %1  (%2 TP / %3 instances)").arg(percent(strictPrecision)).arg(strictHits).arg(strictHits + strictWrong));
    log.log(QStringLiteral("Strict F1:               %1").arg(percent(strictF1)));
    log.log(QStringLiteral("Strict Wrong-Placement:  %1  (app instances NOT near any human title)").arg(strictWrong));
    log.log(QStringLiteral("Strict Avg Pos Error:    %1 frames (%2s)").arg(fixed(strictErrors.mean(), 1), fixed(strictErrors.mean() / 24, 2)));
    log.log(QStringLiteral("Strict Max Pos Error:    %1 frames").arg(static_cast<qint64>(strictErrors.max())));

    // 12. Summary.
    details << QString() << QStringLiteral("=== RESULT ===") << QStringLiteral("Unique human lines: %1").arg(U)
            << QStringLiteral("Keywords matched: %1").arg(S) << QStringLiteral("Match instances: %1").arg(T)
            << QStringLiteral("MATCH RATE: %1%").arg(fixed(matchRate, 1))
            << QStringLiteral("Recall: ") + percent(recall) << QStringLiteral("Precision: ") + percent(precision)
            << QStringLiteral("F1: ") + percent(f1)
            << QStringLiteral("Avg PosErr: %1 frames").arg(fixed(looseErrors.mean(), 1))
            << QStringLiteral("False Positives: %1").arg(extraMatches.size())
            << QStringLiteral("Pickup Recall: ") + percent(pickupRecall)
            << QStringLiteral("STRICT Recall: ") + percent(strictRecall)
            << QStringLiteral("STRICT Precision: ") + percent(strictPrecision)
            << QStringLiteral("STRICT F1: ") + percent(strictF1)
            << QStringLiteral("STRICT Wrong-Placement: %1").arg(strictWrong);

    // 13. Banner.
    const QString rule(44, QLatin1Char('='));
    log.log(QString());
    log.log(rule);
    log.log(QStringLiteral("END-TO-END RESULT: %1% keywords matched").arg(fixed(matchRate, 1)));
    log.log(QString(15, QLatin1Char(' ')) + QStringLiteral("%1 instances found").arg(T));
    log.log(rule);

    result.humanTitleCount = N;
    result.appMatchedCount = T;
    result.matchRate = matchRate;
    result.details = details;
    // The lists are capped at 50 entries, while falsePositiveCount keeps the full number of extra
    // matches.
    result.missingTitles = missingTitles.mid(0, 50);
    result.extraMatches = extraMatches.mid(0, 50);
    result.recall = recall;
    result.precision = precision;
    result.f1 = f1;
    result.avgPositionErrorFrames = looseErrors.mean();
    result.maxPositionErrorFrames = looseErrors.max();
    result.falsePositiveCount = static_cast<int>(extraMatches.size());
    result.pickupRecall = pickupRecall;
    result.pickupCount = pickupCount;
    result.strictRecall = strictRecall;
    result.strictPrecision = strictPrecision;
    result.strictF1 = strictF1;
    result.strictTP = strictHits;
    result.strictFP = strictWrong;
    result.strictAvgPosErrorFrames = strictErrors.mean();
    result.strictMaxPosErrorFrames = strictErrors.max();
    result.bipTP = bip.tp;
    result.bipFN = bip.fn();
    result.bipFP = bip.fp;
    result.bipTrueErrors = bip.trueErrors();
    result.bipRecall = bip.recall();
    result.bipPrecision = bip.precision();
    return result;
}

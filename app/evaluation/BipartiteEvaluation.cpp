/*
 * Scores one scene's matching results against the editor's titles. titlePositions groups title
 * frames by the script line each title's text best resembles. evaluate walks each successful
 * result's caption matches in time order and pairs each with at most one untaken title position of
 * the same line. It sorts every leftover match by cause and every leftover position by how close
 * the captions come to that line. Lines that have titles but no successful result count in full as
 * missed. reportLines and detailsLine turn the counters into text.
 */
#include "evaluation/BipartiteEvaluation.h"

#include "evaluation/EvaluationText.h"
#include "core/ValueFormatter.h"

#include <algorithm>

namespace {

int64_t distance(int64_t a, int64_t b)
{
    return a > b ? a - b : b - a;
}

QString fixed(double value, int decimals)
{
    return ValueFormatter::fixed(value, decimals);
}

QString dumpRow(const QString& tag, const QString& line, const QString& caption)
{
    return tag + QLatin1Char('\t') + EvaluationText::cleanTab(line) + QLatin1Char('\t') + EvaluationText::cleanTab(caption);
}

}

// A zero denominator gives 0 rather than NaN. Example: tp 30, partialFN 6, missedFN 4 gives 30 /
// 40 = 0.75.
double BipartiteEvaluation::Outcome::recall() const
{
    return tp + fn() > 0 ? static_cast<double>(tp) / (tp + fn()) : 0.0;
}

double BipartiteEvaluation::Outcome::precision() const
{
    return tp + fp > 0 ? static_cast<double>(tp) / (tp + fp) : 0.0;
}

// Harmonic mean as a percentage: recall 0.75 and precision 0.6 give 0.9 / 1.35 = 66.67.
double BipartiteEvaluation::Outcome::f1Percent() const
{
    const double r = recall();
    const double p = precision();
    return r + p > 0 ? 2 * r * p / (r + p) * 100 : 0.0;
}

// Averages the frame distance over the paired hits only.
double BipartiteEvaluation::Outcome::meanPositionError() const
{
    if (positionErrors.isEmpty())
        return 0.0;
    double sum = 0;
    for (const int64_t error : positionErrors)
        sum += static_cast<double>(error);
    return sum / static_cast<double>(positionErrors.size());
}

QList<std::pair<QUuid, QList<int64_t>>> BipartiteEvaluation::titlePositions(const QList<HumanTitle>& titles,
                                                                            const QList<DialogueKeyword>& lines)
{
    QList<std::pair<QUuid, QList<int64_t>>> map;
    QHash<QUuid, qsizetype> indexOf;
    // Titles whose text resembles no line are dropped. indexOf remembers each line's slot, so a
    // line's place in the list is set by its first title in the given order, and later titles of
    // that line append to the same slot.
    for (const HumanTitle& title : titles) {
        const std::optional<QUuid> id = EvaluationText::bestKeywordId(title.text, lines);
        if (!id)
            continue;
        auto it = indexOf.find(*id);
        if (it == indexOf.end()) {
            indexOf.insert(*id, map.size());
            map.append({ *id, { title.offsetFrames } });
        } else {
            map[*it].second.append(title.offsetFrames);
        }
    }
    return map;
}

BipartiteEvaluation::Outcome BipartiteEvaluation::evaluate(const QList<HumanTitle>& titles,
                                                           const QList<DialogueKeyword>& lines,
                                                           const QList<MatchResult>& successful,
                                                           const QList<Caption>& captions, bool dump)
{
    Outcome out;
    // The ordered list is kept for the final missed-lines pass, and the hash gives lookup by line.
    const QList<std::pair<QUuid, QList<int64_t>>> positionsByLine = titlePositions(titles, lines);
    QHash<QUuid, QList<int64_t>> positionMap;
    for (const auto& [id, positions] : positionsByLine)
        positionMap.insert(id, positions);

    QSet<QUuid> successfulLines;
    for (const MatchResult& result : successful) {
        successfulLines.insert(result.keywordId);
        const std::optional<DialogueKeyword> line = result.keyword(lines);
        const QString label = line ? line->dialogue : QStringLiteral("?");
        QList<int64_t> positions = positionMap.value(result.keywordId);
        std::sort(positions.begin(), positions.end());
        QList<bool> taken(positions.size(), false);
        QList<CaptionMatch> matches = result.matches;
        // Matches are visited in caption start order, so earlier captions get first pick of the
        // positions.
        std::stable_sort(matches.begin(), matches.end(), [](const CaptionMatch& a, const CaptionMatch& b) {
            return a.caption.startTime < b.caption.startTime;
        });

        for (const CaptionMatch& match : matches) {
            const int64_t t = match.caption.startTime;
            qsizetype best = -1;
            // Greedy pick: the closest untaken position within kPairWindow, 120 frames. On a tie
            // the lower index wins, because the comparison is strict. Example: positions 100 and
            // 300 with a match at 200 take 100; a next match at 210 then takes 300, which is 90
            // frames away.
            for (qsizetype i = 0; i < positions.size(); ++i) {
                if (taken[i] || distance(positions[i], t) > kPairWindow)
                    continue;
                if (best < 0 || distance(positions[i], t) < distance(positions[best], t))
                    best = i;
            }
            if (best >= 0) {
                taken[best] = true;
                ++out.tp;
                out.positionErrors.append(distance(positions[best], t));
                if (dump)
                    out.dumpRows.append(dumpRow(QStringLiteral("TP"), label, match.caption.text));
                continue;
            }
            // An unpaired match is an extra. It is sorted by the nearestPosition result, whether
            // or not that position is taken. A line with no title positions at all makes it a
            // ghost orphan, and its label is recorded once per distinct line.
            ++out.fp;
            const std::optional<int64_t> nearest = EvaluationText::nearestPosition(positions, t);
            if (!nearest) {
                ++out.orphan;
                ++out.ghost;
                out.ghostLines.insert(label);
                continue;
            }
            const int64_t d = distance(*nearest, t);
            // Within the pair window, a position existed but was already taken, so the match
            // counts as a duplicate. Within 720 frames it counts as another take. Anything farther
            // counts as a real orphan.
            if (d <= kPairWindow) {
                ++out.duplicate;
            } else if (d <= kTakeWindow) {
                ++out.otherTake;
            } else {
                ++out.orphan;
                ++out.real;
                // Real orphans are split by the match's own score at 0.6.
                if (match.similarity >= 0.6)
                    ++out.legit;
                else
                    ++out.error;
                // At most 18 samples are kept. Seconds in the sample text are frames divided by
                // 24, whatever the scene's rate.
                if (out.orphanSamples.size() < 18) {
                    const int overlap = EvaluationText::sharedCount(
                        EvaluationText::letterWords(line ? line->dialogue : QString(), 3),
                        EvaluationText::letterWords(match.caption.text, 3));
                    out.orphanSamples.append(QStringLiteral("REAL ov=%1 KW '%2' ← '%3' @%4s (echte Pos @%5s)")
                                                 .arg(overlap)
                                                 .arg(label.left(24), match.caption.text.left(30),
                                                      fixed(static_cast<double>(t) / 24, 0),
                                                      fixed(static_cast<double>(*nearest) / 24, 0)));
                }
            }
        }

        // Each untaken position is a partial miss, because the line was matched elsewhere. Both
        // tests are checked in order, first the near window (72 frames), then the take window
        // (720), so each position lands in exactly one bucket.
        for (qsizetype i = 0; i < positions.size(); ++i) {
            if (taken[i])
                continue;
            ++out.partialFN;
            const int64_t p = positions[i];
            if (EvaluationText::asrHasKeywordNear(p, label, kNearWindow, captions)) {
                ++out.nearMatcher;
                if (dump) {
                    if (const auto text = EvaluationText::bestCaptionNear(p, label, kNearWindow, captions))
                        out.dumpRows.append(dumpRow(QStringLiteral("FN_matcher"), label, *text));
                }
            } else if (EvaluationText::asrHasKeywordNear(p, label, kTakeWindow, captions)) {
                ++out.inTake;
                if (dump) {
                    if (const auto text = EvaluationText::bestCaptionNear(p, label, kTakeWindow, captions))
                        out.dumpRows.append(dumpRow(QStringLiteral("FN_intake"), label, *text));
                }
            } else {
                ++out.asrGap;
                const std::optional<Caption> nearestCaption = EvaluationText::nearestCaption(captions, p);
                // With no captions at all, the gap is counted but yields no sample or dump row.
                if (!nearestCaption)
                    continue;
                const int64_t d = distance(nearestCaption->startTime, p);
                if (out.gapSamples.size() < 15) {
                    out.gapSamples.append(QStringLiteral("'%1' @%2s → nächste Cap %3s entf: '%4'")
                                              .arg(label.left(22), fixed(static_cast<double>(p) / 24, 0),
                                                   fixed(static_cast<double>(d) / 24, 1), nearestCaption->text.left(38)));
                }
                // A dump row is written only when the nearest caption lies within 240 frames; the
                // first 15 gaps become samples regardless of distance.
                if (dump && d <= kGapDumpWindow)
                    out.dumpRows.append(dumpRow(QStringLiteral("FN_asrgap"), label, nearestCaption->text));
            }
        }
    }

    // Lines that never appear in a successful result add all their title positions to missedFN. A
    // sample is written only when the line is still found in lines, up to 25 samples.
    for (const auto& [id, positions] : positionsByLine) {
        if (successfulLines.contains(id))
            continue;
        out.missedFN += static_cast<int>(positions.size());
        const auto line = std::find_if(lines.begin(), lines.end(), [&](const DialogueKeyword& l) { return l.id == id; });
        if (line != lines.end() && out.missedSamples.size() < 25)
            out.missedSamples.append(QStringLiteral("%1× '%2'").arg(positions.size()).arg(line->dialogue.left(45)));
    }
    return out;
}

QStringList BipartiteEvaluation::reportLines(const Outcome& o)
{
    QStringList lines;
    lines << QStringLiteral("=== BIPARTITE 1:1 EVAL (editor workload) ===")
          << QStringLiteral("Bip TP (hit):     %1").arg(o.tp)
          << QStringLiteral("Bip FN (missed):  %1   → editor must place manually").arg(o.fn())
          << QStringLiteral("  FN split:       partial-take=%1 (KW gefunden, anderer Take verpasst)  missed-KW=%2 (KW NIE gefunden)")
                 .arg(o.partialFN).arg(o.missedFN)
          << QStringLiteral("  FN-HOLBARKEIT (partial): Matcher(±3s)=%1 (nah, holbar)  imTake-Alignment(±30s)=%2 (im Take, falsch platziert → holbar)  ASR-Lücke=%3 (nirgends → hart)")
                 .arg(o.nearMatcher).arg(o.inTake).arg(o.asrGap)
          << QStringLiteral("  → HOLBAR gesamt: %1 von %2 partial-FN  (wenn alle geholt: +%1 TP)")
                 .arg(o.nearMatcher + o.inTake).arg(o.partialFN);
    if (!o.gapSamples.isEmpty()) {
        lines << QStringLiteral("  ASR-fehlt Stichproben (Verifikation: echte Lücke vs Fenster-Artefakt):");
        for (const QString& sample : o.gapSamples)
            lines << QStringLiteral("    ") + sample;
    }
    if (!o.missedSamples.isEmpty()) {
        lines << QStringLiteral("  Komplett verpasste Keywords:");
        for (const QString& sample : o.missedSamples)
            lines << QStringLiteral("    ") + sample;
    }
    // The extras block prints the totals from the cause counters: duplicate, other take and
    // orphan, then orphan split into ghost and real, and real split into legit and error.
    lines << QStringLiteral("Bip FP (extra):   %1   → editor must delete").arg(o.fp)
          << QStringLiteral("  FP breakdown:   duplicate=%1 (same spot 2×)  other-take=%2 (untitled take)  orphan=%3 (real error)")
                 .arg(o.duplicate).arg(o.otherTake).arg(o.orphan)
          << QStringLiteral("  ORPHAN split:   ghost=%1 (von %2 Müll-Keywords)  real=%3").arg(o.ghost).arg(o.ghostLines.size()).arg(o.real)
          << QStringLiteral("  REAL split:     legit=%1 (Score≥0.6 = korrekter Treffer in untiteltem Take, KEIN Fehler)  error=%2 (Score<0.6 = echter Cross-KW-Fehler)")
                 .arg(o.legit).arg(o.error)
          << QStringLiteral("  → ECHTE FEHLER der App gesamt: ghost-noise + real-error = %1 von %2 FP. Rest sind legit Mehrfach-Vorkommen.")
                 .arg(o.trueErrors()).arg(o.fp);
    if (!o.orphanSamples.isEmpty()) {
        lines << QStringLiteral("  ORPHAN-Beispiele (echte Fehler? oder Eval-Artefakt?):");
        for (const QString& sample : o.orphanSamples)
            lines << QStringLiteral("    • ") + sample;
    }
    // The mean error is shown in frames and in seconds at 24 fps. Net save is hits minus extras.
    const double mean = o.meanPositionError();
    lines << QStringLiteral("Bip Recall:       %1%  (%2/%3 editor positions hit)").arg(fixed(o.recall() * 100, 1)).arg(o.tp).arg(o.tp + o.fn())
          << QStringLiteral("Bip Precision:    %1%").arg(fixed(o.precision() * 100, 1))
          << QStringLiteral("Bip F1:           %1%").arg(fixed(o.f1Percent(), 1))
          << QStringLiteral("Bip AvgPosErr:    %1 frames (%2s)").arg(fixed(mean, 1), fixed(mean / 24, 2))
          << QStringLiteral("Editor net save:  %1 (TP minus FP)").arg(o.tp - o.fp);
    return lines;
}

// A one-line summary for the details view, with percentages to one decimal.
QString BipartiteEvaluation::detailsLine(const Outcome& o)
{
    return QStringLiteral("BIP TP=%1 FN=%2 FP=%3 R=%4% P=%5% F1=%6%")
        .arg(o.tp)
        .arg(o.fn())
        .arg(o.fp)
        .arg(fixed(o.recall() * 100, 1), fixed(o.precision() * 100, 1), fixed(o.f1Percent(), 1));
}

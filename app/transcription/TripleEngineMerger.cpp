/*
 * Merges three transcription passes, driven by the recogniser list. Each recogniser segment keeps
 * its timing and other fields and gets a fresh id, while its text may come from the best-matching
 * analyser segment and then from a dictation segment. wordOverlap matches texts on words of two or
 * more characters, and the bias test compares words of three or more against each bias string's
 * set.
 */
#include "transcription/TripleEngineMerger.h"

#include <QChar>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace {

// How far a candidate may lie from a recogniser segment: analyser candidates are measured by start
// or end, dictation candidates by start only.
constexpr double kCandidateWindow = 5.0;    // seconds
constexpr double kOverlapThreshold = 0.3;
constexpr double kCoverageMargin = 0.1;

bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Pieces of the text split at every space or tab, empty pieces included.
qsizetype pieceCount(const QString& text)
{
    static const QRegularExpression separator(QStringLiteral("[ \\t]"));
    return text.split(separator, Qt::KeepEmptyParts).size();
}

// The fraction of the reference set's words that also appear in `words`. With reference {alpha,
// beta, gamma, delta} and two of them present, the result is 0.5; an empty reference gives 0.
double sharedFraction(const QSet<QString>& words, const QSet<QString>& reference)
{
    if (reference.isEmpty())
        return 0;
    qsizetype shared = 0;
    for (const QString& word : reference) {
        if (words.contains(word))
            ++shared;
    }
    return static_cast<double>(shared) / static_cast<double>(reference.size());
}

}

namespace TripleEngineMerger {

QSet<QString> wordSet(const QString& text, int minLength)
{
    QSet<QString> words;
    QList<uint> current;
    auto flush = [&]() {
        if (current.size() >= minLength && !current.isEmpty())
            words.insert(QString::fromUcs4(reinterpret_cast<const char32_t*>(current.constData()), current.size()));
        current.clear();
    };
    for (uint c : text.toLower().toUcs4()) {
        if (isWordCharacter(static_cast<char32_t>(c)))
            current.append(c);
        else
            flush();
    }
    flush();
    return words;
}

double wordOverlap(const QString& a, const QString& b)
{
    const QSet<QString> first = wordSet(a, 2);
    const QSet<QString> second = wordSet(b, 2);
    if (first.isEmpty() || second.isEmpty())
        return 0;
    qsizetype shared = 0;
    for (const QString& word : first) {
        if (second.contains(word))
            ++shared;
    }
    // Dividing by the smaller set makes a short text fully contained in a long one score 1. For
    // example, "the cat sat" against "the cat ran away" shares 2 of min(3, 4) words, giving 0.667.
    return static_cast<double>(shared) / static_cast<double>(std::min(first.size(), second.size()));
}

MergeResult mergeTripleEngine(const QList<TranscriptionSegment>& pk, const QList<TranscriptionSegment>& sa,
                              const QList<TranscriptionSegment>& dict, const QStringList& biasStrings)
{
    MergeResult result;
    QList<QSet<QString>> biasWordSets;
    for (const QString& bias : biasStrings) {
        QSet<QString> words = wordSet(bias, 3);
        if (!words.isEmpty())
            biasWordSets.append(words);
    }

    for (const TranscriptionSegment& p : pk) {
        // Best analyser candidate by word overlap (strictly greater wins, so ties keep the first).
        const TranscriptionSegment* best = nullptr;
        double bestOverlap = 0;
        for (const TranscriptionSegment& candidate : sa) {
            // A candidate is near when either its end or its start lies within the window. The
            // negated test also rejects a NaN distance.
            const double distance = std::min(std::abs(candidate.endTime - p.endTime),
                                             std::abs(candidate.startTime - p.startTime));
            if (!(distance < kCandidateWindow))
                continue;
            const double overlap = wordOverlap(p.text, candidate.text);
            // Because bestOverlap starts at 0, a candidate with no shared word is never picked, so
            // best stays null when every overlap is 0.
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                best = &candidate;
            }
        }

        QString chosen = p.text;
        bool replaced = false;
        if (best) {
            if (bestOverlap >= kOverlapThreshold) {
                chosen = best->text;
                replaced = true;
            } else if (!best->text.isEmpty() && pieceCount(p.text) <= 2 && pieceCount(best->text) >= 2) {
                chosen = best->text;
                replaced = true;
            }
        }

        if (!biasStrings.isEmpty()) {
            const TranscriptionSegment* correction = nullptr;
            // Dictation candidates are matched against the recogniser's own text, not the chosen
            // one, and the first one that qualifies wins.
            for (const TranscriptionSegment& d : dict) {
                if (std::abs(d.startTime - p.startTime) < kCandidateWindow
                    && wordOverlap(p.text, d.text) >= kOverlapThreshold) {
                    correction = &d;
                    break;
                }
            }
            if (correction) {
                const QSet<QString> chosenWords = wordSet(chosen, 3);
                const QSet<QString> dictationWords = wordSet(correction->text, 3);
                double bestChosen = 0;
                double bestDictation = 0;
                // Each side keeps its best coverage of any single bias set; with no bias sets both
                // stay 0 and nothing changes. For example, 0.25 against 0.5 differs by 0.25 > 0.1,
                // so the dictation text wins.
                for (const QSet<QString>& biasWords : biasWordSets) {
                    bestChosen = std::max(bestChosen, sharedFraction(chosenWords, biasWords));
                    bestDictation = std::max(bestDictation, sharedFraction(dictationWords, biasWords));
                }
                if (bestDictation - bestChosen > kCoverageMargin) {
                    chosen = correction->text;
                    replaced = true;
                }
            }
        }

        TranscriptionSegment merged = p;
        merged.id = QUuid::createUuid();
        merged.text = chosen;
        result.segments.append(merged);
        if (replaced)
            ++result.replacedCount;
    }
    return result;
}

}

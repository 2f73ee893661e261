// The per-clip matcher's completion passes: gap filling between placed lines, tail and head
// expansion of placements, and the sentence splitter the head pass uses.
#include "matching/SyncClipMatcher.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// Words of at least two characters between spaces, commas and full stops.
int compressionWordCount(const QString& text)
{
    // Any other punctuation stays part of a word, and the empty words between consecutive
    // separators are not counted.
    int count = 0;
    QString current;
    auto close = [&] {
        if (TextSimilarity::characterCount(current) >= 2)
            ++count;
        current.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('.'))
            close();
        else
            current.append(c);
    }
    close();
    return count;
}

// Lower-cased pieces between white space of more than two characters (punctuation stays on).
QSet<QString> tailWordSet(const QString& text)
{
    // The expression is built once and shared by all calls. Punctuation stays on, so "here." and
    // "here" are different words.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    QSet<QString> words;
    for (const QString& piece : text.toLower().split(whiteSpace, Qt::SkipEmptyParts)) {
        if (TextSimilarity::characterCount(piece) > 2)
            words.insert(piece);
    }
    return words;
}

bool isTerminator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?');
}

}

// ---------------------------------------------------------------------------------------------
// Gap filling

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::forceFillGaps(const QList<KeywordAssignment>& assignments,
                                                                       const QList<DialogueKeyword>& keywords,
                                                                       const QList<Caption>& captions,
                                                                       const ScoreMatrix& scoreMatrix,
                                                                       const QString& clipName) const
{
    if (assignments.isEmpty())
        return assignments;

    const qsizetype K = keywords.size();
    const qsizetype C = captions.size();
    QHash<QUuid, qsizetype> keywordIndex;
    // The table is filled from the end, so when an id repeats, its first position wins.
    for (qsizetype k = K - 1; k >= 0; --k)
        keywordIndex.insert(keywords[k].id, k);

    QHash<qsizetype, qsizetype> firstAssignmentOf;   // keyword index -> first input assignment
    QHash<qsizetype, double> matchedScore;           // keyword index -> recorded score
    QHash<qsizetype, int> captionOf;                 // keyword index -> recorded caption
    QSet<int> claimed;
    // A line keeps its first input assignment, but its recorded score and caption come from its
    // last one. Assignments for lines missing from keywords are dropped from the result.
    for (qsizetype i = 0; i < assignments.size(); ++i) {
        const KeywordAssignment& a = assignments[i];
        const auto found = keywordIndex.constFind(a.keyword.id);
        if (found == keywordIndex.constEnd())
            continue;
        const qsizetype k = *found;
        if (!firstAssignmentOf.contains(k))
            firstAssignmentOf.insert(k, i);
        matchedScore.insert(k, a.score);
        if (a.captionIndex) {
            claimed.insert(*a.captionIndex);
            captionOf.insert(k, *a.captionIndex);
        }
    }
    if (firstAssignmentOf.isEmpty())
        return assignments;

    const auto matchedIndices = firstAssignmentOf.keys();
    const qsizetype firstMatched = *std::min_element(matchedIndices.begin(), matchedIndices.end());
    const qsizetype lastMatched = *std::max_element(matchedIndices.begin(), matchedIndices.end());
    // Candidates reach three lines before the first placed line and five past the last. The result
    // runs in keyword order over this range, not in input order.
    const qsizetype rangeStart = std::max<qsizetype>(firstMatched - 3, 0);
    const qsizetype rangeEnd = std::min<qsizetype>(lastMatched + 5, K - 1);

    const bool anchorFill = anchorGapFillEnabled();
    const double anchorMin = anchorGapFillMinAnchor();
    const bool compression = !ablationNoShortGen();
    const double compressionMin = forceFillCompressionMin();

    // The matrix may be smaller than the keyword or caption lists, so cells outside it read as 0.
    auto cell = [&](qsizetype k, qsizetype c) {
        if (size_t(k) >= scoreMatrix.size() || size_t(c) >= scoreMatrix[size_t(k)].size())
            return 0.0;
        return scoreMatrix[size_t(k)][size_t(c)];
    };

    QList<KeywordAssignment> result;
    for (qsizetype k = rangeStart; k <= rangeEnd; ++k) {
        if (const auto first = firstAssignmentOf.constFind(k); first != firstAssignmentOf.constEnd()) {
            result.append(assignments[*first]);
            continue;
        }

        // The nearest recorded captions on either side bound the search, and these include
        // captions filled earlier in this loop.
        std::optional<int> previousCaption;
        for (qsizetype p = k - 1; p >= 0 && !previousCaption; --p) {
            if (const auto found = captionOf.constFind(p); found != captionOf.constEnd())
                previousCaption = *found;
        }
        std::optional<int> nextCaption;
        for (qsizetype q = k + 1; q < K && !nextCaption; ++q) {
            if (const auto found = captionOf.constFind(q); found != captionOf.constEnd())
                nextCaption = *found;
        }
        const qsizetype low = std::max<qsizetype>(previousCaption.value_or(0) + 1, 0);
        const qsizetype high = std::min<qsizetype>(nextCaption.value_or(int(C - 1)) - 1, C - 1);

        std::optional<qsizetype> best;
        double bestScore = 0;
        // Among unclaimed captions the highest score wins and ties go to the earliest. A caption
        // is chosen even when every score is 0.
        for (qsizetype c = low; c <= high; ++c) {
            if (claimed.contains(int(c)))
                continue;
            const double score = cell(k, c);
            if (!best || score > bestScore) {
                best = c;
                bestScore = score;
            }
        }
        if (!best)
            continue;

        const Caption& candidate = captions[*best];
        // The candidate must not start before the previous line's caption or after the next line's
        // caption.
        if (previousCaption && candidate.startTime < captions[*previousCaption].startTime)
            continue;
        if (nextCaption && captions[*nextCaption].startTime < candidate.startTime)
            continue;

        // The default floor is 0.2. With anchoring on, a line whose two neighbours both scored at
        // least anchorMin has no floor. Otherwise, a line of three or more words against a caption
        // of two or fewer needs compressionMin.
        double minimum = 0.2;
        bool anchored = false;
        if (anchorFill && k > 0 && matchedScore.contains(k - 1) && matchedScore.contains(k + 1)
            && matchedScore.value(k - 1) >= anchorMin && matchedScore.value(k + 1) >= anchorMin) {
            minimum = 0.0;
            anchored = true;
        }
        if (compression && !anchored && compressionWordCount(keywords[k].dialogue) >= 3
            && compressionWordCount(candidate.text) <= 2)
            minimum = compressionMin;

        double placedScore = bestScore;
        // Below the floor, a sentence-embedding distance can still place the line. The similarity
        // 1 - 0.5 × distance must reach 0.7, and the placed score becomes max(best, 0.8 ×
        // similarity). Example: a distance of 0.4 gives 0.8, so the score is at least 0.64, while
        // a distance of 0.7 gives 0.65 and the line is skipped. A missing embedding or a
        // non-finite distance skips the line.
        if (!(bestScore >= minimum)) {
            const auto embedding = sentenceEmbedding();
            if (!embedding)
                continue;
            const auto distance = embedding->distance(keywords[k].dialogue, candidate.text);
            if (!distance || !std::isfinite(*distance))
                continue;
            const double similarity = 1.0 - 0.5 * *distance;
            if (!(similarity >= 0.7))
                continue;
            placedScore = std::max(bestScore, 0.8 * similarity);
        }

        // Claiming and recording the caption keeps later lines from reusing it and bounds their
        // search.
        claimed.insert(int(*best));
        captionOf.insert(k, int(*best));
        KeywordAssignment filled;
        filled.keyword = keywords[k];
        filled.matchedCaptions = {candidate};
        filled.startTime = candidate.startTime;
        filled.endTime = candidate.endTime;
        filled.score = placedScore;
        filled.status = classifier.classify(placedScore);
        filled.clipName = clipName;
        filled.captionIndex = int(*best);
        // Callers overwrite this with their own segment index.
        filled.segment = 0;
        result.append(filled);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Tail and head expansion

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::expandKeywordTails(const QList<KeywordAssignment>& assignments,
                                                                            const QList<Caption>& allCaptions,
                                                                            const QList<DialogueKeyword>& keywords)
{
    Q_UNUSED(keywords);
    // Up to three following captions may join. Each must start no earlier than the current end and
    // at most 144 frames after it.
    constexpr int64_t kMaxTailPause = 144;
    const qsizetype C = allCaptions.size();
    // A caption already placed on any line stops an expansion.
    QSet<int> occupied;
    for (const KeywordAssignment& a : assignments) {
        if (a.captionIndex)
            occupied.insert(*a.captionIndex);
    }

    QList<KeywordAssignment> result = assignments;
    for (KeywordAssignment& a : result) {
        if (!a.captionIndex)
            continue;
        // A line with no word longer than two characters never extends.
        const QSet<QString> lineWords = tailWordSet(a.keyword.dialogue);
        if (lineWords.isEmpty())
            continue;
        const qsizetype i = *a.captionIndex;
        int64_t currentEnd = a.endTime;
        QList<Caption> extended = a.matchedCaptions;
        bool grew = false;
        for (qsizetype j = i + 1; j <= std::min<qsizetype>(i + 3, C - 1); ++j) {
            const Caption& next = allCaptions[j];
            if (occupied.contains(int(j)) || next.startTime < currentEnd || next.startTime - currentEnd > kMaxTailPause)
                break;
            // A caption joins only if it shares a lower-cased word with the line. For example,
            // "the door." after the line "Close the door." shares "the" and "door.".
            if (!tailWordSet(next.text).intersects(lineWords))
                break;
            extended.append(next);
            currentEnd = next.endTime;
            grew = true;
        }
        if (grew) {
            a.matchedCaptions = extended;
            a.endTime = currentEnd;
        }
    }
    return result;
}

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::expandKeywordHeads(const QList<KeywordAssignment>& assignments,
                                                                            const QList<Caption>& allCaptions)
{
    if (assignments.isEmpty())
        return assignments;
    // Captions are sorted by start time so that stepping back one position reaches the caption
    // just before. With duplicate ids, the earliest position is recorded.
    QList<Caption> sorted = allCaptions;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Caption& a, const Caption& b) { return a.startTime < b.startTime; });
    QHash<QUuid, qsizetype> positionOf;
    for (qsizetype p = sorted.size() - 1; p >= 0; --p)
        positionOf.insert(sorted[p].id, p);
    // Captions on any line are off limits, and each caption gathered below joins this set, so
    // later lines cannot take it.
    QSet<QUuid> used;
    for (const KeywordAssignment& a : assignments) {
        for (const Caption& caption : a.matchedCaptions)
            used.insert(caption.id);
    }

    const TextSimilarity& similarity = TextSimilarity::shared();
    const int64_t maxGap = headExpandMaxGapFrames();
    const double minScore = headExpandMinScore();

    QList<KeywordAssignment> result = assignments;
    for (KeywordAssignment& a : result) {
        // Only a line of two or more sentences can grow a head.
        const QStringList parts = sentences(a.keyword.dialogue);
        if (parts.size() < 2 || a.matchedCaptions.isEmpty())
            continue;
        const Caption* earliest = &a.matchedCaptions.first();
        for (const Caption& caption : a.matchedCaptions) {
            if (caption.startTime < earliest->startTime)
                earliest = &caption;
        }
        const auto position = positionOf.constFind(earliest->id);
        if (position == positionOf.constEnd())
            continue;
        qsizetype p = *position;

        std::vector<PreparedText> preparedParts;
        preparedParts.reserve(size_t(parts.size()));
        for (const QString& part : parts)
            preparedParts.push_back(similarity.prepare(part));
        const PreparedText earliestText = similarity.prepare(earliest->text);
        // s is the sentence that best matches the earliest matched caption, with ties going to the
        // earlier sentence. When s is 0, nothing in the line comes before it.
        qsizetype s = 0;
        double bestScore = similarity.score(preparedParts[0], earliestText);
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const double score = similarity.score(preparedParts[size_t(i)], earliestText);
            if (score > bestScore) {
                bestScore = score;
                s = i;
            }
        }
        if (s == 0)
            continue;

        int64_t currentStart = a.startTime;
        QList<Caption> gathered;
        // Each step takes the caption just before. That caption must be unused, its pause must lie
        // between 0 and maxGap, and its score for sentence s - 1 must reach minScore and be no
        // lower than its score for sentence s. One sentence is consumed per caption. Example:
        // "Come in. Sit down. Tea?" whose earliest caption matches "Tea?" can gain at most two
        // earlier captions.
        while (s > 0 && p > 0) {
            const Caption& candidate = sorted[p - 1];
            if (used.contains(candidate.id))
                break;
            const int64_t pause = currentStart - candidate.endTime;
            if (pause < 0 || pause > maxGap)
                break;
            const PreparedText candidateText = similarity.prepare(candidate.text);
            const double earlier = similarity.score(preparedParts[size_t(s - 1)], candidateText);
            const double current = similarity.score(preparedParts[size_t(s)], candidateText);
            if (earlier < minScore || earlier < current)
                break;
            gathered.prepend(candidate);
            used.insert(candidate.id);
            currentStart = candidate.startTime;
            --s;
            --p;
        }
        if (!gathered.isEmpty()) {
            a.matchedCaptions = gathered + a.matchedCaptions;
            a.startTime = currentStart;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Sentences

QStringList SyncClipMatcher::sentences(const QString& text)
{
    // Splits after each run of . ! or ?, keeping the run with its sentence, and keeps trailing
    // text as a sentence too. Pieces without a letter or digit are dropped: "Wait... what?!" gives
    // "Wait..." and "what?!", while "..." alone gives nothing.
    QStringList pieces;
    QString current;
    auto close = [&] {
        const QString trimmed = current.trimmed();
        const bool meaningful = std::any_of(trimmed.begin(), trimmed.end(),
                                            [](QChar c) { return c.isLetterOrNumber(); });
        if (meaningful)
            pieces.append(trimmed);
        current.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        current.append(c);
        if (isTerminator(c)) {
            while (i + 1 < text.size() && isTerminator(text.at(i + 1)))
                current.append(text.at(++i));
            close();
        }
    }
    close();
    return pieces;
}

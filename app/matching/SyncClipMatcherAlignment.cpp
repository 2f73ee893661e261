// The per-clip matcher's alignments: the order-keeping dynamic programme, semantic recovery of
// unplaced runs, and the sliding-window proposals with their resolution into segments.
#include "matching/SyncClipMatcher.h"

#include "core/Log.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <unordered_map>

namespace {

// The choice recorded for each DP cell, read back from the bottom-right corner to recover the
// matched pairs. The zero value, skipKeyword, is what every cell starts as.
enum class Move : unsigned char { skipKeyword = 0, skipCaption = 1, match = 2 };

// Added to every matched cell so that, of two paths with nearly the same summed score, the one
// placing more lines wins. Two matches of 0.4 give 1.3, one match of 0.8 gives 1.05.
constexpr double kMatchBonus = 0.25;
// Matched pairs at either end of the alignment are dropped below this score.
constexpr double kEndTrimScore = 0.25;

// Joins captions first through last inclusive with single spaces; first and last must be valid
// indices with first <= last.
QString joinedText(const QList<Caption>& captions, qsizetype first, qsizetype last)
{
    QString text = captions[first].text;
    for (qsizetype i = first + 1; i <= last; ++i)
        text += QLatin1Char(' ') + captions[i].text;
    return text;
}

// Pieces of a text between spaces and tabs, empty pieces ignored.
int wordCountBySpacesAndTabs(const QString& text)
{
    int count = 0;
    bool inWord = false;
    // "Hi  there\t" counts 2: runs of spaces or tabs only close a word, and other whitespace such
    // as newlines counts as part of a word.
    for (const QChar c : text) {
        const bool separator = c == QLatin1Char(' ') || c == QLatin1Char('\t');
        if (separator) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count;
        }
    }
    return count;
}

}

// ---------------------------------------------------------------------------------------------
// Dynamic-programming alignment

struct SyncClipMatcher::SpanScoreCache {
    // A joined caption run is named by the ids of its first and last caption. The windows of one
    // pass are contiguous slices of the same caption list, so an id pair always stands for the
    // same text.
    struct Key {
        QUuid keyword;
        QUuid first;
        QUuid last;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const noexcept
        {
            return qHashMulti(0, key.keyword, key.first, key.last);
        }
    };
    // Final line × run scores. Values are stored on either scoring path, so a cache must not be
    // shared between matchers whose preparedScoring differs.
    std::unordered_map<Key, double, KeyHash> scores;
    // Prepared line texts by line id and joined caption runs by (first, last) caption id.
    QHash<QUuid, PreparedText> lines;
    QHash<std::pair<QUuid, QUuid>, PreparedText> runs;
};

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::optimalAlignment(const QList<DialogueKeyword>& keywords,
                                                                          const QList<Caption>& captions,
                                                                          const ScoreMatrix& scoreMatrix,
                                                                          double minMatchScore,
                                                                          const QString& clipName) const
{
    return alignment(keywords, captions, scoreMatrix, minMatchScore, clipName, nullptr);
}

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::alignment(const QList<DialogueKeyword>& keywords,
                                                                   const QList<Caption>& captions,
                                                                   const ScoreMatrix& scoreMatrix, double minMatchScore,
                                                                   const QString& clipName, SpanScoreCache* cache) const
{
    // m lines by n captions; the tables below are (m+1) × (n+1), with row 0 and column 0 as the
    // empty prefixes.
    const qsizetype m = keywords.size();
    const qsizetype n = captions.size();
    if (m == 0 || n == 0)
        return {};

    // Cells below the minimum are never matchable.
    auto cell = [&](qsizetype k, qsizetype c) {
        if (size_t(k) >= scoreMatrix.size() || size_t(c) >= scoreMatrix[size_t(k)].size())
            return 0.0;
        const double value = scoreMatrix[size_t(k)][size_t(c)];
        return value < minMatchScore ? 0.0 : value;
    };

    // Flat row-major tables: total holds the best summed score for the first i lines and first j
    // captions, and move holds the choice that produced it.
    const size_t width = size_t(n + 1);
    std::vector<double> total(size_t(m + 1) * width, 0.0);
    std::vector<Move> move(size_t(m + 1) * width, Move::skipKeyword);
    auto at = [&](qsizetype i, qsizetype j) { return size_t(i) * width + size_t(j); };

    for (qsizetype i = 1; i <= m; ++i) {
        for (qsizetype j = 1; j <= n; ++j) {
            const double s = cell(i - 1, j - 1);
            const double up = total[at(i - 1, j)];
            const double left = total[at(i, j - 1)];
            const double diag = s > 0 ? total[at(i - 1, j - 1)] + s + kMatchBonus : total[at(i - 1, j - 1)];
            // A match is taken on ties, and skipping a line is preferred over skipping a caption
            // when up equals left. This fixes which of several equally good alignments is
            // returned.
            if (s > 0 && diag >= up && diag >= left) {
                total[at(i, j)] = diag;
                move[at(i, j)] = Move::match;
            } else if (left <= up) {
                total[at(i, j)] = up;
                move[at(i, j)] = Move::skipKeyword;
            } else {
                total[at(i, j)] = left;
                move[at(i, j)] = Move::skipCaption;
            }
        }
    }

    QList<std::pair<qsizetype, qsizetype>> pairs;
    // Walks back from (m, n) until either side runs out. Each line and each caption appears in at
    // most one pair, and both indices rise together after the reverse.
    for (qsizetype i = m, j = n; i > 0 && j > 0;) {
        switch (move[at(i, j)]) {
        case Move::match:
            pairs.append({i - 1, j - 1});
            --i;
            --j;
            break;
        case Move::skipKeyword:
            --i;
            break;
        case Move::skipCaption:
            --j;
            break;
        }
    }
    std::reverse(pairs.begin(), pairs.end());

    // Every matched cell is at least minMatchScore and above 0, so this trim changes something
    // only when minMatchScore is below 0.25. Low pairs in the middle are kept.
    while (!pairs.isEmpty() && cell(pairs.first().first, pairs.first().second) < kEndTrimScore)
        pairs.removeFirst();
    while (!pairs.isEmpty() && cell(pairs.last().first, pairs.last().second) < kEndTrimScore)
        pairs.removeLast();

    // Pause limit in frames (default 48) for letting a placed line run on into the following
    // captions.
    const int64_t mergeGap = mergeGapFrames();
    // Scores a line against captions first..last joined. Without a cache (optimalAlignment) it
    // always scores raw texts. With a cache it prepares each line and each run once and reuses
    // finished scores across windows.
    auto spanScore = [&](const DialogueKeyword& keyword, qsizetype first, qsizetype last) {
        if (!cache)
            return textSimilarity->score(keyword.dialogue, joinedText(captions, first, last));
        const SpanScoreCache::Key key{keyword.id, captions[first].id, captions[last].id};
        const auto hit = cache->scores.find(key);
        if (hit != cache->scores.end())
            return hit->second;
        double score = 0;
        if (preparedScoring) {
            auto line = cache->lines.constFind(keyword.id);
            if (line == cache->lines.constEnd())
                line = cache->lines.insert(keyword.id, textSimilarity->prepare(keyword.dialogue));
            const std::pair<QUuid, QUuid> span{captions[first].id, captions[last].id};
            auto run = cache->runs.constFind(span);
            if (run == cache->runs.constEnd())
                run = cache->runs.insert(span, textSimilarity->prepare(joinedText(captions, first, last)));
            score = textSimilarity->score(*line, *run);
        } else {
            score = textSimilarity->score(keyword.dialogue, joinedText(captions, first, last));
        }
        cache->scores.emplace(key, score);
        return score;
    };
    QList<KeywordAssignment> assignments;
    assignments.reserve(pairs.size());
    // The line may take caption c alone, or c with one or two following captions. The winner is
    // whichever joined text scores strictly best.
    for (const auto& [k, c] : pairs) {
        const DialogueKeyword& keyword = keywords[k];
        double best = spanScore(keyword, c, c);
        qsizetype spanEnd = c;
        // Stops at the first overlap (negative pause) or pause of at least mergeGap. Example:
        // single 0.50, c..c+1 0.70, c..c+2 0.65 gives spanEnd = c+1. The loop does not look at
        // whether those captions are paired with later lines.
        for (qsizetype j = c + 1; j <= std::min(c + 2, n - 1); ++j) {
            const int64_t pause = captions[j].startTime - captions[j - 1].endTime;
            if (pause < 0 || pause >= mergeGap)
                break;
            const double joined = spanScore(keyword, c, j);
            if (joined > best) {
                best = joined;
                spanEnd = j;
            }
        }
        // Built field by field in one initialiser: a default record would first draw a fresh
        // line id only to have it overwritten (the alignment runs for every window).
        const double score = cell(k, c);
        assignments.append(KeywordAssignment{
            .keyword = keyword,
            .matchedCaptions = captions.mid(c, spanEnd - c + 1),
            .startTime = captions[c].startTime,
            .endTime = captions[spanEnd].endTime,
            .score = score,
            .status = classifier.classify(score),
            .clipName = clipName,
            .captionIndex = int(c),
            .segment = 0,
        });
    }
    return assignments;
}

// ---------------------------------------------------------------------------------------------
// Semantic recovery

QList<SyncClipMatcher::KeywordAssignment> SyncClipMatcher::semanticRecovery(
    const QList<KeywordAssignment>& assignments, const QList<DialogueKeyword>& keywords,
    const QList<Caption>& captions, const Ordinals& ordinals, const QString& clipName) const
{
    // Placed assignments in script order; captionIndex and segment of the input are passed through
    // unchanged.
    QList<KeywordAssignment> working = assignments;
    std::stable_sort(working.begin(), working.end(), [&](const KeywordAssignment& a, const KeywordAssignment& b) {
        return ordinalOf(ordinals, a.keyword.id) < ordinalOf(ordinals, b.keyword.id);
    });
    QSet<QUuid> placed;
    for (const KeywordAssignment& a : working)
        placed.insert(a.keyword.id);

    struct Gap {
        int startKW = 0;
        int endKW = 0;
        QList<DialogueKeyword> missingKWs;
    };
    // Gaps are runs of consecutive unplaced lines in ordinal order. Only runs of at least
    // recoveryMinGap (default 3) lines are kept, and startKW and endKW are their first and last
    // ordinals.
    QList<DialogueKeyword> sortedKeywords = keywords;
    std::stable_sort(sortedKeywords.begin(), sortedKeywords.end(),
                     [&](const DialogueKeyword& a, const DialogueKeyword& b) {
                         return ordinalOf(ordinals, a.id) < ordinalOf(ordinals, b.id);
                     });
    const int64_t minGap = recoveryMinGap();
    QList<Gap> gaps;
    QList<DialogueKeyword> run;
    auto closeRun = [&] {
        if (run.size() >= minGap)
            gaps.append({ordinalOf(ordinals, run.first().id), ordinalOf(ordinals, run.last().id), run});
        run.clear();
    };
    for (const DialogueKeyword& keyword : sortedKeywords) {
        if (placed.contains(keyword.id))
            closeRun();
        else
            run.append(keyword);
    }
    // Closes a run reaching the end of the script; such a gap has no following placement and is
    // skipped below.
    closeRun();
    if (gaps.isEmpty())
        return working;

    klogLine(QStringLiteral("[SyncClipMatcher] 🔍 RECOVERY: %1 gap(s) found on %2").arg(gaps.size()).arg(clipName));

    // Collected once from the input assignments. Captions taken by one recovered gap are not added
    // to this set.
    QSet<QUuid> usedCaptions;
    for (const KeywordAssignment& a : working) {
        for (const Caption& caption : a.matchedCaptions)
            usedCaptions.insert(caption.id);
    }

    // The window lies between the latest-ending placement before the gap and the earliest-starting
    // placement after it. Placements appended by earlier gaps count here.
    for (const Gap& gap : gaps) {
        const KeywordAssignment* previous = nullptr;
        const KeywordAssignment* next = nullptr;
        for (const KeywordAssignment& a : working) {
            const int ord = ordinalOf(ordinals, a.keyword.id);
            if (ord < gap.startKW && (!previous || a.endTime > previous->endTime))
                previous = &a;
            if (ord > gap.endKW && (!next || a.startTime < next->startTime))
                next = &a;
        }
        if (!next)
            continue;

        // Without a placement before the gap, the window opens 24 frames before the earliest
        // caption. With no captions it opens at -24.
        int64_t windowStart = -24;
        if (previous) {
            windowStart = previous->endTime;
        } else if (!captions.isEmpty()) {
            const auto earliest = std::min_element(captions.begin(), captions.end(), [](const Caption& a, const Caption& b) {
                return a.startTime < b.startTime;
            });
            windowStart = earliest->startTime - 24;
        }
        const int64_t windowEnd = next->startTime;
        QList<Caption> windowCaptions;
        // Free captions are chosen by start time only, in [windowStart, windowEnd). A caption
        // starting before the previous line's end is excluded.
        for (const Caption& caption : captions) {
            if (!usedCaptions.contains(caption.id) && caption.startTime >= windowStart && caption.startTime < windowEnd)
                windowCaptions.append(caption);
        }
        if (windowCaptions.isEmpty())
            continue;

        QStringList lineTexts;
        QStringList captionTexts;
        for (const DialogueKeyword& keyword : gap.missingKWs)
            lineTexts.append(keyword.dialogue);
        for (const Caption& caption : windowCaptions)
            captionTexts.append(caption.text);
        // Both lists need vectors; with no embedding the gap stays open.
        const auto lineVectors = batchEmbeddings(lineTexts);
        const auto captionVectors = batchEmbeddings(captionTexts);
        if (!lineVectors || !captionVectors)
            continue;

        std::vector<PreparedText> preparedCaptions;
        preparedCaptions.reserve(size_t(windowCaptions.size()));
        for (const Caption& caption : windowCaptions)
            preparedCaptions.push_back(textSimilarity->prepare(caption.text));
        ScoreMatrix matrix(size_t(gap.missingKWs.size()), std::vector<double>(size_t(windowCaptions.size()), 0.0));
        for (qsizetype k = 0; k < gap.missingKWs.size(); ++k) {
            const PreparedText line = textSimilarity->prepare(gap.missingKWs[k].dialogue);
            for (qsizetype c = 0; c < windowCaptions.size(); ++c) {
                const double lexical = textSimilarity->score(line, preparedCaptions[size_t(c)]);
                const double cosine = cosineSimilarity((*lineVectors)[size_t(k)], (*captionVectors)[size_t(c)]);
                // A cell takes the better of lexical score and embedding cosine, so a paraphrase
                // with few shared words can still pass recoverySemMinScore (default 0.55).
                matrix[size_t(k)][size_t(c)] = std::max(lexical, cosine);
            }
        }
        // captionIndex of these assignments counts within windowCaptions, not within the clip's
        // captions.
        const QList<KeywordAssignment> found =
            optimalAlignment(gap.missingKWs, windowCaptions, matrix, recoverySemMinScore(), clipName);
        if (found.isEmpty())
            continue;
        klogLine(QStringLiteral("[SyncClipMatcher] ✅ RECOVERY: Filled gap KW#%1-%2 with %3 matches on %4")
                     .arg(gap.startKW)
                     .arg(gap.endKW)
                     .arg(found.size())
                     .arg(clipName));
        // Recovered assignments are appended after the sorted ones, so the result is not in script
        // order when a gap was filled.
        working.append(found);
    }
    return working;
}

// ---------------------------------------------------------------------------------------------
// Sliding windows

QList<SyncClipMatcher::WindowMatch> SyncClipMatcher::slidingWindowMatch(const QList<DialogueKeyword>& keywords,
                                                                      const QList<Caption>& captions,
                                                                      const ScoreMatrix& scoreMatrix,
                                                                      const QString& clipName, int windowSize,
                                                                      double minAvgScore, double minMatchRatio) const
{
    const qsizetype K = keywords.size();
    const qsizetype C = captions.size();
    if (K == 0 || C == 0 || windowSize <= 0)
        return {};

    // Keyword windows overlap by half. With windowSize 8 and 10 lines, the starts are 0, 4 and 8,
    // covering 8, 6 and 2 lines; the final windows are shorter.
    const qsizetype stride = std::max(1, windowSize / 2);
    constexpr double kWindowMinMatchScore = 0.3;
    QList<WindowMatch> proposals;
    SpanScoreCache cache;

    // scoreMatrix must hold a row for each line, each at least as long as the caption list, since
    // the slices below index it without checks.
    for (qsizetype s = 0; s < K; s += stride) {
        const qsizetype kEnd = std::min<qsizetype>(s + windowSize, K);
        const qsizetype k = kEnd - s;
        const QList<DialogueKeyword> windowKeywords = keywords.mid(s, k);
        // Caption windows start every 2 captions and span 4 captions per line of the keyword
        // window, clipped at the end. For 6 lines that is 24 captions.
        for (qsizetype c = 0; c < C; c += 2) {
            const qsizetype cEnd = std::min<qsizetype>(c + 4 * k, C);
            // A window of a single caption is skipped.
            if (cEnd - c < 2)
                continue;
            ScoreMatrix sub(static_cast<size_t>(k));
            for (qsizetype row = 0; row < k; ++row) {
                const std::vector<double>& source = scoreMatrix[size_t(s + row)];
                sub[size_t(row)].assign(source.begin() + c, source.begin() + cEnd);
            }
            // Cells below 0.3 are unmatchable here. The shared cache means a line meets each
            // caption run, by id, at most once per pass.
            const QList<KeywordAssignment> aligned =
                alignment(windowKeywords, captions.mid(c, cEnd - c), sub, kWindowMinMatchScore, clipName, &cache);
            if (aligned.isEmpty())
                continue;
            double sum = 0;
            for (const KeywordAssignment& a : aligned)
                sum += a.score;
            const double mean = sum / double(aligned.size());
            // share is matched lines over window lines. Example: k = 8, 4 matched with mean 0.50
            // passes the defaults 0.45 and 0.4; 3 matched (0.375) fails.
            const double share = double(aligned.size()) / double(k);
            if (mean < minAvgScore || share < minMatchRatio)
                continue;

            WindowMatch window;
            window.kwStart = int(s);
            window.kwEnd = int(kEnd);
            window.capStart = int(c);
            window.capEnd = int(cEnd);
            window.score = mean;
            window.matchCount = int(aligned.size());
            // Shifts captionIndex from window-relative to clip-relative so that
            // resolveWindowMatches can compare claims across windows.
            for (KeywordAssignment a : aligned) {
                if (a.captionIndex)
                    a.captionIndex = *a.captionIndex + int(c);
                a.segment = 0;
                window.assignments.append(a);
            }
            proposals.append(window);
        }
    }
    return proposals;
}

QList<QList<SyncClipMatcher::KeywordAssignment>> SyncClipMatcher::resolveWindowMatches(const QList<WindowMatch>& windows,
                                                                                     const Ordinals& ordinals)
{
    if (windows.isEmpty())
        return {};
    // Stronger windows claim captions first; the stable sort keeps generation order on equal
    // scores.
    QList<WindowMatch> sorted = windows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WindowMatch& a, const WindowMatch& b) { return a.score > b.score; });

    QSet<int> claimed;
    QList<KeywordAssignment> pool;
    for (const WindowMatch& window : sorted) {
        QList<int> newClaims;
        for (const KeywordAssignment& a : window.assignments) {
            if (a.captionIndex) {
                if (claimed.contains(*a.captionIndex))
                    continue;
                const double floor = wordCountBySpacesAndTabs(a.keyword.dialogue) <= 3 ? 0.4 : 0.3;
                if (a.score < floor)
                    continue;
                newClaims.append(*a.captionIndex);
            }
            pool.append(a);
        }
        // Claims take effect after the whole window, so they block only lower-ranked windows. The
        // same line may still enter the pool several times on different captions.
        for (int index : newClaims)
            claimed.insert(index);
    }
    // All kept assignments are put in time order before being cut into takes and pickups.
    std::stable_sort(pool.begin(), pool.end(),
                     [](const KeywordAssignment& a, const KeywordAssignment& b) { return a.startTime < b.startTime; });
    if (pool.isEmpty())
        return {};

    QList<QList<KeywordAssignment>> segments;
    segments.append(QList<KeywordAssignment>{pool.first()});
    // A new segment starts when an ordinal falls more than 2 below the highest seen so far.
    // Ordinals 5, 6, 7, 3 split before 3 (3 < 5); 5, 6, 7, 6 stay together.
    int runningMax = ordinalOf(ordinals, pool.first().keyword.id);
    for (qsizetype i = 1; i < pool.size(); ++i) {
        const int ord = ordinalOf(ordinals, pool[i].keyword.id);
        if (ord < runningMax - 2) {
            segments.append(QList<KeywordAssignment>{pool[i]});
            runningMax = ord;
        } else {
            segments.last().append(pool[i]);
            runningMax = std::max(runningMax, ord);
        }
    }

    const double junkMin = junkSegmentMinScore();
    QList<QList<KeywordAssignment>> result;
    for (const QList<KeywordAssignment>& segment : segments) {
        // One assignment per line: the highest score, the earlier one on ties.
        QList<KeywordAssignment> kept;
        // Maps a line id to its slot in kept, so a later higher score replaces the entry in place.
        QHash<QUuid, qsizetype> positionOf;
        for (const KeywordAssignment& a : segment) {
            const auto found = positionOf.constFind(a.keyword.id);
            if (found == positionOf.constEnd()) {
                positionOf.insert(a.keyword.id, kept.size());
                kept.append(a);
            } else if (a.score > kept[*found].score) {
                kept[*found] = a;
            }
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const KeywordAssignment& a, const KeywordAssignment& b) { return a.startTime < b.startTime; });
        // Short segments of at most 3 lines survive only with a mean of at least
        // junkSegmentMinScore (default 0.45). Longer segments are always kept.
        if (kept.size() <= 3) {
            double sum = 0;
            for (const KeywordAssignment& a : kept)
                sum += a.score;
            if (sum / double(kept.size()) < junkMin)
                continue;
        }
        result.append(kept);
    }
    // Segments come out in the time order of their first assignment.
    return result;
}

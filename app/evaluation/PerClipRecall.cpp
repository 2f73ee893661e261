/*
 * Measures, clip by clip, how many editor titles the application reproduced. Each title is
 * resolved to its best script line with EvaluationText::bestKeywordId and grouped under its clip,
 * and every caption match of a successful result is grouped the same way under its caption's clip.
 * Within a clip, titles are paired greedily, in list order, with the closest unused caption of the
 * same line inside BipartiteEvaluation::kPairWindow frames. The hit counts then roll up into the
 * micro, macro and median percentages that reportLines and detailsLine format.
 */
#include "evaluation/PerClipRecall.h"

#include "evaluation/BipartiteEvaluation.h"
#include "evaluation/EvaluationText.h"
#include "core/ValueFormatter.h"

#include <QHash>
#include <algorithm>

namespace {

// A script line id and the frame where it occurs, used for both editor titles and application
// captions.
struct Entry {
    QUuid line;
    int64_t frame = 0;
};

int64_t distance(int64_t a, int64_t b)
{
    return a > b ? a - b : b - a;
}

}

PerClipRecall::Outcome PerClipRecall::evaluate(const QList<HumanTitle>& titles, const QList<DialogueKeyword>& lines,
                                               const QList<MatchResult>& successful)
{
    QList<QString> clipOrder;
    QHash<QString, QList<Entry>> editor;
    // Titles with no clip name or no resolvable line are dropped. clipOrder records each clip on
    // its first kept title, so every listed clip has at least one entry and the recall division
    // below never divides by zero.
    for (const HumanTitle& title : titles) {
        if (!title.clipName)
            continue;
        const std::optional<QUuid> id = EvaluationText::bestKeywordId(title.text, lines);
        if (!id)
            continue;
        if (!editor.contains(*title.clipName))
            clipOrder.append(*title.clipName);
        editor[*title.clipName].append({ *id, title.offsetFrames });
    }
    QHash<QString, QList<Entry>> app;
    // Captions without a clip name are ignored, and candidates gathered for a clip the editor
    // never titled are never read.
    for (const MatchResult& result : successful) {
        for (const CaptionMatch& match : result.matches) {
            if (match.caption.clipName)
                app[*match.caption.clipName].append({ result.keywordId, match.caption.startTime });
        }
    }

    Outcome out;
    QList<double> recalls;
    for (const QString& clip : clipOrder) {
        const QList<Entry>& titlesOfClip = editor.value(clip);
        const QList<Entry> candidates = app.value(clip);
        // Marks paired candidates, so one caption instance serves at most one title.
        QList<bool> used(candidates.size(), false);
        int hits = 0;
        for (const Entry& title : titlesOfClip) {
            qsizetype best = -1;
            for (qsizetype i = 0; i < candidates.size(); ++i) {
                if (used[i] || candidates[i].line != title.line
                    || distance(candidates[i].frame, title.frame) > BipartiteEvaluation::kPairWindow)
                    continue;
                // Keeps the nearest qualifying candidate, and on equal distance the earlier index
                // wins. For a title at frame 100 with same-line candidates at 40 and 130, the
                // distances are 60 and 30, so 130 is picked.
                if (best < 0 || distance(candidates[i].frame, title.frame) < distance(candidates[best].frame, title.frame))
                    best = i;
            }
            if (best >= 0) {
                used[best] = true;
                ++hits;
            }
        }
        const int count = static_cast<int>(titlesOfClip.size());
        const double recall = static_cast<double>(hits) / count;
        recalls.append(recall);
        out.hits += hits;
        out.entries += count;
        // A clip at 100% also counts as good. With 4 of 5 titles hit, recall 0.8 is good but not
        // full, and 2 of 5 is poor.
        if (hits == count)
            ++out.fullClips;
        if (recall >= 0.8)
            ++out.goodClips;
        if (recall < 0.5)
            ++out.poorClips;
    }
    out.clips = static_cast<int>(clipOrder.size());
    // Micro pools all titles, while macro averages the per-clip recalls: clips at 1/1 and 1/3 give
    // micro 2/4 = 50% but macro 66.7%.
    out.micro = out.entries > 0 ? 100.0 * out.hits / out.entries : 0.0;
    if (!recalls.isEmpty()) {
        double sum = 0;
        for (const double r : recalls)
            sum += r;
        out.macro = 100.0 * sum / recalls.size();
        QList<double> sorted = recalls;
        std::sort(sorted.begin(), sorted.end());
        // Takes the element at size/2 of the sorted recalls, so with four clips this is the
        // third-lowest value, not the mean of the middle two.
        out.median = 100.0 * sorted.at(sorted.size() / 2);
    }
    return out;
}

QStringList PerClipRecall::reportLines(const Outcome& o)
{
    return {
        QStringLiteral("=== PER-CLIP RECALL (per-take editor workload) ==="),
        QStringLiteral("Clips with editor titles: %1").arg(o.clips),
        QStringLiteral("Per-clip recall (micro ΣTP/Σtitles): %1%  (%2/%3)").arg(ValueFormatter::fixed(o.micro, 1)).arg(o.hits).arg(o.entries),
        QStringLiteral("Per-clip recall (macro avg / median): %1% / %2%").arg(ValueFormatter::fixed(o.macro, 1), ValueFormatter::fixed(o.median, 1)),
        QStringLiteral("Clip quality: %1 clips at 100%, %2 clips ≥80%, %3 clips <50%").arg(o.fullClips).arg(o.goodClips).arg(o.poorClips),
    };
}

QString PerClipRecall::detailsLine(const Outcome& o)
{
    return QStringLiteral("PERCLIP micro=%1% macro=%2% clips=%3 (%4/%5)")
        .arg(ValueFormatter::fixed(o.micro, 1), ValueFormatter::fixed(o.macro, 1))
        .arg(o.clips)
        .arg(o.hits)
        .arg(o.entries);
}

/*
 * Compares script lines with transcription segments in two passes over texts prepared once. The
 * first pass gives each line its best-scoring segment and files the line as found or missing
 * against missingThreshold. The second gives each long enough segment its best-scoring line. It
 * keeps the segment as an improvisation when even that score is under improvisationThreshold.
 * Improvisations are then ordered by start time and capped, and shared() hands out one stateless
 * instance.
 */
#include "script/ScriptAnalyzer.h"

#include "matching/TextSimilarity.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Texts are lower-cased before they are prepared, so the similarity's speaker-label removal
// does not apply.
PreparedText preparedLower(const QString& text)
{
    return TextSimilarity::shared().prepare(text.toLower());
}

// Segments shorter than this, counted with TextSimilarity::characterCount, are never reported as
// improvisations, whatever their score.
constexpr int improvisationMinimumLength = 11;
constexpr qsizetype maximumImprovisations = 20;

}

const ScriptAnalyzer& ScriptAnalyzer::shared()
{
    static const ScriptAnalyzer instance;
    return instance;
}

ScriptAnalyzer::AnalysisResult ScriptAnalyzer::analyze(const QList<DialogueKeyword>& keywords,
                                                       const QList<TranscriptionSegment>& transcription) const
{
    AnalysisResult result;
    // With no lines there is also no improvisation pass, since keywords[best] would have no line
    // to point at.
    if (keywords.isEmpty())
        return result;

    // Every line and segment is compared with every segment and line: prepare each once.
    const TextSimilarity& similarity = TextSimilarity::shared();
    std::vector<PreparedText> lines;
    lines.reserve(size_t(keywords.size()));
    for (const DialogueKeyword& keyword : keywords)
        lines.push_back(preparedLower(keyword.dialogue));
    std::vector<PreparedText> segments;
    segments.reserve(size_t(transcription.size()));
    for (const TranscriptionSegment& segment : transcription)
        segments.push_back(preparedLower(segment.text));

    for (qsizetype k = 0; k < keywords.size(); ++k) {
        const DialogueKeyword& keyword = keywords[k];
        // Without segments every line is missing with score 0 and no best match; the scoring loop
        // below would otherwise leave best at -1.
        if (transcription.isEmpty()) {
            result.missingKeywords.append(MissingKeyword { QUuid::createUuid(), keyword, std::nullopt, 0.0 });
            continue;
        }
        qsizetype best = -1;
        double bestScore = 0.0;
        for (qsizetype i = 0; i < transcription.size(); ++i) {
            const double score = similarity.score(lines[size_t(k)], segments[size_t(i)]);
            // best < 0 accepts the first segment even at score 0, so best always indexes a real
            // segment afterwards. Ties keep the earlier segment, because only a strictly higher
            // score replaces it.
            if (best < 0 || score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        // The threshold is inclusive: a best score of exactly 0.35 counts as found.
        if (bestScore >= missingThreshold)
            result.foundKeywords.append(FoundKeyword { QUuid::createUuid(), keyword, transcription[best].text, bestScore });
        else
            result.missingKeywords.append(MissingKeyword { QUuid::createUuid(), keyword, transcription[best].text, bestScore });
    }

    for (qsizetype s = 0; s < transcription.size(); ++s) {
        const TranscriptionSegment& segment = transcription[s];
        if (TextSimilarity::characterCount(segment.text) < improvisationMinimumLength)
            continue;
        qsizetype best = -1;
        double bestScore = 0.0;
        for (qsizetype i = 0; i < keywords.size(); ++i) {
            // The segment is passed first here, the reverse of the first pass, because each
            // segment is now looking for its closest line.
            const double score = similarity.score(segments[size_t(s)], lines[size_t(i)]);
            if (best < 0 || score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        // Example: a segment whose closest line scores 0.3 is kept with that line's text as its
        // best match; one whose closest line scores 0.4 or more is dropped.
        if (bestScore < improvisationThreshold) {
            result.improvisations.append(Improvisation {
                QUuid::createUuid(), segment.text, segment.startTime, segment.endTime,
                keywords[best].character + QStringLiteral(": ") + keywords[best].dialogue, bestScore });
        }
    }
    // stable_sort keeps transcription order among equal start times, and the cap applies after
    // sorting, so the twenty earliest are kept.
    std::stable_sort(result.improvisations.begin(), result.improvisations.end(),
                     [](const Improvisation& a, const Improvisation& b) { return a.startTime < b.startTime; });
    if (result.improvisations.size() > maximumImprovisations)
        result.improvisations.resize(maximumImprovisations);
    return result;
}

QString ScriptAnalyzer::formatTime(double seconds)
{
    // Clamping to 1e15 before the cast keeps huge inputs within long long. Example: 3725.9
    // truncates to 3725 and gives "1:02:05"; 59.9 gives "0:59".
    const long long t = std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::trunc(std::min(seconds, 1e15))) : 0;
    if (t < 3600)
        return QString::asprintf("%lld:%02lld", t / 60, t % 60);
    return QString::asprintf("%lld:%02lld:%02lld", t / 3600, (t % 3600) / 60, t % 60);
}

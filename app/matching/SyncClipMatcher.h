#pragma once
// Caption matching against synchronised clips: the per-clip matcher.
//
// For every clip of the assembled sequence it takes the captions transcribed from that clip,
// drops crew talk, chooses the script lines of the clip's scene, scores a line × caption matrix,
// splits the clip into takes and pickups, aligns lines to captions in script order (sliding
// windows by default, a global dynamic programme when QXR_USE_DP=1), fills gaps, adjusts
// boundaries and reports per clip a list of assignments and a diagnostics record.
//
// Frame numbers are signed 64-bit integers in the time base of the captions the matcher was
// given; the matcher has no frame rate of its own. All operations are synchronous and may run
// on any thread; the only shared state is the matching language and the sentence-embedding
// caches, both behind one lock.
#include "model/keywords/DialogueKeyword.h"
#include "model/MatchResult.h"
#include "model/event/SyncClipData.h"
#include "matching/EmbeddingProvider.h"
#include "matching/TextSimilarity.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class SyncClipMatcher {
public:
    // ---- Records passed between the passes and to callers ----

    // One script line placed on one run of captions of one clip.
    struct KeywordAssignment {
        DialogueKeyword keyword;
        QList<Caption> matchedCaptions;     // in time order
        int64_t startTime = 0;
        int64_t endTime = 0;
        double score = 0.0;                 // 0…1
        MatchStatus status = MatchStatus::noMatch;
        QString clipName;
        // Index of the first covered caption in the caption list the aligning step worked on
        // (the clip's dialogue captions, or one segment's captions on the DP path).
        std::optional<int> captionIndex;
        int segment = 0;                    // take or pickup number inside the clip
    };

    // The assignments of one clip (never empty).
    struct ClipMatchResult {
        QString clipName;
        std::optional<QString> sceneNumber;
        QList<KeywordAssignment> assignments;
    };

    // What happened in one clip.
    struct ClipDiagnostics {
        struct UnmatchedKeywordInfo {
            QUuid id = QUuid::createUuid();
            qint64 keywordNumber = 0;
            QString keywordText;            // first 50 characters of the dialogue
            double bestCaptionScore = 0.0;  // best cell of the line's row
            QString bestCaptionText;        // first 50 characters; empty when no cell is above 0
            QString reason;
        };
        struct TimeRange {
            int64_t start = 0;
            int64_t end = 0;
            bool operator==(const TimeRange&) const = default;
        };

        QUuid id = QUuid::createUuid();
        QString clipName;
        std::optional<QString> sceneNumber;
        int totalCaptionsAssigned = 0;      // before the non-dialogue filter
        std::optional<TimeRange> captionTimeRange;   // first start / last end of dialogue captions
        int nonDialogueFiltered = 0;
        int totalKeywords = 0;              // eligible lines
        int matchedByDP = 0;
        int matchedByForceFill = 0;         // may be negative on the DP path
        QStringList unmatchedKeywords;      // "<number> <character>"
        QList<UnmatchedKeywordInfo> unmatchedScoreInfo;   // DP path only
    };

    // One accepted window proposal of the sliding-window pass.
    struct WindowMatch {
        int kwStart = 0;
        int kwEnd = 0;                      // one past the last keyword
        int capStart = 0;
        int capEnd = 0;                     // one past the last caption
        double score = 0.0;                 // mean score of the assignments
        int matchCount = 0;
        QList<KeywordAssignment> assignments;   // captionIndex clip-relative, segment 0
    };

    // Rows per line, columns per caption.
    using ScoreMatrix = std::vector<std::vector<double>>;
    // Line id -> position in script order.
    using Ordinals = QHash<QUuid, int>;

    struct MatchAllResult {
        QList<ClipMatchResult> results;
        QList<ClipDiagnostics> diagnostics;
        bool cancelled = false;             // the run stopped between clips; the lists are partial
    };

    // How a run is carried out. Clips are independent: with more than one job they are matched
    // side by side (OrderedParallelRun) and applied in clip order, so results, diagnostics and
    // log lines are the same as with one job. `cancel` is checked between clips.
    struct RunControl {
        int jobs = 1;                       // clips worked on at once; 0 or less: one per core
        const std::atomic<bool>* cancel = nullptr;
    };

    // ---- The matcher record ----

    // Defaults: the shared TextSimilarity, the standard classifier, the sliding-window path
    // unless QXR_USE_DP is "1" at this moment, 72 bridge frames.
    SyncClipMatcher();
    explicit SyncClipMatcher(bool useSlidingWindow);

    bool useSlidingWindow = true;
    // Scores prepared texts: each line and caption of a score matrix is normalised once. False
    // scores every pair from its raw texts (the same scores, far slower), the reference that
    // benchmarks and tests hold the prepared path against.
    bool preparedScoring = true;

    // ---- Clips, captions, scene keys, ordinals ----

    // The take a clip name belongs to: the first space-separated token of the name (the whole
    // name when it has no token), cut before its first "_", less a final letter that follows a
    // digit or "-" ("29T3-1-1a" -> "29T3-1-1", "40.2-12-1 Cam A 24FPS" -> "40.2-12-1",
    // "AUDIO" stays "AUDIO").
    static QString scenePrefix(const QString& clipName);

    // The sync-clips and mc-clips of the autosequence's spine in sequence order, with frames at
    // the given rate (rounded), lane items stacked within 10 × fps frames, and clip groups.
    // Any failure (unreadable text, entity declaration, no project, bad rate) gives an empty list.
    static QList<SyncClipData> extractSyncClips(const QString& fcpxml, int fps);

    // "012A " -> "12", "scene 4b" -> "4", "ab" -> "AB".
    static QString baseSceneNumber(const QString& scene);
    // The normalised scene numbers of a (possibly merged, comma-joined) scene key.
    static QSet<QString> baseScenes(const QString& sceneKey);
    // True when the key names a (non-empty) scene of the given normalised set.
    static bool sceneKeysOverlap(const QString& sceneKey, const QSet<QString>& precomputedScenes);

    // Clip name -> that clip's captions sorted by start: by clip name when every caption has one,
    // else by start within [offset - 2, offset + duration + 2).
    static QHash<QString, QList<Caption>> assignCaptionsToClips(const QList<Caption>& captions,
                                                                const QList<SyncClipData>& syncClips);
    // The number each line would have without number overrides.
    static QList<qint64> positionalNumbers(const QList<DialogueKeyword>& keywords);
    // Line id -> position in script order (scene runs continue above every earlier ordinal;
    // a variant shares its base line's ordinal; overrides change nothing).
    static Ordinals scriptOrdinals(const QList<DialogueKeyword>& keywords);

    // ---- Tunables (environment, read once per process) ----
    static bool ablationNoIDF();               // QXR_NO_IDF
    static double idfDampFactor();             // QXR_IDF_DAMP, 0.55
    static int64_t mergeGapFrames();           // QXR_MERGE_GAP, 48
    static double swMinAvgScore();             // QXR_SW_MIN_AVG, 0.45
    static double swMinMatchRatio();           // QXR_SW_MIN_RATIO, 0.4
    static double junkSegmentMinScore();       // QXR_JUNK_MIN, 0.45
    static int64_t recoveryMinGap();           // QXR_RECOVERY_MIN, 3
    static double recoverySemMinScore();       // QXR_RECOVERY_SEM, 0.55
    static bool ablationNoShortGen();          // QXR_NO_SHORTGEN
    static double forceFillCompressionMin();   // QXR_SHORTGEN_MIN, 0.5
    static bool anchorGapFillEnabled();        // !QXR_NO_ANCHOR_GAPFILL
    static double anchorGapFillMinAnchor();    // QXR_ANCHOR_MIN, 0.75
    static double headExpandMinScore();        // QXR_HEAD_MIN, 0.55
    static int64_t headExpandMaxGapFrames();   // QXR_HEAD_GAP, 96
    static double shortKwThreshold();          // QXR_SHORT_KW_THRESH, 0.7
    static bool ablationNoClipDedup();         // QXR_NO_CLIP_DEDUP
    static double pickupGapSeconds();          // QXR_PICKUP_GAP_S, 2.5
    static double pickupMinScore();            // QXR_PICKUP_MIN_SCORE, 0.62

    // ---- Score matrix and sentence embeddings ----

    // One row per line, one column per caption: the lexical score, lifted by a strong embedding
    // similarity, damped when the caption lacks the line's rare words; with combined captions a
    // cell also credits a run of up to 2 (4 for long lines) following captions to its first one.
    ScoreMatrix buildScoreMatrix(const QList<DialogueKeyword>& keywords, const QList<Caption>& captions,
                                 bool useCombinedCaptions) const;

    // The language of the current matching run (process-wide, initially "de").
    static QString matchLanguageCode();
    static void setMatchLanguageCode(const QString& code);
    // "de" German … "zh" Simplified Chinese; anything else English (first two letters, lower case).
    static NLLanguage nlLanguage(const QString& code);
    // The sentence embedding of the current language, loaded at most once per process.
    static std::shared_ptr<const SentenceEmbedding> sentenceEmbedding();
    // One vector per text (a zero vector for a text the embedding cannot place), cached per
    // (language, text); none when there is no embedding.
    static std::optional<std::vector<std::vector<double>>> batchEmbeddings(const QStringList& texts);
    // 0 for empty or unequal vectors and when the product of the norms is not above 0.
    static double cosineSimilarity(const std::vector<double>& a, const std::vector<double>& b);
    // Replaces the embedding provider (the default has no model) and forgets every loaded
    // embedding, tried language and cached vector.
    static void setEmbeddingProvider(std::shared_ptr<EmbeddingProvider> provider);

    // ---- Alignment ----

    // Places lines on captions keeping both orders, maximising the summed cells (+0.25 per
    // match); a placed line may take up to two following captions when the joined text reads
    // better. Cells below minMatchScore are never matched. Result in script order.
    QList<KeywordAssignment> optimalAlignment(const QList<DialogueKeyword>& keywords,
                                              const QList<Caption>& captions, const ScoreMatrix& scoreMatrix,
                                              double minMatchScore, const QString& clipName) const;
    // Re-aligns runs of at least recoveryMinGap unplaced lines on the free captions between their
    // placed neighbours, counting sentence-embedding similarity (needs an embedding).
    QList<KeywordAssignment> semanticRecovery(const QList<KeywordAssignment>& assignments,
                                              const QList<DialogueKeyword>& keywords,
                                              const QList<Caption>& captions, const Ordinals& ordinals,
                                              const QString& clipName) const;
    // Window proposals: keyword windows of windowSize (stride windowSize / 2) against caption
    // windows of 4 captions per keyword (step 2), kept when convincing on their own.
    QList<WindowMatch> slidingWindowMatch(const QList<DialogueKeyword>& keywords, const QList<Caption>& captions,
                                          const ScoreMatrix& scoreMatrix, const QString& clipName, int windowSize,
                                          double minAvgScore, double minMatchRatio) const;
    // Reconciles the proposals into segments (takes / pickups) in script order.
    static QList<QList<KeywordAssignment>> resolveWindowMatches(const QList<WindowMatch>& windows,
                                                                const Ordinals& ordinals);

    // ---- Gap filling and boundary expansion ----

    // Gives unplaced lines near placed ones the best free caption between their neighbours'
    // captions, under score floors. Result in keyword order.
    QList<KeywordAssignment> forceFillGaps(const QList<KeywordAssignment>& assignments,
                                           const QList<DialogueKeyword>& keywords, const QList<Caption>& captions,
                                           const ScoreMatrix& scoreMatrix, const QString& clipName) const;
    // Extends assignments over up to 3 directly following free captions that share a word.
    static QList<KeywordAssignment> expandKeywordTails(const QList<KeywordAssignment>& assignments,
                                                       const QList<Caption>& allCaptions,
                                                       const QList<DialogueKeyword>& keywords);
    // Moves the start of a multi-sentence line back over captions of its opening sentences.
    static QList<KeywordAssignment> expandKeywordHeads(const QList<KeywordAssignment>& assignments,
                                                       const QList<Caption>& allCaptions);
    // "Really?! Fine." -> ["Really?!", "Fine."]; pieces without a letter or digit are dropped.
    static QStringList sentences(const QString& text);

    // ---- Segment filters and order clean-up (DP path) ----

    // Drops the whole segment when max < 0.7 and mean < 0.55 (logs).
    static QList<KeywordAssignment> crewTalkFilter(const QList<KeywordAssignment>& assignments, int segment,
                                                   const QString& clipName);
    // Drops placements below 0.4 (segment 0) / 0.5 (later), at least shortKwThreshold for lines
    // of at most two pieces (logs).
    static QList<KeywordAssignment> lowScoreFilter(const QList<KeywordAssignment>& assignments, int segment,
                                                   const QString& clipName);
    // With 3 or more placements keeps only the best cluster of script ordinals (logs).
    static QList<KeywordAssignment> isolationFilter(const QList<KeywordAssignment>& assignments, int segment,
                                                    const QString& clipName, const Ordinals& ordinals);
    // Tidies the end of a line before the next script line (bridges pauses up to maxBridgeFrames).
    QList<KeywordAssignment> adjustBoundariesForSpeakerChanges(const QList<KeywordAssignment>& assignments,
                                                               const Ordinals& ordinals) const;
    // Keeps the placements of one longest strictly increasing run of ordinals.
    static QList<KeywordAssignment> removeOutOfOrderKeywords(const QList<KeywordAssignment>& assignments,
                                                             const Ordinals& ordinals);
    // Ascending indices of one longest strictly increasing subsequence (patience method).
    static QList<int> longestIncreasingSubsequence(const QList<int>& values);

    // ---- Driver and conversion ----

    // Places the script lines on the captions of every clip. `threshold` is accepted and not
    // used. Sets the process-wide matching language.
    // `control` says how many clips are matched at once and when to stop (one job by default).
    MatchAllResult matchAllClips(const QList<DialogueKeyword>& keywords, const QList<Caption>& captions,
                                 const QList<SyncClipData>& syncClips, double threshold, bool matchAcrossScenes,
                                 const QString& languageCode, const RunControl& control) const;
    MatchAllResult matchAllClips(const QList<DialogueKeyword>& keywords, const QList<Caption>& captions,
                                 const QList<SyncClipData>& syncClips, double threshold, bool matchAcrossScenes,
                                 const QString& languageCode) const
    {
        return matchAllClips(keywords, captions, syncClips, threshold, matchAcrossScenes, languageCode, RunControl());
    }
    // Why a line stayed unplaced in a clip, from the best cell of its row: "No similar text
    // found" (< 0.05), "Score 12% below minimum" (< 0.15), else "Score 40% — skipped by DP/ForceFill".
    static QString unmatchedReason(double bestScore);
    // One MatchResult per line of allKeywords, with repeated placements inside one clip reduced
    // to real pickups and the German summary note.
    static QList<MatchResult> convertToMatchResults(const QList<ClipMatchResult>& clipResults,
                                                    const QList<DialogueKeyword>& allKeywords);

private:
    const TextSimilarity* textSimilarity;
    MatchStatusClassifier classifier;
    int64_t maxBridgeFrames = 72;

    static int ordinalOf(const Ordinals& ordinals, const QUuid& id);

    // What every clip of one run reads, built once per run.
    struct RunInputs {
        QHash<QString, QList<Caption>> captionsByClip;
        Ordinals ordinals;
        double minAvgScore = 0;
        double minMatchRatio = 0;
    };
    // What one clip adds to a run: its result and its diagnostics record (either may be absent).
    struct ClipOutcome {
        std::optional<ClipMatchResult> result;
        std::optional<ClipDiagnostics> diagnostics;
    };
    // Matches one clip; reads only its arguments and the run-wide read-only state.
    ClipOutcome matchClip(const SyncClipData& clip, const QList<DialogueKeyword>& keywords, const RunInputs& inputs,
                          bool matchAcrossScenes) const;

    // Scores of a line against joined caption runs, shared by the overlapping windows of one
    // sliding-window pass so that no pair is scored twice.
    struct SpanScoreCache;
    QList<KeywordAssignment> alignment(const QList<DialogueKeyword>& keywords, const QList<Caption>& captions,
                                       const ScoreMatrix& scoreMatrix, double minMatchScore, const QString& clipName,
                                       SpanScoreCache* cache) const;
};

#pragma once
// The caption matcher object: the one place the application asks for caption matching. It holds
// the matching mode, the autosequence text that per-clip matching reads its clips from, and the
// published outcome of the last run (match results, unmatched captions, busy flag, per-clip
// diagnostics). Main thread only.
#include "model/Caption.h"
#include "model/CaptionMatch.h"
#include "model/keywords/DialogueKeyword.h"
#include "model/MatchResult.h"
#include "model/event/SyncClipData.h"
#include "matching/SyncClipMatcher.h"
#include "matching/TextSimilarity.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// How lines are placed: clip by clip ("Per Clip") or over one caption list ("Lexical").
enum class MatchingMode { perClip, lexical };

namespace MatchingModes {
QString rawValue(MatchingMode mode);
std::optional<MatchingMode> fromRawValue(const QString& text);
// Every mode, in declaration order.
const QList<MatchingMode>& allCases();
// The modes offered to the user: perClip, then lexical.
const QList<MatchingMode>& selectableCases();
}

class CaptionMatcher : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isMatching READ isMatching NOTIFY isMatchingChanged)
    Q_PROPERTY(double matchingProgress READ matchingProgress NOTIFY matchingProgressChanged)
    Q_PROPERTY(QString autoSequenceXML READ autoSequenceXML WRITE setAutoSequenceXML)

public:
    // The process-wide instance, created on first use.
    static CaptionMatcher& shared();

    // ---- Published state ----
    const QList<MatchResult>& matchResults() const { return m_matchResults; }
    const QList<Caption>& unmatchedCaptions() const { return m_unmatchedCaptions; }
    bool isMatching() const { return m_isMatching; }
    double matchingProgress() const { return m_matchingProgress; }
    const QList<SyncClipMatcher::ClipDiagnostics>& lastDiagnostics() const { return m_lastDiagnostics; }

    const TextSimilarity& textSimilarity() const { return *m_textSimilarity; }
    MatchingMode matchingMode() const { return m_matchingMode; }
    void setMatchingMode(MatchingMode mode) { m_matchingMode = mode; }
    const QString& autoSequenceXML() const { return m_autoSequenceXML; }
    void setAutoSequenceXML(const QString& xml) { m_autoSequenceXML = xml; }

    // ---- Entry points ----

    // A session run or the re-match of one line: lexical mode (or per-clip mode when the
    // autosequence yields no clip) runs the lexical matcher; per-clip mode runs the per-clip
    // matcher on the clips of autoSequenceXML at 24 fps with the given language (that of the
    // transcription; "de" when the caller names none). An absent mode uses matchingMode().
    // `threshold` has no effect in per-clip mode. One result per line.
    QList<MatchResult> match(const QList<DialogueKeyword>& keywords, const QList<Caption>& captions, double threshold,
                             std::optional<MatchingMode> mode, bool combineCaptions, bool strictSequence,
                             bool matchAcrossScenes, const QString& languageCode = QStringLiteral("de"));
    // Event-direct matching: the captions of each clip (frames from the clip's own start) are
    // moved onto the clip's offset and matched per clip.
    QList<MatchResult> matchWithClips(const QList<DialogueKeyword>& keywords, const QList<SyncClipData>& syncClips,
                                      const QHash<QString, QList<Caption>>& captionsPerClip, double threshold,
                                      bool matchAcrossScenes, const QString& languageCode);
    // The lexical matcher: every line against one flat caption list through a word index.
    QList<MatchResult> matchKeywordsToCaptions(const QList<DialogueKeyword>& keywords, const QList<Caption>& captions,
                                               double threshold, bool combineCaptions, bool strictSequence);

    // ---- The same runs in two halves: the work (any thread) and its publication (main thread) ----

    // What one run found; the published fields it sets when it is published.
    struct RunOutcome {
        QList<MatchResult> results;
        std::optional<QList<Caption>> unmatchedCaptions;                      // lexical runs
        std::optional<QList<SyncClipMatcher::ClipDiagnostics>> diagnostics;   // per-clip runs
        bool cancelled = false;   // a per-clip run stopped between clips: not to be published
    };
    // match() on the given autosequence text, without touching the published state. `control`
    // says how the per-clip matcher runs its clips (jobs, cancellation).
    RunOutcome computeMatch(const QString& autoSequenceXML, const QList<DialogueKeyword>& keywords,
                            const QList<Caption>& captions, double threshold, MatchingMode mode, bool combineCaptions,
                            bool strictSequence, bool matchAcrossScenes, const QString& languageCode,
                            const SyncClipMatcher::RunControl& control = {}) const;
    // matchWithClips() without touching the published state.
    RunOutcome computeWithClips(const QList<DialogueKeyword>& keywords, const QList<SyncClipData>& syncClips,
                                const QHash<QString, QList<Caption>>& captionsPerClip, double threshold,
                                bool matchAcrossScenes, const QString& languageCode,
                                const SyncClipMatcher::RunControl& control = {}) const;
    // The lexical matcher without touching the published state.
    RunOutcome computeLexical(const QList<DialogueKeyword>& keywords, const QList<Caption>& captions, double threshold,
                              bool combineCaptions, bool strictSequence) const;
    // Stores an outcome as the last run's (results, and diagnostics or unmatched captions).
    void publish(const RunOutcome& outcome);
    // The per-clip diagnostics of the last per-clip run as JSON text (shared encoder).
    QString exportDiagnosticsJSON() const;

    // ---- Lexical matcher records and steps (public for tests) ----

    // A run of consecutive captions read as one text.
    struct CombinedCaption {
        QString text;
        qint64 startTime = 0;
        qint64 endTime = 0;
        std::optional<QString> clipName;
        int startIndex = 0;
        int endIndex = 0;
    };
    // A run of consecutive lines of one speaker read as one text.
    struct CombinedKeyword {
        QString text;
        QString character;
        int startIndex = 0;
        int endIndex = 0;
        QList<DialogueKeyword> componentKeywords;
    };
    // Word form -> positions of the captions holding it (ordered, for prefix look-ups).
    using CaptionWordIndex = QMap<QString, QSet<int>>;

    // The 32 stop words dropped by key-word extraction.
    static const QSet<QString>& commonWords();
    static QSet<QString> extractKeyWords(const QString& text);
    CaptionWordIndex buildCaptionWordIndex(const QList<Caption>& sortedCaptions) const;
    static QList<CombinedCaption> precomputeCombinedCaptions(const QList<Caption>& sortedCaptions, int maxCombine);
    static QList<CombinedKeyword> precomputeCombinedKeywords(const QList<DialogueKeyword>& keywords, int maxCombine);
    QSet<int> findCandidateCaptions(const QSet<QString>& keywordWords, const CaptionWordIndex& captionIndex,
                                    const QList<Caption>& sortedCaptions) const;
    static std::optional<QString> extractSceneFromClipName(const std::optional<QString>& clipName);
    QList<CaptionMatch> findCombinedMatchesFast(const DialogueKeyword& keyword,
                                                const QList<CombinedCaption>& combinedCaptions,
                                                double threshold) const;
    static QList<CaptionMatch> combineConsecutiveMatches(const QList<CaptionMatch>& matches);
    static std::optional<CaptionMatch> createCombinedMatch(const QList<CaptionMatch>& group);
    static int statusPriority(MatchStatus status);
    static QList<CaptionMatch> removeDuplicateMatches(const QList<CaptionMatch>& matches);
    static QList<MatchResult> resolveDuplicateClaims(const QList<MatchResult>& results);

signals:
    void matchResultsChanged();
    void unmatchedCaptionsChanged();
    void isMatchingChanged();
    void matchingProgressChanged();
    void lastDiagnosticsChanged();

private:
    CaptionMatcher();

    void setMatchResults(const QList<MatchResult>& results);
    void setUnmatchedCaptions(const QList<Caption>& captions);
    void setIsMatching(bool matching);
    void setLastDiagnostics(const QList<SyncClipMatcher::ClipDiagnostics>& diagnostics);

    // The sorted captions of one run as prepared texts, each prepared when first scored.
    using PreparedCaptions = std::vector<std::optional<PreparedText>>;
    const PreparedText& preparedCaption(PreparedCaptions& prepared, const QList<Caption>& sortedCaptions,
                                        int position) const;

    QHash<int, CaptionMatch> findMatchesForCombinedKeywords(const QList<CombinedKeyword>& combinedKeywords,
                                                            const QList<Caption>& sortedCaptions,
                                                            const CaptionWordIndex& captionIndex, double threshold,
                                                            const QSet<QUuid>& usedCaptionIds,
                                                            PreparedCaptions& preparedCaptions) const;

    QList<MatchResult> m_matchResults;
    QList<Caption> m_unmatchedCaptions;
    bool m_isMatching = false;
    double m_matchingProgress = 0;
    const TextSimilarity* m_textSimilarity;
    MatchingMode m_matchingMode = MatchingMode::perClip;
    QString m_autoSequenceXML;
    QList<SyncClipMatcher::ClipDiagnostics> m_lastDiagnostics;
};

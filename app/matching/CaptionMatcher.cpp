/*
 * Keyword-to-caption matching on a shared object that publishes its state with a change signal for
 * each part: results, unmatched captions, the isMatching flag and per-clip diagnostics. The entry
 * points call const compute functions that return a RunOutcome, then publish it. Per-clip mode
 * hands the work to SyncClipMatcher when the auto-sequence XML yields sync clips, and falls back
 * to the lexical matcher otherwise. The lexical run sorts captions by start and indexes their key
 * words. It scores candidate captions for each keyword and tries joined captions and joined
 * keyword runs. Finally it gives each caption to only one keyword and lists the captions it never
 * used.
 */
#include "matching/CaptionMatcher.h"

#include "core/JsonEncoding.h"
#include "core/Log.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Matching modes

namespace MatchingModes {

// These texts are also what fromRawValue matches against. A value outside the enum falls through
// to an empty string.
QString rawValue(MatchingMode mode)
{
    switch (mode) {
    case MatchingMode::perClip:
        return QStringLiteral("Per Clip");
    case MatchingMode::lexical:
        return QStringLiteral("Lexical");
    }
    return {};
}

// A linear search over allCases; unknown text gives nullopt.
std::optional<MatchingMode> fromRawValue(const QString& text)
{
    for (MatchingMode mode : allCases()) {
        if (rawValue(mode) == text)
            return mode;
    }
    return std::nullopt;
}

const QList<MatchingMode>& allCases()
{
    static const QList<MatchingMode> cases = {MatchingMode::perClip, MatchingMode::lexical};
    return cases;
}

// This list holds the same two modes as allCases.
const QList<MatchingMode>& selectableCases()
{
    static const QList<MatchingMode> cases = {MatchingMode::perClip, MatchingMode::lexical};
    return cases;
}

}

// ---------------------------------------------------------------------------------------------
// The object

namespace {

// A score at this level or above counts as settled. Below it, the lexical run also tries combined
// captions, and the fast combined scan stops at the first such hit.
constexpr double kGoodEnoughScore = 0.85;
constexpr int64_t kCombineGapMax = 120;       // captions may form a combined caption up to this gap
constexpr int64_t kCombineOverlapLimit = -25; // … and while the overlap stays above this
constexpr int64_t kConsecutiveGapMax = 23;    // matches joined by combineCaptions
// With no word hits, every caption becomes a candidate only when there are at most this many
// captions.
constexpr int kFullScanLimit = 100;
// A combined-keyword match is added only when it beats the keyword's best score by more than this,
// unless that best score is below the threshold.
constexpr double kCombinedKeywordMargin = 0.1;
constexpr double kLowScoreLimit = 0.5;
// This is applied only to tops below kLowScoreLimit: the top must be at least this multiple of the
// runner-up to earn the relative-confidence note.
constexpr double kRelativeConfidenceFactor = 1.5;

// It is used with stable_sort, so captions with equal starts keep their input order.
bool byStart(const Caption& a, const Caption& b)
{
    return a.startTime < b.startTime;
}

}

CaptionMatcher::CaptionMatcher()
    : m_textSimilarity(&TextSimilarity::shared())
{
}

CaptionMatcher& CaptionMatcher::shared()
{
    // The instance is created on first use and never destroyed, so it outlives every caller.
    static CaptionMatcher* instance = new CaptionMatcher();
    return *instance;
}

void CaptionMatcher::setMatchResults(const QList<MatchResult>& results)
{
    // Unlike setIsMatching, the list setters emit even when the value is unchanged.
    m_matchResults = results;
    emit matchResultsChanged();
}

void CaptionMatcher::setUnmatchedCaptions(const QList<Caption>& captions)
{
    m_unmatchedCaptions = captions;
    emit unmatchedCaptionsChanged();
}

void CaptionMatcher::setIsMatching(bool matching)
{
    if (m_isMatching == matching)
        return;
    m_isMatching = matching;
    emit isMatchingChanged();
}

void CaptionMatcher::setLastDiagnostics(const QList<SyncClipMatcher::ClipDiagnostics>& diagnostics)
{
    m_lastDiagnostics = diagnostics;
    emit lastDiagnosticsChanged();
}

// ---------------------------------------------------------------------------------------------
// Entry points

QList<MatchResult> CaptionMatcher::match(const QList<DialogueKeyword>& keywords, const QList<Caption>& captions,
                                         double threshold, std::optional<MatchingMode> mode, bool combineCaptions,
                                         bool strictSequence, bool matchAcrossScenes, const QString& languageCode)
{
    // A missing mode falls back to the stored m_matchingMode. The lexical path sets isMatching
    // itself, around the whole run.
    const MatchingMode chosen = mode.value_or(m_matchingMode);
    if (chosen == MatchingMode::lexical)
        return matchKeywordsToCaptions(keywords, captions, threshold, combineCaptions, strictSequence);
    const RunOutcome outcome = computeMatch(m_autoSequenceXML, keywords, captions, threshold, chosen, combineCaptions,
                                            strictSequence, matchAcrossScenes, languageCode);
    // Only computeLexical fills unmatchedCaptions, so its presence marks a per-clip request that
    // fell back to lexical. Only that case toggles isMatching, around publishing.
    const bool fellBackToLexical = outcome.unmatchedCaptions.has_value();
    if (fellBackToLexical)
        setIsMatching(true);
    publish(outcome);
    if (fellBackToLexical)
        setIsMatching(false);
    return outcome.results;
}

CaptionMatcher::RunOutcome CaptionMatcher::computeMatch(const QString& autoSequenceXML,
                                                        const QList<DialogueKeyword>& keywords,
                                                        const QList<Caption>& captions, double threshold,
                                                        MatchingMode mode, bool combineCaptions, bool strictSequence,
                                                        bool matchAcrossScenes, const QString& languageCode,
                                                        const SyncClipMatcher::RunControl& control) const
{
    if (mode == MatchingMode::perClip) {
        const QList<SyncClipData> clips = SyncClipMatcher::extractSyncClips(autoSequenceXML, 24);
        if (!clips.isEmpty()) {
            const SyncClipMatcher matcher;
            const auto outcome =
                matcher.matchAllClips(keywords, captions, clips, threshold, matchAcrossScenes, languageCode, control);
            // A cancelled run returns empty results with the cancelled flag set and no
            // diagnostics.
            if (outcome.cancelled)
                return { {}, std::nullopt, std::nullopt, true };
            return { SyncClipMatcher::convertToMatchResults(outcome.results, keywords), std::nullopt, outcome.diagnostics };
        }
        // Control reaches here only in per-clip mode with no clips; it then falls back to the
        // lexical run.
        klogLine(QStringLiteral("[CaptionMatcher] Per-Clip: No sync-clips found, falling back to lexical"));
    }
    return computeLexical(keywords, captions, threshold, combineCaptions, strictSequence);
}

QList<MatchResult> CaptionMatcher::matchWithClips(const QList<DialogueKeyword>& keywords,
                                                  const QList<SyncClipData>& syncClips,
                                                  const QHash<QString, QList<Caption>>& captionsPerClip,
                                                  double threshold, bool matchAcrossScenes,
                                                  const QString& languageCode)
{
    // An empty clip list returns nothing and publishes nothing, so the previous state stays
    // visible.
    if (syncClips.isEmpty())
        return {};
    const RunOutcome outcome = computeWithClips(keywords, syncClips, captionsPerClip, threshold, matchAcrossScenes,
                                                languageCode);
    publish(outcome);
    return outcome.results;
}

CaptionMatcher::RunOutcome CaptionMatcher::computeWithClips(const QList<DialogueKeyword>& keywords,
                                                            const QList<SyncClipData>& syncClips,
                                                            const QHash<QString, QList<Caption>>& captionsPerClip,
                                                            double threshold, bool matchAcrossScenes,
                                                            const QString& languageCode,
                                                            const SyncClipMatcher::RunControl& control) const
{
    if (syncClips.isEmpty())
        return {};
    klogLine(QStringLiteral("[CaptionMatcher] Event-Direct: matching %1 keywords across %2 clips")
                 .arg(keywords.size())
                 .arg(syncClips.size()));

    // Captions are given per clip and shifted into sequence time by the clip's offset. For
    // example, a caption at 10–40 in a clip with offset 1000 becomes 1010–1040. Clips without
    // captions are skipped, and captions under names absent from syncClips are never read.
    QList<Caption> flat;
    for (const SyncClipData& clip : syncClips) {
        const auto entry = captionsPerClip.constFind(clip.clipName);
        if (entry == captionsPerClip.constEnd())
            continue;
        for (const Caption& caption : *entry) {
            Caption moved = caption;
            moved.startTime = caption.startTime + clip.clipOffset;
            moved.endTime = caption.endTime + clip.clipOffset;
            moved.clipName = clip.clipName;
            flat.append(moved);
        }
    }

    const SyncClipMatcher matcher;
    const auto outcome =
        matcher.matchAllClips(keywords, flat, syncClips, threshold, matchAcrossScenes, languageCode, control);
    if (outcome.cancelled)
        return { {}, std::nullopt, std::nullopt, true };
    return { SyncClipMatcher::convertToMatchResults(outcome.results, keywords), std::nullopt, outcome.diagnostics };
}

void CaptionMatcher::publish(const RunOutcome& outcome)
{
    // Diagnostics and unmatched captions are replaced only when the outcome carries them, so a
    // lexical run keeps the last diagnostics and a per-clip run keeps the last unmatched list.
    // Results are set last.
    if (outcome.diagnostics)
        setLastDiagnostics(*outcome.diagnostics);
    if (outcome.unmatchedCaptions)
        setUnmatchedCaptions(*outcome.unmatchedCaptions);
    setMatchResults(outcome.results);
}

QString CaptionMatcher::exportDiagnosticsJSON() const
{
    QJsonArray records;
    for (const SyncClipMatcher::ClipDiagnostics& d : m_lastDiagnostics) {
        QJsonObject record;
        record.insert(QStringLiteral("clipName"), d.clipName);
        // A clip without a scene number is written as an explicit JSON null. The time range below
        // is left out entirely when absent.
        record.insert(QStringLiteral("scene"), d.sceneNumber ? QJsonValue(*d.sceneNumber) : QJsonValue(QJsonValue::Null));
        record.insert(QStringLiteral("captionsAssigned"), d.totalCaptionsAssigned);
        record.insert(QStringLiteral("nonDialogueFiltered"), d.nonDialogueFiltered);
        record.insert(QStringLiteral("totalKeywords"), d.totalKeywords);
        record.insert(QStringLiteral("matchedByDP"), d.matchedByDP);
        record.insert(QStringLiteral("matchedByForceFill"), d.matchedByForceFill);
        if (d.captionTimeRange)
            record.insert(QStringLiteral("captionTimeRange"),
                          QJsonArray{qint64(d.captionTimeRange->start), qint64(d.captionTimeRange->end)});
        QJsonArray unmatched;
        for (const QString& entry : d.unmatchedKeywords)
            unmatched.append(entry);
        record.insert(QStringLiteral("unmatchedKeywords"), unmatched);
        QJsonArray details;
        for (const auto& info : d.unmatchedScoreInfo) {
            QJsonObject detail;
            detail.insert(QStringLiteral("kw"), qint64(info.keywordNumber));
            // Three decimals, as the screen shows the score.
            detail.insert(QStringLiteral("bestScore"), std::round(info.bestCaptionScore * 1000.0) / 1000.0);
            QString caption = info.bestCaptionText;
            // Double quotes in the caption become single quotes.
            caption.replace(QLatin1Char('"'), QLatin1Char('\''));
            detail.insert(QStringLiteral("bestCaption"), caption);
            detail.insert(QStringLiteral("reason"), info.reason);
            details.append(detail);
        }
        record.insert(QStringLiteral("unmatchedDetails"), details);
        records.append(record);
    }
    return QString::fromUtf8(JsonEncoding::encode(records));
}

// ---------------------------------------------------------------------------------------------
// Lexical matcher: building blocks

const QSet<QString>& CaptionMatcher::commonWords()
{
    // Function words, compared after lowercasing, that never count as key words.
    static const QSet<QString> words = {
        QStringLiteral("und"),  QStringLiteral("der"),   QStringLiteral("die"),  QStringLiteral("das"),
        QStringLiteral("ist"),  QStringLiteral("nicht"), QStringLiteral("ich"),  QStringLiteral("sie"),
        QStringLiteral("wir"),  QStringLiteral("hat"),   QStringLiteral("haben"), QStringLiteral("ein"),
        QStringLiteral("eine"), QStringLiteral("den"),   QStringLiteral("dem"),  QStringLiteral("auch"),
        QStringLiteral("nur"),  QStringLiteral("aber"),  QStringLiteral("wenn"), QStringLiteral("dann"),
        QStringLiteral("noch"), QStringLiteral("schon"), QStringLiteral("mal"),  QStringLiteral("doch"),
        QStringLiteral("dass"), QStringLiteral("the"),   QStringLiteral("and"),  QStringLiteral("for"),
        QStringLiteral("you"),  QStringLiteral("that"),  QStringLiteral("this"), QStringLiteral("with"),
    };
    return words;
}

// Lowercases the text, splits it at every character that is not a letter or digit, and keeps
// pieces of at least 3 characters that are not common words. For example, "Ich hab's, Anna!" gives
// {"hab", "anna"}: "ich" is common and "s" is too short.
QSet<QString> CaptionMatcher::extractKeyWords(const QString& text)
{
    QSet<QString> words;
    QString current;
    auto close = [&] {
        if (TextSimilarity::characterCount(current) >= 3 && !commonWords().contains(current))
            words.insert(current);
        current.clear();
    };
    for (const QChar c : text.toLower()) {
        if (c.isLetterOrNumber())
            current.append(c);
        else
            close();
    }
    // This closes the last word when the text does not end in a separator.
    close();
    return words;
}

CaptionMatcher::CaptionWordIndex CaptionMatcher::buildCaptionWordIndex(const QList<Caption>& sortedCaptions) const
{
    // Maps every index variant of every key word to the positions of the captions that contain it.
    // The positions refer only to this sorted list.
    CaptionWordIndex index;
    for (int p = 0; p < sortedCaptions.size(); ++p) {
        for (const QString& word : extractKeyWords(sortedCaptions[p].text)) {
            for (const QString& form : m_textSimilarity->indexVariants(word))
                index[form].insert(p);
        }
    }
    return index;
}

namespace {

// Adds the entries of every index key that begins with the word's first four characters.
void addPrefixEntries(const CaptionMatcher::CaptionWordIndex& index, const QString& word, QSet<int>& into)
{
    const QString prefix = word.left(4);
    // The index is ordered, so all keys that start with the prefix follow lowerBound in a row. For
    // example, "hausmeister" has the prefix "haus", which also picks up "haus" and "hauses".
    for (auto it = index.lowerBound(prefix); it != index.constEnd() && it.key().startsWith(prefix); ++it)
        into.unite(it.value());
}

}

// Collects the captions that hold an index variant of a keyword word, plus prefix hits for
// variants longer than 3 characters.
QSet<int> CaptionMatcher::findCandidateCaptions(const QSet<QString>& keywordWords, const CaptionWordIndex& captionIndex,
                                                const QList<Caption>& sortedCaptions) const
{
    QSet<int> candidates;
    for (const QString& word : keywordWords) {
        for (const QString& form : m_textSimilarity->indexVariants(word)) {
            if (const auto entry = captionIndex.constFind(form); entry != captionIndex.constEnd())
                candidates.unite(entry.value());
            if (TextSimilarity::characterCount(form) > 3)
                addPrefixEntries(captionIndex, form, candidates);
        }
    }
    const int count = int(sortedCaptions.size());
    if (candidates.isEmpty()) {
        // With no hits, a list of at most 100 captions is scanned in full, while a longer list
        // yields no candidates at all.
        if (count <= kFullScanLimit) {
            for (int p = 0; p < count; ++p)
                candidates.insert(p);
        }
        return candidates;
    }
    // The neighbours of each hit are added so that a line split across adjacent captions is still
    // scored. For example, a hit at {5} among 10 captions gives {4, 5, 6}; positions at the ends
    // are clipped.
    QSet<int> withNeighbours = candidates;
    for (int p : candidates) {
        if (p > 0)
            withNeighbours.insert(p - 1);
        if (p < count - 1)
            withNeighbours.insert(p + 1);
    }
    return withNeighbours;
}

std::optional<QString> CaptionMatcher::extractSceneFromClipName(const std::optional<QString>& clipName)
{
    if (!clipName)
        return std::nullopt;
    // Takes the first run of digits, keeping leading zeros. For example, "Sc012_take3" gives
    // "012"; a name without digits gives nullopt.
    static const QRegularExpression digits(QStringLiteral("(\\d+)"));
    const QRegularExpressionMatch match = digits.match(*clipName);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

// For each start caption, appends the following captions, up to maxCombine in total, while every
// gap between neighbours lies in (-25, 120]. Each joined length from 2 upward is recorded with its
// first and last position. For example, A(0–50), B(100–150), C(400–450) give only "A B", because
// the gap from B to C is 250.
QList<CaptionMatcher::CombinedCaption> CaptionMatcher::precomputeCombinedCaptions(const QList<Caption>& sortedCaptions,
                                                                                int maxCombine)
{
    QList<CombinedCaption> combined;
    const int count = int(sortedCaptions.size());
    if (count < 2)
        return combined;
    for (int i = 0; i < count; ++i) {
        QString text = sortedCaptions[i].text;
        for (int length = 2; length <= std::min(maxCombine, count - i); ++length) {
            const Caption& previous = sortedCaptions[i + length - 2];
            const Caption& next = sortedCaptions[i + length - 1];
            const int64_t gap = next.startTime - previous.endTime;
            if (gap > kCombineGapMax || gap <= kCombineOverlapLimit)
                break;
            text += QLatin1Char(' ') + next.text;
            combined.append({text, sortedCaptions[i].startTime, next.endTime, sortedCaptions[i].clipName, i,
                             i + length - 1});
        }
    }
    return combined;
}

// For each start keyword, joins the following keywords while they share its character and scene,
// up to maxCombine, recording every length from 2. For example, keywords 4, 5 and 6 of one speaker
// in one scene, with maxCombine 3, give [4,5], [4,5,6] and [5,6].
QList<CaptionMatcher::CombinedKeyword> CaptionMatcher::precomputeCombinedKeywords(const QList<DialogueKeyword>& keywords,
                                                                                int maxCombine)
{
    QList<CombinedKeyword> combined;
    const int count = int(keywords.size());
    if (count < 2)
        return combined;
    for (int i = 0; i < count; ++i) {
        const DialogueKeyword& first = keywords[i];
        QString text = first.dialogue;
        QList<DialogueKeyword> components{first};
        for (int length = 2; length <= std::min(maxCombine, count - i); ++length) {
            const DialogueKeyword& next = keywords[i + length - 1];
            if (next.character != first.character || next.sceneNumber != first.sceneNumber)
                break;
            text += QLatin1Char(' ') + next.dialogue;
            components.append(next);
            combined.append({text, first.character, i, i + length - 1, components});
        }
    }
    return combined;
}

const PreparedText& CaptionMatcher::preparedCaption(PreparedCaptions& prepared, const QList<Caption>& sortedCaptions,
                                                    int position) const
{
    // A lazy cache: each caption text is prepared at most once per run. The returned reference
    // stays valid because computeLexical sizes the cache once and never resizes it.
    std::optional<PreparedText>& entry = prepared[size_t(position)];
    if (!entry)
        entry = m_textSimilarity->prepare(sortedCaptions[position].text);
    return *entry;
}

QList<CaptionMatch> CaptionMatcher::findCombinedMatchesFast(const DialogueKeyword& keyword,
                                                            const QList<CombinedCaption>& combinedCaptions,
                                                            double threshold) const
{
    // A cheap filter runs first: a joined caption is scored only if it shares at least two exact
    // key words with the line. No index variants are used here.
    const QSet<QString> lineWords = extractKeyWords(keyword.dialogue);
    std::optional<PreparedText> line;   // prepared on the first run worth scoring
    QList<CaptionMatch> matches;
    for (const CombinedCaption& combined : combinedCaptions) {
        const QSet<QString> captionWords = extractKeyWords(combined.text);
        int shared = 0;
        for (const QString& word : lineWords) {
            if (captionWords.contains(word))
                ++shared;
        }
        if (shared < 2)
            continue;
        if (!line)
            line = m_textSimilarity->prepare(keyword.dialogue);
        const double score = m_textSimilarity->score(*line, m_textSimilarity->prepare(combined.text));
        if (score < threshold)
            continue;
        Caption caption;
        // The joined caption gets a fresh id, so it never equals a real caption's id in later
        // duplicate checks.
        caption.id = QUuid::createUuid();
        caption.text = combined.text;
        caption.startTime = combined.startTime;
        caption.endTime = combined.endTime;
        caption.clipName = combined.clipName;
        CaptionMatch match;
        match.caption = caption;
        match.similarity = score;
        match.matchStatus = m_textSimilarity->statusClassifier().classify(score);
        match.segment = 0;
        matches.append(match);
        // The scan stops at the first run scoring at least 0.85. The found matches are then
        // ordered by score, highest first, with ties keeping scan order.
        if (score >= kGoodEnoughScore)
            break;
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const CaptionMatch& a, const CaptionMatch& b) { return a.similarity > b.similarity; });
    return matches;
}

// Sorts matches by start and groups each one with the previous group when it starts 0 to 23 units
// after that group's last end. An overlap, where the gap is negative, starts a new group. For
// example, with a previous end of 100, a start of 110 joins and a start of 130 does not.
QList<CaptionMatch> CaptionMatcher::combineConsecutiveMatches(const QList<CaptionMatch>& matches)
{
    if (matches.size() < 2)
        return matches;
    QList<CaptionMatch> sorted = matches;
    std::stable_sort(sorted.begin(), sorted.end(), [](const CaptionMatch& a, const CaptionMatch& b) {
        return a.caption.startTime < b.caption.startTime;
    });
    QList<QList<CaptionMatch>> groups;
    for (const CaptionMatch& match : sorted) {
        if (!groups.isEmpty()) {
            const int64_t gap = match.caption.startTime - groups.last().last().caption.endTime;
            if (gap >= 0 && gap <= kConsecutiveGapMax) {
                groups.last().append(match);
                continue;
            }
        }
        groups.append(QList<CaptionMatch>{match});
    }
    QList<CaptionMatch> combined;
    for (const QList<CaptionMatch>& group : groups) {
        if (const auto match = createCombinedMatch(group))
            combined.append(*match);
    }
    return combined;
}

// For a group of two or more, joins the texts, spans from the first start to the last end,
// averages the similarity and keeps the highest-priority status. For example, 0.9 and 0.7 give
// 0.8. The match and its caption both get new ids.
std::optional<CaptionMatch> CaptionMatcher::createCombinedMatch(const QList<CaptionMatch>& group)
{
    if (group.isEmpty())
        return std::nullopt;
    if (group.size() == 1)
        return group.first();
    QStringList texts;
    double sum = 0;
    MatchStatus status = group.first().matchStatus;
    for (const CaptionMatch& match : group) {
        texts.append(match.caption.text);
        sum += match.similarity;
        if (statusPriority(match.matchStatus) > statusPriority(status))
            status = match.matchStatus;
    }
    CaptionMatch combined;
    combined.id = QUuid::createUuid();
    combined.caption.id = QUuid::createUuid();
    combined.caption.text = texts.join(QLatin1Char(' '));
    combined.caption.startTime = group.first().caption.startTime;
    combined.caption.endTime = group.last().caption.endTime;
    combined.caption.clipName = group.first().caption.clipName;
    combined.similarity = sum / double(group.size());
    combined.matchStatus = status;
    combined.segment = 0;
    return combined;
}

// A ranking used only to choose a group's status; minorDifference and llmFilled share a rank.
int CaptionMatcher::statusPriority(MatchStatus status)
{
    switch (status) {
    case MatchStatus::exactMatch:
        return 6;
    case MatchStatus::closeMatch:
        return 5;
    case MatchStatus::minorDifference:
    case MatchStatus::llmFilled:
        return 4;
    case MatchStatus::majorDifference:
        return 3;
    case MatchStatus::noMatch:
        return 2;
    case MatchStatus::nonDialogue:
        return 1;
    }
    return 0;
}

// Keeps the highest-scoring match for each caption id, with ties going to the earlier one because
// the sort is stable. The survivors are then ordered by start time.
QList<CaptionMatch> CaptionMatcher::removeDuplicateMatches(const QList<CaptionMatch>& matches)
{
    if (matches.size() < 2)
        return matches;
    QList<CaptionMatch> sorted = matches;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CaptionMatch& a, const CaptionMatch& b) { return a.similarity > b.similarity; });
    QSet<QUuid> seen;
    QList<CaptionMatch> kept;
    for (const CaptionMatch& match : sorted) {
        if (seen.contains(match.caption.id))
            continue;
        seen.insert(match.caption.id);
        kept.append(match);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const CaptionMatch& a, const CaptionMatch& b) {
        return a.caption.startTime < b.caption.startTime;
    });
    return kept;
}

// For each joined keyword run, candidates come from exact word hits and prefix hits, without the
// index variants, and captions already used directly are skipped. A hit is recorded under each
// member keyword's position in the keyword list. An earlier entry is replaced only by a strictly
// higher score.
QHash<int, CaptionMatch> CaptionMatcher::findMatchesForCombinedKeywords(const QList<CombinedKeyword>& combinedKeywords,
                                                                        const QList<Caption>& sortedCaptions,
                                                                        const CaptionWordIndex& captionIndex,
                                                                        double threshold,
                                                                        const QSet<QUuid>& usedCaptionIds,
                                                                        PreparedCaptions& preparedCaptions) const
{
    QHash<int, CaptionMatch> found;
    for (const CombinedKeyword& combined : combinedKeywords) {
        std::optional<PreparedText> preparedLines;
        QSet<int> candidates;
        for (const QString& word : extractKeyWords(combined.text)) {
            if (const auto entry = captionIndex.constFind(word); entry != captionIndex.constEnd())
                candidates.unite(entry.value());
            if (TextSimilarity::characterCount(word) > 3)
                addPrefixEntries(captionIndex, word, candidates);
        }
        QList<int> positions(candidates.begin(), candidates.end());
        std::sort(positions.begin(), positions.end());
        for (int p : positions) {
            if (p < 0 || p >= sortedCaptions.size())
                continue;
            const Caption& caption = sortedCaptions[p];
            if (usedCaptionIds.contains(caption.id))
                continue;
            if (!preparedLines)
                preparedLines = m_textSimilarity->prepare(combined.text);
            const double score = m_textSimilarity->score(*preparedLines, preparedCaption(preparedCaptions, sortedCaptions, p));
            if (score < threshold)
                continue;
            for (int offset = 0; offset < combined.componentKeywords.size(); ++offset) {
                const int k = combined.startIndex + offset;
                const auto existing = found.constFind(k);
                if (existing != found.constEnd() && !(score > existing->similarity))
                    continue;
                CaptionMatch match;
                match.caption = caption;
                match.similarity = score;
                match.matchStatus = m_textSimilarity->statusClassifier().classify(score);
                match.segment = 0;
                found.insert(k, match);
            }
        }
    }
    return found;
}

// The winner for each caption id is the result holding its highest similarity; a strict comparison
// gives ties to the earlier keyword. Each result then keeps only the matches it won and takes the
// status of its best one. A result left with nothing becomes noMatch, with a note saying whether
// it ever had a candidate. Every result gets a new id.
QList<MatchResult> CaptionMatcher::resolveDuplicateClaims(const QList<MatchResult>& results)
{
    struct Claim {
        int result;
        double similarity;
    };
    QHash<QUuid, Claim> winners;
    for (int k = 0; k < results.size(); ++k) {
        for (const CaptionMatch& match : results[k].matches) {
            const auto current = winners.constFind(match.caption.id);
            if (current == winners.constEnd() || match.similarity > current->similarity)
                winners.insert(match.caption.id, {k, match.similarity});
        }
    }
    QList<MatchResult> resolved;
    resolved.reserve(results.size());
    for (int k = 0; k < results.size(); ++k) {
        const MatchResult& result = results[k];
        QList<CaptionMatch> kept;
        for (const CaptionMatch& match : result.matches) {
            if (winners.value(match.caption.id).result == k)
                kept.append(match);
        }
        if (!kept.isEmpty()) {
            const CaptionMatch* best = &kept.first();
            for (const CaptionMatch& match : kept) {
                if (match.similarity > best->similarity)
                    best = &match;
            }
            resolved.append(MatchResult(QUuid::createUuid(), result.keywordId, kept, best->matchStatus, result.note));
        } else {
            const QString note = result.matches.isEmpty() ? QStringLiteral("No matching caption found")
                                                          : QStringLiteral("Caption claimed by better-matching keyword");
            resolved.append(MatchResult(QUuid::createUuid(), result.keywordId, {}, MatchStatus::noMatch, note));
        }
    }
    return resolved;
}

// ---------------------------------------------------------------------------------------------
// Lexical matcher: the run

QList<MatchResult> CaptionMatcher::matchKeywordsToCaptions(const QList<DialogueKeyword>& keywords,
                                                           const QList<Caption>& captions, double threshold,
                                                           bool combineCaptions, bool strictSequence)
{
    // This brackets the whole run with isMatching, unlike the per-clip fallback in match.
    setIsMatching(true);
    const RunOutcome outcome = computeLexical(keywords, captions, threshold, combineCaptions, strictSequence);
    publish(outcome);
    setIsMatching(false);
    return outcome.results;
}

CaptionMatcher::RunOutcome CaptionMatcher::computeLexical(const QList<DialogueKeyword>& keywords,
                                                          const QList<Caption>& captions, double threshold,
                                                          bool combineCaptions, bool strictSequence) const
{
    // Sorting first keeps every position used below, in the index, the combined captions and the
    // prepare cache, aligned with one list.
    QList<Caption> sorted = captions;
    std::stable_sort(sorted.begin(), sorted.end(), byStart);
    const CaptionWordIndex index = buildCaptionWordIndex(sorted);
    const QList<CombinedCaption> combinedCaptions = precomputeCombinedCaptions(sorted, 4);
    PreparedCaptions preparedCaptions(size_t(sorted.size()));
    const QList<CombinedKeyword> combinedKeywords = precomputeCombinedKeywords(keywords, 3);
    QSet<QUuid> used;
    QHash<QString, qint64> latestEnd;   // strict sequence: clip -> latest matched end frame
    // The combined passes may score lower than single captions. For example, a threshold of 0.6
    // gives floors of 0.45 and 0.5; a threshold of 0.3 gives 0.25 and 0.3.
    const double combinedCaptionFloor = std::max(threshold - 0.15, 0.25);
    const double combinedKeywordFloor = std::max(threshold - 0.1, 0.3);
    const MatchStatusClassifier& classifier = m_textSimilarity->statusClassifier();

    // In strict mode, a caption is skipped if it starts before the latest end already matched in
    // its clip, so keyword order has to follow time within each clip. Captions without a clip name
    // are never skipped.
    auto strictSkip = [&](const Caption& caption) {
        if (!strictSequence || !caption.clipName)
            return false;
        const auto end = latestEnd.constFind(*caption.clipName);
        return end != latestEnd.constEnd() && caption.startTime < *end;
    };

    QList<MatchResult> results;
    results.reserve(keywords.size());
    for (const DialogueKeyword& keyword : keywords) {
        QSet<int> candidates = findCandidateCaptions(extractKeyWords(keyword.dialogue), index, sorted);
        // Keeps only the candidates whose clip-name scene overlaps the keyword's scene, dropping
        // captions whose clip name has no digits. If no candidate overlaps, the unfiltered set is
        // kept.
        if (keyword.sceneNumber) {
            QSet<int> inScene;
            for (int p : candidates) {
                if (p < 0 || p >= sorted.size())
                    continue;
                const auto scene = extractSceneFromClipName(sorted[p].clipName);
                if (!scene)
                    continue;
                QSet<QString> captionScenes = SyncClipMatcher::baseScenes(*scene);
                captionScenes.remove(QString());
                if (SyncClipMatcher::sceneKeysOverlap(*keyword.sceneNumber, captionScenes))
                    inScene.insert(p);
            }
            if (!inScene.isEmpty())
                candidates = inScene;
        }
        QList<int> positions(candidates.begin(), candidates.end());
        // Sorted positions make the scoring order, and so tie handling, independent of hash order.
        std::sort(positions.begin(), positions.end());

        QList<CaptionMatch> matches;
        double best = 0;
        std::optional<PreparedText> line;
        for (int p : positions) {
            if (p < 0 || p >= sorted.size())
                continue;
            const Caption& caption = sorted[p];
            if (strictSkip(caption))
                continue;
            // The keyword is prepared only once some candidate survives the strict check.
            if (!line)
                line = m_textSimilarity->prepare(keyword.dialogue);
            const double score = m_textSimilarity->score(*line, preparedCaption(preparedCaptions, sorted, p));
            if (score < threshold)
                continue;
            CaptionMatch match;
            match.caption = caption;
            match.similarity = score;
            match.matchStatus = classifier.classify(score);
            match.segment = 0;
            matches.append(match);
            // Only captions matched directly here, or later through combined keywords, enter used.
            used.insert(caption.id);
            best = std::max(best, score);
        }

        if (matches.isEmpty() || best < kGoodEnoughScore) {
            for (const CaptionMatch& match : findCombinedMatchesFast(keyword, combinedCaptions, combinedCaptionFloor)) {
                if (strictSkip(match.caption))
                    continue;
                // Direct matches are always at or above the threshold, so best < threshold means
                // there were none. For example, with a threshold of 0.6 and a direct best of 0.7,
                // a combined match of 0.75 is added and one of 0.65 is dropped.
                if (match.similarity > best || best < threshold)
                    matches.append(match);
            }
        }
        // Joining happens before duplicate removal, so joined matches with fresh ids survive
        // alongside their parts' absence.
        if (combineCaptions && matches.size() >= 2)
            matches = combineConsecutiveMatches(matches);
        matches = removeDuplicateMatches(matches);

        // Latest ends are updated after each keyword, per clip, taking the maximum end, so later
        // keywords in strict mode start from here.
        if (strictSequence) {
            for (const CaptionMatch& match : matches) {
                if (!match.caption.clipName)
                    continue;
                const qint64 current = latestEnd.value(*match.caption.clipName, -1);
                latestEnd.insert(*match.caption.clipName, std::max(current, match.caption.endTime));
            }
        }

        MatchStatus status = MatchStatus::noMatch;
        std::optional<QString> note;
        if (!matches.isEmpty()) {
            const CaptionMatch* top = &matches.first();
            for (const CaptionMatch& match : matches) {
                if (match.similarity > top->similarity)
                    top = &match;
            }
            status = top->matchStatus;
            // For example, a top of 0.45 and a runner-up of 0.28 earn the note, since 1.5 × 0.28 =
            // 0.42 ≤ 0.45. A tie at the top leaves the runner-up equal to the top, so no note is
            // added.
            if (matches.size() >= 2) {
                QString text = QStringLiteral("Found %1 matching instances").arg(matches.size());
                if (top->similarity < kLowScoreLimit) {
                    QList<double> similarities;
                    for (const CaptionMatch& match : matches)
                        similarities.append(match.similarity);
                    std::sort(similarities.begin(), similarities.end(), std::greater<double>());
                    if (top->similarity >= kRelativeConfidenceFactor * similarities[1])
                        text += QStringLiteral(" (relative confidence: 1.5x better)");
                }
                note = text;
            }
        } else {
            note = QStringLiteral("No matching caption found");
        }
        results.append(MatchResult(QUuid::createUuid(), keyword, matches, status, note));
    }

    // The combined-keyword pass runs after all single keywords and ignores every caption already
    // used.
    const QHash<int, CaptionMatch> combinedMatches =
        findMatchesForCombinedKeywords(combinedKeywords, sorted, index, combinedKeywordFloor, used, preparedCaptions);
    QList<int> lines = combinedMatches.keys();
    std::sort(lines.begin(), lines.end());
    for (int k : lines) {
        if (k < 0 || k >= results.size())
            continue;
        const CaptionMatch& match = combinedMatches.value(k);
        const MatchResult& current = results[k];
        // For example, with a current best of 0.55 and a combined score of 0.7, the margin check
        // 0.65 < 0.7 passes. The combined match is appended to the existing matches; it does not
        // replace them.
        if (current.bestSimilarity + kCombinedKeywordMargin < match.similarity || current.bestSimilarity < threshold) {
            QList<CaptionMatch> matches = current.matches;
            CaptionMatch added = match;
            added.id = QUuid::createUuid();
            matches.append(added);
            results[k] = MatchResult(QUuid::createUuid(), current.keywordId, matches, match.matchStatus,
                                     QStringLiteral("Matched via combined keywords"));
            used.insert(match.caption.id);
        }
    }

    // A caption that entered used keeps counting as used even if resolveDuplicateClaims takes it
    // from every keyword, so it is not listed as unmatched.
    const QList<MatchResult> resolved = resolveDuplicateClaims(results);
    QList<Caption> unmatched;
    for (const Caption& caption : sorted) {
        if (!used.contains(caption.id))
            unmatched.append(caption);
    }
    // There are no diagnostics here, so publish keeps the last per-clip diagnostics.
    return { resolved, unmatched, std::nullopt };
}

// The per-clip matcher's score matrix and its process-wide sentence-embedding service.
#include "matching/SyncClipMatcher.h"

#include <QHash>
#include <QSet>
#include <array>
#include <cmath>
#include <mutex>

namespace {

// Everything the embedding service keeps for the life of the process, behind one lock.
struct EmbeddingState {
    // The one mutex for every field below. batchEmbeddings takes it separately for each cache
    // lookup and each insert, and releases it while a vector is computed. sentenceEmbedding holds
    // it across the provider call.
    std::mutex lock;
    // Only the lowercased two-letter key of this code is used for lookups (see languageKey), so
    // "de" and "DE-at" select the same embedding and cache entries.
    QString matchLanguageCode = QStringLiteral("de");
    // One loaded embedding per language key, kept until setEmbeddingProvider clears it.
    QHash<QString, std::shared_ptr<const SentenceEmbedding>> embeddingsByLang;
    // Language keys whose load has been attempted. A load that returned null is not asked for
    // again until setEmbeddingProvider clears this set.
    QSet<QString> triedLangs;
    // Vectors keyed by "language key|text", so the same text under two match languages is cached
    // separately and changing the language needs no flush.
    QHash<QString, std::vector<double>> embeddingCache;
    // Starts as a NullEmbeddingProvider, and setEmbeddingProvider falls back to one on null, so
    // this pointer is not null after either path.
    std::shared_ptr<EmbeddingProvider> provider = std::make_shared<NullEmbeddingProvider>();
};

EmbeddingState& embeddingState()
{
    // A function-local static, built on first use; C++ makes that initialisation thread-safe, and
    // the state lives until the process exits.
    static EmbeddingState state;
    return state;
}

QString languageKey(const QString& code)
{
    // Lowercases, then keeps at most the first two UTF-16 units: "DE-at" gives "de" and "EN" gives
    // "en". An empty code gives an empty key, which nlLanguage maps to english.
    return code.toLower().left(2);
}

// German function words that never serve as a line's rare anchor, whatever the language.
const QSet<QString>& anchorStopWords()
{
    // Built once on first call. The words are lowercase, matching contentWords, which lowercases
    // before it looks them up.
    static const QSet<QString> words = {
        QStringLiteral("und"), QStringLiteral("oder"), QStringLiteral("aber"), QStringLiteral("ist"),
        QStringLiteral("sind"), QStringLiteral("war"), QStringLiteral("ich"), QStringLiteral("die"),
        QStringLiteral("der"), QStringLiteral("das"), QStringLiteral("den"), QStringLiteral("dem"),
        QStringLiteral("ein"), QStringLiteral("eine"), QStringLiteral("auch"), QStringLiteral("noch"),
        QStringLiteral("schon"), QStringLiteral("dann"), QStringLiteral("hier"), QStringLiteral("mit"),
        QStringLiteral("auf"), QStringLiteral("für"), QStringLiteral("von"), QStringLiteral("nicht"),
        QStringLiteral("nur"), QStringLiteral("ja"), QStringLiteral("nein"), QStringLiteral("okay"),
        QStringLiteral("also"), QStringLiteral("mal"), QStringLiteral("wie"), QStringLiteral("was"),
        QStringLiteral("wer"), QStringLiteral("wo"), QStringLiteral("sich"), QStringLiteral("wir"),
        QStringLiteral("ihr"), QStringLiteral("sie"), QStringLiteral("mir"), QStringLiteral("mich"),
        QStringLiteral("dir"), QStringLiteral("dich"), QStringLiteral("uns"), QStringLiteral("doch"),
        QStringLiteral("mehr"), QStringLiteral("sehr"), QStringLiteral("dass"), QStringLiteral("weil"),
        QStringLiteral("wenn"),
    };
    return words;
}

// Runs of letters of a text (every other character separates).
QStringList letterRuns(const QString& text)
{
    QStringList runs;
    QString current;
    // Any non-letter ends the current run and is dropped, so "Hallo, Welt!" gives ["Hallo",
    // "Welt"] and punctuation never becomes a run.
    for (const QChar c : text) {
        if (c.isLetter()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            runs.append(current);
            current.clear();
        }
    }
    // Flushes a run that reaches the end of the text, which has no separator after it.
    if (!current.isEmpty())
        runs.append(current);
    return runs;
}

QStringList contentWords(const QString& dialogue)
{
    QStringList words;
    // The text is lowercased before splitting. A run is kept only above three characters and when
    // not listed, so "Der Hund bellt" gives "hund" and "bellt".
    for (const QString& run : letterRuns(dialogue.toLower())) {
        if (TextSimilarity::characterCount(run) > 3 && !anchorStopWords().contains(run))
            words.append(run);
    }
    return words;
}

// A rare anchor word and, when it has at least five letters, its first five letters.
struct Anchor {
    QString word;
    QString stem;
};

// Letter runs of at least five characters: the words an inflected anchor may begin.
QStringList longRuns(const QString& lowerText)
{
    QStringList runs = letterRuns(lowerText);
    // Drops runs shorter than five characters, the same threshold at which buildScoreMatrix gives
    // an anchor a stem.
    runs.removeIf([](const QString& run) { return TextSimilarity::characterCount(run) < 5; });
    return runs;
}

// True when the caption holds one of the rare anchors (as a substring, or as the first five
// letters of one of its letter runs of at least five letters: an inflected form).
bool holdsAnchor(const QString& captionLower, const QStringList& captionLongRuns, const std::vector<Anchor>& anchors)
{
    for (const Anchor& anchor : anchors) {
        // A substring test, so an anchor also hits inside a longer caption word, for example
        // "haus" inside "hausaufgabe".
        if (captionLower.contains(anchor.word))
            return true;
        // Anchors under five characters have no stem and count only by the substring test above.
        if (!anchor.stem.isEmpty()) {
            for (const QString& run : captionLongRuns) {
                // Catches inflected forms the substring test misses. Anchor "spielen" has stem
                // "spiel", which the caption run "spielte" begins with, although "spielte" does
                // not contain "spielen".
                if (run.startsWith(anchor.stem))
                    return true;
            }
        }
    }
    return false;
}

// The dialogue cut after its first sentence terminator when it is longer than 80 characters.
QString scoringText(const QString& dialogue)
{
    // Lines of at most 80 characters are scored whole.
    if (TextSimilarity::characterCount(dialogue) <= 80)
        return dialogue;
    // Scans UTF-16 units and keeps the terminator, so a 120-character line opening "Komm her. ..."
    // is scored as "Komm her.". A long line with no '.', '!' or '?' stays whole.
    for (qsizetype i = 0; i < dialogue.size(); ++i) {
        const QChar c = dialogue.at(i);
        if (c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?'))
            return dialogue.left(i + 1);
    }
    return dialogue;
}

}

// ---------------------------------------------------------------------------------------------
// Sentence embeddings

QString SyncClipMatcher::matchLanguageCode()
{
    EmbeddingState& state = embeddingState();
    std::lock_guard guard(state.lock);
    return state.matchLanguageCode;
}

void SyncClipMatcher::setMatchLanguageCode(const QString& code)
{
    EmbeddingState& state = embeddingState();
    std::lock_guard guard(state.lock);
    // Stored as given, with no cache flush; embeddings and cached vectors are both keyed by the
    // language, so the old entries simply stop being selected.
    state.matchLanguageCode = code;
}

NLLanguage SyncClipMatcher::nlLanguage(const QString& code)
{
    static const QHash<QString, NLLanguage> table = {
        {QStringLiteral("de"), NLLanguage::german},     {QStringLiteral("en"), NLLanguage::english},
        {QStringLiteral("fr"), NLLanguage::french},     {QStringLiteral("it"), NLLanguage::italian},
        {QStringLiteral("pt"), NLLanguage::portuguese}, {QStringLiteral("es"), NLLanguage::spanish},
        {QStringLiteral("nl"), NLLanguage::dutch},      {QStringLiteral("ja"), NLLanguage::japanese},
        {QStringLiteral("ko"), NLLanguage::korean},     {QStringLiteral("zh"), NLLanguage::simplifiedChinese},
    };
    // Looks up by the two-letter key. Codes outside the table fall back to english: "PT-br" gives
    // portuguese, "sv" gives english.
    return table.value(languageKey(code), NLLanguage::english);
}

std::shared_ptr<const SentenceEmbedding> SyncClipMatcher::sentenceEmbedding()
{
    EmbeddingState& state = embeddingState();
    std::lock_guard guard(state.lock);
    const QString key = languageKey(state.matchLanguageCode);
    if (const auto loaded = state.embeddingsByLang.constFind(key); loaded != state.embeddingsByLang.constEnd())
        return *loaded;
    // An earlier attempt for this key got nothing, so null is returned without asking the provider
    // again.
    if (state.triedLangs.contains(key))
        return nullptr;
    // Marked as tried before the provider call, so a null result is remembered as well as a loaded
    // one.
    state.triedLangs.insert(key);
    auto embedding = state.provider ? state.provider->sentenceEmbedding(nlLanguage(key)) : nullptr;
    if (embedding)
        state.embeddingsByLang.insert(key, embedding);
    return embedding;
}

std::optional<std::vector<std::vector<double>>> SyncClipMatcher::batchEmbeddings(const QStringList& texts)
{
    const auto embedding = sentenceEmbedding();
    // No embedding for the current language: nullopt tells buildScoreMatrix to score without
    // embeddings.
    if (!embedding)
        return std::nullopt;
    EmbeddingState& state = embeddingState();
    QString prefix;
    {
        std::lock_guard guard(state.lock);
        prefix = languageKey(state.matchLanguageCode) + QLatin1Char('|');
    }
    std::vector<std::vector<double>> vectors;
    vectors.reserve(size_t(texts.size()));
    for (const QString& text : texts) {
        const QString cacheKey = prefix + text;
        {
            std::lock_guard guard(state.lock);
            if (const auto hit = state.embeddingCache.constFind(cacheKey); hit != state.embeddingCache.constEnd()) {
                vectors.push_back(*hit);
                continue;
            }
        }
        // Computed outside the lock. A text the embedding cannot vectorise gets an all-zero vector
        // of its dimension (a negative dimension gives an empty vector), and cosineSimilarity
        // scores either as 0.
        std::vector<double> vector = embedding->vector(text).value_or(
            std::vector<double>(size_t(std::max(embedding->dimension(), 0)), 0.0));
        {
            std::lock_guard guard(state.lock);
            // Cached even when it is the zero fallback, so a failing text is not retried. A
            // concurrent miss on the same key computes the vector twice, and the later insert
            // stays.
            state.embeddingCache.insert(cacheKey, vector);
        }
        vectors.push_back(std::move(vector));
    }
    return vectors;
}

double SyncClipMatcher::cosineSimilarity(const std::vector<double>& a, const std::vector<double>& b)
{
    // Empty or unequal-length vectors score 0 rather than failing.
    if (a.empty() || b.empty() || a.size() != b.size())
        return 0.0;
    double dot = 0, na = 0, nb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    // For a=(1,0) and b=(1,1), dot is 1 and norms is 1·√2, so the cosine is about 0.707.
    const double norms = std::sqrt(na) * std::sqrt(nb);
    // Written as a negated comparison so that a NaN norm, as well as a zero one, returns 0.
    if (!(norms > 0))
        return 0.0;
    return dot / norms;
}

void SyncClipMatcher::setEmbeddingProvider(std::shared_ptr<EmbeddingProvider> provider)
{
    EmbeddingState& state = embeddingState();
    std::lock_guard guard(state.lock);
    // A null provider resets to NullEmbeddingProvider. All three caches came from the old provider
    // and are cleared under the same lock.
    state.provider = provider ? std::move(provider) : std::make_shared<NullEmbeddingProvider>();
    state.embeddingsByLang.clear();
    state.triedLangs.clear();
    state.embeddingCache.clear();
}

// ---------------------------------------------------------------------------------------------
// Score matrix

SyncClipMatcher::ScoreMatrix SyncClipMatcher::buildScoreMatrix(const QList<DialogueKeyword>& keywords,
                                                               const QList<Caption>& captions,
                                                               bool useCombinedCaptions) const
{
    const qsizetype rows = keywords.size();
    const qsizetype columns = captions.size();
    // One row per keyword and one column per caption, all zero. The early return still gives
    // callers a rows×columns matrix when either side is empty.
    ScoreMatrix matrix(size_t(rows), std::vector<double>(size_t(columns), 0.0));
    if (rows == 0 || columns == 0)
        return matrix;

    QStringList dialogues;
    QStringList captionTexts;
    for (const DialogueKeyword& keyword : keywords)
        dialogues.append(keyword.dialogue);
    for (const Caption& caption : captions)
        captionTexts.append(caption.text);
    const auto lineVectors = batchEmbeddings(dialogues);
    const auto captionVectors = batchEmbeddings(captionTexts);
    // Both batches are needed; if either is missing, the embedding boost is skipped for the whole
    // matrix.
    const bool useEmbeddings = lineVectors && captionVectors;

    // Rare anchors: content words that no other line of this call has.
    std::vector<QStringList> lineWords(static_cast<size_t>(rows));
    // Counts the lines that contain each content word, not its occurrences, because each line's
    // words are deduplicated first.
    QHash<QString, int> wordCounts;
    for (qsizetype k = 0; k < rows; ++k) {
        lineWords[size_t(k)] = contentWords(keywords[k].dialogue);
        const QSet<QString> distinct(lineWords[size_t(k)].begin(), lineWords[size_t(k)].end());
        for (const QString& word : distinct)
            ++wordCounts[word];
    }
    std::vector<std::vector<Anchor>> rareAnchors(static_cast<size_t>(rows));
    for (qsizetype k = 0; k < rows; ++k) {
        for (const QString& word : lineWords[size_t(k)]) {
            // A word found in only this line of the call becomes an anchor: "fahrrad" in one line
            // counts, while "heute" in two lines does not.
            if (wordCounts.value(word) < 2) {
                // The stem is the first five UTF-16 units, taken only for words of five or more
                // characters.
                const QString stem = TextSimilarity::characterCount(word) >= 5 ? word.left(5) : QString();
                rareAnchors[size_t(k)].push_back({word, stem});
            }
        }
    }

    QStringList captionLower;
    std::vector<QStringList> captionRuns;
    captionRuns.reserve(size_t(columns));
    for (const Caption& caption : captions) {
        // Lowercased once per caption for the anchor substring test, and longRuns works on that
        // lowercased copy.
        captionLower.append(caption.text.toLower());
        captionRuns.push_back(longRuns(captionLower.last()));
    }

    const bool damping = !ablationNoIDF();
    const double dampFactor = idfDampFactor();
    const int64_t mergeGap = mergeGapFrames();
    const TextSimilarity& similarity = *textSimilarity;

    // With prepared scoring every caption, and every run of following captions a cell credits,
    // is normalised once for the whole matrix (runs on first use: which runs count depends on
    // the pauses and on the lengths of the lines).
    constexpr qsizetype kLongestRun = 4;
    // With preparedScoring, captions are normalised once here instead of once per cell.
    // score(QString, QString) prepares both sides itself, so both paths give the same scores.
    std::vector<PreparedText> preparedCaptions;
    // preparedRuns[first][n-1] holds the prepared join of captions first..first+n. It is filled on
    // first use and shared by all later rows.
    std::vector<std::array<std::optional<PreparedText>, kLongestRun>> preparedRuns;
    if (preparedScoring) {
        preparedCaptions.reserve(size_t(columns));
        for (const Caption& caption : captions)
            preparedCaptions.push_back(similarity.prepare(caption.text));
        preparedRuns.resize(size_t(columns));
    }
    // Joins captions first..last inclusive with single spaces.
    const auto joinedText = [&](qsizetype first, qsizetype last) {
        QString joined = captions[first].text;
        for (qsizetype i = first + 1; i <= last; ++i)
            joined += QLatin1Char(' ') + captions[i].text;
        return joined;
    };

    for (qsizetype k = 0; k < rows; ++k) {
        const DialogueKeyword& keyword = keywords[k];
        // Single-caption cells compare against the cut scoring text; combined runs below use the
        // whole dialogue.
        const QString text = scoringText(keyword.dialogue);
        std::vector<double>& row = matrix[size_t(k)];
        const std::vector<Anchor>& anchors = rareAnchors[size_t(k)];
        std::optional<PreparedText> preparedText;
        if (preparedScoring)
            preparedText = similarity.prepare(text);

        for (qsizetype c = 0; c < columns; ++c) {
            double score = preparedScoring ? similarity.score(*preparedText, preparedCaptions[size_t(c)])
                                           : similarity.score(text, captions[c].text);
            if (useEmbeddings) {
                const double cosine = cosineSimilarity((*lineVectors)[size_t(k)], (*captionVectors)[size_t(c)]);
                // The embedding can only raise a cell, and only when the cosine reaches 0.7: text
                // score 0.4 with cosine 0.9 becomes 0.72, while cosine 0.6 leaves 0.4.
                if (cosine >= 0.7)
                    score = std::max(score, 0.8 * cosine);
            }
            // A cell is damped only when the line has rare anchors, the score is strictly between
            // 0 and 0.95, and the caption holds none of them. Lines without anchors, zero scores
            // and scores of 0.95 or more keep their value.
            if (damping && !anchors.empty() && score > 0 && score < 0.95
                && !holdsAnchor(captionLower[c], captionRuns[size_t(c)], anchors))
                score *= dampFactor;
            row[size_t(c)] = score;
        }

        // Runs need at least two captions.
        if (useCombinedCaptions && columns >= 2) {
            // Runs are scored against the whole line, not only its scoring text.
            std::optional<PreparedText> preparedDialogue;
            if (preparedScoring)
                preparedDialogue = text == keyword.dialogue ? preparedText : similarity.prepare(keyword.dialogue);
            // Lines of 50 or more characters may credit runs of up to five captions (the first
            // plus four following); shorter lines up to three.
            const qsizetype span = TextSimilarity::characterCount(keyword.dialogue) >= 50 ? kLongestRun : 2;
            for (qsizetype first = 0; first + 1 < columns; ++first) {
                for (qsizetype i = first + 1; i <= std::min(first + span, columns - 1); ++i) {
                    // An overlap (negative gap) or a gap of at least mergeGap ends the run, and no
                    // longer run from this start is tried.
                    const int64_t gap = captions[i].startTime - captions[i - 1].endTime;
                    if (gap < 0 || gap >= mergeGap)
                        break;
                    double combined = 0;
                    if (preparedScoring) {
                        std::optional<PreparedText>& run = preparedRuns[size_t(first)][size_t(i - first - 1)];
                        if (!run)
                            run = similarity.prepare(joinedText(first, i));
                        combined = similarity.score(*preparedDialogue, *run);
                    } else {
                        combined = similarity.score(keyword.dialogue, joinedText(first, i));
                    }
                    // Only the run's first column is credited, and only when the run beats the
                    // cell's current value. Combined scores are neither damped nor boosted by
                    // embeddings.
                    if (combined > row[size_t(first)])
                        row[size_t(first)] = combined;
                }
            }
        }
    }
    return matrix;
}

#pragma once
// The one text-comparison service: how well does a caption (transcribed speech) render a
// script line? compare() normalises both texts, computes five measures (edit distance, word
// overlap, Jaro-Winkler, content words, word bigrams), blends them into one score in 0...1,
// lifts it by a strong fragment match and classifies it into a MatchStatus.
//
// Tuned for German dialogue: umlaut folding, German stems, a table of equivalent words; text
// with Chinese or Japanese characters is compared character by character.
//
// Lengths, prefixes and edit distances count user-perceived characters (grapheme clusters);
// word equality is canonical (texts are brought to NFC first). The shared instance is immutable
// after construction: every operation may run on any thread at the same time.
//
// By convention the first text is the script line and the second the caption; the score depends
// on that order.
//
// A caller that compares the same texts many times (a score matrix) prepares each text once with
// prepare() and scores the prepared texts; score(QString, QString) prepares both on every call.
// Both give bit-identical scores.
#include "matching/PreparedText.h"
#include "model/MatchStatus.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <vector>

// One word-level difference between a script line and a caption.
struct TextDifference {
    enum class DifferenceType { missing, added, changed };   // `changed` is never produced

    QUuid id;
    DifferenceType type = DifferenceType::missing;
    QString text;          // the word
    int position = 0;      // index of the word in the token list of the text it comes from
    QString context;       // "Script has 'x' not in caption" / "Caption has 'x' not in script"
};

// The result of TextSimilarity::compare().
struct SimilarityResult {
    double score = 0.0;              // the blended score, 0...1
    double levenshteinScore = 0.0;   // 1 - edit distance / longer length, of the normalised texts
    double wordOverlapScore = 0.0;
    double jaroWinklerScore = 0.0;
    MatchStatus matchStatus = MatchStatus::noMatch;
    QList<TextDifference> differences;
};

// Turns a score into a MatchStatus. Every instance in the program uses the standard thresholds.
struct MatchStatusClassifier {
    struct Thresholds {
        double exactMatch = 0.92;
        double closeMatch = 0.5;
        double minorDifference = 0.35;
        double majorDifference = 0.25;
        bool operator==(const Thresholds&) const = default;
    };

    Thresholds thresholds;

    // >= exactMatch -> exactMatch, >= closeMatch -> closeMatch, >= minorDifference ->
    // minorDifference, >= majorDifference -> majorDifference, else (also NaN) noMatch.
    MatchStatus classify(double score) const;
};

class TextSimilarity {
public:
    static const TextSimilarity& shared();

    TextSimilarity(const TextSimilarity&) = delete;
    TextSimilarity& operator=(const TextSimilarity&) = delete;

    // The full comparison: score, component scores, status and word differences.
    SimilarityResult compare(const QString& first, const QString& second) const;
    // compare(first, second).score, without building the difference list.
    double score(const QString& first, const QString& second) const;

    // The text normalised and split once, for any number of score() calls.
    PreparedText prepare(const QString& text) const;
    // score() of the texts the two were prepared from.
    double score(const PreparedText& first, const PreparedText& second) const;

    // How well the shorter text occurs as a fragment of the longer one, 0...1. The texts are not
    // normalised here (callers pass normalised text).
    double fragmentMatchSimilarity(const QString& first, const QString& second) const;

    // The variant forms under which the lexical matcher's word index files a word (1 to 6).
    QSet<QString> indexVariants(const QString& word) const;

    // "012a " -> "12A", "A007" -> "A7", "000" -> "0"; anything else trimmed and upper-cased.
    static QString normalizeSceneId(const QString& id);
    // The tokeniser of every word measure: per Unicode scalar for CJK text, else split at " ".
    static QStringList tokens(const QString& text);
    // True when one scalar is a Han ideograph (U+4E00-9FFF, U+3400-4DBF), Hiragana or Katakana.
    static bool hasCJKIdeographs(const QString& text);

    // ---- Building blocks of compare(), public for the matchers and for tests. ----
    QString normalize(const QString& text) const;
    static QString normalizeGerman(const QString& text);
    static int levenshteinDistance(const QString& a, const QString& b);
    static double jaroSimilarity(const QString& a, const QString& b);
    static double jaroWinklerSimilarity(const QString& a, const QString& b);
    double wordOverlapSimilarity(const QString& a, const QString& b) const;
    double contentWordSimilarity(const QString& a, const QString& b) const;
    QStringList extractContentWords(const QString& text) const;
    double bigramSimilarity(const QString& a, const QString& b) const;
    bool fuzzyWordMatch(const QString& a, const QString& b) const;
    bool semanticMatch(const QString& a, const QString& b) const;
    static QString extractGermanStem(const QString& word);
    MatchStatus determineMatchStatus(double score, const QString& text1, const QString& text2) const;
    QList<TextDifference> findDifferences(const QString& a, const QString& b) const;

    // Number of grapheme clusters of a text.
    static int characterCount(const QString& text);

    const QList<QStringList>& germanSemanticGroups() const { return m_germanSemanticGroups; }
    const MatchStatusClassifier& statusClassifier() const { return m_statusClassifier; }

private:
    TextSimilarity();

    using Word = PreparedText::Word;
    using Words = std::vector<Word>;
    class WordPairs;   // the fuzzy equality of the words of two texts, each pair decided once

    // Prepared from text that is already normalised (the building blocks take such text).
    PreparedText prepareNormalized(const QString& normalized) const;
    Words prepareWords(const QStringList& tokens) const;
    static bool fuzzyWordMatch(const Word& a, const Word& b);
    // Pairs each listed word of the first text with the first unpaired fuzzy match among the
    // listed words of the second; the number of pairs, and in *longMatches those where either
    // word has six or more characters.
    static int greedyMatches(WordPairs& pairs, const std::vector<int>& first, const std::vector<int>& second,
                             int* longMatches = nullptr);
    static double wordOverlap(WordPairs& pairs);
    static double contentWords(WordPairs& pairs);
    static double fragment(WordPairs& pairs);
    static double bigrams(const PreparedText& x, const PreparedText& y);
    static int editDistance(const PreparedText& x, const PreparedText& y);
    double blendedScore(const PreparedText& x, const PreparedText& y, double* levenshtein, double* overlap,
                        double* jaroWinkler) const;

    QList<QStringList> m_germanSemanticGroups;
    QHash<QString, QSet<QString>> m_semanticLookup;
    QHash<QString, int> m_semanticGroupOf;   // word -> index of its group
    MatchStatusClassifier m_statusClassifier;
};

// The prepared-text path of TextSimilarity against a plain reference: a direct, unoptimised
// reading of the score (full edit-distance table, window scan for Jaro, string sets for bigrams,
// every word pair compared afresh), on thousands of random German line/caption pairs.
#include "matching/TextSimilarity.h"

#include <gtest/gtest.h>

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Every reference helper and test reads the one shared instance, so the reference and the prepared
// path use the same equivalence groups and content-word rules.
const TextSimilarity& ts() { return TextSimilarity::shared(); }

QString u(const char* text) { return QString::fromUtf8(text); }

// ---- The reference ----

QString nfc(const QString& text) { return text.normalized(QString::NormalizationForm_C); }

QStringList clustersOf(const QString& text)
{
    QStringList clusters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end >= 0; end = finder.toNextBoundary()) {
        if (end > start)
            clusters.append(text.mid(start, end - start));
        start = end;
    }
    return clusters;
}

// Builds the full Wagner–Fischer table. Row 0 and column 0 hold the distance to an empty prefix,
// and each cell takes the cheapest of deletion, insertion or substitution (free when the clusters
// are equal). For "kommen" against "gekommen" this gives 2 insertions.
int plainEditDistance(const QStringList& a, const QStringList& b)
{
    std::vector<std::vector<int>> table(size_t(a.size() + 1), std::vector<int>(size_t(b.size() + 1)));
    for (qsizetype i = 0; i <= a.size(); ++i)
        table[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= b.size(); ++j)
        table[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = table[size_t(i - 1)][size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            table[size_t(i)][size_t(j)] =
                std::min({ table[size_t(i - 1)][size_t(j)] + 1, table[size_t(i)][size_t(j - 1)] + 1, substitution });
        }
    }
    return table[size_t(a.size())][size_t(b.size())];
}

// Counts matches within a window of half the longer length minus one. Each cluster of a takes the
// first unflagged equal cluster of b in that window. Transpositions are matched pairs that differ
// when both sides are read in order, and the formula counts half of them. For "martha"/"marhta":
// window 2, 6 matches, 2 transpositions, so (1 + 1 + 5/6) / 3 ≈ 0.9444.
double plainJaro(const QStringList& a, const QStringList& b)
{
    const int len1 = int(a.size()), len2 = int(b.size());
    if (len1 == 0 && len2 == 0)
        return 1.0;
    if (len1 == 0 || len2 == 0)
        return 0.0;
    const int longer = std::max(len1, len2);
    // With a longer length of 1 the window is 0, so only the same position can match. With length
    // 7 it is 7/2 − 1 = 2.
    const int window = longer < 2 ? 0 : std::max(longer / 2 - 1, 0);
    std::vector<bool> flagged1(static_cast<size_t>(len1)), flagged2(static_cast<size_t>(len2));
    int matches = 0;
    for (int i = 0; i < len1; ++i) {
        for (int j = std::max(0, i - window); j <= std::min(len2 - 1, i + window); ++j) {
            if (!flagged2[size_t(j)] && a[i] == b[j]) {
                flagged1[size_t(i)] = flagged2[size_t(j)] = true;
                ++matches;
                break;
            }
        }
    }
    if (matches == 0)
        return 0.0;
    int transpositions = 0;
    for (int i = 0, k = 0; i < len1; ++i) {
        if (!flagged1[size_t(i)])
            continue;
        // Cannot run past b: b has exactly as many flagged clusters as a, so each flagged a finds
        // one.
        while (!flagged2[size_t(k)])
            ++k;
        if (a[i] != b[k])
            ++transpositions;
        ++k;
    }
    const double m = matches;
    return (m / len1 + m / len2 + (m - 0.5 * transpositions) / m) / 3.0;
}

// Adds 0.1 per common leading cluster, up to 4. For "martha"/"marhta" the prefix "mar" gives
// 0.9444 + 0.0556 × 0.3 ≈ 0.9611.
double plainJaroWinkler(const QStringList& a, const QStringList& b)
{
    const double j = plainJaro(a, b);
    const qsizetype limit = std::min<qsizetype>({ 4, a.size(), b.size() });
    qsizetype prefix = 0;
    while (prefix < limit && a[prefix] == b[prefix])
        ++prefix;
    return j + (1.0 - j) * 0.1 * double(prefix);
}

// The checks run in this order. Equal words match first, so even one-letter words can match. After
// that, a word of 2 clusters or fewer fails. Then come a shared equivalence group, an equal stem
// longer than 3 clusters, a common prefix of 70% of the shorter length (at least 3), and last an
// edit-distance allowance. For example, "tisch"/"tische": int(0.7 × 5) = 3 and the prefix "tis" is
// shared.
bool plainFuzzy(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QStringList ca = clustersOf(a), cb = clustersOf(b);
    const int lenA = int(ca.size()), lenB = int(cb.size());
    if (lenA <= 2 || lenB <= 2)
        return false;
    for (const QStringList& group : ts().germanSemanticGroups()) {
        if (group.contains(a) && group.contains(b))
            return true;
    }
    const QString stemA = TextSimilarity::extractGermanStem(a);
    if (clustersOf(stemA).size() > 3 && stemA == TextSimilarity::extractGermanStem(b))
        return true;
    const int k = int(0.7 * std::min(lenA, lenB));
    if (k >= 3 && ca.mid(0, k) == cb.mid(0, k))
        return true;
    const int sum = lenA + lenB;
    // The allowance grows with the combined length. "haus"/"maus" sums to 8, so 1 edit is allowed.
    // Sums from 12 to 17 allow 2, and 18 or more allow 3.
    const int allowed = sum < 12 ? 1 : (sum <= 17 ? 2 : 3);
    return plainEditDistance(ca, cb) <= allowed;
}

// Pairs words greedily. Each word of a takes the first unpaired word of b that it fuzzily matches,
// with no backtracking, so the count depends on word order. Pairs where either word has at least 6
// clusters are also counted into longMatches when it is given.
int plainGreedy(const QStringList& a, const QStringList& b, int* longMatches = nullptr)
{
    std::vector<bool> paired(size_t(b.size()));
    int matched = 0;
    for (const QString& word : a) {
        for (qsizetype j = 0; j < b.size(); ++j) {
            if (paired[size_t(j)] || !plainFuzzy(word, b[j]))
                continue;
            paired[size_t(j)] = true;
            ++matched;
            if (longMatches && (clustersOf(word).size() >= 6 || clustersOf(b[j]).size() >= 6))
                ++*longMatches;
            break;
        }
    }
    return matched;
}

// Divides the matched pairs by the union of both lists. "ich komme" against "ich gehe nicht" has 1
// match over 2 + 3 − 1 = 4 words, giving 0.25.
double plainWordOverlap(const QStringList& t1, const QStringList& t2)
{
    if (t1.isEmpty())
        return t2.isEmpty() ? 1.0 : 0.0;
    if (t2.isEmpty())
        return 0.0;
    const int matched = plainGreedy(t1, t2);
    const int unionCount = int(t1.size() + t2.size()) - matched;
    return unionCount < 1 ? 0.0 : double(matched) / unionCount;
}

// Coverage is matched pairs over the shorter content list, and ratio is shorter over longer. Each
// long match adds 0.05, up to 0.15. With full coverage the score is floored at 0.85. For example,
// 2 of 2 matched against 4 words with one long match gives 1 × 0.9 + 0.05 = 0.95.
double plainContent(const QString& x, const QString& y)
{
    QStringList c1 = ts().extractContentWords(x), c2 = ts().extractContentWords(y);
    for (QString& w : c1)
        w = nfc(w);
    for (QString& w : c2)
        w = nfc(w);
    if (c1.isEmpty())
        return c2.isEmpty() ? 1.0 : 0.0;
    if (c2.isEmpty())
        return 0.0;
    int longMatches = 0;
    const int matched = plainGreedy(c1, c2, &longMatches);
    const double minN = double(std::min(c1.size(), c2.size())), maxN = double(std::max(c1.size(), c2.size()));
    const double coverage = matched / minN, ratio = minN / maxN;
    const double bonus = longMatches > 0 ? std::min(0.05 * longMatches, 0.15) : 0.0;
    if (coverage >= 1.0)
        return std::max(std::min(coverage * (0.8 + 0.2 * ratio) + bonus, 1.0), 0.85);
    // Partial coverage is damped by the square root of the length ratio, and it has no floor.
    return std::min(coverage * (0.7 + 0.3 * std::sqrt(ratio)) + bonus, 1.0);
}

// Each set holds the single tokens plus each adjacent pair joined by a space, and the score is the
// Jaccard index of the two sets. "ja gut" against "gut ja" shares {ja, gut} out of 4 distinct
// entries, giving 0.5. When both sides have fewer than two tokens, only their first tokens are
// compared.
double plainBigrams(const QStringList& t1, const QStringList& t2)
{
    if (t1.size() < 2 && t2.size() < 2) {
        if (t1.isEmpty() && t2.isEmpty())
            return 1.0;
        return !t1.isEmpty() && !t2.isEmpty() && t1.first() == t2.first() ? 1.0 : 0.0;
    }
    const auto grams = [](const QStringList& t) {
        QSet<QString> set(t.begin(), t.end());
        for (qsizetype i = 0; i + 1 < t.size(); ++i)
            set.insert(t[i] + u' ' + t[i + 1]);
        return set;
    };
    const QSet<QString> s1 = grams(t1), s2 = grams(t2);
    // This is reached when one side is empty and the other has two or more tokens.
    if (s1.isEmpty())
        return s2.isEmpty() ? 1.0 : 0.0;
    if (s2.isEmpty())
        return 0.0;
    const qsizetype common = QSet<QString>(s1).intersect(s2).size();
    return double(common) / double(s1.size() + s2.size() - common);
}

// The shorter list is the fragment, and t1 wins ties. A single word scores 0.75 if it has 6 or
// more clusters, otherwise 0.6. A fuzzy match from the start scores 0.7 + 0.3·ratio, and a
// contiguous run elsewhere scores 0.6 + 0.3·ratio. An in-order scattered match within a span of
// twice the fragment gives the same full score, or 0.7 × found/s when at least 80% are found.
double plainFragment(const QStringList& t1, const QStringList& t2)
{
    if (t1.isEmpty() || t2.isEmpty())
        return 0.0;
    const QStringList& shortWords = t1.size() <= t2.size() ? t1 : t2;
    const QStringList& longWords = t1.size() <= t2.size() ? t2 : t1;
    const qsizetype s = shortWords.size(), l = longWords.size();
    if (s == 1) {
        for (const QString& word : longWords) {
            if (plainFuzzy(shortWords[0], word))
                return clustersOf(shortWords[0]).size() >= 6 ? 0.75 : 0.6;
        }
        return 0.0;
    }
    const double ratio = double(s) / double(l);
    if (ratio < 0.15)
        return 0.0;
    qsizetype prefix = 0;
    while (prefix < s && plainFuzzy(shortWords[prefix], longWords[prefix]))
        ++prefix;
    if (prefix == s)
        return 0.7 + 0.3 * ratio;
    for (qsizetype offset = 0; offset + s <= l; ++offset) {
        qsizetype run = 0;
        while (run < s && plainFuzzy(shortWords[run], longWords[offset + run]))
            ++run;
        if (run == s)
            return 0.6 + 0.3 * ratio;
    }
    // Each fragment word is searched for after the previous hit. A word with no hit is skipped and
    // leaves the position unchanged.
    qsizetype position = 0, found = 0, first = 0, latest = 0;
    for (const QString& word : shortWords) {
        for (qsizetype i = position; i < l; ++i) {
            if (plainFuzzy(word, longWords[i])) {
                if (found == 0)
                    first = i;
                ++found;
                latest = i;
                position = i + 1;
                break;
            }
        }
    }
    if (found == 0)
        return 0.0;
    const qsizetype span = latest - first + 1;
    if (found == s && span <= 2 * s)
        return 0.6 + 0.3 * ratio;
    // For "a b c d e" against "a x b y c z d", four words are found at positions 0, 2, 4 and 6.
    // The span is 7, which is at most 10, and 4 ≥ 0.8 × 5, so the score is 0.7 × 4/5 = 0.56.
    if (found < s && double(found) >= 0.8 * double(s) && span <= 2 * s)
        return 0.7 * double(found) / double(s);
    return 0.0;
}

// Texts that are equal after normalize score 1. Otherwise the five measures are blended with
// weights that sum to 1. Levenshtein is normalised by the longer cluster count. The fragment score
// lifts the blend to 0.95 × fragment only when it is strictly above 0.6.
double referenceScore(const QString& first, const QString& second)
{
    const QString x = ts().normalize(first), y = ts().normalize(second);
    if (x == y)
        return 1.0;
    const QStringList cx = clustersOf(nfc(x)), cy = clustersOf(nfc(y));
    const qsizetype longer = std::max(cx.size(), cy.size());
    const double lev = longer == 0 ? 1.0 : 1.0 - double(plainEditDistance(cx, cy)) / double(longer);
    QStringList tx = TextSimilarity::tokens(x), ty = TextSimilarity::tokens(y);
    for (QString& w : tx)
        w = nfc(w);
    for (QString& w : ty)
        w = nfc(w);
    const double overlap = plainWordOverlap(tx, ty);
    const double jw = plainJaroWinkler(cx, cy);
    // The content measure takes the normalised text and applies NFC to the extracted words itself.
    const double content = plainContent(x, y);
    const double bigram = plainBigrams(tx, ty);
    const double fragmentScore = plainFragment(tx, ty);
    double score = 0.15 * lev + 0.20 * overlap + 0.10 * jw + 0.35 * content + 0.20 * bigram;
    if (fragmentScore > 0.6)
        score = std::max(score, 0.95 * fragmentScore);
    return score;
}

// ---- Random German dialogue ----

const QStringList& germanWords()
{
    // This is a fixed vocabulary of function words, umlaut and ß nouns, long compounds, names,
    // fillers and numerals, split on single spaces. It is built once.
    static const QStringList words = u(
        "ich du er sie es wir ihr und oder aber ja nein nee doch mal halt schon noch auch nur sehr "
        "das der die den dem ein eine einer nicht kein keine dass weil wenn von zu bei mit nach aus "
        "für über unter auf in im am zum zur wurde wird werden kann können konnte soll muss müssen "
        "wirklich eigentlich natürlich hatte wäre mir dir uns euch mich dich sich mein dein dieser "
        "wissen wusste gewusst weiß denken dachte gedacht glauben kommen kommt kam gekommen gehen "
        "geht ging gegangen sagen sagte gesagt erzählen erzählt reden sprechen sprach gesprochen "
        "besprochen sehen sieht sah gesehen schauen guckt wollen will wollte brauchen braucht gut "
        "nett prima toll super wunderbar schlecht schlimm furchtbar schnell rasch klein winzig "
        "groß riesig alt alte neue neuen jetzt nun gerade hier da dort vielleicht eventuell genau "
        "richtig stimmt klar warum wieso weshalb wie was welche Straße Grüße Mädchen Bäckerei "
        "Feuer Häuser Tür Schlüssel Wohnung Polizei Kommissar Morgen Abend Nacht Auto Bahnhof "
        "Geld Vater Mutter Bruder Schwester Kinder Freund Arbeit Zeit Leben Haus Garten Küche "
        "verstehen verstanden erklären erklärt versprochen verloren gefunden gestohlen geholfen "
        "Entschuldigung Wahrheit Geschichte Hochzeit Geburtstag unglaublich selbstverständlich "
        "tatsächlich möglicherweise niemals immer wieder heute gestern morgen übermorgen "
        "Bundesverfassungsgericht Donaudampfschifffahrtsgesellschaftskapitän Müller Schmidt "
        "Anna Ben Jürgen okay hm äh naja zwölf 1999 3.").split(u' ');
    return words;
}

// Picks words uniformly. About 1 in 9 is capitalised, and about 1 in 14 each gets a comma, a
// question mark or an ellipsis. About 1 in 12 lines each gets a speaker label, a parenthesised
// remark, or a ü decomposed into u plus a combining mark, so that normalisation is exercised.
QString randomLine(std::mt19937& random, int minWords, int maxWords)
{
    const QStringList& words = germanWords();
    std::uniform_int_distribution<int> pick(0, int(words.size()) - 1);
    const int count = std::uniform_int_distribution<int>(minWords, maxWords)(random);
    QStringList line;
    for (int i = 0; i < count; ++i) {
        QString word = words[pick(random)];
        if (random() % 9 == 0)
            word[0] = word[0].toUpper();
        line.append(word);
        const unsigned mark = random() % 14;
        if (mark == 0)
            line.last() += u',';
        else if (mark == 1)
            line.last() += u'?';
        else if (mark == 2)
            line.last() += u("...");
    }
    QString text = line.join(u' ') + (random() % 2 ? u("!") : u("."));
    switch (random() % 12) {
    case 0: text = u("ANNA: ") + text; break;
    case 1: text = u("Speaker 1: ") + text; break;
    case 2: text = text + u(" (lacht)"); break;
    case 3: text.replace(u("ü"), QStringLiteral("u\u0308")); break;   // decomposed umlaut
    default: break;
    }
    return text;
}

// A caption as speech renders a line: words dropped, swapped, misheard, cut into pieces, joined
// with a neighbour, or unrelated speech.
QString randomCaption(std::mt19937& random, const QString& line)
{
    // One in 8 captions is an unrelated line, 1 in 8 keeps a slice, and 1 in 8 gets extra speech
    // appended. Each word then has a 1 in 10 chance of losing a character, being lowercased, or
    // getting a random letter. Finally, a word may be dropped and the first two words swapped.
    QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    switch (random() % 8) {
    case 0:
        return randomLine(random, 1, 14);
    case 1:
        if (words.size() > 2)
            words = words.mid(qsizetype(random() % unsigned(words.size() / 2)), words.size() / 2 + 1);
        break;
    case 2:
        words.append(randomLine(random, 2, 10).split(u' '));
        break;
    default:
        break;
    }
    for (QString& word : words) {
        const unsigned change = random() % 10;
        if (change == 0 && word.size() > 3)
            word.remove(qsizetype(random() % unsigned(word.size())), 1);
        else if (change == 1)
            word = word.toLower();
        else if (change == 2 && word.size() > 2)
            word[qsizetype(random() % unsigned(word.size()))] = QChar(u'a' + char16_t(random() % 26));
    }
    if (words.size() > 1 && random() % 4 == 0)
        words.removeAt(qsizetype(random() % unsigned(words.size())));
    if (words.size() > 2 && random() % 5 == 0)
        words.swapItemsAt(0, 1);
    return words.join(u' ');
}

}

TEST(TextSimilarityPreparedTest, MatchesReferenceOnRandomGermanPairs)
{
    // The fixed seed makes any failure repeat with the same pair.
    std::mt19937 random(20261217);
    std::vector<QString> lines;
    std::vector<QString> captions;
    for (int i = 0; i < 2000; ++i) {
        // Mostly dialogue lengths, some long speeches (more than 64 and 128 characters).
        const QString line = i % 10 == 0 ? randomLine(random, 15, 40) : randomLine(random, 1, 14);
        lines.push_back(line);
        captions.push_back(randomCaption(random, line));
    }
    // A few texts beyond German: CJK (compared per character), combining marks, emoji clusters.
    lines.push_back(u("我们明天见 OK"));
    captions.push_back(u("我们 明天 见"));
    lines.push_back(u("はい、そうです"));
    captions.push_back(u("はい そう"));
    lines.push_back(QStringLiteral("Cafe\u0301 👍🏽 noch einmal"));
    captions.push_back(u("Café 👍 noch einmal"));

    int compared = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const PreparedText line = ts().prepare(lines[i]);
        const PreparedText caption = ts().prepare(captions[i]);
        // The next pair's caption, wrapping at the end, supplies a mostly unrelated text.
        const PreparedText neighbour = ts().prepare(captions[(i + 1) % captions.size()]);
        const double expected = referenceScore(lines[i], captions[i]);
        // An exact double comparison: the prepared path must give the very same value as the
        // reference, not just a close one.
        ASSERT_EQ(ts().score(line, caption), expected) << lines[i].toStdString() << " | " << captions[i].toStdString();
        ASSERT_EQ(ts().score(lines[i], captions[i]), expected);
        ASSERT_EQ(ts().compare(lines[i], captions[i]).score, expected);
        // Unrelated pairs and the reversed order (the score is not symmetric).
        ASSERT_EQ(ts().score(line, neighbour), referenceScore(lines[i], captions[(i + 1) % captions.size()]));
        ASSERT_EQ(ts().score(caption, line), referenceScore(captions[i], lines[i]));
        compared += 3;
    }
    // 2003 pairs with 3 counted comparisons each give 6009.
    EXPECT_GT(compared, 6000);
}

TEST(TextSimilarityPreparedTest, CharacterMeasuresMatchPlainTablesAtEveryLength)
{
    // Short alphabets make many equal characters; lengths cross the 64-character blocks.
    std::mt19937 random(7);
    for (int round = 0; round < 1500; ++round) {
        // Alphabets of 2 to 7 letters. One third of the b strings are under 20 characters, so
        // lengths often differ a lot. All characters are ASCII, so clusters equal characters.
        const int alphabet = 2 + int(random() % 6);
        const auto text = [&](int length) {
            QString s;
            for (int i = 0; i < length; ++i)
                s += QChar(u'a' + char16_t(random() % unsigned(alphabet)));
            return s;
        };
        const QString a = text(int(random() % 200));
        const QString b = random() % 3 == 0 ? text(int(random() % 20)) : text(int(random() % 200));
        const QStringList ca = clustersOf(a), cb = clustersOf(b);
        ASSERT_EQ(TextSimilarity::levenshteinDistance(a, b), plainEditDistance(ca, cb)) << a.size() << " " << b.size();
        ASSERT_EQ(TextSimilarity::jaroSimilarity(a, b), plainJaro(ca, cb)) << a.size() << " " << b.size();
        ASSERT_EQ(TextSimilarity::jaroWinklerSimilarity(a, b), plainJaroWinkler(ca, cb));
    }
}

TEST(TextSimilarityPreparedTest, NoWordIsInTwoEquivalenceGroups)
{
    // The prepared words carry one group index each; that equals the table's lookup only while
    // the groups are disjoint.
    QSet<QString> seen;
    for (const QStringList& group : ts().germanSemanticGroups()) {
        for (const QString& word : group) {
            // The comparison is in NFC, so a precomposed and a decomposed spelling of one word
            // count as a repeat.
            EXPECT_FALSE(seen.contains(nfc(word))) << word.toStdString();
            seen.insert(nfc(word));
        }
    }
}

TEST(TextSimilarityPreparedTest, PreparedTextsScoreLikeTheirSources)
{
    // "(lacht)" is only a remark, so its prepared form is empty. It equals "..." and scores 1,
    // while against real text it scores like its source string. A default PreparedText behaves
    // like the prepared empty string.
    const PreparedText empty = ts().prepare(u("(lacht)"));
    EXPECT_EQ(empty.normalized(), QString());
    EXPECT_EQ(ts().score(empty, ts().prepare(u("..."))), 1.0);
    EXPECT_EQ(ts().score(empty, ts().prepare(u("hallo"))), ts().score(u("(lacht)"), u("hallo")));
    EXPECT_EQ(ts().score(PreparedText(), ts().prepare(u("hallo"))), ts().score(u(""), u("hallo")));
    EXPECT_EQ(ts().score(PreparedText(), ts().prepare(u(""))), 1.0);
    const PreparedText line = ts().prepare(u("KOMMISSAR: Was? (lacht) Nein..."));
    EXPECT_EQ(line.normalized(), u("was nein"));
    EXPECT_EQ(ts().score(line, ts().prepare(u("was nein"))), 1.0);
}

/*
 * Measures how alike two short texts are, such as a script line and a caption. Each text is
 * normalised: parenthesised asides, dot runs and a leading speaker or name label are dropped, and
 * the text is lowercased, German letters are folded and punctuation is removed. It is then split
 * into grapheme-cluster numbers and word tokens. PreparedText keeps those pieces with bit masks
 * and sorted word grams, so a text reused across many pairs is processed once. blendedScore
 * weights a bit-parallel edit distance, Jaro-Winkler, word overlap, content-word coverage and gram
 * overlap, and a WordPairs table decides each fuzzy word pair at most once for the three word
 * measures. compare adds per-measure scores, a status and word differences; score returns only the
 * blend.
 */
#include "matching/TextSimilarity.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

// ---------------------------------------------------------------------------------------------
// Characters (grapheme clusters)
// ---------------------------------------------------------------------------------------------

namespace {

// Walks a text by Unicode scalar (an unpaired surrogate reads as itself).
class ScalarIterator {
public:
    explicit ScalarIterator(QStringView text) : m_text(text) {}
    bool hasNext() const { return m_position < m_text.size(); }
    char32_t next()
    {
        const QChar c = m_text[m_position++];
        // A high surrogate followed by a low one gives the combined code point, for example U+D83D
        // U+DE00 gives U+1F600. A lone surrogate gives its own unit value.
        if (c.isHighSurrogate() && m_position < m_text.size() && m_text[m_position].isLowSurrogate())
            return QChar::surrogateToUcs4(c, m_text[m_position++]);
        return c.unicode();
    }

private:
    QStringView m_text;
    qsizetype m_position = 0;
};

// A grapheme cluster as one comparable number: its code point when it is a single scalar, else
// an identifier handed out once per distinct cluster text (process-wide, so equal clusters get
// equal numbers in every comparison).
uint32_t clusterId(QStringView cluster)
{
    // Callers pass non-empty clusters only (charactersOf skips zero-width spans). A cluster of one
    // scalar is its own code point.
    ScalarIterator it(cluster);
    const char32_t first = it.next();
    if (!it.hasNext())
        return first;
    // The table is shared by every thread, so each lookup and insertion happens under this mutex.
    static QMutex mutex;
    static QHash<QString, uint32_t> ids;
    QMutexLocker lock(&mutex);
    const QString key = cluster.toString();
    auto found = ids.constFind(key);
    if (found != ids.constEnd())
        return *found;
    // Ids start at 0x110000, one past the highest Unicode code point, so a multi-scalar cluster
    // never equals a single scalar. Each new distinct cluster takes the next id, and the table
    // only grows.
    const uint32_t id = 0x110000u + static_cast<uint32_t>(ids.size());
    ids.insert(key, id);
    return id;
}

// Characters below U+0300 never combine with a neighbour, except CR LF.
bool isSimpleText(const QString& text)
{
    for (const QChar c : text) {
        // Combining marks start at U+0300, and CR is rejected because CR LF forms one cluster.
        // Surrogates lie above U+0300, so any text with a supplementary character takes the slow
        // path.
        if (c.unicode() >= 0x300 || c.unicode() == u'\r')
            return false;
    }
    return true;
}

using Chars = PreparedText::Chars;

Chars charactersOf(const QString& text)
{
    Chars chars;
    chars.reserve(static_cast<size_t>(text.size()));
    // Fast path: one number per UTF-16 unit, with no boundary search.
    if (isSimpleText(text)) {
        for (const QChar c : text)
            chars.push_back(c.unicode());
        return chars;
    }
    // Walks grapheme boundaries; toNextBoundary returns -1 past the end, which ends the loop.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0)
            break;
        if (end > start)
            chars.push_back(clusterId(QStringView(text).mid(start, end - start)));
        start = end;
    }
    return chars;
}

// Counts the same clusters charactersOf would produce, without numbering them; "e" followed by
// U+0301 counts as 1.
int countCharacters(const QString& text)
{
    if (isSimpleText(text))
        return static_cast<int>(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0)
            break;
        if (end > start)
            ++count;
        start = end;
    }
    return count;
}

// Canonical form for equality tests. Text below U+0300 is already in NFC.
QString canonical(const QString& text)
{
    // Text holding a unit at or above U+0300 is brought to NFC, so precomposed and decomposed
    // accents compare equal.
    for (const QChar c : text) {
        if (c.unicode() >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    }
    return text;
}

// A buffer of a size known at run time, on the stack when it is small (the measures run for
// every pair of a score matrix; most texts and word lists are short).
template <typename T, size_t N>
class SmallBuffer {
public:
    // Up to N elements live in the inline array, and more go on the heap. Copying is deleted
    // because m_data may point into this object's own array.
    SmallBuffer(size_t count, T value)
    {
        if (count <= N) {
            m_data = m_inline;
        } else {
            m_heap.reset(new T[count]);
            m_data = m_heap.get();
        }
        std::fill_n(m_data, count, value);
    }
    SmallBuffer(const SmallBuffer&) = delete;
    SmallBuffer& operator=(const SmallBuffer&) = delete;
    T& operator[](size_t i) { return m_data[i]; }
    T* data() { return m_data; }

private:
    T m_inline[N];
    std::unique_ptr<T[]> m_heap;
    T* m_data;
};

// The edit distance of a pattern of 1 to 64 characters and a text, one column of Myers'
// bit-vector method per text character; eqOf(c) gives the pattern positions holding c.
template <typename EqOf>
int singleBlockDistance(size_t patternLength, const Chars& text, EqOf eqOf)
{
    // lastRow is the bit of the pattern's last row. The distance starts at patternLength, the
    // bottom cell of column 0, and callers keep patternLength between 1 and 64.
    const uint64_t lastRow = uint64_t(1) << (patternLength - 1);
    int distance = static_cast<int>(patternLength);
    // All-ones pv means every vertical difference in the first column is +1.
    uint64_t pv = ~uint64_t(0);
    uint64_t mv = 0;
    for (const uint32_t c : text) {
        const uint64_t eq = eqOf(c);
        const uint64_t xv = eq | mv;
        // The addition carries along runs of matching rows, giving in one step the horizontal
        // differences a row-by-row loop would compute.
        const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
        uint64_t ph = mv | ~(xh | pv);
        uint64_t mh = pv & xh;
        // The bottom cell moves by the last row's horizontal difference: +1, −1 or unchanged.
        if (ph & lastRow)
            ++distance;
        else if (mh & lastRow)
            --distance;
        ph = (ph << 1) | 1;   // the top row grows by one per column
        mh <<= 1;
        // The new vertical difference vectors for the next column, built from the shifted
        // horizontal ones.
        pv = mh | ~(xv | ph);
        mv = ph & xv;
    }
    return distance;
}

// Edit distance by Myers' bit-vector method in Hyyrö's block form: the columns of the classic
// table are kept as bit vectors of vertical differences, 64 rows per block, so a column costs a
// few word operations per block instead of one step per row. `masks` are those of `pattern`.
int charEditDistance(const Chars& pattern, const PreparedText::CharMasks& masks, const Chars& text)
{
    const size_t m = pattern.size();
    // With an empty pattern the distance is the text's length, and with an empty text it is the
    // pattern's length.
    if (m == 0)
        return static_cast<int>(text.size());
    if (text.empty())
        return static_cast<int>(m);
    const int blocks = masks.blocks();
    // The last row's bit within the final block; a 70-character pattern has it at bit 5 of block
    // 1.
    const uint64_t lastRow = uint64_t(1) << ((m - 1) % 64);
    int distance = static_cast<int>(m);
    if (blocks == 1) {
        // A pattern that fits one block skips the per-block carry bookkeeping.
        return singleBlockDistance(m, text, [&masks](uint32_t c) {
            const uint64_t* found = masks.find(c);
            return found ? *found : 0;
        });
    }
    SmallBuffer<uint64_t, 8> pvs(static_cast<size_t>(blocks), ~uint64_t(0));
    SmallBuffer<uint64_t, 8> mvs(static_cast<size_t>(blocks), 0);
    for (const uint32_t c : text) {
        const uint64_t* found = masks.find(c);
        // The horizontal difference above block 0 is +1, because the table's top row grows by one
        // per column. Lower blocks receive their predecessor's bottom difference.
        int carry = 1;   // horizontal difference entering the block from above
        for (int b = 0; b < blocks; ++b) {
            uint64_t eq = found ? found[b] : 0;
            const uint64_t pv = pvs[size_t(b)];
            const uint64_t mv = mvs[size_t(b)];
            const uint64_t xv = eq | mv;
            // A negative carry-in acts as a match at the block's top row in the carry computation.
            if (carry < 0)
                eq |= 1;
            const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            uint64_t ph = mv | ~(xh | pv);
            uint64_t mh = pv & xh;
            // Inner blocks pass on the difference at bit 63, and the final block uses the
            // pattern's last row.
            const uint64_t bottom = b == blocks - 1 ? lastRow : uint64_t(1) << 63;
            const int out = (ph & bottom) ? 1 : ((mh & bottom) ? -1 : 0);
            ph <<= 1;
            mh <<= 1;
            // The incoming carry becomes bit 0 of the shifted horizontal vectors, linking this
            // block to the one above.
            if (carry < 0)
                mh |= 1;
            else if (carry > 0)
                ph |= 1;
            pvs[size_t(b)] = mh | ~(xv | ph);
            mvs[size_t(b)] = ph & xv;
            carry = out;
        }
        // After the final block, carry is the horizontal difference at the pattern's last row, so
        // the distance moves by it.
        distance += carry;
    }
    return distance;
}

int charEditDistance(const Chars& a, const Chars& b)
{
    // Builds a's masks on every call; prepared callers pass cached masks instead.
    return charEditDistance(a, PreparedText::CharMasks(a), b);
}

// Jaro similarity; each character of `a` finds the first unflagged equal character of `b`
// inside its window through b's position masks. `bMasks` are those of `b`.
double jaro(const Chars& a, const Chars& b, const PreparedText::CharMasks& bMasks)
{
    const int len1 = static_cast<int>(a.size());
    const int len2 = static_cast<int>(b.size());
    // Two empty texts are identical; exactly one empty text scores 0.
    if (len1 == 0 && len2 == 0)
        return 1.0;
    if (len1 == 0 || len2 == 0)
        return 0.0;
    const int longer = std::max(len1, len2);
    // The window is half the longer length minus one, and 0 below two characters. With lengths 8
    // and 6 it is 3, so a[5] may match b[2..5].
    const int window = longer < 2 ? 0 : std::max(longer / 2 - 1, 0);
    const size_t blocks = static_cast<size_t>(bMasks.blocks());
    SmallBuffer<uint64_t, 4> flagged(blocks, 0);
    // Records the matched characters of a in a's order, so there are at most min(len1, len2) of
    // them.
    SmallBuffer<uint32_t, 256> matchedInA(static_cast<size_t>(std::min(len1, len2)), 0);   // in order
    int matches = 0;
    if (blocks == 1) {
        // b fits one block: the window is a mask of one word.
        uint64_t& taken = flagged[0];
        for (int i = 0; i < len1; ++i) {
            const int from = std::max(0, i - window);
            const int to = std::min(len2 - 1, i + window);
            // Once i − window passes b's last index, every later window is empty too.
            if (from > to)
                break;   // the windows of later characters start further right still
            const uint64_t* positions = bMasks.find(a[static_cast<size_t>(i)]);
            if (!positions)
                continue;
            // A mask of bits from..to. The to == 63 case avoids a 64-bit shift; from=2, to=5 gives
            // bits 2 to 5.
            const uint64_t inWindow = (~uint64_t(0) << from) & (to == 63 ? ~uint64_t(0) : (uint64_t(1) << (to + 1)) - 1);
            const uint64_t candidates = *positions & ~taken & inWindow;
            if (candidates) {
                // candidates & (~candidates + 1) keeps only the lowest set bit, the leftmost free
                // equal character in b's window.
                taken |= candidates & (~candidates + 1);
                matchedInA[static_cast<size_t>(matches++)] = a[static_cast<size_t>(i)];
            }
        }
    }
    // The same rule across several 64-position blocks, taking the first free candidate from the
    // window's first block onward.
    for (int i = 0; blocks > 1 && i < len1; ++i) {
        const int from = std::max(0, i - window);
        const int to = std::min(len2 - 1, i + window);
        if (from > to)
            continue;
        const uint64_t* positions = bMasks.find(a[static_cast<size_t>(i)]);
        if (!positions)
            continue;
        const int firstBlock = from / 64;
        const int lastBlock = to / 64;
        for (int block = firstBlock; block <= lastBlock; ++block) {
            uint64_t candidates = positions[block] & ~flagged[block];
            if (block == firstBlock)
                candidates &= ~uint64_t(0) << (from % 64);
            if (block == lastBlock && to % 64 != 63)
                candidates &= (uint64_t(1) << (to % 64 + 1)) - 1;
            if (candidates) {
                flagged[block] |= candidates & (~candidates + 1);
                matchedInA[static_cast<size_t>(matches++)] = a[static_cast<size_t>(i)];
                break;
            }
        }
    }
    if (matches == 0)
        return 0.0;
    int transpositions = 0;
    size_t k = 0;
    // Walks b's flagged positions left to right and pairs them with a's matches in order. Each
    // disagreement is half a transposition, hence the 0.5 below.
    for (size_t block = 0; block < blocks; ++block) {
        for (uint64_t bits = flagged[block]; bits; bits &= bits - 1) {
            const size_t j = block * 64 + static_cast<size_t>(std::countr_zero(bits));
            if (matchedInA[k] != b[j])
                ++transpositions;
            ++k;
        }
    }
    const double m = matches;
    // For "MARTHA" and "MARHTA", m=6 and t=2, giving (1 + 1 + 5/6)/3 ≈ 0.944.
    return (m / len1 + m / len2 + (m - 0.5 * transpositions) / m) / 3.0;
}

double jaroWinkler(const Chars& a, const Chars& b, const PreparedText::CharMasks& bMasks)
{
    const double j = jaro(a, b, bMasks);
    const size_t limit = std::min<size_t>({ 4, a.size(), b.size() });
    size_t prefix = 0;
    while (prefix < limit && a[prefix] == b[prefix])
        ++prefix;
    // Adds 0.1 of the remaining gap per shared leading character, up to four. MARTHA and MARHTA
    // share 3, giving 0.944 + 0.056·0.3 ≈ 0.961.
    return j + (1.0 - j) * 0.1 * static_cast<double>(prefix);
}

// The integer part of 0.7 × n, as the double product gives it (from a table for word lengths).
int seventyPercent(int n)
{
    // Fills the table with the same double product as the direct path, so both give equal results;
    // seventyPercent(5) is 3.
    static const auto table = [] {
        std::array<int, 64> values {};
        for (int i = 0; i < 64; ++i)
            values[size_t(i)] = static_cast<int>(0.7 * i);
        return values;
    }();
    return n < 64 ? table[size_t(n)] : static_cast<int>(0.7 * n);
}

// The edit distance of two words; a word of up to 64 characters is one bit-vector block whose
// position masks are gathered per character of the other word.
int wordEditDistance(const Chars& a, const Chars& b)
{
    // Empty words and words over 64 characters go through the block routine, since
    // singleBlockDistance needs 1 to 64 pattern characters.
    if (a.empty() || b.empty() || a.size() > 64)
        return charEditDistance(a, b);
    // Builds each column's match mask by scanning a directly, with no mask table, which is cheaper
    // for short words.
    return singleBlockDistance(a.size(), b, [&a](uint32_t c) {
        uint64_t eq = 0;
        for (size_t i = 0; i < a.size(); ++i)
            eq |= uint64_t(a[i] == c) << i;
        return eq;
    });
}

// True when more than `count` bits are set (for small counts, without a population count).
bool moreBitsThan(uint64_t bits, int count)
{
    // Clears the lowest set bit up to count times; any bit left means there were more than count.
    for (int i = 0; i < count && bits; ++i)
        bits &= bits - 1;
    return bits != 0;
}

const QSet<QString>& stopWords()
{
    // The words are stored in the folded form normalize produces ("fur", "uber"), so they match
    // normalised tokens. English words are included too.
    static const QSet<QString> words = [] {
        const char* const list[] = {
            "ich", "du", "er", "sie", "es", "wir", "ihr", "und", "oder", "aber", "ja", "naja", "na",
            "so", "also", "doch", "mal", "halt", "eben", "mehr", "noch", "schon", "auch", "nur",
            "sehr", "ganz", "wohl", "hab", "habe", "hat", "haben", "bin", "ist", "sind", "war",
            "waren", "das", "der", "die", "den", "dem", "ein", "eine", "einer", "einem", "nicht",
            "kein", "keine", "keinen", "dass", "weil", "wenn", "ob", "von", "zu", "bei", "mit",
            "nach", "aus", "fur", "uber", "unter", "an", "auf", "in", "im", "am", "zum", "zur",
            "wurde", "wurden", "wird", "werden", "kann", "konnen", "konnte", "konnten", "soll",
            "sollen", "sollte", "sollten", "muss", "mussen", "musste", "mussten", "wollte",
            "wollten", "mochte", "mochten", "darf", "durfen", "durfte", "durften", "wirklich",
            "eigentlich", "naturlich", "selbstverstandlich", "hatte", "hatten", "ware", "sei",
            "seien", "mir", "dir", "ihm", "uns", "euch", "ihnen", "mich", "dich", "ihn", "sich",
            "mein", "dein", "sein", "unser", "euer", "dieser", "diese", "dieses", "diesen", "diesem",
            "jener", "jene", "jenes", "jenen", "jenem", "welcher", "welche", "welches", "welchen",
            "welchem", "i", "you", "he", "she", "it", "we", "they", "the", "a", "is", "are", "was",
            "were", "be", "been", "being", "have", "has", "had", "do", "does", "did", "and", "or",
            "but", "just", "really", "very", "well", "not", "no", "yes", "yeah", "ok", "okay", "to",
            "of", "on", "at", "for", "with", "by",
        };
        QSet<QString> set;
        for (const char* word : list)
            set.insert(QString::fromUtf8(word));
        return set;
    }();
    return words;
}

bool isCJKScalar(char32_t c)
{
    // CJK unified ideographs, extension A, hiragana and katakana.
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x3040 && c <= 0x309F)
        || (c >= 0x30A0 && c <= 0x30FF);
}

// ICU's \w: alphabetic, marks, decimal digits, connector punctuation, ZWNJ, ZWJ.
bool isWordScalar(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Punctuation_Connector:
        return true;
    default:
        // Zero-width non-joiner and zero-width joiner count as word characters.
        return c == 0x200C || c == 0x200D;
    }
}

bool isWhiteSpaceScalar(char32_t c)
{
    return QChar::isSpace(c);
}

}   // namespace

// ---------------------------------------------------------------------------------------------
// Classifier
// ---------------------------------------------------------------------------------------------

MatchStatus MatchStatusClassifier::classify(double score) const
{
    // Thresholds are tested from exactMatch down, so the first one the score reaches decides; a
    // score below all of them is noMatch.
    if (score >= thresholds.exactMatch)
        return MatchStatus::exactMatch;
    if (score >= thresholds.closeMatch)
        return MatchStatus::closeMatch;
    if (score >= thresholds.minorDifference)
        return MatchStatus::minorDifference;
    if (score >= thresholds.majorDifference)
        return MatchStatus::majorDifference;
    return MatchStatus::noMatch;
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

const TextSimilarity& TextSimilarity::shared()
{
    // Built on first use and shared; the constructor fills the semantic tables once.
    static const TextSimilarity instance;
    return instance;
}

TextSimilarity::TextSimilarity()
{
    const char* const groups[] = {
        "wissen wusste gewusst weiss denken dachte gedacht glauben glaubte geglaubt meinen meinte gemeint",
        "kommen kommt kam gekommen gehen geht ging gegangen",
        "sagen sagte gesagt erzahlen erzahlte erzahlt reden redete geredet sprechen sprach gesprochen "
        "besprochen besprechen druber drüber daruber darüber",
        "sehen sieht sah gesehen schauen schaut schaute geschaut gucken guckt guckte geguckt blicken",
        "wollen will wollte gewollt mochten mochte brauchen braucht brauchte",
        "wirklich tatsachlich echt eigentlich",
        "gut schon nett prima toll super wunderbar herrlich",
        "schlecht schlimm furchtbar schrecklich ubel",
        "schnell rasch hurtig fix flott",
        "klein winzig gering wenig",
        "gross riesig gewaltig enorm",
        "alt alte alten alter neu neue neuen neuer frisch",
        "jetzt nun gerade momentan aktuell",
        "hier da dort dahin dorthin hierhin",
        "vielleicht eventuell moglicherweise womöglich",
        "ja jawohl genau richtig stimmt klar naturlich selbstverstandlich",
        "nein nee ne niemals keinesfalls",
        "warum wieso weshalb weswegen",
        "wie was welch welche welcher welches",
    };
    // Each word maps to its whole group's canonical set and to the group's index. A word repeated
    // in a later group takes that later group's entries.
    for (const char* group : groups) {
        const QStringList words = QString::fromUtf8(group).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QSet<QString> set;
        for (const QString& word : words)
            set.insert(canonical(word));
        for (const QString& word : words) {
            m_semanticLookup.insert(canonical(word), set);
            // The index equals the group's position, because the group is appended only after its
            // words are registered.
            m_semanticGroupOf.insert(canonical(word), static_cast<int>(m_germanSemanticGroups.size()));
        }
        m_germanSemanticGroups.append(words);
    }
}

// ---------------------------------------------------------------------------------------------
// Normalisation and tokens
// ---------------------------------------------------------------------------------------------

QString TextSimilarity::normalize(const QString& input) const
{
    const auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    // thread_local gives each thread its own compiled pattern, so no lock is needed.
    thread_local const QRegularExpression parenthesised(QStringLiteral("\\([^)]*\\)"), unicode);
    thread_local const QRegularExpression fullStops(QStringLiteral("\\.{2,}"), unicode);
    thread_local const QRegularExpression speakerLabel(QStringLiteral("^Speaker\\s*\\d+\\s*:\\s*"), unicode);
    thread_local const QRegularExpression nameLabel(
        QStringLiteral("^[A-ZÄÖÜ][A-ZÄÖÜa-zäöüß]*\\s*:\\s*"), unicode);

    // Steps in order: NFC, drop parenthesised asides, drop runs of two or more dots, drop a
    // leading "Speaker 2:" label, then a leading capitalised name label. "Anna: Das ist (leise)
    // gut..." becomes "das ist gut".
    QString text = canonical(input);
    text.replace(parenthesised, QString());
    text.replace(fullStops, QString());
    text.replace(speakerLabel, QString());
    text.replace(nameLabel, QString());
    // Lowercasing happens after the label removal, because the name pattern needs an uppercase
    // first letter.
    text = normalizeGerman(text.toLower());

    // Keep word characters, white space and the apostrophe; collapse white space runs to one
    // space; trim.
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    ScalarIterator it(text);
    while (it.hasNext()) {
        const char32_t c = it.next();
        // White space only sets a pending space, written before the next kept character and never
        // at the start. The output therefore has no leading, trailing or doubled spaces.
        if (isWhiteSpaceScalar(c)) {
            pendingSpace = true;
            continue;
        }
        // Other characters are dropped without acting as separators: "don't" keeps its apostrophe,
        // while "a-b" becomes "ab".
        if (!isWordScalar(c) && c != U'\'')
            continue;
        if (pendingSpace && !out.isEmpty())
            out.append(QLatin1Char(' '));
        pendingSpace = false;
        // Supplementary characters are written back as surrogate pairs.
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return out;
}

QString TextSimilarity::normalizeGerman(const QString& input)
{
    QString text = input;
    // Umlauts become plain vowels and ß becomes ss, then the ae/oe/ue spellings collapse too.
    // "mädchen" and "maedchen" both end as "madchen", and "neue" becomes "neu".
    text.replace(QStringLiteral("ä"), QStringLiteral("a"));
    text.replace(QStringLiteral("ö"), QStringLiteral("o"));
    text.replace(QStringLiteral("ü"), QStringLiteral("u"));
    text.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    text.replace(QStringLiteral("Ä"), QStringLiteral("a"));
    text.replace(QStringLiteral("Ö"), QStringLiteral("o"));
    text.replace(QStringLiteral("Ü"), QStringLiteral("u"));
    text.replace(QStringLiteral("ae"), QStringLiteral("a"));
    text.replace(QStringLiteral("oe"), QStringLiteral("o"));
    text.replace(QStringLiteral("ue"), QStringLiteral("u"));
    return text;
}

bool TextSimilarity::hasCJKIdeographs(const QString& text)
{
    ScalarIterator it(text);
    while (it.hasNext()) {
        if (isCJKScalar(it.next()))
            return true;
    }
    return false;
}

QStringList TextSimilarity::tokens(const QString& text)
{
    // Without CJK characters, normalised text splits on its single spaces. With them, each scalar
    // that is not a space, punctuation or symbol becomes its own token, Latin letters included:
    // "東京 ok" gives 東, 京, o, k.
    if (!hasCJKIdeographs(text))
        return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList result;
    ScalarIterator it(text);
    while (it.hasNext()) {
        const char32_t c = it.next();
        if (isWhiteSpaceScalar(c))
            continue;
        switch (QChar::category(c)) {
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            continue;
        default:
            break;
        }
        result.append(QString::fromUcs4(&c, 1));
    }
    return result;
}

int TextSimilarity::characterCount(const QString& text)
{
    return countCharacters(text);
}

QString TextSimilarity::normalizeSceneId(const QString& id)
{
    // Trimmed and uppercased first. An empty or non-matching id comes back in that form, unchanged
    // otherwise.
    const QString s = id.trimmed().toUpper();
    if (s.isEmpty())
        return s;
    thread_local const QRegularExpression pattern(QStringLiteral("^([A-Z]*)(0*)(\\d+)([A-Z]*)$"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    // Leading zeros go to their own group, so "007" gives "7" and "012a" gives "12A". "0" still
    // matches, because 0* backs off and leaves the zero to \d+.
    const QRegularExpressionMatch match = pattern.match(s);
    if (!match.hasMatch())
        return s;
    const QString digits = match.captured(3);
    // With Unicode properties, \d also matches non-ASCII digits; an id holding one is returned
    // unchanged.
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return s;
    }
    bool ok = false;
    const qlonglong number = digits.toLongLong(&ok);
    // A number too large for a long long is returned unchanged.
    if (!ok)
        return s;
    return match.captured(1) + QString::number(number) + match.captured(4);
}

QSet<QString> TextSimilarity::indexVariants(const QString& word) const
{
    // Returns the lowercase word, its spelled-out form (ä to ae, ß to ss) when that differs, and,
    // for each digraph present, a form with every occurrence turned into its letter. "Müller"
    // gives {müller, mueller}, and "strasse" gives {strasse, straße}.
    const QString lower = word.toLower();
    QSet<QString> result { lower };
    QString expanded = lower;
    expanded.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    expanded.replace(QStringLiteral("ö"), QStringLiteral("oe"));
    expanded.replace(QStringLiteral("ü"), QStringLiteral("ue"));
    expanded.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    if (expanded != lower)
        result.insert(expanded);
    const std::pair<const char16_t*, const char16_t*> pairs[] = {
        { u"ae", u"ä" }, { u"oe", u"ö" }, { u"ue", u"ü" }, { u"ss", u"ß" },
    };
    for (const auto& [from, to] : pairs) {
        const QString f = QString::fromUtf16(from);
        if (lower.contains(f)) {
            QString variant = lower;
            variant.replace(f, QString::fromUtf16(to));
            result.insert(variant);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Word measures
// ---------------------------------------------------------------------------------------------

QString TextSimilarity::extractGermanStem(const QString& word)
{
    // Suffixes longest first (equal lengths in stored order), prefixes likewise.
    static const QString suffixes[] = {
        QStringLiteral("ten"), QStringLiteral("est"), QStringLiteral("tet"), QStringLiteral("en"), QStringLiteral("st"),
        QStringLiteral("et"),  QStringLiteral("te"),  QStringLiteral("t"),   QStringLiteral("e"),
    };
    static const QString prefixes[] = {
        QStringLiteral("ver"), QStringLiteral("zer"), QStringLiteral("ent"), QStringLiteral("ge"), QStringLiteral("be"),
        QStringLiteral("er"),
    };
    QString stem = word;
    // The length is in grapheme clusters; the affixes are ASCII, so their UTF-16 sizes equal their
    // character counts.
    int length = countCharacters(stem);
    for (const QString& suffix : suffixes) {
        // Removes only the first listed suffix that leaves more than two characters. "verkaufen"
        // loses "en" and becomes "verkauf".
        if (stem.endsWith(suffix) && length > suffix.size() + 2) {
            stem.chop(suffix.size());
            length -= static_cast<int>(suffix.size());
            break;
        }
    }
    for (const QString& prefix : prefixes) {
        // Removes one prefix only when more than three characters remain, so "verkauf" becomes
        // "kauf".
        if (stem.startsWith(prefix) && length > prefix.size() + 3)
            return stem.mid(prefix.size());
    }
    return stem;
}

TextSimilarity::Words TextSimilarity::prepareWords(const QStringList& list) const
{
    Words words;
    words.reserve(static_cast<size_t>(list.size()));
    for (const QString& token : list) {
        Word word;
        word.text = canonical(token);
        word.hash = qHash(word.text);
        word.chars = charactersOf(word.text);
        // One bit per character number mod 64. Different characters can share a bit, which
        // fuzzyWordMatch allows for.
        for (const uint32_t c : word.chars)
            word.letterSet |= uint64_t(1) << (c % 64);
        word.firstChar = word.chars.empty() ? 0 : word.chars.front();
        // Stem and group are filled only for words of three or more characters. fuzzyWordMatch
        // rejects shorter words before it reads them.
        if (word.chars.size() > 2) {
            word.stem = extractGermanStem(word.text);
            word.stemHash = qHash(word.stem);
            word.stemLength = countCharacters(word.stem);
            // -1 when the word belongs to no semantic group.
            word.semanticGroup = m_semanticGroupOf.value(word.text, -1);
        }
        words.push_back(std::move(word));
    }
    return words;
}

bool TextSimilarity::fuzzyWordMatch(const Word& a, const Word& b)
{
    // The hash is compared first as a cheap filter before the full text.
    if (a.hash == b.hash && a.text == b.text)
        return true;
    const int lenA = a.length();
    const int lenB = b.length();
    // Words of one or two characters must match exactly.
    if (lenA <= 2 || lenB <= 2)
        return false;
    // semanticMatch: the same group of equivalent words (no word is in two groups), or the
    // same stem of more than three characters.
    if (a.semanticGroup >= 0 && a.semanticGroup == b.semanticGroup)
        return true;
    if (a.stemLength > 3 && a.stemHash == b.stemHash && a.stem == b.stem)
        return true;
    // A shared prefix of 70% of the shorter word, at least three characters, counts as a match.
    // For "bahnhof" (7) and "bahnhofs", k is 4 and the first four agree.
    const int k = seventyPercent(std::min(lenA, lenB));
    if (k >= 3 && a.firstChar == b.firstChar) {
        int same = 1;
        while (same < k && a.chars[size_t(same)] == b.chars[size_t(same)])
            ++same;
        if (same == k)
            return true;
    }
    const int sum = lenA + lenB;
    // Allowed edits grow with the combined length: 1 below 12, 2 up to 17, else 3. "haus" and
    // "hause" (sum 9) may differ by one edit.
    const int allowed = sum < 12 ? 1 : (sum <= 17 ? 2 : 3);
    if (std::abs(lenA - lenB) > allowed)
        return false;
    // Every character one word has and the other lacks costs at least one edit (characters that
    // share a bit are counted once, so this never overestimates).
    if (moreBitsThan(a.letterSet & ~b.letterSet, allowed) || moreBitsThan(b.letterSet & ~a.letterSet, allowed))
        return false;
    // The exact distance, computed only after the cheaper length and letter-set tests fail to
    // reject.
    return wordEditDistance(a.chars, b.chars) <= allowed;
}

// The fuzzy word equality of the words of two texts, decided at most once per pair of words and
// shared by the word overlap, content-word and fragment measures. The relation is symmetric, so
// a measure that scans the second text's words against the first's asks (first, second) too.
class TextSimilarity::WordPairs {
public:
    // One cell per pair of x and y words, all unknown at first. Up to 512 cells stay on the stack.
    WordPairs(const PreparedText& x, const PreparedText& y)
        : x(x)
        , y(y)
        , m_columns(y.m_words.size())
        , m_known(x.m_words.size() * y.m_words.size(), kUnknown)
    {
    }

    bool match(size_t i, size_t j)
    {
        // Row-major: x word i, y word j.
        int8_t& cell = m_known[i * m_columns + j];
        if (cell == kUnknown)
            cell = fuzzyWordMatch(x.m_words[i], y.m_words[j]) ? 1 : 0;
        return cell == 1;
    }

    const PreparedText& x;
    const PreparedText& y;

private:
    static constexpr int8_t kUnknown = -1;
    size_t m_columns;
    SmallBuffer<int8_t, 512> m_known;
};

bool TextSimilarity::fuzzyWordMatch(const QString& a, const QString& b) const
{
    // Both words go through prepareWords only, without normalize, so case and punctuation count.
    const Words words = prepareWords({ a, b });
    return fuzzyWordMatch(words[0], words[1]);
}

bool TextSimilarity::semanticMatch(const QString& a, const QString& b) const
{
    const QString ca = canonical(a);
    const QString cb = canonical(b);
    const auto group = m_semanticLookup.constFind(ca);
    // The equivalence-group test uses the canonical text; the stem fallback needs stems of more
    // than three characters.
    if (group != m_semanticLookup.constEnd() && group->contains(cb))
        return true;
    const QString stemA = extractGermanStem(ca);
    return countCharacters(stemA) > 3 && stemA == extractGermanStem(cb);
}

int TextSimilarity::greedyMatches(WordPairs& pairs, const std::vector<int>& first, const std::vector<int>& second,
                                  int* longMatches)
{
    // Each second-list word pairs at most once. Each first-list word takes the first unpaired word
    // it matches, so the count is greedy and not a maximum matching.
    SmallBuffer<bool, 64> paired(second.size(), false);
    int matched = 0;
    for (const int i : first) {
        for (size_t j = 0; j < second.size(); ++j) {
            if (paired[j] || !pairs.match(size_t(i), size_t(second[j])))
                continue;
            paired[j] = 1;
            ++matched;
            // A pair counts as long when either word has six or more characters.
            if (longMatches && (pairs.x.m_words[size_t(i)].length() >= 6 || pairs.y.m_words[size_t(second[j])].length() >= 6))
                ++*longMatches;
            break;
        }
    }
    return matched;
}

double TextSimilarity::wordOverlap(WordPairs& pairs)
{
    const std::vector<int>& t1 = pairs.x.m_allWords;
    const std::vector<int>& t2 = pairs.y.m_allWords;
    if (t1.empty())
        return t2.empty() ? 1.0 : 0.0;
    if (t2.empty())
        return 0.0;
    const int matched = greedyMatches(pairs, t1, t2);
    // Matched pairs count once in the union: 3 and 4 words with 2 matches give 2/5 = 0.4. Two
    // wordless texts score 1.
    const int unionCount = static_cast<int>(t1.size() + t2.size()) - matched;
    return unionCount < 1 ? 0.0 : static_cast<double>(matched) / unionCount;
}

double TextSimilarity::wordOverlapSimilarity(const QString& a, const QString& b) const
{
    const PreparedText x = prepareNormalized(a);
    const PreparedText y = prepareNormalized(b);
    WordPairs pairs(x, y);
    return wordOverlap(pairs);
}

QStringList TextSimilarity::extractContentWords(const QString& text) const
{
    QStringList result;
    for (const QString& token : tokens(text)) {
        // Keeps tokens of more than two characters that are not stop words; the lookup uses the
        // canonical form.
        if (countCharacters(token) > 2 && !stopWords().contains(canonical(token)))
            result.append(token);
    }
    return result;
}

double TextSimilarity::contentWords(WordPairs& pairs)
{
    const std::vector<int>& c1 = pairs.x.m_contentWords;
    const std::vector<int>& c2 = pairs.y.m_contentWords;
    if (c1.empty())
        return c2.empty() ? 1.0 : 0.0;
    if (c2.empty())
        return 0.0;
    int longMatches = 0;
    const int matched = greedyMatches(pairs, c1, c2, &longMatches);
    const double minN = static_cast<double>(std::min(c1.size(), c2.size()));
    const double maxN = static_cast<double>(std::max(c1.size(), c2.size()));
    // Coverage is matched over the smaller count, ratio is smaller over larger, and the bonus is
    // 0.05 per long match up to 0.15.
    const double coverage = matched / minN;
    const double ratio = minN / maxN;
    const double bonus = longMatches > 0 ? std::min(0.05 * longMatches, 0.15) : 0.0;
    if (coverage >= 1.0)
        return std::max(std::min(coverage * (0.8 + 0.2 * ratio) + bonus, 1.0), 0.85);
    // Partial coverage: 1 of 2 against 2 words gives 0.5·(0.7 + 0.3·√0.5) ≈ 0.456.
    return std::min(coverage * (0.7 + 0.3 * std::sqrt(ratio)) + bonus, 1.0);
}

double TextSimilarity::contentWordSimilarity(const QString& a, const QString& b) const
{
    const PreparedText x = prepareNormalized(a);
    const PreparedText y = prepareNormalized(b);
    WordPairs pairs(x, y);
    return contentWords(pairs);
}

double TextSimilarity::bigrams(const PreparedText& x, const PreparedText& y)
{
    const Words& t1 = x.m_words;
    const Words& t2 = y.m_words;
    // When neither text has two words, only an identical single word, or two empty texts, score 1.
    if (t1.size() < 2 && t2.size() < 2) {
        if (t1.empty() && t2.empty())
            return 1.0;
        if (!t1.empty() && !t2.empty() && t1.front().text == t2.front().text)
            return 1.0;
        return 0.0;
    }
    const std::vector<PreparedText::Gram>& s1 = x.m_grams;
    const std::vector<PreparedText::Gram>& s2 = y.m_grams;
    if (s1.empty())
        return s2.empty() ? 1.0 : 0.0;
    if (s2.empty())
        return 0.0;
    size_t common = 0;
    // Both gram lists are sorted by Gram::compare and deduplicated, so one merge pass counts the
    // shared grams.
    for (size_t i = 0, j = 0; i < s1.size() && j < s2.size();) {
        const int order = PreparedText::Gram::compare(s1[i], s2[j]);
        if (order < 0) {
            ++i;
        } else if (order > 0) {
            ++j;
        } else {
            ++common;
            ++i;
            ++j;
        }
    }
    const size_t unionCount = s1.size() + s2.size() - common;
    // Shared grams over the union: "guten morgen" and "guten abend" share only "guten" among five
    // grams, giving 0.2.
    return static_cast<double>(common) / static_cast<double>(unionCount);
}

double TextSimilarity::bigramSimilarity(const QString& a, const QString& b) const
{
    return bigrams(prepareNormalized(a), prepareNormalized(b));
}

double TextSimilarity::fragment(WordPairs& pairs)
{
    const size_t n1 = pairs.x.m_words.size();
    const size_t n2 = pairs.y.m_words.size();
    if (n1 == 0 || n2 == 0)
        return 0.0;
    // short = the text with fewer words (the first on equal counts), long = the other.
    const bool firstIsShort = n1 <= n2;
    const Words& shortWords = firstIsShort ? pairs.x.m_words : pairs.y.m_words;
    const size_t s = firstIsShort ? n1 : n2;
    const size_t l = firstIsShort ? n2 : n1;
    const auto match = [&](size_t shortIndex, size_t longIndex) {
        return firstIsShort ? pairs.match(shortIndex, longIndex) : pairs.match(longIndex, shortIndex);
    };
    // A one-word text found anywhere in the other scores 0.75 when the word has six or more
    // characters, else 0.6.
    if (s == 1) {
        for (size_t i = 0; i < l; ++i) {
            if (match(0, i))
                return shortWords[0].length() >= 6 ? 0.75 : 0.6;
        }
        return 0.0;
    }
    const double ratio = static_cast<double>(s) / static_cast<double>(l);
    // A short text under 15% of the longer one's word count scores 0.
    if (ratio < 0.15)
        return 0.0;
    bool prefix = true;
    for (size_t k = 0; k < s; ++k) {
        if (!match(k, k)) {
            prefix = false;
            break;
        }
    }
    // The short text as the long one's opening words: 2 of 4 words gives 0.7 + 0.3·0.5 = 0.85.
    if (prefix)
        return 0.7 + 0.3 * ratio;
    // The short text as a contiguous run anywhere else scores less than a leading one.
    for (size_t offset = 0; offset + s <= l; ++offset) {
        size_t run = 0;
        while (run < s && match(run, offset + run))
            ++run;
        if (run == s)
            return 0.6 + 0.3 * ratio;
    }
    // In-order scan: each short word takes the first matching long word after the previous match,
    // so skipped words are allowed.
    size_t position = 0;
    size_t found = 0;
    size_t first = 0;
    size_t latest = 0;
    for (size_t k = 0; k < s; ++k) {
        for (size_t i = position; i < l; ++i) {
            if (match(k, i)) {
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
    const size_t span = latest - first + 1;
    // All short words in order within a span of at most twice their count count as a loose
    // fragment.
    if (found == s && span <= 2 * s)
        return 0.6 + 0.3 * ratio;
    // At least 80% found within that span scores in proportion: 4 of 5 gives 0.7·0.8 = 0.56.
    if (found < s && static_cast<double>(found) >= 0.8 * static_cast<double>(s) && span <= 2 * s)
        return 0.7 * static_cast<double>(found) / static_cast<double>(s);
    return 0.0;
}

double TextSimilarity::fragmentMatchSimilarity(const QString& a, const QString& b) const
{
    const PreparedText x = prepareNormalized(a);
    const PreparedText y = prepareNormalized(b);
    WordPairs pairs(x, y);
    return fragment(pairs);
}

// ---------------------------------------------------------------------------------------------
// Character measures
// ---------------------------------------------------------------------------------------------

int TextSimilarity::levenshteinDistance(const QString& a, const QString& b)
{
    // The strings are canonicalised but not normalised, so case and punctuation count.
    return charEditDistance(charactersOf(canonical(a)), charactersOf(canonical(b)));
}

double TextSimilarity::jaroSimilarity(const QString& a, const QString& b)
{
    const Chars cb = charactersOf(canonical(b));
    return jaro(charactersOf(canonical(a)), cb, PreparedText::CharMasks(cb));
}

double TextSimilarity::jaroWinklerSimilarity(const QString& a, const QString& b)
{
    const Chars cb = charactersOf(canonical(b));
    return jaroWinkler(charactersOf(canonical(a)), cb, PreparedText::CharMasks(cb));
}

int TextSimilarity::editDistance(const PreparedText& x, const PreparedText& y)
{
    // The distance is symmetric; the shorter text as the pattern needs the fewest blocks.
    if (x.m_chars.size() <= y.m_chars.size())
        return charEditDistance(x.m_chars, x.m_masks, y.m_chars);
    return charEditDistance(y.m_chars, y.m_masks, x.m_chars);
}

// ---------------------------------------------------------------------------------------------
// Prepared texts
// ---------------------------------------------------------------------------------------------

PreparedText TextSimilarity::prepare(const QString& text) const
{
    // Full normalisation comes first. The QString measures above call prepareNormalized directly,
    // so they expect input that is already normalised.
    return prepareNormalized(normalize(text));
}

PreparedText TextSimilarity::prepareNormalized(const QString& normalized) const
{
    PreparedText prepared;
    prepared.m_normalized = normalized;
    prepared.m_chars = charactersOf(normalized);
    // The masks are built from the characters and serve both as the Myers pattern masks and as
    // Jaro's b masks.
    prepared.m_masks = PreparedText::CharMasks(prepared.m_chars);
    prepared.m_words = prepareWords(tokens(normalized));
    const Words& words = prepared.m_words;
    std::vector<PreparedText::Gram>& grams = prepared.m_grams;
    for (size_t i = 0; i < words.size(); ++i) {
        prepared.m_allWords.push_back(static_cast<int>(i));
        // Content words have more than two characters and are not stop words; the tokens are
        // already canonical.
        if (words[i].length() > 2 && !stopWords().contains(words[i].text))
            prepared.m_contentWords.push_back(static_cast<int>(i));
        // The grams are every word plus every adjacent pair joined by a space, each hashed once.
        grams.push_back({ words[i].hash, words[i].text });
        if (i + 1 < words.size()) {
            QString pair = words[i].text + QLatin1Char(' ') + words[i + 1].text;
            const size_t hash = qHash(pair);
            grams.push_back({ hash, std::move(pair) });
        }
    }
    const auto less = [](const PreparedText::Gram& a, const PreparedText::Gram& b) {
        return PreparedText::Gram::compare(a, b) < 0;
    };
    const auto equal = [](const PreparedText::Gram& a, const PreparedText::Gram& b) {
        return PreparedText::Gram::compare(a, b) == 0;
    };
    std::sort(grams.begin(), grams.end(), less);
    // Sorting and deduplicating let bigrams count shared grams in one merge.
    grams.erase(std::unique(grams.begin(), grams.end(), equal), grams.end());
    return prepared;
}

// ---------------------------------------------------------------------------------------------
// compare
// ---------------------------------------------------------------------------------------------

MatchStatus TextSimilarity::determineMatchStatus(double score, const QString&, const QString&) const
{
    // Only the score decides the status; the two texts are not used.
    return m_statusClassifier.classify(score);
}

QList<TextDifference> TextSimilarity::findDifferences(const QString& a, const QString& b) const
{
    QStringList w1 = tokens(a);
    QStringList w2 = tokens(b);
    for (QString& w : w1)
        w = canonical(w);
    for (QString& w : w2)
        w = canonical(w);
    const QSet<QString> set1(w1.cbegin(), w1.cend());
    const QSet<QString> set2(w2.cbegin(), w2.cend());
    QList<TextDifference> differences;
    // Reports each script token missing from the caption, with its index, then each caption token
    // missing from the script. Set membership means repeated words and reordering are not
    // reported.
    for (qsizetype i = 0; i < w1.size(); ++i) {
        if (!set2.contains(w1[i])) {
            differences.append({ QUuid::createUuid(), TextDifference::DifferenceType::missing, w1[i],
                                 static_cast<int>(i), QStringLiteral("Script has '%1' not in caption").arg(w1[i]) });
        }
    }
    for (qsizetype i = 0; i < w2.size(); ++i) {
        if (!set1.contains(w2[i])) {
            differences.append({ QUuid::createUuid(), TextDifference::DifferenceType::added, w2[i],
                                 static_cast<int>(i), QStringLiteral("Caption has '%1' not in script").arg(w2[i]) });
        }
    }
    return differences;
}

double TextSimilarity::blendedScore(const PreparedText& x, const PreparedText& y, double* levenshtein,
                                    double* overlap, double* jaroWinklerScore) const
{
    const size_t longer = std::max(x.m_chars.size(), y.m_chars.size());
    // One minus the edit distance over the longer character count; two empty texts give 1.
    const double lev = longer == 0 ? 1.0 : 1.0 - static_cast<double>(editDistance(x, y)) / static_cast<double>(longer);
    WordPairs pairs(x, y);
    const double wordOverlapScore = wordOverlap(pairs);
    // y is Jaro's second text, so its cached masks are used.
    const double jw = jaroWinkler(x.m_chars, y.m_chars, y.m_masks);
    const double content = contentWords(pairs);
    const double bigram = bigrams(x, y);
    const double fragmentScore = fragment(pairs);
    // The weights sum to 1. A fragment score above 0.6 can raise the blend to 0.95 of it: fragment
    // 0.85 guarantees at least 0.8075.
    double score = 0.15 * lev + 0.20 * wordOverlapScore + 0.10 * jw + 0.35 * content + 0.20 * bigram;
    if (fragmentScore > 0.6)
        score = std::max(score, 0.95 * fragmentScore);
    if (levenshtein)
        *levenshtein = lev;
    if (overlap)
        *overlap = wordOverlapScore;
    if (jaroWinklerScore)
        *jaroWinklerScore = jw;
    return score;
}

SimilarityResult TextSimilarity::compare(const QString& first, const QString& second) const
{
    const PreparedText x = prepare(first);
    const PreparedText y = prepare(second);
    SimilarityResult result;
    // Equal normalised texts return exact scores without running the measures or listing
    // differences.
    if (x.m_normalized == y.m_normalized) {
        result.score = 1.0;
        result.levenshteinScore = 1.0;
        result.wordOverlapScore = 1.0;
        result.jaroWinklerScore = 1.0;
        result.matchStatus = MatchStatus::exactMatch;
        return result;
    }
    result.score = blendedScore(x, y, &result.levenshteinScore, &result.wordOverlapScore, &result.jaroWinklerScore);
    result.matchStatus = determineMatchStatus(result.score, x.m_normalized, y.m_normalized);
    result.differences = findDifferences(x.m_normalized, y.m_normalized);
    return result;
}

double TextSimilarity::score(const QString& first, const QString& second) const
{
    return score(prepare(first), prepare(second));
}

double TextSimilarity::score(const PreparedText& first, const PreparedText& second) const
{
    // The same shortcut as compare: equal normalised texts score 1 without blending.
    if (first.m_normalized == second.m_normalized)
        return 1.0;
    return blendedScore(first, second, nullptr, nullptr, nullptr);
}

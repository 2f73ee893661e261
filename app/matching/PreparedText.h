#pragma once
// A text made ready for TextSimilarity once, so that a score matrix normalises, splits and
// measures each script line and each caption a single time instead of once per pair.
//
// Built only by TextSimilarity::prepare(); immutable afterwards and safe to share between
// threads. Holds exactly what the five measures read: the normalised text, its characters
// (grapheme clusters as numbers), its words with their stems and equivalence groups, which of
// them are content words, and its set of single words and word bigrams.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class PreparedText {
public:
    // Grapheme clusters as comparable numbers: the code point of a single-scalar cluster, else
    // a process-wide identifier of the cluster text.
    using Chars = std::vector<uint32_t>;

    // For each distinct character of a text, the positions where it occurs as a bit vector of
    // 64-bit blocks: what the bit-parallel edit distance and Jaro measures look characters up in.
    class CharMasks {
    public:
        CharMasks() = default;
        explicit CharMasks(const Chars& chars);
        int blocks() const { return m_blocks; }
        // The blocks of the character's positions, or null when the text lacks the character.
        const uint64_t* find(uint32_t c) const
        {
            if (c < kDirect) {
                const uint16_t entry = m_direct[c];
                return entry ? m_masks.data() + size_t(entry - 1) * size_t(m_blocks) : nullptr;
            }
            return findHashed(c);
        }

    private:
        static constexpr uint32_t kDirect = 256;   // characters looked up without hashing
        static size_t hashOf(uint32_t c) { return size_t((c * 2654435761u) >> 7); }
        const uint64_t* findHashed(uint32_t c) const;
        int m_blocks = 0;
        uint16_t m_direct[kDirect] = {};   // key index + 1 of characters below kDirect, 0 absent
        std::vector<uint32_t> m_keys;
        std::vector<uint64_t> m_masks;     // m_blocks per key
        std::vector<int32_t> m_slots;      // open addressing into m_keys for the other
                                           // characters, -1 empty
    };

    // One token with everything the fuzzy word equality needs (the fields it reads first lead).
    struct Word {
        size_t hash = 0;           // qHash(text)
        uint64_t letterSet = 0;    // one bit per character modulo 64
        int semanticGroup = -1;    // index of the word's group of equivalent words, or -1
        uint32_t firstChar = 0;    // chars[0], or 0 for the empty word
        int stemLength = 0;
        size_t stemHash = 0;
        QString text;              // canonical form of the token
        Chars chars;
        QString stem;              // German stem, for words of three or more characters
        int length() const { return static_cast<int>(chars.size()); }
    };

    // A single word or two neighbouring words joined by a space, ordered by (hash, text).
    struct Gram {
        size_t hash = 0;
        QString text;
        static int compare(const Gram& a, const Gram& b)
        {
            if (a.hash != b.hash)
                return a.hash < b.hash ? -1 : 1;
            return a.text.compare(b.text);
        }
    };

    const QString& normalized() const { return m_normalized; }

private:
    friend class TextSimilarity;

    QString m_normalized;
    Chars m_chars;
    CharMasks m_masks;
    std::vector<Word> m_words;
    std::vector<int> m_allWords;       // 0 ... m_words.size() - 1
    std::vector<int> m_contentWords;   // indices of the words of more than two characters that
                                       // are no stop words, in order
    std::vector<Gram> m_grams;         // distinct, sorted
};

#pragma once
// Sentence embeddings: one vector for a whole text. The matcher asks the process-wide provider
// for the embedding of a language; the default provider has no model and answers none, so
// matching runs on its lexical scores alone. A model-backed provider (or a test's fake) can be
// installed with SyncClipMatcher::setEmbeddingProvider().
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// The languages the matcher can ask an embedding for.
enum class NLLanguage { german, english, french, italian, portuguese, spanish, dutch, japanese, korean, simplifiedChinese };

// A loaded sentence embedding of one language.
class SentenceEmbedding {
public:
    virtual ~SentenceEmbedding() = default;
    // Length of every vector the embedding gives.
    virtual int dimension() const = 0;
    // The vector of a text, or none when the embedding cannot place it. May be called from
    // several threads at once.
    virtual std::optional<std::vector<double>> vector(const QString& text) const = 0;
    // The cosine distance (0…2) of two texts; none when either has no vector.
    std::optional<double> distance(const QString& a, const QString& b) const;
};

class EmbeddingProvider {
public:
    virtual ~EmbeddingProvider() = default;
    // Loads the sentence embedding of a language; nullptr when there is none.
    virtual std::shared_ptr<const SentenceEmbedding> sentenceEmbedding(NLLanguage language) = 0;
};

// The provider of this platform: no embedding model ships with the program.
class NullEmbeddingProvider final : public EmbeddingProvider {
public:
    std::shared_ptr<const SentenceEmbedding> sentenceEmbedding(NLLanguage) override { return nullptr; }
};

/*
 * Each builder default-constructs a model value, sets the fields a case names and returns it, so a
 * test spells out only what it checks. Line defaults put a line on ANNA in scene 1.
 * FakeEmbeddingProvider hands out one shared FakeEmbedding, counts every request in loads, and
 * returns null when hasModel is false. A test fills the embedding's vector table after installing
 * the provider. atCosine builds two-component vectors that fit the embedding's dimension of 2.
 */
#pragma once
// Small builders for the caption-matcher tests: script lines, captions, assignments and a
// deterministic sentence-embedding provider.
#include "model/Caption.h"
#include "model/keywords/DialogueKeyword.h"
#include "matching/EmbeddingProvider.h"
#include "matching/SyncClipMatcher.h"

#include <QHash>
#include <QString>
#include <cmath>
#include <memory>
#include <optional>

namespace matchertest {

inline QString u(const char* text) { return QString::fromUtf8(text); }

// scene defaults to "1", not to no scene; a test must pass std::nullopt explicitly to get a line
// without a scene.
inline DialogueKeyword line(qint64 number, const QString& dialogue, const QString& character = QStringLiteral("ANNA"),
                            std::optional<QString> scene = QStringLiteral("1"), const QString& suffix = {})
{
    DialogueKeyword k;
    k.number = number;
    k.dialogue = dialogue;
    k.character = character;
    k.sceneNumber = std::move(scene);
    k.suffix = suffix;
    return k;
}

inline Caption caption(const QString& text, qint64 start, qint64 end, std::optional<QString> clip = std::nullopt)
{
    Caption c;
    c.text = text;
    c.startTime = start;
    c.endTime = end;
    c.clipName = std::move(clip);
    return c;
}

// clip defaults to "clip" and captionIndex to none. Status, segment and matchedCaptions keep the
// type's own defaults.
inline SyncClipMatcher::KeywordAssignment assignment(const DialogueKeyword& keyword, qint64 start, qint64 end, double score,
                                                     std::optional<int> captionIndex = std::nullopt,
                                                     const QString& clip = QStringLiteral("clip"))
{
    SyncClipMatcher::KeywordAssignment a;
    a.keyword = keyword;
    a.startTime = start;
    a.endTime = end;
    a.score = score;
    a.clipName = clip;
    a.captionIndex = captionIndex;
    return a;
}

// A matrix of the given rows.
inline SyncClipMatcher::ScoreMatrix matrix(std::initializer_list<std::vector<double>> rows)
{
    return SyncClipMatcher::ScoreMatrix(rows);
}

// Vectors looked up by exact text; other texts have none.
class FakeEmbedding : public SentenceEmbedding {
public:
    QHash<QString, std::vector<double>> vectors;
    int dimension() const override { return 2; }
    // The lookup uses exact QString equality, so a text that differs in case or whitespace finds
    // no vector. A hit is returned as a copy of the stored vector.
    std::optional<std::vector<double>> vector(const QString& text) const override
    {
        const auto it = vectors.constFind(text);
        if (it == vectors.constEnd())
            return std::nullopt;
        return *it;
    }
};

class FakeEmbeddingProvider : public EmbeddingProvider {
public:
    // Held through a shared pointer, so vectors a test inserts after setEmbeddingProvider are seen
    // through the pointer this provider already returned.
    std::shared_ptr<FakeEmbedding> embedding = std::make_shared<FakeEmbedding>();
    int loads = 0;
    bool hasModel = true;
    // The language argument is ignored. Every call counts in loads, whether or not a model comes
    // back.
    std::shared_ptr<const SentenceEmbedding> sentenceEmbedding(NLLanguage) override
    {
        ++loads;
        return hasModel ? embedding : nullptr;
    }
    // A unit vector whose cosine with (1, 0) is `cosine`.
    static std::vector<double> atCosine(double cosine) { return {cosine, std::sqrt(1 - cosine * cosine)}; }
};

}

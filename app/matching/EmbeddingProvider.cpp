/*
 * Computes the cosine distance of two texts from their embedding vectors, giving none when a
 * vector is missing, the lengths differ, the vectors are empty or either vector has zero length.
 */
#include "matching/EmbeddingProvider.h"

#include <cmath>

std::optional<double> SentenceEmbedding::distance(const QString& a, const QString& b) const
{
    const auto va = vector(a);
    const auto vb = vector(b);
    if (!va || !vb || va->size() != vb->size() || va->empty())
        return std::nullopt;
    double dot = 0, na = 0, nb = 0;
    for (size_t i = 0; i < va->size(); ++i) {
        dot += (*va)[i] * (*vb)[i];
        na += (*va)[i] * (*va)[i];
        nb += (*vb)[i] * (*vb)[i];
    }
    const double norms = std::sqrt(na) * std::sqrt(nb);
    if (!(norms > 0))
        return std::nullopt;
    return 1.0 - dot / norms;
}

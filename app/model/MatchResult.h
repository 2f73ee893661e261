#pragma once
// The outcome of matching one script line (element of "matches.json" and "match_results.json").
#include "model/CaptionMatch.h"
#include "model/keywords/DialogueKeyword.h"

#include <QHash>
#include <QList>

struct MatchResult {
    QUuid id = QUuid::createUuid();
    QUuid keywordId;
    QList<CaptionMatch> matches;
    double bestSimilarity = 0;
    MatchStatus matchStatus = MatchStatus::noMatch;
    std::optional<QString> note;

    MatchResult() = default;
    // Matches stably sorted by caption start frame; bestSimilarity = largest similarity, 0 when none.
    MatchResult(QUuid id, QUuid keywordId, QList<CaptionMatch> matches, MatchStatus matchStatus,
                std::optional<QString> note = std::nullopt);
    MatchResult(QUuid id, const DialogueKeyword& keyword, QList<CaptionMatch> matches, MatchStatus matchStatus,
                std::optional<QString> note = std::nullopt);
    // At most one match: none when caption is absent, else one with a fresh id and segment 0.
    // bestSimilarity = similarity in both cases.
    MatchResult(QUuid id, QUuid keywordId, const std::optional<Caption>& caption, double similarity,
                MatchStatus matchStatus, std::optional<QString> note = std::nullopt);
    MatchResult(QUuid id, const DialogueKeyword& keyword, const std::optional<Caption>& caption, double similarity,
                MatchStatus matchStatus, std::optional<QString> note = std::nullopt);

    bool operator==(const MatchResult&) const = default;

    // The line the result belongs to: first line with id == keywordId / the map entry.
    std::optional<DialogueKeyword> keyword(const QList<DialogueKeyword>& lines) const;
    std::optional<DialogueKeyword> keyword(const QHash<QUuid, DialogueKeyword>& store) const;

    qsizetype matchCount() const { return matches.size(); }
    double similarity() const { return bestSimilarity; }
    // Caption of the first match.
    std::optional<Caption> caption() const;

    // Keys "id", "keywordId", "matches", "bestSimilarity", "matchStatus" always; "note" when
    // present. Read as stored: no re-sort, no recomputed best similarity.
    QJsonObject toJson() const;
    static MatchResult fromJson(const QJsonValue& value, const QString& path = {});
};

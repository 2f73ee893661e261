/*
 * Builds and serialises the result of matching one keyword line against captions. The list
 * constructors sort their matches by caption start time and derive bestSimilarity from them. The
 * single-caption constructors wrap an optional caption into at most one match. The DialogueKeyword
 * overloads only forward the keyword's id. keyword() looks the line up again by keywordId, and
 * toJson/fromJson carry every field through JsonCoding and MatchStatusRaw.
 */
#include "model/MatchResult.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

#include <algorithm>

MatchResult::MatchResult(QUuid id, QUuid keywordId, QList<CaptionMatch> matches, MatchStatus matchStatus,
                         std::optional<QString> note)
    : id(id)
    , keywordId(keywordId)
    , matches(std::move(matches))
    , matchStatus(matchStatus)
    , note(std::move(note))
{
    // The sort is stable, so matches with equal start times keep their input order; caption() then
    // returns the earliest-starting caption, the first given among ties.
    std::stable_sort(this->matches.begin(), this->matches.end(),
                     [](const CaptionMatch& a, const CaptionMatch& b) { return a.caption.startTime < b.caption.startTime; });
    bestSimilarity = 0;
    // The first flag makes the first match's similarity the starting maximum even when it is
    // negative; e.g. similarities 0.4, 0.9, 0.7 give 0.9, and an empty list leaves 0.
    bool first = true;
    for (const CaptionMatch& m : std::as_const(this->matches)) {
        if (first || m.similarity > bestSimilarity)
            bestSimilarity = m.similarity;
        first = false;
    }
}

MatchResult::MatchResult(QUuid id, const DialogueKeyword& keyword, QList<CaptionMatch> matches,
                         MatchStatus matchStatus, std::optional<QString> note)
    : MatchResult(id, keyword.id, std::move(matches), matchStatus, std::move(note))
{
}

// bestSimilarity comes from the argument even when caption is absent, so such a result has no
// matches but can still report a non-zero similarity.
MatchResult::MatchResult(QUuid id, QUuid keywordId, const std::optional<Caption>& caption, double similarity,
                         MatchStatus matchStatus, std::optional<QString> note)
    : id(id)
    , keywordId(keywordId)
    , bestSimilarity(similarity)
    , matchStatus(matchStatus)
    , note(std::move(note))
{
    if (caption) {
        CaptionMatch m;
        m.caption = *caption;
        m.similarity = similarity;
        // The single match takes the result's own status, so result and match agree from the
        // start.
        m.matchStatus = matchStatus;
        m.segment = 0;
        matches.append(m);
    }
}

MatchResult::MatchResult(QUuid id, const DialogueKeyword& keyword, const std::optional<Caption>& caption,
                         double similarity, MatchStatus matchStatus, std::optional<QString> note)
    : MatchResult(id, keyword.id, caption, similarity, matchStatus, std::move(note))
{
}

// Linear scan returning a copy; when several lines share the id, the earliest in the list wins,
// and a missing id gives std::nullopt.
std::optional<DialogueKeyword> MatchResult::keyword(const QList<DialogueKeyword>& lines) const
{
    for (const DialogueKeyword& k : lines) {
        if (k.id == keywordId)
            return k;
    }
    return std::nullopt;
}

std::optional<DialogueKeyword> MatchResult::keyword(const QHash<QUuid, DialogueKeyword>& store) const
{
    // Looks up by map key, not by the id stored inside each keyword, so an entry filed under a
    // different key is not found.
    const auto it = store.constFind(keywordId);
    if (it == store.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<Caption> MatchResult::caption() const
{
    if (matches.isEmpty())
        return std::nullopt;
    return matches.first().caption;
}

QJsonObject MatchResult::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("keywordId"), JsonEncoding::uuidToString(keywordId));
    o.insert(QStringLiteral("matches"), JsonCoding::encodeList(matches));
    o.insert(QStringLiteral("bestSimilarity"), bestSimilarity);
    o.insert(QStringLiteral("matchStatus"), MatchStatusRaw::rawValue(matchStatus));
    JsonCoding::insertOptional(o, QStringLiteral("note"), note);
    return o;
}

MatchResult MatchResult::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    // The fresh id from default construction is overwritten by the stored one on the next line, so
    // a result keeps its identity across saves.
    MatchResult m;
    m.id = r.uuid(QStringLiteral("id"));
    m.keywordId = r.uuid(QStringLiteral("keywordId"));
    m.matches = r.list<CaptionMatch>(QStringLiteral("matches"));
    m.bestSimilarity = r.number(QStringLiteral("bestSimilarity"));
    m.matchStatus = r.rawEnum<MatchStatus>(QStringLiteral("matchStatus"), MatchStatusRaw::fromRawValue, "MatchStatus");
    m.note = r.optionalString(QStringLiteral("note"));
    return m;
}

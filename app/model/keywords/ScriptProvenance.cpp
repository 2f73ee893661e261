/*
 * Encodes and decodes line provenance as JSON and hashes it. The three types nest:
 * ScriptProvenance holds an optional ScriptOrigin, which holds one ScriptAnchor plus a list of
 * absorbed anchors. Each toJson and fromJson therefore delegates to the level below through the
 * JsonCoding helpers, and each qHash folds in the hash of the level below. Decoding reads through
 * ObjectReader with the path of the value being read.
 */
#include "model/keywords/ScriptProvenance.h"

#include "model/JsonCoding.h"

#include <QHashFunctions>
#include <QJsonArray>

using JsonCoding::ObjectReader;

QJsonObject ScriptAnchor::toJson() const
{
    QJsonObject o;
    JsonCoding::insertOptional(o, QStringLiteral("scene"), scene);
    o.insert(QStringLiteral("index"), index);
    return o;
}

ScriptAnchor ScriptAnchor::fromJson(const QJsonValue& value, const QString& path)
{
    ObjectReader r(value, path);
    ScriptAnchor a;
    a.scene = r.optionalString(QStringLiteral("scene"));
    a.index = r.int64(QStringLiteral("index"));
    return a;
}

QJsonObject ScriptOrigin::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("anchor"), anchor.toJson());
    o.insert(QStringLiteral("character"), character);
    o.insert(QStringLiteral("dialogue"), dialogue);
    o.insert(QStringLiteral("absorbed"), JsonCoding::encodeList(absorbed));
    return o;
}

ScriptOrigin ScriptOrigin::fromJson(const QJsonValue& value, const QString& path)
{
    ObjectReader r(value, path);
    ScriptOrigin o;
    o.anchor = r.decode<ScriptAnchor>(QStringLiteral("anchor"));
    o.character = r.string(QStringLiteral("character"));
    o.dialogue = r.string(QStringLiteral("dialogue"));
    o.absorbed = r.list<ScriptAnchor>(QStringLiteral("absorbed"));
    return o;
}

ScriptProvenance::ScriptProvenance(Kind kind, std::optional<ScriptOrigin> origin)
    : m_kind(kind)
    , m_origin(std::move(origin))
{
}

ScriptProvenance ScriptProvenance::script(ScriptOrigin origin)
{
    return ScriptProvenance(Kind::script, std::move(origin));
}

ScriptProvenance ScriptProvenance::authored()
{
    return ScriptProvenance(Kind::authored, std::nullopt);
}

QJsonObject ScriptProvenance::toJson() const
{
    QJsonObject o;
    if (m_kind == Kind::script) {
        QJsonObject payload;
        // The script case nests its origin under "_0"; the factories shown always give the script
        // case an origin, so the empty-object branch only covers the optional.
        payload.insert(QStringLiteral("_0"), m_origin ? m_origin->toJson() : QJsonObject());
        o.insert(QStringLiteral("script"), payload);
    } else {
        // The authored case carries no data but still writes an empty object, so the key alone
        // tells the cases apart.
        o.insert(QStringLiteral("authored"), QJsonObject());
    }
    return o;
}

ScriptProvenance ScriptProvenance::fromJson(const QJsonValue& value, const QString& path)
{
    ObjectReader r(value, path);
    const bool hasScript = r.object().contains(QStringLiteral("script"));
    const bool hasAuthored = r.object().contains(QStringLiteral("authored"));
    // Both keys present or neither present throws: {} is rejected, and so is an object with both.
    // Other keys are not counted.
    if (hasScript == hasAuthored)
        throw JsonDecodingError(JsonDecodingError::Kind::typeMismatch, path,
                                QStringLiteral("Invalid number of keys found, expected one."));
    if (hasAuthored) {
        // The value under "authored" goes through readObject with its own path before being
        // discarded, since authored carries nothing.
        JsonCoding::readObject(r.object().value(QStringLiteral("authored")), r.pathOf(QStringLiteral("authored")));
        return authored();
    }
    const QString scriptPath = r.pathOf(QStringLiteral("script"));
    ObjectReader payload(r.object().value(QStringLiteral("script")), scriptPath);
    return script(payload.decode<ScriptOrigin>(QStringLiteral("_0")));
}

size_t qHash(const ScriptAnchor& anchor, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // Hashing has_value first keeps an absent scene apart from any present one.
    seed = combine(seed, anchor.scene.has_value());
    if (anchor.scene)
        seed = combine(seed, *anchor.scene);
    return combine(seed, anchor.index);
}

size_t qHash(const ScriptOrigin& origin, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, qHash(origin.anchor));
    seed = combine(seed, origin.character);
    seed = combine(seed, origin.dialogue);
    // Absorbed anchors are folded in list order, matching the in-order comparison of the defaulted
    // operator==, so equal origins hash equally.
    for (const auto& a : origin.absorbed)
        seed = combine(seed, qHash(a));
    return seed;
}

size_t qHash(const ScriptProvenance& provenance, size_t seed)
{
    QtPrivate::QHashCombine combine;
    // The kind goes in first; an authored value has no origin and stops here.
    seed = combine(seed, static_cast<int>(provenance.kind()));
    if (provenance.scriptOrigin())
        seed = combine(seed, qHash(*provenance.scriptOrigin()));
    return seed;
}

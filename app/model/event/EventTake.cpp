/*
 * Serialises takes and their camera angles to JSON objects keyed by field name, and reads them
 * back. Reading goes through an ObjectReader built on the value and its path. Each nested read
 * passes on a child path (a key, an array index or a map key) so errors point at the exact
 * element. String-to-string maps become JSON objects, variants a string array read element by
 * element, and angles nest through encodeList and reader.list.
 */
#include "model/event/EventTake.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

#include <QJsonArray>

namespace {

QJsonObject stringMapToJson(const QMap<QString, QString>& map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

QMap<QString, QString> stringMapFromJson(const JsonCoding::ObjectReader& reader, const QString& key)
{
    // Every map value must be a string; a failing entry is reported at the map's path extended
    // with that entry's key.
    const QJsonObject object = JsonCoding::readObject(reader.require(key, "a dictionary"), reader.pathOf(key));
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), JsonCoding::readString(it.value(), JsonCoding::childPath(reader.pathOf(key), it.key())));
    return map;
}

}

QJsonObject EventTakeAngle::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    object.insert(QStringLiteral("angleKey"), angleKey);
    object.insert(QStringLiteral("label"), label);
    object.insert(QStringLiteral("clipNameByVariant"), stringMapToJson(clipNameByVariant));
    return object;
}

EventTakeAngle EventTakeAngle::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader reader(value, path);
    EventTakeAngle angle;
    angle.id = reader.uuid(QStringLiteral("id"));
    angle.angleKey = reader.string(QStringLiteral("angleKey"));
    angle.label = reader.string(QStringLiteral("label"));
    angle.clipNameByVariant = stringMapFromJson(reader, QStringLiteral("clipNameByVariant"));
    return angle;
}

size_t qHash(const EventTakeAngle& angle, size_t seed) noexcept
{
    // QMap iterates in key order, so equal maps fold to the same hash whatever order they were
    // filled in; an empty map contributes 0.
    size_t mapHash = 0;
    for (auto it = angle.clipNameByVariant.cbegin(); it != angle.clipNameByVariant.cend(); ++it)
        mapHash = qHashMulti(mapHash, it.key(), it.value());
    return qHashMulti(seed, angle.id, angle.angleKey, angle.label, mapHash);
}

QJsonObject EventTake::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    object.insert(QStringLiteral("takeName"), takeName);
    JsonCoding::insertOptional(object, QStringLiteral("sceneNumber"), sceneNumber);
    object.insert(QStringLiteral("variants"), QJsonArray::fromStringList(variants));
    object.insert(QStringLiteral("donorVariant"), donorVariant);
    object.insert(QStringLiteral("angles"), JsonCoding::encodeList(angles));
    object.insert(QStringLiteral("mcClipNamesByVariant"), stringMapToJson(mcClipNamesByVariant));
    return object;
}

EventTake EventTake::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader reader(value, path);
    EventTake take;
    take.id = reader.uuid(QStringLiteral("id"));
    take.takeName = reader.string(QStringLiteral("takeName"));
    // An absent sceneNumber reads back as nullopt, mirroring toJson leaving the key out.
    take.sceneNumber = reader.optionalString(QStringLiteral("sceneNumber"));
    const QJsonArray variants = JsonCoding::readArray(reader.require(QStringLiteral("variants"), "an array"),
                                                      reader.pathOf(QStringLiteral("variants")));
    // Each variant must be a string; a failing element is reported at the variants path plus its
    // index.
    for (qsizetype i = 0; i < variants.size(); ++i)
        take.variants.append(JsonCoding::readString(variants.at(i),
                                                    JsonCoding::indexPath(reader.pathOf(QStringLiteral("variants")), i)));
    take.donorVariant = reader.string(QStringLiteral("donorVariant"));
    take.angles = reader.list<EventTakeAngle>(QStringLiteral("angles"));
    take.mcClipNamesByVariant = stringMapFromJson(reader, QStringLiteral("mcClipNamesByVariant"));
    return take;
}

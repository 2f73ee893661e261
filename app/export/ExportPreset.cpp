/*
 * Converts presets to and from their stored JSON objects. fromJson checks each key through the two
 * helpers below and throws std::runtime_error naming the first key that fails; the preset store
 * catches this per entry.
 */
#include "export/ExportPreset.h"

#include <QJsonValue>
#include <stdexcept>

namespace {

QJsonValue required(const QJsonObject& object, const char* key, QJsonValue::Type type)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // An absent key reads as Undefined, so missing and mistyped keys fail the same way.
    if (value.type() != type)
        throw std::runtime_error(std::string("missing or mistyped key \"") + key + "\"");
    return value;
}

qint64 wholeNumber(const QJsonObject& object, const char* key)
{
    const double number = required(object, key, QJsonValue::Double).toDouble();
    // JSON numbers arrive as doubles, and the round trip through qint64 rejects fractions. For
    // example, 2.5 becomes 2, differs from 2.5, and throws.
    if (number != static_cast<double>(static_cast<qint64>(number)))
        throw std::runtime_error(std::string("key \"") + key + "\" is not a whole number");
    return static_cast<qint64>(number);
}

}   // namespace

QJsonObject ExportPreset::toJson() const
{
    QJsonObject object {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("name"), name },
        { QStringLiteral("includeZusatztitel"), includeZusatztitel },
        { QStringLiteral("includeActionCut"), includeActionCut },
        { QStringLiteral("handleStartFrames"), handleStartFrames },
        { QStringLiteral("handleEndFrames"), handleEndFrames },
    };
    if (markRejectedOutsideActionCut)
        object.insert(QStringLiteral("markRejectedOutsideActionCut"), *markRejectedOutsideActionCut);
    return object;
}

ExportPreset ExportPreset::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        throw std::runtime_error("entry is not an object");
    const QJsonObject object = value.toObject();
    ExportPreset preset;
    preset.id = QUuid::fromString(required(object, "id", QJsonValue::String).toString());
    // QUuid::fromString gives the null UUID for text it cannot parse, so that case is refused.
    if (preset.id.isNull())
        throw std::runtime_error("key \"id\" is not a UUID");
    preset.name = required(object, "name", QJsonValue::String).toString();
    preset.includeZusatztitel = required(object, "includeZusatztitel", QJsonValue::Bool).toBool();
    preset.includeActionCut = required(object, "includeActionCut", QJsonValue::Bool).toBool();
    preset.handleStartFrames = wholeNumber(object, "handleStartFrames");
    preset.handleEndFrames = wholeNumber(object, "handleEndFrames");
    const QJsonValue reject = object.value(QStringLiteral("markRejectedOutsideActionCut"));
    // An absent key leaves the optional empty, so an older preset is saved back without the key.
    if (!reject.isUndefined()) {
        if (!reject.isBool())
            throw std::runtime_error("key \"markRejectedOutsideActionCut\" is not true or false");
        preset.markRejectedOutsideActionCut = reject.toBool();
    }
    return preset;
}

/*
 * Formats a script line for display and converts it to JSON and back. Both display forms build on
 * KeywordNumbering::label of number and suffix. The provenance accessors answer false or nothing
 * when provenance is absent. Optional fields are written only when present, and reading mirrors
 * that, so files without the optional keys still load.
 */
#include "model/keywords/DialogueKeyword.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"
#include "model/keywords/KeywordNumbering.h"

QString DialogueKeyword::displayNumber() const
{
    return KeywordNumbering::label(number, suffix);
}

QString DialogueKeyword::displayText() const
{
    return displayNumber() + QLatin1Char(' ') + character + QLatin1Char(' ') + dialogue;
}

bool DialogueKeyword::isAuthored() const
{
    // Short-circuits, so an absent provenance answers false without being touched.
    return provenance && provenance->isAuthored();
}

std::optional<ScriptOrigin> DialogueKeyword::scriptOrigin() const
{
    if (provenance && provenance->isScript())
        return provenance->scriptOrigin();
    return std::nullopt;
}

QJsonObject DialogueKeyword::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("number"), number);
    o.insert(QStringLiteral("suffix"), suffix);
    o.insert(QStringLiteral("character"), character);
    o.insert(QStringLiteral("dialogue"), dialogue);
    JsonCoding::insertOptional(o, QStringLiteral("sceneNumber"), sceneNumber);
    o.insert(QStringLiteral("isSelected"), isSelected);
    o.insert(QStringLiteral("isManuallyAdded"), isManuallyAdded);
    // provenance nests as its own object and is read back through optionalDecode, so a missing key
    // leaves it absent.
    if (provenance)
        o.insert(QStringLiteral("provenance"), provenance->toJson());
    JsonCoding::insertOptional(o, QStringLiteral("numberOverride"), numberOverride);
    return o;
}

DialogueKeyword DialogueKeyword::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    DialogueKeyword k;
    k.id = r.uuid(QStringLiteral("id"));
    k.number = r.int64(QStringLiteral("number"));
    k.suffix = r.string(QStringLiteral("suffix"));
    k.character = r.string(QStringLiteral("character"));
    k.dialogue = r.string(QStringLiteral("dialogue"));
    k.sceneNumber = r.optionalString(QStringLiteral("sceneNumber"));
    k.isSelected = r.boolean(QStringLiteral("isSelected"));
    k.isManuallyAdded = r.optionalBoolean(QStringLiteral("isManuallyAdded")).value_or(false);
    k.provenance = r.optionalDecode<ScriptProvenance>(QStringLiteral("provenance"));
    k.numberOverride = r.optionalInt64(QStringLiteral("numberOverride"));
    return k;
}

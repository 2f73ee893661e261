/*
 * Implements the JSON decoding helpers. Typed readers check a value's JSON type and throw
 * JsonDecodingError carrying the offending path. ObjectReader wraps one object, builds child paths
 * with childPath, and sends required keys through require before the typed readers. An error holds
 * a kind, the dotted path and a description, which are joined into its what() text. parse wraps
 * JsonEncoding::decode for the header's document decoders, which never throw.
 */
#include "model/JsonCoding.h"

#include "core/JsonEncoding.h"

#include <cmath>

// what() is the description plus " (at path)" when a path exists, e.g. "No value associated with
// key \"text\". (at [2])"; at the top level it is the description alone.
JsonDecodingError::JsonDecodingError(Kind kind, QString codingPath, QString description)
    : std::runtime_error((description + (codingPath.isEmpty() ? QString() : QStringLiteral(" (at %1)").arg(codingPath)))
                             .toStdString())
    , m_kind(kind)
    , m_codingPath(std::move(codingPath))
    , m_description(std::move(description))
{
}

QString JsonDecodingError::message() const
{
    return QString::fromStdString(what());
}

namespace JsonCoding {

QString childPath(const QString& path, const QString& key)
{
    // Example: ("", "caption") gives "caption"; ("[3]", "caption") gives "[3].caption".
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}

QString indexPath(const QString& path, qsizetype index)
{
    // Example: ("keywords", 2) gives "keywords[2]"; an empty path gives "[2]" for a top-level
    // array.
    return path + QStringLiteral("[%1]").arg(index);
}

QString jsonTypeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("a dictionary");
    case QJsonValue::Undefined: break;
    }
    // Undefined is what a missing key yields, hence "nothing".
    return QStringLiteral("nothing");
}

namespace {

[[noreturn]] void mismatch(const QJsonValue& value, const QString& path, const char* expected)
{
    // For example "Expected to decode String but found a number instead.", at the value's own
    // path.
    throw JsonDecodingError(JsonDecodingError::Kind::typeMismatch, path,
                            QStringLiteral("Expected to decode %1 but found %2 instead.")
                                .arg(QLatin1String(expected), jsonTypeName(value)));
}

}

QString readString(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        mismatch(value, path, "String");
    return value.toString();
}

qint64 readInt64(const QJsonValue& value, const QString& path)
{
    // QJsonValue stores every JSON number as a double, so isDouble is the only number check
    // available.
    if (!value.isDouble())
        mismatch(value, path, "Int64");
    // toInteger answers its fallback for a non-integral or out-of-range number: two different
    // fallbacks tell such a number apart from a real value.
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    // Example: 2.5 gives a = 0 and b = 1, so it throws; 7 gives 7 both times. A genuine 0 or 1 is
    // unaffected, because both calls answer the real value.
    if (a != b)
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, path,
                                QStringLiteral("Parsed JSON number <%1> does not fit in Int64.")
                                    .arg(QString::number(value.toDouble(), 'g', 17)));
    return a;
}

double readDouble(const QJsonValue& value, const QString& path)
{
    if (!value.isDouble())
        mismatch(value, path, "Double");
    return value.toDouble();
}

bool readBool(const QJsonValue& value, const QString& path)
{
    if (!value.isBool())
        mismatch(value, path, "Bool");
    return value.toBool();
}

QUuid readUuid(const QJsonValue& value, const QString& path)
{
    if (!value.isString())
        mismatch(value, path, "UUID");
    const QString text = value.toString();
    // Only the 36-character hyphenated form is a stored UUID.
    auto uuid = text.size() == 36 ? JsonEncoding::uuidFromString(text) : std::nullopt;
    if (!uuid)
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, path,
                                QStringLiteral("Attempted to decode UUID from invalid UUID string."));
    return *uuid;
}

QJsonObject readObject(const QJsonValue& value, const QString& path)
{
    if (!value.isObject())
        mismatch(value, path, "a dictionary");
    return value.toObject();
}

QJsonArray readArray(const QJsonValue& value, const QString& path)
{
    if (!value.isArray())
        mismatch(value, path, "an array");
    return value.toArray();
}

// m_object is declared before m_path, so readObject reads path before it is moved into m_path.
ObjectReader::ObjectReader(const QJsonValue& value, QString path)
    : m_object(readObject(value, path))
    , m_path(std::move(path))
{
}

bool ObjectReader::has(const QString& key) const
{
    const QJsonValue v = m_object.value(key);
    // Null counts as absent, so every optional reader answers nullopt for null as well as for a
    // missing key.
    return !v.isUndefined() && !v.isNull();
}

QJsonValue ObjectReader::require(const QString& key, const char* expectedType) const
{
    const auto it = m_object.constFind(key);
    // A missing key reports the object's path, while a null value reports the key's own path.
    if (it == m_object.constEnd())
        throw JsonDecodingError(JsonDecodingError::Kind::keyNotFound, m_path,
                                QStringLiteral("No value associated with key \"%1\".").arg(key));
    const QJsonValue v = it.value();
    if (v.isNull())
        throw JsonDecodingError(JsonDecodingError::Kind::typeMismatch, pathOf(key),
                                QStringLiteral("Expected %1 value but found null instead.")
                                    .arg(QLatin1String(expectedType)));
    return v;
}

QString ObjectReader::string(const QString& key) const { return readString(require(key, "String"), pathOf(key)); }
qint64 ObjectReader::int64(const QString& key) const { return readInt64(require(key, "Int64"), pathOf(key)); }
double ObjectReader::number(const QString& key) const { return readDouble(require(key, "Double"), pathOf(key)); }
bool ObjectReader::boolean(const QString& key) const { return readBool(require(key, "Bool"), pathOf(key)); }
QUuid ObjectReader::uuid(const QString& key) const { return readUuid(require(key, "UUID"), pathOf(key)); }

std::optional<QString> ObjectReader::optionalString(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    // has() has already excluded missing and null, so only a present value of the wrong type
    // throws here.
    return readString(m_object.value(key), pathOf(key));
}

std::optional<qint64> ObjectReader::optionalInt64(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    return readInt64(m_object.value(key), pathOf(key));
}

std::optional<double> ObjectReader::optionalNumber(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    return readDouble(m_object.value(key), pathOf(key));
}

std::optional<bool> ObjectReader::optionalBoolean(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    return readBool(m_object.value(key), pathOf(key));
}

std::optional<QUuid> ObjectReader::optionalUuid(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    return readUuid(m_object.value(key), pathOf(key));
}

std::optional<QJsonValue> parse(const QByteArray& bytes, QString* error)
{
    QString reason;
    auto value = JsonEncoding::decode(bytes, &reason);
    if (!value && error)
        *error = reason.isEmpty() ? QStringLiteral("The data is not valid JSON.") : reason;
    return value;
}

}

#pragma once
// Reading and writing of the shared records' JSON forms.
//
// Every record has `QJsonObject toJson() const` and `static T fromJson(const QJsonValue&,
// const QString& path = {})`. Decoding throws JsonDecodingError, naming the key path and the
// reason in the standard decoder wording ("No value associated with key \"suffix\".").
// Conventions: optional fields are written only when present and read as absent when their key
// is missing or null; unknown keys are ignored; UUIDs are written upper-case (JsonEncoding) and
// read in either case; integers must be integral JSON numbers.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>
#include <stdexcept>

class JsonDecodingError : public std::runtime_error {
public:
    enum class Kind { keyNotFound, typeMismatch, dataCorrupted };

    JsonDecodingError(Kind kind, QString codingPath, QString description);

    Kind kind() const { return m_kind; }
    // Dotted key path with array indexes, e.g. "[3].provenance.script._0"; empty at the top.
    const QString& codingPath() const { return m_codingPath; }
    // The reason alone, e.g. "Invalid number of keys found, expected one."
    const QString& description() const { return m_description; }
    // Reason and path in one readable line.
    QString message() const;

private:
    Kind m_kind;
    QString m_codingPath;
    QString m_description;
};

namespace JsonCoding {

// Writes an optional field: the value under the key when present, nothing when absent.
template <typename T>
void insertOptional(QJsonObject& object, const QString& key, const std::optional<T>& value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

QString childPath(const QString& path, const QString& key);
QString indexPath(const QString& path, qsizetype index);

// Name of a JSON value's type as decoding messages show it ("a string", "a number", "null", ...).
QString jsonTypeName(const QJsonValue& value);

// Typed readers of single values (throw JsonDecodingError::typeMismatch / dataCorrupted).
QString readString(const QJsonValue& value, const QString& path);
qint64 readInt64(const QJsonValue& value, const QString& path);
double readDouble(const QJsonValue& value, const QString& path);
bool readBool(const QJsonValue& value, const QString& path);
QUuid readUuid(const QJsonValue& value, const QString& path);
QJsonObject readObject(const QJsonValue& value, const QString& path);
QJsonArray readArray(const QJsonValue& value, const QString& path);

// Key access on one JSON object, keeping the path for messages.
class ObjectReader {
public:
    // Throws typeMismatch when value is not an object.
    explicit ObjectReader(const QJsonValue& value, QString path = {});

    const QJsonObject& object() const { return m_object; }
    const QString& path() const { return m_path; }
    QString pathOf(const QString& key) const { return childPath(m_path, key); }

    // True when the key exists and is not null.
    bool has(const QString& key) const;
    // The value under a required key; throws keyNotFound when missing (null counts as a type
    // mismatch, like the standard decoder).
    QJsonValue require(const QString& key, const char* expectedType) const;

    QString string(const QString& key) const;
    qint64 int64(const QString& key) const;
    double number(const QString& key) const;
    bool boolean(const QString& key) const;
    QUuid uuid(const QString& key) const;

    std::optional<QString> optionalString(const QString& key) const;
    std::optional<qint64> optionalInt64(const QString& key) const;
    std::optional<double> optionalNumber(const QString& key) const;
    std::optional<bool> optionalBoolean(const QString& key) const;
    std::optional<QUuid> optionalUuid(const QString& key) const;

    template <typename T>
    T decode(const QString& key) const
    {
        return T::fromJson(require(key, "a dictionary"), pathOf(key));
    }
    template <typename T>
    std::optional<T> optionalDecode(const QString& key) const
    {
        if (!has(key))
            return std::nullopt;
        return T::fromJson(m_object.value(key), pathOf(key));
    }
    template <typename T>
    QList<T> list(const QString& key) const;
    template <typename T>
    std::optional<QList<T>> optionalList(const QString& key) const;

    // An enumeration stored as its raw text; fromRaw answers std::nullopt for unknown text.
    template <typename E, typename F>
    E rawEnum(const QString& key, F fromRaw, const char* typeName) const
    {
        const QString text = string(key);
        if (auto value = fromRaw(text))
            return *value;
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, pathOf(key),
                                QStringLiteral("Cannot initialize %1 from invalid String value %2")
                                    .arg(QLatin1String(typeName), text));
    }

private:
    QJsonObject m_object;
    QString m_path;
};

template <typename T>
QList<T> decodeList(const QJsonValue& value, const QString& path = {})
{
    const QJsonArray array = readArray(value, path);
    QList<T> out;
    out.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i)
        out.append(T::fromJson(array.at(i), indexPath(path, i)));
    return out;
}

template <typename T>
QJsonArray encodeList(const QList<T>& values)
{
    QJsonArray array;
    for (const auto& v : values)
        array.append(v.toJson());
    return array;
}

template <typename T>
QList<T> ObjectReader::list(const QString& key) const
{
    return decodeList<T>(require(key, "an array"), pathOf(key));
}

template <typename T>
std::optional<QList<T>> ObjectReader::optionalList(const QString& key) const
{
    if (!has(key))
        return std::nullopt;
    return decodeList<T>(m_object.value(key), pathOf(key));
}

// Outcome of decoding a whole document without exceptions.
template <typename T>
struct DecodeResult {
    std::optional<T> value;
    QString error; // empty on success

    bool ok() const { return value.has_value(); }
};

// Parses bytes and decodes one record or an array of records; never throws.
template <typename T>
DecodeResult<T> decodeDocument(const QByteArray& bytes);
template <typename T>
DecodeResult<QList<T>> decodeDocumentList(const QByteArray& bytes);

// Parses bytes into a JSON value; on failure fills error.
std::optional<QJsonValue> parse(const QByteArray& bytes, QString* error);

template <typename T>
DecodeResult<T> decodeDocument(const QByteArray& bytes)
{
    DecodeResult<T> result;
    auto value = parse(bytes, &result.error);
    if (!value)
        return result;
    try {
        result.value = T::fromJson(*value);
    } catch (const JsonDecodingError& e) {
        result.error = e.message();
    }
    return result;
}

template <typename T>
DecodeResult<QList<T>> decodeDocumentList(const QByteArray& bytes)
{
    DecodeResult<QList<T>> result;
    auto value = parse(bytes, &result.error);
    if (!value)
        return result;
    try {
        result.value = decodeList<T>(*value);
    } catch (const JsonDecodingError& e) {
        result.error = e.message();
    }
    return result;
}

}

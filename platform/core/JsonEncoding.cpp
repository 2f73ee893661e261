/*
 * Converts JSON values to and from indented bytes, accepting scalars at top level, and formats
 * dates and UUIDs as the strings stored in that JSON. decodeObject builds on decode.
 * writeFileAtomically saves bytes through QSaveFile, so the target is replaced only after a
 * complete write.
 */
#include "core/JsonEncoding.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace JsonEncoding {

QByteArray encode(const QJsonObject& object)
{
    // QJsonObject keeps its keys sorted, so the indented form is already in sorted key order.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray encode(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QByteArray encode(const QJsonValue& value)
{
    if (value.isObject())
        return encode(value.toObject());
    if (value.isArray())
        return encode(value.toArray());
    // Scalars: wrap in an array and strip the brackets.
    QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // For 5 the compact array is "[5]", and mid(1, size - 2) leaves "5"; the compact form puts no
    // whitespace inside the brackets.
    return wrapped.mid(1, wrapped.size() - 2);
}

std::optional<QJsonValue> decode(const QByteArray& bytes, QString* error)
{
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        // Scalars at top level are valid JSON too.
        QJsonParseError wrappedError {};
        // Wrapping turns a lone scalar such as 42 into [42]. The size check rejects input like
        // "1,2", which parses only as two elements; empty input parses as an empty array and fails
        // too.
        const QJsonDocument wrapped = QJsonDocument::fromJson("[" + bytes + "]", &wrappedError);
        if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
            return wrapped.array().at(0);
        // The reported offset and message come from the unwrapped parse, not the bracketed retry.
        if (error)
            *error = QStringLiteral("Invalid JSON at offset %1: %2")
                         .arg(parseError.offset)
                         .arg(parseError.errorString());
        return std::nullopt;
    }
    if (document.isObject())
        return QJsonValue(document.object());
    // With no parse error the document is an object or an array, so anything that is not an object
    // is taken as an array.
    return QJsonValue(document.array());
}

std::optional<QJsonObject> decodeObject(const QByteArray& bytes, QString* error)
{
    const auto value = decode(bytes, error);
    if (!value)
        return std::nullopt;
    if (!value->isObject()) {
        if (error)
            *error = QStringLiteral("Expected a JSON object");
        return std::nullopt;
    }
    return value->toObject();
}

QString dateToString(const QDateTime& date)
{
    // The date is converted to UTC and written to whole seconds, dropping milliseconds;
    // dateFromString accepts both the millisecond and plain forms.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> dateFromString(const QString& text)
{
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QString uuidToString(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromString(const QString& text)
{
    const QUuid uuid = QUuid::fromString(text.trimmed());
    // fromString returns a null UUID on failure, so a null result is accepted only when the
    // trimmed text is exactly the nil form compared here.
    if (uuid.isNull() && text.trimmed() != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    // The parent folder is created first when it is missing, and failing to create it is reported
    // as an error.
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create folder %1").arg(info.absolutePath());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        // cancelWriting discards the partial write, leaving any existing file at path unchanged.
        file.cancelWriting();
        return false;
    }
    // commit replaces the target only after all the bytes are written; if it fails, the file's
    // error string is reported.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

}

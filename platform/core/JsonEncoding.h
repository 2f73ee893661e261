#pragma once
// The shared JSON encoding: pretty-printed, object keys sorted, dates as ISO-8601 UTC text,
// UUIDs upper-case on write (either case accepted on read). Every persisted JSON document is
// written through encode(), so two saves of equal data give byte-equal files.
#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

namespace JsonEncoding {

// Pretty-printed UTF-8 bytes with keys in sorted order.
QByteArray encode(const QJsonObject& object);
QByteArray encode(const QJsonArray& array);
QByteArray encode(const QJsonValue& value);

// Parses a JSON document; on failure returns std::nullopt and fills *error (when given) with
// a readable message.
std::optional<QJsonValue> decode(const QByteArray& bytes, QString* error = nullptr);
std::optional<QJsonObject> decodeObject(const QByteArray& bytes, QString* error = nullptr);

// ISO-8601 in UTC with whole seconds: "2026-12-16T20:17:28Z".
QString dateToString(const QDateTime& date);
// Accepts ISO-8601 with or without fractional seconds and with "Z" or an offset.
std::optional<QDateTime> dateFromString(const QString& text);

// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F" (no braces, upper case).
QString uuidToString(const QUuid& uuid);
// Accepts either case, with or without braces; std::nullopt when not a UUID.
std::optional<QUuid> uuidFromString(const QString& text);

// Writes bytes atomically (complete temporary file, then renamed into place). On failure the
// earlier file stays untouched and *error (when given) holds the reason.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

}

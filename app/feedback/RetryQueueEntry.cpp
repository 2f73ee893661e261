/*
 * Converts a RetryQueueEntry to and from its stored JSON object. Decoding throws
 * std::runtime_error on any member that is missing or of the wrong type, which the file loader
 * turns into an empty queue.
 */
#include "feedback/RetryQueueEntry.h"

#include <cmath>
#include <stdexcept>

QJsonObject RetryQueueEntry::toJson() const
{
    QJsonObject object {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("operation"), operation },
        { QStringLiteral("attempts"), attempts },
    };
    if (dedupKey)
        object.insert(QStringLiteral("dedupKey"), *dedupKey);
    return object;
}

RetryQueueEntry RetryQueueEntry::fromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue attempts = object.value(QStringLiteral("attempts"));
    const QJsonValue key = object.value(QStringLiteral("dedupKey"));
    // The operation may be any JSON value, so only its presence is checked; a non-object input
    // gives an empty object and fails here.
    if (!value.isObject() || !id.isString() || !object.contains(QStringLiteral("operation")) || !attempts.isDouble())
        throw std::runtime_error("retry queue entry: missing or mistyped member");
    const double count = attempts.toDouble();
    // JSON numbers arrive as doubles, so 3.0 is accepted as 3 while 2.5 or -1 is rejected.
    if (count != std::floor(count) || count < 0)
        throw std::runtime_error("retry queue entry: attempts is not a whole number");
    RetryQueueEntry entry;
    // An id string that does not parse as a UUID comes back null and is rejected; the upper-case
    // form written by toJson reads back unchanged.
    entry.id = QUuid::fromString(id.toString());
    if (entry.id.isNull())
        throw std::runtime_error("retry queue entry: id is not a UUID");
    entry.operation = object.value(QStringLiteral("operation"));
    // An absent dedupKey leaves the optional empty, while a present member of any non-string type
    // throws.
    if (!key.isUndefined()) {
        if (!key.isString())
            throw std::runtime_error("retry queue entry: dedupKey is not a string");
        entry.dedupKey = key.toString();
    }
    entry.attempts = static_cast<qint64>(count);
    return entry;
}

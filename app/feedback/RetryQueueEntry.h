#pragma once
// One pending operation of a persistent retry queue, with its stored JSON form:
// {"id": "<UUID upper case>", "operation": …, "dedupKey": "…" (only when set), "attempts": n}.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

struct RetryQueueEntry {
    QUuid id;
    QJsonValue operation;               // the operation in its own stored form
    std::optional<QString> dedupKey;    // stored with the entry; no rule attached to it
    qint64 attempts = 0;                // failed executions so far

    QJsonObject toJson() const;
    // Throws std::runtime_error when a member is missing or of another type.
    static RetryQueueEntry fromJson(const QJsonValue& value);
};

#pragma once
// JSON value forms shared by the event records: exact times as FCPXML time strings
// ("1001/24000s", "3600s", "-1/2s") and media files as absolute URL strings.
#include "time/ExactTime.h"
#include "model/JsonCoding.h"

#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <optional>

namespace EventJson {

QJsonValue timeValue(const ExactTime& time);
// Optional sign, digits, optionally "/" and digits, then "s"; both parts must fit 64 bits and
// the denominator must not be 0. Otherwise dataCorrupted with "Invalid time format".
ExactTime readTime(const QJsonValue& value, const QString& path);
ExactTime time(const JsonCoding::ObjectReader& reader, const QString& key);
std::optional<ExactTime> optionalTime(const JsonCoding::ObjectReader& reader, const QString& key);

QJsonValue urlValue(const QUrl& url);
// A string holding a valid URL; anything else fails the read.
QUrl readUrl(const QJsonValue& value, const QString& path);
QUrl url(const JsonCoding::ObjectReader& reader, const QString& key);
std::optional<QUrl> optionalUrl(const JsonCoding::ObjectReader& reader, const QString& key);

}

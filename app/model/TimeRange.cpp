/*
 * Converts a TimeRange to and from a two-number JSON object; neither direction checks that start
 * is not after end.
 */
#include "model/TimeRange.h"

#include "model/JsonCoding.h"

QJsonObject TimeRange::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("start"), start);
    object.insert(QStringLiteral("end"), end);
    return object;
}

TimeRange TimeRange::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader reader(value, path);
    TimeRange range;
    range.start = reader.number(QStringLiteral("start"));
    range.end = reader.number(QStringLiteral("end"));
    return range;
}

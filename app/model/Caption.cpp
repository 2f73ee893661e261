/*
 * Formats a caption's start frame as an hours:minutes:seconds:frames timecode and converts
 * captions to and from their JSON objects through the shared JsonCoding reader.
 */
#include "model/Caption.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

#include <cmath>

QString Caption::timecodeString() const
{
    return formatTimecode(startTime, 24.0);
}

QString Caption::formatTimecode(qint64 frames, double fps)
{
    // The quotient is taken before the guard: a zero fps makes it infinite or NaN, which the
    // isfinite test catches. Example: 90000 frames at 24 fps gives 3750 seconds, so 1 hour, 2
    // minutes, 30 seconds, frame part fmod(90000, 24) = 0, giving "01:02:30:00".
    const double quotient = static_cast<double>(frames) / fps;
    // 9.2e18 is just below the 64-bit limit; anything beyond is not a timecode.
    if (!(fps > 0) || !std::isfinite(fps) || !std::isfinite(quotient) || std::fabs(quotient) >= 9.2e18)
        return QStringLiteral("00:00:00:00");
    const qint64 seconds = static_cast<qint64>(std::trunc(quotient));
    // fmod keeps the sign of frames, which is where negative frame fields come from.
    const qint64 framePart = static_cast<qint64>(std::trunc(std::fmod(static_cast<double>(frames), fps)));
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    const qint64 secs = seconds % 60;
    // Width 2 only pads, so hours above 99 print all their digits.
    return QString::asprintf("%02lld:%02lld:%02lld:%02lld", static_cast<long long>(hours),
                             static_cast<long long>(minutes), static_cast<long long>(secs),
                             static_cast<long long>(framePart));
}

QJsonObject Caption::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("startTime"), startTime);
    o.insert(QStringLiteral("endTime"), endTime);
    JsonCoding::insertOptional(o, QStringLiteral("clipName"), clipName);
    return o;
}

// Each required key throws JsonDecodingError at its own path; the default fresh id is always
// replaced by the stored one.
Caption Caption::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    Caption c;
    c.id = r.uuid(QStringLiteral("id"));
    c.text = r.string(QStringLiteral("text"));
    c.startTime = r.int64(QStringLiteral("startTime"));
    c.endTime = r.int64(QStringLiteral("endTime"));
    c.clipName = r.optionalString(QStringLiteral("clipName"));
    return c;
}

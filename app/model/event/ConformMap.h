#pragma once
// ConformMap: a linear two-point retime between a clip's own time (output time) and its
// asset's time (source time), read from an FCPXML <timeMap>. All arithmetic is exact.
#include "time/ExactTime.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

class FCPXMLElement;

struct ConformMap {
    ExactTime outputStart;
    ExactTime outputEnd;
    ExactTime sourceStart;
    ExactTime sourceEnd;

    // The map of a <timeMap> element: exactly two <timept> points, neither with an inTime or
    // outTime attribute, with different times and different values. Anything else (no element,
    // one point, three points, equal points, a point without a readable time or value) gives
    // std::nullopt: the clip is then handled as not retimed.
    static std::optional<ConformMap> fromTimeMap(const FCPXMLElement& timeMap);

    // Offset D on the output axis to the offset on the source axis:
    // D × (sourceEnd − sourceStart) ÷ (outputEnd − outputStart).
    // A degenerate map (equal output times, possible only from a damaged stored file) or a
    // result out of range leaves D unchanged.
    ExactTime sourceOffset(const ExactTime& outputOffset) const;
    // The inverse: D × (outputEnd − outputStart) ÷ (sourceEnd − sourceStart); D unchanged for a
    // degenerate map.
    ExactTime outputOffset(const ExactTime& sourceOffset) const;
    // The source time at output time D: sourceStart + sourceOffset(D − outputStart).
    ExactTime sourceTime(const ExactTime& output) const;
    // A media-time span mapped to the source axis; an invalid time or one with a time scale
    // below 1 comes back unchanged.
    MediaTime sourceSpan(const MediaTime& outputSpan) const;

    // JSON: {"outputStart", "outputEnd", "sourceStart", "sourceEnd"} as FCPXML time strings,
    // all four required.
    QJsonObject toJson() const;
    static ConformMap fromJson(const QJsonValue& value, const QString& path = {});

    friend bool operator==(const ConformMap&, const ConformMap&) = default;
};

size_t qHash(const ConformMap& map, size_t seed = 0) noexcept;

/*
 * Builds a linear retime map from an FCPXML timeMap element and converts times and spans between a
 * clip's output axis and its asset's source axis. fromTimeMap accepts only the plain two-point
 * form. sourceTime and sourceSpan are built on sourceOffset, which scales by source length over
 * output length, and outputOffset applies the inverse ratio. Every step uses checked ExactTime
 * arithmetic and falls back to the input value when an operation fails, so a failed conversion
 * returns the unmapped time.
 */
#include "model/event/ConformMap.h"

#include "fcpxml/FCPXMLDocument.h"
#include "model/event/EventJson.h"

#include <QtGlobal>

std::optional<ConformMap> ConformMap::fromTimeMap(const FCPXMLElement& timeMap)
{
    if (timeMap.isNull())
        return std::nullopt;
    const std::vector<FCPXMLElement> points = timeMap.children("timept");
    if (points.size() != 2)
        return std::nullopt;
    for (const FCPXMLElement& point : points) {
        if (point.hasAttribute("inTime") || point.hasAttribute("outTime"))
            return std::nullopt;
    }
    const auto t0 = points[0].timeAttribute("time");
    const auto t1 = points[1].timeAttribute("time");
    const auto v0 = points[0].timeAttribute("value");
    const auto v1 = points[1].timeAttribute("value");
    // Equal times would make the output length zero and equal values the source length zero;
    // rejecting both keeps both directions of the map divisible.
    if (!t0 || !t1 || !v0 || !v1 || *t0 == *t1 || *v0 == *v1)
        return std::nullopt;
    return ConformMap{*t0, *t1, *v0, *v1};
}

ExactTime ConformMap::sourceOffset(const ExactTime& outputOffset) const
{
    const auto sourceLength = sourceEnd.checkedSubtract(sourceStart);
    const auto outputLength = outputEnd.checkedSubtract(outputStart);
    // Example: output 0 to 10 s and source 0 to 20 s; an output offset of 3 s gives 3 × 20 ÷ 10 =
    // 6 s, multiplying first and dividing second.
    if (!sourceLength || !outputLength || outputLength->isZero())
        return outputOffset;
    const auto scaled = outputOffset.checkedMultiply(*sourceLength);
    const auto result = scaled ? scaled->checkedDivide(*outputLength) : std::nullopt;
    return result.value_or(outputOffset);
}

ExactTime ConformMap::outputOffset(const ExactTime& sourceOffset) const
{
    const auto sourceLength = sourceEnd.checkedSubtract(sourceStart);
    const auto outputLength = outputEnd.checkedSubtract(outputStart);
    // Here the source length is the divisor, so it is the one checked for zero.
    if (!sourceLength || !outputLength || sourceLength->isZero())
        return sourceOffset;
    const auto scaled = sourceOffset.checkedMultiply(*outputLength);
    const auto result = scaled ? scaled->checkedDivide(*sourceLength) : std::nullopt;
    return result.value_or(sourceOffset);
}

ExactTime ConformMap::sourceTime(const ExactTime& output) const
{
    // The offset is measured from outputStart; e.g. outputStart 5, sourceStart 100 and the 2-to-1
    // map above turn output 8 into 100 + 3 × 2 = 106.
    const auto relative = output.checkedSubtract(outputStart);
    if (!relative)
        return output;
    const auto result = sourceStart.checkedAdd(sourceOffset(*relative));
    return result.value_or(output);
}

MediaTime ConformMap::sourceSpan(const MediaTime& outputSpan) const
{
    // A zero or negative time scale is returned before ExactTime::make is tried.
    if (outputSpan.timescale < 1)
        return outputSpan;
    const auto exact = ExactTime::make(outputSpan.value, outputSpan.timescale);
    if (!exact)
        return outputSpan;
    // A span is a length, so it is only scaled, never shifted by sourceStart, and then turned back
    // into a media time.
    return sourceOffset(*exact).cmTimeValue();
}

QJsonObject ConformMap::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("outputStart"), EventJson::timeValue(outputStart));
    object.insert(QStringLiteral("outputEnd"), EventJson::timeValue(outputEnd));
    object.insert(QStringLiteral("sourceStart"), EventJson::timeValue(sourceStart));
    object.insert(QStringLiteral("sourceEnd"), EventJson::timeValue(sourceEnd));
    return object;
}

ConformMap ConformMap::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader reader(value, path);
    ConformMap map;
    map.outputStart = EventJson::time(reader, QStringLiteral("outputStart"));
    map.outputEnd = EventJson::time(reader, QStringLiteral("outputEnd"));
    map.sourceStart = EventJson::time(reader, QStringLiteral("sourceStart"));
    map.sourceEnd = EventJson::time(reader, QStringLiteral("sourceEnd"));
    return map;
}

size_t qHash(const ConformMap& map, size_t seed) noexcept
{
    // Hashes all four fields, matching the defaulted operator==, so equal maps hash equally.
    return qHashMulti(seed, map.outputStart, map.outputEnd, map.sourceStart, map.sourceEnd);
}

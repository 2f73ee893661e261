#include "core/ValueFormatter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace ValueFormatter {

namespace {
// Shortest round-trip text in the layout of the platform's number printing: plain decimal
// ("100000.0", "0.0001", "9007199254740992.0"), and exponential form ("1e+16", "1e-05",
// "1.5e-07") only for magnitudes beyond the exactly representable integers (2^53 for double,
// 2^24 for float) or below 1e-4.
template <typename F>
QString formatFloating(F value, F exponentialAbove)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    char buffer[64];
    const F magnitude = std::fabs(value);
    const bool exponential = magnitude > exponentialAbove || magnitude < F(1e-4);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                      exponential ? std::chars_format::scientific : std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    if (!exponential && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}
}

QString format(double value)
{
    return formatFloating(value, 9007199254740992.0);
}

QString format(float value)
{
    return formatFloating(value, 16777216.0f);
}

QString quoted(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString fixed(double value, int decimals)
{
    // std::to_chars prints as printf does in the "C" locale: the exact binary value, rounded
    // half to even on a true tie (30.25 -> "30.2", 0.125 -> "0.12"), always with a point.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    const int places = std::clamp(decimals, 0, 340);
    std::string buffer(static_cast<size_t>(places) + 320, '\0');
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, places);
    if (error != std::errc())
        return QString::number(value, 'f', places);
    return QString::fromLatin1(buffer.data(), static_cast<qsizetype>(end - buffer.data()));
}

}

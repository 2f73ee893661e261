#pragma once
// Prints values the way status texts and harness reports show them: doubles in their shortest
// round-trip form with ".0" when integral ("4.0", "0.1"), optionals as "Optional(7)" / "nil",
// arrays as "[1, 2]" and "[\"a\"]".
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace ValueFormatter {

QString format(double value);
// A float prints with its own shortest form (0.1f is "0.1").
QString format(float value);
inline QString format(int value) { return QString::number(value); }
inline QString format(long value) { return QString::number(value); }
inline QString format(long long value) { return QString::number(value); }
inline QString format(unsigned value) { return QString::number(value); }
inline QString format(unsigned long value) { return QString::number(value); }
inline QString format(unsigned long long value) { return QString::number(value); }
inline QString format(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
// A bare string prints as itself.
inline QString format(const QString& value) { return value; }

// A string inside a collection or optional prints quoted, with quotes and backslashes escaped.
QString quoted(const QString& value);

// Declared ahead of element() so that nested collections ([[1.0, 2.0]]) find them.
template <typename T>
QString format(const std::optional<T>& value);
template <typename T>
QString format(const std::vector<T>& values);
template <typename T>
QString format(const QList<T>& values);

template <typename T>
QString element(const T& value)
{
    if constexpr (std::is_same_v<T, QString>)
        return quoted(value);
    else
        return format(value);
}

template <typename T>
QString format(const std::optional<T>& value)
{
    if (!value)
        return QStringLiteral("nil");
    return QStringLiteral("Optional(%1)").arg(element(*value));
}

template <typename T>
QString format(const std::vector<T>& values)
{
    QStringList parts;
    for (const auto& v : values)
        parts << element(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <typename T>
QString format(const QList<T>& values)
{
    QStringList parts;
    for (const auto& v : values)
        parts << element(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// printf-style fixed decimals ("%.2f").
QString fixed(double value, int decimals);

}

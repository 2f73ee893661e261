/*
 * Turns the values the harnesses found into short text for check messages. Lists of numbers and
 * texts share the bracketed, comma-separated form, and sets reuse the text-list form once sorted.
 */
#include "selfchecks/HarnessText.h"

#include <QLocale>
#include <algorithm>

namespace HarnessText {

QString list(const QStringList& texts)
{
    QStringList quoted;
    quoted.reserve(texts.size());
    for (const QString& text : texts)
        quoted.append(QLatin1Char('"') + text + QLatin1Char('"'));
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString list(const QList<qint64>& numbers)
{
    QStringList texts;
    texts.reserve(numbers.size());
    for (const qint64 number : numbers)
        texts.append(QString::number(number));
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString set(const QSet<QString>& texts)
{
    // QSet has no defined order, so sorting first makes the same set always print the same way.
    QStringList sorted(texts.cbegin(), texts.cend());
    std::sort(sorted.begin(), sorted.end());
    return list(sorted);
}

QString orNil(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("nil");
}

QString orNil(const std::optional<qint64>& number)
{
    return number ? QString::number(*number) : QStringLiteral("nil");
}

QString number(double value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Adds ".0" only when the shortest form has no point, exponent, "nan" or "inf": 4 becomes
    // "4.0", while 0.5 and 1e+20 stay as they are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('n'))
        && !text.contains(QLatin1Char('i')))
        text += QStringLiteral(".0");
    return text;
}

}

#pragma once
// How the harnesses write the values they found into their check messages: a text unchanged, an
// absent text or number "nil", a list in square brackets with texts quoted and numbers bare, a
// set sorted first and then written as a list.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace HarnessText {

// ["a", "b"]; [] when empty.
QString list(const QStringList& texts);
// [1, 2, 3]
QString list(const QList<qint64>& numbers);
// The set sorted as text, then written as a list.
QString set(const QSet<QString>& texts);
// The text, or "nil".
QString orNil(const std::optional<QString>& text);
// The number in decimal, or "nil".
QString orNil(const std::optional<qint64>& number);
// A double as its shortest decimal that reads back the same, always with a fractional part:
// 4.0, 0.5, -1.0, 4.0005 (exponent forms, inf and nan as they are).
QString number(double value);

}

#pragma once
// The whole-number rule of the script list's small number fields: the text exactly as typed
// (no trimming), an optional single "+" or "-", then one or more ASCII digits and nothing else,
// within the signed 64-bit range. "+26" and "0026" read as 26; "26 ", "2,6", "26.0", "" and "-"
// do not read.
#include <QString>
#include <optional>

namespace WholeNumber {

std::optional<qint64> parse(const QString& text);

}

#pragma once
// The part of a natural ("file browser") order both of its users share: runs of decimal digits
// compare by their value, so "2" comes before "10" and "007" equals "7".
#include <QString>

namespace NaturalOrder {

// When a[i] and b[j] both begin a run of digits: compares the two runs by value (leading zeros
// ignored), returns -1, 0 or 1 and moves i and j past their runs. Equal runs give 0.
int compareDigitRuns(const QString& a, qsizetype& i, const QString& b, qsizetype& j);

}

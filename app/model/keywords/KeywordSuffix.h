#pragma once
// What a variant suffix may look like, the texts shown when it is wrong, and which suffix to
// propose next.
#include <QSet>
#include <QString>
#include <QStringList>

namespace KeywordSuffix {

// Longest suffix, in user-perceived characters.
inline constexpr int maxLength = 4;

struct Validation {
    enum class Kind { valid, invalid };
    Kind kind = Kind::invalid;
    QString text; // the accepted suffix (valid) or the message to show (invalid)

    static Validation valid(QString suffix) { return {Kind::valid, std::move(suffix)}; }
    static Validation invalid(QString message) { return {Kind::invalid, std::move(message)}; }
    bool isValid() const { return kind == Kind::valid; }
    bool operator==(const Validation&) const = default;
};

// "V", "A", "B", "C", "D".
const QStringList& quickPicks();

// "Starts with a letter, then letters or digits — up to 4 characters (e.g. “V”, “Va”, “V2”, “ALT1”)."
const QString& rulesHint();

// Trim -> empty -> length -> first letter -> letters and digits only (Unicode sense).
Validation validate(const QString& raw);

// First quick pick not taken, then "V2" ... "V99", else "V99"; compared ignoring case.
QString nextAvailable(const QSet<QString>& takenBy);

// "%03d" + suffix + " already exists — that number already has a variant with this suffix.
// Pick a different one."
QString duplicateReason(qint64 number, const QString& suffix);

}

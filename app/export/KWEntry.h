#pragma once
// One marker that the keyword export writes onto one clip: a keyword with its text, or a reject
// rating. Times are exact and absolute on the clip's own timeline (its start timecode plus the
// offset into the clip).
#include "time/ExactTime.h"

#include <QString>

struct KWEntry {
    enum class Kind { keyword = 0, rejectedRating = 1 };

    ExactTime start;
    ExactTime duration;
    QString value;            // empty for a rating
    Kind kind = Kind::keyword;

    bool isKeyword() const { return kind == Kind::keyword; }
    friend bool operator==(const KWEntry&, const KWEntry&) = default;
};

#pragma once
// One title an editor placed by hand over a take: the ground truth of the matching evaluation.
#include <QString>
#include <cstdint>
#include <optional>

struct HumanTitle {
    std::optional<int64_t> index;        // line number from the title's leading digits
    std::optional<QString> character;    // speaker in capitals, as written
    QString text;                        // the dialogue part, or the whole title name
    int64_t offsetFrames = 0;            // start on the project timeline, from the sequence start
    int64_t durationFrames = 0;
    bool isActionCut = false;
    std::optional<int> lane;
    std::optional<QString> clipName;     // the synchronised clip that carries the title

    bool operator==(const HumanTitle&) const = default;
};

#pragma once
// One caption matched to a script line.
#include "model/Caption.h"
#include "model/MatchStatus.h"

struct CaptionMatch {
    QUuid id = QUuid::createUuid();
    Caption caption;
    double similarity = 0;
    MatchStatus matchStatus = MatchStatus::noMatch;
    qint64 segment = 0; // segment index the matcher recorded; 0 when none

    bool operator==(const CaptionMatch&) const = default;

    // Keys "id", "caption", "similarity", "matchStatus" (raw text), "segment" always;
    // "segment" missing or null reads as 0.
    QJsonObject toJson() const;
    static CaptionMatch fromJson(const QJsonValue& value, const QString& path = {});
};

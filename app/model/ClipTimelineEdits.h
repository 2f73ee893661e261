#pragma once
// The stored edits of one clip: keyword blocks, additional titles, crew-talk ranges, the two
// triggers and whether the user edited the clip. AppState::timelineEdits() holds one per clip.
#include "model/EditorKeyword.h"
#include "model/TimeRange.h"
#include "model/ZusatztitelBlockData.h"

#include <QList>
#include <QMap>
#include <optional>

struct ClipTimelineEdits {
    QList<EditorKeyword> keywords;
    QList<ZusatztitelBlockData> zusatztitel;
    QList<TimeRange> crewTalk;
    std::optional<double> triggerStart; // seconds; absent = not set
    std::optional<double> triggerEnd;
    std::optional<bool> userEdited;     // only true counts as edited

    ClipTimelineEdits() = default;
    explicit ClipTimelineEdits(QList<EditorKeyword> keywords, QList<ZusatztitelBlockData> zusatztitel = {},
                               QList<TimeRange> crewTalk = {}, std::optional<double> triggerStart = std::nullopt,
                               std::optional<double> triggerEnd = std::nullopt,
                               std::optional<bool> userEdited = std::nullopt)
        : keywords(std::move(keywords)), zusatztitel(std::move(zusatztitel)), crewTalk(std::move(crewTalk)),
          triggerStart(triggerStart), triggerEnd(triggerEnd), userEdited(userEdited) {}

    bool isUserEdited() const { return userEdited.value_or(false); }

    bool operator==(const ClipTimelineEdits&) const = default;

    // "keywords", "zusatztitel", "crewTalk" always (and required); "triggerStart", "triggerEnd",
    // "userEdited" only when set. A failing element fails the whole record.
    QJsonObject toJson() const;
    static ClipTimelineEdits fromJson(const QJsonValue& value, const QString& path = {});
};

// Clip name -> its stored edits.
using TimelineEditsMap = QMap<QString, ClipTimelineEdits>;

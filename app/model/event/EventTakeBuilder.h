#pragma once
// Takes of an imported event: the clip groups of one take name across their conform variants,
// the donor variant, the camera angles with their labels and the multicam clip per variant.
// Pure functions over the event records.
#include "model/event/EventImportResult.h"

#include <QList>
#include <QString>
#include <optional>

struct EventTakeBuilder {
    // A space-free token such as "24FPS" / "23.976fps" as written, else nothing.
    static std::optional<QString> rateToken(const QString& token);
    // The rate token that marks a name as one conform variant of its take.
    static std::optional<QString> conformVariant(const QString& name);

    static QList<EventTake> buildTakes(const QList<EventClipGroup>& groups, double frameRate);
    static EventTake buildOneTake(const QString& takeName, const QList<const EventClipGroup*>& takeGroups,
                                  double frameRate);
    static bool isDonorRankedBefore(const EventClipGroup& a, const EventClipGroup& b, double frameRate);
    static QString angleLabel(const EventClipInfo& camera, const EventClipGroup& group, int index);
};

#pragma once
// One named set of the five keyword-export options, saved from the export sheet and applied to
// it in one step. Stored form: {"id": "<UUID upper case>", "name", "includeZusatztitel",
// "includeActionCut", "handleStartFrames", "handleEndFrames"} and "markRejectedOutsideActionCut"
// only when the preset has a value for it (presets saved before that option existed have none).
#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

struct ExportPreset {
    QUuid id;
    QString name;
    bool includeZusatztitel = true;
    bool includeActionCut = true;
    qint64 handleStartFrames = 0;
    qint64 handleEndFrames = 0;
    std::optional<bool> markRejectedOutsideActionCut;

    bool operator==(const ExportPreset&) const = default;

    QJsonObject toJson() const;
    // Throws std::runtime_error naming the missing or mistyped key.
    static ExportPreset fromJson(const QJsonValue& value);
};

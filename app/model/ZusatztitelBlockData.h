#pragma once
// One stored additional on-screen title (Zusatztitel) of a clip.
#include <QJsonObject>
#include <QString>
#include <QUuid>

struct ZusatztitelBlockData {
    QUuid id = QUuid::createUuid();
    QString label;
    double startSeconds = 0;
    double endSeconds = 0;

    bool operator==(const ZusatztitelBlockData&) const = default;

    // "id", "label", "startSeconds", "endSeconds": always written, all required.
    QJsonObject toJson() const;
    static ZusatztitelBlockData fromJson(const QJsonValue& value, const QString& path = {});
};

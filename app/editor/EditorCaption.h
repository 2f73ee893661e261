#pragma once
// A caption as the timeline editor shows it: seconds on the clip's own timeline and the number of
// the script line placed on it. In memory only.
#include <QString>
#include <QUuid>
#include <optional>

struct EditorCaption {
    QUuid id;
    QString text;
    double startSeconds = 0;
    double endSeconds = 0;
    std::optional<qint64> assignedKeywordNumber;

    bool operator==(const EditorCaption&) const = default;
};

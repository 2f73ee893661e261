/*
 * Converts the transfer document to and from a JSON object with six required keys. fromJson reads
 * through an ObjectReader that carries a path, so each failure names the key that caused it. A
 * missing or mistyped value, an int out of range or a badly formed date all become
 * JsonDecodingError. The start-number map is written as a JSON object keyed by scene.
 */
#include "sessions/ScriptTransferDocument.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

#include <limits>

// Compares every stored field, the export time and app version included.
bool ScriptTransferDocument::operator==(const ScriptTransferDocument& other) const
{
    return formatVersion == other.formatVersion && exportedAt == other.exportedAt
        && sourceSessionName == other.sourceSessionName && appVersion == other.appVersion
        && lines == other.lines && sceneStartNumbers == other.sceneStartNumbers;
}

QJsonObject ScriptTransferDocument::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("formatVersion"), formatVersion);
    // The date goes through the shared string form, which keeps whole seconds only.
    object.insert(QStringLiteral("exportedAt"), JsonEncoding::dateToString(exportedAt));
    object.insert(QStringLiteral("sourceSessionName"), sourceSessionName);
    object.insert(QStringLiteral("appVersion"), appVersion);
    object.insert(QStringLiteral("lines"), JsonCoding::encodeList(lines));
    QJsonObject starts;
    for (auto it = sceneStartNumbers.begin(); it != sceneStartNumbers.end(); ++it)
        starts.insert(it.key(), it.value());
    object.insert(QStringLiteral("sceneStartNumbers"), starts);
    return object;
}

namespace {

// Narrows a 64-bit reading to int and rejects anything outside int's range with the key's path
// instead of letting it wrap.
int toInt(qint64 value, const QString& path)
{
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, path,
                                QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(value));
    return int(value);
}

}

ScriptTransferDocument ScriptTransferDocument::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader r(value, path);
    ScriptTransferDocument doc;
    // Read as 64-bit first, so an oversized version raises dataCorrupted instead of being
    // truncated.
    doc.formatVersion = toInt(r.int64(QStringLiteral("formatVersion")), r.pathOf(QStringLiteral("formatVersion")));
    const QString exported = r.string(QStringLiteral("exportedAt"));
    const auto date = JsonEncoding::dateFromString(exported);
    // A date string that does not parse is an error, not an absent date.
    if (!date)
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, r.pathOf(QStringLiteral("exportedAt")),
                                QStringLiteral("Expected date string to be ISO8601-formatted."));
    doc.exportedAt = *date;
    doc.sourceSessionName = r.string(QStringLiteral("sourceSessionName"));
    doc.appVersion = r.string(QStringLiteral("appVersion"));
    doc.lines = r.list<DialogueKeyword>(QStringLiteral("lines"));
    const QString startsPath = r.pathOf(QStringLiteral("sceneStartNumbers"));
    // The key must be present and hold an object, and each value must read as a 64-bit integer;
    // errors carry the scene's own path.
    const QJsonObject starts = JsonCoding::readObject(r.require(QStringLiteral("sceneStartNumbers"), "Dictionary"), startsPath);
    for (auto it = starts.begin(); it != starts.end(); ++it) {
        const QString p = JsonCoding::childPath(startsPath, it.key());
        doc.sceneStartNumbers.insert(it.key(), JsonCoding::readInt64(it.value(), p));
    }
    return doc;
}

/*
 * Converts the three session records to and from JSON objects. The anonymous helpers read the
 * following through an ObjectReader, throwing JsonDecodingError with the offending key's path:
 * range-checked ints, string arrays, ISO 8601 dates and optional string-keyed maps. Each fromJson
 * builds its record key by key with these helpers. Each decode() passes the file bytes to
 * JsonCoding::decodeDocument through decodeRecord, which copies any failure message into the
 * caller's string. toJson writes set-like string lists sorted and deduplicated, and it leaves out
 * optional fields that hold no value.
 */
#include "sessions/SessionRecords.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

#include <QJsonArray>
#include <limits>

namespace {

using JsonCoding::ObjectReader;

// Reads the key as a 64-bit integer and narrows it only after a range check. A stored 3000000000,
// which is above the int maximum 2147483647, throws dataCorrupted at the key's path instead of
// wrapping to a negative count.
int readInt(const ObjectReader& reader, const QString& key)
{
    const qint64 value = reader.int64(key);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, reader.pathOf(key),
                                QStringLiteral("Parsed JSON number <%1> does not fit in Int.").arg(value));
    return int(value);
}

// An absent key gives no value. A present key goes through readInt, so a present value out of int
// range still throws rather than counting as missing.
std::optional<int> readOptionalInt(const ObjectReader& reader, const QString& key)
{
    if (!reader.has(key))
        return std::nullopt;
    return readInt(reader, key);
}

// The key must hold an array. Each element is read as a string with its index added to the key's
// path, so a non-string element's error shows where in the array it sits.
QStringList readStringArray(const ObjectReader& reader, const QString& key)
{
    const QJsonArray array = JsonCoding::readArray(reader.require(key, "Array"), reader.pathOf(key));
    QStringList result;
    for (qsizetype i = 0; i < array.size(); ++i)
        result.append(JsonCoding::readString(array.at(i), JsonCoding::indexPath(reader.pathOf(key), i)));
    return result;
}

// dateFromString returns no value for text it cannot parse. That case becomes a dataCorrupted
// error at the key's path, so no invalid QDateTime ever reaches the record.
QDateTime readDate(const ObjectReader& reader, const QString& key)
{
    const QString text = reader.string(key);
    const auto date = JsonEncoding::dateFromString(text);
    if (!date)
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, reader.pathOf(key),
                                QStringLiteral("Expected date string to be ISO8601-formatted."));
    return *date;
}

// An absent key gives no map. A present key must hold an object, and each member's value is read
// by the given function with the member name added to the path. A present but empty object gives
// an empty map, not nullopt.
template <typename T, typename Read>
std::optional<QMap<QString, T>> readOptionalMap(const ObjectReader& reader, const QString& key, Read read)
{
    if (!reader.has(key))
        return std::nullopt;
    const QJsonObject object = JsonCoding::readObject(reader.object().value(key), reader.pathOf(key));
    QMap<QString, T> result;
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key(), read(it.value(), JsonCoding::childPath(reader.pathOf(key), it.key())));
    return result;
}

// Shared body of the three decode() functions. The error text is written only when decoding failed
// and the caller passed a pointer, so passing nullptr just drops the message.
template <typename Record>
std::optional<Record> decodeRecord(const QByteArray& bytes, QString* error)
{
    JsonCoding::DecodeResult<Record> result = JsonCoding::decodeDocument<Record>(bytes);
    if (!result.ok() && error)
        *error = result.error;
    return result.value;
}

QJsonArray toArray(const QStringList& list)
{
    QJsonArray array;
    for (const QString& text : list)
        array.append(text);
    return array;
}

// Sorting before removing duplicates gives one stored order for each set. For example, ["B", "A",
// "B"] becomes ["A", "B"], so equal sets write identical JSON.
QStringList sortedUnique(QStringList list)
{
    list.sort();
    list.removeDuplicates();
    return list;
}

} // namespace

// ---------------------------------------------------------------- SessionInfo

QJsonObject SessionInfo::toJson() const
{
    QJsonObject object;
    // isReadable is never written; fromJson leaves it at its default of true.
    object.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("created"), JsonEncoding::dateToString(created));
    object.insert(QStringLiteral("modified"), JsonEncoding::dateToString(modified));
    object.insert(QStringLiteral("clipCount"), clipCount);
    object.insert(QStringLiteral("keywordCount"), keywordCount);
    return object;
}

SessionInfo SessionInfo::fromJson(const QJsonValue& value, const QString& path)
{
    const ObjectReader reader(value, path);
    SessionInfo info;
    // All six stored keys are required, and the first one that is missing or has the wrong type
    // throws, so no partial SessionInfo is returned.
    info.id = reader.uuid(QStringLiteral("id"));
    info.name = reader.string(QStringLiteral("name"));
    info.created = readDate(reader, QStringLiteral("created"));
    info.modified = readDate(reader, QStringLiteral("modified"));
    info.clipCount = readInt(reader, QStringLiteral("clipCount"));
    info.keywordCount = readInt(reader, QStringLiteral("keywordCount"));
    return info;
}

std::optional<SessionInfo> SessionInfo::decode(const QByteArray& bytes, QString* error)
{
    return decodeRecord<SessionInfo>(bytes, error);
}

// isReadable takes part in the comparison even though it is not stored. A readable entry and an
// unreadable one with the same six stored values are therefore unequal.
bool SessionInfo::operator==(const SessionInfo& other) const
{
    return id == other.id && name == other.name && created == other.created
        && modified == other.modified && clipCount == other.clipCount
        && keywordCount == other.keywordCount && isReadable == other.isReadable;
}

// ------------------------------------------------------------ SessionSettings

QJsonObject SessionSettings::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("similarityThreshold"), similarityThreshold);
    object.insert(QStringLiteral("keywordHandleStartFrames"), keywordHandleStartFrames);
    object.insert(QStringLiteral("keywordHandleEndFrames"), keywordHandleEndFrames);
    JsonCoding::insertOptional(object, QStringLiteral("selectedSceneNumber"), selectedSceneNumber);
    // selectedScenes and completedClipGroups are written as sorted sets, while availableScenes
    // keeps its order. fromJson reads all three back as stored, without sorting.
    object.insert(QStringLiteral("selectedScenes"), toArray(sortedUnique(selectedScenes)));
    object.insert(QStringLiteral("autoSequenceGenerated"), autoSequenceGenerated);
    object.insert(QStringLiteral("eventClipCount"), eventClipCount);
    object.insert(QStringLiteral("transcriptionLanguage"), transcriptionLanguage);
    object.insert(QStringLiteral("availableScenes"), toArray(availableScenes));
    object.insert(QStringLiteral("completedClipGroups"), toArray(sortedUnique(completedClipGroups)));
    JsonCoding::insertOptional(object, QStringLiteral("currentPhase"), currentPhase);
    JsonCoding::insertOptional(object, QStringLiteral("highestCompletedPhase"), highestCompletedPhase);
    // speakerRoles is written only when it holds a map. A present but empty map still writes an
    // empty object, which reads back as an empty map.
    if (speakerRoles) {
        QJsonObject roles;
        for (auto it = speakerRoles->begin(); it != speakerRoles->end(); ++it)
            roles.insert(it.key(), it.value());
        object.insert(QStringLiteral("speakerRoles"), roles);
    }
    JsonCoding::insertOptional(object, QStringLiteral("originatingLibraryPath"), originatingLibraryPath);
    JsonCoding::insertOptional(object, QStringLiteral("mergedAutosequenceXML"), mergedAutosequenceXML);
    JsonCoding::insertOptional(object, QStringLiteral("captionsXMLContent"), captionsXMLContent);
    JsonCoding::insertOptional(object, QStringLiteral("captionsEmbeddedInAutoSequence"), captionsEmbeddedInAutoSequence);
    JsonCoding::insertOptional(object, QStringLiteral("useAlternativeCommas"), useAlternativeCommas);
    JsonCoding::insertOptional(object, QStringLiteral("enforceSceneMatching"), enforceSceneMatching);
    if (sceneStartNumbers) {
        QJsonObject starts;
        for (auto it = sceneStartNumbers->begin(); it != sceneStartNumbers->end(); ++it)
            starts.insert(it.key(), it.value());
        object.insert(QStringLiteral("sceneStartNumbers"), starts);
    }
    JsonCoding::insertOptional(object, QStringLiteral("isEventDirectMode"), isEventDirectMode);
    JsonCoding::insertOptional(object, QStringLiteral("eventDirectCaptionGeometryVersion"), eventDirectCaptionGeometryVersion);
    return object;
}

SessionSettings SessionSettings::fromJson(const QJsonValue& value, const QString& path)
{
    const ObjectReader r(value, path);
    SessionSettings s;
    // Required keys use the throwing reader calls, so a missing or mistyped key fails the whole
    // record. The header's member defaults never fill a gap in a decoded file.
    s.similarityThreshold = r.number(QStringLiteral("similarityThreshold"));
    s.keywordHandleStartFrames = readInt(r, QStringLiteral("keywordHandleStartFrames"));
    s.keywordHandleEndFrames = readInt(r, QStringLiteral("keywordHandleEndFrames"));
    s.selectedSceneNumber = r.optionalString(QStringLiteral("selectedSceneNumber"));
    s.selectedScenes = readStringArray(r, QStringLiteral("selectedScenes"));
    s.autoSequenceGenerated = r.boolean(QStringLiteral("autoSequenceGenerated"));
    s.eventClipCount = readInt(r, QStringLiteral("eventClipCount"));
    s.transcriptionLanguage = r.string(QStringLiteral("transcriptionLanguage"));
    s.availableScenes = readStringArray(r, QStringLiteral("availableScenes"));
    s.completedClipGroups = readStringArray(r, QStringLiteral("completedClipGroups"));
    s.currentPhase = readOptionalInt(r, QStringLiteral("currentPhase"));
    s.highestCompletedPhase = readOptionalInt(r, QStringLiteral("highestCompletedPhase"));
    // The reader function also receives the member's path, so its errors name the role key.
    s.speakerRoles = readOptionalMap<QString>(r, QStringLiteral("speakerRoles"), JsonCoding::readString);
    s.originatingLibraryPath = r.optionalString(QStringLiteral("originatingLibraryPath"));
    s.mergedAutosequenceXML = r.optionalString(QStringLiteral("mergedAutosequenceXML"));
    s.captionsXMLContent = r.optionalString(QStringLiteral("captionsXMLContent"));
    s.captionsEmbeddedInAutoSequence = r.optionalBoolean(QStringLiteral("captionsEmbeddedInAutoSequence"));
    s.useAlternativeCommas = r.optionalBoolean(QStringLiteral("useAlternativeCommas"));
    s.enforceSceneMatching = r.optionalBoolean(QStringLiteral("enforceSceneMatching"));
    // Start numbers are read as 64-bit integers without the int range check that the optional ints
    // get.
    s.sceneStartNumbers = readOptionalMap<qint64>(r, QStringLiteral("sceneStartNumbers"), JsonCoding::readInt64);
    s.isEventDirectMode = r.optionalBoolean(QStringLiteral("isEventDirectMode"));
    s.eventDirectCaptionGeometryVersion = readOptionalInt(r, QStringLiteral("eventDirectCaptionGeometryVersion"));
    return s;
}

std::optional<SessionSettings> SessionSettings::decode(const QByteArray& bytes, QString* error)
{
    return decodeRecord<SessionSettings>(bytes, error);
}

// --------------------------------------------------------------- SessionPaths

QJsonObject SessionPaths::toJson() const
{
    QJsonObject object;
    JsonCoding::insertOptional(object, QStringLiteral("videoPath"), videoPath);
    JsonCoding::insertOptional(object, QStringLiteral("audioPath"), audioPath);
    JsonCoding::insertOptional(object, QStringLiteral("scriptPDFPath"), scriptPDFPath);
    JsonCoding::insertOptional(object, QStringLiteral("fcpxmlPath"), fcpxmlPath);
    // The bookmark bytes are stored as Base64 text. That text uses only ASCII characters, so the
    // Latin-1 conversion loses nothing.
    if (audioBookmarkData)
        object.insert(QStringLiteral("audioBookmarkData"), QString::fromLatin1(audioBookmarkData->toBase64()));
    return object;
}

SessionPaths SessionPaths::fromJson(const QJsonValue& value, const QString& path)
{
    const ObjectReader r(value, path);
    SessionPaths paths;
    paths.videoPath = r.optionalString(QStringLiteral("videoPath"));
    paths.audioPath = r.optionalString(QStringLiteral("audioPath"));
    paths.scriptPDFPath = r.optionalString(QStringLiteral("scriptPDFPath"));
    paths.fcpxmlPath = r.optionalString(QStringLiteral("fcpxmlPath"));
    // Decoding aborts on any invalid Base64 character instead of skipping it. Damaged bookmark
    // text therefore throws at "audioBookmarkData" rather than yielding partial bytes.
    if (const auto bookmark = r.optionalString(QStringLiteral("audioBookmarkData"))) {
        const auto decoded = QByteArray::fromBase64Encoding(bookmark->toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, r.pathOf(QStringLiteral("audioBookmarkData")),
                                    QStringLiteral("Encountered Data is not valid Base64."));
        paths.audioBookmarkData = decoded.decoded;
    }
    return paths;
}

std::optional<SessionPaths> SessionPaths::decode(const QByteArray& bytes, QString* error)
{
    return decodeRecord<SessionPaths>(bytes, error);
}

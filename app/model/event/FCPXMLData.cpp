/*
 * Maps marker types to their stored text and converts markers, clips and the sequence record to
 * JSON objects and back. fromRawValue finds a type by comparing each case's rawValue, so a new
 * MarkerType needs both a switch case and an allCases entry to be readable. Clips nest markers,
 * and the record nests clips and captions, through encodeList and reader.list.
 */
#include "model/event/FCPXMLData.h"

#include "core/JsonEncoding.h"
#include "model/JsonCoding.h"

namespace MarkerTypeRaw {

QString rawValue(MarkerType type)
{
    switch (type) {
    case MarkerType::standard: return QStringLiteral("Standard");
    case MarkerType::todo: return QStringLiteral("To Do");
    case MarkerType::chapter: return QStringLiteral("Chapter");
    }
    // Reached only for a value outside the three enumerators; the empty text matches no case in
    // fromRawValue.
    return {};
}

std::optional<MarkerType> fromRawValue(const QString& text)
{
    // The match is exact and case-sensitive, so "to do" gives nothing.
    for (MarkerType t : allCases()) {
        if (rawValue(t) == text)
            return t;
    }
    return std::nullopt;
}

const QList<MarkerType>& allCases()
{
    // Built once, on the first call, in declaration order.
    static const QList<MarkerType> cases = {MarkerType::standard, MarkerType::todo, MarkerType::chapter};
    return cases;
}

}

QJsonObject FCPMarker::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("note"), note);
    o.insert(QStringLiteral("time"), time);
    o.insert(QStringLiteral("markerType"), MarkerTypeRaw::rawValue(markerType));
    return o;
}

FCPMarker FCPMarker::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    FCPMarker m;
    m.id = r.uuid(QStringLiteral("id"));
    m.name = r.string(QStringLiteral("name"));
    m.note = r.string(QStringLiteral("note"));
    m.time = r.int64(QStringLiteral("time"));
    m.markerType = r.rawEnum<MarkerType>(QStringLiteral("markerType"), MarkerTypeRaw::fromRawValue, "MarkerType");
    return m;
}

QJsonObject FCPClip::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("startTime"), startTime);
    o.insert(QStringLiteral("duration"), duration);
    o.insert(QStringLiteral("keywords"), QJsonArray::fromStringList(keywords));
    o.insert(QStringLiteral("markers"), JsonCoding::encodeList(markers));
    return o;
}

FCPClip FCPClip::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    FCPClip c;
    c.id = r.uuid(QStringLiteral("id"));
    c.name = r.string(QStringLiteral("name"));
    c.startTime = r.int64(QStringLiteral("startTime"));
    c.duration = r.int64(QStringLiteral("duration"));
    // The keywords path is computed once and reused for each element's index path; every element
    // must be a string.
    const QString keywordsPath = r.pathOf(QStringLiteral("keywords"));
    const QJsonArray keywords = JsonCoding::readArray(r.require(QStringLiteral("keywords"), "an array"), keywordsPath);
    for (qsizetype i = 0; i < keywords.size(); ++i)
        c.keywords.append(JsonCoding::readString(keywords.at(i), JsonCoding::indexPath(keywordsPath, i)));
    c.markers = r.list<FCPMarker>(QStringLiteral("markers"));
    return c;
}

QJsonObject FCPXMLData::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("projectName"), projectName);
    o.insert(QStringLiteral("clips"), JsonCoding::encodeList(clips));
    o.insert(QStringLiteral("captions"), JsonCoding::encodeList(captions));
    o.insert(QStringLiteral("frameRate"), frameRate);
    o.insert(QStringLiteral("startTimecode"), startTimecode);
    return o;
}

FCPXMLData FCPXMLData::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    FCPXMLData d;
    d.projectName = r.string(QStringLiteral("projectName"));
    d.clips = r.list<FCPClip>(QStringLiteral("clips"));
    d.captions = r.list<Caption>(QStringLiteral("captions"));
    // frameRate round-trips as a JSON number, so a fractional rate such as 23.976 is kept.
    d.frameRate = r.number(QStringLiteral("frameRate"));
    d.startTimecode = r.string(QStringLiteral("startTimecode"));
    return d;
}

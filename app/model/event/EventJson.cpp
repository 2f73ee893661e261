/*
 * Converts exact times and URLs between their model types and JSON string values for the event
 * records. Each kind has a writer, a reader of a bare value at a path, and two readers for an
 * object key. The required key reader and the optional one both pass the value to the bare reader
 * together with the key's path, so a decoding error names that key.
 */
#include "model/event/EventJson.h"

namespace EventJson {

QJsonValue timeValue(const ExactTime& time)
{
    return time.toString();
}

ExactTime readTime(const QJsonValue& value, const QString& path)
{
    const QString text = JsonCoding::readString(value, path);
    // A string that ExactTime::parse rejects becomes a dataCorrupted error at the given path, not
    // a default time.
    if (auto parsed = ExactTime::parse(QStringView(text)))
        return *parsed;
    throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, path, ExactTime::invalidFormatMessage());
}

ExactTime time(const JsonCoding::ObjectReader& reader, const QString& key)
{
    return readTime(reader.require(key, "String"), reader.pathOf(key));
}

std::optional<ExactTime> optionalTime(const JsonCoding::ObjectReader& reader, const QString& key)
{
    // Only a missing key yields nullopt; a key that is present still goes through readTime, so a
    // malformed value throws instead of counting as absent.
    if (!reader.has(key))
        return std::nullopt;
    return readTime(reader.object().value(key), reader.pathOf(key));
}

QJsonValue urlValue(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

QUrl readUrl(const QJsonValue& value, const QString& path)
{
    const QString text = JsonCoding::readString(value, path);
    const QUrl url(text, QUrl::StrictMode);
    // Both an empty string and a string that fails strict-mode parsing end in the same
    // dataCorrupted error.
    if (text.isEmpty() || !url.isValid())
        throw JsonDecodingError(JsonDecodingError::Kind::dataCorrupted, path,
                                QStringLiteral("Invalid URL string."));
    return url;
}

QUrl url(const JsonCoding::ObjectReader& reader, const QString& key)
{
    return readUrl(reader.require(key, "String"), reader.pathOf(key));
}

std::optional<QUrl> optionalUrl(const JsonCoding::ObjectReader& reader, const QString& key)
{
    if (!reader.has(key))
        return std::nullopt;
    return readUrl(reader.object().value(key), reader.pathOf(key));
}

}

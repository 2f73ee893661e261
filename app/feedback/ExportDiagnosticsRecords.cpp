#include "feedback/ExportDiagnosticsRecords.h"

#include <QJsonArray>
#include <cmath>

namespace {
// Typed reads of required and optional keys; any failure marks the reader failed.
class Reader {
public:
    explicit Reader(const QJsonObject& object) : m_object(object) { }
    bool ok() const { return m_ok; }

    QString text(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        m_ok = m_ok && value.isString();
        return value.toString();
    }
    std::optional<QString> optionalText(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            return std::nullopt;
        m_ok = m_ok && value.isString();
        return value.toString();
    }
    qint64 integer(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        const double number = value.toDouble();
        m_ok = m_ok && value.isDouble() && std::trunc(number) == number;
        return static_cast<qint64>(number);
    }
    double number(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        m_ok = m_ok && value.isDouble();
        return value.toDouble();
    }
    bool boolean(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        m_ok = m_ok && value.isBool();
        return value.toBool();
    }
    template <typename T>
    QList<T> list(const QString& key)
    {
        const QJsonValue value = m_object.value(key);
        QList<T> items;
        m_ok = m_ok && value.isArray();
        for (const QJsonValue& element : value.toArray()) {
            const auto item = T::fromJson(element.toObject());
            m_ok = m_ok && element.isObject() && item.has_value();
            if (item)
                items.append(*item);
        }
        return items;
    }

private:
    const QJsonObject& m_object;
    bool m_ok = true;
};

template <typename T>
std::optional<T> finished(const Reader& reader, T value)
{
    return reader.ok() ? std::optional<T>(std::move(value)) : std::nullopt;
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

template <typename T>
QJsonArray array(const QList<T>& items)
{
    QJsonArray result;
    for (const T& item : items)
        result.append(item.toJson());
    return result;
}
}

QJsonObject ExportDiagnosticsManifest::toJson() const
{
    QJsonObject object {
        { QStringLiteral("timestamp"), timestamp },
        { QStringLiteral("trigger"), trigger },
        { QStringLiteral("appVersion"), appVersion },
        { QStringLiteral("keywordCount"), keywordCount },
        { QStringLiteral("clipCount"), clipCount },
        { QStringLiteral("includeZusatztitel"), includeZusatztitel },
        { QStringLiteral("includeActionCut"), includeActionCut },
        { QStringLiteral("markRejectedOutsideActionCut"), markRejectedOutsideActionCut },
        { QStringLiteral("handleStartFrames"), handleStartFrames },
        { QStringLiteral("handleEndFrames"), handleEndFrames },
        { QStringLiteral("frameRate"), frameRate },
    };
    insertOptional(object, QStringLiteral("exportScope"), exportScope);
    return object;
}

std::optional<ExportDiagnosticsManifest> ExportDiagnosticsManifest::fromJson(const QJsonObject& object)
{
    Reader r(object);
    ExportDiagnosticsManifest m;
    m.timestamp = r.text(QStringLiteral("timestamp"));
    m.trigger = r.text(QStringLiteral("trigger"));
    m.appVersion = r.text(QStringLiteral("appVersion"));
    m.keywordCount = r.integer(QStringLiteral("keywordCount"));
    m.clipCount = r.integer(QStringLiteral("clipCount"));
    m.includeZusatztitel = r.boolean(QStringLiteral("includeZusatztitel"));
    m.includeActionCut = r.boolean(QStringLiteral("includeActionCut"));
    m.markRejectedOutsideActionCut = r.boolean(QStringLiteral("markRejectedOutsideActionCut"));
    m.handleStartFrames = r.integer(QStringLiteral("handleStartFrames"));
    m.handleEndFrames = r.integer(QStringLiteral("handleEndFrames"));
    m.frameRate = r.number(QStringLiteral("frameRate"));
    m.exportScope = r.optionalText(QStringLiteral("exportScope"));
    return finished(r, m);
}

BaselineScriptKeywordSnapshot BaselineScriptKeywordSnapshot::of(const DialogueKeyword& line)
{
    return { line.number, line.suffix, line.character, line.dialogue, line.sceneNumber };
}

QJsonObject BaselineScriptKeywordSnapshot::toJson() const
{
    QJsonObject object {
        { QStringLiteral("number"), number },
        { QStringLiteral("suffix"), suffix },
        { QStringLiteral("character"), character },
        { QStringLiteral("dialogue"), dialogue },
    };
    insertOptional(object, QStringLiteral("sceneNumber"), sceneNumber);
    return object;
}

std::optional<BaselineScriptKeywordSnapshot> BaselineScriptKeywordSnapshot::fromJson(const QJsonObject& object)
{
    Reader r(object);
    BaselineScriptKeywordSnapshot s;
    s.number = r.integer(QStringLiteral("number"));
    s.suffix = r.text(QStringLiteral("suffix"));
    s.character = r.text(QStringLiteral("character"));
    s.dialogue = r.text(QStringLiteral("dialogue"));
    s.sceneNumber = r.optionalText(QStringLiteral("sceneNumber"));
    return finished(r, s);
}

QJsonObject ExportDiagnosticsScriptBaseline::toJson() const
{
    return QJsonObject {
        { QStringLiteral("timestamp"), timestamp },
        { QStringLiteral("appVersion"), appVersion },
        { QStringLiteral("keywordCount"), keywordCount },
        { QStringLiteral("keywords"), array(keywords) },
    };
}

std::optional<ExportDiagnosticsScriptBaseline> ExportDiagnosticsScriptBaseline::fromJson(const QJsonObject& object)
{
    Reader r(object);
    ExportDiagnosticsScriptBaseline b;
    b.timestamp = r.text(QStringLiteral("timestamp"));
    b.appVersion = r.text(QStringLiteral("appVersion"));
    b.keywordCount = r.integer(QStringLiteral("keywordCount"));
    b.keywords = r.list<BaselineScriptKeywordSnapshot>(QStringLiteral("keywords"));
    return finished(r, b);
}

BaselineMatchSnapshot BaselineMatchSnapshot::of(const MatchResult& result, const QHash<QUuid, DialogueKeyword>& store)
{
    BaselineMatchSnapshot s;
    const auto line = store.constFind(result.keywordId);
    if (line != store.constEnd()) {
        s.keywordNumber = line->number;
        s.keywordSuffix = line->suffix;
    }
    s.matchStatus = MatchStatusRaw::rawValue(result.matchStatus);
    s.bestSimilarity = result.bestSimilarity;
    if (!result.matches.isEmpty())
        s.matchedCaptionText = result.matches.first().caption.text;
    s.note = result.note;
    return s;
}

QJsonObject BaselineMatchSnapshot::toJson() const
{
    QJsonObject object {
        { QStringLiteral("keywordNumber"), keywordNumber },
        { QStringLiteral("keywordSuffix"), keywordSuffix },
        { QStringLiteral("matchStatus"), matchStatus },
        { QStringLiteral("bestSimilarity"), bestSimilarity },
    };
    insertOptional(object, QStringLiteral("matchedCaptionText"), matchedCaptionText);
    insertOptional(object, QStringLiteral("note"), note);
    return object;
}

std::optional<BaselineMatchSnapshot> BaselineMatchSnapshot::fromJson(const QJsonObject& object)
{
    Reader r(object);
    BaselineMatchSnapshot s;
    s.keywordNumber = r.integer(QStringLiteral("keywordNumber"));
    s.keywordSuffix = r.text(QStringLiteral("keywordSuffix"));
    s.matchStatus = r.text(QStringLiteral("matchStatus"));
    s.bestSimilarity = r.number(QStringLiteral("bestSimilarity"));
    s.matchedCaptionText = r.optionalText(QStringLiteral("matchedCaptionText"));
    s.note = r.optionalText(QStringLiteral("note"));
    return finished(r, s);
}

ExportDiagnosticsMatchBaseline ExportDiagnosticsMatchBaseline::of(const QList<MatchResult>& results,
                                                                  const QHash<QUuid, DialogueKeyword>& store,
                                                                  const QString& timestamp, const QString& appVersion)
{
    ExportDiagnosticsMatchBaseline b;
    b.timestamp = timestamp;
    b.appVersion = appVersion;
    for (const MatchResult& result : results) {
        b.matches.append(BaselineMatchSnapshot::of(result, store));
        switch (result.matchStatus) {
        case MatchStatus::exactMatch: ++b.exactMatchCount; break;
        case MatchStatus::closeMatch: ++b.closeMatchCount; break;
        case MatchStatus::minorDifference: ++b.minorDifferenceCount; break;
        case MatchStatus::majorDifference: ++b.majorDifferenceCount; break;
        case MatchStatus::noMatch: ++b.noMatchCount; break;
        case MatchStatus::nonDialogue: ++b.nonDialogueCount; break;
        case MatchStatus::llmFilled: ++b.llmFilledCount; break;
        }
    }
    return b;
}

QJsonObject ExportDiagnosticsMatchBaseline::toJson() const
{
    return QJsonObject {
        { QStringLiteral("timestamp"), timestamp },
        { QStringLiteral("appVersion"), appVersion },
        { QStringLiteral("exactMatchCount"), exactMatchCount },
        { QStringLiteral("closeMatchCount"), closeMatchCount },
        { QStringLiteral("minorDifferenceCount"), minorDifferenceCount },
        { QStringLiteral("majorDifferenceCount"), majorDifferenceCount },
        { QStringLiteral("noMatchCount"), noMatchCount },
        { QStringLiteral("nonDialogueCount"), nonDialogueCount },
        { QStringLiteral("llmFilledCount"), llmFilledCount },
        { QStringLiteral("matches"), array(matches) },
    };
}

std::optional<ExportDiagnosticsMatchBaseline> ExportDiagnosticsMatchBaseline::fromJson(const QJsonObject& object)
{
    Reader r(object);
    ExportDiagnosticsMatchBaseline b;
    b.timestamp = r.text(QStringLiteral("timestamp"));
    b.appVersion = r.text(QStringLiteral("appVersion"));
    b.exactMatchCount = r.integer(QStringLiteral("exactMatchCount"));
    b.closeMatchCount = r.integer(QStringLiteral("closeMatchCount"));
    b.minorDifferenceCount = r.integer(QStringLiteral("minorDifferenceCount"));
    b.majorDifferenceCount = r.integer(QStringLiteral("majorDifferenceCount"));
    b.noMatchCount = r.integer(QStringLiteral("noMatchCount"));
    b.nonDialogueCount = r.integer(QStringLiteral("nonDialogueCount"));
    b.llmFilledCount = r.integer(QStringLiteral("llmFilledCount"));
    b.matches = r.list<BaselineMatchSnapshot>(QStringLiteral("matches"));
    return finished(r, b);
}

/*
 * Converts the diagnostics records to and from JSON: the export manifest, and the script and match
 * baselines with their per-line snapshots. Each toJson writes the keys that its fromJson reads
 * back through a JsonCoding::ObjectReader. Optional fields go through insertOptional and
 * optionalString, and lists through encodeList and list<T>. The of factories build snapshots from
 * live keywords and match results, so a baseline records the results as they stand when it is
 * taken.
 */
#include "feedback/ExportDiagnosticsRecords.h"

#include "model/JsonCoding.h"

using JsonCoding::insertOptional;

QJsonObject ExportDiagnosticsManifest::toJson() const
{
    // The keys here and in fromJson must stay identical; a key renamed on one side only would no
    // longer match the other.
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
    // exportScope is the one optional field, so it is added through insertOptional instead of the
    // fixed initializer list.
    insertOptional(object, QStringLiteral("exportScope"), exportScope);
    return object;
}

ExportDiagnosticsManifest ExportDiagnosticsManifest::fromJson(const QJsonValue& value, const QString& path)
{
    // keywordCount, clipCount and the two handle frame counts are read with int64, and frameRate
    // with number, matching what toJson writes.
    const JsonCoding::ObjectReader r(value, path);
    ExportDiagnosticsManifest m;
    m.timestamp = r.string(QStringLiteral("timestamp"));
    m.trigger = r.string(QStringLiteral("trigger"));
    m.appVersion = r.string(QStringLiteral("appVersion"));
    m.keywordCount = r.int64(QStringLiteral("keywordCount"));
    m.clipCount = r.int64(QStringLiteral("clipCount"));
    m.includeZusatztitel = r.boolean(QStringLiteral("includeZusatztitel"));
    m.includeActionCut = r.boolean(QStringLiteral("includeActionCut"));
    m.markRejectedOutsideActionCut = r.boolean(QStringLiteral("markRejectedOutsideActionCut"));
    m.handleStartFrames = r.int64(QStringLiteral("handleStartFrames"));
    m.handleEndFrames = r.int64(QStringLiteral("handleEndFrames"));
    m.frameRate = r.number(QStringLiteral("frameRate"));
    m.exportScope = r.optionalString(QStringLiteral("exportScope"));
    return m;
}

BaselineScriptKeywordSnapshot BaselineScriptKeywordSnapshot::of(const DialogueKeyword& line)
{
    // Brace initialization fills the fields in declaration order, so this list must follow the
    // order of the struct's members.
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
    // sceneNumber is optional and is stored through insertOptional, unlike the four fixed keys
    // above.
    insertOptional(object, QStringLiteral("sceneNumber"), sceneNumber);
    return object;
}

BaselineScriptKeywordSnapshot BaselineScriptKeywordSnapshot::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader r(value, path);
    BaselineScriptKeywordSnapshot s;
    s.number = r.int64(QStringLiteral("number"));
    s.suffix = r.string(QStringLiteral("suffix"));
    s.character = r.string(QStringLiteral("character"));
    s.dialogue = r.string(QStringLiteral("dialogue"));
    s.sceneNumber = r.optionalString(QStringLiteral("sceneNumber"));
    return s;
}

QJsonObject ExportDiagnosticsScriptBaseline::toJson() const
{
    // keywordCount is stored as its own field beside the keyword list; it is not computed from the
    // list here.
    return QJsonObject {
        { QStringLiteral("timestamp"), timestamp },
        { QStringLiteral("appVersion"), appVersion },
        { QStringLiteral("keywordCount"), keywordCount },
        { QStringLiteral("keywords"), JsonCoding::encodeList(keywords) },
    };
}

ExportDiagnosticsScriptBaseline ExportDiagnosticsScriptBaseline::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader r(value, path);
    ExportDiagnosticsScriptBaseline b;
    b.timestamp = r.string(QStringLiteral("timestamp"));
    b.appVersion = r.string(QStringLiteral("appVersion"));
    b.keywordCount = r.int64(QStringLiteral("keywordCount"));
    b.keywords = r.list<BaselineScriptKeywordSnapshot>(QStringLiteral("keywords"));
    return b;
}

BaselineMatchSnapshot BaselineMatchSnapshot::of(const MatchResult& result, const QHash<QUuid, DialogueKeyword>& store)
{
    BaselineMatchSnapshot s;
    const auto line = store.constFind(result.keywordId);
    // When the result's keyword is not in the store, the number and suffix keep the snapshot's
    // initial values while the other fields are still filled.
    if (line != store.constEnd()) {
        s.keywordNumber = line->number;
        s.keywordSuffix = line->suffix;
    }
    // The status is stored as its raw text from MatchStatusRaw, which fromJson reads back as a
    // plain string rather than as an enumerator.
    s.matchStatus = MatchStatusRaw::rawValue(result.matchStatus);
    s.bestSimilarity = result.bestSimilarity;
    // Only the first match's caption text is kept; with no matches the text stays unset.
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
    // Both texts are optional and go through insertOptional.
    insertOptional(object, QStringLiteral("matchedCaptionText"), matchedCaptionText);
    insertOptional(object, QStringLiteral("note"), note);
    return object;
}

BaselineMatchSnapshot BaselineMatchSnapshot::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader r(value, path);
    BaselineMatchSnapshot s;
    s.keywordNumber = r.int64(QStringLiteral("keywordNumber"));
    s.keywordSuffix = r.string(QStringLiteral("keywordSuffix"));
    s.matchStatus = r.string(QStringLiteral("matchStatus"));
    s.bestSimilarity = r.number(QStringLiteral("bestSimilarity"));
    s.matchedCaptionText = r.optionalString(QStringLiteral("matchedCaptionText"));
    s.note = r.optionalString(QStringLiteral("note"));
    return s;
}

ExportDiagnosticsMatchBaseline ExportDiagnosticsMatchBaseline::of(const QList<MatchResult>& results,
                                                                  const QHash<QUuid, DialogueKeyword>& store,
                                                                  const QString& timestamp, const QString& appVersion)
{
    ExportDiagnosticsMatchBaseline b;
    // timestamp and appVersion come from the caller and are not taken here.
    b.timestamp = timestamp;
    b.appVersion = appVersion;
    // Each result appends one snapshot, and the switch raises the counter of its status among the
    // seven listed, so counts and list are built in the same pass. Example: the statuses exact,
    // exact, noMatch add 2 to exactMatchCount and 1 to noMatchCount.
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
    // The seven counters are written as separate keys beside the snapshot list.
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
        { QStringLiteral("matches"), JsonCoding::encodeList(matches) },
    };
}

ExportDiagnosticsMatchBaseline ExportDiagnosticsMatchBaseline::fromJson(const QJsonValue& value, const QString& path)
{
    const JsonCoding::ObjectReader r(value, path);
    ExportDiagnosticsMatchBaseline b;
    b.timestamp = r.string(QStringLiteral("timestamp"));
    b.appVersion = r.string(QStringLiteral("appVersion"));
    // The counters are read back from their stored keys and not recounted from the matches, so
    // they keep whatever the file holds.
    b.exactMatchCount = r.int64(QStringLiteral("exactMatchCount"));
    b.closeMatchCount = r.int64(QStringLiteral("closeMatchCount"));
    b.minorDifferenceCount = r.int64(QStringLiteral("minorDifferenceCount"));
    b.majorDifferenceCount = r.int64(QStringLiteral("majorDifferenceCount"));
    b.noMatchCount = r.int64(QStringLiteral("noMatchCount"));
    b.nonDialogueCount = r.int64(QStringLiteral("nonDialogueCount"));
    b.llmFilledCount = r.int64(QStringLiteral("llmFilledCount"));
    b.matches = r.list<BaselineMatchSnapshot>(QStringLiteral("matches"));
    return b;
}

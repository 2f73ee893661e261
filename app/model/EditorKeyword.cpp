/*
 * Maps confidence levels to raw text and display colours, builds keyword blocks, looks up the
 * script line a block places, and converts blocks to and from JSON. Decoding is lenient where
 * stored forms differ. Confidence and the two flags have defaults. The line's id comes from
 * "keywordId", else from an embedded legacy "keyword" object, else from a freshly made id. A block
 * whose line cannot be resolved therefore still loads instead of failing the whole list.
 */
#include "model/EditorKeyword.h"

#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "model/AppState.h"
#include "model/JsonCoding.h"

namespace ConfidenceLevels {

QString rawValue(ConfidenceLevel level)
{
    switch (level) {
    case ConfidenceLevel::high: return QStringLiteral("high");
    case ConfidenceLevel::medium: return QStringLiteral("medium");
    case ConfidenceLevel::low: return QStringLiteral("low");
    case ConfidenceLevel::none: return QStringLiteral("none");
    }
    return {};
}

std::optional<ConfidenceLevel> fromRawValue(const QString& text)
{
    // Linear scan over the four raw values with exact comparison, so "High" answers nullopt.
    for (ConfidenceLevel l : allCases()) {
        if (rawValue(l) == text)
            return l;
    }
    return std::nullopt;
}

const QList<ConfidenceLevel>& allCases()
{
    // Function-local static, built once on the first call and shared after that.
    static const QList<ConfidenceLevel> cases = {ConfidenceLevel::high, ConfidenceLevel::medium, ConfidenceLevel::low,
                                                 ConfidenceLevel::none};
    return cases;
}

QColor color(ConfidenceLevel level)
{
    switch (level) {
    case ConfidenceLevel::high: return QColor(48, 209, 88);
    case ConfidenceLevel::medium: return QColor(255, 214, 10);
    case ConfidenceLevel::low: return QColor(255, 69, 58);
    case ConfidenceLevel::none: break;
    }
    // none, and any value outside the enumerators, falls through to the grey.
    return QColor(142, 142, 147);
}

}

EditorKeyword::EditorKeyword(QUuid keywordId, double startSeconds, double endSeconds, ConfidenceLevel confidence,
                             bool isUserCorrected, bool filledGapFromSuccessor)
    : keywordId(keywordId)
    , startSeconds(startSeconds)
    , endSeconds(endSeconds)
    , confidence(confidence)
    , isUserCorrected(isUserCorrected)
    , filledGapFromSuccessor(filledGapFromSuccessor)
{
}

// Only the line's id is kept; the block holds no copy of the line itself.
EditorKeyword::EditorKeyword(const DialogueKeyword& keyword, double startSeconds, double endSeconds,
                             ConfidenceLevel confidence, bool isUserCorrected, bool filledGapFromSuccessor)
    : EditorKeyword(keyword.id, startSeconds, endSeconds, confidence, isUserCorrected, filledGapFromSuccessor)
{
}

std::optional<DialogueKeyword> EditorKeyword::keyword(const AppState* state) const
{
    // Without a state there is no store to ask, so the answer is none.
    if (!state)
        return std::nullopt;
    return state->keywordFor(keywordId);
}

QJsonObject EditorKeyword::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), JsonEncoding::uuidToString(id));
    o.insert(QStringLiteral("keywordId"), JsonEncoding::uuidToString(keywordId));
    o.insert(QStringLiteral("startSeconds"), startSeconds);
    o.insert(QStringLiteral("endSeconds"), endSeconds);
    o.insert(QStringLiteral("confidence"), ConfidenceLevels::rawValue(confidence));
    o.insert(QStringLiteral("isUserCorrected"), isUserCorrected);
    o.insert(QStringLiteral("filledGapFromSuccessor"), filledGapFromSuccessor);
    return o;
}

EditorKeyword EditorKeyword::fromJson(const QJsonValue& value, const QString& path)
{
    JsonCoding::ObjectReader r(value, path);
    EditorKeyword k;
    k.id = r.uuid(QStringLiteral("id"));
    k.startSeconds = r.number(QStringLiteral("startSeconds"));
    k.endSeconds = r.number(QStringLiteral("endSeconds"));
    // Only absence or null defaults to medium; present text that names no level still throws.
    k.confidence = r.has(QStringLiteral("confidence"))
        ? r.rawEnum<ConfidenceLevel>(QStringLiteral("confidence"), ConfidenceLevels::fromRawValue, "ConfidenceLevel")
        : ConfidenceLevel::medium;
    k.isUserCorrected = r.optionalBoolean(QStringLiteral("isUserCorrected")).value_or(false);
    k.filledGapFromSuccessor = r.optionalBoolean(QStringLiteral("filledGapFromSuccessor")).value_or(false);

    // Current files name the line; older ones embedded the whole line under "keyword".
    std::optional<QUuid> keywordId;
    // A keywordId of the wrong type or an invalid UUID string is swallowed here, so the legacy
    // fallback gets its turn instead of the whole block failing.
    try {
        keywordId = r.optionalUuid(QStringLiteral("keywordId"));
    } catch (const JsonDecodingError&) {
    }
    if (!keywordId && r.has(QStringLiteral("keyword"))) {
        try {
            // Only the embedded line's id is used, and a failure to decode that line is swallowed
            // as well.
            keywordId = r.decode<DialogueKeyword>(QStringLiteral("keyword")).id;
        } catch (const JsonDecodingError&) {
        }
    }
    if (!keywordId) {
        klogLine(QStringLiteral("\u26A0\uFE0F EditorKeyword decode: no keywordId or keyword found, using orphan UUID"),
                 LogLevel::Warning);
        // Decoding still succeeds; the block then names an id made on the spot.
        keywordId = QUuid::createUuid();
    }
    k.keywordId = *keywordId;
    return k;
}

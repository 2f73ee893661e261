#pragma once
// The three records of the diagnostics folder: the manifest beside every export copy and the
// one-time baselines of the first script parse and the first matching run.
//
// JSON: compact, keys exactly as the fields are named; an absent optional is left out (never
// null). Reading requires every non-optional key with its type (JsonDecodingError otherwise).
#include "model/MatchResult.h"
#include "model/keywords/DialogueKeyword.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

struct ExportDiagnosticsManifest {
    QString timestamp;
    QString trigger;              // "Export to FCP" or "Save FCPXML to Disk"
    QString appVersion;
    qint64 keywordCount = 0;
    qint64 clipCount = 0;
    bool includeZusatztitel = false;
    bool includeActionCut = false;
    bool markRejectedOutsideActionCut = false;
    qint64 handleStartFrames = 0;
    qint64 handleEndFrames = 0;
    double frameRate = 0;
    std::optional<QString> exportScope;

    bool operator==(const ExportDiagnosticsManifest&) const = default;
    QJsonObject toJson() const;
    static ExportDiagnosticsManifest fromJson(const QJsonValue& value, const QString& path = {});
};

struct BaselineScriptKeywordSnapshot {
    qint64 number = 0;
    QString suffix;
    QString character;
    QString dialogue;
    std::optional<QString> sceneNumber;

    static BaselineScriptKeywordSnapshot of(const DialogueKeyword& line);
    bool operator==(const BaselineScriptKeywordSnapshot&) const = default;
    QJsonObject toJson() const;
    static BaselineScriptKeywordSnapshot fromJson(const QJsonValue& value, const QString& path = {});
};

struct ExportDiagnosticsScriptBaseline {
    QString timestamp;
    QString appVersion;
    qint64 keywordCount = 0;
    QList<BaselineScriptKeywordSnapshot> keywords;

    bool operator==(const ExportDiagnosticsScriptBaseline&) const = default;
    QJsonObject toJson() const;
    static ExportDiagnosticsScriptBaseline fromJson(const QJsonValue& value, const QString& path = {});
};

struct BaselineMatchSnapshot {
    qint64 keywordNumber = -1;          // -1 when the line is not in the store
    QString keywordSuffix;
    QString matchStatus;                // the status text
    double bestSimilarity = 0;
    std::optional<QString> matchedCaptionText;
    std::optional<QString> note;

    static BaselineMatchSnapshot of(const MatchResult& result, const QHash<QUuid, DialogueKeyword>& store);
    bool operator==(const BaselineMatchSnapshot&) const = default;
    QJsonObject toJson() const;
    static BaselineMatchSnapshot fromJson(const QJsonValue& value, const QString& path = {});
};

struct ExportDiagnosticsMatchBaseline {
    QString timestamp;
    QString appVersion;
    qint64 exactMatchCount = 0;
    qint64 closeMatchCount = 0;
    qint64 minorDifferenceCount = 0;
    qint64 majorDifferenceCount = 0;
    qint64 noMatchCount = 0;
    qint64 nonDialogueCount = 0;
    qint64 llmFilledCount = 0;
    QList<BaselineMatchSnapshot> matches;

    // Snapshots in result order and one count per status.
    static ExportDiagnosticsMatchBaseline of(const QList<MatchResult>& results,
                                             const QHash<QUuid, DialogueKeyword>& store, const QString& timestamp,
                                             const QString& appVersion);
    bool operator==(const ExportDiagnosticsMatchBaseline&) const = default;
    QJsonObject toJson() const;
    static ExportDiagnosticsMatchBaseline fromJson(const QJsonValue& value, const QString& path = {});
};

#pragma once
// What the "Script vs. Audio" card shows of an analysis result: the counts, the first five lines
// not heard and the first seven improvisations, with their texts cut to fit.
#include "script/ScriptAnalyzer.h"

#include <QList>
#include <QString>
#include <optional>

struct ScriptAnalysisDigest {
    struct MissingRow {
        QString label;      // "#12 BAKER:"
        QString dialogue;   // cut at 30 characters
        DialogueKeyword keyword;
    };
    struct ImprovisationRow {
        QString time;       // "1:15", "1:02:05"
        QString text;       // cut at 25 characters
        ScriptAnalyzer::Improvisation improvisation;
    };

    static constexpr int missingRowLimit = 5;
    static constexpr int improvisationRowLimit = 7;

    QString found;                          // "12/15"
    std::optional<QString> missing;         // "3 missing"
    std::optional<QString> improvised;      // "2 new"
    QString missingHeader;                  // "Not in Audio (3)"
    QList<MissingRow> missingRows;
    std::optional<QString> moreMissing;     // "... and 3 more"
    QString improvisationsHeader;           // "Improvisations (12)"
    QList<ImprovisationRow> improvisationRows;

    static ScriptAnalysisDigest of(const ScriptAnalyzer::AnalysisResult& result);
    // The first `limit` user-perceived characters, with "..." only when something was cut.
    static QString cut(const QString& text, int limit);
};

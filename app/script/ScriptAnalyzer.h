#pragma once
// Script coverage: which script lines a transcription covers, which are missing, and which
// transcribed segments the script does not contain (improvisations). A pure computation over
// two lists: no state, no log, never fails; may run on any thread.
#include "model/keywords/DialogueKeyword.h"
#include "model/TranscriptionSegment.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class ScriptAnalyzer {
public:
    static constexpr double missingThreshold = 0.35;        // best score below it: missing
    static constexpr double improvisationThreshold = 0.4;   // best score below it: improvisation

    struct FoundKeyword {
        QUuid id = QUuid::createUuid();
        DialogueKeyword keyword;
        QString bestMatch;
        double score = 0.0;
    };

    struct MissingKeyword {
        QUuid id = QUuid::createUuid();
        DialogueKeyword keyword;
        std::optional<QString> bestMatch;   // absent when there are no segments at all
        double score = 0.0;
    };

    struct Improvisation {
        QUuid id = QUuid::createUuid();
        QString text;
        double startTime = 0.0;
        double endTime = 0.0;
        std::optional<QString> bestScriptMatch;   // "<character>: <dialogue>" of the closest line
        double score = 0.0;
    };

    struct AnalysisResult {
        QList<FoundKeyword> foundKeywords;       // in script order
        QList<MissingKeyword> missingKeywords;   // in script order
        QList<Improvisation> improvisations;     // by start time, at most 20
    };

    static const ScriptAnalyzer& shared();

    AnalysisResult analyze(const QList<DialogueKeyword>& keywords, const QList<TranscriptionSegment>& transcription) const;
    // "m:ss" below an hour, else "h:mm:ss"; seconds truncated towards zero. Negative or
    // non-finite values read as 0.
    static QString formatTime(double seconds);

private:
    ScriptAnalyzer() = default;
};

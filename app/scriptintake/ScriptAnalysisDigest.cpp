/*
 * Reduces an analysis result to the texts of the "Script vs. Audio" card: the counts, up to five
 * missing lines and up to seven improvisations. Each row keeps its source keyword or improvisation
 * next to the label. cut shortens texts by grapheme, so a combined character is never split.
 */
#include "scriptintake/ScriptAnalysisDigest.h"

#include <QTextBoundaryFinder>

QString ScriptAnalysisDigest::cut(const QString& text, int limit)
{
    // Each boundary after the start ends one grapheme. The end of grapheme number limit is
    // recorded, and finding one more grapheme means the text is cut there. Example: limit 3 on
    // "abcd" gives "abc...", while "abc" stays whole.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype end = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == limit)
            end = finder.position();
        if (count > limit)
            return text.left(end) + QStringLiteral("...");
    }
    return text;
}

ScriptAnalysisDigest ScriptAnalysisDigest::of(const ScriptAnalyzer::AnalysisResult& result)
{
    ScriptAnalysisDigest digest;
    const qsizetype found = result.foundKeywords.size();
    const qsizetype missing = result.missingKeywords.size();
    const qsizetype improvised = result.improvisations.size();
    // The total is found plus missing; improvisations are not part of it.
    digest.found = QStringLiteral("%1/%2").arg(found).arg(found + missing);
    if (missing > 0)
        digest.missing = QStringLiteral("%1 missing").arg(missing);
    if (improvised > 0)
        digest.improvised = QStringLiteral("%1 new").arg(improvised);
    digest.missingHeader = QStringLiteral("Not in Audio (%1)").arg(missing);
    // At most missingRowLimit rows are built, and moreMissing counts the rest: eight missing give
    // five rows and "... and 3 more".
    for (qsizetype i = 0; i < std::min<qsizetype>(missing, missingRowLimit); ++i) {
        const DialogueKeyword& line = result.missingKeywords[i].keyword;
        digest.missingRows.append(
            { QStringLiteral("#%1 %2:").arg(line.number).arg(line.character), cut(line.dialogue, 30), line });
    }
    if (missing > missingRowLimit)
        digest.moreMissing = QStringLiteral("... and %1 more").arg(missing - missingRowLimit);
    digest.improvisationsHeader = QStringLiteral("Improvisations (%1)").arg(improvised);
    for (qsizetype i = 0; i < std::min<qsizetype>(improvised, improvisationRowLimit); ++i) {
        const ScriptAnalyzer::Improvisation& entry = result.improvisations[i];
        digest.improvisationRows.append({ ScriptAnalyzer::formatTime(entry.startTime), cut(entry.text, 25), entry });
    }
    return digest;
}

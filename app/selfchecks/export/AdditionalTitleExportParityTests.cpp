/*
 * Checks that an additional title built from a script line exports the same marker text as that
 * line's keyword block. It also checks that a title with a typed label keeps its own case and gets
 * only the comma swap. Each case builds one block and one title, runs the exporter under pinned
 * comma and character-case settings, and compares the entry values. The verdict is printed with
 * each failure listed.
 */
#include "selfchecks/export/AdditionalTitleExportParityTests.h"

#include "selfchecks/HarnessReport.h"
#include "selfchecks/PinnedSettings.h"
#include "export/KeywordExporter.h"

#include "core/Log.h"

#include <algorithm>

namespace {

// The entry values of one keyword block of the line and one title over it, labelled with the
// line's text unless another label is given.
QStringList entryValues(const DialogueKeyword& line, const QString& titleLabel = {})
{
    // The block covers 1–2 s and the title 3–4 s, so the exporter yields one entry for each, in
    // that order.
    const EditorKeyword block(line, 1.0, 2.0, ConfidenceLevel::high, true, false);
    ZusatztitelBlockData title;
    title.label = titleLabel.isEmpty() ? line.displayText() : titleLabel;
    title.startSeconds = 3.0;
    title.endSeconds = 4.0;
    const ClipTimelineEdits edits({block}, {title});
    QStringList values;
    // The clip spans 0 to 10 s at 24 fps, and the line is supplied under its id so that both the
    // block and the title can resolve it.
    for (const KWEntry& entry : KeywordExporter::buildEntries(ExactTime(), ExactTime(10), edits, {{line.id, line}},
                                                              ExactTime(), ExactTime(), 24.0, true, false, false))
        values.append(entry.value);
    return values;
}

DialogueKeyword line(qint64 number, const QString& character, const QString& dialogue)
{
    DialogueKeyword keyword;
    keyword.number = number;
    keyword.character = character;
    keyword.dialogue = dialogue;
    return keyword;
}

}   // namespace

bool AdditionalTitleExportParityTests::runAll()
{
    HarnessReport report(QStringLiteral("=== Additional Title ← script keyword export parity (#505) ==="));
    {
        // The settings stay pinned only inside this block and are released before the verdict is
        // printed.
        const PinnedSettings settings({{QStringLiteral("useAlternativeCommas"), QJsonValue(true)},
                                       {QStringLiteral("characterNameCase"), QJsonValue(QStringLiteral("uppercase"))}});

        const QStringList first = entryValues(line(3, QStringLiteral("ODILE"), QStringLiteral("Good morning, Bram")));
        report.check(first.size() == 2, QStringLiteral("one marker per block [got %1]").arg(first.size()));
        // The size is tested first so that first() and last() are never called on a short list.
        report.check(first.size() == 2 && first.first() == first.last(),
                     QStringLiteral("keyword marker and keyword-derived Additional Title marker carry the SAME text [%1 vs %2]")
                         .arg(first.isEmpty() ? QStringLiteral("-") : first.first(),
                              first.isEmpty() ? QStringLiteral("-") : first.last()));
        // all_of is true on an empty list, but the size check above already fails in that case.
        report.check(std::all_of(first.begin(), first.end(),
                                 [](const QString& v) { return v.contains(QChar(0x201A)) && !v.contains(QLatin1Char(',')); }),
                     QStringLiteral("alternative-comma transform applied to both markers"));

        // A mixed-case name must come out uppercased in both entries, as "004 ODILE Hallo".
        const QStringList second = entryValues(line(4, QStringLiteral("Odile"), QStringLiteral("Hallo")));
        report.check(second.size() == 2 && second.first() == QStringLiteral("004 ODILE Hallo")
                         && second.last() == QStringLiteral("004 ODILE Hallo"),
                     QStringLiteral("a mixed-case character name is uppercased for the keyword marker and for the "
                                    "Additional Title made from its line [%1]")
                         .arg(second.join(QStringLiteral(" | "))));

        // A title whose label is not a script line's text ships as written.
        const DialogueKeyword third = line(5, QStringLiteral("Odile"), QStringLiteral("Hallo"));
        const QStringList typed = entryValues(third, QStringLiteral("Odile, off screen"));
        // The label differs from the line's text, so it keeps "Odile" as written and only its
        // comma is swapped.
        report.check(typed.size() == 2 && typed.last() == QStringLiteral("Odile\u201A off screen"),
                     QStringLiteral("a typed Additional Title keeps its label as written, commas swapped [%1]")
                         .arg(typed.join(QStringLiteral(" | "))));
    }

    printStdout(QString());
    if (report.passed()) {
        printStdout(QStringLiteral("✅ ALL PASSED"));
        return true;
    }
    // Reports how many checks failed, followed by each failure message.
    printStdout(QStringLiteral("❌ %1 FAILED").arg(report.failures().size()));
    for (const QString& failure : report.failures())
        printStdout(QStringLiteral("  ✗ ") + failure);
    return false;
}

// Screenplay PDF intake: page text in visual reading order, watermark removal, the shooting
// script's date line and revision asterisks, then the line grammar.
#include "script/ScriptParser.h"

#include "script/ScriptParserSupport.h"

#include "core/Log.h"
#include "pdf/PDFTextDocument.h"

#include <QHash>

#include <algorithm>
#include <cmath>

using namespace ScriptParserSupport;

QString ScriptParser::visuallyOrderedText(QList<PDFTextLine> lines)
{
    lines.removeIf([](const PDFTextLine& line) { return line.text.isEmpty(); });
    // Lines whose vertical positions differ by at most 3 points count as one row and are read left
    // to right; otherwise the higher y comes first. For example, y 700.0 and 698.5 share a row,
    // while 700 precedes 690. The stable sort keeps extraction order for lines that tie.
    std::stable_sort(lines.begin(), lines.end(), [](const PDFTextLine& a, const PDFTextLine& b) {
        if (std::abs(a.y - b.y) > 3.0)
            return a.y > b.y;
        return a.x < b.x;
    });
    QStringList texts;
    texts.reserve(lines.size());
    for (const PDFTextLine& line : lines)
        texts.append(line.text);
    return texts.join(QLatin1Char('\n'));
}

QString ScriptParser::extractVisuallyOrderedText(const PDFTextDocument& document, int pageIndex)
{
    // Falls back to the page's plain text when no line layout is available or the page has no
    // lines, and yields an empty string when neither exists.
    const std::optional<QList<PDFTextLine>> lines = document.lines(pageIndex);
    if (!lines || lines->isEmpty())
        return document.pageText(pageIndex).value_or(QString());
    return visuallyOrderedText(*lines);
}

QStringList ScriptParser::detectWatermarks(const QString& path) const
{
    const std::unique_ptr<PDFTextDocument> document = PDFTextDocument::open(path);
    if (!document)
        return {};
    return detectWatermarks(*document);
}

QStringList ScriptParser::detectWatermarks(const PDFTextDocument& document) const
{
    // Page numbers such as "12." and numbered scene headings such as "12 INT" repeat on many
    // pages, so they are excluded as candidates.
    thread_local const QRegularExpression pageNumber = regex(QStringLiteral("^\\d+\\.?$"));
    thread_local const QRegularExpression numberedHeading = regex(QStringLiteral("^\\d+\\s*(INT|EXT|INNEN|AUSSEN)"));

    struct Candidate {
        int pages = 0;
        int firstSeen = 0;
    };
    QHash<QString, Candidate> candidates;
    int order = 0;
    const int pageCount = document.pageCount();
    for (int index = 0; index < pageCount; ++index) {
        const std::optional<QList<PDFTextLine>> pageLines = document.lines(index);
        // Pages without line data add no candidates but still count in pageCount, so they raise
        // the threshold.
        if (!pageLines)
            continue;
        QSet<QString> seenOnPage;
        for (const PDFTextLine& visualLine : *pageLines) {
            for (const QString& raw : splitLines(visualLine.text)) {
                const QString line = trimBlanks(raw);
                const int length = characterCount(line);
                if (length < 2 || length > 30 || pageNumber.match(line).hasMatch()
                    || numberedHeading.match(line).hasMatch())
                    continue;
                // Each distinct trimmed line counts at most once per page, so a text repeated
                // within one page still adds only one page.
                if (seenOnPage.contains(line))
                    continue;
                seenOnPage.insert(line);
                Candidate& candidate = candidates[line];
                // firstSeen records the order in which texts first appear across the document and
                // breaks ties when sorting.
                if (candidate.pages == 0)
                    candidate.firstSeen = order++;
                ++candidate.pages;
            }
        }
    }

    // The threshold is half the page count, but at least 3 while that half is below 4. With 6
    // pages it is 3 and with 10 pages it is 5. With 1 or 2 pages no text can reach 3, so nothing
    // is found.
    const int half = pageCount / 2;
    const int threshold = half < 4 ? 3 : half;
    QStringList found;
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
        if (it->pages >= threshold)
            found.append(it.key());
    }
    // The most widespread texts come first, then earlier first appearance, so the cap of ten keeps
    // the strongest candidates.
    std::sort(found.begin(), found.end(), [&](const QString& a, const QString& b) {
        const Candidate& ca = candidates[a];
        const Candidate& cb = candidates[b];
        if (ca.pages != cb.pages)
            return ca.pages > cb.pages;
        return ca.firstSeen < cb.firstSeen;
    });
    // A speaker's name that stands on many pages is no watermark, wherever it stands: a cue
    // such as "MIRA (CONT'D)" heads every page a long speech runs over. A title in capitals that
    // repeats in the header is left to the watermark texts the user enters.
    found.removeIf([](const QString& line) { return isPotentialCharacterName(line); });
    // The log lists every surviving candidate, but only the first ten are returned.
    printStdout(QStringLiteral("[ScriptParser] Auto-detected watermarks: ") + quotedList(found));
    return found.mid(0, 10);
}

QStringList ScriptParser::extractSceneNumbers(const QString& path) const
{
    QString reason;
    const std::unique_ptr<PDFTextDocument> document = PDFTextDocument::open(path, nullptr, &reason);
    if (!document)
        throw ParserError(ParserError::Kind::invalidPDF, reason);
    // Only detected watermarks apply here. Each one is replaced by a newline rather than removed,
    // so the text on either side of it ends up on separate lines.
    const QStringList watermarks = detectWatermarks(*document);
    QString text;
    for (int index = 0; index < document->pageCount(); ++index) {
        const std::optional<QList<PDFTextLine>> pageLines = document->lines(index);
        // Pages without lines are skipped entirely here and add no separating newline.
        if (!pageLines || pageLines->isEmpty())
            continue;
        QString pageText = visuallyOrderedText(*pageLines);
        for (const QString& watermark : watermarks) {
            if (!watermark.isEmpty())
                pageText.replace(watermark, QStringLiteral("\n"), Qt::CaseSensitive);
        }
        text += pageText;
        text += QLatin1Char('\n');
    }
    // In multi-line mode, this strips a trailing asterisk and the blanks around it at the end of
    // every line. For example, "Hallo. *" becomes "Hallo.".
    thread_local const QRegularExpression revisionAsterisk = regex(QStringLiteral("[ \\t]*\\*[ \\t]*$"), false, true);
    text.replace(revisionAsterisk, QString());
    return extractSceneNumbersFromText(text);
}

QList<DialogueKeyword> ScriptParser::parsePDF(const QString& path, const std::optional<QString>& sceneNumber,
                                              const QStringList& watermarkTexts, PDFStatistics* statistics) const
{
    printStdout(QStringLiteral("[ScriptParser] Opening PDF: ") + path);
    QString reason;
    const std::unique_ptr<PDFTextDocument> document = PDFTextDocument::open(path, nullptr, &reason);
    if (!document) {
        printStdout(QStringLiteral("[ScriptParser] ERROR: Could not create PDFDocument"));
        printStdout(QStringLiteral("[ScriptParser] Reason: ") + reason);
        throw ParserError(ParserError::Kind::invalidPDF, reason);
    }
    const int pageCount = document->pageCount();
    printStdout(QStringLiteral("[ScriptParser] PDF has %1 pages").arg(pageCount));

    // Watermark texts entered by the user are removed first, then the detected ones.
    QStringList watermarks = watermarkTexts;
    watermarks.append(detectWatermarks(*document));

    QString text;
    bool hasText = false;
    for (int index = 0; index < pageCount; ++index) {
        const std::optional<QList<PDFTextLine>> pageLines = document->lines(index);
        if (!pageLines)
            continue;
        // A page whose line list is empty still adds a newline, keeping the page boundary. A page
        // with no line data adds nothing.
        QString pageText = pageLines->isEmpty() ? QString() : visuallyOrderedText(*pageLines);
        for (const QString& watermark : std::as_const(watermarks)) {
            if (!watermark.isEmpty())
                pageText.remove(watermark, Qt::CaseSensitive);
        }
        // hasText becomes true once any page has non-blank text left after watermark removal.
        if (!hasText && !pageText.trimmed().isEmpty())
            hasText = true;
        text += pageText;
        text += QLatin1Char('\n');
    }
    // The character count is taken before the date line and asterisks are stripped.
    const int characters = characterCount(text);
    printStdout(QStringLiteral("[ScriptParser] Extracted %1 characters of text").arg(characters));

    // Blanks every whole line that contains "Drehfassung" and a run of two digits, dot, two
    // digits, dot, two digits. The line's newline stays in place.
    thread_local const QRegularExpression dateLine =
        regex(QStringLiteral("^.*Drehfassung.*\\d{2}\\.\\d{2}\\.\\d{2}.*$"), false, true);
    thread_local const QRegularExpression revisionAsterisk = regex(QStringLiteral("[ \\t]*\\*[ \\t]*$"), false, true);
    text.replace(dateLine, QString());
    text.replace(revisionAsterisk, QString());

    QList<DialogueKeyword> lines = parseScreenplay(text);
    printStdout(QStringLiteral("[ScriptParser] Parsed %1 keywords total").arg(lines.size()));
    if (sceneNumber) {
        // Passes no existing lines, so the only merge plans come from the requested scene key
        // itself.
        lines = restrict(lines, QSet<QString> { *sceneNumber }, {});
        printStdout(QStringLiteral("[ScriptParser] Filtered to %1 keywords for scene %2").arg(lines.size()).arg(*sceneNumber));
    }
    // Statistics are filled only when parsing succeeds, since every failure above throws first.
    if (statistics) {
        statistics->pageCount = pageCount;
        statistics->extractedCharacters = characters;
        statistics->hasText = hasText;
    }
    return lines;
}

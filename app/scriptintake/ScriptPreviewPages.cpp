/*
 * Finds the PDF pages that show the scenes of the parsed lines. scenes() collects the distinct
 * scene keys of the lines. The text overload first marks start pages, where a key is followed by
 * white space and an INT., EXT., INNEN. or AUSSEN. heading. It then extends each start up to the
 * next later page that carries any numbered heading. The path overload only opens the PDF, gathers
 * each page's text and passes them to the text overload.
 */
#include "scriptintake/ScriptPreviewPages.h"

#include "pdf/PDFTextDocument.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <set>

QStringList ScriptPreviewPages::scenes(const QList<DialogueKeyword>& keywords)
{
    QStringList result;
    for (const DialogueKeyword& line : keywords) {
        if (line.sceneNumber && !result.contains(*line.sceneNumber))
            result.append(*line.sceneNumber);
    }
    return result;
}

// Each start page runs up to, not including, the first heading page after it, or to the last page
// if none follows. With a start on page 3 and heading pages {1, 3, 6}, pages 3, 4 and 5 are added.
// The std::set merges overlapping ranges, so the result is ascending and distinct. Start detection
// knows fewer heading forms than anyHeading, which also counts I/E and E/I.
QList<int> ScriptPreviewPages::findScenePages(const QStringList& scenes, const QList<std::optional<QString>>& pageTexts)
{
    const int pageCount = int(pageTexts.size());
    static const QStringList suffixes { QStringLiteral("\\s+INT\\."), QStringLiteral("\\s+EXT\\."),
                                        QStringLiteral("\\s+INNEN\\."), QStringLiteral("\\s+AUSSEN\\.") };
    QList<QRegularExpression> sceneHeadings;
    QList<QPair<int, int>> starts; // (scene index, page)
    for (int page = 0; page < pageCount; ++page) {
        const std::optional<QString>& text = pageTexts[page];
        if (!text || text->isEmpty())
            continue;
        for (int s = 0; s < scenes.size(); ++s) {
            const QString escaped = QRegularExpression::escape(scenes[s]);
            for (const QString& suffix : suffixes) {
                // The break keeps one start per scene per page. The same scene found on several
                // pages gives several starts, each with its own range.
                if (QRegularExpression(escaped + suffix).match(*text).hasMatch()) {
                    starts.append({ s, page });
                    break;
                }
            }
        }
    }
    static const QRegularExpression anyHeading(QStringLiteral("\\d+[A-Z]?\\s+(INT|EXT|INNEN|AUSSEN|I/E|E/I)\\."));
    QList<int> headingPages;
    for (int page = 0; page < pageCount; ++page) {
        const std::optional<QString>& text = pageTexts[page];
        if (text && !text->isEmpty() && anyHeading.match(*text).hasMatch())
            headingPages.append(page);
    }
    std::set<int> pages;
    for (const auto& [scene, page] : std::as_const(starts)) {
        Q_UNUSED(scene);
        int end = pageCount;
        for (int heading : std::as_const(headingPages)) {
            if (heading > page) {
                end = heading;
                break;
            }
        }
        for (int p = page; p < end; ++p)
            pages.insert(p);
    }
    return QList<int>(pages.begin(), pages.end());
}

QList<int> ScriptPreviewPages::findScenePages(const QStringList& scenes, const QString& pdfPath)
{
    // A page whose text comes back empty or absent is skipped in both scans, as a page without
    // text.
    const std::unique_ptr<PDFTextDocument> document = PDFTextDocument::open(pdfPath);
    if (!document)
        return {};
    QList<std::optional<QString>> texts;
    for (int page = 0; page < document->pageCount(); ++page)
        texts.append(document->pageText(page));
    return findScenePages(scenes, texts);
}

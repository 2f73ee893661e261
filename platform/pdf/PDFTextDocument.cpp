/*
 * Opens a PDF with Poppler after checking that the file is readable and has a PDF header, and
 * turns each page's word boxes into visual lines. lines() sorts the words by box bottom and groups
 * those within one point of a group's first bottom into a baseline. It then splits that baseline
 * where a gap exceeds 1.8 box heights and flips y so that it counts from the page bottom. Lines
 * are cached per page index, so Poppler is asked for a page's text once; pageText() builds on
 * lines(), while pageSize() and pageImage() fetch a fresh Poppler page on each call.
 */
#include "pdf/PDFTextDocument.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <mutex>

namespace {

// Words whose box bottoms differ by at most this many points share a baseline.
constexpr double baselineTolerance = 1.0;
// A horizontal gap wider than this many box heights splits a baseline into separate lines.
constexpr double fragmentGapFactor = 1.8;

// A text box as Poppler gives it; joinWords uses both the box gap and Poppler's own space flag to
// decide on spaces.
struct Word {
    QString text;
    QRectF box;          // Poppler's box: points, origin top-left, y downwards
    bool spaceAfter = false;
};

// Discards every Poppler message together with its context value.
void ignorePopplerMessage(const QString&, const QVariant&) { }

void quietPoppler()
{
    // Poppler reports every repair of a damaged file on standard error; the caller reports the
    // outcome itself.
    static std::once_flag once;
    // call_once installs the handler only once per process, even when several documents are opened
    // from different threads at the same moment.
    std::call_once(once, [] { Poppler::setDebugErrorFunction(ignorePopplerMessage, QVariant()); });
}

// False when the file cannot be opened; a header that starts after the first 1024 bytes makes
// open() report notPDF.
bool looksLikePDF(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Readers accept the header anywhere in the first kilobyte.
    return file.read(1024).contains("%PDF-");
}

QString joinWords(const QList<Word>& words)
{
    QString text;
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (i > 0) {
            const Word& previous = words[i - 1];
            const double gap = words[i].box.left() - previous.box.right();
            // A space goes in when Poppler flags one or when the gap exceeds a tenth of the
            // previous box height, with heights below 1 point counted as 1. Example: a 10-point
            // box followed by a gap of 1.5 gets a space, while a gap of 0.5 joins the two pieces
            // into one word.
            if (previous.spaceAfter || gap > 0.1 * std::max(previous.box.height(), 1.0))
                text += QLatin1Char(' ');
        }
        text += words[i].text;
    }
    return text;
}

}   // namespace

PDFTextDocument::PDFTextDocument(std::unique_ptr<Poppler::Document> document) : m_document(std::move(document)) { }

PDFTextDocument::~PDFTextDocument() = default;

// Each of the four enumerators has a case; the empty string is reached only for a value outside
// them.
QString PDFTextDocument::describe(OpenFailure failure)
{
    switch (failure) {
    case OpenFailure::notFound: return QStringLiteral("the file does not exist or cannot be read");
    case OpenFailure::notPDF: return QStringLiteral("the file is not a PDF document");
    case OpenFailure::encrypted: return QStringLiteral("the PDF is encrypted and needs a password");
    case OpenFailure::damaged: return QStringLiteral("the PDF is damaged and cannot be read");
    }
    return QString();
}

// The checks run in this order and the first that fails decides the reason: readable file, PDF
// header, Poppler load, lock, then page count. A document without pages counts as damaged.
std::unique_ptr<PDFTextDocument> PDFTextDocument::open(const QString& path, OpenFailure* failure, QString* message)
{
    const auto fail = [&](OpenFailure reason) -> std::unique_ptr<PDFTextDocument> {
        if (failure)
            *failure = reason;
        if (message)
            *message = describe(reason);
        return nullptr;
    };
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return fail(OpenFailure::notFound);
    if (!looksLikePDF(path))
        return fail(OpenFailure::notPDF);
    quietPoppler();
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    if (!document)
        return fail(OpenFailure::damaged);
    if (document->isLocked())
        return fail(OpenFailure::encrypted);
    if (document->numPages() < 1)
        return fail(OpenFailure::damaged);
    // The constructor is private, so std::make_unique cannot reach it and the object is built with
    // new here.
    return std::unique_ptr<PDFTextDocument>(new PDFTextDocument(std::move(document)));
}

int PDFTextDocument::pageCount() const
{
    return m_document->numPages();
}

QSizeF PDFTextDocument::pageSize(int index) const
{
    // An out-of-range index gives the same empty size as a page that Poppler cannot return.
    if (index < 0 || index >= pageCount())
        return QSizeF();
    const std::unique_ptr<Poppler::Page> page = m_document->page(index);
    return page ? page->pageSizeF() : QSizeF();
}

std::optional<QList<PDFTextLine>> PDFTextDocument::lines(int index) const
{
    if (index < 0 || index >= pageCount())
        return std::nullopt;
    // A cached empty list is still a hit, so a page without a text layer is not read again.
    const auto cached = m_lineCache.constFind(index);
    if (cached != m_lineCache.constEnd())
        return *cached;
    const std::unique_ptr<Poppler::Page> page = m_document->page(index);
    if (!page)
        return std::nullopt;
    const double pageHeight = page->pageSizeF().height();

    QList<Word> words;
    // Boxes without text are dropped so that they cannot widen a line's bounds or add stray
    // spaces.
    for (const std::unique_ptr<Poppler::TextBox>& box : page->textList()) {
        if (box && !box->text().isEmpty())
            words.append({ box->text(), box->boundingBox(), box->hasSpaceAfter() });
    }
    // Top of the page first; on one baseline left to right.
    std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        // A smaller bottom is higher on the page because Poppler's y grows downwards; equal
        // bottoms fall back to the left edge.
        if (a.box.bottom() != b.box.bottom())
            return a.box.bottom() < b.box.bottom();
        return a.box.left() < b.box.left();
    });

    QList<PDFTextLine> result;
    const auto emitLine = [&](const QList<Word>& lineWords) {
        if (lineWords.isEmpty())
            return;
        QRectF bounds = lineWords.first().box;
        for (const Word& word : lineWords)
            bounds = bounds.united(word.box);
        const QString text = joinWords(lineWords);
        if (text.isEmpty())
            return;
        // The y value is the distance from the page bottom to the line's lower edge. Example: on a
        // page 792 points high, a line whose box bottom is at 100 gets y = 692.
        result.append({ text, bounds.left(), pageHeight - bounds.bottom(), bounds.width(), bounds.height() });
    };

    qsizetype start = 0;
    while (start < words.size()) {
        // One baseline: every word within the tolerance of the first word's bottom.
        qsizetype end = start + 1;
        // The tolerance is measured against the group's first word, not the previous one, so
        // drifting bottoms do not chain together. Example: bottoms 100, 100.6 and 101.2 produce
        // two baselines, because 1.2 exceeds 1.0.
        while (end < words.size() && words[end].box.bottom() - words[start].box.bottom() <= baselineTolerance)
            ++end;
        // The group is re-sorted by left edge because the page sort ordered it by bottom first. A
        // word at bottom 100.5 and left 10 would otherwise follow one at bottom 100 and left 200.
        QList<Word> baseline = words.mid(start, end - start);
        std::stable_sort(baseline.begin(), baseline.end(),
                         [](const Word& a, const Word& b) { return a.box.left() < b.box.left(); });
        // Split where the gap is wide.
        QList<Word> current;
        for (const Word& word : baseline) {
            if (!current.isEmpty()) {
                const Word& previous = current.last();
                // The taller of the two heights sets the threshold, so a small word beside a tall
                // one is not split off early. Example: heights 8 and 12 split only at gaps above
                // 21.6 points.
                const double height = std::max(previous.box.height(), word.box.height());
                if (word.box.left() - previous.box.right() > fragmentGapFactor * height) {
                    emitLine(current);
                    current.clear();
                }
            }
            current.append(word);
        }
        // Flushes the last run of the baseline; emitLine ignores an empty list.
        emitLine(current);
        start = end;
    }
    // The cache is mutable, which lets const lines() fill it.
    m_lineCache.insert(index, result);
    return result;
}

std::optional<QString> PDFTextDocument::pageText(int index) const
{
    const std::optional<QList<PDFTextLine>> pageLines = lines(index);
    if (!pageLines)
        return std::nullopt;
    QStringList texts;
    for (const PDFTextLine& line : *pageLines)
        texts.append(line.text);
    // A page without lines gives an empty string here, not std::nullopt.
    return texts.join(QLatin1Char('\n'));
}

QImage PDFTextDocument::pageImage(int index, double dotsPerInch) const
{
    if (index < 0 || index >= pageCount())
        return QImage();
    const std::unique_ptr<Poppler::Page> page = m_document->page(index);
    if (!page)
        return QImage();
    // The same resolution is used horizontally and vertically, so a point maps to dotsPerInch/72
    // pixels in each direction.
    return page->renderToImage(dotsPerInch, dotsPerInch);
}

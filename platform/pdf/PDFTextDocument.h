#pragma once
// A PDF document's text as visual lines with their positions, its page count and page images,
// read with Poppler.
//
// Coordinates are PDF points with the origin at the bottom-left corner of the page: y grows
// upwards. A line is a run of words on one baseline; words on the same baseline that stand far
// apart (a scene number in the margin beside a heading) form separate lines.
//
// One document is used from one thread at a time; separate documents are independent. The
// lines of a page are read once and kept.
#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

namespace Poppler { class Document; }

struct PDFTextLine {
    QString text;       // the words of the line, joined by single spaces where the PDF has a gap
    double x = 0.0;     // left edge of the line's bounding box
    double y = 0.0;     // bottom edge of the line's bounding box, measured from the page bottom
    double width = 0.0;
    double height = 0.0;
};

class PDFTextDocument {
public:
    enum class OpenFailure { notFound, notPDF, encrypted, damaged };

    // Opens the file; nullptr on failure, with the reason in *failure and a readable message in
    // *message (both optional).
    static std::unique_ptr<PDFTextDocument> open(const QString& path, OpenFailure* failure = nullptr,
                                                 QString* message = nullptr);
    // The readable message of a failure ("the file is not a PDF document", ...).
    static QString describe(OpenFailure failure);

    ~PDFTextDocument();
    PDFTextDocument(const PDFTextDocument&) = delete;
    PDFTextDocument& operator=(const PDFTextDocument&) = delete;

    int pageCount() const;
    // Size of the page in points; an empty size for an index outside the document.
    QSizeF pageSize(int index) const;

    // The page's visual lines, top of the page first and, on one baseline, left to right.
    // Empty for a page without a text layer; std::nullopt for an index without a page.
    std::optional<QList<PDFTextLine>> lines(int index) const;
    // The page's plain text: the visual lines joined by "\n"; empty for a page without text;
    // std::nullopt for an index without a page.
    std::optional<QString> pageText(int index) const;

    // The page rendered at the given resolution (dots per inch); a null image on failure.
    QImage pageImage(int index, double dotsPerInch = 72.0) const;

private:
    explicit PDFTextDocument(std::unique_ptr<Poppler::Document> document);
    std::unique_ptr<Poppler::Document> m_document;
    mutable QHash<int, QList<PDFTextLine>> m_lineCache;   // lines of pages already read
};

/*
 * Checks PDFTextDocument on a PDF written by ScreenplayPdf and on hand-made bad files. The
 * document is opened once, then queried for page count and size, text lines with positions
 * measured from the page bottom, per-page text and rendered images, including out-of-range pages.
 * writeBytes puts raw bytes into the temporary directory, so each open failure kind can be matched
 * against the message describe gives for it.
 */
#include "pdf/PDFTextDocument.h"

#include "app/script/ScreenplayPdf.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

}

TEST(PDFTextDocumentTest, LinesWithPositionsFromThePageBottom)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.pdf"));
    // Each entry holds a page index, x, a y measured from the top, and the text, as the checks
    // below show; the last argument makes three pages, so page 2 stays without text.
    ASSERT_TRUE(ScreenplayPdf::write(path,
                                     { { 0, 100, 100, QStringLiteral("Hallo Welt") },
                                       { 0, 40, 200, QStringLiteral("12") },
                                       { 0, 100, 200, QStringLiteral("INNEN. HOF - TAG") },
                                       { 0, 540, 200, QStringLiteral("12") },
                                       { 1, 100, 300, QStringLiteral("Zweite Seite") } },
                                     3));
    PDFTextDocument::OpenFailure failure;
    const auto document = PDFTextDocument::open(path, &failure);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 3);
    // 595 × 842 points is the A4 page size.
    EXPECT_NEAR(document->pageSize(0).width(), 595, 1);
    EXPECT_NEAR(document->pageSize(0).height(), 842, 1);

    const auto lines = document->lines(0);
    ASSERT_TRUE(lines);
    // The two "12"s at x 40 and 540 share y 200 with the heading but must come out as three
    // separate lines, ordered by x.
    ASSERT_EQ(lines->size(), 4);
    EXPECT_EQ((*lines)[0].text, QStringLiteral("Hallo Welt"));
    EXPECT_NEAR((*lines)[0].x, 100, 2);
    // The box bottom lies a little below the baseline (842 - 100 = 742 from the bottom).
    EXPECT_NEAR((*lines)[0].y, 742, 5);
    EXPECT_LT((*lines)[0].y, 742);
    EXPECT_GT((*lines)[0].height, 8);
    // Numbers in both margins are lines of their own, left to right.
    EXPECT_EQ((*lines)[1].text, QStringLiteral("12"));
    EXPECT_EQ((*lines)[2].text, QStringLiteral("INNEN. HOF - TAG"));
    EXPECT_EQ((*lines)[3].text, QStringLiteral("12"));
    EXPECT_NEAR((*lines)[3].x, 540, 2);
    // Both margin numbers sit on one baseline, so their y values match.
    EXPECT_NEAR((*lines)[1].y, (*lines)[3].y, 0.01);

    // pageText joins the page's lines with newlines in the same order as lines.
    EXPECT_EQ(document->pageText(0), QStringLiteral("Hallo Welt\n12\nINNEN. HOF - TAG\n12"));
    EXPECT_EQ(document->pageText(1), QStringLiteral("Zweite Seite"));
    // A page that exists but has no text gives an empty string, while a missing page gives no
    // value at all.
    EXPECT_EQ(document->pageText(2), QString());          // a page without text
    EXPECT_FALSE(document->pageText(3));                  // no such page
    EXPECT_FALSE(document->lines(-1));

    // The second argument acts as dots per inch: 595 pt × 36 / 72 = 297.5, hence about 298 px.
    const QImage image = document->pageImage(0, 36);
    EXPECT_FALSE(image.isNull());
    EXPECT_NEAR(image.width(), 298, 2);
    // Page 7 is beyond the three pages, so the image is null.
    EXPECT_TRUE(document->pageImage(7).isNull());
}

TEST(PDFTextDocumentTest, OpenFailures)
{
    QTemporaryDir dir;
    // A missing file reports notFound; plain text and an empty file report notPDF; a PDF header
    // with no objects reports damaged.
    struct Case { QString path; PDFTextDocument::OpenFailure failure; } cases[] = {
        { dir.filePath(QStringLiteral("missing.pdf")), PDFTextDocument::OpenFailure::notFound },
        { writeBytes(dir, QStringLiteral("text.pdf"), "ANNA\nHallo\n"), PDFTextDocument::OpenFailure::notPDF },
        { writeBytes(dir, QStringLiteral("empty.pdf"), QByteArray()), PDFTextDocument::OpenFailure::notPDF },
        { writeBytes(dir, QStringLiteral("broken.pdf"), "%PDF-1.4\n%garbage without objects\n"), PDFTextDocument::OpenFailure::damaged },
    };
    for (const Case& c : cases) {
        PDFTextDocument::OpenFailure failure {};
        QString message;
        EXPECT_FALSE(PDFTextDocument::open(c.path, &failure, &message)) << qPrintable(c.path);
        EXPECT_EQ(failure, c.failure) << qPrintable(c.path);
        // The message returned alongside a failure must be exactly the text describe gives for
        // that failure kind.
        EXPECT_EQ(message, PDFTextDocument::describe(c.failure));
    }
}

/*
 * Runs ScriptParser's PDF path end to end on synthetic screenplay PDFs built with
 * ScreenplayPdf::Builder or ScreenplayPdf::write in a per-test QTemporaryDir. The tests check the
 * dialogue lines parsePDF extracts, its scene filter and watermark removal, and the page-count
 * threshold of detectWatermarks. They also cover fragment ordering by position and how unreadable,
 * encrypted or blank files are handled. parsePDF takes a path, an optional scene number, a list of
 * watermark texts and an optional statistics out-pointer; the helpers at the top only produce
 * input files.
 */
#include "script/ScriptParser.h"

#include "pdf/PDFTextDocument.h"
#include "app/script/ScreenplayPdf.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test goes through the one shared parser instance, so parsing must not depend on earlier
// calls.
const ScriptParser& parser() { return ScriptParser::shared(); }

// The literals are UTF-8, so umlauts such as in "gehört" must be decoded explicitly.
QString u(const char* text) { return QString::fromUtf8(text); }

// Five pages: title header on every page, "Folge 3" on the first three, "Entwurf B" on the
// first two, four scenes with cues, parentheticals, revision marks and a watermark
// text that also occurs inside dialogue.
QString writeScreenplay(const QTemporaryDir& dir)
{
    // The first three blocks place loose header texts at fixed coordinates; the scene, cue and
    // dialogue calls that follow lay out body text page by page.
    ScreenplayPdf::Builder b(5);
    // The title stands on all five pages, well above the threshold of three pages that a five-page
    // document needs.
    for (int page = 0; page < 5; ++page)
        b.add(page, 240, 62, u("Der letzte Zug"));
    // Three of five pages is just enough, so DetectsWatermarks expects "Folge 3".
    for (int page = 0; page < 3; ++page)
        b.add(page, 60, 25, u("Folge 3"), 10);
    // Two of five pages falls one short, so "Entwurf B" must not be detected.
    for (int page = 0; page < 2; ++page)
        b.add(page, 400, 25, u("Entwurf B"), 10);

    // Scene 1 checks three joins: JONAS's speech spans two dialogue lines that come back as one
    // text joined by a space, the parenthetical "(leise)" is dropped, and the cue extension in
    // "MIRA (O.S.)" is stripped to "MIRA".
    b.scene(u("1"), u("INNEN. WERKSTATT - NACHT"));
    b.action(u("Jonas kommt herein. Es ist dunkel."));
    b.cue(u("JONAS"));
    b.parenthetical(u("(leise)"));
    b.dialogue(u("Ist jemand da? Ich habe"));
    b.dialogue(u("etwas gehört."));
    b.cue(u("MIRA (O.S.)"));
    b.dialogue(u("Hier oben! Komm rauf."));
    // An action line that starts with a name in capitals must not be taken for a cue; scene 1
    // yields only two lines.
    b.action(u("JONAS geht zur Treppe."));

    b.newPage();
    b.scene(u("2"), u("AUSSEN. HOF - TAG"));
    b.cue(u("MIRA"));
    // The trailing revision mark " *" is removed, giving "Wir gehen.".
    b.dialogue(u("Wir gehen. *"));
    b.cue(u("JONAS"));
    b.dialogue(u("Jetzt sofort?"));

    b.newPage();
    b.scene(u("3"), u("INNEN. KÜCHE - TAG"));
    b.cue(u("JONAS"));
    // Although parsePDF is later called with an empty watermark list, this line comes back as "Das
    // bleibt unter uns.": the embedded text and one of the two spaces around it disappear.
    b.dialogue(u("Das bleibt Vertraulich - nur für das Team unter uns."));
    b.cue(u("MIRA"));
    b.dialogue(u("Versprochen."));

    // Page 4 has no scene heading, so this line continues scene 3 and is numbered 3 there.
    b.newPage();
    b.cue(u("JONAS"));
    b.dialogue(u("Bist du noch wach?"));

    b.newPage();
    // Numbering restarts at 1 with every new scene heading.
    b.scene(u("4"), u("INNEN. FLUR - NACHT"));
    b.cue(u("MIRA"));
    b.dialogue(u("Gute Nacht."));

    const QString path = dir.filePath(u("drehbuch.pdf"));
    // A non-fatal check is used because gtest's fatal ASSERT macros only work in functions
    // returning void.
    EXPECT_TRUE(b.write(path));
    return path;
}

// Writes arbitrary bytes under a name, so inputs that are not valid PDFs can be produced; the
// QFile closes when it goes out of scope, before the path is returned.
QString writeBytes(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// A PDF protected by a user password (standard security handler, revision 2).
QByteArray encryptedPdf()
{
    // A one-page PDF assembled by hand; each object's byte offset is recorded for the
    // cross-reference table.
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
        "<< /Filter /Standard /V 1 /R 2 /O <" + QByteArray(64, '7') + "> /U <" + QByteArray(64, 'A') + "> /P -4 >>",
    };
    // PDF object numbers start at 1, hence i + 1, matching the "N 0 R" references inside the
    // objects.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // The subsection "0 5" covers the free entry for object 0 plus the four objects; every entry
    // is a 10-digit offset, a 5-digit generation and a type, 20 bytes with " \n".
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    // /Encrypt names object 4, so readers must treat the file as protected, and the standard
    // security handler also needs the /ID array.
    pdf += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> "
           "<0123456789ABCDEF0123456789ABCDEF>] >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}

TEST(ScriptParserPDFTest, ParsesAScreenplay)
{
    QTemporaryDir dir;
    const QString path = writeScreenplay(dir);

    // The statistics are only filled when a pointer is passed, as in this first call.
    ScriptParser::PDFStatistics statistics;
    const QList<DialogueKeyword> lines = parser().parsePDF(path, std::nullopt, {}, &statistics);
    EXPECT_EQ(statistics.pageCount, 5);
    EXPECT_TRUE(statistics.hasText);

    // Numbers count from 1 inside each scene; scene 3 has three lines because page 4's line
    // carries on from it.
    struct Expected { const char* scene; qint64 number; const char* speaker; const char* text; } expected[] = {
        { "1", 1, "JONAS", "Ist jemand da? Ich habe etwas gehört." },
        { "1", 2, "MIRA", "Hier oben! Komm rauf." },
        { "2", 1, "MIRA", "Wir gehen." },
        { "2", 2, "JONAS", "Jetzt sofort?" },
        { "3", 1, "JONAS", "Das bleibt unter uns." },
        { "3", 2, "MIRA", "Versprochen." },
        { "3", 3, "JONAS", "Bist du noch wach?" },
        { "4", 1, "MIRA", "Gute Nacht." },
    };
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(lines[i].sceneNumber, u(e.scene)) << i;
        EXPECT_EQ(lines[i].number, e.number) << i;
        EXPECT_EQ(lines[i].character, u(e.speaker)) << i;
        EXPECT_EQ(lines[i].dialogue, u(e.text)) << i;
        // The anchor index is zero-based, so scene "3", number 3 gives anchor { "3", 2 }.
        EXPECT_EQ(lines[i].scriptOrigin()->anchor, (ScriptAnchor { u(e.scene), e.number - 1 })) << i;
    }

    // One scene only.
    const QList<DialogueKeyword> scene3 = parser().parsePDF(path, u("3"), {});
    // Filtering to scene "3" still picks up the continuation on page 4.
    ASSERT_EQ(scene3.size(), 3);
    for (const DialogueKeyword& line : scene3)
        EXPECT_EQ(line.sceneNumber, u("3"));
    // A scene number absent from the script gives an empty list rather than an error.
    EXPECT_TRUE(parser().parsePDF(path, u("99"), {}).isEmpty());

    // A watermark entered by the user is removed wherever it occurs.
    const QList<DialogueKeyword> marked = parser().parsePDF(path, u("1"), { u("Komm rauf.") });
    // Removing "Komm rauf." from "Hier oben! Komm rauf." leaves "Hier oben!" without the trailing
    // space.
    ASSERT_EQ(marked.size(), 2);
    EXPECT_EQ(marked[1].dialogue, u("Hier oben!"));
}

TEST(ScriptParserPDFTest, DetectsWatermarks)
{
    QTemporaryDir dir;
    // The expected list is compared as a whole, so both its members and their order matter.
    const QString path = writeScreenplay(dir);
    // The title on every page counts; the cues JONAS and MIRA (on three pages or more) do not;
    // "Entwurf B" stands on two pages only; the long date header and the page numbers never count.
    EXPECT_EQ(parser().detectWatermarks(path),
              (QStringList { u("Der letzte Zug"), u("Vertraulich - nur für das Team"), u("Folge 3") }));

    // A title in capitals looks like a name: it is not detected, whether in the header or not.
    ScreenplayPdf::Builder capitals(4);
    // All caps on all four pages would meet the page threshold, yet the text is rejected because
    // it looks like a name.
    for (int page = 0; page < 4; ++page)
        capitals.add(page, 240, 62, u("DER LETZTE ZUG"));
    const QString capitalsPath = dir.filePath(u("capitals.pdf"));
    ASSERT_TRUE(capitals.write(capitalsPath));
    EXPECT_FALSE(parser().detectWatermarks(capitalsPath).contains(u("DER LETZTE ZUG")));
    // Unlike parsePDF, detectWatermarks reports a nonexistent file by returning an empty list.
    EXPECT_TRUE(parser().detectWatermarks(dir.filePath(u("missing.pdf"))).isEmpty());

    // Two pages never yield a watermark (the threshold is at least three pages).
    ScreenplayPdf::Builder small(2);
    // This two-page document holds no text at all, and two pages are below the three-page minimum
    // anyway.
    const QString smallPath = dir.filePath(u("small.pdf"));
    ASSERT_TRUE(small.write(smallPath));
    EXPECT_TRUE(parser().detectWatermarks(smallPath).isEmpty());
}

TEST(ScriptParserPDFTest, WatermarkThresholdGrowsWithThePageCount)
{
    QTemporaryDir dir;
    // 20 pages: a line must stand on at least 10 of them.
    QList<ScreenplayPdf::Text> texts;
    // "Mitte N" differs on every page and never repeats; "Zehnmal" on 10 of 20 pages reaches the
    // threshold; "Neunmal" on 9 falls one short.
    for (int page = 0; page < 20; ++page) {
        texts.append({ page, 60, 400, u("Mitte ") + QString::number(page) });
        if (page < 10)
            texts.append({ page, 60, 30, u("Zehnmal") });
        if (page < 9)
            texts.append({ page, 60, 800, u("Neunmal") });
    }
    const QString path = dir.filePath(u("twenty.pdf"));
    // ScreenplayPdf::write takes raw fragments as { page, x, y, text } plus the page count, with
    // no builder layout.
    ASSERT_TRUE(ScreenplayPdf::write(path, texts, 20));
    EXPECT_EQ(parser().detectWatermarks(path), QStringList { u("Zehnmal") });
}

TEST(ScriptParserPDFTest, ACueAtTheTopOfManyPagesIsNoWatermark)
{
    // Six pages; MIRA's speech runs over four page breaks, so "MIRA (CONT'D)" stands at the very
    // top of pages 2 to 5, inside the header band, after one of JONAS's lines at each page end.
    QTemporaryDir dir;
    const QStringList counts = { u("eins"), u("zwei"), u("drei"), u("vier") };
    // "MIRA (CONT'D)" ends up on four of six pages, often enough by count alone, so only its
    // position and cue form keep it out of the result.
    ScreenplayPdf::Builder b(6);
    b.scene(u("1"), u("INNEN. TURM - NACHT"));
    for (int page = 1; page <= 4; ++page) {
        b.cue(u("JONAS"));
        b.dialogue(u("Frage %1?").arg(counts[page - 1]));
        b.newPage();
        // The continuation cue is placed with add() at header-band coordinates instead of cue(),
        // so it sits where page headers normally stand.
        b.add(page, 250, 60, u("MIRA (CONT'D)"));
        b.dialogue(u("Antwort %1.").arg(counts[page - 1]));
    }
    // The last page carries JONAS's closing line, the ninth result.
    b.newPage();
    b.cue(u("JONAS"));
    b.dialogue(u("Ende."));
    const QString path = dir.filePath(u("cont.pdf"));
    ASSERT_TRUE(b.write(path));

    EXPECT_FALSE(parser().detectWatermarks(path).contains(u("MIRA (CONT'D)")));
    const QList<DialogueKeyword> lines = parser().parsePDF(path, std::nullopt, {});
    // Four questions, four answers and "Ende." make nine lines; the answers must be attributed to
    // MIRA, with "(CONT'D)" stripped, across each page break.
    ASSERT_EQ(lines.size(), 9);
    for (int page = 1; page <= 4; ++page) {
        // Results alternate JONAS, MIRA, so page p's pair sits at indices 2(p-1) and 2(p-1)+1.
        const DialogueKeyword& question = lines[2 * (page - 1)];
        const DialogueKeyword& answer = lines[2 * (page - 1) + 1];
        EXPECT_EQ(question.character, u("JONAS")) << page;
        EXPECT_EQ(question.dialogue, u("Frage %1?").arg(counts[page - 1])) << page;
        EXPECT_EQ(answer.character, u("MIRA")) << page;
        EXPECT_EQ(answer.dialogue, u("Antwort %1.").arg(counts[page - 1])) << page;
    }
    EXPECT_EQ(lines[8].dialogue, u("Ende."));
}

TEST(ScriptParserPDFTest, DateLineAndRevisionMarks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("date.pdf"));
    // The date line at the top shares its first word with the dialogue; only the line at the top
    // is dropped, and "Drehfassung" inside the speech survives.
    ASSERT_TRUE(ScreenplayPdf::write(path,
                                     { { 0, 60, 40, u("Drehfassung 12.03.24") },
                                       { 0, 250, 100, u("ANNA") },
                                       { 0, 170, 114, u("Drehfassung lesen wir morgen. **") } },
                                     1));
    const QList<DialogueKeyword> lines = parser().parsePDF(path, std::nullopt, {});
    ASSERT_EQ(lines.size(), 1);
    // Of the "**" mark, the test expects one asterisk to be removed and one to remain.
    EXPECT_EQ(lines[0].dialogue, u("Drehfassung lesen wir morgen. *"));
}

TEST(ScriptParserPDFTest, VisualOrder)
{
    // Fragments within 3 points of one baseline read left to right; further apart, higher first.
    EXPECT_EQ(ScriptParser::visuallyOrderedText({ { u("rechts"), 300, 700, 40, 12 }, { u("links"), 100, 702, 40, 12 } }),
              u("links\nrechts"));
    // Baselines 704 and 700 differ by 4, more than 3, so the larger value is read first; in these
    // fragments a larger y is higher on the page.
    EXPECT_EQ(ScriptParser::visuallyOrderedText({ { u("rechts"), 300, 704, 40, 12 }, { u("links"), 100, 700, 40, 12 } }),
              u("rechts\nlinks"));
    EXPECT_EQ(ScriptParser::visuallyOrderedText({ { u("unten"), 100, 100, 40, 12 }, { u("oben"), 100, 700, 40, 12 } }),
              u("oben\nunten"));

    // The same through a PDF.
    QTemporaryDir dir;
    const QString path = dir.filePath(u("order.pdf"));
    // Here y grows down the page: the pair near 100 comes first, A2 (102) and B2 (100) share a
    // line and read left to right, while B4 (200) precedes A4 (204) because they are 4 apart.
    ASSERT_TRUE(ScreenplayPdf::write(path,
                                     { { 0, 300, 100, u("B2") }, { 0, 100, 102, u("A2") },
                                       { 0, 300, 200, u("B4") }, { 0, 100, 204, u("A4") } },
                                     1));
    // extractVisuallyOrderedText works on an opened document and a zero-based page index.
    const auto document = PDFTextDocument::open(path);
    ASSERT_TRUE(document);
    EXPECT_EQ(ScriptParser::extractVisuallyOrderedText(*document, 0), u("A2\nB2\nB4\nA4"));
}

TEST(ScriptParserPDFTest, UnreadableFilesAndEmptyPages)
{
    QTemporaryDir dir;
    // Four kinds of unreadable input: plain text, an encrypted file, a truncated header and a path
    // that does not exist.
    const QString notPdf = writeBytes(dir, u("script.pdf"), "ANNA\nHallo\n");
    const QString encrypted = writeBytes(dir, u("locked.pdf"), encryptedPdf());
    const QString damaged = writeBytes(dir, u("damaged.pdf"), "%PDF-1.7\n1 0 obj << /Type /Catalog");
    // parsePDF must throw ParserError with the same kind and description for each of them;
    // ADD_FAILURE records a non-fatal failure if it returns instead.
    for (const QString& path : { notPdf, encrypted, damaged, dir.filePath(u("missing.pdf")) }) {
        try {
            parser().parsePDF(path, std::nullopt, {});
            ADD_FAILURE() << "no error for " << qPrintable(path);
        } catch (const ParserError& error) {
            EXPECT_EQ(error.kind(), ParserError::Kind::invalidPDF);
            EXPECT_EQ(error.errorDescription(), u("Could not open PDF file"));
            EXPECT_FALSE(error.reason().isEmpty());
        }
        EXPECT_TRUE(parser().detectWatermarks(path).isEmpty());
    }
    // PDFTextDocument tells encryption apart through its failure out-parameter, while the parser
    // reports every case as invalidPDF.
    PDFTextDocument::OpenFailure failure {};
    EXPECT_FALSE(PDFTextDocument::open(encrypted, &failure));
    EXPECT_EQ(failure, PDFTextDocument::OpenFailure::encrypted);

    // Pages without a text layer: no lines, one line break per page.
    const QString blank = dir.filePath(u("blank.pdf"));
    // Three pages and no text fragments; the page breaks alone give extractedCharacters 3 while
    // hasText stays false, so hasText is not just extractedCharacters > 0.
    ASSERT_TRUE(ScreenplayPdf::write(blank, {}, 3));
    ScriptParser::PDFStatistics statistics;
    EXPECT_TRUE(parser().parsePDF(blank, std::nullopt, {}, &statistics).isEmpty());
    EXPECT_EQ(statistics.extractedCharacters, 3);
    EXPECT_FALSE(statistics.hasText);
}

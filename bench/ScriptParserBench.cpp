// Screenplay parsing (a generated PDF of 30/60/120 pages and the same script as text) and the
// text similarity score on 500 script lines x 40 captions.
#include "script/ScriptParser.h"
#include "matching/TextSimilarity.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// The parser reports its progress on standard output; keep it out of the benchmark report.
class QuietStdout {
public:
    // stdout is flushed before the redirect so earlier output still reaches the real stream. The
    // original descriptor is kept with dup, and /dev/null is placed onto descriptor 1. If
    // /dev/null cannot be opened, output is left as it was.
    QuietStdout()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    // The flush sends output buffered during the quiet span to /dev/null before the saved
    // descriptor is restored. With m_saved at -1, nothing is restored.
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }

private:
    int m_saved = -1;
};

// Fixed pools that sentence and screenplayPages draw from by index. "wir" appears twice in words,
// so it is drawn twice as often.
const char* const speakers[] = { "JONAS", "MIRA", "FRAU KELLER", "BEN", "DR. ARNDT" };
const char* const words[] = {
    "ich", "du", "wir", "gehen", "morgen", "nach", "Hause", "warum", "hast", "nichts", "gesagt", "das", "Auto",
    "steht", "noch", "vor", "der", "Tür", "komm", "schnell", "wir", "müssen", "los", "hörst", "mich", "jetzt",
    "bitte", "nicht", "schon", "wieder", "Kaffee", "Zug", "Bahnhof", "Schlüssel", "vergessen", "glaube",
    "dir", "kein", "Wort", "mehr", "heute", "Abend", "später", "zusammen",
};

// The word count is uniform in [minimum, maximum]. For example, 3 to 7 gives bounded(5) → 0..4 →
// 3..7 words. The first letter is raised to upper case, and about one sentence in three ends with
// a question mark. minimum is at least 3 in every call, so text[0] exists.
QString sentence(QRandomGenerator& random, int minimum, int maximum)
{
    const int count = minimum + static_cast<int>(random.bounded(maximum - minimum + 1));
    QStringList parts;
    for (int i = 0; i < count; ++i)
        parts.append(QString::fromUtf8(words[random.bounded(static_cast<int>(std::size(words)))]));
    QString text = parts.join(QLatin1Char(' '));
    text[0] = text[0].toUpper();
    return text + (random.bounded(3) == 0 ? QStringLiteral("?") : QStringLiteral("."));
}

// One screenplay page as positioned lines (x, y from the page bottom, text).
struct PlacedLine {
    // x and y are in PDF points on the 595×842 page that screenplayPDF declares.
    double x;
    double y;
    QString text;
};

QList<QList<PlacedLine>> screenplayPages(int pageCount)
{
    // A fixed seed makes every page set identical across runs, so the PDF and text benchmarks
    // parse the same script.
    QRandomGenerator random(4711);
    QList<QList<PlacedLine>> pages;
    int scene = 1;
    for (int page = 0; page < pageCount; ++page) {
        QList<PlacedLine> lines;
        // Header, page number and footer repeat at fixed positions on every page.
        lines.append({ 72, 800, QStringLiteral("Drehfassung vom 12.03.24 - Kestrune Film") });
        lines.append({ 520, 800, QStringLiteral("%1.").arg(page + 1) });
        lines.append({ 200, 30, QStringLiteral("Vertraulich - nur für das Team") });
        double y = 760;
        const auto add = [&](double x, const QString& text) {
            lines.append({ x, y, text });
            y -= 14;
        };
        // The scene number is printed at the left and right margins on the same line.
        const QString number = QString::number(scene++);
        lines.append({ 40, y, number });
        lines.append({ 540, y, number });
        add(90, QStringLiteral("INNEN. WOHNUNG %1 - NACHT").arg(scene));
        y -= 14;
        add(90, QStringLiteral("Die Tür fällt ins Schloss. Langsam kommt Licht in den Raum."));
        // Speech blocks are added until y falls to 120. Each block has a gap, a speaker at x 250,
        // a parenthetical at 210 in one case of four, and one to three dialogue lines at 170 that
        // stop at y 90. All of these stay above the footer at y 30.
        while (y > 120) {
            y -= 14;
            add(250, QString::fromUtf8(speakers[random.bounded(static_cast<int>(std::size(speakers)))]));
            if (random.bounded(4) == 0)
                add(210, QStringLiteral("(leise)"));
            const int dialogueLines = 1 + static_cast<int>(random.bounded(3));
            for (int i = 0; i < dialogueLines && y > 90; ++i)
                add(170, sentence(random, 3, 7));
        }
        pages.append(lines);
    }
    return pages;
}

// Latin-1 text as a PDF string literal.
QByteArray pdfString(const QString& text)
{
    // Parentheses and backslash are escaped, and printable ASCII is copied. Other values below 256
    // become three-digit octal, for example 'ü' (252) becomes \374. Anything above 255 becomes
    // '?'.
    QByteArray out = "(";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '(' || u == ')' || u == '\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u >= 32 && u < 127) {
            out += static_cast<char>(u);
        } else if (u < 256) {
            out += '\\' + QByteArray::number(u, 8).rightJustified(3, '0');
        } else {
            out += '?';
        }
    }
    return out + ")";
}

// A plain PDF with the standard Courier font: one content stream per page.
QByteArray screenplayPDF(const QList<QList<PlacedLine>>& pages)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    // The offset is recorded before the object is written, and the object number is the count
    // after appending. The order of object() calls therefore fixes the numbers the references
    // below assume.
    const auto object = [&](const QByteArray& body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int pageCount = static_cast<int>(pages.size());
    // 1 catalog, 2 pages, 3 font, then page i at 4 + 2i and its content at 5 + 2i.
    object("<< /Type /Catalog /Pages 2 0 R >>");
    // Page objects are numbered 4, 6, 8 and so on, matching the layout stated above.
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) + " >>");
    // WinAnsiEncoding lets the octal escapes from pdfString show as Latin-1 letters.
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < pageCount; ++i) {
        // Page i uses font 3 as F1 and content object 5 + 2i. For example, page 0 is object 4 with
        // content 5.
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> /Contents "
               + QByteArray::number(5 + 2 * i) + " 0 R >>");
        QByteArray content;
        for (const PlacedLine& line : pages[i]) {
            // Each line is its own text object in 12 pt Courier, moved to (x, y) by Td and drawn
            // by Tj.
            content += "BT /F1 12 Tf " + QByteArray::number(line.x) + " " + QByteArray::number(line.y) + " Td "
                + pdfString(line.text) + " Tj ET\n";
        }
        // /Length is the byte size of the content, which ends with a newline before endstream.
        object("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream");
    }
    // The cross-reference table starts with the free entry 0 and then lists each object's
    // ten-digit offset in number order. /Size counts entry 0 as well.
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The same lines in page order, without positions, one per text line. Headers and footers
// therefore appear as ordinary lines.
QString screenplayText(const QList<QList<PlacedLine>>& pages)
{
    QString text;
    for (const QList<PlacedLine>& page : pages) {
        for (const PlacedLine& line : page)
            text += line.text + QLatin1Char('\n');
    }
    return text;
}

// Created on first use and kept until the program ends, so the PDF files stay valid across all
// benchmarks.
QTemporaryDir& benchFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// Each page count is written once and its path cached. If the file cannot be opened, the path is
// still cached and the parser is given a file that was never written.
const QString& screenplayFile(int pageCount)
{
    static std::map<int, QString> files;
    auto found = files.find(pageCount);
    if (found == files.end()) {
        const QString path = benchFolder().filePath(QStringLiteral("screenplay_%1.pdf").arg(pageCount));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(screenplayPDF(screenplayPages(pageCount)));
        found = files.emplace(pageCount, path).first;
    }
    return found->second;
}

void BM_ParseScreenplayPDF(benchmark::State& state)
{
    const int pageCount = static_cast<int>(state.range(0));
    // The PDF is generated and written before the timed loop.
    const QString path = screenplayFile(pageCount);
    qsizetype lines = 0;
    {
        // Output is silenced only around the loop. The counters are set after stdout is restored.
        QuietStdout quiet;
        for (auto _ : state) {
            const QList<DialogueKeyword> parsed = ScriptParser::shared().parsePDF(path, std::nullopt, {});
            lines = parsed.size();
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.counters["lines"] = static_cast<double>(lines);
    // With N set to the page count, the framework fits the 30, 60 and 120 page timings to a linear
    // curve.
    state.SetComplexityN(pageCount);
}
BENCHMARK(BM_ParseScreenplayPDF)->Arg(30)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ParseScreenplayText(benchmark::State& state)
{
    const int pageCount = static_cast<int>(state.range(0));
    // Built from the same seed as the PDF and kept outside the loop, so only parsing is timed.
    const QString text = screenplayText(screenplayPages(pageCount));
    qsizetype lines = 0;
    {
        QuietStdout quiet;
        for (auto _ : state) {
            const QList<DialogueKeyword> parsed = ScriptParser::shared().parseScriptText(text);
            lines = parsed.size();
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.SetComplexityN(pageCount);
}
BENCHMARK(BM_ParseScreenplayText)->Arg(30)->Arg(60)->Arg(120)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Half the captions render a script line with small changes, half are unrelated speech.
struct SimilarityInput {
    QStringList scriptLines;
    QStringList captions;
};

const SimilarityInput& similarityInput()
{
    // Built once on first use from a fixed seed, so both similarity benchmarks compare the same
    // pairs.
    static const SimilarityInput input = [] {
        SimilarityInput in;
        QRandomGenerator random(815);
        for (int i = 0; i < 500; ++i)
            in.scriptLines.append(sentence(random, 4, 12));
        for (int i = 0; i < 40; ++i) {
            // Even captions are a random script line in lower case. Odd captions are new sentences
            // of 3 to 10 words. Both kinds then get " nicht " replaced by " nich ".
            QString caption = i % 2 == 0 ? in.scriptLines[static_cast<int>(random.bounded(500))].toLower()
                                         : sentence(random, 3, 10);
            caption.replace(QStringLiteral(" nicht "), QStringLiteral(" nich "));
            in.captions.append(caption);
        }
        return in;
    }();
    return input;
}

// The full comparison (score, components, status, differences) of every pair.
void BM_SimilarityCompareMatrix(benchmark::State& state)
{
    const SimilarityInput& input = similarityInput();
    const TextSimilarity& similarity = TextSimilarity::shared();
    for (auto _ : state) {
        double sum = 0;
        for (const QString& line : input.scriptLines) {
            for (const QString& caption : input.captions)
                sum += similarity.compare(line, caption).score;
        }
        benchmark::DoNotOptimize(sum);
    }
    // 500 lines × 40 captions = 20,000 pairs per iteration.
    state.SetItemsProcessed(state.iterations() * 500 * 40);
}
BENCHMARK(BM_SimilarityCompareMatrix)->Unit(benchmark::kMillisecond);

// The score alone, as score matrices use it: per call (both texts prepared for every pair) or
// prepared (each line and caption prepared once per matrix, the preparation counted).
void BM_SimilarityScoreMatrix(benchmark::State& state)
{
    const bool prepared = state.range(0) != 0;
    const SimilarityInput& input = similarityInput();
    const TextSimilarity& similarity = TextSimilarity::shared();
    for (auto _ : state) {
        double sum = 0;
        if (prepared) {
            // The prepared path makes 40 caption plus 500 line preparations per iteration, inside
            // the timing.
            std::vector<PreparedText> captions;
            captions.reserve(static_cast<size_t>(input.captions.size()));
            for (const QString& caption : input.captions)
                captions.push_back(similarity.prepare(caption));
            for (const QString& line : input.scriptLines) {
                const PreparedText row = similarity.prepare(line);
                for (const PreparedText& caption : captions)
                    sum += similarity.score(row, caption);
            }
        } else {
            for (const QString& line : input.scriptLines) {
                for (const QString& caption : input.captions)
                    sum += similarity.score(line, caption);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 500 * 40);
}
// Arg 0 measures the per-call score and Arg 1 the prepared one, reported under the name
// "prepared".
BENCHMARK(BM_SimilarityScoreMatrix)->Arg(0)->Arg(1)->ArgName("prepared")->Unit(benchmark::kMillisecond);


}   // namespace

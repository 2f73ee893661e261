/*
 * Drives --generate-keywords end to end on real FCPXML exports. Workspace builds each case in a
 * temporary folder: the export copied as autosequence.fcpxml, and a source event whose browser
 * holds copies of the project's sync and multicam clips. It also writes keywords.json and
 * match_results.json, which tie one numbered line to each clip. The program then runs with a
 * private home. The tests read back the written source_keywords.fcpxml, check refusals one fault
 * at a time, and check that with --output /dev/stdout only the document goes to standard output.
 */
#include "export/CaptionGenerator.h"
#include "export/KeywordExporter.h"
#include "matching/SyncClipMatcher.h"
#include "model/JsonCoding.h"

#include "core/JsonEncoding.h"
#include "ProgramRun.h"
#include "platform/fcpxml/FCPXMLTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ProcessRun = ProgramRun;

ProcessRun runKeywords(const QString& home, const QStringList& arguments)
{
    return runProgramIn(home, arguments);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array rather than failing the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from the helper; the calling test carries on with
    // the file unwritten.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A working folder beside a source event: the autosequence (the real export with its project),
// the source event (the same document whose project clips are also the event's browser clips),
// one script line per autosequence clip and a match result placing it 1 s into the clip.
struct Workspace {
    QTemporaryDir dir;
    // Given to every run as the program's home. The missing match_results message names its tmp
    // subfolder as the second place searched.
    QTemporaryDir home;
    QString source;
    // clipNames and expectedValues run in parallel, with one entry per extracted sync clip in
    // extraction order.
    QStringList clipNames;
    QStringList expectedValues;

    explicit Workspace(const QString& realExport)
    {
        const QString text = QString::fromUtf8(readAll(fcpxmltest::fixturePath(QStringLiteral("real-exports/") + realExport)));
        writeFile(path(QStringLiteral("autosequence.fcpxml")), text.toUtf8());

        FCPXMLDocument document = FCPXMLDocument::fromXmlString(text);
        // Copies go into the first event ahead of its first project, so they become browser clips
        // of the same event; the project itself stays in the source.
        FCPXMLElement event = KeywordExporter::allEvents(document).front();
        const FCPXMLElement spine = document.projects().front().sequence().spine();
        for (const FCPXMLElement& item : spine.storyItems()) {
            if (item.is(FCPXMLElementKind::SyncClip) || item.is(FCPXMLElementKind::MCClip)) {
                FCPXMLElement clip = event.insertCopyBefore(item, event.projects().front());
                // The spine offset is dropped from the copy; every other attribute and child comes
                // across.
                clip.removeAttribute("offset");
            }
        }
        source = path(QStringLiteral("source.fcpxml"));
        writeFile(source, document.toData());

        // The detected rate is rounded to whole frames, both for clip extraction and for the match
        // times.
        const double fps = CaptionGenerator::detectFrameRate(text);
        QJsonArray lines;
        QJsonArray results;
        int number = 0;
        for (const SyncClipData& clip : SyncClipMatcher::extractSyncClips(text, int(std::llround(fps)))) {
            DialogueKeyword line;
            line.number = ++number;
            line.character = QStringLiteral("Nora");
            line.dialogue = QStringLiteral("Line %1").arg(number);
            lines.append(line.toJson());
            CaptionMatch match;
            match.caption.clipName = clip.clipName;
            // Times are in frames. At 25 fps, a clip at offset 100 gets a match from 125 to 150,
            // one to two seconds into the clip.
            match.caption.startTime = clip.clipOffset + std::llround(fps);
            match.caption.endTime = clip.clipOffset + 2 * std::llround(fps);
            match.similarity = 0.9;
            MatchResult result;
            // The match result refers to the line by the id the DialogueKeyword already has.
            result.keywordId = line.id;
            result.matches = {match};
            results.append(result.toJson());
            clipNames.append(clip.clipName);
            expectedValues.append(QStringLiteral("%1 NORA Line %2").arg(number, 3, 10, QLatin1Char('0')).arg(number));
        }
        writeFile(path(QStringLiteral("keywords.json")), JsonEncoding::encode(lines));
        writeFile(path(QStringLiteral("match_results.json")), JsonEncoding::encode(results));
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    ProcessRun run(const QStringList& extra = {}) const
    {
        // The source path always comes right after the flag, with any extras after it.
        return runKeywords(home.path(), QStringList {QStringLiteral("--generate-keywords"), source} + extra);
    }
};

QStringList keywordValues(const QString& xml)
{
    QStringList values;
    const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
    // Only the first event's items are read, and a keyword without a value counts as an empty
    // string.
    for (const FCPXMLElement& item : KeywordExporter::allEvents(document).front().items()) {
        for (const FCPXMLElement& keyword : item.keywords())
            values.append(keyword.value().value_or(QString()));
    }
    return values;
}

}   // namespace

TEST(CLIGenerateKeywordsTest, WritesValidKeywordsOntoRealExports)
{
    for (const QString& name : {QStringLiteral("SyncClip.fcpxml"), QStringLiteral("SyncClipRoles.fcpxml"),
                               QStringLiteral("SyncClipRoles2.fcpxml"), QStringLiteral("MulticamMarkers.fcpxml"),
                               QStringLiteral("MulticamMarkers2.fcpxml")}) {
        SCOPED_TRACE(name.toStdString());
        Workspace ws(name);
        ASSERT_FALSE(ws.clipNames.isEmpty());
        // The source bytes are kept to show that the command writes beside the source and leaves
        // the source unchanged.
        const QByteArray sourceBefore = readAll(ws.source);
        const ProcessRun run = ws.run();
        ASSERT_EQ(run.status, 0) << run.output.toStdString();
        const QString output = ws.path(QStringLiteral("source_keywords.fcpxml"));
        EXPECT_TRUE(run.output.contains(QStringLiteral("[CLI] SUCCESS: Keywords written to ") + output));
        EXPECT_TRUE(run.output.contains(QStringLiteral("[CLI] Exported ")));
        EXPECT_EQ(readAll(ws.source), sourceBefore);

        const auto lint = fcpxmltest::runXmllint(output);
        // Unlike the autosequence test, this one requires xmllint.
        ASSERT_TRUE(lint.available);
        EXPECT_EQ(lint.exitCode, 0) << lint.output.toStdString();
        const QStringList values = keywordValues(QString::fromUtf8(readAll(output)));
        // The last line placed on a clip name wins for every browser clip of that name.
        EXPECT_TRUE(values.contains(ws.expectedValues.last())) << values.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(values.contains(QStringLiteral(" Action Cut")));
        // The written document carries no project.
        EXPECT_FALSE(readAll(output).contains("<project"));
    }
}

TEST(CLIGenerateKeywordsTest, EveryRefusalExitsOneWithItsMessage)
{
    Workspace ws(QStringLiteral("SyncClip.fcpxml"));
    const QString folder = QFileInfo(ws.source).path();
    const auto expectRefusal = [&](const ProcessRun& run, const QString& message) {
        EXPECT_EQ(run.status, 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(message)) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains(QStringLiteral("SUCCESS")));
    };
    expectRefusal(runKeywords(ws.home.path(), {QStringLiteral("--generate-keywords")}),
                  QStringLiteral("[CLI] ERROR: Missing source event FCPXML. Usage: --generate-keywords "
                                 "<source_event.fcpxml> [--autosequence <autosequence.fcpxml>]"));
    expectRefusal(runKeywords(ws.home.path(), {QStringLiteral("--generate-keywords"), ws.path(QStringLiteral("none.fcpxml"))}),
                  QStringLiteral("[CLI] ERROR: Source event file not found: ") + ws.path(QStringLiteral("none.fcpxml")));
    // A named autosequence that is missing: no fall-back to the one beside the source.
    expectRefusal(ws.run({QStringLiteral("--autosequence"), ws.path(QStringLiteral("gone.fcpxml"))}),
                  QStringLiteral("[CLI] ERROR: autosequence.fcpxml not found. Pass --autosequence <path>"));
    // Writing onto the source is refused, and no SUCCESS line appears.
    expectRefusal(ws.run({QStringLiteral("--output"), ws.source}), QStringLiteral("would overwrite an input file"));
    // A folder that cannot exist: its parent is a file.
    expectRefusal(ws.run({QStringLiteral("--output"), ws.path(QStringLiteral("keywords.json/out.fcpxml"))}),
                  QStringLiteral("[CLI] ERROR: Failed to write output to"));

    const QByteArray keywords = readAll(ws.path(QStringLiteral("keywords.json")));
    const QByteArray results = readAll(ws.path(QStringLiteral("match_results.json")));
    const struct {
        const char* file;
        QByteArray content;   // empty: removed
        QString message;
    } inputs[] = {
        // The message names the places that were searched: the folder and the private temporary folder.
        {"match_results.json", {}, QStringLiteral("[CLI] ERROR: match_results.json not found in %1 or %2/tmp/").arg(folder, ws.home.path())},
        {"match_results.json", "[{\"id\": 1}]", QStringLiteral("could not be decoded")},
        {"match_results.json", "not json", QStringLiteral("is not valid JSON")},
        {"keywords.json", {}, QStringLiteral("[CLI] ERROR: no keywords.json")},
        {"keywords.json", "{}", QStringLiteral("could not be decoded")},
        {"keywords.json", "[]", QStringLiteral("0 match results resolve against keywords.json")},
        {"source.fcpxml", "\xff\xfe<fcpxml/>", QStringLiteral("is not UTF-8 text")},
        {"source.fcpxml", "<fcpxml version=\"1.11\"><resources/></fcpxml>",
         QStringLiteral("[CLI] ERROR: No event found in source FCPXML")},
    };
    const QByteArray source = readAll(ws.source);
    // Each entry either removes one file (empty content) or overwrites it, then runs once, and
    // afterwards all three files are restored. Every case therefore meets a single fault.
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.file);
        const QString path = ws.path(QString::fromLatin1(input.file));
        if (input.content.isEmpty())
            QFile::remove(path);
        else
            writeFile(path, input.content);
        expectRefusal(ws.run(), input.message);
        writeFile(ws.path(QStringLiteral("keywords.json")), keywords);
        writeFile(ws.path(QStringLiteral("match_results.json")), results);
        writeFile(ws.source, source);
    }
    // Every run above refused, so the default output was never written.
    EXPECT_FALSE(QFile::exists(ws.path(QStringLiteral("source_keywords.fcpxml"))));

    // To standard output, with the handles given as signed integers (an unreadable one is 0).
    const ProcessRun printed = ws.run({QStringLiteral("--output"), QStringLiteral("/dev/stdout"),
                                       QStringLiteral("--handle-start"), QStringLiteral("-5"),
                                       QStringLiteral("--handle-end"), QStringLiteral("x")});
    EXPECT_EQ(printed.status, 0) << printed.output.toStdString();
    EXPECT_TRUE(printed.output.contains(QStringLiteral("start=-5 end=0 frames")));
    EXPECT_TRUE(printed.output.contains(QStringLiteral("<keyword ")));

    // Standard output then carries the document alone; every log line goes to standard error.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KESTRUNE_HOME"), ws.home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KESTRUNE_BINARY), {QStringLiteral("--generate-keywords"), ws.source,
                                                    QStringLiteral("--output"), QStringLiteral("/dev/stdout")});
    // Waits up to 60 s.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray document = process.readAllStandardOutput();
    const QByteArray log = process.readAllStandardError();
    EXPECT_TRUE(document.startsWith("<?xml")) << document.left(200).toStdString();
    EXPECT_FALSE(document.contains("[CaptionGenerator]"));
    EXPECT_FALSE(document.contains("[CLI]"));
    EXPECT_TRUE(log.contains("[CLI] SUCCESS"));
    // The captured standard output must parse as a whole document.
    EXPECT_NO_THROW(FCPXMLDocument::fromXmlString(QString::fromUtf8(document)));
}

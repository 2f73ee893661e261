/*
 * Runs the program with --parse-script on PDFs built on the fly and on text files written into a
 * temporary folder, then checks the exit status, the log lines and the JSON keyword array it
 * writes. Each run gets the temporary folder's path through runParseScript, and readArray turns
 * the output file back into a JSON array for DialogueKeyword::fromJson. The cases are a screenplay
 * PDF, colon-format and screenplay-format text, and inputs that must fail with status 1 and leave
 * no output file behind.
 */
#include "model/keywords/DialogueKeyword.h"

#include "ProgramRun.h"
#include "app/script/ScreenplayPdf.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Converts a UTF-8 literal, so expected German text compares as written.
QString u(const char* text) { return QString::fromUtf8(text); }

using ProcessRun = ProgramRun;

ProcessRun runParseScript(const QTemporaryDir& home, const QStringList& arguments)
{
    // Puts the mode flag first, so callers pass only the input and its options; the temporary
    // folder's path goes along with every run.
    return runProgramIn(home.path(), QStringList { u("--parse-script") } + arguments);
}

// Gives an empty array when the file cannot be opened or holds no JSON array, so a missing output
// and an empty one read alike; tests that care check existence on their own.
QJsonArray readArray(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

}

TEST(CLIParseScriptTest, WritesTheLinesOfAPdf)
{
    QTemporaryDir dir;
    ScreenplayPdf::Builder b(1);
    b.scene(u("7"), u("INNEN. WERKSTATT - NACHT"));
    b.cue(u("JONAS"));
    b.dialogue(u("Ist jemand da?"));
    b.cue(u("MIRA (O.S.)"));
    b.dialogue(u("Hier oben!"));
    const QString input = dir.filePath(u("szene.pdf"));
    ASSERT_TRUE(b.write(input));
    const QString output = dir.filePath(u("lines.json"));

    const ProcessRun run = runParseScript(dir, { input, u("--output"), output });
    EXPECT_EQ(run.status, 0) << qPrintable(run.output);
    // The cue MIRA (O.S.) must show up as plain MIRA in the character list, and the 2 keywords are
    // the two dialogue lines.
    for (const char* expected : { "[CLI] === Parse Script ===", "[ScriptParser] PDF has 1 pages", "[CLI] Parsed 2 keywords",
                                  "[CLI] SUCCESS: Keywords written to ", "[CLI] Scenes: 7", "[CLI] Characters: JONAS, MIRA" })
        EXPECT_TRUE(run.output.contains(u(expected))) << expected << "\n" << qPrintable(run.output);

    const QJsonArray array = readArray(output);
    ASSERT_EQ(array.size(), 2);
    const DialogueKeyword first = DialogueKeyword::fromJson(array[0]);
    EXPECT_EQ(first.character, u("JONAS"));
    EXPECT_EQ(first.dialogue, u("Ist jemand da?"));
    EXPECT_EQ(first.sceneNumber, u("7"));
    // The first line keeps its place in the script: an anchor built from scene 7 and 0.
    EXPECT_EQ(first.scriptOrigin()->anchor, (ScriptAnchor { u("7"), 0 }));

    // Default output name; a scene that does not exist writes an empty array.
    const ProcessRun scene = runParseScript(dir, { input, u("--scene"), u("99") });
    EXPECT_EQ(scene.status, 0) << qPrintable(scene.output);
    EXPECT_TRUE(scene.output.contains(u("[CLI] Scene:  99")));
    EXPECT_TRUE(scene.output.contains(u("[CLI] Parsed 0 keywords")));
    // With no --output the name comes from the input, so szene.pdf gives szene_keywords.json in
    // the same folder; it is written even when it holds nothing.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(u("szene_keywords.json"))));
    EXPECT_TRUE(readArray(dir.filePath(u("szene_keywords.json"))).isEmpty());
}

TEST(CLIParseScriptTest, ReadsPlainTextScripts)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(u("liste.txt"));
    // A leading number and two Name: line pairs, which the parser reports as the colon format.
    writeFile(input, "1. Anna: Wo warst du?\nBen: Im Kino.\n");
    const ProcessRun run = runParseScript(dir, { input });
    EXPECT_EQ(run.status, 0) << qPrintable(run.output);
    EXPECT_TRUE(run.output.contains(u("[ScriptParser] Detected Colon Format with 2 keywords")));
    const QJsonArray array = readArray(dir.filePath(u("liste_keywords.json")));
    ASSERT_EQ(array.size(), 2);
    // The second line, Ben's, is number 2 and marked authored.
    EXPECT_TRUE(DialogueKeyword::fromJson(array[1]).isAuthored());
    EXPECT_EQ(DialogueKeyword::fromJson(array[1]).number, 2);

    // A screenplay pasted as text keeps its dialogue although its title page has colon lines.
    const QString screenplay = dir.filePath(u("screenplay.txt"));
    writeFile(screenplay, "Title: The Lighthouse\nCredit: Written by\nAuthor: Ada Brenner\nDraft date: 1 March 2026\n\n"
                          "EXT. HARBOUR - DAY\n\nWaves break against the pier.\n\nMIRA\nIs the boat ready?\n\n"
                          "JONAS\nAlmost. Give me a minute.\n\nMIRA\nWe have no minute.\n");
    const ProcessRun screenplayRun = runParseScript(dir, { screenplay });
    EXPECT_EQ(screenplayRun.status, 0) << qPrintable(screenplayRun.output);
    // The title page's Title:, Credit:, Author: and Draft date: lines must not win the colon
    // detection; the log says the text is read as a screenplay.
    EXPECT_TRUE(screenplayRun.output.contains(u("reading the text as a screenplay"))) << qPrintable(screenplayRun.output);
    // MIRA speaks first in the text, yet the list reads JONAS, MIRA, so names are not printed in
    // order of appearance.
    EXPECT_TRUE(screenplayRun.output.contains(u("[CLI] Characters: JONAS, MIRA"))) << qPrintable(screenplayRun.output);
    const QJsonArray dialogue = readArray(dir.filePath(u("screenplay_keywords.json")));
    // Three dialogue blocks; the action line about the waves is not a keyword.
    ASSERT_EQ(dialogue.size(), 3);
    EXPECT_EQ(DialogueKeyword::fromJson(dialogue[0]).dialogue, u("Is the boat ready?"));
    EXPECT_EQ(DialogueKeyword::fromJson(dialogue[2]).character, u("MIRA"));
    EXPECT_TRUE(DialogueKeyword::fromJson(dialogue[2]).scriptOrigin());
}

TEST(CLIParseScriptTest, BadInputFailsAndWritesNothing)
{
    QTemporaryDir dir;
    const QString output = dir.filePath(u("out.json"));
    const QString notPdf = dir.filePath(u("fake.pdf"));
    writeFile(notPdf, "just text");
    const QString empty = dir.filePath(u("empty.txt"));
    writeFile(empty, " \n\n");
    const QString binary = dir.filePath(u("data.bin"));
    writeFile(binary, QByteArray("\xff\xfe\x00\x01garbage", 11));
    const QString blankPdf = dir.filePath(u("scan.pdf"));
    // A PDF with no lines, which the parser must reject as holding no text.
    ASSERT_TRUE(ScreenplayPdf::write(blankPdf, {}, 2));

    // Each case pairs a set of arguments with a piece of text the log must contain.
    struct Case { QStringList arguments; const char* message; } cases[] = {
        { {}, "[CLI] ERROR: Missing input file. Usage: --parse-script <script.pdf>" },
        { { dir.filePath(u("missing.pdf")) }, "[CLI] ERROR: Input file not found: " },
        { { notPdf, u("--output"), output }, "[CLI] ERROR: Script parsing failed: Could not open PDF file" },
        { { empty, u("--output"), output }, "[CLI] ERROR: Script parsing failed: The script file is empty" },
        { { binary, u("--output"), output }, "[CLI] ERROR: Script parsing failed: The script file is neither a PDF nor UTF-8 text" },
        { { blankPdf, u("--output"), output }, "[CLI] ERROR: Script parsing failed: The PDF contains no text" },
        { { u("--output"), output }, "[CLI] ERROR: Missing input file." },
    };
    for (const Case& c : cases) {
        const ProcessRun run = runParseScript(dir, c.arguments);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_TRUE(run.output.contains(u(c.message))) << c.message << "\n" << qPrintable(run.output);
        // The shared output path must still be absent after every failure, including the last
        // case, where --output is given but no input.
        EXPECT_FALSE(QFileInfo::exists(output)) << c.message;
    }

    // An output in a folder that does not exist fails; no folder is created.
    const QString list = dir.filePath(u("liste.txt"));
    writeFile(list, "Anna: Hallo\n");
    // A valid one-line colon script, so the only fault left is the output folder.
    const ProcessRun run = runParseScript(dir, { list, u("--output"), dir.filePath(u("no/such/out.json")) });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.output.contains(u("[CLI] ERROR: Script parsing failed: The folder ") + dir.filePath(u("no/such"))
                                    + u(" does not exist")))
        << qPrintable(run.output);
    EXPECT_FALSE(run.output.contains(u("SUCCESS")));
    // The missing parent folders must not be created as a side effect.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u("no"))));
}

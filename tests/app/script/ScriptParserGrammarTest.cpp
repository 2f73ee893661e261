/*
 * Checks ScriptParser on German screenplay text. parseScreenplay turns cues and the dialogue under
 * them into numbered DialogueKeywords with scene numbers and script anchors. Its helpers, usable
 * alone, recognise scene headings, page numbers, cue names, action lines and revision marks. Scene
 * numbers take effect at the next slug line, numbering and anchor indices count per scene, and
 * blank lines, action lines and cues end a dialogue block. cleanDialogue strips action text, page
 * numbers and revision marks, and without an explicit flag it reads its trim setting from
 * UserDefaults on each call.
 */
#include "script/ScriptParser.h"

#include "core/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

const ScriptParser& parser() { return ScriptParser::shared(); }

QString u(const char* text) { return QString::fromUtf8(text); }

// Joins with a bare line feed, so these texts never contain CR.
QString joinLines(std::initializer_list<const char*> lines)
{
    QStringList list;
    for (const char* line : lines)
        list.append(u(line));
    return list.join(QLatin1Char('\n'));
}

// Dereferences scriptOrigin unchecked, so it only fits lines produced by the parser.
ScriptAnchor anchorOf(const DialogueKeyword& line)
{
    return line.scriptOrigin()->anchor;
}

}

TEST(ScriptParserGrammarTest, WorkedExample)
{
    // The scene number "7" applies from the slug line on. The opening action line is skipped and
    // "(leise)" is dropped. The extension "(O.S.)" is cut from MIRA, and the trailing action line
    // is not added to MIRA's dialogue.
    const QString text = joinLines({ "7", "INNEN. WERKSTATT - NACHT", "", "Jonas kommt herein.", "JONAS", "(leise)",
                                     "Ist jemand da?", "MIRA (O.S.)", "Hier oben!", "JONAS geht zur Treppe." });
    const QList<DialogueKeyword> lines = parser().parseScreenplay(text);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].number, 1);
    EXPECT_EQ(lines[0].character, u("JONAS"));
    EXPECT_EQ(lines[0].dialogue, u("Ist jemand da?"));
    EXPECT_EQ(lines[0].sceneNumber, u("7"));
    // Anchors are (scene, index within scene); the index counts 0, 1 as the line numbers count 1,
    // 2.
    EXPECT_EQ(anchorOf(lines[0]), (ScriptAnchor { u("7"), 0 }));
    EXPECT_EQ(lines[0].suffix, QString());
    EXPECT_TRUE(lines[0].isSelected);
    EXPECT_FALSE(lines[0].isManuallyAdded);
    EXPECT_FALSE(lines[0].numberOverride);
    EXPECT_EQ(lines[0].scriptOrigin()->character, u("JONAS"));
    EXPECT_EQ(lines[0].scriptOrigin()->dialogue, u("Ist jemand da?"));
    EXPECT_TRUE(lines[0].scriptOrigin()->absorbed.isEmpty());
    EXPECT_EQ(lines[1].number, 2);
    EXPECT_EQ(lines[1].character, u("MIRA"));
    EXPECT_EQ(lines[1].dialogue, u("Hier oben!"));
    EXPECT_EQ(anchorOf(lines[1]), (ScriptAnchor { u("7"), 1 }));
    EXPECT_NE(lines[0].id, lines[1].id);
}

TEST(ScriptParserGrammarTest, EmptyAndSceneLessTexts)
{
    // Empty text gives no lines, yet splitting it gives one empty line.
    EXPECT_TRUE(parser().parseScreenplay(QString()).isEmpty());
    EXPECT_EQ(ScriptParser::splitLines(QString()).size(), 1);

    // Without any scene, lines still number from 1 and anchor to a null scene with indices 0, 1,
    // 2.
    const QList<DialogueKeyword> lines =
        parser().parseScreenplay(joinLines({ "ANNA", "Hallo.", "", "BEN", "Hi.", "", "ANNA", "Wie geht's?" }));
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].number, i + 1);
        EXPECT_FALSE(lines[i].sceneNumber);
        EXPECT_EQ(anchorOf(lines[i]), (ScriptAnchor { std::nullopt, i }));
    }
}

TEST(ScriptParserGrammarTest, SceneNumbersTakeEffectAtTheSlugLine)
{
    // The number is normalised: leading zeros dropped, letters upper-cased, a doubled number
    // collapsed, asterisks removed. A blank line may separate it from the slug.
    struct Case { const char* number; const char* scene; } cases[] = {
        { "007", "7" }, { "12a", "12A" }, { "7 7", "7" }, { "12A   12A", "12A" }, { "*7*", "7" },
    };
    for (const Case& c : cases) {
        const auto lines = parser().parseScreenplay(joinLines({ c.number, "", "INNEN. KÜCHE - TAG", "ANNA", "Hallo." }));
        ASSERT_EQ(lines.size(), 1) << c.number;
        EXPECT_EQ(lines[0].sceneNumber, u(c.scene)) << c.number;
        EXPECT_EQ(anchorOf(lines[0]), (ScriptAnchor { u(c.scene), 0 }));
    }
    // '12.' before a slug line sets no scene.
    auto lines = parser().parseScreenplay(joinLines({ "12.", "INNEN. KÜCHE - TAG", "ANNA", "Hallo." }));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_FALSE(lines[0].sceneNumber);

    // A scene number without a following slug line leaves the previous scene current.
    lines = parser().parseScreenplay(joinLines({ "3", "INNEN. FLUR - TAG", "ANNA", "Eins.", "", "", "4A", "BEN",
                                                  "Zwei.", "", "", "", "", "", "", "INT. HAUS", "ANNA", "Drei." }));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].sceneNumber, u("3"));
    EXPECT_EQ(lines[1].number, 2);
    EXPECT_EQ(lines[2].sceneNumber, u("4A"));
    EXPECT_EQ(lines[2].number, 1);
}

TEST(ScriptParserGrammarTest, PageNumbersAreDroppedInsideABlock)
{
    // The page number "23" inside the block is removed, and the text parts join with one space.
    const auto lines = parser().parseScreenplay(joinLines({ "ANNA", "Ich gehe", "23", "jetzt nach Hause." }));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].dialogue, u("Ich gehe jetzt nach Hause."));
}

TEST(ScriptParserGrammarTest, CuesAndBlocks)
{
    // Extensions are cut from the cue.
    auto lines = parser().parseScreenplay(joinLines({ "MIRA (V.O.)", "Eins.", "", "", "MIRA (CONT'D", "Zwei." }));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].character, u("MIRA"));
    EXPECT_EQ(lines[1].character, u("MIRA"));

    // Two text lines join with one space; the parenthetical between them is dropped.
    lines = parser().parseScreenplay(joinLines({ "ANNA", "Ich weiß", "(leise)", "es nicht." }));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].dialogue, u("Ich weiß es nicht."));

    // A cue directly followed by a cue yields nothing for the first; the count does not move.
    lines = parser().parseScreenplay(joinLines({ "ANNA", "BEN", "Hallo." }));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].character, u("BEN"));
    EXPECT_EQ(lines[0].number, 1);

    // A cue as the last line produces nothing; a colon cue is no cue.
    EXPECT_TRUE(parser().parseScreenplay(joinLines({ "Etwas Text.", "ANNA" })).isEmpty());
    // A name ending in a colon is not a cue, so "Hallo." is never taken as dialogue.
    EXPECT_TRUE(parser().parseScreenplay(joinLines({ "MIRA:", "Hallo." })).isEmpty());

    // Mixed case: a cue outside a block, plain text inside one.
    lines = parser().parseScreenplay(joinLines({ "MIRA", "Eins.", "", "", "Mira", "Zwei.", "Mira", "Drei." }));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].character, u("MIRA"));
    EXPECT_EQ(lines[1].dialogue, u("Zwei. Mira Drei."));
}

TEST(ScriptParserGrammarTest, BlankLinesEndBlocksUnlessAnIndentedContinuationFollows)
{
    // Two blank lines end the block.
    auto lines = parser().parseScreenplay(joinLines({ "ANNA", "Eins.", "", "", "Zwei." }));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].dialogue, u("Eins."));
    // An indented continuation (10 spaces or more) carries the block on.
    lines = parser().parseScreenplay(joinLines({ "ANNA", "Eins.", "", "", "          Zwei." }));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].dialogue, u("Eins. Zwei."));
    // CR LF: one blank line becomes three empty lines and ends the block.
    lines = parser().parseScreenplay(u("ANNA\r\nEins.\r\n\r\nZwei."));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].dialogue, u("Eins."));
    EXPECT_EQ(ScriptParser::splitLines(u("a\r\nb")), (QStringList { u("a"), QString(), u("b") }));
    // Action after dialogue ends the block.
    lines = parser().parseScreenplay(joinLines({ "ANNA", "Eins.", "Plötzlich klingelt es.", "Zwei." }));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].dialogue, u("Eins."));
    // Action before dialogue is skipped with its paragraph.
    lines = parser().parseScreenplay(joinLines({ "ANNA", "Plötzlich klingelt es.", "weiter im Text", "", "Eins." }));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].dialogue, u("Eins."));
}

TEST(ScriptParserGrammarTest, Helpers)
{
    // A slug line returns "SCENE" and a number line its normalised number. Nothing comes back for
    // a number and slug on one line, a trailing dot, a mixed-case word, five digits or empty text.
    struct Heading { const char* line; std::optional<const char*> result; } headings[] = {
        { "INNEN. WERKSTATT - NACHT", "SCENE" }, { "  EXT. STRASSE", "SCENE" }, { "I/E AUTO", "SCENE" },
        { "7", "7" }, { "012", "12" }, { "12a", "12A" }, { "B3 B3", "B3" }, { "7 7", "7" },
        { "12 INNEN. WERKSTATT - NACHT 12", std::nullopt }, { "12.", std::nullopt }, { "Innen", std::nullopt },
        { "12345", std::nullopt }, { "", std::nullopt },
    };
    for (const Heading& h : headings) {
        const std::optional<QString> got = ScriptParser::matchSceneHeading(u(h.line));
        if (h.result)
            EXPECT_EQ(got, u(*h.result)) << h.line;
        else
            EXPECT_FALSE(got) << h.line;
    }
    // Surrounding spaces and a trailing dot are accepted; a letter after the digits is not.
    EXPECT_TRUE(ScriptParser::isPageNumber(u(" 12. ")));
    EXPECT_FALSE(ScriptParser::isPageNumber(u("12a")));

    // Extensions in parentheses or brackets are cut, repeatedly and even unclosed when upper-case.
    // The lower-case unclosed "(leise" stays part of the name.
    struct Name { const char* line; const char* name; } names[] = {
        { "MIRA (V.O.) (CONT'D)", "MIRA" }, { "MIRA (CONT'D", "MIRA" }, { "MIRA [OFF]", "MIRA" },
        { "  JONAS  ", "JONAS" }, { "MIRA (leise", "MIRA (leise" },
    };
    for (const Name& n : names)
        EXPECT_EQ(ScriptParser::extractCharacterName(u(n.line)), u(n.name)) << n.line;

    // Accepted: upper-case names with umlauts, an extension or a "DR." title. Rejected: joined
    // names, an apostrophe, "ERZÄHLER", transitions, mixed case, a single letter, digits, a slash,
    // slugs, "THE END" and a 31-character word.
    struct Candidate { const char* line; bool name; } candidates[] = {
        { "JONAS", true }, { "FRAU MÜLLER", true }, { "MIRA (V.O.)", true }, { "DR. BERG", true },
        { "JONAS UND MIRA", false }, { "JONAS & MIRA", false }, { "O'BRIEN", false }, { "ERZÄHLER", false },
        { "CUT TO:", false }, { "Mira", false }, { "X", false }, { "12", false }, { "TAG/NACHT", false },
        { "INNEN. FLUR", false }, { "THE END", false }, { "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", false },
    };
    for (const Candidate& c : candidates)
        EXPECT_EQ(ScriptParser::isPotentialCharacterName(u(c.line)), c.name) << c.line;

    // The answer depends on the line at the index too: from the blank at index 1 (four blanks,
    // then the slug) it is true, from "12" it is false. Five blanks before the slug also give
    // false.
    const QStringList lines = { u("12"), u(""), u(""), u(""), u(""), u("INNEN. HOF") };
    EXPECT_TRUE(ScriptParser::precedesSceneHeading(1, lines));
    EXPECT_FALSE(ScriptParser::precedesSceneHeading(0, lines));   // "12" decides first
    EXPECT_FALSE(ScriptParser::precedesSceneHeading(0, { u(""), u(""), u(""), u(""), u(""), u("INNEN. HOF") }));
}

// ---- Action lines and dialogue cleaning ----

TEST(ScriptParserActionTest, ActionLines)
{
    // "MÜLLER" below matches only as one word of "FRAU MÜLLER".
    const QSet<QString> known = { u("JONAS"), u("MIRA"), u("FRAU MÜLLER") };
    // A known name in capitals before a verb marks action; lower case, a possessive or a comma
    // does not. Lines opening with an article count only once longer than 50 characters. Other
    // cases check pronoun and adverb openings.
    struct Case { const char* line; bool action; } cases[] = {
        { "JONAS geht zur Tür.", true },
        { "JONAS faltet den Brief.", true },
        { "Jonas faltet den Brief.", false },
        { "JONASs Hand zittert.", false },
        { "JONAS will gehen.", true },
        { "JONAS, bitte.", false },
        { "MÜLLER nickt.", true },                        // a word of a known name
        { "Der Mann geht.", false },                       // article opening below 50 characters
        { "Der Mann im grauen Mantel geht langsam über die Straße hinüber.", true },
        { "Die ganze Zeit habe ich mir Sorgen um dich gemacht, weißt du?", false },
        { "Sie geht hinaus.", true },
        { "Sie sind zu spät.", false },
        { "Stille. Dann ein Schrei.", true },
        { "Plötzlich", false },
        { "Plötzlich steht er da.", true },
        { "Doch dann kommt alles anders.", true },
        { "Auch Mira lacht.", true },
        { "Auch gut.", false },
        { "Am Ende des Abends steht sie endlich vom Tisch auf und schüttelt den Kopf.", true },
        { "Ich verstehe nicht, warum du jedes Mal den Kopf schüttelst wenn ich rede.", false },
        { "Ich sage dir das jetzt zum letzten Mal, und dann steht auf einmal alles still.", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptParser::isActionLine(u(c.line), known), c.action) << c.line;
}

TEST(ScriptParserActionTest, WordTests)
{
    // Third-person verb forms are recognised. A noun, "nicht", "hat" or a capitalised word are
    // not.
    EXPECT_TRUE(ScriptParser::isThirdPersonActionVerbForm(u("faltet")));
    EXPECT_FALSE(ScriptParser::isThirdPersonActionVerbForm(u("Brot")));
    EXPECT_FALSE(ScriptParser::isThirdPersonActionVerbForm(u("nicht")));
    EXPECT_FALSE(ScriptParser::isThirdPersonActionVerbForm(u("hat")));
    EXPECT_FALSE(ScriptParser::isThirdPersonActionVerbForm(u("JONAST")));
    // Dots, spaces and digits are allowed, but a too-short, empty or partly lower-case string is
    // not.
    EXPECT_TRUE(ScriptParser::isAllCapsCharacterName(u("DR. BERG 2")));
    EXPECT_FALSE(ScriptParser::isAllCapsCharacterName(u("A.")));
    EXPECT_FALSE(ScriptParser::isAllCapsCharacterName(u("")));
    EXPECT_FALSE(ScriptParser::isAllCapsCharacterName(u("ANNa")));
    EXPECT_EQ(ScriptParser::leadingToken(u("nickt. Dann")), u("nickt"));
    EXPECT_EQ(ScriptParser::leadingToken(u("alles")), u("alles"));

    // A fragment must start lower-case, end with a period and stay under 31 characters.
    EXPECT_TRUE(ScriptParser::isOrphanedActionFragment(u("sieht ihn an.")));
    EXPECT_FALSE(ScriptParser::isOrphanedActionFragment(u("sieht ihn lange und sehr ernst an.")));   // 31+
    EXPECT_FALSE(ScriptParser::isOrphanedActionFragment(u("Sieht ihn an.")));
    EXPECT_FALSE(ScriptParser::isOrphanedActionFragment(u("sieht ihn an")));

    const QSet<QString> none;
    // A description only counts after a sentence break; the same words after a comma stay
    // dialogue.
    EXPECT_TRUE(ScriptParser::isEmbeddedActionDescription(u("Danke. Sie wirken etwas müde."), none));
    EXPECT_TRUE(ScriptParser::isEmbeddedActionDescription(u("Er scheint völlig verwirrt."), none));
    EXPECT_TRUE(ScriptParser::isEmbeddedActionDescription(u("Alles in Zeitlupe."), none));
    EXPECT_FALSE(ScriptParser::isEmbeddedActionDescription(u("Es scheint zu regnen."), none));
    EXPECT_FALSE(ScriptParser::isEmbeddedActionDescription(u("Danke, sie wirken etwas müde."), none));
}

TEST(ScriptParserActionTest, CleanDialogue)
{
    const QSet<QString> known = { u("JONAS"), u("MIRA") };
    // Known-name action after a sentence end and trailing page numbers are removed. Revision marks
    // such as "Blue Rev. (…) n" are cut, and runs of white space collapse to one space. "Mira
    // geht." is cut but "Miras Tasche" is not.
    struct Case { const char* in; const char* out; } cases[] = {
        { "Das geht nicht. JONAS nickt.", "Das geht nicht." },
        { "Das geht nicht. JONAS faltet den Zettel.", "Das geht nicht." },
        { "Warte! dreht sich um.", "Warte!" },
        { "Bis morgen 23", "Bis morgen" },
        { "Bis morgen 23.", "Bis morgen" },
        { "Hallo Blue Rev. (12.03.) 4 du", "Hallo du" },
        { "Eins  \t zwei", "Eins zwei" },
        { "Blue Rev. (1.2.) 3 Hallo", "Hallo" },
        { "Ich komme. Mira geht.", "Ich komme." },
        { "Ich komme. Miras Tasche steht da.", "Ich komme. Miras Tasche steht da." },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptParser::cleanDialogue(u(c.in), known, true), u(c.out)) << c.in;
    // With trimming off, the space left by the removed revision mark stays.
    EXPECT_EQ(ScriptParser::cleanDialogue(u("Blue Rev. (1.2.) 3 Hallo"), known, false), u(" Hallo"));
    // Without known names only the revision mark, white space and trimming apply.
    EXPECT_EQ(ScriptParser::cleanDialogue(u(" Das geht nicht. JONAS nickt. 23 "), {}, true), u("Das geht nicht. JONAS nickt. 23"));
}

TEST(ScriptParserActionTest, TrimSettingIsReadOnEveryCall)
{
    // The overload without a flag reads "trimDialogue" anew on each call. A non-Boolean value or a
    // missing key both leave trimming on, and the key is removed again at the end.
    UserDefaults& defaults = UserDefaults::shared();
    const QString key = QStringLiteral("trimDialogue");
    const QString text = QStringLiteral("Blue Rev. (1.2.) 3 Hallo");
    defaults.set(key, false);
    EXPECT_EQ(ScriptParser::shared().cleanDialogue(text, {}), QStringLiteral(" Hallo"));
    defaults.set(key, QStringLiteral("no"));   // not a Boolean: trimming stays on
    EXPECT_EQ(ScriptParser::shared().cleanDialogue(text, {}), QStringLiteral("Hallo"));
    defaults.remove(key);
    EXPECT_EQ(ScriptParser::shared().cleanDialogue(text, {}), QStringLiteral("Hallo"));
}

/*
 * Checks how ScriptParser turns pasted text into dialogue lines. It covers the numbered "N SPEAKER
 * text" format, the "Speaker: text" colon format, the choice parseScriptText makes between these
 * and the screenplay grammar, and the extraction of scene numbers from free text. Every case calls
 * the one instance returned by ScriptParser::shared(). Each parsed line is compared on number,
 * speaker and dialogue, and list-format lines are also checked for the flags they must carry. The
 * expectations show the parser's rules at work: a speaker that ends at its first word, counters
 * for unnumbered lines, upper-casing, and one numbered line deciding the format of the whole text.
 */
#include "script/ScriptParser.h"

#include <gtest/gtest.h>

namespace {

// Every test goes through ScriptParser::shared(), so all of them run against the same instance.
const ScriptParser& parser() { return ScriptParser::shared(); }

// The literals contain umlauts and ß, so they must be decoded as UTF-8. Any other decoding would
// garble names such as "JÖRG-ÜLI", and the comparisons would fail.
QString u(const char* text) { return QString::fromUtf8(text); }

// One expected line. The speaker is compared after parsing, so it must be written in the case the
// parser produces, which is upper case for the colon format.
struct Expected {
    qint64 number;
    const char* speaker;
    const char* text;
};

// Compares the parsed lines with the expected ones position by position. It also checks what every
// list-format line must be: no scene number, authored, selected and not manually added. The label
// names the case in each failure message.
void expectLines(const QList<DialogueKeyword>& lines, std::initializer_list<Expected> expected, const char* label)
{
    // ASSERT_EQ returns from the helper when the counts differ, so the indexing below never reads
    // past the end of lines.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(expected.size())) << label;
    qsizetype i = 0;
    for (const Expected& e : expected) {
        EXPECT_EQ(lines[i].number, e.number) << label << " #" << i;
        EXPECT_EQ(lines[i].character, u(e.speaker)) << label << " #" << i;
        EXPECT_EQ(lines[i].dialogue, u(e.text)) << label << " #" << i;
        EXPECT_FALSE(lines[i].sceneNumber) << label;
        EXPECT_TRUE(lines[i].isAuthored()) << label;
        EXPECT_TRUE(lines[i].isSelected) << label;
        EXPECT_FALSE(lines[i].isManuallyAdded) << label;
        ++i;
    }
}

}

TEST(ScriptParserTextFormatsTest, NumberedFormat)
{
    // In "12 ANNA MARIA Hello" the speaker is only the first capitalised word, so "MARIA" becomes
    // part of the dialogue.
    expectLines(parser().parseNumberedFormat(u("3 ANNA Hallo")), { { 3, "ANNA", "Hallo" } }, "plain");
    expectLines(parser().parseNumberedFormat(u("12 ANNA MARIA Hello")), { { 12, "ANNA", "MARIA Hello" } }, "lazy speaker");
    // A capitalised-only-at-the-start name and a line with no dialogue after the name both fail to
    // match, so nothing is returned.
    expectLines(parser().parseNumberedFormat(u("3 Anna Hallo\n3 ANNA")), {}, "no match");
    // Numbers are kept as written: the repeated 2 and the jump to 5 are not renumbered.
    expectLines(parser().parseNumberedFormat(u("1 ANNA a\n2 BEN b\n2 ANNA c\n5 BEN d")),
                { { 1, "ANNA", "a" }, { 2, "BEN", "b" }, { 2, "ANNA", "c" }, { 5, "BEN", "d" } }, "numbers kept");
    // The twenty-digit number does not fit in qint64, and the line is numbered 1 instead of being
    // dropped. The leading tab and the trailing spaces are trimmed, and Ö and Ü count as capitals.
    expectLines(parser().parseNumberedFormat(u("99999999999999999999 ANNA zu groß\n\t 7 JÖRG-ÜLI Na?  ")),
                { { 1, "ANNA", "zu groß" }, { 7, "JÖRG-ÜLI", "Na?" } }, "overflow counts");
}

TEST(ScriptParserTextFormatsTest, ColonFormat)
{
    // "7)", "7" and "7." in front of the name are all read as number 7, and the name is
    // upper-cased.
    expectLines(parser().parseColonFormat(u("7) Anna: Hi\n7 Anna: Hi\n7. Anna: Hi")),
                { { 7, "ANNA", "Hi" }, { 7, "ANNA", "Hi" }, { 7, "ANNA", "Hi" } }, "numbered");
    // Three lines are skipped: one whose name starts in lower case, one with nothing after the
    // colon, and one without a colon.
    expectLines(parser().parseColonFormat(u("anna: Hi\n7. Anna:\nAnna Hallo")), {}, "skipped");
    // Unnumbered lines are counted from 1, and the blank line does not advance the counter. The
    // two-word name "Frau Meier" is allowed and upper-cased as a whole.
    expectLines(parser().parseColonFormat(u("Anna: Eins\n\nFrau Meier: Zwei\nBen: Drei")),
                { { 1, "ANNA", "Eins" }, { 2, "FRAU MEIER", "Zwei" }, { 3, "BEN", "Drei" } }, "counter");
    // A written number resets the counter, so the next unnumbered line continues from it: 5, then
    // 6.
    expectLines(parser().parseColonFormat(u("5. Anna: Eins\nBen: Zwei")), { { 5, "ANNA", "Eins" }, { 6, "BEN", "Zwei" } },
                "numbered sets counter");
    // Upper-casing follows full Unicode rules, so ß becomes "SS".
    expectLines(parser().parseColonFormat(u("Großmutter: Na?")), { { 1, "GROSSMUTTER", "Na?" } }, "upper-cased");
}

TEST(ScriptParserTextFormatsTest, FormatChoice)
{
    // A numbered colon list goes to the colon format.
    auto lines = parser().parseScriptText(u("12 ANNA: Hallo\n13 BEN: Hi"));
    expectLines(lines, { { 12, "ANNA", "Hallo" }, { 13, "BEN", "Hi" } }, "colon");
    // One line that fits the numbered format makes the whole text numbered.
    lines = parser().parseScriptText(u("12 ANNA MARIA: Hallo\n13 BEN: Hi"));
    // "13 BEN: Hi" is dropped because "BEN:" ends in a colon and so is not a speaker word in the
    // numbered format.
    expectLines(lines, { { 12, "ANNA", "MARIA: Hallo" } }, "numbered wins");
    // Neither: the screenplay grammar, with scenes and anchors.
    lines = parser().parseScriptText(u("4\nINNEN. HOF - TAG\nANNA\nHallo."));
    // The screenplay line takes scene "4" from the lone number in front of the heading, and it has
    // a script origin instead of being authored.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].sceneNumber, u("4"));
    EXPECT_TRUE(lines[0].scriptOrigin());
    // Lines of only a number and a name fall through to the screenplay grammar.
    EXPECT_TRUE(parser().parseScriptText(u("3 ANNA\n4 BEN")).isEmpty());
}

// A plain-text screenplay as it is often pasted: a title page of "Key: value" lines first.
const char* const screenplayTitlePage = "Title: The Lighthouse\n"
                                        "Credit: Written by\n"
                                        "Author: Ada Brenner\n"
                                        "Source: Based on a story by Tom Vale\n"
                                        "Draft date: 1 March 2026\n"
                                        "\n";
// Two headings, one action line and four dialogue cues. Together with the title page, it tests
// that the "Key: value" lines in front are not read as a colon list with speakers such as TITLE.
const char* const screenplayBody = "EXT. HARBOUR - DAY\n"
                                   "\n"
                                   "Waves break against the pier.\n"
                                   "\n"
                                   "MIRA\n"
                                   "Is the boat ready?\n"
                                   "\n"
                                   "JONAS\n"
                                   "Almost. Give me a minute.\n"
                                   "\n"
                                   "MIRA\n"
                                   "We have no minute.\n"
                                   "\n"
                                   "INT. LIGHTHOUSE - NIGHT\n"
                                   "\n"
                                   "JONAS\n"
                                   "Can you hear that?\n";

// A list format is chosen only when it makes up the bulk of the text. A title page in front of a
// screenplay must not turn the screenplay into a colon list, and one stray line inside a colon
// list must not push the list into the screenplay grammar.
TEST(ScriptParserTextFormatsTest, ListFormatsWinOnlyAsTheMainContent)
{
    enum class Format { numbered, colon, screenplay };
    struct Case {
        const char* label;
        QString text;
        Format format;
        QList<std::pair<const char*, const char*>> lines;   // speaker, dialogue
    };
    const QString screenplay = u(screenplayBody);
    const Case cases[] = {
        { "numbered list", u("3 ANNA Hallo\n4 BEN Na?"), Format::numbered, { { "ANNA", "Hallo" }, { "BEN", "Na?" } } },
        { "numbered colon list", u("12 ANNA: Hallo\n13 BEN: Hi"), Format::colon, { { "ANNA", "Hallo" }, { "BEN", "Hi" } } },
        { "one numbered line decides a list", u("12 ANNA MARIA: Hallo\n13 BEN: Hi"), Format::numbered,
          { { "ANNA", "MARIA: Hallo" } } },
        { "colon list with a stray line", u("Anna: Eins\nsie lacht\nBen: Zwei"), Format::colon,
          { { "ANNA", "Eins" }, { "BEN", "Zwei" } } },
        { "screenplay with title page", u(screenplayTitlePage) + screenplay, Format::screenplay,
          { { "MIRA", "Is the boat ready?" }, { "JONAS", "Almost. Give me a minute." },
            { "MIRA", "We have no minute." }, { "JONAS", "Can you hear that?" } } },
        { "screenplay without title page", screenplay, Format::screenplay,
          { { "MIRA", "Is the boat ready?" }, { "JONAS", "Almost. Give me a minute." },
            { "MIRA", "We have no minute." }, { "JONAS", "Can you hear that?" } } },
        // The grammar knows no number in front of a slug line, so these lines have no scene key;
        // what matters is that "12 INT. ..." is not read as a numbered list line of speaker "INT.".
        { "screenplay with numbered slug lines",
          u("12 INT. KITCHEN - DAY\n\nANNA\nWhere were you?\n\nBEN\nOut.\n\n13 EXT. YARD - NIGHT\n\nANNA\nCome in."),
          Format::screenplay, { { "ANNA", "Where were you?" }, { "BEN", "Out." }, { "ANNA", "Come in." } } },
    };
    // Scene numbers are checked only for the list formats, since screenplay lines get their scenes
    // from the grammar.
    for (const Case& c : cases) {
        const QList<DialogueKeyword> lines = parser().parseScriptText(c.text);
        ASSERT_EQ(lines.size(), c.lines.size()) << c.label;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].character, u(c.lines[i].first)) << c.label << " #" << i;
            EXPECT_EQ(lines[i].dialogue, u(c.lines[i].second)) << c.label << " #" << i;
            // List lines carry no scene and are the user's own; screenplay lines carry a parse anchor.
            EXPECT_EQ(lines[i].isAuthored(), c.format != Format::screenplay) << c.label << " #" << i;
            if (c.format != Format::screenplay) {
                EXPECT_FALSE(lines[i].sceneNumber) << c.label << " #" << i;
            }
        }
    }
}

TEST(ScriptParserTextFormatsTest, SceneNumbersOfAText)
{
    // "SZENE 7", "7. INNEN. KÜCHE" and "07 AUSSEN" all name scene 7. The leading zero is dropped
    // and the three mentions collapse into one entry.
    EXPECT_EQ(parser().extractSceneNumbersFromText(u("SZENE 7\n7. INNEN. KÜCHE\n07 AUSSEN")), QStringList { u("7") });
    EXPECT_TRUE(parser().extractSceneNumbersFromText(u("ANNA\nHallo.")).isEmpty());
    // A bare number counts when only a blank line separates it from a heading, but not when the
    // cue line "ANNA" stands between them.
    EXPECT_EQ(parser().extractSceneNumbersFromText(u("12\n\nINNEN. HOF")), QStringList { u("12") });
    EXPECT_TRUE(parser().extractSceneNumbersFromText(u("12\nANNA\nINNEN. HOF")).isEmpty());
    // The result is de-duplicated and naturally sorted. "10A  10A" and "3A 3A" each count once,
    // "scene 2" is accepted in lower case, and "012." gives 12.
    EXPECT_EQ(parser().extractSceneNumbersFromText(
                  u("10A  10A\nscene 2\n10 INT. HAUS\n012. EXT. WALD\n1 INNEN\nSCENE 10B\n3A 3A")),
              (QStringList { u("1"), u("2"), u("3A"), u("10"), u("10A"), u("10B"), u("12") }));
    // naturalLess compares the digits as a number, so "2" comes before "10", and a base number
    // comes before the same number with a letter suffix.
    EXPECT_TRUE(ScriptParser::naturalLess(u("2"), u("10")));
    EXPECT_TRUE(ScriptParser::naturalLess(u("10"), u("10A")));
    EXPECT_FALSE(ScriptParser::naturalLess(u("10A"), u("10")));
}

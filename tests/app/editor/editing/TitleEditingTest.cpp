// Additional titles: quick add at the playhead, delete-extend, split and conversion to a line.
#include "EditingTestSupport.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/EditorAlert.h"
#include "editor/editing/TitleEditing.h"

#include <gtest/gtest.h>

namespace {

using namespace EditingTestSupport;
using Title = EditorState::ZusatztitelBlock;

// Renders each title as label@start-end; QString::arg writes 12.0 as 12, so expectations read like
// "N@12-17".
QStringList titles(const EditorState& editor)
{
    QStringList out;
    for (const Title& t : editor.zusatztitel())
        out << QStringLiteral("%1@%2-%3").arg(t.label).arg(t.startSeconds).arg(t.endSeconds);
    return out;
}

TEST(TitleEditing, QuickAddFitsBetweenNeighbours)
{
    struct Case {
        QList<Title> lane;
        double playhead;
        QStringList expected;
    };
    // With room, a new title runs 5 s from the playhead, 12 to 17. A previous title ending at
    // 11.9, 0.1 s back, pulls the start to 11.9. A next title at 14 cuts the end to 14. A next
    // title at 12.3 leaves only 0.3 s, so nothing is added. At 0.1 the start moves to 0.
    const QList<Case> cases {
        {{}, 12, {"N@12-17"}},
        {{Title(QStringLiteral("P"), 6, 11.9)}, 12, {"P@6-11.9", "N@11.9-16.9"}},
        {{Title(QStringLiteral("Q"), 14, 16)}, 12, {"N@12-14", "Q@14-16"}},
        {{Title(QStringLiteral("Q"), 12.3, 16)}, 12, {"Q@12.3-16"}},
        {{}, 0.1, {"N@0-5"}},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.load({}, c.lane);
        f.editor.setPlayheadSeconds(c.playhead);
        TitleEditing::insertZusatztitelAtPlayhead(f.editor, QStringLiteral("N"));
        EXPECT_EQ(titles(f.editor), c.expected);
        // An undo step exists exactly when a title was added.
        EXPECT_EQ(f.undo.canUndo(), c.expected.size() > c.lane.size());
    }
}

TEST(TitleEditing, QuickAddOfALineCarriesItsDisplayText)
{
    EditingFixture f;
    DialogueKeyword line;
    line.number = 9;
    line.suffix = QStringLiteral("V");
    line.character = QStringLiteral("MAREN");
    line.dialogue = QStringLiteral("Nein");
    f.editor.setPlayheadSeconds(3);
    TitleEditing::insertZusatztitelAtPlayhead(f.editor, line);
    // The title text is the display number 009V, the character and the dialogue, and the title
    // runs 5 s from the playhead, 3 to 8.
    EXPECT_EQ(titles(f.editor), QStringList {"009V MAREN Nein@3-8"});
    EXPECT_TRUE(f.undo.canUndo());
}

TEST(TitleEditing, PickerListWithoutAPositionalLineIsTheScopedList)
{
    // Every line placed: no suggestion, and the picker shows the scene's lines in script order.
    EditingFixture f(3);
    f.load({f.block(1, 0, 2), f.block(2, 4, 6), f.block(3, 10, 12)});
    EXPECT_FALSE(TitleEditing::positionalZusatztitelSuggestion(f.editor, 7, 9));
    QList<qint64> numbers;
    for (const DialogueKeyword& line : TitleEditing::zusatztitelDragKeywordSuggestions(f.editor, QString(), 7, 9))
        numbers.append(line.number);
    EXPECT_EQ(numbers, (QList<qint64> {1, 2, 3}));

    // A text that matches no line gives no rows; the positional line is not slipped in.
    EditingFixture g(4);
    g.load({g.block(1, 0, 2)});
    ASSERT_TRUE(TitleEditing::positionalZusatztitelSuggestion(g.editor, 4, 6));
    EXPECT_TRUE(TitleEditing::zusatztitelDragKeywordSuggestions(g.editor, QStringLiteral("zzz"), 4, 6).isEmpty());
}

TEST(TitleEditing, DeleteExtendAndSplit)
{
    EditingFixture f;
    f.load({}, {Title(QStringLiteral("A"), 0, 4), Title(QStringLiteral("B"), 5, 8)});
    f.editor.setPlayheadSeconds(6);
    // Deleting B at the playhead stretches A from its end at 4 to B's end at 8.
    EXPECT_TRUE(TitleEditing::deleteTitleAtPlayheadExtendingPrevious(f.editor));
    EXPECT_EQ(titles(f.editor), QStringList {"A@0-8"});
    f.editor.setPlayheadSeconds(3);
    // With no keyword blocks loaded, the split at 3 cuts the title into two A titles that meet at
    // 3.
    EXPECT_TRUE(BlockEditing::splitBlockAtPlayhead(f.editor));
    EXPECT_EQ(titles(f.editor), (QStringList {"A@0-3", "A@3-8"}));
    const int beeps = EditorAlert::count();
    f.editor.setPlayheadSeconds(3.3);
    // At 3.3 the cut would sit 0.3 s from the start of the second half, so the split is refused
    // with one alert.
    EXPECT_FALSE(BlockEditing::splitBlockAtPlayhead(f.editor));
    EXPECT_EQ(EditorAlert::count(), beeps + 1);
}

TEST(TitleEditing, ConversionNumbersSequentiallyOrAsTheNextVariant)
{
    EditingFixture f(5);
    f.load({f.block(1, 0, 2)}, {Title(QStringLiteral("first"), 10, 12), Title(QStringLiteral("second"), 20, 22)});
    // Both calls use index 0 because each conversion removes its title from the lane, which moves
    // "second" up to index 0.
    TitleEditing::convertZusatztitelToKeyword(f.editor, f.editor.zusatztitel()[0].id, QStringLiteral("DOC"),
                                              TitleEditing::ZtConversionMode::newSequential());
    TitleEditing::convertZusatztitelToKeyword(f.editor, f.editor.zusatztitel()[0].id, QStringLiteral("DOC"),
                                              TitleEditing::ZtConversionMode::newSequential());
    QStringList script;
    for (const DialogueKeyword& k : f.state.keywords())
        script << k.displayNumber() + QLatin1Char(' ') + k.dialogue;
    // The five fixture lines come first, so the titles become 006 and 007 in conversion order.
    EXPECT_EQ(script.mid(5), (QStringList {"006 first", "007 second"}));
    EXPECT_TRUE(f.editor.zusatztitel().isEmpty());
    // The lane holds the original block plus one block for each converted title.
    EXPECT_EQ(f.editor.keywords().size(), 3);

    // Line 005 already has a V variant: the next conversion against it becomes 005A behind it.
    DialogueKeyword v = f.state.keywordFor(f.line.value(5)).value();
    v.id = QUuid::createUuid();
    v.suffix = QStringLiteral("V");
    QList<DialogueKeyword> lines = f.state.keywords();
    // Index 5 sits right behind 005 and before 006.
    lines.insert(5, v);
    f.state.setKeywords(lines);
    f.editor.setZusatztitel({Title(QStringLiteral("third"), 30, 32)});
    TitleEditing::convertZusatztitelToKeyword(f.editor, f.editor.zusatztitel()[0].id, QStringLiteral("DOC"),
                                              TitleEditing::ZtConversionMode::variantOf(f.line.value(5)));
    script.clear();
    for (const DialogueKeyword& k : f.state.keywords())
        script << k.displayNumber();
    // The new variant 005A lands behind the existing 005V.
    EXPECT_EQ(script.mid(4, 3), (QStringList {"005", "005V", "005A"}));

    // One undo takes back the line with its block.
    f.undo.undo();
    // Eight lines remain, the seven numbered ones plus the hand-made 005V, and the converted title
    // is back in the lane.
    EXPECT_EQ(f.state.keywords().size(), 8);
    EXPECT_EQ(f.editor.zusatztitel().size(), 1);
}

}

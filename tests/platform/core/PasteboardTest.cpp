/*
 * Tests Pasteboard in two forms. general() is the system clipboard when a GUI application exists,
 * and named() returns one separate in-process board per name. Each board holds one string next to
 * data stored under custom type names, lists those types, and has a change count that grows when
 * it is cleared.
 */
#include "core/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

TEST(PasteboardTest, GeneralBoardIsTheSystemClipboardWhenAGuiExists)
{
    Pasteboard& board = Pasteboard::general();
    // The general board is only expected to be the system clipboard when the application instance
    // is a QGuiApplication.
    ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr);
    EXPECT_TRUE(board.isSystemClipboard());
    board.clearContents();
    // Non-ASCII quotes and dash check that the text round-trips through the system clipboard
    // unchanged.
    ASSERT_TRUE(board.setString(QStringLiteral("Line 12 – “hello”")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Line 12 – “hello”"));
    EXPECT_EQ(board.string(), QStringLiteral("Line 12 – “hello”"));

    // A custom type sits next to the text.
    ASSERT_TRUE(board.setData("{\"lines\":[]}", QStringLiteral("com.kestrune.script-lines")));
    EXPECT_EQ(board.data(QStringLiteral("com.kestrune.script-lines")), QByteArray("{\"lines\":[]}"));
    EXPECT_EQ(board.string(), QStringLiteral("Line 12 – “hello”"));
    EXPECT_TRUE(board.types().contains(QStringLiteral("com.kestrune.script-lines")));

    const int count = board.changeCount();
    board.clearContents();
    // Only growth is checked, not a step of exactly one.
    EXPECT_GT(board.changeCount(), count);
    EXPECT_FALSE(board.data(QStringLiteral("com.kestrune.script-lines")).has_value());
    EXPECT_FALSE(board.string().has_value());
}

TEST(PasteboardTest, NamedBoardsAreSeparateAndInProcess)
{
    Pasteboard& first = Pasteboard::named(QStringLiteral("test.first"));
    Pasteboard& second = Pasteboard::named(QStringLiteral("test.second"));
    // The same name returns the same object each time.
    EXPECT_EQ(&first, &Pasteboard::named(QStringLiteral("test.first")));
    EXPECT_NE(&first, &second);
    EXPECT_FALSE(first.isSystemClipboard());

    first.clearContents();
    second.clearContents();
    first.setString(QStringLiteral("one"));
    first.setString(QStringLiteral("uno"));      // replaces, does not add
    first.setData("raw", QStringLiteral("application/x-raw"));
    EXPECT_EQ(first.string(), QStringLiteral("uno"));
    // The string type is listed first because it was set before the custom type. Setting the
    // string again does not add a second entry.
    EXPECT_EQ(first.types(), (QStringList { Pasteboard::stringType(), QStringLiteral("application/x-raw") }));
    EXPECT_FALSE(second.string().has_value());
    EXPECT_NE(Pasteboard::general().string(), QStringLiteral("uno"));
    // An empty type name is refused.
    EXPECT_FALSE(first.setData("x", QString()));
}
}

/*
 * Unit checks of the key model: turning platform key data into layout-independent shortcut names,
 * display glyphs and the JSON form. They also cover the size and distinctness of the default
 * table, the translation of Qt key events into the same raw ingredients, and Mini-Timeline
 * dispatch on a German layout. Table-driven rows print their key value on failure, so a bad row is
 * easy to find.
 */
#include "shortcuts/KeyEventIngredients.h"
#include "shortcuts/MiniTimelineKeyDispatch.h"
#include "shortcuts/ShortcutAction.h"
#include "shortcuts/ShortcutCenter.h"

#include "core/UserDefaults.h"

#include <QKeyEvent>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
using M = Shortcut::ModifierSet;
}

TEST(ShortcutTest, DecodeNamesKeysIndependentlyOfTheLayout)
{
    // One decode input with its expected key name; key is empty when the input must give no
    // shortcut. Modifiers are raw bits and must come back unchanged.
    struct Row {
        quint16 keyCode;
        std::optional<QString> characters;
        std::optional<QString> ignoring;
        qint64 modifiers;
        std::optional<QString> key;  // nothing: no shortcut
    };
    // Patterns the rows pin down: some keys are named by code alone, even with no characters.
    // Shift-plus and plain equals both name plus. A shifted bracket is named by its ignoring text,
    // while the row with ; under shift names , so some keys go by position. Option with ç and C
    // names lower-case c. A shifted digit and the three marked keys give no shortcut.
    const Row rows[] = {
        { 49, QStringLiteral("x"), QStringLiteral("x"), 0, QStringLiteral("space") },
        { 126, QString(QChar(0xF700)), QString(QChar(0xF700)), 0, QStringLiteral("arrowUp") },
        { 76, std::nullopt, std::nullopt, 0, QStringLiteral("return") },
        { 7, QStringLiteral("+"), QStringLiteral("+"), M::shift, QStringLiteral("plus") },
        { 24, QStringLiteral("="), QStringLiteral("="), 0, QStringLiteral("plus") },
        { 27, QStringLiteral("-"), QStringLiteral("-"), 0, QStringLiteral("minus") },
        { 33, QStringLiteral("{"), QStringLiteral("["), M::shift, QStringLiteral("[") },
        { 8, QStringLiteral("c"), QStringLiteral("c"), 0, QStringLiteral("c") },
        { 8, QString(QChar(0x0003)), QStringLiteral("c"), M::command, QStringLiteral("c") },
        { 8, QStringLiteral("ç"), QStringLiteral("C"), M::option, QStringLiteral("c") },
        { 43, QStringLiteral(";"), QStringLiteral(";"), M::shift, QStringLiteral(",") },
        { 47, QStringLiteral(":"), QStringLiteral(":"), M::shift, QStringLiteral(".") },
        { 43, QStringLiteral(","), QStringLiteral(","), 0, QStringLiteral(",") },
        { 18, QStringLiteral("1"), QStringLiteral("1"), 0, QStringLiteral("1") },
        { 18, QStringLiteral("!"), QStringLiteral("!"), M::shift, std::nullopt },
        { 122, QString(QChar(0xF704)), QString(QChar(0xF704)), 0, std::nullopt },  // F1
        { 115, QString(QChar(0xF729)), QString(QChar(0xF729)), 0, std::nullopt },  // Home
        { 117, QString(QChar(0xF728)), QString(QChar(0xF728)), 0, std::nullopt },  // forward delete
    };
    for (const Row& row : rows) {
        // M is built from the raw integer, so the same integer can be compared afterwards.
        const auto shortcut = Shortcut::decode(row.keyCode, row.characters, row.ignoring, M { row.modifiers });
        ASSERT_EQ(shortcut.has_value(), row.key.has_value()) << row.keyCode;
        if (shortcut) {
            EXPECT_EQ(shortcut->key, *row.key) << row.keyCode;
            EXPECT_EQ(shortcut->modifiers.rawValue, row.modifiers) << "modifiers pass through unchanged";
        }
    }
}

TEST(ShortcutTest, DisplayAndCodedForm)
{
    // Glyphs always print in the fixed order ⌃⌥⇧⌘, whatever order the set was built in, and the
    // key letter is upper-cased.
    EXPECT_EQ(Shortcut("x", M::shift).displayString(), "⇧X");
    EXPECT_EQ(Shortcut("a", M::command | M::shift | M::option | M::control).displayString(), "⌃⌥⇧⌘A");
    // An empty key means unbound: it shows an em dash and counts as unbound even when modifier
    // bits are set.
    EXPECT_EQ(Shortcut("", 3).displayString(), "\u2014");
    EXPECT_TRUE(Shortcut("", 3).isUnbound());
    // Named keys can show a symbol; minus shows the minus sign, not a hyphen.
    EXPECT_EQ(Shortcut("minus").displayString(), "\u2212");

    EXPECT_EQ(Shortcut("g", 3).toJson(), (QJsonObject { { "key", "g" }, { "modifiers", 3 } }));
    // The raw value 16 is kept exactly as read, so the result is not equal to plain g.
    const Shortcut carried = Shortcut::fromJson(QJsonObject { { "key", "g" }, { "modifiers", 16 } });
    EXPECT_EQ(carried.modifiers.rawValue, 16);
    EXPECT_NE(carried, Shortcut("g"));
    // A missing modifiers field, a non-string key and a fractional modifier value all throw
    // instead of falling back to a default.
    EXPECT_THROW(Shortcut::fromJson(QJsonObject { { "key", "g" } }), std::runtime_error);
    EXPECT_THROW(Shortcut::fromJson(QJsonObject { { "key", 1 }, { "modifiers", 0 } }), std::runtime_error);
    EXPECT_THROW(Shortcut::fromJson(QJsonObject { { "key", "g" }, { "modifiers", 1.5 } }), std::runtime_error);
}

TEST(ShortcutTest, DefaultTableHasFortySevenDistinctBindingsWithThePlatformsGlyphs)
{
    const auto& defaults = ShortcutActions::defaultBindings();
    EXPECT_EQ(ShortcutActions::allCases().size(), 47);
    EXPECT_EQ(defaults.size(), 47);
    const QList<Shortcut> values = defaults.values();
    // A QSet of the 47 default shortcuts still has 47 members, so no two actions share a default
    // key.
    EXPECT_EQ(QSet<Shortcut>(values.cbegin(), values.cend()).size(), 47);
    EXPECT_EQ(defaults.value(ShortcutAction::stepBackSecond).displayString(), "⇧←");
    EXPECT_EQ(defaults.value(ShortcutAction::selectBlockAtPlayhead).displayString(), "⌥⌘A");
    EXPECT_EQ(defaults.value(ShortcutAction::previousTitleEdge).displayString(), "⇧⌘,");
    EXPECT_EQ(defaults.value(ShortcutAction::zoomOut).displayString(), "\u2212");
    // Unknown raw ids give nullopt instead of throwing.
    EXPECT_EQ(ShortcutActions::fromRawValue("someFutureAction"), std::nullopt);
    EXPECT_EQ(ShortcutActions::fromRawValue("toggleCurrentGroupDone"), ShortcutAction::toggleCurrentGroupDone);
    EXPECT_EQ(ShortcutActions::categoryTitle(ShortcutActions::category(ShortcutAction::zoomToFit)), "Zoom & View");
}

TEST(ShortcutTest, QtKeyEventsBecomeTheDispatchIngredients)
{
    // A Qt key event and the ingredients it must become: a key code, the text typed without
    // modifiers, and raw modifier bits.
    struct Row {
        int qtKey;
        Qt::KeyboardModifiers flags;
        QString text;
        quint32 scanCode;
        quint16 keyCode;
        QString ignoring;
        qint64 modifiers;
    };
    // The rows show Qt's Control flag arriving as command, Meta as control and Alt as option, and
    // the keypad flag being dropped. A key code is produced even when the scan code is 0. Where
    // the layout changes the text, the scan code is set and the ignoring text follows the key's
    // own character or its digit.
    const Row rows[] = {
        { Qt::Key_C, Qt::ControlModifier, QString(QChar(0x0003)), 0, 8, "c", M::command },
        { Qt::Key_Exclam, Qt::ShiftModifier, "!", 10, 18, "1", M::shift },  // shifted digit by position
        { Qt::Key_Left, Qt::AltModifier | Qt::KeypadModifier, "", 0, 123, QString(QChar(0xF702)), M::option },
        { Qt::Key_Backtab, Qt::ShiftModifier, "", 0, 48, "", M::shift },
        { Qt::Key_Semicolon, Qt::ShiftModifier, ";", 59, 43, ";", M::shift },  // German Shift+comma key
        // German layout: ß and the ´ dead key sit where US keys have - and =; they keep their own
        // characters (the dead key has none). A shifted digit is read by its position.
        { Qt::Key_ssharp, Qt::NoModifier, QString(QChar(0xDF)), 20, 27, QString(QChar(0xDF)), 0 },
        { Qt::Key_Dead_Acute, Qt::NoModifier, "", 21, 24, "", 0 },
        { Qt::Key_Slash, Qt::ShiftModifier, "/", 16, 26, "7", M::shift },
        { Qt::Key_Plus, Qt::NoModifier, "+", 35, 30, "+", 0 },
        { Qt::Key_Minus, Qt::NoModifier, "-", 61, 44, "-", 0 },
        { Qt::Key_J, Qt::AltModifier, QString(QChar(0x2206)), 0, 38, "j", M::option },
        { Qt::Key_Z, Qt::MetaModifier, "", 0, 6, "z", M::control },
    };
    for (const Row& row : rows) {
        // The scan code is passed as the native scan code; the native virtual key and native
        // modifiers are 0.
        const QKeyEvent event(QEvent::KeyPress, row.qtKey, row.flags, row.scanCode, 0, 0, row.text);
        const KeyEventIngredients ingredients = KeyEventIngredients::fromKeyEvent(event);
        EXPECT_EQ(ingredients.keyCode, row.keyCode) << row.qtKey;
        // An absent ignoring text is compared as empty, so the dead-key and backtab rows expect an
        // empty string.
        EXPECT_EQ(ingredients.charactersIgnoringModifiers.value_or(QString()), row.ignoring) << row.qtKey;
        EXPECT_EQ(ingredients.modifiers.rawValue, row.modifiers) << row.qtKey;
    }
}

// On a German keyboard ß and the ´ dead key are not the zoom keys; + and - are, and ⇧7 assigns
// keyword 17.
TEST(ShortcutTest, GermanKeyboardKeepsItsCharactersInTheTimelineDispatch)
{
    using MiniTimelineKeyDispatch::Outcome;
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.json"));
    // A fresh folder means the center starts from the default table.
    const ShortcutCenter center(dir.filePath("keyboard-bindings.json"), defaults);
    // Builds a press event the same way as the ingredient table does, and asks the dispatcher what
    // it would do with it.
    const auto dispatch = [&](int qtKey, Qt::KeyboardModifiers flags, quint32 scanCode, const QString& text) {
        return MiniTimelineKeyDispatch::outcome(QKeyEvent(QEvent::KeyPress, qtKey, flags, scanCode, 0, 0, text), center);
    };
    // ß and the dead key keep their own characters, so they are not read as the keys at the same
    // US positions and stay unhandled.
    EXPECT_EQ(dispatch(Qt::Key_ssharp, Qt::NoModifier, 20, QString(QChar(0xDF))), Outcome::unhandled());
    EXPECT_EQ(dispatch(Qt::Key_Dead_Acute, Qt::NoModifier, 21, QString()), Outcome::unhandled());
    const Outcome plus = dispatch(Qt::Key_Plus, Qt::NoModifier, 35, QStringLiteral("+"));
    // Either the legacy path or the registry may handle plus; both must name zoomIn.
    EXPECT_TRUE(plus == Outcome::legacy(ShortcutAction::zoomIn) || plus == Outcome::registry(ShortcutAction::zoomIn))
        << plus.description().toStdString();
    const Outcome minus = dispatch(Qt::Key_Minus, Qt::NoModifier, 61, QStringLiteral("-"));
    EXPECT_TRUE(minus == Outcome::legacy(ShortcutAction::zoomOut) || minus == Outcome::registry(ShortcutAction::zoomOut))
        << minus.description().toStdString();
    EXPECT_EQ(dispatch(Qt::Key_Slash, Qt::ShiftModifier, 16, QStringLiteral("/")), Outcome::assignKeyword(17));
}

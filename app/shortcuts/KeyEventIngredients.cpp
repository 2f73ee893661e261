/*
 * Turns a Qt key event into what a shortcut matcher compares: modifiers, auto-repeat, a key code
 * naming the physical key, the typed characters and the characters ignoring modifiers. The key
 * code comes from the native scan code when characterForScanCode recognizes it, else from the Qt
 * key. Both routes end in the same character-to-code table, so a letter reaches the same code
 * either way.
 */
#include "shortcuts/KeyEventIngredients.h"

#include <QHash>
#include <QKeyEvent>

namespace {
constexpr quint16 kNoKey = 0xFFFF;

// Letters and digits by their character on the ANSI block.
const QHash<QChar, quint16>& keyCodesByCharacter()
{
    // Keys are lowercase unshifted characters; a character not listed maps to kNoKey through
    // value()'s fallback.
    static const QHash<QChar, quint16> table {
        { 'a', 0 }, { 's', 1 }, { 'd', 2 }, { 'f', 3 }, { 'h', 4 }, { 'g', 5 }, { 'z', 6 }, { 'x', 7 },
        { 'c', 8 }, { 'v', 9 }, { 'b', 11 }, { 'q', 12 }, { 'w', 13 }, { 'e', 14 }, { 'r', 15 }, { 'y', 16 },
        { 't', 17 }, { '1', 18 }, { '2', 19 }, { '3', 20 }, { '4', 21 }, { '6', 22 }, { '5', 23 }, { '=', 24 },
        { '9', 25 }, { '7', 26 }, { '-', 27 }, { '8', 28 }, { '0', 29 }, { ']', 30 }, { 'o', 31 }, { 'u', 32 },
        { '[', 33 }, { 'i', 34 }, { 'p', 35 }, { 'l', 37 }, { 'j', 38 }, { '\'', 39 }, { 'k', 40 }, { ';', 41 },
        { '\\', 42 }, { ',', 43 }, { '/', 44 }, { 'n', 45 }, { 'm', 46 }, { '.', 47 }, { '`', 50 },
    };
    return table;
}

// The unshifted character of an X11 key code of the main block (US positions).
QChar characterForScanCode(quint32 scanCode)
{
    static const char* row1 = "1234567890-=";  // 10…21
    static const char* row2 = "qwertyuiop[]";  // 24…35
    static const char* row3 = "asdfghjkl;'`";  // 38…49
    static const char* row4 = "\\zxcvbnm,./";  // 51…61
    // Each row maps a contiguous range onto its string by offset, e.g. 38 gives row3[0] = 'a' and
    // 61 gives row4[10] = '/'. Codes in the gaps (22, 23, 36, 37, 50) or outside the rows give a
    // null QChar.
    if (scanCode >= 10 && scanCode <= 21)
        return QLatin1Char(row1[scanCode - 10]);
    if (scanCode >= 24 && scanCode <= 35)
        return QLatin1Char(row2[scanCode - 24]);
    if (scanCode >= 38 && scanCode <= 49)
        return QLatin1Char(row3[scanCode - 38]);
    if (scanCode >= 51 && scanCode <= 61)
        return QLatin1Char(row4[scanCode - 51]);
    return QChar();
}

bool isDeadKey(int qtKey)
{
    return qtKey >= Qt::Key_Dead_Grave && qtKey <= Qt::Key_Dead_Longsolidusoverlay;
}

QChar functionKeyCharacter(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Up:
        // Only the four arrow keys get a character here, and fromKeyEvent puts it in both
        // character fields.
        return QChar(0xF700);
    case Qt::Key_Down:
        return QChar(0xF701);
    case Qt::Key_Left:
        return QChar(0xF702);
    case Qt::Key_Right:
        return QChar(0xF703);
    default:
        return QChar();
    }
}
}

quint16 KeyEventIngredients::keyCodeForQtKey(int qtKey)
{
    // Keys without a printable character, and the shifted pairs of bracket, equal and minus, are
    // mapped directly. Tab and Backtab share one code, since Shift+Tab arrives as Backtab.
    switch (qtKey) {
    case Qt::Key_Return:
        return 36;
    case Qt::Key_Enter:
        return 76;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 48;
    case Qt::Key_Space:
        return 49;
    case Qt::Key_Backspace:
        return 51;
    case Qt::Key_Escape:
        return 53;
    case Qt::Key_Left:
        return 123;
    case Qt::Key_Right:
        return 124;
    case Qt::Key_Down:
        return 125;
    case Qt::Key_Up:
        return 126;
    case Qt::Key_Delete:
        return 117;
    case Qt::Key_Home:
        return 115;
    case Qt::Key_End:
        return 119;
    case Qt::Key_PageUp:
        return 116;
    case Qt::Key_PageDown:
        return 121;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 33;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 30;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        return 24;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 27;
    default:
        break;
    }
    // Remaining printable ASCII keys are lowered and looked up. Qt::Key_A gives 'a' and code 0,
    // while a shifted symbol such as Qt::Key_Exclam has no entry and gives kNoKey.
    if (qtKey >= Qt::Key_Space && qtKey <= Qt::Key_AsciiTilde) {
        const QChar c = QChar(qtKey).toLower();
        return keyCodesByCharacter().value(c, kNoKey);
    }
    return kNoKey;
}

quint16 KeyEventIngredients::keyCodeForScanCode(quint32 scanCode)
{
    const QChar c = characterForScanCode(scanCode);
    return c.isNull() ? kNoKey : keyCodesByCharacter().value(c, kNoKey);
}

KeyEventIngredients KeyEventIngredients::fromKeyEvent(const QKeyEvent& event)
{
    KeyEventIngredients ingredients;
    const int qtKey = event.key();
    ingredients.modifiers = Shortcut::modifiersFrom(event.modifiers());
    ingredients.isAutoRepeat = event.isAutoRepeat();
    // Key codes name physical keys: the position wins where the platform reports one.
    const QChar positional = characterForScanCode(event.nativeScanCode());
    // With a recognized scan code the keyboard layout does not matter. Otherwise, e.g. where the
    // scan code is 0, the Qt key decides.
    ingredients.keyCode = positional.isNull() ? keyCodeForQtKey(qtKey) : keyCodeForScanCode(event.nativeScanCode());

    // Arrow keys return early, before event.text() is read, so both fields hold the fixed arrow
    // character.
    if (const QChar function = functionKeyCharacter(qtKey); !function.isNull()) {
        ingredients.characters = QString(function);
        ingredients.charactersIgnoringModifiers = QString(function);
        return ingredients;
    }
    // An event without text leaves characters unset, and the last branch below tests for that.
    if (!event.text().isEmpty())
        ingredients.characters = event.text();

    // Characters ignoring modifiers: the letter or digit of the key; a shifted digit key by its
    // position (its digit); otherwise the character the user's layout gives the key (ß, + or ´
    // on a German keyboard stay what they are). A dead key gives none.
    const bool characterKey = qtKey >= Qt::Key_Space && qtKey <= 0xFFFF && QChar(qtKey).isPrint();
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        ingredients.charactersIgnoringModifiers = QString(QChar(qtKey).toLower());
    else if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        ingredients.charactersIgnoringModifiers = QString(QChar(qtKey));
    else if (positional.isDigit())
        ingredients.charactersIgnoringModifiers = QString(positional);
    else if (characterKey)
        ingredients.charactersIgnoringModifiers = QString(QChar(qtKey)).toLower();
    else if (ingredients.characters && !isDeadKey(qtKey))
        ingredients.charactersIgnoringModifiers = ingredients.characters;
    return ingredients;
}

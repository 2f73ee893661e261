#pragma once
// What the key dispatch reads of one key press: the editor's virtual key code of the physical
// key (ANSI positions), the produced characters, the characters ignoring modifiers, the modifier
// set and the auto-repeat flag. fromKeyEvent turns a Qt key event into them: characters as the
// user's layout types them, a shifted digit by its native scan code, arrows with the private-use
// function-key characters U+F700…U+F703.
#include "shortcuts/Shortcut.h"

#include <optional>

class QKeyEvent;

struct KeyEventIngredients {
    quint16 keyCode = 0xFFFF;  // 0xFFFF: no key code for this key
    std::optional<QString> characters;
    std::optional<QString> charactersIgnoringModifiers;
    Shortcut::ModifierSet modifiers;
    bool isAutoRepeat = false;

    static KeyEventIngredients fromKeyEvent(const QKeyEvent& event);
    // The key code of a Qt key, or 0xFFFF.
    static quint16 keyCodeForQtKey(int qtKey);
    // The key code of an X11 key code (evdev + 8) of the main block, or 0xFFFF.
    static quint16 keyCodeForScanCode(quint32 scanCode);
};

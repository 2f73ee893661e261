#pragma once
// What one key press in the timeline editor means, without performing it: a registry action, a
// keyword number, one of the J/K/L transport keys, a fallback action for an unbound action, or
// nothing (the key goes on to the rest of the window). A pure function of the key and the
// registry.
#include "shortcuts/KeyEventIngredients.h"
#include "shortcuts/ShortcutAction.h"

#include <QString>
#include <optional>

class QKeyEvent;
class ShortcutCenter;

namespace MiniTimelineKeyDispatch {

enum class PhysicalKey { shuttleBackward, stop, shuttleForward };

struct Outcome {
    enum class Kind { registry, assignKeyword, physical, legacy, unhandled };
    Kind kind = Kind::unhandled;
    ShortcutAction action = ShortcutAction::playPause;  // registry, legacy
    int keywordNumber = 0;                              // assignKeyword
    PhysicalKey physicalKey = PhysicalKey::stop;        // physical

    static Outcome registry(ShortcutAction action) { return { Kind::registry, action, 0, PhysicalKey::stop }; }
    static Outcome assignKeyword(int n) { return { Kind::assignKeyword, ShortcutAction::playPause, n, PhysicalKey::stop }; }
    static Outcome physical(PhysicalKey key) { return { Kind::physical, ShortcutAction::playPause, 0, key }; }
    static Outcome legacy(ShortcutAction action) { return { Kind::legacy, action, 0, PhysicalKey::stop }; }
    static Outcome unhandled() { return {}; }

    // ".registry(previousClip)", ".assignKeyword(11)", ".physical(stop)", ".unhandled".
    QString description() const;
    friend bool operator==(const Outcome& a, const Outcome& b);
};

Outcome outcome(const QKeyEvent& event, const ShortcutCenter& bindings);
Outcome outcome(const KeyEventIngredients& ingredients, const ShortcutCenter& bindings);
Outcome outcome(quint16 keyCode, const std::optional<QString>& characters,
                const std::optional<QString>& charactersIgnoringModifiers, Shortcut::ModifierSet modifiers,
                const ShortcutCenter& bindings);

// The fixed fallback table (key code and exact modifiers), consulted for unbound actions.
std::optional<ShortcutAction> legacyMirror(quint16 keyCode, Shortcut::ModifierSet modifiers);
// "+" or "=" zoom in, "-" zooms out, looked for in the characters, then ignoring modifiers.
std::optional<ShortcutAction> zoomAlias(const std::optional<QString>& characters,
                                        const std::optional<QString>& charactersIgnoringModifiers);
QString zoomAliasKey(ShortcutAction action);
// The timeline meaning a binding on this shortcut would shadow, or nothing.
std::optional<QString> reservedKeyspaceDescription(const Shortcut& shortcut);

}

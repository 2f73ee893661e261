#pragma once
// One key binding: a layout-independent key name and the modifier keys that must be held. Key
// names: "space", "return", "tab", "delete", "escape", "arrowUp/Down/Left/Right", "plus",
// "minus", the punctuation "," "." "[" "]", one digit, or one lower-case letter; "" is unbound.
//
// Key codes are the editor's own virtual key codes of the physical keys of an ANSI keyboard
// (KeyEventIngredients turns a Qt key event into them). Modifiers: Command = Ctrl, Option = Alt,
// Control = Meta, Shift = Shift.
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <Qt>
#include <optional>
#include <stdexcept>

struct Shortcut {
    // A bit set over a 64-bit raw value; other bits are carried when a file holds them.
    struct ModifierSet {
        qint64 rawValue = 0;

        static constexpr qint64 command = 1;
        static constexpr qint64 shift = 2;
        static constexpr qint64 option = 4;
        static constexpr qint64 control = 8;

        bool contains(qint64 member) const { return (rawValue & member) == member; }
        bool isEmpty() const { return rawValue == 0; }
        friend bool operator==(const ModifierSet&, const ModifierSet&) = default;
    };

    QString key;
    ModifierSet modifiers;

    Shortcut() = default;
    Shortcut(QString key, qint64 modifiers = 0) : key(std::move(key)), modifiers { modifiers } {}

    static Shortcut unbound() { return Shortcut(); }
    bool isUnbound() const { return key.isEmpty(); }

    // The name of a key press, or nothing when the key cannot be named (function keys, Home,
    // Shift with a digit on a layout where that types a symbol, …). Modifiers pass unchanged.
    static std::optional<Shortcut> decode(quint16 keyCode, const std::optional<QString>& characters,
                                          const std::optional<QString>& charactersIgnoringModifiers,
                                          ModifierSet modifiers);
    // Qt's keyboard modifiers as a modifier set; the keypad flag and others are ignored.
    static ModifierSet modifiersFrom(Qt::KeyboardModifiers flags);

    // "—" when unbound, else the glyphs ⌃ ⌥ ⇧ ⌘ of the held modifiers then the key glyph.
    QString displayString() const;
    static QString displayCharacter(const QString& key);

    // {"key": …, "modifiers": n}; fromJson throws std::runtime_error on a missing or mistyped member.
    QJsonObject toJson() const;
    static Shortcut fromJson(const QJsonValue& value);

    friend bool operator==(const Shortcut& a, const Shortcut& b)
    {
        return a.key == b.key && a.modifiers.rawValue == b.modifiers.rawValue;
    }
};

inline size_t qHash(const Shortcut& shortcut, size_t seed = 0) noexcept
{
    return qHashMulti(seed, shortcut.key, shortcut.modifiers.rawValue);
}

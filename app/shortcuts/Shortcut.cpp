/*
 * Names key presses, renders shortcuts as modifier glyphs plus a key glyph, and reads and writes
 * them as JSON. decode tries positional keys, then the produced characters, then period and comma
 * by key code, then a single numeric character, then a letter, so a key that fits several stages
 * takes the first name.
 */
#include "shortcuts/Shortcut.h"

#include <cmath>

std::optional<Shortcut> Shortcut::decode(quint16 keyCode, const std::optional<QString>& characters,
                                         const std::optional<QString>& charactersIgnoringModifiers,
                                         ModifierSet modifiers)
{
    // Every name carries the modifiers unchanged, so Shift+Tab decodes to "tab" with the Shift bit
    // rather than to a separate key.
    const auto named = [&](const char* key) { return Shortcut(QString::fromLatin1(key), modifiers.rawValue); };

    // 1. Keys that bind by position, whatever they type.
    switch (keyCode) {
    // Two key codes give "return", so both keys reach the same binding.
    case 36:
    case 76:
        return named("return");
    case 48:
        return named("tab");
    case 49:
        return named("space");
    case 51:
        return named("delete");
    case 53:
        return named("escape");
    case 123:
        return named("arrowLeft");
    case 124:
        return named("arrowRight");
    case 125:
        return named("arrowDown");
    case 126:
        return named("arrowUp");
    default:
        break;
    }
    // 2. The produced characters as a whole.
    if (characters) {
        const QString& c = *characters;
        if (c == QLatin1String("+") || c == QLatin1String("="))
            return named("plus");
        if (c == QLatin1String("-"))
            return named("minus");
        // These three keep the typed text as the key name; "0" is caught here, before the numeric
        // stage below.
        if (c == QLatin1String("0") || c == QLatin1String(",") || c == QLatin1String("."))
            return Shortcut(c, modifiers.rawValue);
        if (c == QLatin1String("[") || c == QLatin1String("{"))
            return named("[");
        if (c == QLatin1String("]") || c == QLatin1String("}"))
            return named("]");
    }
    // 3. Comma and period keys on layouts where Shift types another glyph.
    if (keyCode == 47)
        return named(".");
    if (keyCode == 43)
        return named(",");
    // 4. One numeric character.
    if (characters && characters->size() == 1 && characters->at(0).isNumber())
        return Shortcut(*characters, modifiers.rawValue);
    // 5. A letter from the characters ignoring modifiers.
    if (charactersIgnoringModifiers && !charactersIgnoringModifiers->isEmpty()) {
        // Lower-cased so that Shift+A and A share the letter "a", with Shift kept in the
        // modifiers; only the first character is used.
        const QString lower = charactersIgnoringModifiers->toLower();
        if (lower.at(0).isLetter())
            return Shortcut(lower.left(1), modifiers.rawValue);
    }
    return std::nullopt;
}

Shortcut::ModifierSet Shortcut::modifiersFrom(Qt::KeyboardModifiers flags)
{
    ModifierSet set;
    if (flags & Qt::ControlModifier)
        set.rawValue |= ModifierSet::command;
    if (flags & Qt::ShiftModifier)
        set.rawValue |= ModifierSet::shift;
    if (flags & Qt::AltModifier)
        set.rawValue |= ModifierSet::option;
    if (flags & Qt::MetaModifier)
        set.rawValue |= ModifierSet::control;
    return set;
}

QString Shortcut::displayCharacter(const QString& key)
{
    static const QHash<QString, QString> glyphs {
        { QStringLiteral("space"), QStringLiteral("Space") },
        { QStringLiteral("escape"), QStringLiteral("\u238B") },
        { QStringLiteral("return"), QStringLiteral("\u23CE") },
        { QStringLiteral("delete"), QStringLiteral("\u232B") },
        { QStringLiteral("tab"), QStringLiteral("\u21E5") },
        { QStringLiteral("arrowUp"), QStringLiteral("\u2191") },
        { QStringLiteral("arrowDown"), QStringLiteral("\u2193") },
        { QStringLiteral("arrowLeft"), QStringLiteral("\u2190") },
        { QStringLiteral("arrowRight"), QStringLiteral("\u2192") },
        { QStringLiteral("plus"), QStringLiteral("+") },
        { QStringLiteral("minus"), QStringLiteral("\u2212") },
    };
    // Keys without a glyph show upper-cased: "a" shows as "A", while "[" and digits show
    // unchanged.
    return glyphs.value(key, key.toUpper());
}

QString Shortcut::displayString() const
{
    if (isUnbound())
        return QStringLiteral("\u2014");
    // Glyphs go in the fixed order control, option, shift, command: Shortcut("i", 6) shows as ⌥⇧I.
    QString text;
    if (modifiers.contains(ModifierSet::control))
        text += QStringLiteral("\u2303");
    if (modifiers.contains(ModifierSet::option))
        text += QStringLiteral("\u2325");
    if (modifiers.contains(ModifierSet::shift))
        text += QStringLiteral("\u21E7");
    if (modifiers.contains(ModifierSet::command))
        text += QStringLiteral("\u2318");
    return text + displayCharacter(key);
}

QJsonObject Shortcut::toJson() const
{
    return QJsonObject { { QStringLiteral("key"), key }, { QStringLiteral("modifiers"), modifiers.rawValue } };
}

Shortcut Shortcut::fromJson(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue key = object.value(QStringLiteral("key"));
    const QJsonValue modifiers = object.value(QStringLiteral("modifiers"));
    // A non-object yields an empty object above, so this check, not toObject, is what rejects it.
    if (!value.isObject() || !key.isString())
        throw std::runtime_error("shortcut: \"key\" is missing or not a string");
    // JSON numbers arrive as doubles; a fractional value such as 1.5 is rejected, and a missing
    // "modifiers" member also throws.
    if (!modifiers.isDouble() || modifiers.toDouble() != std::floor(modifiers.toDouble()))
        throw std::runtime_error("shortcut: \"modifiers\" is missing or not an integer");
    return Shortcut(key.toString(), modifiers.toInteger());
}

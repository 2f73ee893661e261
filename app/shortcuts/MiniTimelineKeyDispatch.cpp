/*
 * Turns one key press into an Outcome for the timeline editor by trying five stages in a fixed
 * order: a registry binding on the exact combination, digits for keywords, the transport keys by
 * key code, a fallback table for unbound actions, and the zoom characters. The three outcome
 * overloads narrow a Qt event to KeyEventIngredients and then to loose fields, so the last
 * overload can be fed directly. reservedKeyspaceDescription restates stages two and three from the
 * side of a binding, so the rebind advisor can warn before a binding shadows them.
 */
#include "shortcuts/MiniTimelineKeyDispatch.h"

#include "shortcuts/ShortcutCenter.h"

#include <QKeyEvent>

namespace MiniTimelineKeyDispatch {

namespace {
using M = Shortcut::ModifierSet;

// The whole number a character denotes (digits of any script), or nothing.
std::optional<int> wholeNumber(QChar c)
{
    // digitValue gives -1 for a character that is not a digit, and that becomes nothing here.
    const int value = c.digitValue();
    return value >= 0 ? std::optional<int>(value) : std::nullopt;
}
}

QString Outcome::description() const
{
    switch (kind) {
    case Kind::registry:
        return QStringLiteral(".registry(%1)").arg(ShortcutActions::rawValue(action));
    case Kind::assignKeyword:
        return QStringLiteral(".assignKeyword(%1)").arg(keywordNumber);
    case Kind::physical: {
        // Indexed by the PhysicalKey value, so this array must keep the enum's order:
        // shuttleBackward, stop, shuttleForward.
        const char* names[] = { "shuttleBackward", "stop", "shuttleForward" };
        return QStringLiteral(".physical(%1)").arg(QLatin1String(names[static_cast<int>(physicalKey)]));
    }
    case Kind::legacy:
        return QStringLiteral(".legacy(%1)").arg(ShortcutActions::rawValue(action));
    case Kind::unhandled:
        break;
    }
    return QStringLiteral(".unhandled");
}

// Compares only the field the kind uses, so two outcomes of one kind that differ in an unused
// field are still equal, and any two unhandled outcomes are equal.
bool operator==(const Outcome& a, const Outcome& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Outcome::Kind::registry:
    case Outcome::Kind::legacy:
        return a.action == b.action;
    case Outcome::Kind::assignKeyword:
        return a.keywordNumber == b.keywordNumber;
    case Outcome::Kind::physical:
        return a.physicalKey == b.physicalKey;
    case Outcome::Kind::unhandled:
        break;
    }
    return true;
}

Outcome outcome(const QKeyEvent& event, const ShortcutCenter& bindings)
{
    return outcome(KeyEventIngredients::fromKeyEvent(event), bindings);
}

Outcome outcome(const KeyEventIngredients& ingredients, const ShortcutCenter& bindings)
{
    return outcome(ingredients.keyCode, ingredients.characters, ingredients.charactersIgnoringModifiers,
                   ingredients.modifiers, bindings);
}

Outcome outcome(quint16 keyCode, const std::optional<QString>& characters,
                const std::optional<QString>& charactersIgnoringModifiers, Shortcut::ModifierSet modifiers,
                const ShortcutCenter& bindings)
{
    // 1. A registry binding on exactly this combination.
    if (const auto shortcut = Shortcut::decode(keyCode, characters, charactersIgnoringModifiers, modifiers)) {
        // Runs before every other stage, so a user binding on a bare digit or on a transport key
        // wins over the keyword and shuttle meanings.
        if (const auto action = bindings.action(shortcut->key, shortcut->modifiers))
            return Outcome::registry(*action);
    }
    // 2. Digits assign keywords, Shift adds ten; other modifiers play no part.
    if (charactersIgnoringModifiers && !charactersIgnoringModifiers->isEmpty()) {
        if (const auto n = wholeNumber(charactersIgnoringModifiers->at(0))) {
            // Zero stands for ten and Shift adds ten: when the characters ignoring modifiers start
            // with 3 the result is 3, or 13 with Shift; with 0 it is 10, or 20 with Shift. Command
            // or Option give the same numbers as no modifier.
            const int base = *n == 0 ? 10 : *n;
            return Outcome::assignKeyword(modifiers.contains(M::shift) ? base + 10 : base);
        }
    }
    // 3. The transport keys, with any modifiers.
    switch (keyCode) {
    // Matched on the key code alone, so these keys shuttle and stop under any modifiers unless
    // stage one found a binding.
    case 38:
        return Outcome::physical(PhysicalKey::shuttleBackward);
    case 40:
        return Outcome::physical(PhysicalKey::stop);
    case 37:
        return Outcome::physical(PhysicalKey::shuttleForward);
    default:
        break;
    }
    // 4. The fallback table, only for an action left without a binding.
    if (const auto action = legacyMirror(keyCode, modifiers); action && bindings.binding(*action).isUnbound())
        return Outcome::legacy(*action);
    // 5. The zoom alias, unless the zoom action moved to another key.
    if (const auto zoom = zoomAlias(characters, charactersIgnoringModifiers)) {
        // The alias follows the zoom action: it fires while the action is unbound or still bound
        // to "plus" or "minus" with any modifiers, and the press is left unhandled once the action
        // sits on another key.
        const Shortcut bound = bindings.binding(*zoom);
        if (bound.isUnbound() || bound.key == zoomAliasKey(*zoom))
            return Outcome::legacy(*zoom);
        return Outcome::unhandled();
    }
    return Outcome::unhandled();
}

std::optional<ShortcutAction> legacyMirror(quint16 keyCode, Shortcut::ModifierSet modifiers)
{
    struct Row {
        quint16 keyCode;
        qint64 modifiers;
        ShortcutAction action;
    };
    static const Row rows[] = {
        { 8, 0, ShortcutAction::toggleDiscardAtPlayhead },
        { 31, 0, ShortcutAction::setOutPoint },
        { 34, 0, ShortcutAction::setInPoint },
        { 36, 0, ShortcutAction::openKeywordPopup },
        { 36, M::command, ShortcutAction::confirmClip },
        { 48, 0, ShortcutAction::nextCaption },
        { 48, M::shift, ShortcutAction::previousCaption },
        { 49, 0, ShortcutAction::playPause },
        { 51, 0, ShortcutAction::removeSelectedKeyword },
        { 53, 0, ShortcutAction::deselectAll },
        { 123, 0, ShortcutAction::stepBackFrame },
        { 123, M::shift, ShortcutAction::stepBackSecond },
        { 124, 0, ShortcutAction::stepForwardFrame },
        { 124, M::shift, ShortcutAction::stepForwardSecond },
        { 125, 0, ShortcutAction::nextEditPoint },
        { 126, 0, ShortcutAction::previousEditPoint },
    };
    for (const Row& row : rows) {
        // The modifier set must equal the row's value exactly, so Shift+Command with key code 123
        // matches no row.
        if (row.keyCode == keyCode && row.modifiers == modifiers.rawValue)
            return row.action;
    }
    return std::nullopt;
}

std::optional<ShortcutAction> zoomAlias(const std::optional<QString>& characters,
                                        const std::optional<QString>& charactersIgnoringModifiers)
{
    for (const std::optional<QString>& text : { characters, charactersIgnoringModifiers }) {
        if (!text)
            continue;
        if (*text == QLatin1String("+") || *text == QLatin1String("="))
            return ShortcutAction::zoomIn;
        if (*text == QLatin1String("-"))
            return ShortcutAction::zoomOut;
    }
    return std::nullopt;
}

QString zoomAliasKey(ShortcutAction action)
{
    return action == ShortcutAction::zoomIn ? QStringLiteral("plus") : QStringLiteral("minus");
}

std::optional<QString> reservedKeyspaceDescription(const Shortcut& shortcut)
{
    if (shortcut.isUnbound())
        return std::nullopt;
    // Mirrors the keyword stage only for a bare digit or Shift plus a digit: "0" reports Keyword
    // #10 and Shift+"0" reports Keyword #20, while a digit with any other modifier reports
    // nothing.
    if (shortcut.key.size() == 1) {
        if (const auto n = wholeNumber(shortcut.key.at(0))) {
            const int base = *n == 0 ? 10 : *n;
            if (shortcut.modifiers.isEmpty())
                return QStringLiteral("assigning Keyword #%1 to the selection").arg(base);
            if (shortcut.modifiers.rawValue == M::shift)
                return QStringLiteral("assigning Keyword #%1 to the selection").arg(base + 10);
            return std::nullopt;
        }
    }
    if (!shortcut.modifiers.isEmpty())
        return std::nullopt;
    // The J, K and L notes are given only when no modifier is held.
    if (shortcut.key == QLatin1String("j"))
        return QStringLiteral("the J shuttle (backward)");
    if (shortcut.key == QLatin1String("k"))
        return QStringLiteral("the K transport key (pause / slow-motion chord)");
    if (shortcut.key == QLatin1String("l"))
        return QStringLiteral("the L shuttle (forward)");
    return std::nullopt;
}

}

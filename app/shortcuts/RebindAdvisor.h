#pragma once
// Whether a key captured for an action needs the user's confirmation before it is bound: when
// another action holds exactly that key, or when it lands on the mini-timeline's own keys (a
// bare digit, a digit with Shift only, bare J, K or L). The settings tab shows the explanation.
#include "shortcuts/ShortcutAction.h"

#include <QList>
#include <optional>

class ShortcutCenter;

struct PendingRebind {
    ShortcutAction action;
    Shortcut shortcut;
    QList<ShortcutAction> conflicts;
    std::optional<QString> reserved;

    // "<action raw value>-<shortcut display>".
    QString identity() const;
    // Up to three sentences: who holds the key now, what the mini-timeline does with it, and
    // that rebinding takes it from there.
    QString explanation() const;
    // "<display> is already used".
    QString title() const;
};

namespace RebindAdvisor {
// A pending rebind when the key needs confirmation, else nothing (bind it at once).
std::optional<PendingRebind> pendingRebind(const Shortcut& shortcut, ShortcutAction action, const ShortcutCenter& center);
}

/*
 * Builds the confirmation a rebind needs by asking the ShortcutCenter which actions hold the key
 * and the dispatch which timeline meaning the key would shadow. PendingRebind then renders that
 * into title and explanation text.
 */
#include "shortcuts/RebindAdvisor.h"

#include "shortcuts/MiniTimelineKeyDispatch.h"
#include "shortcuts/ShortcutCenter.h"

QString PendingRebind::identity() const
{
    return ShortcutActions::rawValue(action) + QLatin1Char('-') + shortcut.displayString();
}

QString PendingRebind::explanation() const
{
    QStringList sentences;
    // The conflict sentence appears only when another action holds the key, and the reserved
    // sentence only when the timeline uses it; the closing sentence is always there, so the text
    // has one to three sentences.
    if (!conflicts.isEmpty()) {
        QStringList labels;
        for (ShortcutAction other : conflicts)
            labels.append(ShortcutActions::label(other));
        sentences.append(QStringLiteral("Currently bound to ") + labels.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
    if (reserved)
        sentences.append(QStringLiteral("In the Mini-Timeline this key is ") + *reserved
                         + QStringLiteral(" \u2014 that stops working on this key."));
    sentences.append(QStringLiteral("Rebinding ") + ShortcutActions::label(action)
                     + QStringLiteral(" to it will take the key from there."));
    return sentences.join(QLatin1Char(' '));
}

QString PendingRebind::title() const
{
    return shortcut.displayString() + QStringLiteral(" is already used");
}

namespace RebindAdvisor {

std::optional<PendingRebind> pendingRebind(const Shortcut& shortcut, ShortcutAction action, const ShortcutCenter& center)
{
    const QList<ShortcutAction> conflicts = center.conflicts(shortcut, action);
    const std::optional<QString> reserved = MiniTimelineKeyDispatch::reservedKeyspaceDescription(shortcut);
    // Either reason alone is enough to ask.
    if (conflicts.isEmpty() && !reserved)
        return std::nullopt;
    return PendingRebind { action, shortcut, conflicts, reserved };
}

}

#pragma once
// The fixed reference of the timeline editor's gestures that cannot be rebound: mouse clicks
// and drags, modifier scrolling and hovering, the J/K/L transport keys and the keyword digits.
#include <QList>
#include <QString>

struct ShortcutRow {
    QString keys;    // the key, gesture or target as the user performs it
    QString action;  // what it does
};

namespace MouseGestureReference {
// The 32 rows in display order.
const QList<ShortcutRow>& rows();
}

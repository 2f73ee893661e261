#pragma once
// Mirror clips of an imported event: the clips of every conform variant of a take other than its
// donor variant. A mirror clip with a stored entry marked as edited by the user is forked: a
// re-match must not replace its own blocks without asking.
#include "model/event/EventImportResult.h"

#include <QSet>
#include <QString>
#include <QStringList>

class AppState;

struct ForkedMirrors {
    // The takes' non-donor clip names (takes rebuilt from the groups when the event has none).
    static QSet<QString> mirrorClipNames(const EventImportResult& event);
    // The given names, in order, that are mirror clips with a stored entry whose userEdited is
    // true; empty outside event-direct mode.
    static QStringList forkedMirrorClipNames(const QStringList& among, const AppState& appState);
};

/*
 * Finds the clips of an imported event that belong to a take's non-donor variants. Among them, a
 * clip is forked when its stored timeline edit is marked as edited by the user.
 */
#include "matchingrun/ForkedMirrors.h"

#include "model/AppState.h"
#include "model/event/EventTakeBuilder.h"

QSet<QString> ForkedMirrors::mirrorClipNames(const EventImportResult& event)
{
    // Takes stored on the event win; otherwise they are rebuilt from its groups at the event frame
    // rate.
    const QList<EventTake> takes = event.takes ? *event.takes : EventTakeBuilder::buildTakes(event.groups, event.frameRate);
    QSet<QString> names;
    for (const EventTake& take : takes) {
        for (const EventTakeAngle& angle : take.angles) {
            for (auto it = angle.clipNameByVariant.cbegin(); it != angle.clipNameByVariant.cend(); ++it) {
                // A clip listed under several non-donor variants is kept once by the set.
                if (it.key() != take.donorVariant)
                    names.insert(it.value());
            }
        }
    }
    return names;
}

QStringList ForkedMirrors::forkedMirrorClipNames(const QStringList& among, const AppState& appState)
{
    // Outside event-direct mode, or without an import, no clip counts as forked.
    if (!appState.isEventDirectMode() || !appState.eventDirectResult())
        return {};
    const QSet<QString> mirrors = mirrorClipNames(*appState.eventDirectResult());
    QStringList forked;
    const TimelineEditsMap& edits = appState.timelineEdits();
    for (const QString& name : among) {
        const auto entry = edits.constFind(name);
        // All three conditions must hold: a mirror clip, a stored edit entry and the user-edited
        // mark.
        if (mirrors.contains(name) && entry != edits.constEnd() && entry->isUserEdited())
            forked.append(name);
    }
    return forked;
}

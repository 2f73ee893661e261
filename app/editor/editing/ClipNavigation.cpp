/*
 * Builds the clip navigator's rows from the editor's clips and the imported event groups, and
 * moves the editor between clips. buildClipGroups groups clips by groupIndex and orders the groups
 * by a natural comparison of their labels. Each row's id comes from groupId, the same id that the
 * dissolved set and toggleClipGroupDissolved use. nextClip and prevClip load a neighbouring clip
 * and then call prefetchNextClip, which reads the following clip's waveform on a worker thread
 * into the WaveformState prefetch slots. nextClip uses those slots when they already hold complete
 * data for the clip it loads.
 */
#include "editor/editing/ClipNavigation.h"

#include "core/MainThreadContext.h"
#include "core/NaturalOrder.h"

#include <QCollator>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>
#include <map>

namespace ClipNavigation {

namespace {

// Natural order: runs of digits compare by value ("2" before "10"), the rest by the collator.
// The collator's own numeric mode is not available with every locale back end.
int naturalCompare(const QString& a, const QString& b)
{
    // A single default-locale collator is built once and shared by every call.
    static const QCollator collator;
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            // Digit runs are handed to NaturalOrder::compareDigitRuns. Equal runs let the loop go
            // on to the next part.
            if (const int order = NaturalOrder::compareDigitRuns(a, i, b, j); order != 0)
                return order;
            continue;
        }
        // Non-digit text up to the next digit is compared as a whole by the collator. For example,
        // "Take 2" and "Take 10" tie on "Take ", then 2 sorts before 10.
        qsizetype ie = i;
        qsizetype je = j;
        while (ie < a.size() && !a[ie].isDigit())
            ++ie;
        while (je < b.size() && !b[je].isDigit())
            ++je;
        if (const int c = collator.compare(a.mid(i, ie - i), b.mid(j, je - j)))
            return c;
        i = ie;
        j = je;
    }
    // When one string runs out, the one with characters left sorts after. For example, "A1"
    // against "A1b" gives -1, and two strings used up together give 0.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

}

QString groupId(int groupIndex, const QString& groupLabel, const QList<EventClipGroup>& eventGroups)
{
    // An event group's name is used as the id on its own; any other take is prefixed with its
    // index, which keeps equal labels from different groups apart.
    for (const EventClipGroup& group : eventGroups) {
        if (group.groupName == groupLabel)
            return groupLabel;
    }
    return QStringLiteral("%1-%2").arg(groupIndex).arg(groupLabel);
}

QList<ClipGroup> buildClipGroups(const EditorState& editor, const QSet<QString>& dissolvedGroupIDs)
{
    // The std::map keys the members by ascending groupIndex. Each member keeps its index in
    // editor.clips(), which loadClip later takes.
    std::map<int, QList<std::pair<int, SyncClipData>>> members;
    for (qsizetype i = 0; i < editor.clips().size(); ++i)
        members[editor.clips()[i].groupIndex].append({static_cast<int>(i), editor.clips()[i]});
    QList<int> order;
    for (const auto& entry : members)
        order.append(entry.first);
    // Groups sort by the label of their first member. Equal labels fall back to the lower
    // groupIndex.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = naturalCompare(members[a].first().second.groupLabel, members[b].first().second.groupLabel);
        return c != 0 ? c < 0 : a < b;
    });

    QList<ClipGroup> rows;
    for (int groupIndex : order) {
        const QList<std::pair<int, SyncClipData>>& clips = members[groupIndex];
        const QString label = clips.first().second.groupLabel;
        // The event group whose name equals the label supplies camera names and the multicam clip;
        // the first such group wins.
        const EventClipGroup* eventGroup = nullptr;
        for (const EventClipGroup& group : editor.eventGroups) {
            if (group.groupName == label) {
                eventGroup = &group;
                break;
            }
        }
        QStringList cameraLabels;
        QSet<QString> browser;
        std::optional<QString> multicamName;
        // With an event group, the camera labels are its cameras plus the multicam clip marked "
        // (MC)". Without one, they are the member clip names.
        if (eventGroup) {
            for (const EventClipInfo& camera : eventGroup->cameras) {
                cameraLabels << camera.clipName;
                browser.insert(camera.clipName);
            }
            if (eventGroup->mcClip) {
                browser.insert(eventGroup->mcClip->clipName);
                cameraLabels << eventGroup->mcClip->clipName + QStringLiteral(" (MC)");
                multicamName = eventGroup->mcClip->clipName;
            }
        } else {
            for (const auto& member : clips)
                cameraLabels << member.second.clipName;
        }
        // The browser names are the union of event cameras, the multicam clip, member names and
        // their stacked clip names. The set drops duplicates, and the list is sorted.
        for (const auto& member : clips) {
            browser.insert(member.second.clipName);
            for (const QString& stacked : member.second.stackedClipNames)
                browser.insert(stacked);
        }
        QStringList browserNames(browser.begin(), browser.end());
        browserNames.sort();
        const QString id = groupId(groupIndex, label, editor.eventGroups);
        // Only takes of more than one clip dissolve. Every member row shares the take's id, so
        // toggling that id from any of them restores the single row.
        if (clips.size() > 1 && dissolvedGroupIDs.contains(id)) {
            for (const auto& member : clips) {
                ClipGroup row;
                row.id = id;
                // The member that is the group's multicam clip keeps its " (MC)" mark.
                row.displayName = member.second.clipName
                                  + (member.second.clipName == multicamName ? QStringLiteral(" (MC)") : QString());
                row.clips = {member};
                row.browserClipNames = browserNames;
                row.angleClipName = member.second.clipName;
                rows.append(row);
            }
            continue;
        }
        ClipGroup row;
        row.id = id;
        row.displayName = label;
        row.clips = clips;
        row.cameraLabels = cameraLabels;
        row.browserClipNames = browserNames;
        rows.append(row);
    }
    return rows;
}

void toggleClipGroupDissolved(EditorState& editor, const QString& id)
{
    // The id is added when absent and removed when present.
    QSet<QString> dissolved = editor.dissolvedClipGroupIDs();
    if (dissolved.contains(id))
        dissolved.remove(id);
    else
        dissolved.insert(id);
    editor.setDissolvedClipGroupIDs(dissolved);
}

void selectAdjacentClipGroup(EditorState& editor, const QList<ClipGroup>& rows, int offset)
{
    // The current row is the first row that holds the current clip index. A clip found in no row
    // does nothing.
    qsizetype current = -1;
    for (qsizetype i = 0; i < rows.size() && current < 0; ++i) {
        for (const auto& member : rows[i].clips) {
            if (member.first == editor.currentClipIndex()) {
                current = i;
                break;
            }
        }
    }
    if (current < 0)
        return;
    const qsizetype target = current + offset;
    // There is no wrap-around at either end, and an empty target row is ignored.
    if (target < 0 || target >= rows.size() || rows[target].clips.isEmpty())
        return;
    editor.loadClip(rows[target].clips.first().first);
}

void nextClip(EditorState& editor)
{
    if (editor.currentClipIndex() >= editor.clips().size() - 1)
        return;
    editor.pause(true);
    const int n = editor.currentClipIndex() + 1;
    WaveformState* wave = editor.waveformState();
    // The prefetch is used only when the slots belong to clip n and all three of peaks, RMS and
    // onsets are filled.
    const bool prefetched = wave->prefetchedClipIndex == n && wave->prefetchedWaveformPeaks
                            && wave->prefetchedWaveformRMS && wave->prefetchedOnsets;
    // The data is copied out of the slots before the load. The slots are refilled for the
    // following clip by prefetchNextClip afterwards.
    const WaveformState::Data data {prefetched ? *wave->prefetchedWaveformPeaks : QList<float>(),
                                    prefetched ? *wave->prefetchedWaveformRMS : QList<float>(),
                                    prefetched ? *wave->prefetchedOnsets : QList<double>(), std::nullopt};
    editor.loadClip(n);
    if (prefetched) {
        // The prefetched data is applied after loadClip, using the new clip's duration.
        wave->setPeaks(data.peaks);
        wave->setRms(data.rms);
        wave->setClipDuration(editor.clipDuration());
        wave->renderImage(WaveformState::maxBins, EditorState::waveformHeight);
        wave->setOnsetMarkers(data.onsets);
    }
    prefetchNextClip(editor);
}

void prevClip(EditorState& editor)
{
    if (editor.currentClipIndex() < 1)
        return;
    editor.pause(true);
    editor.loadClip(editor.currentClipIndex() - 1);
    prefetchNextClip(editor);
}

void prefetchNextClip(EditorState& editor)
{
    const int n = editor.currentClipIndex() + 1;
    // Nothing is prefetched past the last clip or without an AppState.
    if (n < 0 || n >= editor.clips().size() || !editor.appState())
        return;
    const std::optional<WaveformState::Source> source = editor.prefetchWaveformSource(n);
    if (!source)
        return;
    // The slots hold one clip's data at a time: the old data goes as the new read starts.
    WaveformState* wave = editor.waveformState();
    wave->prefetchedClipIndex = n;
    wave->prefetchedWaveformPeaks.reset();
    wave->prefetchedWaveformRMS.reset();
    wave->prefetchedOnsets.reset();
    // The load generation rises with every clip load; a session is told apart by its own counter.
    const qint64 session = editor.loadedSessionGeneration;
    // The QPointer lets the continuation notice that the editor was destroyed while the read ran.
    QPointer<EditorState> self(&editor);
    const WaveformState::Source job = *source;
    // The read runs on the Qt thread pool. Its result is handled on the main thread context.
    QtConcurrent::run([job] { return WaveformState::read(job); })
        .then(mainThreadContext(&editor), [self, session, n](std::optional<WaveformState::Data> result) {
            // A failed or empty read leaves the slots empty, so nextClip falls back to a normal
            // load.
            if (!self || !result || result->peaks.isEmpty())
                return;
            WaveformState* w = self->waveformState();
            // Another session (or a later prefetch) owns the slots now.
            if (w->prefetchedClipIndex != n || self->loadedSessionGeneration != session)
                return;
            w->prefetchedWaveformPeaks = result->peaks;
            w->prefetchedWaveformRMS = result->rms;
            w->prefetchedOnsets = result->onsets;
        });
}

}

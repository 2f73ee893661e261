/*
 * Test doubles for the timeline editor's collaborators, plus two record builders and an
 * event-pumping wait. ManualTimerSource keeps every scheduled entry and runs only those that are
 * due when advance moves its clock, so timer-driven code runs exactly when a test chooses.
 * CopyingAngleSync counts propagate calls and copies the source clip's edits unchanged onto every
 * other group member. FakeScrollView and FakePlayer only record what they are told in public
 * fields the tests read back. waitUntil pumps the Qt event loop so results posted from worker
 * threads can arrive.
 */
#pragma once
// Fakes of the timeline editor's collaborators: a test clock for one-shot timers, a camera-angle
// sync that copies payloads unchanged, a scroll view and a player.
#include "editor/CameraAngleSync.h"
#include "editor/EditorState.h"
#include "editor/OneShotTimerSource.h"
#include "editor/TimelinePlayer.h"
#include "editor/TimelineScrollView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

namespace EditorTestSupport {

// A clip of the editor's list: name, place on the matching timeline and length in frames.
inline SyncClipData clipData(const QString& name, int64_t offset = 0, int64_t frames = 240)
{
    SyncClipData c;
    c.clipName = name;
    c.clipOffset = offset;
    c.clipDuration = frames;
    return c;
}

// An event clip record that carries only its name.
inline EventClipInfo eventClipNamed(const QString& name)
{
    EventClipInfo::Init init;
    init.clipName = name;
    return EventClipInfo(init);
}

// One-shot timers that fire only when the test advances the clock.
class ManualTimerSource : public OneShotTimerSource {
public:
    struct Entry {
        double due = 0;
        std::function<void()> action;
        bool cancelled = false;
    };
    class ManualHandle : public Handle {
    public:
        explicit ManualHandle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        // Destroying the handle cancels the timer, so a caller that drops the returned handle
        // never sees its action run.
        ~ManualHandle() override { m_entry->cancelled = true; }
        void cancel() override { m_entry->cancelled = true; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    std::unique_ptr<Handle> schedule(double seconds, std::function<void()> action) override
    {
        // The entry is shared between this list and the handle, so a cancel through the handle is
        // seen by advance.
        auto entry = std::make_shared<Entry>(Entry {now + seconds, std::move(action), false});
        m_entries.push_back(entry);
        return std::make_unique<ManualHandle>(entry);
    }

    void advance(double seconds)
    {
        now += seconds;
        // Indexing rather than iterating means an action that schedules a new timer doesn't break
        // the loop; the new entry is checked later in the same pass and fires if it is already
        // due.
        for (size_t i = 0; i < m_entries.size(); ++i) {
            // Copying the shared pointer keeps the entry alive even if an action's push_back
            // reallocates the vector.
            auto entry = m_entries[i];
            // The small tolerance lets a timer fire when rounding in the repeated additions to now
            // leaves it a hair short of the due time.
            if (!entry->cancelled && entry->due <= now + 1e-12) {
                // Marking the entry before running it makes each timer fire at most once, even if
                // its action calls advance again; entries are never removed from the list.
                entry->cancelled = true;
                entry->action();
            }
        }
    }

    double now = 0;

private:
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// Copies the source entry, unchanged, onto every other member of the group.
class CopyingAngleSync : public CameraAngleSync {
public:
    Result propagate(const QString& clipName, TimelineEditsMap& edits, const QList<EventClipGroup>& groups,
                     const QSet<QString>&, double) override
    {
        ++propagateCalls;
        const EventClipGroup* group = CameraAngleSync::group(clipName, groups);
        // An ungrouped clip, or one with no edits entry, gives an empty Result and writes nothing.
        if (!group || !edits.contains(clipName))
            return {};
        QList<EventClipInfo> targets;
        for (const EventClipInfo& m : CameraAngleSync::members(*group))
            if (m.clipName != clipName)
                targets.append(m);
        // Only the name is set, because write reads nothing else from the source.
        EventClipInfo source;
        source.clipName = clipName;
        return write(source, targets, {}, edits, 0);
    }
    Result write(const EventClipInfo& source, const QList<EventClipInfo>& targets, const QList<EventClipInfo>&,
                 TimelineEditsMap& edits, double) override
    {
        Result r;
        for (const EventClipInfo& t : targets) {
            // Replaces any edits the target already had with a copy of the source clip's entry.
            edits.insert(t.clipName, edits.value(source.clipName));
            r.written.append(t.clipName);
        }
        return r;
    }
    int propagateCalls = 0;
};

// Always reports a document view; scrolls counts scrollToOffset calls, so a test can tell whether
// a scroll was actually issued. The visible width defaults to 800.
class FakeScrollView : public TimelineScrollView {
public:
    bool hasDocumentView() const override { return true; }
    double documentWidth() const override { return docWidth; }
    void setDocumentWidth(double width) override { docWidth = width; }
    double frameWidth() const override { return frame; }
    double scrollOffset() const override { return offset; }
    void scrollToOffset(double value) override
    {
        offset = value;
        ++scrolls;
    }
    double docWidth = 0;
    double frame = 800;
    double offset = 0;
    int scrolls = 0;
};

class FakePlayer : public TimelinePlayer {
public:
    void play() override { playing = true; }
    void pause() override { playing = false; }
    void setRate(float r) override { m_rate = r; }
    float rate() const override { return m_rate; }
    // The second argument is ignored; position becomes exactly the requested time.
    void seek(double seconds, bool) override { position = seconds; }
    double currentSeconds() const override { return position; }
    void setVolume(float v) override { m_volume = v; }
    float volume() const override { return m_volume; }
    bool playing = false;
    double position = 0;

private:
    float m_rate = 0;
    float m_volume = 1;
};

// Processes events until the predicate holds or the time is up.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        // Each pass handles events for up to 20 ms, then sleeps 5 ms before testing the predicate
        // again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Tested once more, so a predicate that turns true just as the time runs out still counts as
    // success.
    return done();
}

}

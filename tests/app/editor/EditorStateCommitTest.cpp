// The editor model's fields and derived values, edit tracking, the commit into the store and
// across camera angles, and the debounced save on a test clock.
#include "editor/EditorState.h"
#include "EditorTestSupport.h"
#include "model/JsonCoding.h"

#include <gtest/gtest.h>

namespace {

using namespace EditorTestSupport;

// An editor on clips A and B, with a test clock and a save counter.
struct Fixture {
    AppState state;
    EditorState editor;
    ManualTimerSource clock;
    // Counts how often the editor runs its save action.
    int saves = 0;

    // Clip B starts with one stored keyword, so the tests can check that commits made on A leave
    // B's entry untouched.
    Fixture()
    {
        editor.setTimerSource(&clock);
        editor.setSaveAction([this] { ++saves; });
        editor.setAppState(&state);
        editor.setClips({clipData(QStringLiteral("A")), clipData(QStringLiteral("B"))});
        TimelineEditsMap edits;
        edits.insert(QStringLiteral("B"), ClipTimelineEdits({EditorKeyword(QUuid::createUuid(), 1, 2, ConfidenceLevel::high)}));
        state.setTimelineEdits(edits);
    }
};

TEST(EditorStateModel, InitialValuesAndDerivedValues)
{
    EditorState editor;
    EXPECT_EQ(editor.jklLabel(), QStringLiteral("STOP"));
    EXPECT_TRUE(editor.snappingEnabled() && editor.isSkimmingEnabled() && editor.isContinuousScrollEnabled());
    EXPECT_EQ(editor.zoomScale(), 1.0);
    EXPECT_EQ(editor.fitPixelsPerSecond(), 8.0);
    EXPECT_EQ(editor.viewportWidth(), 800.0);
    EXPECT_EQ(editor.videoFrameRate(), TimecodeFrameRate::fps24());
    EXPECT_EQ(editor.loadedSessionGeneration, -1);
    EXPECT_EQ(editor.shuttleRates, (QList<float> {-4, -2, -1, 0, 1, 2, 4}));
    EXPECT_EQ(editor.allKeywords(), QList<DialogueKeyword>());

    // Times below zero align to 0; at 25 fps a frame is 0.04 s, so 1.01 s (25.25 frames) falls to
    // 1.0 and 1.02 s (25.5 frames) rounds up to 26 frames, 1.04 s.
    EXPECT_EQ(editor.frameAlign(-0.3), 0.0);
    editor.setVideoFrameRate(TimecodeFrameRate::fps25());
    EXPECT_DOUBLE_EQ(editor.frameAlign(1.01), 1.0);
    EXPECT_DOUBLE_EQ(editor.frameAlign(1.02), 1.04); // exactly half a frame rounds up

    // A single selected keyword id comes back only when exactly one is selected; none or two give
    // no id.
    EXPECT_FALSE(editor.selectedKeywordId());
    const QUuid a = QUuid::createUuid();
    editor.setSelectedKeywordIds({a});
    EXPECT_EQ(editor.selectedKeywordId(), a);
    editor.setSelectedKeywordIds({a, QUuid::createUuid()});
    EXPECT_FALSE(editor.selectedKeywordId());
}

// Setters for fields with equality emit changed only when the value differs, so the second
// identical trigger start adds nothing.
TEST(EditorStateModel, NotifiesOnlyOnChangeForEquatableFields)
{
    EditorState editor;
    QList<EditorState::Field> fields;
    QObject::connect(&editor, &EditorState::changed, [&](EditorState::Field f) { fields.append(f); });

    editor.setZoomScale(1.0);               // unchanged: silent
    editor.setJklLabel(QStringLiteral("STOP"));
    editor.setTriggerStart(std::nullopt);
    editor.setSelectedKeywordIds({});
    editor.setVideoFrameRate(TimecodeFrameRate::fps24());
    EXPECT_TRUE(fields.isEmpty());

    editor.setZoomScale(2.0);
    editor.setTriggerStart(1.5);
    editor.setTriggerStart(1.5);
    EXPECT_EQ(fields, (QList<EditorState::Field> {EditorState::Field::zoomScale, EditorState::Field::triggerStart}));

    // Lists without equality in the model's contract notify on every assignment.
    fields.clear();
    // Under isLoadingClip these lists still emit changed on every assignment, even when the list
    // is empty both before and after.
    editor.isLoadingClip = true;
    editor.setCaptions({});
    editor.setZusatztitel({});
    editor.setCrewTalkRanges({});
    editor.setClips({});
    // The keyword lane is silent when unchanged.
    editor.setKeywords({});
    editor.isLoadingClip = false;
    EXPECT_EQ(fields, (QList<EditorState::Field> {EditorState::Field::captions, EditorState::Field::zusatztitel,
                                                  EditorState::Field::crewTalkRanges, EditorState::Field::clips}));

    auto player = std::make_shared<FakePlayer>();
    fields.clear();
    // Assigning the same shared player twice notifies once.
    editor.setVideoPlayer(player);
    editor.setVideoPlayer(player);
    EXPECT_EQ(fields, (QList<EditorState::Field> {EditorState::Field::videoPlayer}));
}

// Clip A and clip B both store "Insert", and "Additional Title" appears both in the editor and in
// A.
TEST(EditorStateModel, LabelsAndSelectedLinesFromTheState)
{
    AppState state;
    EditorState editor;
    editor.setAppState(&state);
    TimelineEditsMap edits;
    ClipTimelineEdits a;
    a.zusatztitel = {ZusatztitelBlockData {QUuid::createUuid(), QStringLiteral("Insert"), 0, 1},
                     ZusatztitelBlockData {QUuid::createUuid(), QStringLiteral("Additional Title"), 2, 3}};
    ClipTimelineEdits b;
    b.zusatztitel = {ZusatztitelBlockData {QUuid::createUuid(), QStringLiteral("Insert"), 0, 1}};
    edits.insert(QStringLiteral("A"), a);
    edits.insert(QStringLiteral("B"), b);
    state.setTimelineEdits(edits);
    editor.isLoadingClip = true;
    editor.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("Card"), 0, 1),
                           EditorState::ZusatztitelBlock(QStringLiteral("Additional Title"), 0, 1)});
    editor.isLoadingClip = false;
    // Yet the label list holds "Insert" once and leaves out "Additional Title".
    EXPECT_EQ(editor.allZusatztitelLabels(), (QStringList {QStringLiteral("Card"), QStringLiteral("Insert")}));

    // allKeywords drops keywords whose isSelected is false; a default DialogueKeyword counts as
    // selected.
    DialogueKeyword on;
    on.character = QStringLiteral("ANNA");
    DialogueKeyword off;
    off.character = QStringLiteral("BEN");
    off.isSelected = false;
    state.setKeywords({on, off});
    ASSERT_EQ(editor.allKeywords().size(), 1);
    EXPECT_EQ(editor.allKeywords().front().id, on.id);
}

TEST(EditorCommit, EditsReachTheStoreAtOnceAndOnlyForTheirClip)
{
    Fixture f;
    const ClipTimelineEdits bBefore = f.state.timelineEdits().value(QStringLiteral("B"));

    // A load is no edit.
    f.editor.isLoadingClip = true;
    // With isLoadingClip set, the keyword assignment neither marks the clip edited nor schedules a
    // sync, so the store gains no entry for A.
    f.editor.setKeywords({EditorKeyword(QUuid::createUuid(), 0, 1, ConfidenceLevel::low)});
    f.editor.isLoadingClip = false;
    EXPECT_FALSE(f.editor.clipHasBeenEdited);
    EXPECT_EQ(f.editor.syncScheduledCount, 0);
    EXPECT_FALSE(f.state.timelineEdits().contains(QStringLiteral("A")));

    // Looking at a clip and committing without an edit leaves the store alone.
    f.editor.commitCurrentClip();
    EXPECT_FALSE(f.state.timelineEdits().contains(QStringLiteral("A")));

    const EditorKeyword block(QUuid::createUuid(), 2, 3, ConfidenceLevel::high);
    // mutateKeywords counts as an edit. The loads under isLoadingClip and the trigger setters that
    // follow write nothing by themselves, and the explicit scheduleSync then writes every lane of
    // A at once.
    f.editor.mutateKeywords([&](QList<EditorKeyword>& lane) { lane.append(block); });
    f.editor.isLoadingClip = true;
    f.editor.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("Card"), 1, 2)});
    f.editor.setCrewTalkRanges({TimeRange {4, 5}});
    f.editor.isLoadingClip = false;
    f.editor.setTriggerStart(0.5);
    f.editor.setTriggerEnd(6.0);
    f.editor.scheduleSync();

    // The entry is read right after scheduleSync, without advancing any clock, so the commit into
    // the store happens immediately and only the save is debounced.
    const ClipTimelineEdits a = f.state.timelineEdits().value(QStringLiteral("A"));
    EXPECT_EQ(a.keywords, f.editor.keywords());
    ASSERT_EQ(a.zusatztitel.size(), 1);
    EXPECT_EQ(a.zusatztitel.front().id, f.editor.zusatztitel().front().id);
    EXPECT_EQ(a.crewTalk, (QList<TimeRange> {TimeRange {4, 5}}));
    EXPECT_EQ(a.triggerStart, 0.5);
    EXPECT_EQ(a.triggerEnd, 6.0);
    EXPECT_EQ(a.userEdited, true);
    // Clip B still matches its stored entry from before the edit.
    EXPECT_EQ(f.state.timelineEdits().value(QStringLiteral("B")), bBefore);

    // Deleting the last block leaves an explicit empty entry.
    f.editor.setKeywords({});
    ASSERT_TRUE(f.state.timelineEdits().contains(QStringLiteral("A")));
    EXPECT_TRUE(f.state.timelineEdits().value(QStringLiteral("A")).keywords.isEmpty());
    // The commit never clears the edited flag.
    EXPECT_TRUE(f.editor.clipHasBeenEdited);
}

// Trigger setters neither commit nor schedule a sync; the caller sets clipHasBeenEdited and calls
// scheduleSync.
TEST(EditorCommit, TriggersAndBatchesScheduleExplicitly)
{
    Fixture f;
    f.editor.setTriggerStart(2.0);
    EXPECT_FALSE(f.state.timelineEdits().contains(QStringLiteral("A")));
    EXPECT_EQ(f.editor.syncScheduledCount, 0);
    f.editor.clipHasBeenEdited = true;
    f.editor.scheduleSync();
    EXPECT_EQ(f.state.timelineEdits().value(QStringLiteral("A")).triggerStart, 2.0);

    // A drag commit changing three lanes at once schedules exactly one sync.
    const int before = f.editor.syncScheduledCount;
    f.editor.isLoadingClip = true;
    f.editor.setKeywords({EditorKeyword(QUuid::createUuid(), 0, 1, ConfidenceLevel::low)});
    f.editor.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("T"), 0, 1)});
    f.editor.setCrewTalkRanges({TimeRange {1, 2}});
    f.editor.isLoadingClip = false;
    f.editor.clipHasBeenEdited = true;
    f.editor.scheduleSync();
    EXPECT_EQ(f.editor.syncScheduledCount, before + 1);

    // Assigning the list the lane already holds still commits and restarts the timer.
    f.editor.setKeywords(f.editor.keywords());
    // The sync count rises by one even though the keyword list is unchanged.
    EXPECT_EQ(f.editor.syncScheduledCount, before + 2);
}

TEST(EditorCommit, DebouncedSaveRunsOnceAfterTheLastEdit)
{
    Fixture f;
    int commits = 0;
    QObject::connect(&f.state, &AppState::changed, [&](AppState::Field field) {
        if (field == AppState::Field::timelineEdits)
            ++commits;
    });
    // Edits land at 0, 0.5 and 1.0 s, each one committing at once, which makes three timelineEdits
    // notifications; the loop leaves the clock at 1.5 s.
    for (int i = 0; i < 3; ++i) {
        f.editor.setCrewTalkRanges({TimeRange {static_cast<double>(i), i + 1.0}});
        f.clock.advance(0.5);
    }
    EXPECT_EQ(commits, 3);
    EXPECT_EQ(f.saves, 0);
    // 2.99 s is 1.99 s after the third edit, still short of the 2 s delay.
    f.clock.advance(1.49);
    EXPECT_EQ(f.saves, 0);
    f.clock.advance(0.02); // 2 s after the third edit
    EXPECT_EQ(f.saves, 1);
    // After a long wait there is still only the one save, so the timer does not repeat.
    f.clock.advance(10);
    EXPECT_EQ(f.saves, 1);

    // A reset before another session drops the pending save.
    f.editor.setCrewTalkRanges({});
    EXPECT_TRUE(f.editor.hasPendingSave());
    // resetForSessionLoad cancels the pending save timer.
    f.editor.resetForSessionLoad();
    EXPECT_FALSE(f.editor.hasPendingSave());
    f.clock.advance(5);
    EXPECT_EQ(f.saves, 1);
}

TEST(EditorCommit, PendingSaveDoesNothingOnceEditorOrStateIsGone)
{
    ManualTimerSource clock;
    int saves = 0;
    {
        AppState state;
        EditorState editor;
        editor.setTimerSource(&clock);
        editor.setSaveAction([&] { ++saves; });
        editor.setAppState(&state);
        editor.setClips({clipData(QStringLiteral("A"))});
        editor.setCrewTalkRanges({TimeRange {0, 1}});
        // The pending save is checked against an app state that has since been deleted, and it
        // must not run.
        auto* gone = new AppState;
        editor.setAppState(gone);
        delete gone;
        clock.advance(3);
        EXPECT_EQ(saves, 0);
        // A new edit on a live state leaves a save pending as the editor is destroyed.
        editor.setAppState(&state);
        editor.setCrewTalkRanges({TimeRange {0, 2}});
        // the editor leaves scope with its timer pending; the handle stops it
    }
    clock.advance(3);
    EXPECT_EQ(saves, 0);
}

TEST(EditorCommit, SkipsAnInvalidClipAndMirrorsOnlyEventAngles)
{
    Fixture f;
    CopyingAngleSync sync;
    f.editor.setCameraAngleSync(&sync);
    // An index equal to the clip count is out of range, so the edit below changes nothing in the
    // store.
    f.editor.setCurrentClipIndex(2); // the number of clips
    const TimelineEditsMap before = f.state.timelineEdits();
    f.editor.setCrewTalkRanges({TimeRange {0, 1}});
    EXPECT_EQ(f.state.timelineEdits(), before);

    // Without event groups the commit touches no other clip.
    f.editor.setCurrentClipIndex(0);
    f.editor.setCrewTalkRanges({TimeRange {0, 1}});
    // With no event groups the angle sync is never called, and B keeps its own crew talk.
    EXPECT_EQ(sync.propagateCalls, 0);
    EXPECT_NE(f.state.timelineEdits().value(QStringLiteral("B")).crewTalk, f.editor.crewTalkRanges());

    // A and B as cameras of one take: the commit mirrors A onto B.
    EventClipGroup::Init group;
    group.groupName = QStringLiteral("T");
    group.cameras = {eventClipNamed(QStringLiteral("A")), eventClipNamed(QStringLiteral("B"))};
    // eventGroups is a plain field, so the next edit on A is the first to see A and B as cameras
    // of one take.
    f.editor.eventGroups = {EventClipGroup(group)};
    f.editor.setCrewTalkRanges({TimeRange {3, 4}});
    EXPECT_EQ(sync.propagateCalls, 1);
    EXPECT_EQ(f.state.timelineEdits().value(QStringLiteral("B")).crewTalk, (QList<TimeRange> {TimeRange {3, 4}}));
    // syncEditToCameraAngles names the other cameras in A's group, here only B.
    EXPECT_EQ(f.editor.syncEditToCameraAngles(QStringLiteral("A")), QStringList {QStringLiteral("B")});
}

TEST(EditorCommit, CorrectionLogJson)
{
    EditorState::UserCorrection c;
    c.clipName = QStringLiteral("A");
    c.action = QStringLiteral("moveKeyword");
    c.keywordNumber = 7;
    c.newStartSeconds = 1.5;
    c.timestamp = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // toJson leaves out oldStartSeconds when it is unset, and fromJson turns the result back into
    // an equal correction.
    const QJsonObject json = c.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("oldStartSeconds")));
    EXPECT_EQ(EditorState::UserCorrection::fromJson(json), c);
    QJsonObject missing = json;
    missing.remove(QStringLiteral("timestamp"));
    // A missing timestamp makes fromJson throw JsonDecodingError rather than fill in a default.
    EXPECT_THROW(EditorState::UserCorrection::fromJson(missing), JsonDecodingError);
}

}

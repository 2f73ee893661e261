// Loading of the editor: the clip list from the imported event and from the assembled sequence,
// clip loading with stored, mirrored and derived blocks, captions and their numbers, healing
// across camera angles, angle and variant switching, and re-reading and resetting.
#include "editor/EditorState.h"
#include "EditorTestSupport.h"
#include "../matching/MatcherTestSupport.h"

#include "import/EventImporter.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace EditorTestSupport;
using matchertest::caption;

const QString camA24 = QStringLiteral("40.2-13-1 Cam A 24FPS");
const QString camB24 = QStringLiteral("40.2-13-1 Cam B 24FPS");
const QString camA48 = QStringLiteral("40.2-13-1 Cam A 48FPS");
const QString camB48 = QStringLiteral("40.2-13-1 Cam B 48FPS");
const QString nk = QStringLiteral("40.2-14-1 NK 48FPS");

// Six clips in three groups; take 40.2-13-1 in the variants 24FPS (donor) and 48FPS (a 2:1
// conform of the same camera files), with angles r2 and r3.
EventImportResult conformEvent()
{
    return EventImporter::shared().importEvent(
        QUrl::fromLocalFile(QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/conform-variants.fcpxml")));
}

QString sequenceXML(const QString& frameDuration = QStringLiteral("1/24s"))
{
    QFile file(QStringLiteral(KESTRUNE_FIXTURES_DIR "/matching/autosequence_day.fcpxml"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("frameDuration=\"1/24s\""),
                                                     QStringLiteral("frameDuration=\"%1\"").arg(frameDuration));
}

DialogueKeyword line(const QString& character, qint64 number)
{
    return matchertest::line(number, QStringLiteral("words"), character, QStringLiteral("40.2"));
}

MatchResult matched(const DialogueKeyword& keyword, const Caption& c, double similarity)
{
    return MatchResult(QUuid::createUuid(), keyword, c, similarity, MatchStatus::exactMatch);
}

ClipTimelineEdits manualEntry(bool withTitle, QList<TimeRange> crew = {})
{
    ClipTimelineEdits e({EditorKeyword(QUuid::createUuid(), 1, 2, ConfidenceLevel::high)});
    if (withTitle)
        e.zusatztitel = {ZusatztitelBlockData {QUuid::createUuid(), QStringLiteral("Insert"), 3, 4}};
    e.crewTalk = std::move(crew);
    e.userEdited = true;
    return e;
}

struct EventFixture {
    AppState state;
    EditorState editor;
    ManualTimerSource clock;
    CopyingAngleSync sync;
    DialogueKeyword anna = line(QStringLiteral("ANNA"), 7);
    DialogueKeyword ben = line(QStringLiteral("BEN"), 8);

    EventFixture()
    {
        editor.setTimerSource(&clock);
        editor.setSaveAction([] {});
        editor.setCameraAngleSync(&sync);
        state.setKeywords({anna, ben});
    }
    void load(const EventDirectCaptions& captions = {}, std::optional<EventImportResult> event = std::nullopt)
    {
        editor.loadFromEventDirect(event ? *event : conformEvent(), captions, &state);
    }
    int indexOf(const QString& name) const { return static_cast<int>(editor.clipNames().indexOf(name)); }
};

TEST(EditorLoading, EventClipListSlotsGroupsAndTakes)
{
    EventFixture f;
    EventImportResult event = conformEvent();
    event.takes.reset(); // stored by an older version: the takes are rebuilt from the groups
    f.load({}, event);

    const QList<SyncClipData>& clips = f.editor.clips();
    ASSERT_EQ(clips.size(), 6);
    EXPECT_TRUE(f.editor.isEventDirectMode);
    for (int i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(clips[i].clipOffset, i * 100000LL);
        EXPECT_EQ(clips[i].clipName, f.editor.clipNames()[i]);
    }
    EXPECT_EQ(clips[0].clipDuration, 480);
    EXPECT_EQ(clips[2].clipDuration, 960);
    EXPECT_EQ((QList<int> {clips[0].groupIndex, clips[1].groupIndex, clips[2].groupIndex, clips[4].groupIndex}),
              (QList<int> {0, 0, 1, 2}));
    EXPECT_EQ(clips[0].groupLabel, QStringLiteral("40.2-13-1 24FPS"));
    EXPECT_EQ(clips[2].takeName, QStringLiteral("40.2-13-1"));
    EXPECT_EQ(clips[2].variant, QStringLiteral("48FPS"));
    EXPECT_EQ(clips[2].angleKey, QStringLiteral("r2"));
    // No take lists this clip: empty take, variant and angle.
    EXPECT_EQ(clips[4].clipName, nk);
    EXPECT_TRUE(clips[4].takeName.isEmpty() && clips[4].variant.isEmpty() && clips[4].angleKey.isEmpty());

    // The first clip is loaded: length, playhead, nothing selected, zoom reset.
    EXPECT_EQ(f.editor.currentClipIndex(), 0);
    EXPECT_DOUBLE_EQ(f.editor.clipDuration(), 20.0);
    EXPECT_DOUBLE_EQ(f.editor.playhead()->clipDuration(), 20.0);
    EXPECT_EQ(f.editor.playhead()->clipStartFrames(), 0);
    EXPECT_FALSE(f.editor.isInitialLoad);

    // A clip outside any group keeps its own position and name.
    EventImportResult loose = conformEvent();
    loose.groups.clear();
    EventFixture g;
    g.load({}, loose);
    EXPECT_EQ(g.editor.clips()[3].groupIndex, 3);
    EXPECT_EQ(g.editor.clips()[3].groupLabel, camB48);

    EventImportResult empty = conformEvent();
    empty.clips.clear();
    EventFixture h;
    h.load({}, empty);
    EXPECT_TRUE(h.editor.clips().isEmpty() && h.editor.clipNames().isEmpty());
    EXPECT_TRUE(h.editor.isInitialLoad);
}

TEST(EditorLoading, DerivedBlocksAreStoredAtOnceAndCaptionsGetNumbers)
{
    EventFixture f;
    // Matching timeline: slot 0 belongs to the first clip. Two lines on one caption share its span.
    const Caption shared = caption(QStringLiteral("hello there"), 48, 96, camA24);
    const Caption later = caption(QStringLiteral("later words"), 240, 300, camA24);
    f.state.setMatchResults({matched(f.anna, shared, 0.8), matched(f.ben, shared, 0.49),
                             matched(f.anna, later, 0.5)});
    EventDirectCaptions captions;
    captions.insert(camA24, {caption(QStringLiteral("  hello there "), 50, 90), caption(QStringLiteral("ok"), 100, 110),
                             caption(QStringLiteral("later words"), 252, 300), caption(QStringLiteral("far away"), 400, 420)});
    f.load(captions);

    const QList<EditorKeyword>& blocks = f.editor.keywords();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_DOUBLE_EQ(blocks[0].startSeconds, 2.0);
    EXPECT_DOUBLE_EQ(blocks[0].endSeconds, 6.0); // the two co-located blocks share 2 s .. 10 s
    EXPECT_DOUBLE_EQ(blocks[1].startSeconds, 6.0);
    EXPECT_DOUBLE_EQ(blocks[1].endSeconds, 10.0);
    EXPECT_EQ(blocks[0].confidence, ConfidenceLevel::high);
    EXPECT_EQ(blocks[1].confidence, ConfidenceLevel::low);
    EXPECT_EQ(blocks[2].confidence, ConfidenceLevel::medium);
    EXPECT_DOUBLE_EQ(blocks[2].endSeconds, 20.0); // min(10 + 10, clip end)

    const ClipTimelineEdits stored = f.state.timelineEdits().value(camA24);
    EXPECT_EQ(stored.keywords, blocks);
    EXPECT_FALSE(stored.userEdited);
    EXPECT_FALSE(f.editor.clipHasBeenEdited);

    // Short captions dropped, text trimmed; numbers from blocks starting within 0.5 s.
    const QList<EditorCaption>& shown = f.editor.captions();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].text, QStringLiteral("hello there"));
    EXPECT_DOUBLE_EQ(shown[0].startSeconds, 50.0 / 24.0);
    EXPECT_EQ(shown[0].assignedKeywordNumber, 7);     // 0.083 s from the first block
    EXPECT_EQ(shown[1].assignedKeywordNumber, std::nullopt); // 10.5 s: exactly 0.5 s away
    EXPECT_EQ(shown[2].assignedKeywordNumber, std::nullopt);

    // A line gone from the store loses its blocks.
    EXPECT_TRUE(f.editor.derivedKeywords(f.editor.clips()[1]).isEmpty());
    f.state.setKeywords({f.anna});
    EXPECT_EQ(f.editor.derivedKeywords(f.editor.clips()[0]).size(), 2);
}

TEST(EditorLoading, StoredThenMirroredThenDerived)
{
    EventFixture f;
    const Caption donorCaption = caption(QStringLiteral("hello there"), 96, 120, camA24);
    const Caption ownCaption = caption(QStringLiteral("own words"), 200000 + 24, 200000 + 48, camA48);
    f.state.setMatchResults({matched(f.anna, donorCaption, 0.9), matched(f.ben, ownCaption, 0.9)});
    f.load();

    // The donor's blocks, mapped through the 2:1 conform, shown but not stored; the clip's own
    // matches are not used.
    EXPECT_EQ(f.editor.mirrorDonorClipName(camA48), camA24);
    EXPECT_FALSE(f.editor.mirrorDonorClipName(camA24));
    EXPECT_FALSE(f.editor.mirrorDonorClipName(nk));
    f.editor.loadClip(f.indexOf(camA48));
    ASSERT_EQ(f.editor.keywords().size(), 1);
    EXPECT_EQ(f.editor.keywords()[0].keywordId, f.anna.id);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[0].startSeconds, 8.0);
    EXPECT_DOUBLE_EQ(f.editor.keywords()[0].endSeconds, 28.0); // donor block 4 s .. 14 s
    EXPECT_FALSE(f.state.timelineEdits().contains(camA48));
    EXPECT_FALSE(f.editor.isForkedMirror(camA48));

    // Leaving without an edit stores nothing; after an edit the clip is a forked mirror.
    f.editor.loadClip(f.indexOf(camB48));
    EXPECT_FALSE(f.state.timelineEdits().contains(camA48));
    f.editor.loadClip(f.indexOf(camA48));
    f.editor.setKeywords({});
    EXPECT_TRUE(f.editor.isForkedMirror(camA48));

    // A stored entry without blocks shows no blocks.
    f.editor.loadClip(0);
    EXPECT_FALSE(f.editor.keywords().isEmpty());
    f.editor.loadClip(f.indexOf(camA48));
    EXPECT_TRUE(f.editor.keywords().isEmpty());

    // A donor whose entry holds no blocks: the mirror shows none and derives nothing.
    TimelineEditsMap edits = f.state.timelineEdits();
    edits.insert(camB24, ClipTimelineEdits(QList<EditorKeyword> {}));
    edits.remove(camB48); // the commit of its angle partner had mirrored an entry onto it
    f.state.setTimelineEdits(edits);
    f.editor.loadClip(f.indexOf(camB48));
    EXPECT_TRUE(f.editor.keywords().isEmpty());
    EXPECT_FALSE(f.state.timelineEdits().contains(camB48));
}

TEST(EditorLoading, LeavingCommitsOnlyEditedClipsAndResetStartsFresh)
{
    EventFixture f;
    f.load();
    EXPECT_TRUE(f.state.timelineEdits().isEmpty());
    f.editor.loadClip(1);
    EXPECT_TRUE(f.state.timelineEdits().isEmpty()); // looked at, not edited

    f.editor.isLoadingClip = true;
    f.editor.setCrewTalkRanges({TimeRange {1, 2}});
    f.editor.isLoadingClip = false;
    f.editor.clipHasBeenEdited = true; // an edit whose commit was lost
    f.editor.loadClip(2);
    EXPECT_EQ(f.state.timelineEdits().value(camB24).crewTalk, (QList<TimeRange> {TimeRange {1, 2}}));

    f.editor.loadClip(-1);
    f.editor.loadClip(6);
    EXPECT_EQ(f.editor.currentClipIndex(), 2);

    f.editor.clipHasBeenEdited = true;
    f.editor.resetForSessionLoad();
    EXPECT_TRUE(f.editor.clips().isEmpty());
    EXPECT_TRUE(f.editor.isInitialLoad);
    EXPECT_FALSE(f.editor.isEventDirectMode);
    const TimelineEditsMap before = f.state.timelineEdits();
    f.load();
    EXPECT_EQ(f.state.timelineEdits(), before); // the first load after a reset commits nothing
}

TEST(EditorLoading, ReloadFromTheStoreKeepsLiveSelections)
{
    EventFixture f;
    f.load();
    const EditorKeyword kept(f.anna, 1, 2, ConfidenceLevel::high);
    const EditorKeyword gone(f.ben, 3, 4, ConfidenceLevel::high);
    f.editor.setKeywords({kept, gone});
    f.editor.setSelectedKeywordIds({kept.id, gone.id});
    f.editor.setSelectedCrewTalkRanges({CrewTalkRangeKey {5, 6}});

    ClipTimelineEdits entry({kept}, {ZusatztitelBlockData {QUuid::createUuid(), QStringLiteral("Card"), 1, 2}},
                            {TimeRange {5, 6}}, 0.5, 9.0, true);
    TimelineEditsMap edits = f.state.timelineEdits();
    edits.insert(camA24, entry);
    f.state.setTimelineEdits(edits);
    f.editor.reloadCurrentClipFromCanonical();
    EXPECT_EQ(f.editor.keywords(), QList<EditorKeyword> {kept});
    EXPECT_EQ(f.editor.zusatztitel().size(), 1);
    EXPECT_EQ(f.editor.crewTalkRanges(), QList<TimeRange> {TimeRange(5, 6)});
    EXPECT_EQ(f.editor.triggerStart(), 0.5);
    EXPECT_EQ(f.editor.triggerEnd(), 9.0);
    EXPECT_EQ(f.editor.selectedKeywordIds(), QSet<QUuid> {kept.id});
    EXPECT_EQ(f.editor.selectedCrewTalkRanges().size(), 1);
    EXPECT_FALSE(f.editor.clipHasBeenEdited);

    // Without an entry: derived blocks, stored nowhere.
    f.state.setTimelineEdits({});
    f.editor.reloadCurrentClipFromCanonical();
    EXPECT_TRUE(f.editor.keywords().isEmpty());
    EXPECT_FALSE(f.editor.triggerStart());
    EXPECT_TRUE(f.state.timelineEdits().isEmpty());
}

TEST(EditorLoading, HealingCopiesTheOnlyManualCameraAndNeverOverwritesManualWork)
{
    struct Case {
        const char* name;
        std::optional<ClipTimelineEdits> a;
        std::optional<ClipTimelineEdits> b;
        bool dissolved;
        bool healed;
    };
    ClipTimelineEdits plainUserEdited({EditorKeyword(QUuid::createUuid(), 1, 2, ConfidenceLevel::high)});
    plainUserEdited.userEdited = true;
    const Case cases[] = {
        {"one camera with a title", manualEntry(true), std::nullopt, false, true},
        {"other camera edited without manual work", manualEntry(true), plainUserEdited, false, true},
        // A member holding Discard ranges is never written over by a heal.
        {"other camera with only Discard ranges", manualEntry(true), manualEntry(false, {TimeRange {0, 1}}), false, false},
        // Discard ranges alone make no source: the other camera's placements stay.
        {"only Discard ranges on the opened camera", manualEntry(false, {TimeRange {0, 1}}), plainUserEdited, false, false},
        {"two cameras with titles", manualEntry(true), manualEntry(true), false, false},
        {"dissolved group", manualEntry(true), std::nullopt, true, false},
        {"no manual work anywhere", plainUserEdited, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventFixture f;
        TimelineEditsMap edits;
        if (c.a)
            edits.insert(camA24, *c.a);
        if (c.b)
            edits.insert(camB24, *c.b);
        f.state.setTimelineEdits(edits);
        if (c.dissolved)
            f.editor.setDissolvedClipGroupIDs({QStringLiteral("40.2-13-1 24FPS")});
        f.load(); // opens the first camera, which heals its group
        const TimelineEditsMap after = f.state.timelineEdits();
        if (c.healed) {
            EXPECT_EQ(after.value(camB24), *c.a);
        } else {
            EXPECT_EQ(after.value(camB24, ClipTimelineEdits()), c.b.value_or(ClipTimelineEdits()));
        }
        EXPECT_EQ(after.value(camA24, ClipTimelineEdits()), c.a.value_or(ClipTimelineEdits()));
    }
}

TEST(EditorLoading, AngleAndVariantSwitching)
{
    EventFixture f;
    f.load();
    EXPECT_EQ(f.editor.currentTake(), QStringLiteral("40.2-13-1"));
    EXPECT_EQ(f.editor.currentVariant(), QStringLiteral("24FPS"));
    ASSERT_TRUE(f.editor.currentEventTake());
    EXPECT_EQ(f.editor.currentEventTake()->donorVariant, QStringLiteral("24FPS"));

    f.editor.switchVariant(QStringLiteral("48FPS"));
    EXPECT_EQ(f.editor.clipNames()[f.editor.currentClipIndex()], camA48);
    f.editor.switchAngle(QStringLiteral("r3"));
    EXPECT_EQ(f.editor.clipNames()[f.editor.currentClipIndex()], camB48);
    f.editor.switchAngle(QStringLiteral("nope"));
    EXPECT_EQ(f.editor.clipNames()[f.editor.currentClipIndex()], camB48);
    const int generation = f.editor.waveformState()->clipLoadGeneration;
    f.editor.switchAngle(QStringLiteral("r3")); // its own angle: loaded again
    EXPECT_EQ(f.editor.waveformState()->clipLoadGeneration, generation + 1);

    f.editor.setCurrentClipIndex(99);
    EXPECT_TRUE(f.editor.currentTake().isEmpty() && f.editor.currentVariant().isEmpty()
                && f.editor.currentAngleKey().isEmpty());
    EXPECT_FALSE(f.editor.currentEventTake());
}

TEST(EditorLoading, ActiveCameraStaysInsideTheGroup)
{
    EventFixture f;
    f.load();
    f.editor.setActiveCameraIndex(3);
    f.editor.loadClip(0);
    EXPECT_EQ(f.editor.activeCameraIndex(), 1);
}

TEST(EditorLoading, SequenceClipsCaptionWindowAndRates)
{
    AppState state;
    EditorState editor;
    editor.setSaveAction([] {});
    state.setAutoSequenceXML(sequenceXML());
    const qint64 offset = 86400; // 01:00:00:00 at 24 fps
    const qint64 length = 1440;
    state.setCaptions({caption(QStringLiteral("two before"), offset - 2, offset + 10),
                       caption(QStringLiteral("three before"), offset - 3, offset + 10),
                       caption(QStringLiteral("late one"), offset + length + 1, offset + length + 20),
                       caption(QStringLiteral("late two"), offset + length + 2, offset + length + 20),
                       caption(QStringLiteral("first"), offset + 24, offset + 48)});
    editor.loadFromAppState(&state);
    ASSERT_EQ(editor.clips().size(), 4);
    EXPECT_EQ(editor.clips()[0].clipOffset, offset);
    EXPECT_EQ(editor.videoFrameRate(), TimecodeFrameRate::fps24());
    QStringList texts;
    for (const EditorCaption& c : editor.captions())
        texts.append(c.text);
    EXPECT_EQ(texts, (QStringList {QStringLiteral("two before"), QStringLiteral("first"), QStringLiteral("late one")}));
    EXPECT_DOUBLE_EQ(editor.captions()[0].startSeconds, -2.0 / 24.0);
    EXPECT_EQ(editor.loadedSessionGeneration, state.sessionLoadGeneration());

    // 23.976 is read at 24 and shown at 23.976; 12 fps falls back to a 24 fps display.
    state.setAutoSequenceXML(sequenceXML(QStringLiteral("1001/24000s")));
    editor.loadFromAppState(&state);
    EXPECT_EQ(editor.videoFrameRate(), TimecodeFrameRate::fps23_976());
    EXPECT_EQ(editor.clips().size(), 4);
    state.setAutoSequenceXML(sequenceXML(QStringLiteral("1/12s")));
    editor.loadFromAppState(&state);
    EXPECT_EQ(editor.videoFrameRate(), TimecodeFrameRate::fps24());
    EXPECT_EQ(editor.clips()[0].clipOffset, 3600 * 12);
}

TEST(EditorLoading, WholeSessionReloadDropsTheOldWorkingCopy)
{
    EventFixture f;
    f.load();
    f.editor.loadClip(1);
    f.editor.setCrewTalkRanges({TimeRange {1, 2}});
    // Matching regenerated the store; the new list puts another clip at index 1.
    TimelineEditsMap regenerated;
    regenerated.insert(camA48, ClipTimelineEdits({EditorKeyword(f.anna, 3, 4, ConfidenceLevel::high)}));
    f.state.setTimelineEdits(regenerated);
    EventImportResult reordered = conformEvent();
    std::swap(reordered.clips[1], reordered.clips[2]);
    f.load({}, reordered);
    f.editor.loadClip(1);
    EXPECT_EQ(f.state.timelineEdits().value(camA48), regenerated.value(camA48));
}

}

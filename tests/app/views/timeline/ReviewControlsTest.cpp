// The review screen's controls: the transport bar's derived values and buttons, its pickers in
// event-direct mode, the clip variant picker, the clip navigator with a multicam take, and the
// video area's boxes (plus a render of a frame with boxes and stripes for a person to judge).
#include "../../editor/editing/EditingTestSupport.h"

#include "CorvelStyledButton.h"
#include "editor/editing/ClipNavigation.h"
#include "import/EventImporter.h"
#include "views/timeline/ClipNavigatorSidebar.h"
#include "views/timeline/ClipVariantPicker.h"
#include "views/timeline/MiniTimelineTransportBar.h"
#include "views/timeline/MiniTimelineVideoArea.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Bar = MiniTimelineTransportBar;
using Segment = ClipVariantPicker::Segment;
using EditorTestSupport::eventClipNamed;

// Wraps the shared clip helper with a fixed third argument and then overrides the group index and
// label, so a test can put clips in one group by giving them the same index and label, or keep
// them apart. The defaults put every clip in group 0 labelled "1".
SyncClipData clipAt(const QString& name, int64_t offset, int group = 0, const QString& label = QStringLiteral("1"))
{
    SyncClipData c = EditorTestSupport::clipData(name, offset, 250);
    c.groupIndex = group;
    c.groupLabel = label;
    return c;
}

// The folder sits next to the test executable. mkpath creates any missing parents and also
// succeeds when the folder already exists, so the PNG save at the end of the render test does not
// fail on a first run.
QString rendersFolder()
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/review-renders");
    QDir().mkpath(path);
    return path;
}

}

// ---- Transport bar ------------------------------------------------------------------------------

TEST(TransportBarTest, DerivedValues)
{
    // Each pair is a raw clip name and the label the bar shows for it. A name with a scene or take
    // number is cut down to that number: "Take_7_" gives "7", and a tab prefix and a trailing "
    // Cam" are dropped. A name with no number, or an empty name, comes back unchanged.
    const QList<std::pair<QString, QString>> labels {
        {"Scene 12-3", "12-3"}, {"12A_4", "12A_4"}, {"Only Letters Here", "Only Letters Here"},
        {"Take_7_", "7"}, {"\tA 40.2-13-1 Cam", "40.2-13-1"}, {"", ""},
    };
    for (const auto& [name, shown] : labels)
        EXPECT_EQ(Bar::clipLabel(name), shown) << name.toStdString();

    // Three clips within one second's worth of frames (23 at 23.976) of each other, one far away.
    const QList<SyncClipData> clips {clipAt("a", 1000), clipAt("b", 1023), clipAt("c", 977), clipAt("d", 1024),
                                     clipAt("e", 5000)};
    // Offsets relative to clip a at 1000: b is +23, c is -23, d is +24 and e is +4000. At 23.976
    // fps the window is 23 frames, so only a, b and c count, giving 3.
    EXPECT_EQ(Bar::stackedClipCount(clips, 0, 23.976), 3);
    // At 25 fps the window is wide enough to take d at 24 frames away, giving 4; e stays outside.
    EXPECT_EQ(Bar::stackedClipCount(clips, 0, 25), 4);
    // The far clip counts only itself. An index past the end of the list counts nothing rather
    // than failing.
    EXPECT_EQ(Bar::stackedClipCount(clips, 4, 25), 1);
    EXPECT_EQ(Bar::stackedClipCount(clips, 9, 25), 0);

    // The last scale is built by multiplying, the way zooming in and out combines factors. It must
    // still read "100%", like the plain value 1.0.
    const QList<std::pair<double, QString>> zooms {{1.0, "100%"}, {1.25, "125%"}, {0.5, "50%"}, {8, "800%"}, {0.8 * 1.25, "100%"}};
    for (const auto& [scale, text] : zooms)
        EXPECT_EQ(Bar::zoomPercentText(scale), text);

    // The index is zero-based and the count is shown as is, so index 2 of 12 reads "3/12".
    EXPECT_EQ(Bar::counterText(2, 12), QStringLiteral("3/12"));
    // Previous depends only on the index being above 0, and next only on the index being below
    // count - 1. An index of 5 past a count of 3 therefore keeps previous on and next off.
    struct Enablement {
        int index, count;
        bool prev, next;
    };
    for (const Enablement& e : {Enablement {0, 3, false, true}, Enablement {2, 3, true, false},
                                Enablement {0, 1, false, false}, Enablement {5, 3, true, false}}) {
        EXPECT_EQ(Bar::previousEnabled(e.index), e.prev);
        EXPECT_EQ(Bar::nextEnabled(e.index, e.count), e.next);
    }
    // Only the stopped state is drawn grey; a play-speed label such as "▶ 2×" is not.
    EXPECT_TRUE(Bar::shuttleLabelIsGrey(QStringLiteral("STOP")));
    EXPECT_FALSE(Bar::shuttleLabelIsGrey(QStringLiteral("\u25B6 2\u00D7")));
}

TEST(TransportBarTest, ButtonsCallTheEditor)
{
    EditingTestSupport::EditingFixture f;
    // Two clips, so on the first clip "Previous" starts disabled and "Next" enabled. The label
    // strips the "Scene " prefix.
    f.editor.setClipNames({QStringLiteral("Scene 5-1"), QStringLiteral("Scene 5-2")});
    Bar bar(f.state, f.editor);
    EXPECT_EQ(bar.clipLabelView()->text(), QStringLiteral("5-1"));
    EXPECT_FALSE(bar.button("Previous clip")->isEnabled());
    EXPECT_TRUE(bar.button("Next clip")->isEnabled());
    EXPECT_EQ(bar.counterView()->text(), QStringLiteral("1/2"));
    // The done button toggles. The first click writes the key "0-5-1" for the current clip's group
    // and fills the symbol; the second click removes the key again.
    EXPECT_EQ(bar.button("Mark clip group as done")->symbol(), QStringLiteral("checkmark.circle"));
    bar.button("Mark clip group as done")->click();
    EXPECT_TRUE(f.state.completedClipGroups().contains(QStringLiteral("0-5-1")));
    EXPECT_EQ(bar.button("Mark clip group as done")->symbol(), QStringLiteral("checkmark.circle.fill"));
    bar.button("Mark clip group as done")->click();
    EXPECT_TRUE(f.state.completedClipGroups().isEmpty());

    bar.button("Next clip")->click();
    EXPECT_EQ(f.editor.currentClipIndex(), 1);
    EXPECT_FALSE(bar.button("Next clip")->isEnabled());
    EXPECT_EQ(bar.counterView()->text(), QStringLiteral("2/2"));

    // One zoom step from 1.0 gives 125%, and fitting returns to 100%.
    bar.button("Zoom in")->click();
    EXPECT_EQ(bar.zoomView()->text(), QStringLiteral("125%"));
    bar.button("Zoom to fit")->click();
    EXPECT_EQ(bar.zoomView()->text(), QStringLiteral("100%"));

    // Nothing is playing, so the shuttle shows "STOP". Skimming and continuous scroll start on and
    // audio scrubbing starts off, so each click below flips it to the other state.
    EXPECT_EQ(bar.shuttleLabelView()->text(), QStringLiteral("STOP"));
    bar.button("Skimming")->click();
    EXPECT_FALSE(f.editor.isSkimmingEnabled());
    EXPECT_EQ(bar.button("Skimming")->symbol(), QStringLiteral("cursorarrow"));
    bar.button("Frame-Step Audio Scrubbing")->click();
    EXPECT_TRUE(f.editor.audioScrubbingEnabled());
    EXPECT_EQ(bar.button("Frame-Step Audio Scrubbing")->symbol(), QStringLiteral("waveform.circle.fill"));
    bar.button("Continuous Scroll")->click();
    EXPECT_FALSE(f.editor.isContinuousScrollEnabled());
    // Outside event-direct mode no picker shows.
    EXPECT_FALSE(bar.anglePicker()->isVisibleTo(&bar));
    // In this fixture both pickers are hidden.
    EXPECT_FALSE(bar.cameraPicker()->isVisibleTo(&bar));
}

TEST(TransportBarTest, PickersOnAnEventDirectFixture)
{
    // The take comes from a real FCPXML fixture. The importer must produce at least one take, or
    // every later assertion here would be meaningless.
    AppState state;
    EditorState editor;
    EventImportResult event = EventImporter::shared().importEvent(
        QUrl::fromLocalFile(QStringLiteral(KESTRUNE_FIXTURES_DIR "/events/conform-variants.fcpxml")));
    ASSERT_TRUE(event.takes && !event.takes->isEmpty());
    editor.loadFromEventDirect(event, {}, &state);
    // A plain take yields angle and variant pickers and no camera picker. The first angle and the
    // first variant are selected, and each variant segment uses its name as both id and label.
    Bar::Pickers p = Bar::pickers(editor);
    EXPECT_TRUE(p.cameras.isEmpty());
    ASSERT_EQ(p.angles.size(), 2);
    EXPECT_EQ(p.angles[0].id, QStringLiteral("r2"));
    EXPECT_TRUE(p.angles[0].available && p.angles[1].available);
    EXPECT_EQ(p.angleSelected, QStringLiteral("r2"));
    EXPECT_EQ(p.variants, (QList<Segment> {{"24FPS", "24FPS", true}, {"48FPS", "48FPS", true}}));
    EXPECT_EQ(p.variantSelected, QStringLiteral("24FPS"));

    // An angle without a clip in the current variant cannot be chosen; one variant: no picker.
    EventTake take = *editor.currentEventTake();
    // With the 48FPS variant current, the angle that has no clip for it is shown but cannot be
    // chosen, while the first angle still can.
    take.angles[1].clipNameByVariant.remove(QStringLiteral("48FPS"));
    const Bar::Pickers in48 = Bar::takePickers(take, QStringLiteral("48FPS"), QStringLiteral("r2"));
    EXPECT_TRUE(in48.angles[0].available);
    EXPECT_FALSE(in48.angles[1].available);
    EXPECT_EQ(in48.variantSelected, QStringLiteral("48FPS"));
    // With a single variant there is nothing to choose, so the variant list is empty and no picker
    // shows.
    take.variants = {QStringLiteral("24FPS")};
    EXPECT_TRUE(Bar::takePickers(take, QStringLiteral("24FPS"), QStringLiteral("r2")).variants.isEmpty());

    // A multicam clip with two cameras matching angles: the camera picker instead.
    EditorState mc;
    // A multicam clip whose group has two cameras and two angles. The first angle is named "Wide",
    // and the second has no name and only points to "7-1 Cam B".
    mc.isEventDirectMode = true;
    EventClipInfo::Init mcInit;
    mcInit.clipName = QStringLiteral("MC");
    mcInit.clipType = EventClipInfo::ClipType::mcClip;
    EventClipGroup::Init groupInit;
    groupInit.groupName = QStringLiteral("7-1");
    groupInit.cameras = {eventClipNamed(QStringLiteral("7-1 Cam A")), eventClipNamed(QStringLiteral("7-1 Cam B"))};
    groupInit.mcClip = EventClipInfo(mcInit);
    EventAngleInfo::Init wide;
    wide.angleName = QStringLiteral("Wide");
    wide.clipName = QStringLiteral("7-1 Cam A");
    EventAngleInfo::Init close;
    close.clipName = QStringLiteral("7-1 Cam B");
    groupInit.angles = QList<EventAngleInfo> {EventAngleInfo(wide), EventAngleInfo(close)};
    mc.eventGroups = {EventClipGroup(groupInit)};
    mc.eventClips = {EventClipInfo(mcInit)};
    mc.setClips({clipAt(QStringLiteral("MC"), 0)});
    // The camera picker uses angle positions as ids. The unnamed angle's segment reads "Cam B",
    // and the active camera index 1 selects "1".
    mc.setActiveCameraIndex(1);
    p = Bar::pickers(mc);
    EXPECT_EQ(p.cameras, (QList<Segment> {{"0", "Wide", true}, {"1", "Cam B", true}}));
    EXPECT_EQ(p.cameraSelected, QStringLiteral("1"));
    EXPECT_TRUE(p.angles.isEmpty());
    // One matching camera: the take's pickers (none here) instead.
    mc.eventGroups[0].angles->removeLast();
    EXPECT_TRUE(Bar::pickers(mc).cameras.isEmpty());
}

// ---- Clip variant picker -----------------------------------------------------------------------------

TEST(ClipVariantPickerTest, ChoicesAndDrawing)
{
    const QList<Segment> segments {{"a", "Cam A", true}, {"b", "Cam B", false}, {"c", "Cam C", true}};
    // choice returns the id that onSelect should receive, or nothing. There is no call for the
    // segment already selected, for an unavailable segment, or for an id not in the list. A stale
    // selection such as "zz" still lets any available segment be chosen.
    const struct {
        QString selected, chosen;
        std::optional<QString> calls;
    } cases[] = {
        {"a", "a", std::nullopt},   // already selected
        {"a", "b", std::nullopt},   // unavailable
        {"a", "c", QString("c")},
        {"zz", "a", QString("a")},  // nothing selected
        {"a", "nope", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipVariantPicker::choice(segments, c.selected, c.chosen), c.calls);

    ClipVariantPicker picker;
    QStringList calls;
    picker.onSelect = [&](const QString& id) { calls << id; };
    // A single segment offers no choice, so the picker draws nothing and asks for no space.
    picker.setSegments({{"a", "Cam A", true}}, "a");
    EXPECT_FALSE(picker.drawsSomething());
    EXPECT_EQ(picker.sizeHint(), QSize(0, 0));
    picker.setSegments(segments, "a");
    EXPECT_TRUE(picker.drawsSomething());
    const QList<QRectF> rects = picker.segmentRects();
    ASSERT_EQ(rects.size(), 3);
    // The widget is resized to its size hint so that the segment centres fall inside it when
    // clicked.
    picker.resize(picker.sizeHint());
    // The click on the unavailable "b" produces no call; only "c" reaches onSelect.
    QTest::mouseClick(&picker, Qt::LeftButton, {}, rects[1].center().toPoint());
    QTest::mouseClick(&picker, Qt::LeftButton, {}, rects[2].center().toPoint());
    EXPECT_EQ(calls, QStringList {"c"});
    // A click reports the choice but does not move the selection; it stays "a" until setSegments
    // is called again.
    EXPECT_EQ(picker.selectedID(), QStringLiteral("a")); // the caller sets the selection
}

// ---- Clip navigator -----------------------------------------------------------------------------------------

TEST(ClipNavigatorTest, MulticamTakeDissolvesDoneAndSteps)
{
    EditingTestSupport::EditingFixture f;
    // CamA, CamB and MC share group 1, label "2" and offset 0, forming one take. Solo is alone in
    // group 0, so the sidebar shows two blocks.
    f.editor.setClips({clipAt(QStringLiteral("CamA"), 0, 1, QStringLiteral("2")), clipAt(QStringLiteral("CamB"), 0, 1, QStringLiteral("2")),
                       clipAt(QStringLiteral("MC"), 0, 1, QStringLiteral("2")), clipAt(QStringLiteral("Solo"), 500, 0, QStringLiteral("10"))});
    f.editor.setClipNames({QStringLiteral("CamA"), QStringLiteral("CamB"), QStringLiteral("MC"), QStringLiteral("Solo")});
    EventClipGroup group;
    group.groupName = QStringLiteral("2");
    group.cameras = {eventClipNamed(QStringLiteral("CamA")), eventClipNamed(QStringLiteral("CamB"))};
    group.mcClip = eventClipNamed(QStringLiteral("MC"));
    f.editor.eventGroups = {group};
    f.editor.loadClip(0);

    ClipNavigatorSidebar nav(f.state, f.editor);
    nav.resize(200, 400);
    nav.show();
    using Kind = SidebarBlock::Kind;
    ASSERT_EQ(nav.sidebarBlocks().size(), 2);
    EXPECT_EQ(nav.counterText(), QStringLiteral("0/2"));
    const SidebarBlock take = nav.sidebarBlocks()[0];
    EXPECT_TRUE(take.group.canDissolve());
    // The combined rows are kept so that re-combining can be compared row for row.
    const QList<ClipGroup> combined = nav.cachedGroups();

    // Dissolving shows the take as three angle rows. The counter still reads 0/2 because progress
    // counts takes, not rows.
    nav.toggleDissolved(take.group.id);
    const QList<SidebarBlock> blocks = nav.sidebarBlocks();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].kind, Kind::dissolved);
    EXPECT_EQ(blocks[0].angles.size(), 3);
    EXPECT_EQ(nav.counterText(), QStringLiteral("0/2"));
    // Every dissolved row must have a distinct row id and its own widget, since widgets are looked
    // up by that id.
    QSet<QString> rowIDs;
    for (const ClipGroup& g : nav.cachedGroups())
        rowIDs.insert(g.rowID());
    EXPECT_EQ(rowIDs.size(), nav.cachedGroups().size());
    for (const ClipGroup& g : nav.cachedGroups())
        EXPECT_TRUE(nav.rowWidget(g.rowID())) << g.rowID().toStdString();

    // Done belongs to the take: the take's id is written, the counter reads 1/2.
    nav.toggleTakeDone(blocks[0].takeId);
    // Marking the dissolved take done writes the group name "2", not a per-angle id.
    EXPECT_EQ(f.state.completedClipGroups(), QSet<QString> {QStringLiteral("2")});
    EXPECT_EQ(nav.counterText(), QStringLiteral("1/2"));

    // Down steps angle by angle, with no wrap at either end.
    ASSERT_TRUE(f.editor.clipGroupsArrowHandler);
    // The arrow handler steps through clip indices 0→1→2→3. At the last clip a further step stays
    // at 3, and from clip 0 a step up stays at 0.
    f.editor.clipGroupsArrowHandler(1);
    EXPECT_EQ(f.editor.currentClipIndex(), 1);
    f.editor.clipGroupsArrowHandler(1);
    f.editor.clipGroupsArrowHandler(1);
    EXPECT_EQ(f.editor.currentClipIndex(), 3);
    f.editor.clipGroupsArrowHandler(1);
    EXPECT_EQ(f.editor.currentClipIndex(), 3);
    nav.selectClip(0);
    f.editor.clipGroupsArrowHandler(-1);
    EXPECT_EQ(f.editor.currentClipIndex(), 0);

    // Combining again gives exactly the rows of before.
    nav.toggleDissolved(take.group.id);
    EXPECT_EQ(nav.cachedGroups(), combined);
    EXPECT_EQ(nav.sidebarBlocks()[0].kind, Kind::take);

    // A click on the combined take loads its first clip.
    nav.selectClip(3);
    QWidget* row = nav.rowWidget(take.group.rowID());
    ASSERT_TRUE(row);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
    EXPECT_EQ(f.editor.currentClipIndex(), take.group.clips.first().first);
}

TEST(ClipNavigatorTest, ProgressCountsTakesOnce)
{
    ClipGroup a;
    a.id = QStringLiteral("A");
    // a2 copies a's id with another angle name, so it is the same take. Progress counts ids once,
    // so done is 1 of 2 takes, and empty input gives 0 of 0.
    ClipGroup a2 = a;
    a2.angleClipName = QStringLiteral("cam 2");
    ClipGroup b;
    b.id = QStringLiteral("B");
    EXPECT_EQ(ClipNavigatorSidebar::progress({a, a2, b}, {QStringLiteral("A")}), (ClipNavigatorSidebar::Progress {1, 2}));
    EXPECT_EQ(ClipNavigatorSidebar::progress({}, {}), (ClipNavigatorSidebar::Progress {0, 0}));
}

// ---- Video area --------------------------------------------------------------------------------------------------

TEST(VideoAreaTest, BoxesAtTheViewedTime)
{
    EditingTestSupport::EditingFixture f;
    QList<DialogueKeyword> lines = f.state.keywords();
    lines[1].character = QStringLiteral("MAYA");
    lines[1].number = 12;
    lines[1].suffix = QStringLiteral("b");
    lines[1].dialogue = QStringLiteral("At the harbour.");
    f.state.setKeywords(lines);
    f.load({f.block(2, 1, 3), f.block(1, 2, 4), EditorKeyword(QUuid::createUuid(), 5, 6, ConfidenceLevel::high)},
           {EditorState::ZusatztitelBlock(QStringLiteral("Sign"), 2, 3)});
    f.editor.setCaptions({EditorCaption {QUuid::createUuid(), QStringLiteral("hello"), 1, 2, std::nullopt},
                          EditorCaption {QUuid::createUuid(), QStringLiteral("there"), 2, 2.5, std::nullopt}});
    const QString number = f.state.keywordFor(f.line[2])->displayNumber();

    // At 2.0 two keyword blocks overlap, and the first in list order wins. "hello" has ended
    // because end times are exclusive.
    MiniTimelineVideoArea::Overlay at = MiniTimelineVideoArea::overlayAt(f.editor, 2.0);
    EXPECT_EQ(at.caption, std::optional<QString>("there")); // the end is exclusive
    ASSERT_TRUE(at.keyword);
    EXPECT_EQ(at.keyword->firstLine, number + " MAYA"); // the first block in list order
    EXPECT_EQ(at.keyword->dialogue, QStringLiteral("At the harbour."));
    EXPECT_EQ(at.keyword->color, f.editor.speakerColors.color(QStringLiteral("MAYA")));
    EXPECT_EQ(at.title, std::optional<QString>("Sign"));
    // At 3.0 the first block, the title and both captions have ended, so the second block's line
    // shows.
    at = MiniTimelineVideoArea::overlayAt(f.editor, 3.0);
    EXPECT_FALSE(at.title);
    EXPECT_FALSE(at.caption);
    EXPECT_EQ(at.keyword->firstLine, QStringLiteral("001 ANNA"));
    // A block linked to no line shows "? ?" with no dialogue.
    at = MiniTimelineVideoArea::overlayAt(f.editor, 5.5);
    EXPECT_EQ(at.keyword->firstLine, QStringLiteral("? ?"));
    EXPECT_TRUE(at.keyword->dialogue.isEmpty());
    // At 6.0 every range has ended, so the overlay equals a default one.
    EXPECT_EQ(MiniTimelineVideoArea::overlayAt(f.editor, 6.0), MiniTimelineVideoArea::Overlay());

    // The skim time comes first.
    f.editor.seek(5.5);
    EXPECT_DOUBLE_EQ(MiniTimelineVideoArea::viewedTime(f.editor), 5.5);
    // Once a skim time is set, it is shown in place of the playhead time.
    f.editor.setSkimmerSeconds(1.5);
    EXPECT_DOUBLE_EQ(MiniTimelineVideoArea::viewedTime(f.editor), 1.5);

    // Without a video player the area shows a placeholder.
    MiniTimelineVideoArea area(f.editor);
    EXPECT_TRUE(area.showsPlaceholder());
}

TEST(VideoAreaTest, RendersAFrameWithBoxesAndStripes)
{
    EditingTestSupport::EditingFixture f;
    f.load({f.block(1, 0, 4)}, {EditorState::ZusatztitelBlock(QStringLiteral("Harbour, night"), 0, 4)});
    f.editor.setCaptions({EditorCaption {QUuid::createUuid(), QStringLiteral("Where were you last night?"), 0, 3, std::nullopt}});
    f.markDone();
    f.editor.seek(1);
    // With a player set, the area draws frames instead of the placeholder.
    f.editor.setVideoPlayer(std::make_shared<EditorTestSupport::FakePlayer>());
    MiniTimelineVideoArea area(f.editor);
    EXPECT_FALSE(area.showsPlaceholder());
    area.resize(960, 540);
    // A generated frame: a gradient sky over a dark sea.
    QImage frame(1280, 720, QImage::Format_RGB32);
    QPainter fp(&frame);
    QLinearGradient sky(0, 0, 0, 720);
    sky.setColorAt(0, QColor(40, 60, 110));
    sky.setColorAt(0.6, QColor(200, 120, 80));
    sky.setColorAt(0.61, QColor(20, 30, 50));
    sky.setColorAt(1, QColor(5, 10, 20));
    fp.fillRect(frame.rect(), sky);
    fp.end();
    area.setFrame(frame);

    // The test paints straight into an image instead of grabbing the screen, so it gives the same
    // result without a visible window.
    QImage out(area.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    area.paintArea(p, QRectF(QPointF(0, 0), QSizeF(area.size())));
    p.end();
    // The picture fills the area (the sky shows through the stripes at the top), the boxes sit
    // at the bottom.
    const QColor top = out.pixelColor(480, 100);
    // The pixel at (480, 100), near the top, must keep the sky's blue through the done stripes.
    EXPECT_GT(top.blue(), 60);
    // The pixel at (480, 536), near the bottom edge, must have a red channel within 30 of 8, a
    // dark value.
    EXPECT_LT(std::abs(out.pixelColor(480, 536).red() - 8), 30);
    EXPECT_TRUE(out.save(rendersFolder() + QStringLiteral("/video-area.png")));
}

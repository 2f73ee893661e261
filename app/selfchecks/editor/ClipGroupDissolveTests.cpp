/*
 * Provides the shared fixtures and assertion helpers for the clip-group dissolve self-checks, and
 * runAll runs them all into one report. runAll installs a private home, clears old fixtures,
 * points currentReport at a fresh HarnessReport and calls each run function in a fixed order.
 * check, checkClose, fail and section all go through that pointer, so they work only inside
 * runAll. newEditor wires an AppState to an EditorState with timers that never fire and a no-op
 * save action, keeping both alive in a static list. Tests write the timeline-edit map through
 * store and read it through stored and its variants; exportedValues and exportedMarkers parse
 * exported XML.
 */
#include "selfchecks/editor/ClipGroupDissolveTests.h"

#include "core/UndoManager.h"
#include "editor/OneShotTimerSource.h"
#include "editor/drag/DragCommit.h"
#include "editor/editing/EditGate.h"
#include "export/KeywordExporter.h"
#include "export/MulticamAngleSync.h"
#include "fcpxml/FCPXMLDocument.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/editor/ClipGroupDissolveSupport.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ClipGroupDissolveTests {

namespace {

// Seventeen lines, single line feeds, none after the last.
QString sourceEvent(const QString& suffix, const QStringList& clipLines)
{
    // Eleven header lines, one line per clip and three closing lines. With the three clips both
    // builders pass, that makes the seventeen lines the comment above names. The suffix goes into
    // the asset uid, the media signature and the event uid, so the two documents differ there.
    QStringList lines {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<!DOCTYPE fcpxml>"),
        QStringLiteral("<fcpxml version=\"1.11\">"),
        QStringLiteral("    <resources>"),
        QStringLiteral("        <format id=\"r1\" name=\"FFVideoFormat1080p24\" frameDuration=\"100/2400s\" width=\"1920\" "
                       "height=\"1080\"/>"),
        QStringLiteral("        <asset id=\"r2\" name=\"Src\" uid=\"QXRUID%1\" start=\"0s\" duration=\"10000s\" hasVideo=\"1\" "
                       "format=\"r1\">")
            .arg(suffix),
        QStringLiteral("            <media-rep kind=\"original-media\" sig=\"QXRSIG%1\" "
                       "src=\"file:///tmp/nonexistent_qxr588.mov\"/>")
            .arg(suffix),
        QStringLiteral("        </asset>"),
        QStringLiteral("    </resources>"),
        QStringLiteral("    <library>"),
        QStringLiteral("        <event name=\"588 Event\" uid=\"QXREVENT%1\">").arg(suffix),
    };
    // Clip lines are indented twelve spaces so they sit inside the event element.
    for (const QString& clip : clipLines)
        lines << QStringLiteral("            ") + clip;
    lines << QStringLiteral("        </event>") << QStringLiteral("    </library>") << QStringLiteral("</fcpxml>");
    return lines.join(QLatin1Char('\n'));
}

QString assetClip(const QString& name, const QString& start, const QString& duration)
{
    // Every clip references the single asset r2 at offset 0 s; only the name, source start and
    // duration vary.
    return QStringLiteral("<asset-clip name=\"%1\" ref=\"r2\" offset=\"0s\" start=\"%2\" duration=\"%3\" format=\"r1\" "
                          "tcFormat=\"NDF\"/>")
        .arg(name, start, duration);
}

} // namespace

QString threeClipSourceEventXML()
{
    // Source starts of 3600 s, 7200 s and 0 s with a 20 s duration match infoCamA, infoCamB and
    // infoMC below, where ExactTime(480, 24) is 20 s.
    return sourceEvent(QStringLiteral("588000"),
                       {assetClip(QStringLiteral("13-1-2 Cam A"), QStringLiteral("3600s"), QStringLiteral("20s")),
                        assetClip(QStringLiteral("13-1-2 Cam B"), QStringLiteral("7200s"), QStringLiteral("20s")),
                        assetClip(QStringLiteral("13-1-2"), QStringLiteral("0s"), QStringLiteral("20s"))});
}

QString unevenSourceEventXML()
{
    // Cam A runs 1478/24 ≈ 61.58 s, while Cam B and the multicam run 2175/24 = 90.625 s. These are
    // the same values camADuration and camBDuration return.
    return sourceEvent(QStringLiteral("588001"),
                       {assetClip(QStringLiteral("13-1-4 Cam A"), QStringLiteral("3600s"), QStringLiteral("1478/24s")),
                        assetClip(QStringLiteral("13-1-4 Cam B"), QStringLiteral("7200s"), QStringLiteral("2175/24s")),
                        assetClip(QStringLiteral("13-1-4"), QStringLiteral("0s"), QStringLiteral("2175/24s"))});
}

namespace detail {

namespace {

// Set only while runAll is running; report() dereferences it without checking.
HarnessReport* currentReport = nullptr;

// The editor's 2-second save timer never fires inside the harness: nothing is saved.
class HeldTimers : public OneShotTimerSource {
public:
    // The callback is dropped and never called, and the returned handle's cancel does nothing.
    std::unique_ptr<Handle> schedule(double, std::function<void()>) override { return std::make_unique<Held>(); }

private:
    class Held : public Handle {
    public:
        void cancel() override {}
    };
};

HeldTimers& heldTimers()
{
    // One instance shared by every editor and alive for the whole process, so the pointer passed
    // to setTimerSource stays valid.
    static HeldTimers timers;
    return timers;
}

// Owns one fixture's pair of objects. A Fixture holds references to the objects behind these
// pointers, and those objects stay put when the vector reallocates and moves the unique_ptrs.
struct Retained {
    std::unique_ptr<AppState> app;
    std::unique_ptr<EditorState> editor;
};
// Every fixture lives for the rest of the run: the editor holds its application state weakly.
std::vector<Retained>& retained()
{
    static std::vector<Retained> all;
    return all;
}

Fixture newEditor()
{
    Retained r;
    r.app = std::make_unique<AppState>();
    r.editor = std::make_unique<EditorState>();
    r.app->setWindowUndoManager(new UndoManager(r.app.get()));
    EditorState& editor = *r.editor;
    editor.setAppState(r.app.get());
    editor.setCameraAngleSync(&MulticamAngleSync::shared());
    editor.setTimerSource(&heldTimers());
    editor.setSaveAction([] {});
    editor.setVideoFrameRate(TimecodeFrameRate::fps24());
    // The references are taken before the move. Moving r only moves the unique_ptrs, so editor and
    // *r.app keep their addresses.
    Fixture f {editor, *r.app};
    retained().push_back(std::move(r));
    return f;
}

EventClipInfo camera(const QString& name, const ExactTime& sourceStart, const ExactTime& duration,
                     EventClipInfo::ClipType type, const ExactTime& soundIn)
{
    // Every camera gets scene 13, audio channel 1, the same sound asset and its own name as angle
    // key. Only source start, duration, clip type and sound-in point vary per call.
    EventClipInfo::Init init;
    init.clipName = name;
    init.sceneNumber = QStringLiteral("13");
    init.sourceStartTC = sourceStart;
    init.duration = duration;
    init.clipType = type;
    init.audioSrcChannel = 1;
    init.soundAssetRef = QStringLiteral("r-set-recording");
    init.soundInPoint = soundIn;
    init.angleKey = name;
    return EventClipInfo(init);
}

EventClipGroup take(const QString& name, const QList<EventClipInfo>& cameras, const std::optional<EventClipInfo>& mc,
                    const ExactTime& duration)
{
    // groupName and takeName are both set to the same name; mc is empty for a take without a
    // multicam clip.
    EventClipGroup::Init init;
    init.groupName = name;
    init.sceneNumber = QStringLiteral("13");
    init.cameras = cameras;
    init.mcClip = mc;
    init.duration = duration;
    init.takeName = name;
    return EventClipGroup(init);
}

} // namespace

// ---- Report --------------------------------------------------------------------------------

HarnessReport& report() { return *currentReport; }

bool check(bool condition, const QString& message) { return report().check(condition, message); }

QString number(double value) { return HarnessText::number(value); }

bool checkClose(double got, double wanted, const QString& message)
{
    // Passes when the difference is below 0.001, so 7.0004 against 7.0 passes and 7.002 fails. The
    // got and want values are appended to the message, so a −1 sentinel from a caller shows up
    // there.
    return check(std::fabs(got - wanted) < 0.001,
                 QStringLiteral("%1 [got %2, want %3]").arg(message, number(got), number(wanted)));
}

void fail(const QString& message) { report().fail(message); }

void section(const QString& title) { report().section(title); }

QString listText(const QStringList& items)
{
    QStringList quoted;
    // Each item is wrapped in double quotes and the items are joined with ", " inside brackets,
    // e.g. ["a", "b"]. An empty list gives [].
    for (const QString& item : items)
        quoted << QLatin1Char('"') + item + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString idListText(const QList<QUuid>& ids)
{
    QStringList texts;
    // IDs are printed without braces and in upper case before being quoted.
    for (const QUuid& id : ids)
        texts << id.toString(QUuid::WithoutBraces).toUpper();
    return listText(texts);
}

// ---- The three-angle take ------------------------------------------------------------------

const EventClipInfo& infoCamA()
{
    // Cam A starts at 3600 s, runs 20 s and has a sound-in of 0 s. It is built on first call and
    // reused by every fixture in the process.
    static const EventClipInfo info = camera(QStringLiteral("13-1-2 Cam A"), ExactTime(3600), ExactTime(480, 24),
                                             EventClipInfo::ClipType::syncClip, ExactTime::zero());
    return info;
}

const EventClipInfo& infoCamB()
{
    // Cam B's sound-in is 48/24 = 2 s, which the sync checks see as a +2 s shift from Cam B to Cam
    // A.
    static const EventClipInfo info = camera(QStringLiteral("13-1-2 Cam B"), ExactTime(7200), ExactTime(480, 24),
                                             EventClipInfo::ClipType::syncClip, ExactTime(48, 24));
    return info;
}

const EventClipInfo& infoMC()
{
    // The multicam's sound-in is 24/24 = 1 s, between the two cameras, hence the ±1 s shifts the
    // checks expect.
    static const EventClipInfo info = camera(QStringLiteral("13-1-2"), ExactTime::zero(), ExactTime(480, 24),
                                             EventClipInfo::ClipType::mcClip, ExactTime(24, 24));
    return info;
}

SyncClipData clipData(const QString& name, int groupIndex, const QString& groupLabel)
{
    // clipDuration counts frames: 480 at 24 fps is 20 s, matching clipDurationTime. Offset and
    // start are zero.
    SyncClipData c;
    c.clipName = name;
    c.sceneNumber = QStringLiteral("13");
    c.clipOffset = 0;
    c.clipDuration = 480;
    c.clipStart = 0;
    c.groupIndex = groupIndex;
    c.groupLabel = groupLabel;
    c.clipStartTime = ExactTime::zero();
    c.clipDurationTime = ExactTime(480, 24);
    c.clipOffsetTime = ExactTime::zero();
    return c;
}

Fixture makeEditor()
{
    Fixture f = newEditor();
    // The single-camera take's camera appears in the group list but not in eventClips, which holds
    // only the three members of 13-1-2.
    const EventClipInfo solo = camera(QStringLiteral("13-2-1 Cam A"), ExactTime::zero(), ExactTime(480, 24),
                                      EventClipInfo::ClipType::syncClip, ExactTime::zero());
    f.editor.eventGroups = {take(QStringLiteral("13-1-2"), {infoCamA(), infoCamB()}, infoMC(), ExactTime(480, 24)),
                            take(QStringLiteral("13-2-1"), {solo}, std::nullopt, ExactTime(480, 24))};
    f.editor.eventClips = {infoCamA(), infoCamB(), infoMC()};
    // Clip indices for loadClip are 0 Cam A, 1 Cam B, 2 the multicam and 3 the solo camera. The
    // first three share group index 0 and label 13-1-2.
    const QList<SyncClipData> clips {clipData(QStringLiteral("13-1-2 Cam A"), 0, QStringLiteral("13-1-2")),
                                     clipData(QStringLiteral("13-1-2 Cam B"), 0, QStringLiteral("13-1-2")),
                                     clipData(QStringLiteral("13-1-2"), 0, QStringLiteral("13-1-2")),
                                     clipData(QStringLiteral("13-2-1 Cam A"), 1, QStringLiteral("13-2-1"))};
    f.editor.setClips(clips);
    QStringList names;
    for (const SyncClipData& c : clips)
        names << c.clipName;
    f.editor.setClipNames(names);
    // Every fixture from makeEditor starts with Cam A loaded.
    f.editor.loadClip(0);
    return f;
}

// ---- The uneven take ---------------------------------------------------------------------------

ExactTime camADuration() { return ExactTime(1478, 24); }
ExactTime camBDuration() { return ExactTime(2175, 24); }

QUuid k(int n)
{
    // Four IDs created once per process. n runs from 1 to 4, and any other n yields a null UUID
    // from QList::value.
    static const QList<QUuid> ids {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    return ids.value(n - 1);
}

const EventClipInfo& infoUnevenA()
{
    // Cam A's sound-in is 10 s while Cam B's and the multicam's are 9 s. Cam A time t therefore
    // lines up with Cam B time t + 1, so 5 s on Cam A is 6 s on Cam B.
    static const EventClipInfo info = camera(QStringLiteral("13-1-4 Cam A"), ExactTime(3600), camADuration(),
                                             EventClipInfo::ClipType::syncClip, ExactTime(10));
    return info;
}

const EventClipInfo& infoUnevenB()
{
    static const EventClipInfo info = camera(QStringLiteral("13-1-4 Cam B"), ExactTime(7200), camBDuration(),
                                             EventClipInfo::ClipType::syncClip, ExactTime(9));
    return info;
}

const EventClipInfo& infoUnevenMC()
{
    static const EventClipInfo info = camera(QStringLiteral("13-1-4"), ExactTime::zero(), camBDuration(),
                                             EventClipInfo::ClipType::mcClip, ExactTime(9));
    return info;
}

Fixture makeUnevenEditor()
{
    Fixture f = newEditor();
    // The group's duration is taken from Cam A, the shorter member, while the multicam entry runs
    // as long as Cam B.
    f.editor.eventGroups = {take(QStringLiteral("13-1-4"), {infoUnevenA(), infoUnevenB()}, infoUnevenMC(), camADuration())};
    f.editor.eventClips = {infoUnevenA(), infoUnevenB(), infoUnevenMC()};
    QList<SyncClipData> clips;
    QStringList names;
    const QList<std::pair<QString, ExactTime>> members {{QStringLiteral("13-1-4 Cam A"), camADuration()},
                                                         {QStringLiteral("13-1-4 Cam B"), camBDuration()},
                                                         {QStringLiteral("13-1-4"), camBDuration()}};
    // Each member's frame count comes from its duration: 1478/24 s × 24 = 1478 frames for Cam A,
    // and 2175 for Cam B and the multicam.
    for (const auto& [name, duration] : members) {
        SyncClipData c = clipData(name, 0, QStringLiteral("13-1-4"));
        c.clipDuration = std::llround(duration.toSeconds() * 24.0);
        c.clipDurationTime = duration;
        clips << c;
        names << name;
    }
    f.editor.setClips(clips);
    f.editor.setClipNames(names);
    // Unlike makeEditor, no clip is loaded here.
    return f;
}

void seedUnevenAutoMatch(AppState& app)
{
    // Each block is one second long, from start to start + 1.
    const auto autoBlocks = [](const QList<std::pair<int, double>>& lines) {
        QList<EditorKeyword> blocks;
        for (const auto& [n, start] : lines)
            blocks << autoBlock(k(n), start, start + 1);
        return blocks;
    };
    // Cam A holds k(1) and k(2) at 5 s and 50 s, which match Cam B's 6 s and 51 s after the
    // one-second shift. k(3) at 70 s and k(4) at 85 s exist only on Cam B and the multicam. On Cam
    // A they would fall at 69 s and 84 s, past Cam A's end at about 61.58 s.
    store(app, QStringLiteral("13-1-4 Cam A"), ClipTimelineEdits(autoBlocks({{1, 5}, {2, 50}})));
    store(app, QStringLiteral("13-1-4 Cam B"), ClipTimelineEdits(autoBlocks({{1, 6}, {2, 51}, {3, 70}, {4, 85}})));
    store(app, QStringLiteral("13-1-4"), ClipTimelineEdits(autoBlocks({{1, 6}, {2, 51}, {3, 70}, {4, 85}})));
}

// ---- Blocks and the stored edits -----------------------------------------------------------

EditorKeyword block(const QUuid& keywordId, double start, double end, ConfidenceLevel confidence, bool corrected)
{
    // The final constructor argument is always false here. Confidence and the corrected flag are
    // what separate hand blocks from auto blocks.
    return EditorKeyword(keywordId, start, end, confidence, corrected, false);
}

EditorKeyword handBlock(const QUuid& keywordId, double start, double end)
{
    return block(keywordId, start, end, ConfidenceLevel::high, true);
}

EditorKeyword autoBlock(const QUuid& keywordId, double start, double end)
{
    return block(keywordId, start, end, ConfidenceLevel::low, false);
}

void store(AppState& app, const QString& clipName, const ClipTimelineEdits& edits)
{
    // Reads the whole map, adds or replaces the one entry, and writes the whole map back through
    // the setter. Any existing entry under that name is overwritten.
    TimelineEditsMap all = app.timelineEdits();
    all.insert(clipName, edits);
    app.setTimelineEdits(all);
}

std::optional<ClipTimelineEdits> stored(const AppState& app, const QString& clipName)
{
    const auto it = app.timelineEdits().constFind(clipName);
    if (it == app.timelineEdits().constEnd())
        return std::nullopt;
    return *it;
}

QList<QUuid> storedIDs(const AppState& app, const QString& clipName)
{
    const std::optional<ClipTimelineEdits> entry = stored(app, clipName);
    if (!entry)
        return {};
    QList<EditorKeyword> blocks = entry->keywords;
    // Stable sort by start time: blocks with equal starts keep their stored order, so the ID list
    // can be compared against a fixed expected list.
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; });
    QList<QUuid> ids;
    for (const EditorKeyword& b : blocks)
        ids << b.keywordId;
    return ids;
}

QList<double> storedStarts(const AppState& app, const QString& clipName)
{
    QList<double> starts;
    if (const std::optional<ClipTimelineEdits> entry = stored(app, clipName))
        for (const EditorKeyword& b : entry->keywords)
            starts << b.startSeconds;
    // Starts are sorted ascending, so firstOr and lastOr read the earliest and latest block. A
    // missing entry yields an empty list.
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::optional<std::pair<double, double>> storedSpan(const AppState& app, const QString& clipName, const QUuid& keywordId)
{
    // Returns the first block with that ID as (start, end). Returns nullopt when the clip has no
    // entry or no such block.
    if (const std::optional<ClipTimelineEdits> entry = stored(app, clipName))
        for (const EditorKeyword& b : entry->keywords)
            if (b.keywordId == keywordId)
                return std::make_pair(b.startSeconds, b.endSeconds);
    return std::nullopt;
}

QList<QUuid> loadedIDs(const EditorState& editor)
{
    QList<QUuid> ids;
    // Returns the editor's loaded keywords in the editor's own order, not sorted as storedIDs is.
    for (const EditorKeyword& b : editor.keywords())
        ids << b.keywordId;
    return ids;
}

// ---- Gestures -------------------------------------------------------------------------------

void performDrag(EditorState& editor, const DragEngineKind& kind, double deltaSec)
{
    // The editor's current keywords, discard ranges, titles, duration and frame rate become the
    // drag's starting state.
    DragEngineSnapshot snapshot;
    snapshot.keywords = editor.keywords();
    snapshot.crewTalk = editor.crewTalkRanges();
    for (const EditorState::ZusatztitelBlock& t : editor.zusatztitel())
        snapshot.zusatztitel << ZusatztitelBlockData {t.id, t.label, t.startSeconds, t.endSeconds};
    snapshot.clipDuration = editor.clipDuration();
    snapshot.fps = editor.fps();
    DragSession session;
    session.kind = kind;
    session.snapshot = snapshot;
    // The undo entry is registered from the editor state before the commit result is applied.
    EditGate::registerUndo(editor);
    // The result's title list, when present, is converted back to editor blocks. An absent list
    // stays nullopt in the applyDragCommit call.
    const DragCommitResult result = TimelineDragEngine::commit(session, deltaSec, false);
    std::optional<QList<EditorState::ZusatztitelBlock>> titles;
    if (result.zusatztitel) {
        titles.emplace();
        for (const ZusatztitelBlockData& t : *result.zusatztitel)
            titles->append(EditorState::ZusatztitelBlock(t.id, t.label, t.startSeconds, t.endSeconds));
    }
    EditGate::applyDragCommit(editor, result.keywords, result.crewTalk, titles);
}

// ---- Exported documents ---------------------------------------------------------------------

namespace {

std::optional<FCPXMLElement> exportedClip(const FCPXMLDocument& document, const QString& clipName)
{
    // Searches only the first event in the document, and only its direct asset-clip items with a
    // matching name.
    const std::vector<FCPXMLElement> events = KeywordExporter::allEvents(document);
    if (events.empty())
        return std::nullopt;
    for (const FCPXMLElement& item : events.front().items())
        if (item.is(FCPXMLElementKind::AssetClip) && item.name() == clipName)
            return item;
    return std::nullopt;
}

} // namespace

std::optional<QStringList> exportedValues(const QString& xml, const QString& clipName)
{
    try {
        // Any std::exception from parsing or lookup becomes nullopt, the same result as a missing
        // clip.
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
        const std::optional<FCPXMLElement> clip = exportedClip(document, clipName);
        if (!clip)
            return std::nullopt;
        QStringList values;
        for (const FCPXMLElement& keyword : clip->keywords())
            values << keyword.value().value_or(QString());
        std::sort(values.begin(), values.end());
        return values;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QList<ExportedMarker>> exportedMarkers(const QString& xml, const QString& clipName)
{
    try {
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
        const std::optional<FCPXMLElement> clip = exportedClip(document, clipName);
        if (!clip)
            return std::nullopt;
        // Marker starts are made relative to the clip's start, e.g. a keyword at 3605 s on a clip
        // starting at 3600 s gives 5 s. A missing start counts as zero, and markers stay in
        // document order.
        const ExactTime clipStart = clip->start().value_or(ExactTime::zero());
        QList<ExportedMarker> markers;
        for (const FCPXMLElement& keyword : clip->keywords())
            markers << ExportedMarker {keyword.value().value_or(QString()),
                                       keyword.start().value_or(ExactTime::zero()) - clipStart,
                                       keyword.duration().value_or(ExactTime::zero())};
        return markers;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace detail

bool runAll()
{
    using namespace detail;
    // The application states it builds read and write settings: never the user's.
    const PrivateHome home;
    // Clears fixtures left over from an earlier run before the report is created.
    retained().clear();
    HarnessReport report(QStringLiteral(
        "=== Clip-group dissolve + cross-angle keyword sync tests (#579 part 1, #588, Jana) ==="));
    // Must be set before the first run function, since every check goes through report().
    currentReport = &report;
    runDisplayTests();
    runNavigationTests();
    runExportScopeTests();
    runProgressAndDoneTests();
    runCrossAngleSyncTests();
    runFullPayloadSyncTests();
    runDissolvedIndependenceTests();
    runLegacyHealTests();
    runNoGeometryTests();
    runExportParityTests();
    runUnevenSpanSyncTests();
    runUnevenExportTests();
    runManualWorkRecognitionTests();
    runFieldSessionReproTests();
    // The pointer is cleared once the summary is produced, so no check can reach the report after
    // it goes out of scope.
    const bool passed = report.finishWithTestsFailedSummary();
    currentReport = nullptr;
    // The fixtures go while the private home is still in place.
    retained().clear();
    return passed;
}

}

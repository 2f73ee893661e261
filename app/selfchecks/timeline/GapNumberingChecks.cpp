// The mini-timeline interaction sections on the line a new block gets in a gap: ⌘+drag and ⌘G
// numbering (and the gap-fill mark), the magnetic ripple through the editor with its one undo
// step, the drag-gap edge cases, and ⌘B keeping both halves on one line with the guard of the
// shared gap machinery.
#include "selfchecks/timeline/MiniTimelineInteractionTests.h"
#include "selfchecks/timeline/ScriptedLaneFixture.h"

#include "editor/drag/DragCommit.h"
#include "editor/editing/BlockEditing.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/KeywordPlacement.h"
#include "editor/editing/TitleEditing.h"
#include "model/JsonCoding.h"

#include <stdexcept>
#include "views/timeline/TimelineInteractionView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace MiniTimelineInteractionTests {

namespace {

using namespace ScriptedLaneFixture;

// Every fixture in this file builds its editor with this length, so all placed spans, which reach
// at most 70 s, lie well inside the clip. The 500 s shove in the ripple section still runs into
// the clip end.
constexpr qint64 longClipFrames = 2880; // 120 s at 24 fps

// Pairs the editor that makeEditor returned with the ids that numberedScript gave back, keyed by
// plain line number. The editor is held by pointer, so copying a Scene never copies the editor
// state.
struct Scene {
    EditorState* editor = nullptr;
    QHash<qint64, QUuid> ids;
};

// Used when plain numbers are not unique keys. Variant lines share their base number, and two
// scenes repeat the numbers 1…5.
struct LabelledScene {
    EditorState* editor = nullptr;
    QHash<QString, QUuid> ids; // by display number ("008Va"), or by scene key ("8-5")
};

// Indents a sub-case under the section heading so the log reads as a tree.
void subHeader(const QString& text)
{
    heading(QStringLiteral("  · ") + text);
}

// Stands in for the ⌘+drag gesture over the span a…b in seconds, with a as the start and b as the
// end.
void drag(EditorState& editor, double a, double b)
{
    KeywordPlacement::addKeywordByDrag(editor, a, b);
}

// The playhead has to move first, because the insert works at wherever the playhead currently
// sits.
void commandG(EditorState& editor, double t)
{
    editor.setPlayheadSeconds(t);
    KeywordPlacement::insertMissingKeywordAtPlayhead(editor);
}

// The recorded line count still holds (an absent application state fails).
bool countUnchanged(const EditorState& editor, qsizetype recorded)
{
    // A negative recorded count can never match. A count taken from an editor without application
    // state therefore makes every "nothing minted" check fail instead of passing by accident.
    return recorded >= 0 && lineCount(editor) == recorded;
}

// Scans the script lines for the id. The first match decides, and a missing application state or
// an unknown id both give false.
bool lineHasNumber(const EditorState& editor, const QUuid& id, qint64 number)
{
    const AppState* app = editor.appState();
    if (!app)
        return false;
    for (const DialogueKeyword& l : app->keywords()) {
        if (l.id == id)
            return l.number == number;
    }
    return false;
}

// A 120 s clip without scene, a fresh undo manager, lines 1…n, blocks as placed.
Scene numberedScene(qint64 n, const QList<NumberedPlacement>& placed, const QString& character)
{
    // The undo manager is installed before the script and blocks go in, so a later undo inside a
    // test steps back only to the state just after placement.
    EditorState& editor = makeEditor(longClipFrames);
    installUndoManager(editor);
    Scene s{&editor, numberedScript(editor, n, character)};
    place(editor, s.ids, placed);
    return s;
}

// label is a key into LabelledScene::ids, either a display number such as "008Va" or a scene key
// such as "8-5".
struct LabelPlacement {
    QString label;
    double start = 0;
    double end = 0;
};

// A label missing from ids yields a null QUuid through value(), so that block points at no script
// line. setKeywords replaces the whole lane with exactly these blocks.
void placeLabelled(LabelledScene& s, const QList<LabelPlacement>& placed)
{
    QList<Placement> placements;
    for (const LabelPlacement& p : placed)
        placements.append({s.ids.value(p.label), p.start, p.end});
    s.editor->setKeywords(blocks(placements));
}

// Lines 1…10, each number followed by its listed variants, as one script; ids by display number.
LabelledScene variantScene(const QHash<qint64, QStringList>& suffixes, const QList<LabelPlacement>& placed,
                           const QString& character)
{
    // Each suffixed line is appended straight after its base, so script order reads 008, 008Va,
    // 008Vb, 009. The gap rules that go by list position depend on that order.
    EditorState& editor = makeEditor(longClipFrames);
    installUndoManager(editor);
    LabelledScene s{&editor, {}};
    QList<DialogueKeyword> lines;
    for (qint64 n = 1; n <= 10; ++n) {
        lines.append(line(n, character));
        for (const QString& suffix : suffixes.value(n))
            lines.append(line(n, character, suffix));
    }
    // Keys come from displayNumber(), so a suffixed line is reached as "008Va". Inserting a
    // repeated display number would overwrite the earlier id.
    for (const DialogueKeyword& l : lines)
        s.ids.insert(l.displayNumber(), l.id);
    setScript(editor, lines);
    placeLabelled(s, placed);
    return s;
}

// Comma-separated with no spaces, the form that expected runs such as "002,003,004" use.
QString joined(const QStringList& parts)
{
    return parts.join(QLatin1Char(','));
}

// ---- #552 ---------------------------------------------------------------------------------

const QString gapCharacter = QStringLiteral("MAREN");

// All gap tests use one character name, so every line of the script is a candidate for the same
// speaker.
Scene gapScene(qint64 n, const QList<NumberedPlacement>& placed)
{
    return numberedScene(n, placed, gapCharacter);
}

// 001…008, 008Va, 008Vb, 009, 010.
LabelledScene suffixScene(const QList<LabelPlacement>& placed)
{
    // Only number 8 gets variants, so the script has twelve lines with 008Va and 008Vb between 008
    // and 009.
    return variantScene({{8, {QStringLiteral("Va"), QStringLiteral("Vb")}}}, placed, gapCharacter);
}

// The second block in start order, or NOT RUN when the lane holds fewer than two.
void checkSecondBlock(const EditorState& editor, const std::function<bool(const std::optional<DialogueKeyword>&)>& holds,
                      const QString& label)
{
    // lane[1] is the second block in byStart's order. keyword() resolves it against the script and
    // gives an empty optional when the line is gone, so the predicate must accept nullopt.
    const QList<EditorKeyword> lane = byStart(editor.keywords());
    if (lane.size() < 2) {
        // With fewer than two blocks the check reports NOT RUN instead of indexing past the end.
        notRun(label + QStringLiteral(" (the lane holds %1 block(s), no second block)").arg(lane.size()));
        return;
    }
    check(holds(lane[1].keyword(editor.appState())), label);
}

// Runs on the left-to-right editor of the several-drags case. There, three blocks came from drags
// and two were placed by hand, so exactly three flags are expected.
void gapFillMarkChecks(const EditorState& editor)
{
    qsizetype marked = 0;
    // Counts the flags over the whole lane, so a flag wrongly set on a hand-placed block would
    // also break the expected count of three.
    for (const EditorKeyword& block : editor.keywords())
        marked += block.filledGapFromSuccessor ? 1 : 0;
    check(marked == 3, QStringLiteral("all three gap fills are marked as such (got %1)").arg(marked));

    const QString roundTrip = QStringLiteral("EditorKeyword survives a JSON round-trip unchanged");
    // Encodes every block, serialises the array to bytes, parses it back and decodes it. The
    // decoded list must compare equal to the live lane with the flag included. A parse error is
    // thrown and turned into fail(), as is any exception from decoding.
    try {
        QJsonArray array;
        for (const EditorKeyword& block : editor.keywords())
            array.append(block.toJson());
        const QByteArray bytes = QJsonDocument(array).toJson();
        QJsonParseError error{};
        const QJsonDocument back = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError || !back.isArray())
            throw std::runtime_error(error.errorString().toStdString());
        QList<EditorKeyword> decoded;
        for (const QJsonValue& v : back.array())
            decoded.append(EditorKeyword::fromJson(v));
        check(decoded == editor.keywords(), roundTrip);
    } catch (const std::exception&) {
        fail(roundTrip);
    }

    const QString legacy =
        QStringLiteral("a session file written before the flag existed decodes as a normal anchor, not as a gap fill");
    // A stored block object with only the older keys and fresh random ids. The gap-fill flag key
    // is absent, so decoding must fall back to false.
    const QByteArray stored = QStringLiteral(R"({"id":"%1","keywordId":"%2","startSeconds":1,"endSeconds":2,"confidence":"high"})")
                                  .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                       QUuid::createUuid().toString(QUuid::WithoutBraces))
                                  .toUtf8();
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(stored);
        if (!doc.isObject())
            throw std::runtime_error("not an object");
        // Decoding must not throw here either; a thrown exception is caught below and reported as
        // fail.
        check(!EditorKeyword::fromJson(doc.object()).filledGapFromSuccessor, legacy);
    } catch (const std::exception&) {
        fail(legacy);
    }
}

// ---- #548 ---------------------------------------------------------------------------------

struct RippleFixture {
    // k1…k4 are block ids of the keyword lane in placement order, and t1…t3 are title ids. t3
    // stays null until threeTitles runs.
    EditorState* editor = nullptr;
    QUuid k1, k2, k3, k4, t1, t2, t3;
};

// Keyword blocks sit at [10,15], [18,20], [25,40] and [44,46], and titles at [5,8] and [30,33].
// The ripple expectations below are all offsets from these spans.
RippleFixture loadedRippleEditor()
{
    EditorState& editor = makeEditor(longClipFrames);
    installUndoManager(editor);
    const QHash<qint64, QUuid> ids = numberedScript(editor, 4, QStringLiteral("JONTE"));
    place(editor, ids, {{1, 10, 15}, {2, 18, 20}, {3, 25, 40}, {4, 44, 46}});
    // The block ids are read back from the lane after placement. lane[0]…lane[3] are taken as
    // k1…k4 in the order the placements were listed.
    const QList<EditorKeyword> lane = editor.keywords();
    const EditorState::ZusatztitelBlock t1(QStringLiteral("T1"), 5, 8);
    const EditorState::ZusatztitelBlock t2(QStringLiteral("T2"), 30, 33);
    editor.setZusatztitel({t1, t2});
    // The title ids come from the local blocks, since setZusatztitel is handed exactly these
    // values. t3 is left empty.
    return {&editor, lane[0].id, lane[1].id, lane[2].id, lane[3].id, t1.id, t2.id, {}};
}

// The three titles of the title-lane sub-sections.
void threeTitles(RippleFixture& f)
{
    // Replaces the two loaded titles with three at [5,8], [12,14] and [20,30]. Each id is written
    // back into the fixture, so t1 and t2 now name these new titles.
    const EditorState::ZusatztitelBlock t1(QStringLiteral("T1"), 5, 8);
    const EditorState::ZusatztitelBlock t2(QStringLiteral("T2"), 12, 14);
    const EditorState::ZusatztitelBlock t3(QStringLiteral("T3"), 20, 30);
    f.editor->setZusatztitel({t1, t2, t3});
    f.t1 = t1.id;
    f.t2 = t2.id;
    f.t3 = t3.id;
}

// One drag as the interaction view commits it: the selection group of the view, a session of the
// current lanes without snap targets, one undo step, the engine's commit, the editor's take-over.
void performDrag(EditorState& editor, const DragEngineKind& kind, double deltaSec,
                 const QSet<QUuid>& selectedKeywordIds = {}, const QSet<QUuid>& selectedZusatztitelIds = {})
{
    // The session is built from the live lanes: keywords, crew talk and titles converted to plain
    // title data, plus the clip length and fps.
    DragSession session;
    session.kind = kind;
    session.snapshot.keywords = editor.keywords();
    session.snapshot.crewTalk = editor.crewTalkRanges();
    for (const EditorState::ZusatztitelBlock& t : editor.zusatztitel())
        session.snapshot.zusatztitel.append({t.id, t.label, t.startSeconds, t.endSeconds});
    session.snapshot.clipDuration = editor.clipDuration();
    session.snapshot.fps = editor.fps();
    // The snap radius is set, but the snapshot holds no snap targets. The expected spans can
    // therefore be exact multiples of the delta.
    session.snapRadiusSec = 0.25;
    // The group comes from the view's own rule, so the checks below exercise the same selection
    // logic as a real drag.
    session.selectionGroupIds =
        TimelineInteractionView::selectionGroup(kind, selectedKeywordIds, selectedZusatztitelIds);
    // The undo point is registered before the commit is applied. The whole commit across every
    // lane is then one step, which the single-⌘Z checks rely on.
    EditGate::registerUndo(editor);
    const DragCommitResult result = TimelineDragEngine::commit(session, deltaSec, false);
    // Titles are handed on only when the engine returned a title list. Otherwise an empty optional
    // goes to applyDragCommit.
    std::optional<QList<EditorState::ZusatztitelBlock>> titles;
    if (result.zusatztitel) {
        titles.emplace();
        for (const ZusatztitelBlockData& t : *result.zusatztitel)
            titles->append(EditorState::ZusatztitelBlock(t.id, t.label, t.startSeconds, t.endSeconds));
    }
    EditGate::applyDragCommit(editor, result.keywords, result.crewTalk, titles);
}

// Rounds to milliseconds so arithmetic drift from the commit, such as 16.0000001, still compares
// equal to 16 in the exact list comparisons.
QList<QList<double>> titleSpans(const EditorState& editor)
{
    QList<QList<double>> out;
    for (const EditorState::ZusatztitelBlock& t : byStart(editor.zusatztitel()))
        out.append({std::round(t.startSeconds * 1000) / 1000, std::round(t.endSeconds * 1000) / 1000});
    return out;
}

using Lane = QList<QList<double>>;
// The spans of loadedRippleEditor before any drag. Every undo in the ripple section must restore
// exactly this.
const Lane untouchedLane{{10, 15}, {18, 20}, {25, 40}, {44, 46}};

// The label is expected to end in "(got " so the actual spans and a closing parenthesis complete
// it.
void checkLane(const EditorState& editor, const Lane& expected, const QString& labelWithGot)
{
    const Lane got = spans(editor);
    check(got == expected, labelWithGot + spanText(got) + QLatin1Char(')'));
}

void undo(EditorState& editor)
{
    EditGate::performUndo(editor);
}

// ---- #580 ---------------------------------------------------------------------------------

const QString probeCharacter = QStringLiteral("PORTER");

// A second character name for the edge-case and split sections; the scene shape matches gapScene.
Scene probeScene(qint64 n, const QList<NumberedPlacement>& placed)
{
    return numberedScene(n, placed, probeCharacter);
}

// scene and number together form the "8-5" key of twoSceneEditor.
struct ScenePlacement {
    QString scene;
    qint64 number = 0;
    double start = 0;
    double end = 0;
};

// A clip slated to the given scene; lines 1…5 of scene 8, then 1…5 of scene 9; ids by "8-5".
LabelledScene twoSceneEditor(const QString& clipScene, const QList<ScenePlacement>& placed)
{
    // Numbers 1…5 occur once per scene, so plain numbers collide. Ids are keyed by "scene-number",
    // and a line without a scene would get "?" in place of the scene.
    EditorState& editor = makeSceneEditor(clipScene, longClipFrames);
    installUndoManager(editor);
    LabelledScene s{&editor, {}};
    QList<DialogueKeyword> lines;
    for (const QString& scene : {QStringLiteral("8"), QStringLiteral("9")}) {
        for (qint64 n = 1; n <= 5; ++n)
            lines.append(line(n, probeCharacter, {}, scene));
    }
    for (const DialogueKeyword& l : lines)
        s.ids.insert(QStringLiteral("%1-%2").arg(l.sceneNumber.value_or(QStringLiteral("?"))).arg(l.number), l.id);
    setScript(editor, lines);
    QList<LabelPlacement> labelled;
    // The placements are translated into the same "scene-number" keys before the blocks are
    // placed.
    for (const ScenePlacement& p : placed)
        labelled.append({QStringLiteral("%1-%2").arg(p.scene).arg(p.number), p.start, p.end});
    placeLabelled(s, labelled);
    return s;
}

// Gives "nil" both for an unresolved block and for a line without a scene, so the two cases read
// the same in a failure message.
QString sceneOrNil(const std::optional<DialogueKeyword>& line)
{
    return line && line->sceneNumber ? *line->sceneNumber : QStringLiteral("nil");
}

// ---- #596 ---------------------------------------------------------------------------------

Scene splitScene(qint64 n, const QList<NumberedPlacement>& placed, double playhead)
{
    // The playhead is set after placement because the split works on the block under the playhead.
    // A playhead of 0 leaves it off every placed block.
    Scene s = numberedScene(n, placed, probeCharacter);
    s.editor->setPlayheadSeconds(playhead);
    return s;
}

void split(EditorState& editor, const QString& label)
{
    // The split call's success flag is itself a check, so a refused split shows up under the given
    // label.
    check(BlockEditing::splitBlockAtPlayhead(editor), label);
}

// Finds the two pieces around cut t with a 0.05 s tolerance. The head is the last block in start
// order that ends by the cut, and the tail is the first that starts from it. For a cut at 15 in
// [10,20], the head is [10,15] and the tail [15,20].
void assertIdenticalHalves(const EditorState& editor, double t, const QString& expected, qsizetype scriptWas,
                           const QString& label)
{
    const QList<EditorKeyword> halves = byStart(editor.keywords());
    std::optional<EditorKeyword> head;
    std::optional<EditorKeyword> tail;
    for (const EditorKeyword& block : halves) {
        // No break here: a later match replaces the earlier one, so after several blades the piece
        // nearest the cut is taken.
        if (block.endSeconds <= t + 0.05)
            head = block;
    }
    for (const EditorKeyword& block : halves) {
        if (block.startSeconds >= t - 0.05) {
            tail = block;
            break;
        }
    }
    if (!head || !tail) {
        fail(label + QStringLiteral(": both halves exist around the cut"));
        return;
    }
    const std::optional<DialogueKeyword> headLine = head->keyword(editor.appState());
    const std::optional<DialogueKeyword> tailLine = tail->keyword(editor.appState());
    // Same keywordId means the tail points at the identical script line, not at a second line that
    // only shares its number.
    check(head->keywordId == tail->keywordId, label + QStringLiteral(": both halves are the same keyword id"));
    assertEqual(displayOrNil(headLine), expected, label + QStringLiteral(": the head is ") + expected);
    assertEqual(displayOrNil(tailLine), expected,
                label + QStringLiteral(": …and so is the tail (got ") + displayOrNil(tailLine) + QLatin1Char(')'));
    // An empty suffix on the tail shows that the split did not mint a variant such as "001a".
    check(tailLine && tailLine->suffix.isEmpty(),
          label + QStringLiteral(": no suffix was minted (got ") + (tailLine ? tailLine->suffix : QStringLiteral("nil"))
              + QLatin1Char(')'));
    const qsizetype count = lineCount(editor);
    // The length check also needs count >= 0, so a missing application state fails instead of
    // matching.
    check(count >= 0 && count == scriptWas,
          label + QStringLiteral(": the script was not written to (%1 vs %2)").arg(count).arg(scriptWas));
}

// A plain length comparison, used where the expected script length is known in advance instead of
// recorded.
bool scriptHas(const EditorState& editor, qsizetype lines)
{
    return lineCount(editor) == lines;
}

bool blockIsLine(const std::optional<EditorKeyword>& block, const Scene& s, qint64 number)
{
    // contains() must come first. value() of a missing number is a null QUuid, which would
    // otherwise match a block whose keywordId is also null.
    return block && s.ids.contains(number) && block->keywordId == s.ids.value(number);
}

} // namespace

void runDragGapNumberingTests()
{
    heading(QStringLiteral("--- #552: a drag into a gap takes the line directly in FRONT of the next title ---"));

    subHeader(QStringLiteral("CASE 1 — next − 1 is still free: it is inserted PLAIN, no variant"));
    {
        // 001 sits at [2,10] and 010 at [60,70]. A drag into 20…30 should take 009, the number
        // just below the successor, while that line is still free.
        const Scene f1 = gapScene(10, {{1, 2, 10}, {10, 60, 70}});
        const qsizetype count = lineCount(*f1.editor);
        drag(*f1.editor, 20, 30);
        const auto l = insertedBetween(*f1.editor, 10, 60);
        check(l && l->number == 9, QStringLiteral("next title 010 → 009 is inserted (got ") + described(l) + QLatin1Char(')'));
        check(l && l->suffix.isEmpty(), QStringLiteral("…as a plain line, not a variant"));
        check(countUnchanged(*f1.editor, count), QStringLiteral("…and nothing was minted into the script"));

        // The successor 003 gives 002, so the rule is one below the next block and not a fixed
        // count back.
        const Scene f2 = gapScene(10, {{1, 2, 10}, {3, 60, 70}});
        drag(*f2.editor, 20, 30);
        const auto m = insertedBetween(*f2.editor, 10, 60);
        check(m && m->number == 2, QStringLiteral("next title 003 → 002 is inserted"));
    }

    subHeader(QStringLiteral("CASE 2 — next − 1 is already placed (it IS the predecessor): a plain repeat of it (#544/#608)"));
    {
        // 001 and 002 are both placed, so no free number lies between them. The drag must repeat
        // the predecessor 001 plainly, without minting a variant.
        const Scene f3 = gapScene(8, {{1, 2, 10}, {2, 40, 50}});
        const qsizetype count = lineCount(*f3.editor);
        drag(*f3.editor, 20, 30);
        const auto l = insertedBetween(*f3.editor, 10, 40);
        check(l && l->number == 1 && l->suffix.isEmpty(),
              QStringLiteral("the gap between a placed 001 and a placed 002 gives a plain second 001 — the reporter's "
                             "\"wieder die 001\", and #608's \"kein[e] Variante\" (got ")
                  + displayOrNil(l) + QLatin1Char(')'));
        // The drag's block is the first in the lane whose start falls strictly between the two
        // placed blocks.
        std::optional<EditorKeyword> inserted;
        for (const EditorKeyword& block : f3.editor->keywords()) {
            if (10 < block.startSeconds && block.startSeconds < 40) {
                inserted = block;
                break;
            }
        }
        check(blockIsLine(inserted, f3, 1), QStringLiteral("…and it is the script's OWN 001, placed twice"));
        check(countUnchanged(*f3.editor, count), QStringLiteral("…with nothing minted into the script"));
        check(lineHasNumber(*f3.editor, f3.ids.value(2), 2), QStringLiteral("…and 002 is still 002"));
    }

    subHeader(QStringLiteral("CASE 3 — the next title is 001: a repeat of 001 goes in front of it"));
    {
        // Only 001 is placed, at [30,40], so a drag in front of it has no lower number to take and
        // must reuse 001.
        const Scene f4 = gapScene(8, {{1, 30, 40}});
        const qsizetype count = lineCount(*f4.editor);
        drag(*f4.editor, 5, 15);
        const auto l = insertedBetween(*f4.editor, 0, 30);
        check(l.has_value(), QStringLiteral("the drag in front of 001 produced a block"));
        check(l && l->number == 1 && l->suffix.isEmpty(),
              QStringLiteral("Sonderfall: with 001 next, a plain 001 is what goes in — not a line from behind it, "
                             "not a variant (got ")
                  + displayOrNil(l) + QLatin1Char(')'));
        std::optional<EditorKeyword> inserted;
        for (const EditorKeyword& block : f4.editor->keywords()) {
            if (block.startSeconds < 30) {
                inserted = block;
                break;
            }
        }
        check(blockIsLine(inserted, f4, 1), QStringLiteral("…the script's own 001, now on the clip twice"));
        check(countUnchanged(*f4.editor, count), QStringLiteral("nothing was minted"));
        check(lineHasNumber(*f4.editor, f4.ids.value(1), 1), QStringLiteral("…and the original 001 keeps its number"));
        check(lineHasNumber(*f4.editor, f4.ids.value(2), 2), QStringLiteral("…and 002 is unaffected"));
        // One undo must remove the drag's block and leave the script at its recorded length, so
        // the drag registered a single undo step.
        undo(*f4.editor);
        check(f4.editor->keywords().size() == 1 && countUnchanged(*f4.editor, count),
              QStringLiteral("a single Undo removes the block"));
    }

    subHeader(QStringLiteral("CASE 4 — SEVERAL drags into the same gap keep taking free numbers, in BOTH directions"));
    // Keeps the editor of the first sub-block so gapFillMarkChecks can run on its three drag-made
    // blocks after the block closes.
    EditorState* leftToRight = nullptr;
    {
        // 001 and 005 are placed, leaving 002…004 free. From the left, each drag still has 005 as
        // successor and takes the highest number below it not yet placed: 004, then 003, then 002.
        const Scene f5 = gapScene(10, {{1, 10, 12}, {5, 30, 32}});
        leftToRight = f5.editor;
        const qsizetype count = lineCount(*f5.editor);
        drag(*f5.editor, 14, 16);
        drag(*f5.editor, 18, 20);
        drag(*f5.editor, 22, 24);
        const QString at14 = displayOrNil(lineAt(*f5.editor, 14));
        const QString at18 = displayOrNil(lineAt(*f5.editor, 18));
        const QString at22 = displayOrNil(lineAt(*f5.editor, 22));
        check(at14 == QStringLiteral("004"), QStringLiteral("left→right, 1st drag: 004 (got ") + at14 + QLatin1Char(')'));
        check(at18 == QStringLiteral("003"),
              QStringLiteral("left→right, 2nd drag: the still-free 003, NOT a variant of the block just minted (got ")
                  + at18 + QLatin1Char(')'));
        check(at22 == QStringLiteral("002"), QStringLiteral("left→right, 3rd drag: the still-free 002 (got ") + at22 + QLatin1Char(')'));
        check(countUnchanged(*f5.editor, count),
              QStringLiteral("…and not one line was minted into the script — the gap was never exhausted"));
    }
    {
        // From the right, each new block becomes the next drag's successor. At 22 it is 005 giving
        // 004, at 18 it is 004 giving 003, and at 14 it is 003 giving 002. Both orders end with
        // the same numbers on the same spans.
        const Scene f5 = gapScene(10, {{1, 10, 12}, {5, 30, 32}});
        const qsizetype count = lineCount(*f5.editor);
        drag(*f5.editor, 22, 24);
        drag(*f5.editor, 18, 20);
        drag(*f5.editor, 14, 16);
        const QString at22 = displayOrNil(lineAt(*f5.editor, 22));
        const QString at18 = displayOrNil(lineAt(*f5.editor, 18));
        const QString at14 = displayOrNil(lineAt(*f5.editor, 14));
        check(at22 == QStringLiteral("004"), QStringLiteral("right→left, 1st drag: 004 (got ") + at22 + QLatin1Char(')'));
        check(at18 == QStringLiteral("003"), QStringLiteral("right→left, 2nd drag: 003 (got ") + at18 + QLatin1Char(')'));
        check(at14 == QStringLiteral("002"), QStringLiteral("right→left, 3rd drag: 002 (got ") + at14 + QLatin1Char(')'));
        check(countUnchanged(*f5.editor, count), QStringLiteral("…and no line was minted here either"));
    }
    {
        // Only 002 is free between 001 and 003. The second drag, at 18, still has 003 as successor
        // with 002 already placed at 14, so it repeats 002.
        const Scene f6 = gapScene(10, {{1, 10, 12}, {3, 30, 32}});
        const qsizetype count = lineCount(*f6.editor);
        drag(*f6.editor, 14, 16);
        drag(*f6.editor, 18, 20);
        const QString at14 = displayOrNil(lineAt(*f6.editor, 14));
        const QString at18 = displayOrNil(lineAt(*f6.editor, 18));
        check(at14 == QStringLiteral("002"), QStringLiteral("a one-line gap: the first drag takes 002 plain (got ") + at14 + QLatin1Char(')'));
        check(at18 == QStringLiteral("002"),
              QStringLiteral("the second drag into the now genuinely exhausted gap repeats 002 — \"die nächst niedrigere "
                             "Zahl als der nachfolgende Titel\" 003 (got ")
                  + at18 + QLatin1Char(')'));
        check(countUnchanged(*f6.editor, count), QStringLiteral("…and mints nothing (#608)"));
    }
    gapFillMarkChecks(*leftToRight);

    subHeader(QStringLiteral("REGRESSION #502/#463 — ⌘G still counts FORWARD in the very same gap"));
    {
        // The same geometry as the first drag case, but ⌘G counts forward from the predecessor 001
        // and must insert 002, not 009.
        const Scene f1 = gapScene(10, {{1, 2, 10}, {10, 60, 70}});
        commandG(*f1.editor, 30);
        const auto l = insertedBetween(*f1.editor, 10, 60);
        check(l && l->number == 2,
              QStringLiteral("⌘G in the identical geometry still inserts 002, not 009 — the shared rule was NOT flipped"));

        const Scene f5 = gapScene(10, {{1, 10, 12}, {5, 30, 32}});
        QStringList walk;
        // Three presses walk across the 002…004 gap. Each insertion becomes the predecessor of the
        // next press, so the run ascends.
        for (const double t : {14.0, 20.0, 25.0}) {
            commandG(*f5.editor, t);
            walk << displayOrNil(lineAt(*f5.editor, t));
        }
        assertEqual(joined(walk), QStringLiteral("002,003,004"),
                    QStringLiteral("⌘G pressed three times across the gap still walks FORWARD (#463/#502)"));
        check(scriptHas(*f5.editor, 10), QStringLiteral("…minting nothing into the script on the way"));

        // The playhead at 20 sits exactly on the right edge of the only block [10,20]. The press
        // must still insert behind it.
        const Scene f7 = gapScene(10, {{1, 10, 20}});
        commandG(*f7.editor, 20);
        check(f7.editor->keywords().size() == 2, QStringLiteral("⌘G at the right edge of the only block still inserts"));
        checkSecondBlock(*f7.editor, [](const auto& line) { return line && line->number == 2; },
                         QStringLiteral("…and it is 002 (#502)"));
    }

    subHeader(QStringLiteral("REGRESSION #518 — the script LIST still beats the number, on both paths"));
    {
        const auto is008Vb = [](const std::optional<DialogueKeyword>& line) {
            return line && line->displayNumber() == QStringLiteral("008Vb");
        };
        // 008Va is placed with no successor. The next line in script order is 008Vb, which must
        // win over the numerically next 009.
        const LabelledScene f8 = suffixScene({{QStringLiteral("008Va"), 10, 30}});
        commandG(*f8.editor, 30);
        checkSecondBlock(*f8.editor, is008Vb, QStringLiteral("⌘G after 008Va still yields 008Vb (#518)"));

        const LabelledScene f8b = suffixScene({{QStringLiteral("008Va"), 10, 30}});
        drag(*f8b.editor, 35, 45);
        checkSecondBlock(*f8b.editor, is008Vb, QStringLiteral("⌘+drag behind 008Va still yields 008Vb (#518)"));

        // With 010 placed as successor, the drag goes by the successor and takes 009, the line in
        // front of 010.
        const LabelledScene f9 = suffixScene({{QStringLiteral("008Va"), 10, 30}, {QStringLiteral("010"), 60, 70}});
        drag(*f9.editor, 35, 45);
        const auto between = insertedBetween(*f9.editor, 30, 60);
        check(between && between->displayNumber() == QStringLiteral("009"),
              QStringLiteral("drag between 008Va and 010 takes the line in front of the successor: 009 (got ")
                  + described(between) + QLatin1Char(')'));

        // The same geometry as the previous drag, but ⌘G goes by the predecessor 008Va and
        // continues to 008Vb.
        const LabelledScene f9b = suffixScene({{QStringLiteral("008Va"), 10, 30}, {QStringLiteral("010"), 60, 70}});
        commandG(*f9b.editor, 40);
        const auto pressed = insertedBetween(*f9b.editor, 30, 60);
        check(pressed && pressed->displayNumber() == QStringLiteral("008Vb"),
              QStringLiteral("⌘G in the identical geometry still continues the suffix run: 008Vb (got ")
                  + described(pressed) + QLatin1Char(')'));
    }
}

void runMagneticRippleTests()
{
    heading(QStringLiteral("--- #548: ⇧+Drag ripples the whole side of the timeline, one Undo takes it all back ---"));
    // The shared "(got " prefix for the title-lane labels, which build their own message around
    // titleSpans.
    const QString got = QStringLiteral(" (got ");

    subHeader(QStringLiteral("keyword lane, whole block dragged RIGHT"));
    {
        RippleFixture f = loadedRippleEditor();
        // Moving k2 by +3 shifts k2, k3 and k4 each by 3 s: [18,20]→[21,23], [25,40]→[28,43],
        // [44,46]→[47,49]. k1 in front stays at [10,15].
        performDrag(*f.editor, DragEngineKind::rippleMoveKeyword(f.k2), 3);
        checkLane(*f.editor, {{10, 15}, {21, 23}, {28, 43}, {47, 49}},
                  QStringLiteral("the dragged block and everything behind it moved +3 s, each keeping its own length (got "));
        check(titleSpans(*f.editor) == Lane{{5, 8}, {30, 33}},
              QStringLiteral("the Additional-Titles lane is untouched by a keyword ripple"));
        undo(*f.editor);
        checkLane(*f.editor, untouchedLane,
                  QStringLiteral("ONE ⌘Z takes the ENTIRE ripple back, not one block at a time (got "));
    }

    subHeader(QStringLiteral("keyword lane, whole block dragged LEFT"));
    {
        RippleFixture f = loadedRippleEditor();
        // Moving k3 by −4 gives [25,40]→[21,36] and [44,46]→[40,42]. k1 and k2 in front keep their
        // spans.
        performDrag(*f.editor, DragEngineKind::rippleMoveKeyword(f.k3), -4);
        checkLane(*f.editor, {{10, 15}, {18, 20}, {21, 36}, {40, 42}},
                  QStringLiteral("dragging left carries what FOLLOWS, and nothing in front of it (got "));
        undo(*f.editor);
        check(spans(*f.editor) == untouchedLane, QStringLiteral("one Undo restores all four"));
    }

    subHeader(QStringLiteral("keyword lane, TWO blocks selected, dragged LEFT — the reporter's reproduction"));
    {
        RippleFixture f = loadedRippleEditor();
        // k3 is grabbed with k2 and k3 selected, −2. The group starts at k2, so k2
        // [18,20]→[16,18], k3→[23,38] and k4→[42,44], while k1 stays.
        performDrag(*f.editor, DragEngineKind::rippleMoveKeyword(f.k3), -2, {f.k2, f.k3});
        checkLane(*f.editor, {{10, 15}, {16, 18}, {23, 38}, {42, 44}},
                  QStringLiteral("both selected blocks travel, the block in front stays put (got "));
        undo(*f.editor);
        check(spans(*f.editor) == untouchedLane, QStringLiteral("ONE ⌘Z takes the whole multi-selection ripple back"));
    }

    subHeader(QStringLiteral("…and a selection the grabbed block is not part of changes nothing"));
    {
        RippleFixture f = loadedRippleEditor();
        // The selection {k1} does not contain the grabbed k3, so the group is empty. The result
        // must match the single-block −4 drag above.
        performDrag(*f.editor, DragEngineKind::rippleMoveKeyword(f.k3), -4, {f.k1});
        checkLane(*f.editor, {{10, 15}, {18, 20}, {21, 36}, {40, 42}},
                  QStringLiteral("an unrelated selection does not steer the ripple (got "));
    }

    subHeader(QStringLiteral("keyword lane, right edge (ripple trim) across 3 neighbours"));
    {
        RippleFixture f = loadedRippleEditor();
        // Moving k1's end edge by +2 gives [10,15]→[10,17], and each later block shifts by 2 s
        // with its length kept.
        performDrag(*f.editor, DragEngineKind::rippleTrimKeywordEnd(f.k1), 2);
        checkLane(*f.editor, {{10, 17}, {20, 22}, {27, 42}, {46, 48}},
                  QStringLiteral("the edge grew by 2 s and all THREE blocks behind it moved 2 s, unchanged in length (got "));
        undo(*f.editor);
        check(spans(*f.editor) == untouchedLane, QStringLiteral("one Undo restores the edge AND all three"));
    }

    subHeader(QStringLiteral("keyword lane, left edge (ripple trim) leaves everything in front alone"));
    {
        RippleFixture f = loadedRippleEditor();
        // The start edge of the last block k4 is dragged by −2. The block keeps its start and
        // grows to [44,48], and the three blocks in front keep their spans.
        performDrag(*f.editor, DragEngineKind::rippleTrimKeywordStart(f.k4), -2);
        checkLane(*f.editor, {{10, 15}, {18, 20}, {25, 40}, {44, 48}},
                  QStringLiteral("the last block got its 2 s back at the tail end; the three blocks in front never moved (got "));
        undo(*f.editor);
        check(spans(*f.editor) == untouchedLane, QStringLiteral("one Undo restores everything"));
    }

    subHeader(QStringLiteral("…and on a block that HAS a tail, the tail is what travels"));
    {
        RippleFixture f = loadedRippleEditor();
        // The start edge of k2 is dragged by +1. k2 shrinks to [18,19], and k3 and k4 pull forward
        // 1 s to [24,39] and [43,45].
        performDrag(*f.editor, DragEngineKind::rippleTrimKeywordStart(f.k2), 1);
        checkLane(*f.editor, {{10, 15}, {18, 19}, {24, 39}, {43, 45}},
                  QStringLiteral("1 s off the head of [18, 20] shortens it and pulls all THREE blocks behind it forward (got "));
    }

    subHeader(QStringLiteral("the Additional-Titles lane ripples on its own, with its own single Undo"));
    {
        RippleFixture f = loadedRippleEditor();
        threeTitles(f);
        // Rippling T2 by +4 gives [12,14]→[16,18] and T3 [20,30]→[24,34]. T1 in front and the
        // whole keyword lane stay put.
        performDrag(*f.editor, DragEngineKind::rippleMoveZusatztitel(f.t2), 4);
        const Lane titles = titleSpans(*f.editor);
        check(titles == Lane{{5, 8}, {16, 18}, {24, 34}},
              QStringLiteral("a title carries the titles behind it") + got + spanText(titles) + QLatin1Char(')'));
        check(spans(*f.editor) == untouchedLane, QStringLiteral("…and the keyword lane is untouched by a title ripple"));
        undo(*f.editor);
        check(titleSpans(*f.editor) == Lane{{5, 8}, {12, 14}, {20, 30}}, QStringLiteral("one Undo restores all three titles"));
    }

    subHeader(QStringLiteral("Additional-Titles lane, TWO titles selected, dragged LEFT"));
    {
        RippleFixture f = loadedRippleEditor();
        threeTitles(f);
        // T3 is grabbed with T2 and T3 selected, −3. This gives [12,14]→[9,11] and
        // [20,30]→[17,27]. The keyword selection {k1} must not pull k1 into a title ripple.
        performDrag(*f.editor, DragEngineKind::rippleMoveZusatztitel(f.t3), -3, {f.k1}, {f.t2, f.t3});
        const Lane titles = titleSpans(*f.editor);
        check(titles == Lane{{5, 8}, {9, 11}, {17, 27}},
              QStringLiteral("both selected titles travel, the first title stays") + got + spanText(titles) + QLatin1Char(')'));
        check(spans(*f.editor) == untouchedLane,
              QStringLiteral("…and the keyword lane's own selection is not swept into a title ripple"));
    }

    subHeader(QStringLiteral("a ripple TRIM ignores the selection (it drags one edge, not a group)"));
    {
        RippleFixture f = loadedRippleEditor();
        // A trim on k2's end with {k1,k2} selected still moves only k2's edge to [18,22] and the
        // blocks behind it by 2 s. k1 stays at [10,15].
        performDrag(*f.editor, DragEngineKind::rippleTrimKeywordEnd(f.k2), 2, {f.k1, f.k2});
        checkLane(*f.editor, {{10, 15}, {18, 22}, {27, 42}, {46, 48}},
                  QStringLiteral("the selected block in front is not dragged along by a trim (got "));
    }

    subHeader(QStringLiteral("a ripple is not a delete: no block ever disappears, whatever the distance"));
    {
        RippleFixture f = loadedRippleEditor();
        // A +500 s move goes far past the clip end. The lane must still hold all four blocks, and
        // no block may end past the clip length within a 1e-9 tolerance.
        performDrag(*f.editor, DragEngineKind::rippleMoveKeyword(f.k1), 500);
        check(f.editor->keywords().size() == 4, QStringLiteral("a shove far past the clip end keeps all four blocks"));
        double lastEnd = 0;
        for (const EditorKeyword& block : f.editor->keywords())
            lastEnd = std::max(lastEnd, block.endSeconds);
        check(lastEnd <= f.editor->clipDuration() + 1e-9, QStringLiteral("…and none of them ends up outside the clip"));
    }

    subHeader(QStringLiteral("which gestures see the selection at all"));
    {
        // Fresh ids with no editor are enough, because selectionGroup is called directly with the
        // gesture kind and both selections.
        const QUuid k1 = QUuid::createUuid(), k2 = QUuid::createUuid();
        const QUuid t1 = QUuid::createUuid(), t2 = QUuid::createUuid();
        const QSet<QUuid> keywordSelection{k1, k2};
        const QSet<QUuid> titleSelection{t1, t2};
        // Every case below goes through this one call with the same two selections; only the
        // gesture kind changes.
        const auto group = [&](const DragEngineKind& kind) {
            return TimelineInteractionView::selectionGroup(kind, keywordSelection, titleSelection);
        };
        check(group(DragEngineKind::rippleMoveKeyword(k1)) == keywordSelection,
              QStringLiteral("a ripple move on a SELECTED keyword carries the keyword selection"));
        check(group(DragEngineKind::rippleMoveKeyword(QUuid::createUuid())).isEmpty(),
              QStringLiteral("a ripple move on an UNselected keyword carries nothing"));
        check(group(DragEngineKind::rippleTrimKeywordStart(k1)).isEmpty()
                  && group(DragEngineKind::rippleTrimKeywordEnd(k1)).isEmpty(),
              QStringLiteral("a ripple TRIM never carries a selection, not even on a selected block"));
        check(group(DragEngineKind::rippleMoveZusatztitel(t1)) == titleSelection,
              QStringLiteral("a title ripple carries the TITLE selection, not the keyword one"));
        check(group(DragEngineKind::moveKeyword(k1)) == keywordSelection,
              QStringLiteral("a PLAIN move on a selected keyword carries the keyword selection too (#612)"));
        check(group(DragEngineKind::moveKeyword(QUuid::createUuid())).isEmpty(),
              QStringLiteral("…but a plain move on an UNselected block still carries nothing"));
        check(group(DragEngineKind::moveZusatztitel(t1)) == titleSelection,
              QStringLiteral("a plain title move carries the TITLE selection, not the keyword one"));
        check(group(DragEngineKind::trimKeywordStart(k1)).isEmpty() && group(DragEngineKind::trimKeywordEnd(k1)).isEmpty(),
              QStringLiteral("a PLAIN trim never carries a selection either"));
    }
}

void runDragGapEdgeCaseTests()
{
    heading(QStringLiteral("--- #580 probe: gap-drag numbering on the shapes #552's own tests never reach ---"));

    subHeader(QStringLiteral("P1 — a gap at the very START of the clip, successor 005, NO predecessor"));
    {
        // There is no predecessor, and the successor 005 sits at [40,42]. The drag at 10 should
        // take 004, the line just in front of it.
        const Scene s = probeScene(10, {{5, 40, 42}});
        const qsizetype count = lineCount(*s.editor);
        drag(*s.editor, 10, 12);
        assertEqual(displayOrNil(lineAt(*s.editor, 10)), QStringLiteral("004"),
                    QStringLiteral("no predecessor at all, successor 005 → the line directly in front of it"));
        check(countUnchanged(*s.editor, count), QStringLiteral("…and nothing was minted into the script"));

        // The successor 002 leaves only 001 below it, and 001 is free, so it goes in plainly.
        const Scene s2 = probeScene(10, {{2, 40, 42}});
        const qsizetype count2 = lineCount(*s2.editor);
        drag(*s2.editor, 10, 12);
        assertEqual(displayOrNil(lineAt(*s2.editor, 10)), QStringLiteral("001"),
                    QStringLiteral("successor 002 with 001 still free → plain 001, NOT a variant"));
        check(countUnchanged(*s2.editor, count2), QStringLiteral("…and nothing minted"));
    }

    subHeader(QStringLiteral("P2 — repeated drags into a gap that has NO left-hand anchor at all"));
    {
        const Scene s = probeScene(10, {{5, 40, 42}});
        const qsizetype count = lineCount(*s.editor);
        // Each drag lies left of 005 and right of the earlier drags, so 005 stays the successor
        // throughout. The free numbers are taken downward, 004 then 003 then 002 then 001.
        for (const double a : {10.0, 14.0, 18.0, 22.0})
            drag(*s.editor, a, a + 2);
        QStringList found;
        for (const double a : {10.0, 14.0, 18.0, 22.0})
            found << displayOrNil(lineAt(*s.editor, a));
        assertEqual(joined(found), QStringLiteral("004,003,002,001"),
                    QStringLiteral("four drags into an anchorless gap keep taking free numbers, never a variant"));
        check(countUnchanged(*s.editor, count), QStringLiteral("…with the script untouched throughout"));
        // After four drags every line below 005 is placed. The fifth drag repeats 004, the one
        // directly below the successor, without writing to the script.
        drag(*s.editor, 26, 28);
        assertEqual(displayOrNil(lineAt(*s.editor, 26)), QStringLiteral("004"),
                    QStringLiteral("the fifth drag, with 001…004 all placed, repeats 004 — one below the successor 005 (#608)"));
        check(countUnchanged(*s.editor, count), QStringLiteral("…and the script is STILL untouched, even now (#608)"));
    }

    subHeader(QStringLiteral("P3 — the successor is itself a suffixed VARIANT: the reporter's #518 trap, seen from the other side"));
    {
        // Script order around five becomes 005 then 005V. The drag goes between 001 and 005V, so
        // the line one position in front of the successor is its base 005.
        const QHash<qint64, QStringList> v5{{5, {QStringLiteral("V")}}};
        const LabelledScene s = variantScene(v5, {{QStringLiteral("001"), 10, 12}, {QStringLiteral("005V"), 40, 42}}, probeCharacter);
        const qsizetype count = lineCount(*s.editor);
        drag(*s.editor, 20, 22);
        assertEqual(displayOrNil(lineAt(*s.editor, 20)), QStringLiteral("005"),
                    QStringLiteral("successor 005V → its own base 005 is what belongs in front of it"));
        check(countUnchanged(*s.editor, count), QStringLiteral("…no variant minted"));

        // The successor is 008Vb. One position in front of it in script order is 008Va, not the
        // base 008.
        const LabelledScene s2 = variantScene({{8, {QStringLiteral("Va"), QStringLiteral("Vb")}}},
                                              {{QStringLiteral("007"), 10, 12}, {QStringLiteral("008Vb"), 40, 42}}, probeCharacter);
        const qsizetype count2 = lineCount(*s2.editor);
        drag(*s2.editor, 20, 22);
        assertEqual(displayOrNil(lineAt(*s2.editor, 20)), QStringLiteral("008Va"),
                    QStringLiteral("successor 008Vb → 008Va, the line one POSITION in front of it (#518)"));
        check(countUnchanged(*s2.editor, count2), QStringLiteral("…still no mint"));

        // The same variant successor with no predecessor still gives its base 005.
        const LabelledScene s3 = variantScene(v5, {{QStringLiteral("005V"), 40, 42}}, probeCharacter);
        drag(*s3.editor, 10, 12);
        assertEqual(displayOrNil(lineAt(*s3.editor, 10)), QStringLiteral("005"),
                    QStringLiteral("no predecessor + variant successor → still the base directly in front of it"));
    }

    subHeader(QStringLiteral("P4 — per-scene numbering: a gap must never pull a line out of the NEXT scene"));
    {
        const QString eight = QStringLiteral("8");
        // The clip is slated to scene 8, with 8-1 at [10,12] and 8-5 at [40,42]. The gap at 20
        // must take scene 8's 004, even though scene 9 also has a 004.
        const LabelledScene s = twoSceneEditor(eight, {{eight, 1, 10, 12}, {eight, 5, 40, 42}});
        const qsizetype count = lineCount(*s.editor);
        drag(*s.editor, 20, 22);
        const auto l = lineAt(*s.editor, 20);
        assertEqual(displayOrNil(l), QStringLiteral("004"), QStringLiteral("a scene-8 gap yields scene 8's own 004"));
        assertEqual(sceneOrNil(l), eight, QStringLiteral("…and it really is scene 8's line, not scene 9's"));
        check(countUnchanged(*s.editor, count), QStringLiteral("…nothing minted"));

        const LabelledScene s2 = twoSceneEditor(
            eight, {{eight, 1, 10, 12}, {eight, 2, 40, 42}, {eight, 3, 44, 46}, {eight, 4, 48, 50}, {eight, 5, 52, 54}});
        const qsizetype count2 = lineCount(*s2.editor);
        drag(*s2.editor, 20, 22);
        const auto l2 = lineAt(*s2.editor, 20);
        assertEqual(displayOrNil(l2), QStringLiteral("001"),
                    QStringLiteral("a genuinely exhausted scene-8 gap repeats 001, the line in front of the successor 002 (#608)"));
        assertEqual(sceneOrNil(l2), eight, QStringLiteral("…scene 8's own line, never scene 9's (#513)"));
        check(countUnchanged(*s2.editor, count2), QStringLiteral("…and nothing minted"));
        // Starts false when there is no application state, so the loop below cannot pass with an
        // empty script.
        bool unsuffixed = s2.editor->appState() != nullptr;
        if (const AppState* app = s2.editor->appState()) {
            for (const DialogueKeyword& line : app->keywords())
                unsuffixed = unsuffixed && line.suffix.isEmpty();
        }
        check(unsuffixed, QStringLiteral("…no suffixed line anywhere in the script"));
    }

    subHeader(QStringLiteral("P5 — an OPEN right-hand side after a run of gap fills still counts forward"));
    {
        // The first drag fills the 002…004 gap with 004. The second lands past 005 with no
        // successor and counts forward to 006.
        const Scene s = probeScene(10, {{1, 10, 12}, {5, 40, 42}});
        const qsizetype count = lineCount(*s.editor);
        drag(*s.editor, 20, 22);
        drag(*s.editor, 50, 52);
        assertEqual(displayOrNil(lineAt(*s.editor, 20)), QStringLiteral("004"), QStringLiteral("precondition: the gap fill is 004"));
        assertEqual(displayOrNil(lineAt(*s.editor, 50)), QStringLiteral("006"),
                    QStringLiteral("a drag past the last block takes the next free line after it, not a variant"));
        check(countUnchanged(*s.editor, count), QStringLiteral("…and mints nothing"));
    }

    subHeader(QStringLiteral("P6 — the Additional-Titles lane never mints anything, whatever the geometry"));
    {
        const Scene s = probeScene(8, {{5, 40, 42}});
        // Only asks for a suggestion for a title span at 10…12 in front of 005; nothing is placed.
        const auto suggestion = TitleEditing::positionalZusatztitelSuggestion(*s.editor, 10, 12);
        check(suggestion && suggestion->displayNumber() == QStringLiteral("004"),
              QStringLiteral("Additional Title dragged in front of 005 leads with 004 (got ") + displayOrNil(suggestion)
                  + QLatin1Char(')'));

        const LabelledScene v = variantScene({{5, {QStringLiteral("V")}}},
                                             {{QStringLiteral("001"), 10, 12}, {QStringLiteral("005V"), 40, 42}}, probeCharacter);
        const auto variantSuggestion = TitleEditing::positionalZusatztitelSuggestion(*v.editor, 20, 22);
        check(variantSuggestion && variantSuggestion->displayNumber() == QStringLiteral("005"),
              QStringLiteral("…and with a variant successor it agrees with the keyword lane: 005"));

        // 001 and 002 are placed, so the 20…22 gap holds no free line. The suggestion must still
        // exist and be a plain script line.
        const Scene x = probeScene(8, {{1, 10, 12}, {2, 40, 42}});
        const qsizetype count = lineCount(*x.editor);
        const auto exhausted = TitleEditing::positionalZusatztitelSuggestion(*x.editor, 20, 22);
        check(exhausted.has_value(), QStringLiteral("an exhausted gap still SUGGESTS something on the title lane"));
        check(exhausted && exhausted->suffix.isEmpty(),
              QStringLiteral("…and it is an existing plain line, never a minted variant (got ") + displayOrNil(exhausted)
                  + QLatin1Char(')'));
        check(countUnchanged(*x.editor, count), QStringLiteral("…a mere SUGGESTION must not write to the script at all"));
        const QList<DialogueKeyword> picker = TitleEditing::zusatztitelDragKeywordSuggestions(*x.editor, QString(), 20, 22);
        // Both ids are wrapped as optionals, so an empty picker or a missing suggestion compares
        // as nullopt instead of indexing an empty list.
        const std::optional<QUuid> first = picker.isEmpty() ? std::nullopt : std::optional<QUuid>(picker.first().id);
        const std::optional<QUuid> suggested = exhausted ? std::optional<QUuid>(exhausted->id) : std::nullopt;
        check(first == suggested, QStringLiteral("…and the picker leads with exactly that suggestion"));
    }

    subHeader(QStringLiteral("P7 — characterisation: a DESELECTED script line is not a candidate"));
    {
        const Scene s = probeScene(10, {{1, 10, 12}, {5, 40, 42}});
        // Deselects 002, 003 and 004 one at a time. Each round reads the current script, clears
        // isSelected on the matching line and writes the whole list back. Without application
        // state the loop stops early.
        for (const qint64 n : {2, 3, 4}) {
            AppState* app = s.editor->appState();
            if (!app)
                break;
            QList<DialogueKeyword> lines = app->keywords();
            for (DialogueKeyword& l : lines) {
                if (l.id == s.ids.value(n)) {
                    l.isSelected = false;
                    break;
                }
            }
            app->setKeywords(lines);
        }
        drag(*s.editor, 20, 22);
        // With 002…004 out of the candidates, the 001…005 gap counts as exhausted, so the drag
        // repeats 001.
        assertEqual(displayOrNil(lineAt(*s.editor, 20)), QStringLiteral("001"),
                    QStringLiteral("with 002…004 deselected the gap really IS empty, so 001 — the last SELECTED line in "
                                   "front of 005 — is repeated"));
        const auto block = blockAt(*s.editor, 20);
        check((block ? std::optional<QUuid>(block->keywordId) : std::nullopt) == std::optional<QUuid>(s.ids.value(1)),
              QStringLiteral("…the script's own 001, not a deselected line dragged back in"));
    }
}

void runSplitGapNumberingTests()
{
    heading(QStringLiteral("--- #596: ⌘B keeps BOTH halves on the identical line ---"));

    subHeader(QStringLiteral("a free line exists — B does NOT take it (the #550 answer, reverted)"));
    {
        // [10,20] is split at 15 with 005 at [40,42]. The lane should hold [10,15], [15,20] and
        // [40,42].
        const Scene s = splitScene(10, {{1, 10, 20}, {5, 40, 42}}, 15);
        EditorState& e = *s.editor;
        split(e, QStringLiteral("the block under the playhead is split"));
        const QList<EditorKeyword> halves = byStart(e.keywords());
        check(halves.size() == 3,
              QStringLiteral("one block became two, next to the untouched 005 (got %1)").arg(halves.size()));
        const QStringList abLabels{QStringLiteral("block A keeps its original start"),
                                   QStringLiteral("block A ends exactly at the playhead"),
                                   QStringLiteral("block B starts exactly at the playhead"),
                                   QStringLiteral("block B keeps the original end — no gap, no overlap"),
                                   QStringLiteral("block A is still the SAME keyword")};
        // The span checks index halves[0] and halves[1], so with fewer than two blocks each label
        // is reported NOT RUN instead.
        if (halves.size() < 2) {
            for (const QString& label : abLabels)
                notRun(label + QStringLiteral(" (fewer than two blocks after the split)"));
        } else {
            assertClose(halves[0].startSeconds, 10, abLabels[0]);
            assertClose(halves[0].endSeconds, 15, abLabels[1]);
            assertClose(halves[1].startSeconds, 15, abLabels[2]);
            assertClose(halves[1].endSeconds, 20, abLabels[3]);
            const auto aLine = halves[0].keyword(e.appState());
            check((aLine ? std::optional<QUuid>(aLine->id) : std::nullopt) == std::optional<QUuid>(s.ids.value(1)),
                  abLabels[4]);
        }
        assertIdenticalHalves(e, 15, QStringLiteral("001"), 10, QStringLiteral("free-line geometry"));
        // No block, neither half nor the untouched 005, may point at 002. The free line stays for
        // the other gestures.
        bool twoFree = true;
        for (const EditorKeyword& block : e.keywords())
            twoFree = twoFree && block.keywordId != s.ids.value(2);
        check(twoFree, QStringLiteral("…002 was NOT handed to the tail and is still free for ⌘G/⌘+drag"));
        undo(e);
        const QList<EditorKeyword> after = byStart(e.keywords());
        // A single undo must bring the lane back to two blocks, with the first again ending at 20.
        check(after.size() == 2, QStringLiteral("a single Undo collapses the split back"));
        if (after.isEmpty())
            notRun(QStringLiteral("…with block A's original full span restored (no block after the Undo)"));
        else
            assertClose(after[0].endSeconds, 20, QStringLiteral("…with block A's original full span restored"));
        check(scriptHas(e, 10), QStringLiteral("…and the script still untouched"));
    }

    subHeader(QStringLiteral("repeated blades: three pieces of ONE line, not an ascending run"));
    {
        // [10,22] is cut at 14 and then at 18, inside the tail [14,22]. That leaves [10,14],
        // [14,18] and [18,22]. mid(0,3) keeps these three and drops 005 at 40.
        const Scene s = splitScene(10, {{1, 10, 22}, {5, 40, 42}}, 14);
        EditorState& e = *s.editor;
        split(e, QStringLiteral("first blade"));
        e.setPlayheadSeconds(18);
        split(e, QStringLiteral("second blade, inside the tail the first one made"));
        const QList<EditorKeyword> pieces = byStart(e.keywords()).mid(0, 3);
        QStringList shown;
        QSet<QUuid> lineIds;
        for (const EditorKeyword& block : pieces) {
            shown << displayOrNil(block.keyword(e.appState()));
            lineIds.insert(block.keywordId);
        }
        assertEqual(joined(shown), QStringLiteral("001,001,001"),
                    QStringLiteral("three pieces of 001 read 001,001,001 — chopping a block up never renumbers it"));
        check(lineIds.size() == 1, QStringLiteral("…all three are literally one keyword"));
        check(scriptHas(e, 10), QStringLiteral("…and not one line was minted"));
    }

    subHeader(QStringLiteral("#544's exhausted gap — the geometry that used to force the variant"));
    {
        // 001 and 002 are both placed, so no free line lies between them. The tail must still be
        // 001 itself.
        const Scene s = splitScene(10, {{1, 10, 20}, {2, 40, 42}}, 15);
        split(*s.editor, QStringLiteral("the split still happens"));
        assertIdenticalHalves(*s.editor, 15, QStringLiteral("001"), 10, QStringLiteral("exhausted gap"));
    }

    subHeader(QStringLiteral("script fully exhausted — still no variant"));
    {
        // A three-line script with every line placed; the last one, 003 at [10,20], is cut at 15.
        const Scene s = splitScene(3, {{1, 2, 4}, {2, 5, 7}, {3, 10, 20}}, 15);
        split(*s.editor, QStringLiteral("splitting the last line of an exhausted script still works"));
        assertIdenticalHalves(*s.editor, 15, QStringLiteral("003"), 3, QStringLiteral("exhausted script"));
    }

    subHeader(QStringLiteral("no successor at all"));
    {
        // 003 alone at [10,20], with no block behind it, cut at 15.
        const Scene s = splitScene(10, {{3, 10, 20}}, 15);
        split(*s.editor, QStringLiteral("a block with nothing behind it splits"));
        assertIdenticalHalves(*s.editor, 15, QStringLiteral("003"), 10, QStringLiteral("no successor"));
    }

    subHeader(QStringLiteral("a line free in script order but already placed elsewhere"));
    {
        // 002 is placed at [50,52], behind 005 at [40,42]. It is used but lies out of time order,
        // and the split must not pick it up.
        const Scene s = splitScene(10, {{1, 10, 20}, {2, 50, 52}, {5, 40, 42}}, 15);
        split(*s.editor, QStringLiteral("the split happens"));
        assertIdenticalHalves(*s.editor, 15, QStringLiteral("001"), 10, QStringLiteral("already-placed neighbour"));
    }

    subHeader(QStringLiteral("per-scene numbering (#513): the halves agree on the scene too"));
    {
        EditorState& e = makeSceneEditor(QStringLiteral("8"), longClipFrames);
        installUndoManager(e);
        QList<DialogueKeyword> lines;
        for (const QString& scene : {QStringLiteral("8"), QStringLiteral("9")}) {
            for (qint64 n = 1; n <= 5; ++n)
                lines.append(line(n, probeCharacter, {}, scene));
        }
        setScript(e, lines);
        e.setKeywords({EditorKeyword(lines.first(), 10, 20, ConfidenceLevel::high, false, false)});
        e.setPlayheadSeconds(15);
        split(e, QStringLiteral("a scene-8 block splits"));
        assertIdenticalHalves(e, 15, QStringLiteral("001"), 10, QStringLiteral("scene 8"));
        const QList<EditorKeyword> halves = byStart(e.keywords());
        const auto tailLine = halves.isEmpty() ? std::nullopt : halves.last().keyword(e.appState());
        assertEqual(sceneOrNil(tailLine), QStringLiteral("8"),
                    QStringLiteral("…and the tail really carries scene 8, not scene 9's line 1"));
    }

    subHeader(QStringLiteral("splitting a GAP FILL: both halves keep its provenance (F1)"));
    {
        // The playhead starts at 0, on no block, and is moved to 25 only after the drag has placed
        // the gap fill at [20,30].
        const Scene s = splitScene(10, {{1, 10, 12}, {5, 40, 42}}, 0);
        EditorState& e = *s.editor;
        drag(e, 20, 30);
        assertEqual(displayOrNil(lineAt(e, 20)), QStringLiteral("004"),
                    QStringLiteral("precondition: the dragged block is the 004 gap fill"));
        e.setPlayheadSeconds(25);
        split(e, QStringLiteral("the gap fill splits"));
        assertIdenticalHalves(e, 25, QStringLiteral("004"), 10, QStringLiteral("gap fill"));
        QList<EditorKeyword> pieces;
        for (const EditorKeyword& block : e.keywords()) {
            // The 0.1 s margin collects both pieces of [20,30] after the cut at 25, and leaves out
            // 001 at [10,12] and 005 at [40,42].
            if (block.startSeconds >= 19.9 && block.endSeconds <= 30.1)
                pieces.append(block);
        }
        check(pieces.size() == 2, QStringLiteral("precondition: two pieces of the gap fill (got %1)").arg(pieces.size()));
        bool allFilled = true;
        for (const EditorKeyword& block : pieces)
            allFilled = allFilled && block.filledGapFromSuccessor;
        check(allFilled, QStringLiteral("BOTH halves stay flagged as the gap fill they came from"));
    }

    heading(QStringLiteral("--- #596 regression guard: the gap machinery ⌘G and ⌘+drag share is untouched ---"));

    subHeader(QStringLiteral("⌘G still continues the script forward (#463/#502)"));
    {
        // The playhead at 20 sits on the right edge of 001 at [10,20]. ⌘G must insert the next
        // line forward, 002.
        const Scene s = splitScene(10, {{1, 10, 20}, {5, 40, 42}}, 20);
        KeywordPlacement::insertMissingKeywordAtPlayhead(*s.editor);
        // The 0.6 s tolerance lets blockAt find the inserted block when it starts right at the
        // edge at 20.
        const auto block = blockAt(*s.editor, 20, 0.6);
        assertEqual(displayOrNil(lineOf(*s.editor, block)), QStringLiteral("002"),
                    QStringLiteral("⌘G in the gap behind 001 still inserts 002"));
        check(blockIsLine(block, s, 2), QStringLiteral("…the script's own 002, not a new line wearing that number"));
        check(scriptHas(*s.editor, 10), QStringLiteral("…and mints nothing"));
    }

    subHeader(QStringLiteral("⌘+drag still counts back from the successor (#552)"));
    {
        // 002…004 are free between 001 and 005. The drag must take 004 and carry the gap-fill
        // flag.
        const Scene s = splitScene(10, {{1, 10, 12}, {5, 40, 42}}, 0);
        drag(*s.editor, 20, 30);
        const auto block = blockAt(*s.editor, 20);
        assertEqual(displayOrNil(lineOf(*s.editor, block)), QStringLiteral("004"),
                    QStringLiteral("⌘+drag into the 002…004 gap still takes 004, the latest before the successor"));
        check(blockIsLine(block, s, 4), QStringLiteral("…the script's own 004"));
        check(block && block->filledGapFromSuccessor, QStringLiteral("…still marked as a gap fill"));
        check(scriptHas(*s.editor, 10), QStringLiteral("…and mints nothing"));
    }

    subHeader(QStringLiteral("#544's repeat still fires for the gesture it belongs to (#608: plain, not a variant)"));
    {
        // A two-line script with both lines placed, so the gap between them is genuinely
        // exhausted. The drag repeats 001 without writing to the script.
        const Scene s = splitScene(2, {{1, 10, 12}, {2, 40, 42}}, 0);
        drag(*s.editor, 20, 30);
        const auto block = blockAt(*s.editor, 20);
        assertEqual(displayOrNil(lineOf(*s.editor, block)), QStringLiteral("001"),
                    QStringLiteral("a drag into a genuinely exhausted gap repeats 001, plain (#608)"));
        check(blockIsLine(block, s, 1), QStringLiteral("…the script's own 001"));
        check(scriptHas(*s.editor, 2), QStringLiteral("…and the script was not written to"));
    }

    subHeader(QStringLiteral("a split does not narrow the gap for the drag that follows it"));
    {
        // 001 is split at 15 first, and then a drag fills 25…32 in front of 005. The extra tail
        // [15,20] must not change the numbering, so the drag still gets 004.
        const Scene s = splitScene(10, {{1, 10, 20}, {5, 40, 42}}, 15);
        check(BlockEditing::splitBlockAtPlayhead(*s.editor), QStringLiteral("precondition: the split runs"));
        drag(*s.editor, 25, 32);
        const auto block = blockAt(*s.editor, 25);
        const QString shown = displayOrNil(lineOf(*s.editor, block));
        assertEqual(shown, QStringLiteral("004"),
                    QStringLiteral("the drag behind a freshly split 001 still gets 004 (got ") + shown + QLatin1Char(')'));
        check(blockIsLine(block, s, 4), QStringLiteral("…the script's own 004"));
        check(scriptHas(*s.editor, 10), QStringLiteral("…and nothing was minted by either gesture"));
    }
}

} // namespace MiniTimelineInteractionTests

// The clip-group dissolve self-check, part three: what the keyword export writes onto the
// browser clips of a synchronised, a dissolved and an uneven take; the uneven take's span rules;
// a drag and a keyboard trim as manual work; and a field session replayed end to end.
#include "editor/editing/ClipNavigation.h"
#include "editor/editing/KeyboardTrims.h"
#include "export/KeywordExporter.h"
#include "export/MulticamKeywordSync.h"
#include "selfchecks/editor/ClipGroupDissolveSupport.h"
#include "selfchecks/editor/ClipGroupDissolveTests.h"

#include <QSet>
#include <algorithm>

namespace ClipGroupDissolveTests::detail {

namespace {

const QString camA = QStringLiteral("13-1-2 Cam A");
const QString camB = QStringLiteral("13-1-2 Cam B");
const QString mc = QStringLiteral("13-1-2");
const QString unevenA = QStringLiteral("13-1-4 Cam A");
const QString unevenB = QStringLiteral("13-1-4 Cam B");
const QString unevenMC = QStringLiteral("13-1-4");

// Builds a script line marked selected. The default id argument is evaluated on every call, so
// each call without an explicit id gets a fresh uuid. The uneven-take sections pass k(n) instead,
// so that the lines match the blocks seeded for that take.
DialogueKeyword line(qint64 number, const QString& character, const QString& dialogue, const QUuid& id = QUuid::createUuid())
{
    DialogueKeyword l;
    l.id = id;
    l.number = number;
    l.character = character;
    l.dialogue = dialogue;
    l.isSelected = true;
    return l;
}

// Keys each line by its own id, so the exporter can resolve a block's keywordId back to its line's
// number, character and dialogue.
KeywordStore storeOf(const QList<DialogueKeyword>& lines)
{
    KeywordStore store;
    for (const DialogueKeyword& l : lines)
        store.insert(l.id, l);
    return store;
}

// Runs the direct event export against the app's current timeline edits at 24 fps. Handles are
// zero, so exported marker starts should equal the stored block starts, for example 6.5 s →
// ExactTime(156, 24). Action-cut output is off, so only keyword blocks and, when includeTitles is
// set, additional titles produce values.
KeywordExporter::ExportResult exportTake(const QString& sourceXML, const QList<EventClipInfo>& clips, const AppState& app,
                                         const KeywordStore& store, bool includeTitles)
{
    KeywordExporter::Options options;
    options.handleStartFrames = 0;
    options.handleEndFrames = 0;
    options.includeZusatztitel = includeTitles;
    options.includeActionCut = false;
    options.includeRejectedOutsideActionCut = false;
    return KeywordExporter::exportKeywordsFromEventDirect(sourceXML, clips, app.timelineEdits(), store, options, 24.0,
                                                          std::nullopt);
}

// Uses −1 for a missing clip, so a failure message can tell "clip not found" apart from "clip
// found with zero markers".
QString countOf(const std::optional<QStringList>& values) { return QString::number(values ? values->size() : -1); }

// Gives a printable placeholder, so a missing marker start still fills the %1 slot of a failure
// message.
QString timeText(const std::optional<ExactTime>& time) { return time ? time->toString() : QStringLiteral("nil"); }

// The −1.0 sentinel stands for a missing span. It is far from every expected position used here
// (6.5, 70, 84 and so on), so checkClose fails instead of passing by accident.
double startOr(const std::optional<std::pair<double, double>>& span) { return span ? span->first : -1.0; }
// Same sentinel, applied to the span's end.
double endOr(const std::optional<std::pair<double, double>>& span) { return span ? span->second : -1.0; }

// Returns an empty list when the clip has no stored entry, so callers can run all_of and none_of
// on it without first checking for the entry.
QList<EditorKeyword> storedBlocks(const AppState& app, const QString& clipName)
{
    const std::optional<ClipTimelineEdits> entry = stored(app, clipName);
    return entry ? entry->keywords : QList<EditorKeyword>();
}

// Keeps marker order, so two lists compare equal only when their order matches as well as their
// contents.
QStringList valuesOf(const QList<ExportedMarker>& markers)
{
    QStringList values;
    for (const ExportedMarker& m : markers)
        values << m.value;
    return values;
}

// Takes the start of the first marker in the list the reader returned; the field-session checks
// each expect exactly one marker per clip.
std::optional<ExactTime> firstStart(const QList<ExportedMarker>& markers)
{
    return markers.isEmpty() ? std::nullopt : std::optional<ExactTime>(markers.first().start);
}

} // namespace

// Each block builds its own Fixture, so edits and dissolve state from one scenario cannot leak
// into the next.
void runExportParityTests()
{
    {
        section(QStringLiteral("--- #588: after a sync, all three browser clips EXPORT the same keywords ---"));
        Fixture f = makeEditor();
        const DialogueKeyword line42 = line(42, QStringLiteral("SARAH"), QStringLiteral("Wo hast du meine Schlüssel hingelegt?"));
        f.app.setKeywords({line42});
        // Index 1 is Cam B, matching the order infoCamA, infoCamB, infoMC. The edits that follow
        // are made only on Cam B, and the checks expect sync to carry them to Cam A and the
        // multicam clip.
        f.editor.loadClip(1);
        f.editor.setKeywords({block(line42.id, 5.0, 7.0)});
        // Adds an additional-title block next to the keyword. With includeTitles true, each clip
        // is expected to export 2 values: the line and the title.
        f.editor.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("REACTION"), 9.0, 10.0)});
        // An exporter exception is reported through fail rather than escaping, so the remaining
        // sections of the run still execute.
        try {
            const KeywordExporter::ExportResult result = exportTake(
                threeClipSourceEventXML(), {infoCamA(), infoCamB(), infoMC()}, f.app, storeOf({line42}), true);
            const std::optional<QStringList> a = exportedValues(result.xml, camA);
            const std::optional<QStringList> b = exportedValues(result.xml, camB);
            const std::optional<QStringList> m = exportedValues(result.xml, mc);
            // Checked first because comparing the optionals a == b would also hold when both are
            // nullopt.
            check(b && b->size() == 2,
                  QStringLiteral("Cam B exports the keyword and the Additional Title [got %1]").arg(countOf(b)));
            check(a == b, QStringLiteral("Cam A exports EXACTLY the same marker texts — the ticket [got %1 vs %2]")
                              .arg(listText(a.value_or(QStringList())), listText(b.value_or(QStringList()))));
            check(m == b, QStringLiteral("…and so does the multicam clip [got %1]").arg(listText(m.value_or(QStringList()))));
            check(result.clipCount == 3, QStringLiteral("all three browser clips were patched"));
        } catch (const std::exception& error) {
            fail(QStringLiteral("exportKeywordsFromEventDirect threw: ") + QString::fromUtf8(error.what()));
        }
    }
    {
        section(QStringLiteral("--- #588: dissolved, the MC exports the union while the cameras stay apart ---"));
        Fixture f = makeEditor();
        const DialogueKeyword line1 = line(1, QStringLiteral("SARAH"), QStringLiteral("Erste Zeile"));
        const DialogueKeyword line2 = line(2, QStringLiteral("MIKE"), QStringLiteral("Zweite Zeile"));
        f.app.setKeywords({line1, line2});
        // The dissolve must come before the edits. Otherwise editing Cam A would sync line1 onto
        // Cam B, and each camera would no longer hold exactly one line.
        ClipNavigation::toggleClipGroupDissolved(f.editor, mc);
        f.editor.loadClip(0);
        f.editor.setKeywords({block(line1.id, 5.0, 6.0)});
        f.editor.loadClip(1);
        f.editor.setKeywords({block(line2.id, 8.0, 9.0)});
        try {
            const KeywordExporter::ExportResult result = exportTake(
                threeClipSourceEventXML(), {infoCamA(), infoCamB(), infoMC()}, f.app, storeOf({line1, line2}), false);
            const std::optional<QStringList> a = exportedValues(result.xml, camA);
            const std::optional<QStringList> b = exportedValues(result.xml, camB);
            const std::optional<QStringList> m = exportedValues(result.xml, mc);
            check(a && a->size() == 1, QStringLiteral("Cam A exports only its own line"));
            check(b && b->size() == 1, QStringLiteral("Cam B exports only its own line"));
            check(m && m->size() == 2,
                  QStringLiteral("the multicam exports both — \"wobei der MC die Keywords von beiden Clips erhält\" [got %1]")
                      .arg(countOf(m)));
        } catch (const std::exception& error) {
            fail(QStringLiteral("dissolved export threw: ") + QString::fromUtf8(error.what()));
        }
    }
}

// All sections share one fixture, so each section starts from the state the previous one left
// behind. The second section edits the stored result of the first.
void runUnevenSpanSyncTests()
{
    // Listed in start order, the order storedIDs returns, so the list equality checks both
    // membership and order.
    const QList<QUuid> all4 {k(1), k(2), k(3), k(4)};
    section(QStringLiteral("--- #588 × #587: an edit on the SHORT camera must not wipe the long camera's tail ---"));
    Fixture f = makeUnevenEditor();
    seedUnevenAutoMatch(f.app);
    f.editor.loadClip(0);
    check(storedIDs(f.app, unevenB) == all4, QStringLiteral("precondition: Cam B carries the whole take (#587)"));
    // Edits on Cam A at index 0. Cam B's clock runs 1 s ahead, so the user-corrected k1 at 5.5 s
    // is expected on Cam B at 6.5 s. The unedited k3 at 70 s lies past Cam A's end and must stay
    // put.
    f.editor.setKeywords({block(k(1), 5.5, 6.5, ConfidenceLevel::high, true), autoBlock(k(2), 50, 51)});
    check(storedIDs(f.app, unevenB) == all4,
          QStringLiteral("Cam B still carries all four — the two spoken after Cam A stopped are NOT lost [got %1]")
              .arg(storedIDs(f.app, unevenB).size()));
    checkClose(startOr(storedSpan(f.app, unevenB, k(1))), 6.5, QStringLiteral("…and the nudged line arrived re-timed (+1 s)"));
    checkClose(startOr(storedSpan(f.app, unevenB, k(3))), 70, QStringLiteral("…while the tail keeps its own position"));
    check(storedIDs(f.app, unevenMC) == all4,
          QStringLiteral("the multicam clip keeps the tail too [got %1]").arg(storedIDs(f.app, unevenMC).size()));
    checkClose(startOr(storedSpan(f.app, unevenMC, k(1))), 6.5, QStringLiteral("…with the nudged line re-timed"));

    section(QStringLiteral("--- #588 × #587: an edit on the LONG camera must not pile its tail onto the short camera's last "
                           "frame ---"));
    // A fresh id that is none of k(1)…k(4), used as a line that straddles Cam A's out point.
    const QUuid k5 = QUuid::createUuid();
    f.editor.loadClip(1);
    // Edits on Cam B. Mapped by −1 s onto Cam A: k1 lands at 5.5, k2 at 50, and k5 at 60.5–62.5.
    // Cam A ends at 1478/24 ≈ 61.58 s, so k5 is clamped, while k3 (69 s) and k4 (83 s) fall
    // outside Cam A entirely.
    f.editor.setKeywords({autoBlock(k(1), 6.5, 7.5), autoBlock(k(2), 51, 52), autoBlock(k5, 61.5, 63.5),
                          autoBlock(k(3), 70, 71), block(k(4), 84, 85, ConfidenceLevel::high, true)});
    const QList<EditorKeyword> onA = storedBlocks(f.app, unevenA);
    check(storedIDs(f.app, unevenA) == QList<QUuid> {k(1), k(2), k5},
          QStringLiteral("Cam A gets the lines that overlap ITS picture, and nothing spoken after it stopped [got %1]")
              .arg(onA.size()));
    check(std::none_of(onA.begin(), onA.end(), [](const EditorKeyword& b) { return b.keywordId == k(3) || b.keywordId == k(4); }),
          QStringLiteral("no one-frame stacks at Cam A's last frame for lines it never recorded"));
    checkClose(startOr(storedSpan(f.app, unevenA, k5)), 60.5, QStringLiteral("the straddling line starts where it starts…"));
    checkClose(endOr(storedSpan(f.app, unevenA, k5)), camADuration().toSeconds(),
               QStringLiteral("…and is clamped at Cam A's own out point"));
    // 0.5 s separates real spans from clamp remnants. The shortest legitimate block here is 1 s
    // (k1, k2), and k5 is 61.58 − 60.5 ≈ 1.08 s, while a one-frame remnant would be 1/24 s.
    check(std::all_of(onA.begin(), onA.end(), [](const EditorKeyword& b) { return b.endSeconds - b.startSeconds >= 0.5; }),
          QStringLiteral("every block on Cam A is a real span, not a clamp remnant"));
    check(storedIDs(f.app, unevenMC) == QList<QUuid> {k(1), k(2), k5, k(3), k(4)},
          QStringLiteral("the multicam clip, as long as Cam B, takes everything [got %1]").arg(storedIDs(f.app, unevenMC).size()));
    checkClose(startOr(storedSpan(f.app, unevenMC, k(4))), 84, QStringLiteral("…including the nudged tail line"));

    // A second fixture writes the stored edits directly, bypassing the editor. Cam A holds a
    // user-corrected block, while Cam B and the multicam clip hold only auto blocks. This state is
    // what the load below is expected to repair.
    section(QStringLiteral("--- #588 × #587: the legacy repair keeps the un-authored camera's tail as well ---"));
    Fixture g = makeUnevenEditor();
    store(g.app, unevenA, ClipTimelineEdits({handBlock(k(1), 5, 6)}, {}, {}, std::nullopt, std::nullopt, true));
    store(g.app, unevenB, ClipTimelineEdits({autoBlock(k(2), 51, 52), autoBlock(k(3), 70, 71), autoBlock(k(4), 85, 86)}));
    store(g.app, unevenMC, ClipTimelineEdits({autoBlock(k(2), 51, 52)}));
    // Loading Cam B is what triggers the repair. The expectation: k2 at 51–52 s (50–51 s on Cam A)
    // lies inside Cam A's span and is dropped, while k3 and k4, past Cam A's end, stay.
    g.editor.loadClip(1);
    check(storedIDs(g.app, unevenB) == QList<QUuid> {k(1), k(3), k(4)},
          QStringLiteral("Cam B: the authored line arrives, the auto line inside Cam A's span yields to Cam A, the tail "
                         "stays [got %1]")
              .arg(storedIDs(g.app, unevenB).size()));
    check(storedIDs(g.app, unevenMC) == QList<QUuid> {k(1)},
          QStringLiteral("the multicam clip: Cam A is authoritative over the span it covers [got %1]")
              .arg(storedIDs(g.app, unevenMC).size()));
    check(loadedIDs(g.editor) == QList<QUuid> {k(1), k(3), k(4)}, QStringLiteral("the open clip shows the repaired set at once"));
    // Snapshot taken after the repair. Loading every clip again and comparing against it shows the
    // repair settles after one pass.
    const TimelineEditsMap copy = g.app.timelineEdits();
    g.editor.loadClip(0);
    g.editor.loadClip(2);
    g.editor.loadClip(1);
    check(g.app.timelineEdits() == copy, QStringLiteral("further loads change nothing"));
}

void runUnevenExportTests()
{
    section(QStringLiteral("--- #588 × #587: what the uneven take EXPORTS after an edit on the short camera ---"));
    Fixture f = makeUnevenEditor();
    QList<DialogueKeyword> lines;
    // Line numbers 1–4 carry the ids k(1)…k(4), so the seeded auto-match blocks resolve to these
    // lines at export.
    for (int i = 0; i < 4; ++i)
        lines << line(i + 1, QStringLiteral("SARAH"), QStringLiteral("Zeile %1").arg(i + 1), k(i + 1));
    f.app.setKeywords(lines);
    seedUnevenAutoMatch(f.app);
    f.editor.loadClip(0);
    f.editor.setKeywords({block(k(1), 5.5, 6.5, ConfidenceLevel::high, true), autoBlock(k(2), 50, 51)});
    // Declared outside the try so the checks below can read it. On a throw, the function returns
    // after fail, so no check runs on a default-constructed result.
    KeywordExporter::ExportResult result;
    try {
        result = exportTake(unevenSourceEventXML(), {infoUnevenA(), infoUnevenB(), infoUnevenMC()}, f.app, storeOf(lines),
                            false);
    } catch (const std::exception& error) {
        fail(QStringLiteral("uneven export threw: ") + QString::fromUtf8(error.what()));
        return;
    }
    const QList<ExportedMarker> ma = exportedMarkers(result.xml, unevenA).value_or(QList<ExportedMarker>());
    const QList<ExportedMarker> mb = exportedMarkers(result.xml, unevenB).value_or(QList<ExportedMarker>());
    const QList<ExportedMarker> mm = exportedMarkers(result.xml, unevenMC).value_or(QList<ExportedMarker>());
    check(mb.size() == 4, QStringLiteral("Cam B exports all four lines — #587 stays fixed [got %1]").arg(mb.size()));
    check(mm.size() == 4, QStringLiteral("the multicam clip exports all four [got %1]").arg(mm.size()));
    check(ma.size() == 2, QStringLiteral("Cam A exports the two lines it recorded [got %1]").arg(ma.size()));
    const QStringList aValues = valuesOf(ma);
    const QStringList bValues = valuesOf(mb);
    // Removes Cam B's values from Cam A's; an empty remainder means every Cam A value also appears
    // on Cam B. Converting to sets ignores order and duplicates.
    check(QSet<QString>(aValues.begin(), aValues.end()).subtract(QSet<QString>(bValues.begin(), bValues.end())).isEmpty(),
          QStringLiteral("Cam A's markers are a subset of Cam B's — identical where both rolled"));
    // Finds a Cam B marker by the prefix of its value. The lookups below expect the line number to
    // appear zero-padded at the start of the marker text.
    const auto startOfLine = [&](const QString& prefix) -> std::optional<ExactTime> {
        const auto it = std::find_if(mb.begin(), mb.end(), [&](const ExportedMarker& m) { return m.value.startsWith(prefix); });
        return it == mb.end() ? std::nullopt : std::optional<ExactTime>(it->start);
    };
    const std::optional<ExactTime> nudged = startOfLine(QStringLiteral("001"));
    // 156/24 = 6.5 s, which is 5.5 s on Cam A plus the 1 s offset.
    check(nudged && *nudged == ExactTime(156, 24),
          QStringLiteral("the nudged line lands on Cam B at 6.5 s — re-timed, not copied [got %1]").arg(timeText(nudged)));
    const std::optional<ExactTime> tail = startOfLine(QStringLiteral("003"));
    // 1680/24 = 70 s, the seeded tail position.
    check(tail && *tail == ExactTime(1680, 24), QStringLiteral("Cam B's tail line is still where the matcher put it (70 s)"));
    // 1478/24 − 1/24 = 1477/24 ≈ 61.54 s. Every Cam A marker must start strictly before this last
    // frame.
    const ExactTime lastFrame = camADuration() - ExactTime(1, 24);
    check(std::all_of(ma.begin(), ma.end(), [&](const ExportedMarker& m) { return m.start < lastFrame; }),
          QStringLiteral("nothing is stacked on Cam A's last frame"));
}

void runManualWorkRecognitionTests()
{
    {
        section(QStringLiteral("--- #588: a DRAGGED block counts as manual work — exactly what Jana did ---"));
        Fixture f = makeEditor();
        const QUuid kw = QUuid::createUuid();
        // Stored as an auto block so that the drag below is the only source of a user correction.
        store(f.app, camB, ClipTimelineEdits({autoBlock(kw, 5.0, 7.0)}));
        f.editor.loadClip(1);
        // Guards the call to first(), which must not run on an empty list.
        if (f.editor.keywords().isEmpty()) {
            fail(QStringLiteral("the loaded Cam B shows no keyword block to drag"));
        } else {
            // Moves the block +1 s, from 5–7 s to 6–8 s; the check on the next line reads back the
            // new start of 6.
            performDrag(f.editor, DragEngineKind::moveKeyword(f.editor.keywords().first().id), 1.0);
            checkClose(startOr(storedSpan(f.app, camB, kw)), 6.0, QStringLiteral("precondition: the drag moved the block by 1 s"));
            const QList<EditorKeyword> blocks = storedBlocks(f.app, camB);
            check(!blocks.isEmpty() && blocks.first().isUserCorrected, QStringLiteral("the moved block is marked user-corrected"));
            check(MulticamKeywordSync::carriesManualWork(stored(f.app, camB)),
                  QStringLiteral("…so the angle is recognised as carrying manual work"));
        }
    }
    {
        section(QStringLiteral("--- #588: a TRIMMED edge counts too (keyboard trim, ⌥]) ---"));
        Fixture f = makeEditor();
        const QUuid ka = QUuid::createUuid();
        const QUuid kb = QUuid::createUuid();
        store(f.app, camB, ClipTimelineEdits({autoBlock(ka, 5.0, 7.0), autoBlock(kb, 12.0, 13.0)}));
        f.editor.loadClip(1);
        if (f.editor.keywords().isEmpty()) {
            fail(QStringLiteral("the loaded Cam B shows no keyword block to select"));
        } else {
            // The trim acts on the selection, so only ka is selected. kb, at 12–13 s, is left out
            // on purpose to serve as a control.
            f.editor.setSelectedKeywordIds({f.editor.keywords().first().id});
            f.editor.setPlayheadSeconds(8.0);
            // Moves the selected block's end to the playhead: ka goes from 5–7 s to 5–8 s.
            KeyboardTrims::trimEndToPlayhead(f.editor);
            checkClose(endOr(storedSpan(f.app, camB, ka)), 8.0, QStringLiteral("precondition: the trim moved the end to 8 s"));
            const QList<EditorKeyword> blocks = storedBlocks(f.app, camB);
            // Returns a copy of the stored block for an id, or nullopt if absent. That lets the
            // check tell "missing" apart from "present but not flagged".
            const auto of = [&](const QUuid& id) {
                const auto it = std::find_if(blocks.begin(), blocks.end(), [&](const EditorKeyword& b) { return b.keywordId == id; });
                return it == blocks.end() ? std::nullopt : std::optional<EditorKeyword>(*it);
            };
            check(of(ka) && of(ka)->isUserCorrected, QStringLiteral("the trimmed block is marked user-corrected"));
            check(of(kb) && !of(kb)->isUserCorrected,
                  QStringLiteral("a block the gesture did not touch is NOT marked — the flag records what the user changed"));
            check(MulticamKeywordSync::carriesManualWork(stored(f.app, camB)), QStringLiteral("…and the angle counts as authored"));
        }
    }
}

// Both fixtures' clips share Cam B's clock as the reference. Cam A is expected at +2 s and the
// multicam clip at +1 s, as the checks below spell out.
void runFieldSessionReproTests()
{
    section(QStringLiteral("--- #588: Jana's own session, end to end — Cam B dragged before the sync existed, opened after "
                           "the update ---"));
    Fixture f = makeEditor();
    const DialogueKeyword line7 = line(7, QStringLiteral("SARAH"), QStringLiteral("Du bist zu spät."));
    const QUuid l7 = line7.id;
    f.app.setKeywords({line7});
    const QUuid ka = QUuid::createUuid();
    const QUuid km = QUuid::createUuid();
    // Cam A and the multicam clip start with blocks under unrelated ids, so any arrival of l7
    // there must come from sync.
    store(f.app, camA, ClipTimelineEdits({autoBlock(ka, 3, 4)}));
    store(f.app, camB, ClipTimelineEdits({autoBlock(l7, 5, 7)}));
    store(f.app, mc, ClipTimelineEdits({autoBlock(km, 3, 4)}));
    // Saved so the grouping can be restored. Emptying eventGroups lets the drag and the load below
    // run with no group, which the checks expect to leave Cam A and the multicam clip untouched.
    const QList<EventClipGroup> groups = f.editor.eventGroups;
    f.editor.eventGroups = {};
    f.editor.loadClip(1);
    if (f.editor.keywords().isEmpty())
        fail(QStringLiteral("the loaded Cam B shows no keyword block to drag"));
    else
        performDrag(f.editor, DragEngineKind::moveKeyword(f.editor.keywords().first().id), 1.0);
    // Loads the multicam clip while groups are still empty; the precondition checks then confirm
    // that nothing was propagated.
    f.editor.loadClip(2);
    check(storedIDs(f.app, camA) == QList<QUuid> {ka} && storedIDs(f.app, mc) == QList<QUuid> {km},
          QStringLiteral("precondition (the old build): MC and Cam A still carry the auto-match — the ticket"));
    checkClose(startOr(storedSpan(f.app, camB, l7)), 6.0, QStringLiteral("precondition: Cam B carries the dragged block"));

    // Restoring the groups before loading Cam A is what lets that load carry Cam B's
    // user-corrected block onto the other angles.
    f.editor.eventGroups = groups;
    f.editor.loadClip(0);
    check(storedIDs(f.app, camA) == QList<QUuid> {l7},
          QStringLiteral("opened after the update, Cam A shows Jana's adjustment [got %1]").arg(idListText(storedIDs(f.app, camA))));
    check(storedIDs(f.app, mc) == QList<QUuid> {l7}, QStringLiteral("…and so does the multicam clip"));
    // Cam B's 6 s plus Cam A's 2 s offset gives 8 s.
    checkClose(startOr(storedSpan(f.app, camA, l7)), 8.0, QStringLiteral("re-timed onto Cam A's zero (+2 s)"));
    // Cam B's 6 s plus the multicam clip's 1 s offset gives 7 s.
    checkClose(startOr(storedSpan(f.app, mc, l7)), 7.0, QStringLiteral("re-timed onto the mc's zero (+1 s)"));
    check(loadedIDs(f.editor) == QList<QUuid> {l7}, QStringLiteral("the open clip shows it immediately"));

    KeywordExporter::ExportResult result;
    try {
        result = exportTake(threeClipSourceEventXML(), {infoCamA(), infoCamB(), infoMC()}, f.app, storeOf({line7}), false);
    } catch (const std::exception& error) {
        fail(QStringLiteral("the replayed session's export threw: ") + QString::fromUtf8(error.what()));
        return;
    }
    const QList<ExportedMarker> ma = exportedMarkers(result.xml, camA).value_or(QList<ExportedMarker>());
    const QList<ExportedMarker> mb = exportedMarkers(result.xml, camB).value_or(QList<ExportedMarker>());
    const QList<ExportedMarker> mm = exportedMarkers(result.xml, mc).value_or(QList<ExportedMarker>());
    // The values must match across all three clips, and the size check rules out three equally
    // empty lists.
    check(valuesOf(ma) == valuesOf(mb) && valuesOf(mb) == valuesOf(mm) && ma.size() == 1,
          QStringLiteral("all three browser clips export the one adjusted marker"));
    const std::optional<ExactTime> b = firstStart(mb);
    const std::optional<ExactTime> a = firstStart(ma);
    const std::optional<ExactTime> m = firstStart(mm);
    // Exact frames at 24 fps: 144/24 = 6 s on Cam B, 192/24 = 8 s on Cam A, 168/24 = 7 s on the
    // multicam clip.
    check(b && *b == ExactTime(144, 24) && a && *a == ExactTime(192, 24) && m && *m == ExactTime(168, 24),
          QStringLiteral("each at its own clip-relative position: B 6 s, A 8 s, MC 7 s [got %1 / %2 / %3]")
              .arg(timeText(b), timeText(a), timeText(m)));
}

}

// The clip-group dissolve self-check, part two: an edit on one member of a combined take reaches
// the other members on their own time; dissolved, the cameras are independent and the multicam
// clip collects both; a take that diverged earlier is repaired once; a member without sync
// geometry is skipped and reported.
#include "editor/editing/ClipNavigation.h"
#include "export/MulticamKeywordSync.h"
#include "selfchecks/editor/ClipGroupDissolveSupport.h"

#include <QSet>
#include <algorithm>

namespace ClipGroupDissolveTests::detail {

namespace {

// Drives the editor fixture from makeEditor through edits on one member of the 13-1-2 take, then
// reads back what the application store holds for every member. Each run function builds its own
// fixture and loads a clip by index: 0 is Cam A, 1 is Cam B, 2 is the multicam clip and 3 is the
// single-camera take 13-2-1. It then compares stored IDs and start times against values worked
// from the fixture's sound-in points: Cam A 0 s, Cam B 2 s, multicam 1 s. Dissolving goes through
// ClipNavigation, the repair is observed through loadClip alone, and the last function calls
// MulticamKeywordSync::propagate directly on a hand-built map.
const QString camA = QStringLiteral("13-1-2 Cam A");
const QString camB = QStringLiteral("13-1-2 Cam B");
const QString mc = QStringLiteral("13-1-2");

// Both helpers return −1 for an empty list. No expected time here is negative, so a missing entry
// fails the comparison instead of reading an element that does not exist.
double firstOr(const QList<double>& values) { return values.isEmpty() ? -1.0 : values.first(); }
double lastOr(const QList<double>& values) { return values.isEmpty() ? -1.0 : values.last(); }

// Compares membership only and ignores the start-time order that storedIDs returns. Duplicates
// collapse in a set, so the separate size check in the dissolved test is what catches a block
// listed twice.
QSet<QUuid> idSet(const QList<QUuid>& ids) { return QSet<QUuid>(ids.begin(), ids.end()); }

} // namespace

void runCrossAngleSyncTests()
{
    section(QStringLiteral("--- #588: an edit on ANY member of a combined take reaches the other two ---"));
    // makeEditor has already loaded clip 0, so the first loadClip(1) switches to Cam B before the
    // edit.
    Fixture f = makeEditor();
    EditorState& ed = f.editor;
    const QUuid id1 = QUuid::createUuid();
    ed.loadClip(1);
    // A block at 5–7 s on Cam B maps to sound time 5 + 2 = 7 s. That is 7 − 0 = 7 s on Cam A and 7
    // − 1 = 6 s on the multicam clip, which are the values the checks below expect.
    ed.setKeywords({block(id1, 5.0, 7.0)});
    check(storedIDs(f.app, camB) == QList<QUuid> {id1}, QStringLiteral("precondition: Cam B holds the adjustment"));
    check(storedIDs(f.app, camA) == QList<QUuid> {id1},
          QStringLiteral("…and so does Cam A — the ticket [got %1 keyword(s)]").arg(storedIDs(f.app, camA).size()));
    check(storedIDs(f.app, mc) == QList<QUuid> {id1}, QStringLiteral("…and so does the multicam clip"));
    checkClose(firstOr(storedStarts(f.app, camA)), 7.0,
               QStringLiteral("Cam A's copy is re-timed onto ITS own zero (+2 s), not copied verbatim"));
    checkClose(firstOr(storedStarts(f.app, mc)), 6.0, QStringLiteral("the multicam's copy is re-timed by +1 s"));
    // The end moves by the same +2 s: 7 s on Cam B becomes 9 s on Cam A, so the block stays 2 s
    // long.
    const std::optional<ClipTimelineEdits> camAEntry = stored(f.app, camA);
    checkClose(camAEntry && !camAEntry->keywords.isEmpty() ? camAEntry->keywords.first().endSeconds : -1.0, 9.0,
               QStringLiteral("the block's END travels with it — its length is preserved"));

    section(QStringLiteral("--- #588: the same holds in the other two directions ---"));
    const QUuid id2 = QUuid::createUuid();
    ed.loadClip(0);
    // From Cam A, 8 s is sound time 8 s, giving 8 − 2 = 6 s on Cam B and 8 − 1 = 7 s on the
    // multicam. The single-element expectation means id1 was replaced, not kept beside id2.
    ed.setKeywords({block(id2, 8.0, 9.0)});
    check(storedIDs(f.app, camB) == QList<QUuid> {id2} && storedIDs(f.app, mc) == QList<QUuid> {id2},
          QStringLiteral("an edit on Cam A replaces what the other two carry"));
    checkClose(firstOr(storedStarts(f.app, camB)), 6.0, QStringLiteral("Cam A 8 s → Cam B 6 s"));
    checkClose(firstOr(storedStarts(f.app, mc)), 7.0, QStringLiteral("Cam A 8 s → mc 7 s"));
    const QUuid id3 = QUuid::createUuid();
    ed.loadClip(2);
    // From the multicam row, 4 s + 1 = 5 s of sound, so Cam A gets 5 s and Cam B gets 5 − 2 = 3 s.
    ed.setKeywords({block(id3, 4.0, 5.0)});
    check(storedIDs(f.app, camA) == QList<QUuid> {id3} && storedIDs(f.app, camB) == QList<QUuid> {id3},
          QStringLiteral("editing the multicam row updates both cameras — „egal welchen der drei ich bearbeite, die "
                         "anderen sollen es übernehmen“"));
    checkClose(firstOr(storedStarts(f.app, camA)), 5.0, QStringLiteral("mc 4 s → Cam A 5 s"));
    checkClose(firstOr(storedStarts(f.app, camB)), 3.0, QStringLiteral("mc 4 s → Cam B 3 s"));

    section(QStringLiteral("--- #588: a take with nothing to sync is untouched ---"));
    // Clip 3 belongs to group 13-2-1, which has one camera and no multicam clip, so there is no
    // other member to write to.
    ed.loadClip(3);
    const QUuid id4 = QUuid::createUuid();
    ed.setKeywords({block(id4, 1.0, 2.0)});
    check(storedIDs(f.app, QStringLiteral("13-2-1 Cam A")) == QList<QUuid> {id4},
          QStringLiteral("a single-camera take still stores its own edit"));
    const QStringList keys = f.app.timelineEdits().keys();
    // Counts every stored key with the take's prefix. Anything beyond its own entry would mean the
    // sync created an entry for a member that does not exist.
    check(std::count_if(keys.begin(), keys.end(), [](const QString& key) { return key.startsWith(QStringLiteral("13-2-1")); })
              == 1,
          QStringLiteral("…and creates no entries anywhere else"));
}

void runFullPayloadSyncTests()
{
    section(QStringLiteral("--- #588: everything that becomes an exported marker travels, not just keywords ---"));
    Fixture f = makeEditor();
    EditorState& ed = f.editor;
    const QUuid line = QUuid::createUuid();
    ed.loadClip(1);
    ed.setKeywords({block(line, 5.0, 7.0)});
    // Every payload kind is set on Cam B so each can be checked for the same +2 s shift on Cam A:
    // title 9 → 11 s, discard range 12 → 14 s, cut in 4 → 6 s, cut out 15 → 17 s.
    ed.setZusatztitel({EditorState::ZusatztitelBlock(QStringLiteral("REACTION"), 9.0, 10.0)});
    ed.setCrewTalkRanges({TimeRange {12.0, 13.0}});
    ed.setTriggerStart(4.0);
    ed.setTriggerEnd(15.0);
    // Marks the clip edited and requests a sync only after all five setters, so the checks below
    // expect one Cam A entry carrying every payload kind. The store is read immediately after this
    // call.
    ed.clipHasBeenEdited = true;
    ed.scheduleSync();

    const std::optional<ClipTimelineEdits> a = stored(f.app, camA);
    QStringList labels;
    // labels stays empty when Cam A has no entry, and the label comparison then fails.
    if (a)
        for (const ZusatztitelBlockData& t : a->zusatztitel)
            labels << t.label;
    check(a && labels == QStringList {QStringLiteral("REACTION")}, QStringLiteral("the Additional Title reached Cam A"));
    checkClose(a && !a->zusatztitel.isEmpty() ? a->zusatztitel.first().startSeconds : -1.0, 11.0,
               QStringLiteral("…re-timed by +2 s like everything else"));
    check(a && a->crewTalk.size() == 1, QStringLiteral("the Discard range reached Cam A"));
    checkClose(a && !a->crewTalk.isEmpty() ? a->crewTalk.first().start : -1.0, 14.0, QStringLiteral("…re-timed too"));
    checkClose(a && a->triggerStart ? *a->triggerStart : -1.0, 6.0, QStringLiteral("the Action Cut In reached Cam A, re-timed"));
    checkClose(a && a->triggerEnd ? *a->triggerEnd : -1.0, 17.0, QStringLiteral("the Action Cut Out reached Cam A, re-timed"));
    check(a && a->isUserEdited(), QStringLiteral("a propagated entry is the user's work, so it is marked as such"));

    // The multicam copy is checked for the title and the cut in only, each shifted by +1 s: 9 → 10
    // s and 4 → 5 s.
    const std::optional<ClipTimelineEdits> m = stored(f.app, mc);
    checkClose(m && !m->zusatztitel.isEmpty() ? m->zusatztitel.first().startSeconds : -1.0, 10.0,
               QStringLiteral("the multicam got the title at +1 s"));
    checkClose(m && m->triggerStart ? *m->triggerStart : -1.0, 5.0, QStringLiteral("…and the Action Cut In at +1 s"));
}

void runDissolvedIndependenceTests()
{
    section(QStringLiteral("--- #588 × #579: dissolved, the two cameras are independent and the MC takes both ---"));
    Fixture f = makeEditor();
    EditorState& ed = f.editor;
    // kShared is set while the take is combined, so before dissolving all three members carry it.
    const QUuid kShared = QUuid::createUuid();
    ed.loadClip(0);
    ed.setKeywords({block(kShared, 6.0, 7.0)});
    check(storedIDs(f.app, camB) == QList<QUuid> {kShared}, QStringLiteral("precondition: the take is in sync before dissolving"));

    // After this toggle an edit on one camera is expected to leave the other alone, while the
    // multicam entry collects from both.
    ClipNavigation::toggleClipGroupDissolved(ed, mc);
    const QUuid kA = QUuid::createUuid();
    ed.loadClip(0);
    // Cam A keeps kShared at 6 s and adds kA at 10–11 s. Cam B should still hold only kShared. The
    // multicam should get kShared once and kA at 10 − 1 = 9 s, the later of its two starts, which
    // lastOr reads.
    ed.setKeywords({block(kShared, 6.0, 7.0), block(kA, 10.0, 11.0)});
    check(storedIDs(f.app, camB) == QList<QUuid> {kShared},
          QStringLiteral("dissolved, Cam B keeps its own set — „können Cam A und Cam B unterschiedliche Keywords haben?“"));
    check(idSet(storedIDs(f.app, mc)) == QSet<QUuid> {kShared, kA},
          QStringLiteral("…while the MC carries both angles' keywords [got %1]").arg(storedIDs(f.app, mc).size()));
    check(storedIDs(f.app, mc).size() == 2,
          QStringLiteral("the block both cameras still agree on appears ONCE on the MC, not twice"));
    checkClose(lastOr(storedStarts(f.app, mc)), 9.0,
               QStringLiteral("Cam A's exclusive block reaches the MC at its own zero (−1 s)"));

    const QUuid kB = QUuid::createUuid();
    ed.loadClip(1);
    // On Cam B, kShared sits at 4 s, the same sound time (4 + 2 = 6 s) as Cam A's 6 s, so the two
    // copies agree. kB at 14 s adds a third ID to the multicam union while Cam A keeps its two.
    ed.setKeywords({block(kShared, 4.0, 5.0), block(kB, 14.0, 15.0)});
    check(idSet(storedIDs(f.app, camA)) == QSet<QUuid> {kShared, kA},
          QStringLiteral("editing Cam B while dissolved does NOT touch Cam A"));
    check(idSet(storedIDs(f.app, mc)) == QSet<QUuid> {kShared, kA, kB},
          QStringLiteral("the MC is the union of both angles [got %1 keyword(s)]").arg(storedIDs(f.app, mc).size()));

    section(QStringLiteral("--- #588: while dissolved, the MC is a sink, never a source ---"));
    // These snapshots of both cameras are taken before the multicam edit. They are reused after
    // recombining to show that neither the edit nor the toggle touched them.
    const QSet<QUuid> setA = idSet(storedIDs(f.app, camA));
    const QSet<QUuid> setB = idSet(storedIDs(f.app, camB));
    ed.loadClip(2);
    // Clip 2 is the multicam row. The new ID is not kept because only the cameras' unchanged sets
    // are checked.
    ed.setKeywords({block(QUuid::createUuid(), 2.0, 3.0)});
    check(idSet(storedIDs(f.app, camA)) == setA, QStringLiteral("Cam A is unaffected by an edit on the dissolved MC row"));
    check(idSet(storedIDs(f.app, camB)) == setB, QStringLiteral("so is Cam B — the MC receives, it does not dictate"));

    section(QStringLiteral("--- #588 × #579: combining moves no data, and the next edit re-establishes identity ---"));
    // Recombining alone leaves the store as it was; the members are only expected to converge when
    // the next edit runs.
    ClipNavigation::toggleClipGroupDissolved(ed, mc);
    check(idSet(storedIDs(f.app, camA)) == setA && idSet(storedIDs(f.app, camB)) == setB,
          QStringLiteral("combining is still a pure DISPLAY toggle — #579's contract, unchanged by #588"));
    const QUuid kNew = QUuid::createUuid();
    ed.loadClip(0);
    // An edit on Cam A at 3 s should replace every member's list with kNew alone, dropping
    // kShared, kA and kB from all three.
    ed.setKeywords({block(kNew, 3.0, 4.0)});
    check(storedIDs(f.app, camA) == QList<QUuid> {kNew} && storedIDs(f.app, camB) == QList<QUuid> {kNew}
              && storedIDs(f.app, mc) == QList<QUuid> {kNew},
          QStringLiteral("the first edit after combining puts all three back on one set"));
}

void runLegacyHealTests()
{
    // kHand is reused by the first and last blocks. Each block builds its own fixture, so no state
    // passes between them.
    const QUuid kHand = QUuid::createUuid();
    {
        section(QStringLiteral("--- #588: this take diverged before the mirroring existed — Jana's own session ---"));
        Fixture f = makeEditor();
        const QUuid kEarly = QUuid::createUuid();
        const QUuid kAutoA = QUuid::createUuid();
        const QUuid kAutoMC = QUuid::createUuid();
        // Seeds the store directly, bypassing the editor. Cam B gets a corrected high-confidence
        // block with the trailing flag set; Cam A and the multicam get only low-confidence,
        // uncorrected blocks without the flag.
        store(f.app, camB, ClipTimelineEdits({handBlock(kHand, 5.0, 7.0)}, {}, {}, std::nullopt, std::nullopt, true));
        store(f.app, camA, ClipTimelineEdits({autoBlock(kEarly, 1.0, 2.0), autoBlock(kAutoA, 3.0, 4.0)}));
        store(f.app, mc, ClipTimelineEdits({autoBlock(kAutoMC, 3.0, 4.0)}));
        // The load alone triggers the repair. kHand should arrive at 5 + 2 = 7 s on Cam A and
        // kAutoA at 3 s is dropped. kEarly at 1 s survives; on Cam B it would fall at 1 − 2 = −1
        // s, before Cam B's clip begins.
        f.editor.loadClip(0);
        check(storedIDs(f.app, camA) == QList<QUuid> {kEarly, kHand},
              QStringLiteral("the hand-adjusted angle wins over the machine's auto-match where both cameras rolled [got %1]")
                  .arg(storedIDs(f.app, camA).size()));
        // The multicam list should lose kAutoMC and hold only kHand.
        check(storedIDs(f.app, mc) == QList<QUuid> {kHand}, QStringLiteral("…on the multicam clip too"));
        const auto span = storedSpan(f.app, camA, kHand);
        checkClose(span ? span->first : -1.0, 7.0, QStringLiteral("and it arrives re-timed, not copied"));
        check(loadedIDs(f.editor) == QList<QUuid> {kEarly, kHand},
              QStringLiteral("the repair happens BEFORE the load reads the store, so the open clip shows it at once"));
    }
    {
        section(QStringLiteral("--- #588: two hand-edited angles are a real conflict — nothing is guessed ---"));
        Fixture f = makeEditor();
        const QUuid kHandA = QUuid::createUuid();
        const QUuid kHandB = QUuid::createUuid();
        // Both cameras carry corrected blocks with the trailing flag set, so neither can be the
        // single source. Loading the multicam row (clip 2) must leave both unchanged.
        store(f.app, camA, ClipTimelineEdits({handBlock(kHandA, 5.0, 6.0)}, {}, {}, std::nullopt, std::nullopt, true));
        store(f.app, camB, ClipTimelineEdits({handBlock(kHandB, 8.0, 9.0)}, {}, {}, std::nullopt, std::nullopt, true));
        f.editor.loadClip(2);
        check(storedIDs(f.app, camA) == QList<QUuid> {kHandA} && storedIDs(f.app, camB) == QList<QUuid> {kHandB},
              QStringLiteral("both pieces of the user's own work survive — no silent winner"));
        f.editor.loadClip(1);
        // Setting Cam B's block again counts as an edit there. Ordinary propagation then writes
        // kHandB onto Cam A, replacing kHandA.
        f.editor.setKeywords({block(kHandB, 8.0, 9.0)});
        check(storedIDs(f.app, camA) == QList<QUuid> {kHandB},
              QStringLiteral("touching Cam B makes it the source and resolves the conflict deterministically"));
    }
    {
        section(QStringLiteral("--- #588: an untouched take keeps each angle's OWN auto-match (#587's windowing) ---"));
        Fixture f = makeEditor();
        const QUuid kOwnA = QUuid::createUuid();
        const QUuid kOwnB = QUuid::createUuid();
        const QUuid kOwnMC = QUuid::createUuid();
        // Three different low-confidence sets, none flagged. Loading each member in turn must not
        // copy any of them over the others.
        store(f.app, camA, ClipTimelineEdits({autoBlock(kOwnA, 1.0, 2.0)}));
        store(f.app, camB, ClipTimelineEdits({autoBlock(kOwnB, 3.0, 4.0)}));
        store(f.app, mc, ClipTimelineEdits({autoBlock(kOwnMC, 5.0, 6.0)}));
        f.editor.loadClip(0);
        f.editor.loadClip(1);
        f.editor.loadClip(2);
        check(storedIDs(f.app, camA) == QList<QUuid> {kOwnA} && storedIDs(f.app, camB) == QList<QUuid> {kOwnB}
                  && storedIDs(f.app, mc) == QList<QUuid> {kOwnMC},
              QStringLiteral("nothing hand-made exists yet, so no angle is promoted over another — each keeps the "
                             "captions it was actually rolling for"));
    }
    {
        section(QStringLiteral("--- #588: an FCPX reject seed is NOT manual work — it must not make one angle the authority ---"));
        Fixture f = makeEditor();
        const QUuid kSeedA = QUuid::createUuid();
        const QUuid kAutoB = QUuid::createUuid();
        // Cam A's entry has the trailing flag set and a 0–3 s discard range. It has only an
        // uncorrected low-confidence block and no title or Action Cut, so carriesManualWork is
        // expected to return false even with the flag on.
        store(f.app, camA,
              ClipTimelineEdits({autoBlock(kSeedA, 1.0, 2.0)}, {}, {TimeRange {0.0, 3.0}}, std::nullopt, std::nullopt, true));
        store(f.app, camB, ClipTimelineEdits({autoBlock(kAutoB, 4.0, 5.0)}));
        // Loading Cam B is what would start a repair. With no manual source there is none, so Cam
        // B's block and its empty discard list stay as they are.
        f.editor.loadClip(1);
        check(storedIDs(f.app, camB) == QList<QUuid> {kAutoB},
              QStringLiteral("Cam B keeps its own auto-match — a reject seed is not a reason to overwrite it"));
        const std::optional<ClipTimelineEdits> b = stored(f.app, camB);
        check(b && b->crewTalk.isEmpty(), QStringLiteral("…and Cam A's reject-derived Discard range did NOT travel to Cam B"));
        check(!MulticamKeywordSync::carriesManualWork(stored(f.app, camA)),
              QStringLiteral("the predicate names the reason: no title, no Action Cut, no corrected block"));
    }
    {
        section(QStringLiteral("--- #588: the repair is idempotent, and a dissolved take is never repaired behind the user's "
                               "back ---"));
        Fixture f = makeEditor();
        // Same Cam B hand block as the first repair case, but the take is dissolved before any
        // load. The first loadClip(0) must therefore leave Cam A with no keywords or no entry at
        // all.
        store(f.app, camB, ClipTimelineEdits({handBlock(kHand, 5.0, 7.0)}, {}, {}, std::nullopt, std::nullopt, true));
        ClipNavigation::toggleClipGroupDissolved(f.editor, mc);
        f.editor.loadClip(0);
        const std::optional<ClipTimelineEdits> a = stored(f.app, camA);
        check(!a || a->keywords.isEmpty(),
              QStringLiteral("dissolved means the angles are meant to differ — the repair stays out"));
        // Recombining and reloading Cam A now runs the repair. Cam A gets kHand alone, since it
        // had no blocks of its own to keep.
        ClipNavigation::toggleClipGroupDissolved(f.editor, mc);
        f.editor.loadClip(0);
        check(storedIDs(f.app, camA) == QList<QUuid> {kHand}, QStringLiteral("combined again, the repair runs"));
        // The whole map is copied after the repair. Comparing full maps after loading every member
        // again covers every member and field, not only keyword IDs.
        const TimelineEditsMap copy = f.app.timelineEdits();
        f.editor.loadClip(1);
        f.editor.loadClip(2);
        f.editor.loadClip(0);
        check(f.app.timelineEdits() == copy,
              QStringLiteral("further loads change nothing — the repair cannot fire twice"));
    }
}

void runNoGeometryTests()
{
    section(QStringLiteral("--- #588: a member FCP gave no sync anchor for is skipped, never guessed at ---"));
    // The camera is built like the fixture's cameras, with a sound asset and a sound-in point. The
    // plate is an asset clip with neither set.
    EventClipInfo::Init cam;
    cam.clipName = QStringLiteral("13-9-1 Cam A");
    cam.sceneNumber = QStringLiteral("13");
    cam.sourceStartTC = ExactTime::zero();
    cam.duration = ExactTime(480, 24);
    cam.clipType = EventClipInfo::ClipType::syncClip;
    cam.audioSrcChannel = 1;
    cam.soundAssetRef = QStringLiteral("r-set-recording");
    cam.soundInPoint = ExactTime::zero();
    cam.angleKey = cam.clipName;
    EventClipInfo::Init plate;
    plate.clipName = QStringLiteral("13-9-1 Plate");
    plate.sceneNumber = QStringLiteral("13");
    plate.sourceStartTC = ExactTime::zero();
    plate.duration = ExactTime(480, 24);
    plate.clipType = EventClipInfo::ClipType::assetClip;
    plate.audioSrcChannel = 1;
    plate.angleKey = plate.clipName;
    // No multicam clip is set on this group, so its only members are the camera and the plate.
    EventClipGroup::Init group;
    group.groupName = QStringLiteral("13-9-1");
    group.sceneNumber = QStringLiteral("13");
    group.cameras = {EventClipInfo(cam), EventClipInfo(plate)};
    group.duration = ExactTime(480, 24);
    group.takeName = QStringLiteral("13-9-1");

    TimelineEditsMap edits;
    // The source entry carries one block and the trailing flag. propagate gets the one group, an
    // empty second list and 24.0, matching the 24 fps the durations use.
    edits.insert(cam.clipName, ClipTimelineEdits({block(QUuid::createUuid(), 5.0, 6.0)}, {}, {}, std::nullopt,
                                                 std::nullopt, true));
    const MulticamKeywordSync::Result result =
        MulticamKeywordSync::propagate(cam.clipName, edits, {EventClipGroup(group)}, {}, 24.0);
    // The plate is the only other member, so skipping it leaves nothing to write.
    check(result.written.isEmpty(), QStringLiteral("nothing was written"));
    check(result.unmappable == QStringList {plate.clipName},
          QStringLiteral("…and the skip is REPORTED, not swallowed [got %1]").arg(listText(result.unmappable)));
    check(!edits.contains(plate.clipName),
          QStringLiteral("the MOS clip keeps no dialogue keywords it could never have recorded"));

    section(QStringLiteral("--- #588: the legacy Autosequence path has no geometry at all, so it stays a no-op ---"));
    TimelineEditsMap legacy;
    // An empty but flagged entry under an arbitrary name, with no groups passed. propagate must
    // return an empty result and leave the map with its single entry.
    legacy.insert(QStringLiteral("whatever"), ClipTimelineEdits({}, {}, {}, std::nullopt, std::nullopt, true));
    const MulticamKeywordSync::Result none = MulticamKeywordSync::propagate(QStringLiteral("whatever"), legacy, {}, {}, 24.0);
    check(none.isEmpty() && legacy.size() == 1,
          QStringLiteral("no EventClipGroups → nothing to sync and nothing invented"));
}

}

// The clip-group dissolve self-check, part one: the navigator rows of a combined and a dissolved
// take, walking the angles, and why dissolving changes neither export scope nor Done nor
// progress.
#include "editor/editing/ClipNavigation.h"
#include "selfchecks/editor/ClipGroupDissolveSupport.h"

#include <QSet>
#include <algorithm>

namespace ClipGroupDissolveTests::detail {

namespace {

const QString take = QStringLiteral("13-1-2");
const QString solo = QStringLiteral("13-2-1");

// Collects each row's displayName in row order, so whole label lists can be compared against one
// literal and shown in failure messages.
QStringList displayNames(const QList<ClipGroup>& rows)
{
    QStringList names;
    for (const ClipGroup& row : rows)
        names << row.displayName;
    return names;
}

// Collects each row's rowID in order; these keys must be unique across displayed rows, even when
// several angle rows share one take id.
QStringList rowIDs(const QList<ClipGroup>& rows)
{
    QStringList ids;
    for (const ClipGroup& row : rows)
        ids << row.rowID();
    return ids;
}

// Collects each row's id, which is the take's id. After a dissolve the same id repeats once per
// angle row.
QStringList ids(const QList<ClipGroup>& rows)
{
    QStringList out;
    for (const ClipGroup& row : rows)
        out << row.id;
    return out;
}

// Builds the navigator rows from an explicit dissolved set rather than the editor's own. Passing
// {} therefore gives the combined view even while the editor holds a dissolve.
QList<ClipGroup> rows(const EditorState& editor, const QSet<QString>& dissolved)
{
    return ClipNavigation::buildClipGroups(editor, dissolved);
}

// QSet iteration order is unspecified, so the names are sorted to give a stable failure message.
QStringList sorted(const QSet<QString>& names)
{
    QStringList list(names.begin(), names.end());
    list.sort();
    return list;
}

// The rows standing for the editor's current clip.
QStringList lit(const QList<ClipGroup>& list, const EditorState& editor)
{
    // Each row is added at most once. The break stops a second match inside the same row's clips.
    // Under the combined view, any of a take's clips lights that take's single row.
    QStringList names;
    for (const ClipGroup& row : list)
        for (const auto& [index, clip] : row.clips)
            if (index == editor.currentClipIndex()) {
                names << row.displayName;
                break;
            }
    return names;
}

} // namespace

// The checks assume the fixture holds four clips. Indices 0 to 2 are the take's Cam A, Cam B and
// multicam clips, and index 3 is the solo take.
void runDisplayTests()
{
    section(QStringLiteral("--- #579: dissolving a multicam group shows one row per camera angle ---"));
    Fixture f = makeEditor();
    EditorState& ed = f.editor;
    // The undissolved baseline is kept so that later sections can compare rows, labels and camera
    // labels against it exactly.
    const QList<ClipGroup> rows0 = rows(ed, {});
    check(rows0.size() == 2, QStringLiteral("undissolved: 2 rows for 2 takes [got %1]").arg(rows0.size()));
    check(!rows0.isEmpty() && rows0.first().displayName == take,
          QStringLiteral("the multicam take is one row named after the take"));
    check(!rows0.isEmpty() && rows0.first().clips.size() == 3,
          QStringLiteral("one row stands for 3 navigable clips — the angles Jana could not reach one by one"));
    check(!rows0.isEmpty() && rows0.first().canDissolve(), QStringLiteral("a 3-clip take offers the dissolve control"));
    check(!rows0.isEmpty() && !rows0.last().canDissolve(),
          QStringLiteral("a single-camera take offers nothing to dissolve"));

    // The toggle adds the take id to the editor's dissolved set. The rows are then rebuilt from
    // that set.
    ClipNavigation::toggleClipGroupDissolved(ed, take);
    const QList<ClipGroup> rows1 = rows(ed, ed.dissolvedClipGroupIDs());
    // This assumes the three angle rows come first, in clip-list order. If fewer rows come back,
    // mid returns a shorter list and the size check above reports the failure.
    const QList<ClipGroup> angles = rows1.mid(0, 3);
    check(rows1.size() == 4, QStringLiteral("dissolved: 3 angle rows + the untouched solo take [got %1]").arg(rows1.size()));
    check(displayNames(rows1)
              == QStringList {QStringLiteral("13-1-2 Cam A"), QStringLiteral("13-1-2 Cam B"), QStringLiteral("13-1-2 (MC)"),
                              solo},
          QStringLiteral("rows are the angles in clip-list order, multicam marked \"(MC)\" [got %1]")
              .arg(listText(displayNames(rows1))));
    // If an angle row held several clips, lit would return one row for several current clips. One
    // clip per row makes at most one row match a given clip index.
    check(std::all_of(angles.begin(), angles.end(), [](const ClipGroup& r) { return r.clips.size() == 1; }),
          QStringLiteral("each angle row stands for exactly ONE clip — so exactly one row can be current at a time"));
    QList<int> indices;
    for (const ClipGroup& row : angles)
        if (!row.clips.isEmpty())
            indices << row.clips.first().first;
    check(indices == QList<int> {0, 1, 2},
          QStringLiteral("angle rows point at the real clip indices, in the order Next Clip walks them"));
    check(std::all_of(angles.begin(), angles.end(), [](const ClipGroup& r) { return r.isDissolvedAngle(); })
              && !rows1.isEmpty() && !rows1.last().isDissolvedAngle(),
          QStringLiteral("only the dissolved take's rows are angle rows"));
    // If the rowIDs are all distinct, the set has as many entries as there are rows; any duplicate
    // shrinks the set and fails the check.
    const QStringList keys = rowIDs(rows1);
    check(QSet<QString>(keys.begin(), keys.end()).size() == rows1.size(),
          QStringLiteral("every displayed row has a unique rowID"));
    // Angle rows keep the take's id, so Done marks and export selections keyed by take id still
    // find them.
    check(std::all_of(angles.begin(), angles.end(), [](const ClipGroup& r) { return r.id == take; }),
          QStringLiteral("all three angle rows keep the TAKE's id — dissolving moves no identity"));

    section(QStringLiteral("--- #579: combining is an exact undo ---"));
    // A second toggle on the same id removes it, which should restore the exact pre-dissolve row
    // list.
    ClipNavigation::toggleClipGroupDissolved(ed, take);
    check(ed.dissolvedClipGroupIDs().isEmpty(), QStringLiteral("the toggle is a toggle"));
    const QList<ClipGroup> rows2 = rows(ed, ed.dissolvedClipGroupIDs());
    check(rowIDs(rows2) == rowIDs(rows0), QStringLiteral("the row list is identical to before the dissolve"));
    check(displayNames(rows2) == displayNames(rows0), QStringLiteral("so are the labels"));
    // Wrapping the labels in an optional avoids calling first() on an empty list. Two empty row
    // lists then compare equal as nullopt.
    const std::optional<QStringList> labels2 =
        rows2.isEmpty() ? std::nullopt : std::optional<QStringList>(rows2.first().cameraLabels);
    const std::optional<QStringList> labels0 =
        rows0.isEmpty() ? std::nullopt : std::optional<QStringList>(rows0.first().cameraLabels);
    check(labels2 == labels0,
          QStringLiteral("and the camera subtitle came back [got %1]").arg(listText(labels2.value_or(QStringList()))));

    section(QStringLiteral("--- #579: a take with nothing to dissolve ignores the request ---"));
    // A one-clip take cannot dissolve, so the row count stays at 2. The second toggle below leaves
    // the set empty before the next section either way.
    ClipNavigation::toggleClipGroupDissolved(ed, solo);
    const QList<ClipGroup> rows3 = rows(ed, ed.dissolvedClipGroupIDs());
    check(rows3.size() == 2, QStringLiteral("asking to dissolve a 1-clip take changes nothing [got %1 rows]").arg(rows3.size()));
    ClipNavigation::toggleClipGroupDissolved(ed, solo);

    section(QStringLiteral("--- #579: dissolve state is per session, not carried across one ---"));
    ClipNavigation::toggleClipGroupDissolved(ed, take);
    check(!ed.dissolvedClipGroupIDs().isEmpty(), QStringLiteral("precondition: something is dissolved"));
    // The reset must clear the dissolved set, because its ids name takes of the session being
    // left.
    ed.resetForSessionLoad();
    check(ed.dissolvedClipGroupIDs().isEmpty(),
          QStringLiteral("a session switch drops the dissolve set — its ids name THIS event's takes"));
}

void runNavigationTests()
{
    section(QStringLiteral("--- #579 repro: Next Clip through a dissolved group shows each angle's OWN keywords ---"));
    Fixture f = makeEditor();
    EditorState& ed = f.editor;
    const QUuid idA = QUuid::createUuid();
    const QUuid idB = QUuid::createUuid();
    const QUuid idMC = QUuid::createUuid();
    // Each clip gets one distinct stored block, so loadedIDs shows exactly whose keywords were
    // loaded after each step.
    store(f.app, QStringLiteral("13-1-2 Cam A"), ClipTimelineEdits({block(idA, 5.0, 7.0, ConfidenceLevel::high)}));
    store(f.app, QStringLiteral("13-1-2 Cam B"), ClipTimelineEdits({block(idB, 1.0, 2.0, ConfidenceLevel::low)}));
    store(f.app, take, ClipTimelineEdits({block(idMC, 3.0, 4.0, ConfidenceLevel::low)}));

    ClipNavigation::toggleClipGroupDissolved(ed, take);
    const QList<ClipGroup> dissolvedRows = rows(ed, ed.dissolvedClipGroupIDs());
    // The lambda re-reads the editor's current clip index on each call, against the fixed snapshot
    // of dissolved rows.
    const auto highlighted = [&] { return lit(dissolvedRows, ed); };
    ed.loadClip(0);
    check(loadedIDs(ed) == QList<QUuid> {idA}, QStringLiteral("step 1 loads Cam A's ADJUSTED keywords"));
    check(highlighted() == QStringList {QStringLiteral("13-1-2 Cam A")},
          QStringLiteral("step 1 highlights exactly the Cam A row [got %1]").arg(listText(highlighted())));
    // nextClip advances by one clip index whatever the row layout, so the dissolve only changes
    // which row lights.
    ClipNavigation::nextClip(ed);
    check(ed.currentClipIndex() == 1, QStringLiteral("Next Clip moves one clip, as it always did"));
    check(loadedIDs(ed) == QList<QUuid> {idB}, QStringLiteral("step 2 loads Cam B's OWN keywords, not Cam A's"));
    check(highlighted() == QStringList {QStringLiteral("13-1-2 Cam B")},
          QStringLiteral("step 2 highlights exactly the Cam B row [got %1]").arg(listText(highlighted())));
    ClipNavigation::nextClip(ed);
    check(loadedIDs(ed) == QList<QUuid> {idMC}, QStringLiteral("step 3 loads the multicam clip's own keywords"));
    check(highlighted() == QStringList {QStringLiteral("13-1-2 (MC)")},
          QStringLiteral("step 3 highlights exactly the multicam row [got %1]").arg(listText(highlighted())));
    // Index 3 belongs to the solo take, so the walk has left the dissolved take.
    ClipNavigation::nextClip(ed);
    check(ed.currentClipIndex() == 3, QStringLiteral("step 4 leaves the take for the next one"));
    check(highlighted() == QStringList {solo},
          QStringLiteral("step 4 highlights the solo take's row [got %1]").arg(listText(highlighted())));
    // Reloading clip 0 after loading the others shows that loading stores nothing back, since Cam
    // A still yields idA.
    ed.loadClip(0);
    check(loadedIDs(ed) == QList<QUuid> {idA},
          QStringLiteral("coming back, Cam A still shows the adjustment — the walk-through changed no store"));
    const std::optional<ClipTimelineEdits> camA = stored(f.app, QStringLiteral("13-1-2 Cam A"));
    check(camA && !camA->keywords.isEmpty() && camA->keywords.first().startSeconds == 5.0,
          QStringLiteral("and the canonical store still holds the adjusted position"));

    section(QStringLiteral("--- #579: the combined row is what hid this — same walk, one row lit the whole time ---"));
    // This snapshot is taken while the take is still dissolved; passing {} ignores the editor's
    // set.
    const QList<ClipGroup> combinedRows = rows(ed, {});
    const auto combinedHighlighted = [&] { return lit(combinedRows, ed); };
    // Clips 0 and 1 both sit in the take's single combined row, so both steps light the same row.
    ed.loadClip(0);
    const QStringList lit1 = combinedHighlighted();
    ClipNavigation::nextClip(ed);
    const QStringList lit2 = combinedHighlighted();
    check(lit1 == QStringList {take} && lit2 == QStringList {take},
          QStringLiteral("undissolved, two different clips light the SAME row — the reported confusion, reproduced"));

    section(QStringLiteral("--- #579: Up/Down in the panel follows the rows it draws ---"));
    ed.loadClip(0);
    // selectAdjacentClipGroup steps through the rows it is given: +1 moves down and -1 moves up
    // from the row holding the current clip. Over dissolved rows, index 0 moves to 1.
    ClipNavigation::selectAdjacentClipGroup(ed, dissolvedRows, +1);
    check(ed.currentClipIndex() == 1,
          QStringLiteral("dissolved: Down steps to the next ANGLE [got %1]").arg(ed.currentClipIndex()));
    ClipNavigation::selectAdjacentClipGroup(ed, dissolvedRows, +1);
    check(ed.currentClipIndex() == 2, QStringLiteral("dissolved: Down steps angle by angle"));
    ClipNavigation::selectAdjacentClipGroup(ed, dissolvedRows, -1);
    check(ed.currentClipIndex() == 1, QStringLiteral("dissolved: Up steps back one angle"));
    ed.loadClip(0);
    ClipNavigation::selectAdjacentClipGroup(ed, combinedRows, +1);
    // Over combined rows, the next row after the take is the solo take, whose clip is index 3.
    check(ed.currentClipIndex() == 3,
          QStringLiteral("undissolved: Down still jumps take-to-take, unchanged [got %1]").arg(ed.currentClipIndex()));
}

void runExportScopeTests()
{
    section(QStringLiteral("--- #579 × #578: dissolving cannot change what an export ships ---"));
    Fixture f = makeEditor();
    EditorState& ed = f.editor;
    const QList<ClipGroup> combined = rows(ed, {});
    ClipNavigation::toggleClipGroupDissolved(ed, take);
    const QList<ClipGroup> dissolved = rows(ed, ed.dissolvedClipGroupIDs());
    const QSet<QString> selection {take};
    // browserClipNamesIn maps the selected take ids to browser clip names. Comparing combined and
    // dissolved rows shows that the scope depends only on take ids.
    const auto scope = [](const QList<ClipGroup>& list, const QSet<QString>& ids) {
        return ClipGroup::browserClipNamesIn(list, ids);
    };
    check(scope(combined, selection) == scope(dissolved, selection),
          QStringLiteral("the multicam take resolves to the same browser clips either way"));
    check(scope(dissolved, selection)
              == QSet<QString> {QStringLiteral("13-1-2 Cam A"), QStringLiteral("13-1-2 Cam B"), take},
          QStringLiteral("…namely all three of its browser clips [got %1]").arg(listText(sorted(scope(dissolved, selection)))));
    // Every take id from the combined rows gives a full-event selection.
    const QStringList all = ids(combined);
    const QSet<QString> everything(all.begin(), all.end());
    check(scope(combined, everything) == scope(dissolved, everything),
          QStringLiteral("a full-event export is identical across dissolve/combine"));
    // The solo take's only browser clip is "13-2-1 Cam A", and the take's dissolve does not change
    // it.
    check(scope(dissolved, {solo}) == QSet<QString> {QStringLiteral("13-2-1 Cam A")},
          QStringLiteral("an untouched take is unaffected by another take being dissolved"));
    // An empty selection must map to an empty set, never to every clip.
    check(scope(dissolved, {}).isEmpty(),
          QStringLiteral("nothing ticked still resolves to nothing — no accidental fallback to everything"));
    // The editor still holds the dissolve, yet rows(ed, {}) returns the two combined rows, because
    // the set is passed in rather than read from the editor.
    check(rows(ed, {}).size() == 2 && ed.dissolvedClipGroupIDs().contains(take),
          QStringLiteral("the no-argument call the Export sheet uses is unaffected by the dissolve state"));
}

void runProgressAndDoneTests()
{
    section(QStringLiteral("--- #579: Done state and the progress counter still track TAKES ---"));
    Fixture f = makeEditor();
    EditorState& ed = f.editor;
    // Marking the take done before dissolving lets the checks show that the mark survives the
    // display change and is not rewritten by it.
    f.app.setCompletedClipGroups({take});
    const QList<ClipGroup> combined = rows(ed, {});
    ClipNavigation::toggleClipGroupDissolved(ed, take);
    const QList<ClipGroup> dissolved = rows(ed, ed.dissolvedClipGroupIDs());
    // Keeps the first occurrence of each row id, in order. The three angle rows share the take's
    // id, so they collapse to one entry.
    const auto takeIDs = [](const QList<ClipGroup>& list) {
        QStringList out;
        for (const ClipGroup& row : list)
            if (!out.contains(row.id))
                out << row.id;
        return out;
    };
    const SceneKeySet done = f.app.completedClipGroups();
    check(takeIDs(combined) == QStringList {take, solo}, QStringLiteral("2 takes undissolved"));
    check(takeIDs(dissolved) == QStringList {take, solo},
          QStringLiteral("still 2 takes dissolved — the counter cannot jump from 1/2 to 1/4 [got %1]")
              .arg(listText(takeIDs(dissolved))));
    const QStringList dissolvedTakes = takeIDs(dissolved);
    // After deduplication, only the take id is in the Done set, so the count is 1 of 2 takes.
    check(std::count_if(dissolvedTakes.begin(), dissolvedTakes.end(), [&](const QString& id) { return done.contains(id); })
              == 1,
          QStringLiteral("1 of 2 takes done, in both display modes"));
    // All three angle rows carry the take's id, so each one reads as done from the same set.
    const QList<ClipGroup> angles = dissolved.mid(0, 3);
    check(std::all_of(angles.begin(), angles.end(), [&](const ClipGroup& r) { return done.contains(r.id); }),
          QStringLiteral("the done mark shows on all three angle rows — Done is a property of the take"));
    // The persisted set must still equal exactly what was set before the dissolve.
    check(f.app.completedClipGroups() == SceneKeySet {take},
          QStringLiteral("no dissolve-specific id leaked into the persisted Done set"));

    section(QStringLiteral("--- #579: natural take order is untouched by dissolving ---"));
    check(ids(combined) == QStringList {take, solo}, QStringLiteral("takes in natural sort order"));
    // Three take entries followed by the solo shows the angle rows keep the take's position ahead
    // of the solo take.
    check(ids(dissolved) == QStringList {take, take, take, solo},
          QStringLiteral("dissolved rows stay in their take's slot — no reordering [got %1]").arg(listText(ids(dissolved))));
}

}

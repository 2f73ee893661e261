// Section G of the keyword-numbering harness (the combined golden path: merge, suffix, apply,
// reopen, ⌘G on three clips, export, re-parse) and the export fixture it shares with sections H
// and I.
#include "editor/EditorState.h"
#include "editor/editing/KeywordPlacement.h"
#include "export/KeywordExporter.h"
#include "fcpxml/FCPXMLDocument.h"
#include "model/keywords/KeywordNumbering.h"
#include "script/ScriptParser.h"
#include "scripteditor/ScriptEditingSession.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PinnedSettings.h"
#include "selfchecks/script/KeywordNumberingSections.h"
#include "selfchecks/script/KeywordNumberingTests.h"
#include "selfchecks/script/ScriptFixtures.h"

#include <algorithm>
#include <exception>

namespace KeywordNumberingSections {

// Builds a fixture on its own AppState loaded with the golden script, and attaches an EditorState
// to that state with the given clips. Unlike gapEditor, it neither makes the editor active nor
// loads a clip, so the caller picks which clip to open.
EditorFixture goldenEditor(const QList<SyncClipData>& clips, bool withUndo)
{
    EditorFixture f;
    f.state = std::make_unique<AppState>();
    // When withUndo is false, no CountingUndoManager is created or installed, and f.undo is left
    // as EditorFixture initialises it.
    if (withUndo) {
        f.undo = new CountingUndoManager(f.state.get());
        f.state->setWindowUndoManager(f.undo);
    }
    // The script is loaded into the state before the editor is created and attached.
    f.state->setKeywords(KeywordNumberingTests::goldenScript());
    f.editor = std::make_unique<EditorState>();
    f.editor->setAppState(f.state.get());
    // Replaces the editor's save callback with one that does nothing.
    f.editor->setSaveAction([] {});
    f.editor->setClips(clips);
    // Names are collected in clip order, so name i belongs to clip i, which is the index that
    // loadClip takes.
    QStringList names;
    for (const SyncClipData& clip : clips)
        names.append(clip.clipName);
    f.editor->setClipNames(names);
    return f;
}

// Always installs the counting undo manager, then loads one scene-10 clip as the active editor's
// clip 0. With offset set, renumberScene is called for scene "10" with 26 before the editor is
// attached.
EditorFixture gapEditor(bool offset)
{
    EditorFixture f;
    f.state = std::make_unique<AppState>();
    f.undo = new CountingUndoManager(f.state.get());
    f.state->setWindowUndoManager(f.undo);
    f.state->setKeywords(KeywordNumberingTests::goldenScript());
    if (offset)
        f.state->renumberScene(QStringLiteral("10"), 26);
    f.editor = std::make_unique<EditorState>();
    f.editor->setAppState(f.state.get());
    f.editor->setSaveAction([] {});
    f.editor->setClips({KeywordNumberingTests::sceneClip(QStringLiteral("10-1-1 Cam A"), QStringLiteral("10"))});
    f.editor->setClipNames({QStringLiteral("10-1-1 Cam A")});
    // The editor is made active before loadClip(0) runs.
    f.state->setActiveEditor(f.editor.get());
    f.editor->loadClip(0);
    return f;
}

// Wraps a script line as a timeline block from start to end seconds, with high confidence and both
// trailing flags false.
EditorKeyword block(const DialogueKeyword& line, double start, double end)
{
    return EditorKeyword(line, start, end, ConfidenceLevel::high, false, false);
}

// Returns a sorted copy and leaves the input untouched. stable_sort keeps blocks with equal start
// times in their incoming order.
QList<EditorKeyword> byStart(const QList<EditorKeyword>& blocks)
{
    QList<EditorKeyword> sorted = blocks;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; });
    return sorted;
}

namespace {

// Prints with up to 15 significant digits and appends ".0" only when the result has neither a
// point nor an exponent. For example, 60 prints as "60" and becomes "60.0", 59.5 stays "59.5", and
// 1e+20 is left alone.
QString secondsText(double seconds)
{
    QString text = QString::number(seconds, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Returns one entry per block in input order: the dialogue of the line the block resolves to in
// state, or "?" when the lookup yields nothing.
QStringList blockDialogues(const QList<EditorKeyword>& blocks, const AppState& state)
{
    QStringList out;
    for (const EditorKeyword& b : blocks) {
        const std::optional<DialogueKeyword> k = b.keyword(&state);
        out.append(k ? k->dialogue : QStringLiteral("?"));
    }
    return out;
}

// An applied outcome reports how many ids were added, and a conflict reports how many were
// changed.
QString outcomeText(const ScriptEditingSession::ApplyOutcome& outcome)
{
    if (!outcome.isConflict())
        return QStringLiteral("applied(%1 added)").arg(outcome.addedIds.size());
    return QStringLiteral("conflict(%1 changed)").arg(outcome.changedIds.size());
}

// With no mismatches only the head is returned. Otherwise the mismatches follow it after " — ",
// separated by "; ".
QString mismatchMessage(const QString& head, const QStringList& mismatches)
{
    return mismatches.isEmpty() ? head : head + QStringLiteral(" — ") + mismatches.join(QStringLiteral("; "));
}

std::optional<DialogueKeyword> inState(const QString& dialogue, const AppState& state)
{
    return KeywordNumberingSections::line(dialogue, state);
}

}

// Runs one AppState through every stage in order. Each step relies on the one before: the merge
// key created in step 2 drives the selection, the tabs, the scene-10 clip's ⌘G walk and the
// re-parse in step 10. The clip edits committed in steps 6–8 are what step 9 exports.
void sectionG(HarnessReport& r)
{
    // 1. Start.
    AppState state;
    // The undo manager is installed before the keywords are set, so it is in place for every later
    // change to this state.
    CountingUndoManager* undo = new CountingUndoManager(&state);
    state.setWindowUndoManager(undo);
    state.setKeywords(KeywordNumberingTests::goldenScript());
    // This selection is rewritten by Apply in step 4, and step 10 re-parses through whatever
    // selection results.
    state.setSelectedScenes({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
                             QStringLiteral("12")});
    const QList<DialogueKeyword> fresh = state.keywords();
    // Renumbering a freshly parsed script must reproduce exactly the list that was captured before
    // it.
    state.renumberAllKeywords();
    r.check(state.keywords() == fresh, QStringLiteral("G1: fresh parse is already per-scene correct (renumber is a no-op)"));

    // 2. Merge in the block editor.
    ScriptEditingSession session;
    // begin gives the session its own working store. Merges and suffixes made through
    // session.store() do not reach state until apply().
    session.begin(state);
    // The key is expected as "10,8" and not "8,10": compared as strings, "10" sorts before "8"
    // because '1' < '8'.
    const std::optional<QString> key = session.store().mergeScene(QStringLiteral("10"), QStringLiteral("8"));
    r.check(key == QStringLiteral("10,8"), QStringLiteral("G2: non-adjacent merge 10⟷8 yields the string-sorted key \"10,8\" (got ")
                                               + HarnessText::orNil(key) + QLatin1Char(')'));

    // 3. Suffix.
    const std::optional<DialogueKeyword> l2 = ScriptFixtures::withDialogue(session.store().keywords(), QStringLiteral("S11-L2"));
    // If S11-L2 is not found, no suffix is set, and the l2 && guard fails G3 without dereferencing
    // an empty optional.
    if (l2)
        session.store().setSuffix(l2->id, QStringLiteral("V"));
    r.check(l2 && session.store().displayNumber(l2->id) == QStringLiteral("001V"),
            QStringLiteral("G3: Block Editor shows S11-L2 as 001V after suffixing"));

    // 4. Apply.
    const ScriptEditingSession::ApplyOutcome applied = session.apply();
    // check(true) is used so a clean apply counts as a passing check. On conflict, the failure
    // message carries the number of changed ids.
    if (!applied.isConflict())
        r.check(true, QStringLiteral("G4: Apply succeeded"));
    else
        r.fail(QStringLiteral("G4: Apply succeeded (got ") + outcomeText(applied) + QLatin1Char(')'));
    // Scenes 8 and 10 must both be replaced by the single merged key, while 9, 11 and 12 stay
    // selected.
    const QSet<QString> expectedSelection{QStringLiteral("10,8"), QStringLiteral("9"), QStringLiteral("11"), QStringLiteral("12")};
    r.check(state.selectedScenes() == expectedSelection,
            QStringLiteral("G5: selectedScenes adopted the merged key and dropped 8/10 (got ") + HarnessText::set(state.selectedScenes())
                + QLatin1Char(')'));
    // Scene 10's three lines move up behind scene 8's, ahead of scene 9. The unmerged scenes keep
    // their order.
    const QStringList gathered{"S8-L1", "S8-L2", "S8-L3", "S10-L1", "S10-L2", "S10-L3",
                               "S9-L1", "S9-L2", "S11-L1", "S11-L2", "S12-L1", "S12-L2"};
    const QStringList order = ScriptFixtures::dialogues(state.keywords());
    r.check(order == gathered, QStringLiteral("G6: merged block gathered at scene 8's position, 9 intact behind it (got ")
                                   + HarnessText::list(order) + QLatin1Char(')'));
    QStringList stored;
    for (const DialogueKeyword& k : state.keywords())
        stored.append(k.displayNumber());
    // The six merged lines count 001–006. Scene 9 restarts at 001, scene 11 shows 001 and the
    // suffixed 001V, and scene 12 restarts again.
    r.check(stored == QStringList{"001", "002", "003", "004", "005", "006", "001", "002", "001", "001V", "001", "002"},
            QStringLiteral("G7: stored numbers restart per (merged) scene (got ") + HarnessText::list(stored) + QLatin1Char(')'));
    r.check(ScriptFixtures::ofScene(QStringLiteral("10,8"), state.keywords()).size() == 6,
            QStringLiteral("G8: six lines carry the merged key"));
    // mismatchedSurfaces is called a second time only to build the message listing the
    // disagreements.
    r.check(KeywordNumberingTests::mismatchedSurfaces(state).isEmpty(),
            mismatchMessage(QStringLiteral("G9: Classic == Block Editor == stored after merge+suffix+apply"),
                            KeywordNumberingTests::mismatchedSurfaces(state)));

    // 5. Reopen the block editor.
    ScriptEditingSession reopened;
    reopened.begin(state);
    // A fresh session over the applied state must present the merged key as one tab, in the merged
    // scene's script position.
    r.check(reopened.store().scenes() == QStringList{"10,8", "9", "11", "12"},
            QStringLiteral("G10: Block Editor tabs after round trip (got ") + HarnessText::list(reopened.store().scenes())
                + QLatin1Char(')'));
    // The snapshot is compared with ==, so a no-edit apply may not reorder, renumber or re-suffix
    // any line.
    const QList<DialogueKeyword> beforeNoEdit = state.keywords();
    if (reopened.apply().isConflict())
        r.fail(QStringLiteral("G11: no-edit Apply is .applied"));
    else
        r.check(state.keywords() == beforeNoEdit, QStringLiteral("G11: no-edit Apply leaves the store byte-identical"));

    // 6. Timeline, scene-10 clip.
    EditorState editor;
    editor.setAppState(&state);
    editor.setSaveAction([] {});
    editor.setClips({KeywordNumberingTests::sceneClip(QStringLiteral("10-1-1 Cam A"), QStringLiteral("10")),
                     KeywordNumberingTests::sceneClip(QStringLiteral("11-1-1 Cam A"), QStringLiteral("11")),
                     KeywordNumberingTests::sceneClip(QStringLiteral("9-1-1 Cam A"), QStringLiteral("9"))});
    editor.setClipNames({QStringLiteral("10-1-1 Cam A"), QStringLiteral("11-1-1 Cam A"), QStringLiteral("9-1-1 Cam A")});
    state.setActiveEditor(&editor);
    editor.loadClip(0);
    // The comparison with 60.0 is exact, and secondsText makes a miss readable, for example
    // "59.5".
    r.check(editor.clipDuration() == 60.0,
            QStringLiteral("G12: synthetic clip is 60 s (got ") + secondsText(editor.clipDuration()) + QLatin1Char(')'));
    // Seeds the clip with S8-L1 at 0–5 s. Each of the three ⌘G presses at 5, 10 and 30 s must add
    // the merged scene's next missing line: S8-L2, S8-L3, then S10-L1.
    if (const auto first = inState(QStringLiteral("S8-L1"), state))
        editor.setKeywords({block(*first, 0, 5)});
    for (const double t : {5.0, 10.0, 30.0}) {
        editor.setPlayheadSeconds(t);
        KeywordPlacement::insertMissingKeywordAtPlayhead(editor);
    }
    // Blocks are sorted by start time so the comparison reads in timeline order, whatever order
    // the list holds them in.
    const QStringList onTen = blockDialogues(byStart(editor.keywords()), state);
    r.check(onTen == QStringList{"S8-L1", "S8-L2", "S8-L3", "S10-L1"},
            QStringLiteral("G13: ⌘G ×3 on the scene-10 clip walks the MERGED scene in script order 001→002→003→004 (got ")
                + HarnessText::list(onTen) + QLatin1Char(')'));

    // 7. Timeline, scene-11 clip.
    editor.commitCurrentClip();
    editor.loadClip(1);
    if (const auto first = inState(QStringLiteral("S11-L1"), state))
        editor.setKeywords({block(*first, 0, 5)});
    editor.setPlayheadSeconds(5);
    KeywordPlacement::insertMissingKeywordAtPlayhead(editor);
    // The count after the first press must be 2. The press at 20 s must then add nothing, because
    // scene 11 has only 001 and 001V.
    const qsizetype afterFirst = editor.keywords().size();
    editor.setPlayheadSeconds(20);
    KeywordPlacement::insertMissingKeywordAtPlayhead(editor);
    QStringList labels;
    for (const EditorKeyword& b : byStart(editor.keywords())) {
        const std::optional<DialogueKeyword> k = b.keyword(&state);
        labels.append(k ? k->displayNumber() : QStringLiteral("?"));
    }
    r.check(afterFirst == 2 && labels == QStringList{"001", "001V"},
            QStringLiteral("G14: ⌘G on the scene-11 clip inserts 001V after 001 and then nothing more (got ")
                + HarnessText::list(labels) + QLatin1Char(')'));

    // 8. Timeline, scene-9 clip.
    editor.commitCurrentClip();
    // Clip 2 starts with no blocks, so ⌘G has to take scene 9's first line and not the merged
    // scene's 001.
    editor.loadClip(2);
    editor.setPlayheadSeconds(0);
    KeywordPlacement::insertMissingKeywordAtPlayhead(editor);
    const QStringList onNine = blockDialogues(editor.keywords(), state);
    r.check(onNine == QStringList{"S9-L1"},
            QStringLiteral("G15: ⌘G on an empty scene-9 clip inserts S9-L1, not the merged scene's 001 (got ")
                + HarnessText::list(onNine) + QLatin1Char(')'));

    // 9. Export.
    editor.commitCurrentClip();
    {
        // The braces end this PinnedSettings object's life right after the export checks.
        const PinnedSettings pinned({{QStringLiteral("characterNameCase"), QJsonValue(QStringLiteral("uppercase"))},
                                     {QStringLiteral("useAlternativeCommas"), QJsonValue(true)}});
        const QHash<QUuid, QString> classic = state.keywordDisplayNumbers();
        const QMap<QString, QStringList> exported = KeywordNumberingTests::exportedKeywordValues(state, editor.clipNames(), r);
        for (const QString& clipName : editor.clipNames()) {
            QStringList want;
            // Each expected value is the Classic display number, a space, the character, a space
            // and the dialogue. An id missing from the number map yields "?".
            for (const EditorKeyword& b : byStart(state.timelineEdits().value(clipName).keywords)) {
                const DialogueKeyword k = state.keywordStore().value(b.keywordId);
                want.append(classic.value(b.keywordId, QStringLiteral("?")) + QLatin1Char(' ') + k.character + QLatin1Char(' ')
                            + k.dialogue);
            }
            QStringList got = exported.value(clipName);
            // Both lists are sorted, so the check ignores the order in which markers come out of
            // the exporter.
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            r.check(got == want, QStringLiteral("G16 [") + clipName
                                     + QStringLiteral("]: exported marker values == Classic/Block labels (got ")
                                     + HarnessText::list(got) + QStringLiteral(", want ") + HarnessText::list(want)
                                     + QLatin1Char(')'));
        }
    }
    // Detaches the local editor from the state before the re-parse.
    state.setActiveEditor(nullptr);

    // 10. Re-parse.
    AppState reparsed;
    // The golden script is restricted to the selection, which now holds "10,8", and then
    // renumbered. Restrict alone keeps the old per-scene numbers, as F2 shows.
    reparsed.setKeywords(ScriptParser::restrict(KeywordNumberingTests::goldenScript(), state.selectedScenes(), {}));
    reparsed.renumberAllKeywords();
    const QStringList again = ScriptFixtures::dialogues(reparsed.keywords());
    r.check(again == gathered, QStringLiteral("G17: re-parse re-applies the non-adjacent merge with the same gathering (got ")
                                   + HarnessText::list(again) + QLatin1Char(')'));
    const QList<qint64> numbers = ScriptFixtures::numbers(reparsed.keywords());
    // The re-parse carries no suffix, so scene 11 numbers 1, 2 here where G7 showed 001 and 001V.
    r.check(numbers == QList<qint64>{1, 2, 3, 4, 5, 6, 1, 2, 1, 2, 1, 2},
            QStringLiteral("G18: re-parse numbers the merged scene 1…6 (got ") + HarnessText::list(numbers) + QLatin1Char(')'));
    r.check(KeywordNumberingTests::mismatchedSurfaces(reparsed).isEmpty(), QStringLiteral("G19: all surfaces agree after the re-parse"));
}

}

// Builds an FCPXML event in which clip i becomes asset a<i> with its own UID, SIG and a
// placeholder file path, plus an asset-clip referencing a<i>. Every clip starts at 0 s and lasts
// 60 s, which matches the EventClipInfo set up in exportedKeywordValues. The frame duration
// 100/2400 s is 1/24 s, the 24.0 rate handed to the exporter.
QString KeywordNumberingTests::exportSourceEvent(const QStringList& clipNames)
{
    QStringList lines{
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<!DOCTYPE fcpxml>"),
        QStringLiteral("<fcpxml version=\"1.11\">"),
        QStringLiteral("    <resources>"),
        QStringLiteral("        <format id=\"r1\" name=\"FFVideoFormat1080p24\" frameDuration=\"100/2400s\" width=\"1920\" height=\"1080\"/>"),
    };
    for (qsizetype i = 0; i < clipNames.size(); ++i) {
        const QString n = QString::number(i);
        // Clip names are HTML-escaped so characters such as & or " cannot break the attribute.
        lines.append(QStringLiteral("    <asset id=\"a%1\" name=\"%2\" uid=\"UID%1\" start=\"0s\" duration=\"60s\" hasVideo=\"1\" format=\"r1\">")
                         .arg(n, clipNames[i].toHtmlEscaped()));
        lines.append(QStringLiteral("        <media-rep kind=\"original-media\" sig=\"SIG%1\" src=\"file:///tmp/nonexistent_%1.mov\"/>").arg(n));
        lines.append(QStringLiteral("    </asset>"));
    }
    lines.append(QStringLiteral("    </resources>"));
    lines.append(QStringLiteral("    <library>"));
    lines.append(QStringLiteral("        <event name=\"Golden Event\" uid=\"GOLDENEVENT\">"));
    for (qsizetype i = 0; i < clipNames.size(); ++i) {
        lines.append(QStringLiteral("        <asset-clip name=\"%1\" ref=\"a%2\" offset=\"0s\" start=\"0s\" duration=\"60s\" format=\"r1\" tcFormat=\"NDF\"/>")
                         .arg(clipNames[i].toHtmlEscaped(), QString::number(i)));
    }
    lines.append(QStringLiteral("        </event>"));
    lines.append(QStringLiteral("    </library>"));
    lines.append(QStringLiteral("</fcpxml>"));
    // The lines are joined with newlines and no trailing newline is added.
    return lines.join(QLatin1Char('\n'));
}

// Exports the state's timeline edits against the synthetic event, then parses the result back into
// a map from asset-clip name to keyword values. An exception from either stage is recorded as a
// failure and gives an empty map.
QMap<QString, QStringList> KeywordNumberingTests::exportedKeywordValues(const AppState& state, const QStringList& clipNames,
                                                                        HarnessReport& report)
{
    QList<EventClipInfo> clips;
    for (const QString& name : clipNames) {
        EventClipInfo::Init init;
        init.clipName = name;
        init.sourceStartTC = ExactTime(0);
        init.duration = ExactTime(60);
        init.clipType = EventClipInfo::ClipType::assetClip;
        init.audioSrcChannel = 1;
        // Each clip starts at 0 and runs 60 s, the same values exportSourceEvent writes.
        clips.append(EventClipInfo(init));
    }
    KeywordExporter::Options options;
    // No handle frames are added, and the three optional extras are switched off.
    options.handleStartFrames = 0;
    options.handleEndFrames = 0;
    options.includeZusatztitel = false;
    options.includeActionCut = false;
    options.includeRejectedOutsideActionCut = false;
    QString xml;
    try {
        // 24.0 is the frame rate that matches the event's 1/24 s frame duration.
        xml = KeywordExporter::exportKeywordsFromEventDirect(exportSourceEvent(clipNames), clips, state.timelineEdits(),
                                                             state.keywordStore(), options, 24.0, std::nullopt)
                  .xml;
    } catch (const std::exception& error) {
        report.recordFailure(QStringLiteral("G: exportKeywordsFromEventDirect threw ") + QString::fromUtf8(error.what()));
        return {};
    }
    QMap<QString, QStringList> out;
    try {
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(xml);
        FCPXMLElement event;
        // The first event under the library is used, and the first top-level event is the
        // fallback.
        if (document.library() && !document.library().events().empty())
            event = document.library().events().front();
        else if (!document.topLevelEvents().empty())
            event = document.topLevelEvents().front();
        // Without any event, an empty map is returned and nothing is recorded here. G16 then fails
        // each clip against its expected labels.
        if (!event)
            return {};
        for (const FCPXMLElement& item : event.items()) {
            // Only asset-clips are read. Any other item in the event is skipped.
            if (!item.is(FCPXMLElementKind::AssetClip))
                continue;
            QStringList values;
            for (const FCPXMLElement& keyword : item.keywords())
                values.append(keyword.value().value_or(QString()));
            // A clip without a name is filed under "?". A repeated name overwrites the earlier
            // entry.
            out.insert(item.name().value_or(QStringLiteral("?")), values);
        }
    } catch (const std::exception&) {
        // A parse failure discards every value read so far and returns an empty map.
        report.recordFailure(QStringLiteral("G: exported XML could not be re-parsed"));
        return {};
    }
    return out;
}

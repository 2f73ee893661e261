/*
 * Self-checks for moving screenplay lines between sessions through ScriptTransfer. A source
 * session is turned into a transfer document, which is round-tripped through bytes, a file and a
 * named pasteboard. The document is then planned and applied into empty, populated, merged-scene
 * and split-placement targets. Each section builds its own AppState fixtures with sourceSession or
 * stateWith, gets a document from the document helper, and records outcomes on one shared
 * HarnessReport. runAll runs sections A to D, F and G in table order inside a PrivateHome, then
 * section E, which saves and reloads through a real SessionManager and refuses to run if the
 * sessions folder already holds sessions.
 */
#include "selfchecks/sessions/ScriptTransferTests.h"

#include "core/AppPaths.h"
#include "core/Log.h"
#include "core/Pasteboard.h"
#include "core/UndoManager.h"
#include "model/AppState.h"
#include "selfchecks/HarnessReport.h"
#include "selfchecks/HarnessText.h"
#include "selfchecks/PrivateHome.h"
#include "sessions/ScriptTransfer.h"
#include "sessions/SessionManager.h"

#include <QDir>
#include <QFile>
#include <exception>

namespace {

// Speaker names shared by every fixture. line2Text is also the key section G uses to find the
// second line in the source, the document and the target, so no other fixture line in scene 9 may
// carry the same dialogue.
const QString speakerA = QStringLiteral("NORA");
const QString speakerB = QStringLiteral("VIKTOR");
const QString speakerC = QStringLiteral("ELLEN");
const QString line2Text = QStringLiteral("Dann fahren wir eben morgen.");

// Builds one fixture line. With the defaults it is an active, authored line with an empty suffix
// that was not added by hand. Passing std::nullopt as the scene gives the scene-less line that D3b
// expects the plan to report.
DialogueKeyword line(const QString& character, const QString& dialogue, const std::optional<QString>& scene,
                     const QString& suffix = QString(), bool isSelected = true, bool isManuallyAdded = false,
                     const ScriptProvenance& provenance = ScriptProvenance::authored())
{
    DialogueKeyword k;
    k.character = character;
    k.dialogue = dialogue;
    k.sceneNumber = scene;
    k.suffix = suffix;
    k.isSelected = isSelected;
    k.isManuallyAdded = isManuallyAdded;
    k.provenance = provenance;
    return k;
}

// Builds script provenance anchored in scene "9" at the given index. The origin keeps the parsed
// character and dialogue, which may differ from the line's current text: the first source line was
// corrected afterwards. So A3 and B11 show that the anchor itself travels, not just the current
// wording.
ScriptProvenance parsed(qint64 index, const QString& character, const QString& dialogue)
{
    ScriptOrigin origin;
    origin.anchor = ScriptAnchor{QStringLiteral("9"), index};
    origin.character = character;
    origin.dialogue = dialogue;
    return ScriptProvenance::script(origin);
}

// Scene 9 holds five lines: a parsed line whose dialogue was edited by hand, a parsed line, a
// variant with suffix "V", a deactivated line and a hand-added line. With start 26 the tests
// expect 026, 027, 027V, 028, 029. The variant shares its base line's number, and the deactivated
// line still takes a number.
std::unique_ptr<AppState> sourceSession()
{
    auto state = std::make_unique<AppState>();
    const QString nine = QStringLiteral("9");
    state->setKeywords({
        line(speakerA, QStringLiteral("Wir haben den Zug verpasst, schon wieder!"), nine, {}, true, false,
             parsed(0, speakerA, QStringLiteral("Wir haben den Zug verpasst."))),
        line(speakerB, line2Text, nine, {}, true, false, parsed(1, speakerB, line2Text)),
        line(speakerB, QStringLiteral("Oder wir nehmen doch den Bus."), nine, QStringLiteral("V")),
        line(speakerA, QStringLiteral("Der Bus fährt heute nicht."), nine, {}, false),
        line(speakerA, QStringLiteral("Dann laufen wir halt, Herrgott."), nine, {}, true, true),
    });
    // The start number has to be in place before renumberAllKeywords runs, otherwise the labels
    // would be computed without it.
    state->setSceneStartNumbers({{nine, 26}});
    state->renumberAllKeywords();
    return state;
}

// Same order of steps as sourceSession. An empty starts map leaves every scene numbered from its
// default, which C8 and D7 read as 001, 002 and so on.
std::unique_ptr<AppState> stateWith(const QList<DialogueKeyword>& lines, const SceneStartNumbers& starts = {})
{
    auto state = std::make_unique<AppState>();
    state->setKeywords(lines);
    state->setSceneStartNumbers(starts);
    state->renumberAllKeywords();
    return state;
}

// Turns what() into a QString so failure messages can show why a fixture or codec step threw.
QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// Turns a throwing document build into a recorded fixture failure plus nullopt. Callers return at
// once on nullopt, so one broken fixture ends only its own section, not the whole run.
std::optional<ScriptTransferDocument> document(HarnessReport& r, const AppState& state, const QString& name)
{
    try {
        return ScriptTransfer::document(state, name);
    } catch (const std::exception& error) {
        r.fail(QStringLiteral("fixture: could not build a transfer document (") + errorText(error) + QLatin1Char(')'));
        return std::nullopt;
    }
}

// Compares every transferred field except exportedAt. A1b checks that one separately, with a
// tolerance of under one second.
bool carriesSamePayload(const ScriptTransferDocument& a, const ScriptTransferDocument& b)
{
    return a.formatVersion == b.formatVersion && a.sourceSessionName == b.sourceSessionName && a.appVersion == b.appVersion
        && a.lines == b.lines && a.sceneStartNumbers == b.sceneStartNumbers;
}

// Display numbers of one scene, in keyword order. Comparing the optional scene to a QString
// matches only lines that have that scene, so scene-less lines never show up here.
QStringList labels(const AppState& state, const QString& scene)
{
    QStringList out;
    for (const DialogueKeyword& k : state.keywords()) {
        if (k.sceneNumber == scene)
            out.append(k.displayNumber());
    }
    return out;
}

// Projects every keyword through get, in session order. Two states compare equal only when they
// have the same count, the same order and equal values, which is what B6 to B11 rely on.
template <typename F>
QList<std::invoke_result_t<F, const DialogueKeyword&>> field(const AppState& state, F get)
{
    QList<std::invoke_result_t<F, const DialogueKeyword&>> out;
    for (const DialogueKeyword& k : state.keywords())
        out.append(get(k));
    return out;
}

// Formats a start map for failure messages. For example {"9": 4} becomes ["9": 4], and an empty
// map becomes [:].
QString startsText(const SceneStartNumbers& starts)
{
    QStringList entries;
    for (auto it = starts.cbegin(); it != starts.cend(); ++it)
        entries.append(QLatin1Char('"') + it.key() + QStringLiteral("\": ") + QString::number(it.value()));
    return entries.isEmpty() ? QStringLiteral("[:]") : QLatin1Char('[') + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Returns a pointer into plan.scenes, valid only while that plan lives. Returns nullptr when the
// scene has no row, and every caller checks for that before reading.
const ScriptTransfer::SceneOutcome* row(const ScriptTransfer::ImportPlan& plan, const QString& scene)
{
    for (const ScriptTransfer::SceneOutcome& outcome : plan.scenes) {
        if (outcome.scene == scene)
            return &outcome;
    }
    return nullptr;
}

// A timeline block bound to the line's id with the given start and end seconds. Only the keyword
// id and the geometry matter to these checks.
EditorKeyword placement(const DialogueKeyword& k, double start, double end)
{
    return EditorKeyword(k.id, start, end, ConfidenceLevel::high, false, false);
}

// Wraps blocks into a clip's edits, leaving every other field at its default.
ClipTimelineEdits clipEdits(const QList<EditorKeyword>& blocks)
{
    ClipTimelineEdits edits;
    edits.keywords = blocks;
    return edits;
}

// The labels expected for scene 9 whenever the source's start of 26 arrives intact; B13, C15, D8
// and E3 all compare against this list.
const QStringList sourceLabels{"026", "027", "027V", "028", "029"};

// ---- A. Codec --------------------------------------------------------------------------------

void runCodec(HarnessReport& r)
{
    // Each section builds its own source, so state changes in one section cannot leak into
    // another.
    const auto source = sourceSession();
    const std::optional<ScriptTransferDocument> doc = document(r, *source, QStringLiteral("Day 1"));
    if (!doc)
        return;
    // Declared outside the try so the checks after it can read the decoded copy.
    ScriptTransferDocument decoded;
    try {
        // Encode and decode share one try. If either throws, A1 fails and the rest of A is
        // skipped, including the file and pasteboard checks.
        decoded = ScriptTransfer::decode(ScriptTransfer::encode(*doc));
    } catch (const std::exception&) {
        r.fail(QStringLiteral("A1: encode → decode round-trip"));
        return;
    }
    r.check(carriesSamePayload(decoded, *doc), QStringLiteral("A1: encode → decode is lossless (every transferred field)"));
    r.check(qAbs(decoded.exportedAt.msecsTo(doc->exportedAt)) < 1000, QStringLiteral("A1b: the export timestamp survives to the second"));
    // A default of -1 tells a missing key apart from a wrong value in the failure message.
    const qint64 start = decoded.sceneStartNumbers.value(QStringLiteral("9"), -1);
    r.check(start == 26, QStringLiteral("A2: the per-scene start travels RESOLVED (got %1)").arg(start));
    // Collects the optional provenance of both line lists, in order, so A3 compares anchors
    // position by position.
    QList<std::optional<ScriptProvenance>> before;
    QList<std::optional<ScriptProvenance>> after;
    for (const DialogueKeyword& k : doc->lines)
        before.append(k.provenance);
    for (const DialogueKeyword& k : decoded.lines)
        after.append(k.provenance);
    r.check(after == before, QStringLiteral("A3: ScriptProvenance anchors survive the codec"));
    try {
        // decode must throw on data that is not JSON; reaching the next line means it accepted the
        // bytes.
        ScriptTransfer::decode(QByteArrayLiteral("not json at all"));
        r.fail(QStringLiteral("A4: arbitrary data is refused"));
    } catch (const std::exception&) {
        r.line(QStringLiteral("  ✓ A4: arbitrary data is refused"));
    }
    {
        // A copy with format version 2 must still encode. If encoding throws, A5 is recorded as
        // not run rather than failed, since the refusal was never exercised.
        ScriptTransferDocument newer = *doc;
        newer.formatVersion = 2;
        std::optional<QByteArray> data;
        try {
            data = ScriptTransfer::encode(newer);
        } catch (const std::exception& error) {
            r.notRun(QStringLiteral("A5: a newer format version is refused — the version-2 copy could not be encoded (")
                     + errorText(error) + QLatin1Char(')'));
        }
        if (data) {
            try {
                ScriptTransfer::decode(*data);
                r.fail(QStringLiteral("A5: a newer format version is refused"));
            } catch (const ScriptTransfer::TransferError& error) {
                if (error.kind() == ScriptTransfer::TransferError::Kind::unsupportedVersion)
                    r.line(QStringLiteral("  ✓ A5: a newer format version is refused by version, not by parse luck"));
                else
                    r.fail(QStringLiteral("A5: a newer format version is refused with the WRONG error (") + error.description()
                           + QLatin1Char(')'));
            } catch (const std::exception& error) {
                r.fail(QStringLiteral("A5: a newer format version is refused with the WRONG error (") + errorText(error)
                       + QLatin1Char(')'));
            }
        }
    }
    // A UUID in the file name gives each run its own file in the temporary folder. The file is
    // removed at the end of the section, whether or not the write succeeded.
    const QString file = AppPaths::temporaryDirectoryWithSlash() + QStringLiteral("qxr-transfer-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".kestrunelines");
    try {
        ScriptTransfer::write(*doc, file);
        r.check(carriesSamePayload(ScriptTransfer::read(file), *doc), QStringLiteral("A6: file write → read round-trip"));
    } catch (const std::exception& error) {
        r.fail(QStringLiteral("A6: file write → read round-trip (") + errorText(error) + QLatin1Char(')'));
    }
    // A dedicated named pasteboard, cleared before A7 so it starts empty and cleared again after
    // A9 so nothing from the test stays behind.
    Pasteboard& board = Pasteboard::named(QStringLiteral("KestruneProScriptTransferTests"));
    board.clearContents();
    r.check(!ScriptTransfer::pasteboardHasScript(board), QStringLiteral("A7: an empty pasteboard offers nothing to paste"));
    try {
        ScriptTransfer::copy(*doc, board);
        r.check(ScriptTransfer::pasteboardHasScript(board), QStringLiteral("A8: after Copy, Paste is offered"));
        r.check(carriesSamePayload(ScriptTransfer::paste(board), *doc), QStringLiteral("A9: pasteboard copy → paste round-trip"));
    } catch (const std::exception& error) {
        r.fail(QStringLiteral("A9: pasteboard copy → paste round-trip (") + errorText(error) + QLatin1Char(')'));
    }
    board.clearContents();
    QFile::remove(file);
}

// ---- B. Import into an empty session ---------------------------------------------------------

void runEmptyTarget(HarnessReport& r)
{
    // Section B imports into a brand-new AppState, so the plan must treat every scene as added.
    const auto source = sourceSession();
    const std::optional<ScriptTransferDocument> doc = document(r, *source, QStringLiteral("Day 1"));
    if (!doc)
        return;
    AppState target;
    // The plan is taken before apply, so it describes the empty target and not the target after
    // the import.
    const ScriptTransfer::ImportPlan plan = ScriptTransfer::plan(*doc, target);
    // The scene set {"9"} is the ticked selection; only scenes named here are imported.
    const ScriptTransfer::ImportResult result = ScriptTransfer::apply(*doc, {QStringLiteral("9")}, target);
    r.check(plan.scenes.size() == 1 && plan.scenes.first().scene == QStringLiteral("9"),
            QStringLiteral("B1: the plan lists the document's one scene"));
    // Each check tests isEmpty first, so first() is never called on an empty scene list.
    r.check(!plan.scenes.isEmpty() && plan.scenes.first().isSelectedByDefault,
            QStringLiteral("B2: a session with no script takes everything by default"));
    r.check(!plan.scenes.isEmpty() && plan.scenes.first().displacedLineCount == 0 && plan.untouchedScenes.isEmpty(),
            QStringLiteral("B3: nothing is displaced and nothing is left behind"));
    r.check(result.importedLineCount == 5 && result.addedScenes == QStringList{"9"} && result.replacedScenes.isEmpty(),
            QStringLiteral("B4: 5 lines arrive as an ADDED scene"));
    r.check(result.numberingMismatches.isEmpty(), QStringLiteral("B5: the import's own numbering check is clean (")
                                                      + HarnessText::list(result.numberingMismatches) + QLatin1Char(')'));
    r.check(field(target, [](const DialogueKeyword& k) { return k.character; })
                == field(*source, [](const DialogueKeyword& k) { return k.character; }),
            QStringLiteral("B6: characters arrive in script order"));
    r.check(field(target, [](const DialogueKeyword& k) { return k.dialogue; })
                == field(*source, [](const DialogueKeyword& k) { return k.dialogue; }),
            QStringLiteral("B7: dialogue text arrives verbatim (including the hand-edited line)"));
    r.check(field(target, [](const DialogueKeyword& k) { return k.suffix; })
                == field(*source, [](const DialogueKeyword& k) { return k.suffix; }),
            QStringLiteral("B8: suffixes arrive verbatim"));
    r.check(field(target, [](const DialogueKeyword& k) { return k.isSelected; })
                == field(*source, [](const DialogueKeyword& k) { return k.isSelected; }),
            QStringLiteral("B9: the deactivated line is still deactivated"));
    r.check(field(target, [](const DialogueKeyword& k) { return k.isManuallyAdded; })
                == field(*source, [](const DialogueKeyword& k) { return k.isManuallyAdded; }),
            QStringLiteral("B10: the hand-added improvisation keeps its category"));
    r.check(field(target, [](const DialogueKeyword& k) { return k.provenance; })
                == field(*source, [](const DialogueKeyword& k) { return k.provenance; }),
            QStringLiteral("B11: ScriptProvenance is carried — a re-parse of the same screenplay can still reconcile onto these lines"));
    // Compares label lists from both states. got must equal the source's own labels and also the
    // literal sourceLabels, so a source that lost its start would be caught too.
    const QStringList got = labels(target, QStringLiteral("9"));
    const QStringList want = labels(*source, QStringLiteral("9"));
    r.check(got == want, QStringLiteral("B12: the numbering is IDENTICAL to the source (") + HarnessText::list(got)
                             + QStringLiteral(" vs ") + HarnessText::list(want) + QLatin1Char(')'));
    r.check(got == sourceLabels,
            QStringLiteral("B13: the labels are the source session's per-scene start numbering (#586, scene 9 from 026), not a "
                           "fresh 001 (got ")
                + HarnessText::list(got) + QLatin1Char(')'));
    // The source ids collected here must not show up in the target's keyword order. Every imported
    // line must carry an id of its own.
    const QList<QUuid> sourceIds = field(*source, [](const DialogueKeyword& k) { return k.id; });
    r.check(std::none_of(target.keywordOrder().cbegin(), target.keywordOrder().cend(),
                         [&](const QUuid& id) { return sourceIds.contains(id); }),
            QStringLiteral("B14: every arriving line got a FRESH id — re-importing into its own session cannot trap on a duplicate key"));
    // A second apply into the same target finds scene 9 already there. It must report the scene as
    // replaced and leave 5 lines, not 10.
    const ScriptTransfer::ImportResult again = ScriptTransfer::apply(*doc, {QStringLiteral("9")}, target);
    r.check(again.replacedScenes == QStringList{"9"} && target.keywords().size() == 5,
            QStringLiteral("B15: re-importing the same script into the same session replaces the scene instead of duplicating or "
                           "trapping"));
}

// ---- C. Import into a session that already has work ------------------------------------------

void runPopulatedTarget(HarnessReport& r)
{
    const auto source = sourceSession();
    const std::optional<ScriptTransferDocument> doc = document(r, *source, QStringLiteral("Day 1"));
    if (!doc)
        return;
    const QString nine = QStringLiteral("9");
    const QString twelve = QStringLiteral("12");
    // The target has scenes 9 and 12 with two lines each and no custom starts, so each scene reads
    // 001, 002 before the import.
    auto target = stateWith({line(speakerA, QStringLiteral("Wer ist da?"), nine), line(speakerB, QStringLiteral("Nur ich."), nine),
                             line(speakerC, QStringLiteral("Es ist spät."), twelve),
                             line(speakerC, QStringLiteral("Geh schlafen."), twelve)});
    QList<DialogueKeyword> old9;
    QList<DialogueKeyword> old12;
    // There are only two scenes, so a ternary is enough to sort each line into old9 or old12.
    for (const DialogueKeyword& k : target->keywords())
        (k.sceneNumber == nine ? old9 : old12).append(k);
    // One close-match result per line, four in all, so the plan can count the matches a
    // replacement would displace.
    QList<MatchResult> results;
    for (const DialogueKeyword& k : old9 + old12) {
        MatchResult result;
        result.keywordId = k.id;
        result.bestSimilarity = 0.9;
        result.matchStatus = MatchStatus::closeMatch;
        results.append(result);
    }
    target->setMatchResults(results);
    // One placement per line: CLIP-9 holds scene 9's two lines and CLIP-12 holds scene 12's two
    // lines.
    QList<EditorKeyword> clip9;
    QList<EditorKeyword> clip12;
    for (const DialogueKeyword& k : old9)
        clip9.append(placement(k, 0, 1.0));
    for (const DialogueKeyword& k : old12)
        clip12.append(placement(k, 0, 1.0));
    target->setTimelineEdits({{QStringLiteral("CLIP-9"), clipEdits(clip9)}, {QStringLiteral("CLIP-12"), clipEdits(clip12)}});
    QList<QUuid> old12Ids;
    for (const DialogueKeyword& k : old12)
        old12Ids.append(k.id);
    QList<QUuid> old9Ids;
    for (const DialogueKeyword& k : old9)
        old9Ids.append(k.id);
    // Records scene 12's result ids, not just their keyword ids, before the import. C9 can then
    // prove that the very same result records survive.
    QSet<QUuid> results12;
    for (const MatchResult& result : target->matchResults()) {
        if (old12Ids.contains(result.keywordId))
            results12.insert(result.id);
    }

    // The plan is taken before apply, so its displaced counts describe the two scene 9 lines and
    // their two matches and two placements.
    const ScriptTransfer::ImportPlan plan = ScriptTransfer::plan(*doc, *target);
    const ScriptTransfer::SceneOutcome* row9 = row(plan, nine);
    if (!row9) {
        r.fail(QStringLiteral("C1: the plan lists scene 9"));
        return;
    }
    r.check(row9->isReplacement() && row9->displacedLineCount == 2,
            QStringLiteral("C1: scene 9 is a REPLACEMENT of the 2 lines this session has"));
    r.check(row9->isSelectedByDefault,
            QStringLiteral("C2: a scene this session already has is pre-ticked — the same scene shot over two days, its lines "
                           "brought over from the other day's session"));
    r.check(row9->displacedMatchCount == 2 && row9->displacedPlacementCount == 2,
            QStringLiteral("C3: the sheet can state what a replacement costs (%1 matches, %2 placements)")
                .arg(row9->displacedMatchCount)
                .arg(row9->displacedPlacementCount));
    r.check(plan.untouchedScenes == QStringList{"12"},
            QStringLiteral("C4: scene 12 is named as untouched (got ") + HarnessText::list(plan.untouchedScenes) + QLatin1Char(')'));

    // Only scene 9 is ticked. Scene 12 must come through with its lines, results and placements
    // unchanged.
    const ScriptTransfer::ImportResult result = ScriptTransfer::apply(*doc, {nine}, *target);
    r.check(result.replacedScenes == QStringList{"9"} && result.addedScenes.isEmpty(),
            QStringLiteral("C5: scene 9 replaced, nothing else added"));
    r.check(result.numberingMismatches.isEmpty(),
            QStringLiteral("C6: numbering check clean (") + HarnessText::list(result.numberingMismatches) + QLatin1Char(')'));
    // Reads the post-import state in a single pass: scene 12's ids in order for C7, and every
    // scene number in order for C14.
    QList<QUuid> now12;
    QStringList scenes;
    for (const DialogueKeyword& k : target->keywords()) {
        if (k.sceneNumber == twelve)
            now12.append(k.id);
        if (k.sceneNumber)
            scenes.append(*k.sceneNumber);
    }
    r.check(now12 == old12Ids, QStringLiteral("C7: scene 12's lines are the SAME objects, not rebuilt"));
    const QStringList labels12 = labels(*target, twelve);
    r.check(labels12 == QStringList{"001", "002"},
            QStringLiteral("C8: scene 12's numbering is unchanged (got ") + HarnessText::list(labels12) + QLatin1Char(')'));
    QSet<QUuid> kept12;
    bool any9 = false;
    // Sorts the surviving results: those on old scene 12 lines are collected, and any result still
    // pointing at a replaced scene 9 line sets any9.
    for (const MatchResult& m : target->matchResults()) {
        if (old12Ids.contains(m.keywordId))
            kept12.insert(m.id);
        any9 = any9 || old9Ids.contains(m.keywordId);
    }
    r.check(kept12 == results12,
            QStringLiteral("C9: scene 12's match results SURVIVED — a wholesale keywords assignment would have wiped all of them"));
    r.check(target->timelineEdits().contains(QStringLiteral("CLIP-12"))
                && target->timelineEdits().value(QStringLiteral("CLIP-12")).keywords.size() == 2,
            QStringLiteral("C10: scene 12's timeline placements survived"));
    r.check(!any9, QStringLiteral("C11: the replaced lines' match results are pruned"));
    r.check(target->timelineEdits().contains(QStringLiteral("CLIP-9"))
                && target->timelineEdits().value(QStringLiteral("CLIP-9")).keywords.isEmpty(),
            QStringLiteral("C12: the replaced lines' timeline placements are pruned"));
    // Four results before the import minus two pruned for scene 9 leaves exactly two.
    r.check(target->matchResults().size() == 2,
            QStringLiteral("C13: exactly the 2 scene-12 results remain (got %1)").arg(target->matchResults().size()));
    // The five imported lines come first and scene 12's two follow, so the block took scene 9's
    // earlier place instead of being appended at the end.
    r.check(scenes == QStringList{"9", "9", "9", "9", "9", "12", "12"},
            QStringLiteral("C14: the imported block landed where scene 9 sat — the session's scene ORDER is its own (got ")
                + HarnessText::list(scenes) + QLatin1Char(')'));
    const QStringList labels9 = labels(*target, nine);
    r.check(labels9 == sourceLabels,
            QStringLiteral("C15: the per-scene start numbering (#586) came across intact (got ") + HarnessText::list(labels9)
                + QLatin1Char(')'));
    // The start must be stored in the target's own map, not only show up in the labels, so a later
    // renumber keeps 026.
    r.check(target->sceneStartNumbers().value(nine) == 26,
            QStringLiteral("C16: and it is anchored in sceneStartNumbers, so the next edit cannot revert it"));

    // A separate state with its own undo manager. It holds one scene 9 line with start 4, so its
    // label is 004 before the import.
    auto undoTarget = std::make_unique<AppState>();
    UndoManager* undo = new UndoManager(undoTarget.get());
    undoTarget->setWindowUndoManager(undo);
    undoTarget->setKeywords({line(speakerA, QStringLiteral("Hallo?"), nine)});
    undoTarget->setSceneStartNumbers({{nine, 4}});
    undoTarget->renumberAllKeywords();
    const QList<DialogueKeyword> remembered = undoTarget->keywords();
    // One undo must revert the whole import, lines and start number together, back to the keywords
    // captured in remembered and the start of 4.
    ScriptTransfer::apply(*doc, {nine}, *undoTarget);
    undo->undo();
    r.check(undoTarget->keywords() == remembered, QStringLiteral("C17: ⌘Z restores the displaced lines exactly"));
    r.check(undoTarget->sceneStartNumbers() == SceneStartNumbers{{nine, 4}},
            QStringLiteral("C18: ⌘Z restores the per-scene start too (got ") + startsText(undoTarget->sceneStartNumbers())
                + QLatin1Char(')'));
}

// ---- D. Scope and numbering edges ------------------------------------------------------------

void runScopeAndNumbering(HarnessReport& r)
{
    const QString nine = QStringLiteral("9");
    // A two-scene source, 9 and 20, with default starts. Its document is reused for D1 to D7 and
    // D9.
    const auto twoScene = stateWith({line(speakerA, QStringLiteral("Neun."), nine),
                                     line(speakerA, QStringLiteral("Zwanzig."), QStringLiteral("20"))});
    const std::optional<ScriptTransferDocument> twoDoc = document(r, *twoScene, QStringLiteral("Day 1"));
    if (!twoDoc)
        return;
    // The target already has scene 9 but not scene 20. Only 9 is applied, so D3 expects the
    // target's single line count to stay at one line in scene 9.
    auto dTarget = stateWith({line(speakerB, QStringLiteral("Schon da."), nine)});
    const ScriptTransfer::ImportPlan dPlan = ScriptTransfer::plan(*twoDoc, *dTarget);
    ScriptTransfer::apply(*twoDoc, {nine}, *dTarget);
    const ScriptTransfer::SceneOutcome* d9 = row(dPlan, nine);
    r.check(d9 && d9->isSelectedByDefault, QStringLiteral("D1: the scene this session already has is pre-ticked"));
    const ScriptTransfer::SceneOutcome* d20 = row(dPlan, QStringLiteral("20"));
    r.check(d20 && !d20->isSelectedByDefault,
            QStringLiteral("D2: a scene from another shooting day is NOT pre-ticked into a session that has a script"));
    r.check(dTarget->keywords().size() == 1 && dTarget->keywords().first().sceneNumber == nine,
            QStringLiteral("D3: an unticked scene stays out (got %1 lines)").arg(dTarget->keywords().size()));

    // One line without a scene and one in scene 9. The plan must count the scene-less line as
    // untransferable and list only scene 9 as a row.
    const auto sceneLess = stateWith({line(speakerA, QStringLiteral("Ohne Szene."), std::nullopt),
                                      line(speakerA, QStringLiteral("Mit Szene."), nine)});
    const std::optional<ScriptTransferDocument> sceneLessDoc = document(r, *sceneLess, QStringLiteral("Day 1"));
    if (!sceneLessDoc)
        return;
    AppState empty;
    // Planned against a fresh, empty state, since only the plan's report matters here.
    const ScriptTransfer::ImportPlan slPlan = ScriptTransfer::plan(*sceneLessDoc, empty);
    r.check(slPlan.untransferableLineCount == 1,
            QStringLiteral("D3b: the scene-less line is reported, not silently dropped (got %1)").arg(slPlan.untransferableLineCount));
    QStringList rowScenes;
    for (const ScriptTransfer::SceneOutcome& outcome : slPlan.scenes)
        rowScenes.append(outcome.scene);
    r.check(rowScenes == QStringList{"9"},
            QStringLiteral("D3c: and it does not turn up as a pseudo-scene row (got ") + HarnessText::list(rowScenes) + QLatin1Char(')'));

    // A merged key "8,9" with start 26, so its two lines read 026 and 027. Scene 9 arriving must
    // not match it just because 9 is one of its components.
    const QString merged = QStringLiteral("8,9");
    auto mergedTarget = stateWith({line(speakerC, QStringLiteral("Acht."), merged), line(speakerC, QStringLiteral("Neun auch."), merged)},
                                  {{merged, 26}});
    const ScriptTransfer::ImportPlan mPlan = ScriptTransfer::plan(*twoDoc, *mergedTarget);
    ScriptTransfer::apply(*twoDoc, {nine}, *mergedTarget);
    const ScriptTransfer::SceneOutcome* m9 = row(mPlan, nine);
    // m9 must exist and must not be a replacement. If it were, applying would remove the merged
    // scene's lines, which D5 also checks.
    r.check(m9 && !m9->isReplacement(),
            QStringLiteral("D4: scene 9 does not 'replace' a merged 8,9 — an overlap match would delete scene 8's lines nobody handed over"));
    r.check(labels(*mergedTarget, merged).size() == 2, QStringLiteral("D5: the merged scene's lines are all still there"));
    const QStringList mergedLabels = labels(*mergedTarget, merged);
    r.check(mergedLabels == QStringList{"026", "027"},
            QStringLiteral("D6: and the merged scene's own numbering is untouched (got ") + HarnessText::list(mergedLabels) + QLatin1Char(')'));
    // The arriving scene 9 had no custom start in twoDoc, so it must read 001 even though a key
    // containing 9 has start 26.
    const QStringList arriving = labels(*mergedTarget, nine);
    r.check(arriving == QStringList{"001"},
            QStringLiteral("D7: the ARRIVING scene 9 numbers from 1 as it did in the source — the merged key's 26 does not leak into "
                           "it by component overlap (got ")
                + HarnessText::list(arriving) + QLatin1Char(')'));

    const auto source = sourceSession();
    const std::optional<ScriptTransferDocument> doc = document(r, *source, QStringLiteral("Day 1"));
    if (!doc)
        return;
    // Two identical targets with start 40 for scene 9. start40a receives the source document,
    // which carries start 26, so its labels must become sourceLabels. start40b receives twoDoc,
    // which carries no start, so scene 9 must reset to 001.
    auto start40a = stateWith({line(speakerB, QStringLiteral("Vierzig."), nine)}, {{nine, 40}});
    ScriptTransfer::apply(*doc, {nine}, *start40a);
    auto start40b = stateWith({line(speakerB, QStringLiteral("Vierzig."), nine)}, {{nine, 40}});
    ScriptTransfer::apply(*twoDoc, {nine}, *start40b);
    const QStringList wins = labels(*start40a, nine);
    r.check(wins == sourceLabels,
            QStringLiteral("D8: the imported start (26) wins over the receiving session's own (40) — got ") + HarnessText::list(wins));
    const QStringList reset = labels(*start40b, nine);
    r.check(reset == QStringList{"001"},
            QStringLiteral("D9: a document with no custom start resets the receiving session's (got ") + HarnessText::list(reset)
                + QLatin1Char(')'));
}

// ---- F. Split placements ---------------------------------------------------------------------

void runSplitPlacements(HarnessReport& r)
{
    const auto source = sourceSession();
    const std::optional<ScriptTransferDocument> doc = document(r, *source, QStringLiteral("Day 1"));
    if (!doc)
        return;
    const QString nine = QStringLiteral("9");
    // Scene 9 has two lines and scene 12 has one; both scenes get placements so that a removed
    // scene and a kept scene can be compared.
    auto target = stateWith({line(speakerA, QStringLiteral("Eins."), nine), line(speakerB, QStringLiteral("Zwei."), nine),
                             line(speakerC, QStringLiteral("Zwölf."), QStringLiteral("12"))});
    const QList<DialogueKeyword> lines = target->keywords();
    // Splits one line into two blocks with the same keyword id, covering [0, t] and [t, 10].
    const auto split = [](const DialogueKeyword& k, double t) { return QList<EditorKeyword>{placement(k, 0, t), placement(k, t, 10)}; };
    target->setTimelineEdits({{QStringLiteral("CLIP-9"), clipEdits(split(lines[0], 4) + QList<EditorKeyword>{placement(lines[1], 10, 12)})},
                              {QStringLiteral("CLIP-12"), clipEdits(split(lines[2], 6))}});
    const QList<QUuid> old9{lines[0].id, lines[1].id};
    const QUuid old12 = lines[2].id;
    const ScriptTransfer::ImportPlan plan = ScriptTransfer::plan(*doc, *target);
    const ScriptTransfer::ImportResult result = ScriptTransfer::apply(*doc, {nine}, *target);
    // Every document line must have a scene. The timeline edits are session data and appear
    // nowhere in the document.
    r.check(!doc->lines.isEmpty() && std::all_of(doc->lines.cbegin(), doc->lines.cend(),
                                                 [](const DialogueKeyword& k) { return k.sceneNumber.has_value(); }),
            QStringLiteral("F0: the document carries script lines and nothing else — a split never travels"));
    const ScriptTransfer::SceneOutcome* row9 = row(plan, nine);
    // -1 when scene 9 has no row, so the failure message tells a missing row apart from a wrong
    // count.
    const int displaced = row9 ? row9->displacedPlacementCount : -1;
    r.check(displaced == 3, QStringLiteral("F1: the split pair counts as TWO placements plus the plain one = 3 (got %1)").arg(displaced));
    r.check(result.replacedScenes == QStringList{"9"}, QStringLiteral("F2: scene 9 replaced"));
    const TimelineEditsMap edits = target->timelineEdits();
    // -1 when CLIP-9 vanished entirely, which tells a removed clip apart from a clip that was
    // emptied.
    const int clip9 = edits.contains(QStringLiteral("CLIP-9")) ? int(edits.value(QStringLiteral("CLIP-9")).keywords.size()) : -1;
    r.check(clip9 == 0,
            QStringLiteral("F3: BOTH halves of the displaced split left with their line — no orphan half [got %1]").arg(clip9));
    bool pointsAtOld = false;
    // Scans every clip, not just CLIP-9, so a displaced line's block moved elsewhere would also be
    // caught.
    for (const ClipTimelineEdits& clip : edits) {
        for (const EditorKeyword& block : clip.keywords)
            pointsAtOld = pointsAtOld || old9.contains(block.keywordId);
    }
    r.check(!pointsAtOld, QStringLiteral("F4: no placement anywhere still points at a displaced line"));
    const QList<EditorKeyword> clip12 = edits.value(QStringLiteral("CLIP-12")).keywords;
    r.check(clip12.size() == 2 && std::all_of(clip12.cbegin(), clip12.cend(), [&](const EditorKeyword& b) { return b.keywordId == old12; }),
            QStringLiteral("F5: the untouched scene's split pair is intact — both halves, same keywordId [got %1]").arg(clip12.size()));
    // Scene 12's split must keep its exact geometry: [0, 6] and [6, 10].
    r.check(clip12.size() == 2 && clip12[0].startSeconds == 0 && clip12[1].startSeconds == 6 && clip12[0].endSeconds == 6
                && clip12[1].endSeconds == 10,
            QStringLiteral("F6: …with its geometry untouched"));
    // The arriving scene 9 ids must differ both from the removed lines and from the document's own
    // ids, so no kept placement can point at them.
    QList<QUuid> docIds;
    for (const DialogueKeyword& k : doc->lines)
        docIds.append(k.id);
    bool fresh = true;
    for (const DialogueKeyword& k : target->keywords()) {
        if (k.sceneNumber == nine)
            fresh = fresh && !old9.contains(k.id) && !docIds.contains(k.id);
    }
    r.check(fresh, QStringLiteral("F7: the arriving lines wear fresh ids, so no surviving placement can alias onto them"));
}

// ---- G. A per-line number override travels ---------------------------------------------------

void runOverrideTransfer(HarnessReport& r)
{
    const auto source = sourceSession();
    // Finds the second line by its text. Only the first match is taken, since the source holds
    // line2Text once.
    std::optional<QUuid> second;
    for (const DialogueKeyword& k : source->keywords()) {
        if (!second && k.dialogue == line2Text)
            second = k.id;
    }
    if (!second) {
        r.fail(QStringLiteral("G1 fixture: the source has its second line"));
        return;
    }
    // An override of 47 on the second line. The expected labels show that the variant follows its
    // base to 047V while the lines after it keep 028 and 029.
    r.check(source->setKeywordNumberOverride(*second, 47) == AppState::KeywordNumberOverrideResult::success(),
            QStringLiteral("G1 fixture: the override is accepted in the source"));
    const QStringList sourceNow = labels(*source, QStringLiteral("9"));
    r.check(sourceNow == QStringList{"026", "047", "047V", "028", "029"},
            QStringLiteral("G1 fixture: the source shows it, variant included (got ") + HarnessText::list(sourceNow) + QLatin1Char(')'));
    const std::optional<ScriptTransferDocument> doc = document(r, *source, QStringLiteral("Day 1"));
    if (!doc)
        return;
    AppState target;
    const ScriptTransfer::ImportResult result = ScriptTransfer::apply(*doc, {QStringLiteral("9")}, target);
    // Returns the override of the first line with line2Text, or nullopt when no line has it, so a
    // lost line fails the comparison with 47.
    const auto overrideOf = [](const QList<DialogueKeyword>& lines) -> std::optional<qint64> {
        for (const DialogueKeyword& k : lines) {
            if (k.dialogue == line2Text)
                return k.numberOverride;
        }
        return std::nullopt;
    };
    r.check(overrideOf(doc->lines) == 47, QStringLiteral("G2: the document carries the override"));
    r.check(overrideOf(target.keywords()) == 47, QStringLiteral("G3: …and so does the arriving line"));
    const QStringList arrived = labels(target, QStringLiteral("9"));
    r.check(arrived == sourceNow, QStringLiteral("G4: the numbering is IDENTICAL to the source, override included (")
                                      + HarnessText::list(arrived) + QStringLiteral(" vs ") + HarnessText::list(sourceNow)
                                      + QLatin1Char(')'));
    r.check(result.numberingMismatches.isEmpty(),
            QStringLiteral("G5: the import's own numbering check is clean (") + HarnessText::list(result.numberingMismatches)
                + QLatin1Char(')'));
}

// Counts directories with the session folder extension, hidden ones included, so sessions on disk
// that the list did not load are counted too.
int sessionFolderCount(const QString& sessionsFolder)
{
    const QStringList entries = QDir(sessionsFolder).entryList(
        {QStringLiteral("*.") + SessionManager::folderExtension()}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    return int(entries.size());
}

}

// ---- E. Save / load round trip ---------------------------------------------------------------

void ScriptTransferTests::runPersistence(HarnessReport& r, const QString& sessionsFolder)
{
    // The manager works on the folder passed in; runAll passes the folder resolved while its
    // PrivateHome is in place.
    SessionManager manager(sessionsFolder);
    manager.loadSessionList();
    // Takes the larger of the folders on disk and the loaded list, so sessions found either way
    // block the run.
    const int existing = std::max(sessionFolderCount(sessionsFolder), int(manager.sessions().size()));
    if (existing > 0) {
        r.line(QStringLiteral("  ✗ FAILED: refusing to run — %1 pre-existing session(s) in %2.").arg(existing).arg(sessionsFolder));
        r.line(QStringLiteral("            Re-launch with a throwaway KESTRUNE_HOME so this cannot touch real sessions."));
        r.recordFailure(QStringLiteral("E: refused to run against a real sessions folder"));
        return;
    }
    const auto source = sourceSession();
    const std::optional<ScriptTransferDocument> doc = document(r, *source, QStringLiteral("Day 1"));
    if (!doc)
        return;
    AppState receiving;
    // The receiving session has its own scene 12 line, so E4 can check that the import left it
    // alone across a reload.
    receiving.setKeywords({line(speakerC, QStringLiteral("Ich bin schon hier."), QStringLiteral("12"))});
    receiving.renumberAllKeywords();
    // With no current session, this save creates a new session named "Day 2" and makes it current;
    // created reads its id.
    manager.setCurrentSessionId(std::nullopt);
    manager.save(receiving, QStringLiteral("Day 2"));
    const std::optional<QUuid> created = manager.currentSessionId();
    if (!created) {
        r.fail(QStringLiteral("E1: could not create the receiving session"));
        return;
    }
    // The import goes into the in-memory state, and the save that follows has no name, so it
    // writes into the session just created.
    ScriptTransfer::apply(*doc, {QStringLiteral("9")}, receiving);
    manager.save(receiving);
    // A fresh state, so everything the checks read from it has to come from the saved session.
    AppState reloaded;
    manager.setCurrentSessionId(std::nullopt);
    manager.load(*created, reloaded);
    r.check(field(reloaded, [](const DialogueKeyword& k) { return k.dialogue; })
                == field(receiving, [](const DialogueKeyword& k) { return k.dialogue; }),
            QStringLiteral("E1: the imported lines survive save → load"));
    const qint64 start = reloaded.sceneStartNumbers().value(QStringLiteral("9"), -1);
    r.check(start == 26, QStringLiteral("E2: the per-scene start is persisted in settings.json (got %1)").arg(start));
    const QStringList labels9 = labels(reloaded, QStringLiteral("9"));
    r.check(labels9 == sourceLabels,
            QStringLiteral("E3: and the numbering still reads the same after a reload (got ") + HarnessText::list(labels9) + QLatin1Char(')'));
    r.check(labels(reloaded, QStringLiteral("12")) == QStringList{"001"},
            QStringLiteral("E4: the receiving session's own scene is intact after the reload"));
    // The stored badge numbers must match each line's displayNumber. A line missing from the map
    // counts as a disagreement too.
    const QHash<QUuid, QString> shown = reloaded.keywordDisplayNumbers();
    int disagree = 0;
    for (const DialogueKeyword& k : reloaded.keywords()) {
        if (!shown.contains(k.id) || shown.value(k.id) != k.displayNumber())
            ++disagree;
    }
    r.check(disagree == 0, QStringLiteral("E5: stored number == displayed badge for every line after a reload (%1 disagree)").arg(disagree));
    // Removes the session this section created, leaving the folder as empty as the check at the
    // start required.
    manager.deleteSession(*created);
}

bool ScriptTransferTests::runAll()
{
    // The states read and write settings, and section E writes a session: never the user's.
    const PrivateHome home;
    // One report collects every section, so a failure anywhere shows in the final summary.
    HarnessReport r(QStringLiteral("\n=== Script transfer between sessions (#595) ==="));
    // Table order is run order. Section E is left out because it also takes the sessions folder.
    const std::pair<QString, void (*)(HarnessReport&)> sections[] = {
        {QStringLiteral("── A. Codec ──"), runCodec},
        {QStringLiteral("── B. Import into an EMPTY session ──"), runEmptyTarget},
        {QStringLiteral("── C. Import into a session that already has work ──"), runPopulatedTarget},
        {QStringLiteral("── D. Scope and numbering edges ──"), runScopeAndNumbering},
        {QStringLiteral("── F. A split block (#596) survives, or leaves, as a pair ──"), runSplitPlacements},
        {QStringLiteral("── G. A per-line number override (#618) travels ──"), runOverrideTransfer},
    };
    // Each section opens with its title, then runs against the shared report.
    for (const auto& [title, run] : sections) {
        r.section(title);
        run(r);
    }
    r.section(QStringLiteral("── E. Save / load round trip (real SessionManager) ──"));
    // The sessions folder is resolved here, while the PrivateHome is still alive.
    runPersistence(r, AppPaths::sessionsFolder());
    r.line(QString());
    r.line(QString(31, QChar(0x2500)));
    // Prints the pass banner or the listed failures and returns the overall result of all
    // sections.
    return r.finishWithListedFailures(QStringLiteral("✅ ALL SCRIPT TRANSFER TESTS PASSED"), QStringLiteral(" FAILED:"),
                                      QStringLiteral("   • "), false, false);
}

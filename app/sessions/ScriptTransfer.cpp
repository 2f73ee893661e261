/*
 * Turns a session's script lines into a versioned transfer document, encodes it to JSON bytes for
 * a file or the clipboard, and decodes and checks such bytes back into a document. write/read and
 * copy/paste all go through encode/decode, so every received document passes the same version and
 * empty-lines checks. plan() compares a document with the session's lines, match results and
 * timeline placements without changing anything. apply() then replaces or appends the chosen
 * scenes in one undo step, renumbers, and reports any line whose new number differs from its
 * number in the source. orderedScenes() supplies the scene order that all of these use.
 */
#include "sessions/ScriptTransfer.h"

#include "core/JsonEncoding.h"
#include "core/Log.h"
#include "core/Pasteboard.h"
#include "model/AppState.h"
#include "model/JsonCoding.h"
#include "sessions/SessionFiles.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// Maps each error kind to the text the screens show; only unsupportedVersion uses the version
// argument, and the empty return after the switch covers a value outside the four kinds.
QString transferMessage(ScriptTransfer::TransferError::Kind kind, int version)
{
    using Kind = ScriptTransfer::TransferError::Kind;
    switch (kind) {
    case Kind::unsupportedVersion:
        return QStringLiteral("This script was written by a newer version of Kestrune Pro (format %1). "
                              "Please update the app.")
            .arg(version);
    case Kind::emptyScript:
        return QStringLiteral("There are no script lines to copy yet.");
    case Kind::notAScriptFile:
        return QStringLiteral("That file isn't a Kestrune Pro script export.");
    case Kind::nothingOnPasteboard:
        return QStringLiteral("There's no Kestrune Pro script on the clipboard. Use \"Copy Script\" in the "
                              "session you want to copy from first.");
    }
    return {};
}

} // namespace

// The message is built once here and stored as the runtime_error's what() text, which
// description() turns back into a QString.
ScriptTransfer::TransferError::TransferError(Kind kind, int version)
    : std::runtime_error(transferMessage(kind, version).toStdString()), m_kind(kind), m_version(version)
{
}

// ------------------------------------------------------------------------- the document

ScriptTransferDocument ScriptTransfer::document(const QList<DialogueKeyword>& lines,
                                                const SceneStartNumbers& startNumbers,
                                                const QString& sourceSessionName, const QDateTime& now)
{
    // Refuses before any field is filled, so an empty session never yields a document.
    if (lines.isEmpty())
        throw TransferError::emptyScript();
    ScriptTransferDocument doc;
    doc.formatVersion = ScriptTransferDocument::currentFormatVersion;
    doc.exportedAt = now;
    doc.sourceSessionName = sourceSessionName;
    const QString version = QCoreApplication::applicationVersion();
    // An application with no version set writes "0", so the field is never empty.
    doc.appVersion = version.isEmpty() ? QStringLiteral("0") : version;
    doc.lines = lines;
    // Records a start number only for scenes some line carries; the scene-less group is skipped.
    // Each number is resolved against the session's start numbers, so the receiver can reproduce
    // the source numbering.
    for (const std::optional<QString>& scene : orderedScenes(lines)) {
        if (scene)
            doc.sceneStartNumbers.insert(*scene, KeywordNumbering::startNumber(scene, startNumbers));
    }
    return doc;
}

QByteArray ScriptTransfer::encode(const ScriptTransferDocument& document)
{
    return JsonEncoding::encode(document.toJson());
}

ScriptTransferDocument ScriptTransfer::decode(const QByteArray& bytes)
{
    // Any failure to parse the bytes or to read a required key is reported as notAScriptFile,
    // whatever the underlying error was.
    auto decoded = JsonCoding::decodeDocument<ScriptTransferDocument>(bytes);
    if (!decoded.ok())
        throw TransferError::notAScriptFile();
    // The version is checked before the lines, so a newer document with no lines reports
    // unsupportedVersion rather than notAScriptFile; lower versions, zero and negative included,
    // pass.
    if (decoded.value->formatVersion > ScriptTransferDocument::currentFormatVersion)
        throw TransferError::unsupportedVersion(decoded.value->formatVersion);
    // A document that decoded but holds no lines is still refused as not a script export.
    if (decoded.value->lines.isEmpty())
        throw TransferError::notAScriptFile();
    return *decoded.value;
}

void ScriptTransfer::write(const ScriptTransferDocument& document, const QString& path)
{
    QString error;
    // The write's own error text is passed on unchanged as the FileError message.
    if (!JsonEncoding::writeFileAtomically(path, encode(document), &error))
        throw FileError(error);
}

ScriptTransferDocument ScriptTransfer::read(const QString& path)
{
    const SessionFiles::ReadResult file = SessionFiles::readFile(path);
    // A missing or unreadable file gives no bytes; its error text is dropped and the caller sees
    // notAScriptFile.
    if (!file.bytes)
        throw TransferError::notAScriptFile();
    return decode(*file.bytes);
}

void ScriptTransfer::copy(const ScriptTransferDocument& document, Pasteboard& pasteboard)
{
    const QByteArray bytes = encode(document);
    // Clearing must come before setData, since clearing afterwards would remove the document just
    // placed.
    pasteboard.clearContents();
    pasteboard.setData(bytes, pasteboardType());
}

ScriptTransferDocument ScriptTransfer::paste(const Pasteboard& pasteboard)
{
    // Only data under the transfer type counts; plain text or other data on the board is ignored.
    const std::optional<QByteArray> bytes = pasteboard.data(pasteboardType());
    if (!bytes)
        throw TransferError::nothingOnPasteboard();
    return decode(*bytes);
}

bool ScriptTransfer::pasteboardHasScript(const Pasteboard& pasteboard)
{
    // Checks presence only, so paste() can still throw from decode() when this returns true.
    return pasteboard.data(pasteboardType()).has_value();
}

// Example: lines with scenes 3, none, 3, 5, none give [3, absent, 5]; duplicates are dropped and
// the single absent entry sits where the first scene-less line was.
QList<std::optional<QString>> ScriptTransfer::orderedScenes(const QList<DialogueKeyword>& lines)
{
    QList<std::optional<QString>> scenes;
    QSet<QString> seen;
    bool seenNone = false;
    for (const DialogueKeyword& line : lines) {
        if (line.sceneNumber) {
            if (!seen.contains(*line.sceneNumber)) {
                seen.insert(*line.sceneNumber);
                scenes.append(line.sceneNumber);
            }
        } else if (!seenNone) {
            seenNone = true;
            // emplaceBack with no argument appends an empty optional, which stands for the
            // scene-less group.
            scenes.emplaceBack(); // the scene-less group
        }
    }
    return scenes;
}

// ------------------------------------------------------------------------------- plan

ScriptTransfer::ImportPlan ScriptTransfer::plan(const ScriptTransferDocument& document,
                                                const QList<DialogueKeyword>& lines,
                                                const QList<MatchResult>& matchResults,
                                                const TimelineEditsMap& timelineEdits)
{
    // Indexes the session first (line ids per scene, ids that have a match result, timeline blocks
    // per keyword id), so each document scene is then scored by lookups alone.
    const bool sessionIsEmpty = lines.isEmpty();
    QHash<QString, QList<QUuid>> sessionScenes;
    for (const DialogueKeyword& line : lines) {
        if (line.sceneNumber)
            sessionScenes[*line.sceneNumber].append(line.id);
    }
    QSet<QUuid> matched;
    for (const MatchResult& result : matchResults)
        matched.insert(result.keywordId);
    QHash<QUuid, int> placements;
    // A keyword placed several times, in one clip or in several, counts each placement.
    for (const ClipTimelineEdits& clip : timelineEdits) {
        for (const EditorKeyword& block : clip.keywords)
            ++placements[block.keywordId];
    }
    QHash<QString, int> incoming;
    for (const DialogueKeyword& line : document.lines) {
        if (line.sceneNumber)
            ++incoming[*line.sceneNumber];
    }

    ImportPlan result;
    QSet<QString> documentScenes;
    // Scenes follow their first appearance in the document; the scene-less group is skipped
    // because scene-less lines can never be imported.
    for (const std::optional<QString>& scene : orderedScenes(document.lines)) {
        if (!scene)
            continue;
        documentScenes.insert(*scene);
        const QList<QUuid> displaced = sessionScenes.value(*scene);
        SceneOutcome outcome;
        outcome.scene = *scene;
        outcome.incomingLineCount = incoming.value(*scene);
        outcome.displacedLineCount = int(displaced.size());
        for (const QUuid& id : displaced) {
            if (matched.contains(id))
                ++outcome.displacedMatchCount;
            outcome.displacedPlacementCount += placements.value(id);
        }
        if (displaced.isEmpty()) {
            for (const std::optional<QString>& key : orderedScenes(lines)) {
                // Only a scene the session lacks is checked against merged keys. Example: arriving
                // "9" with session key "8,9" splits into ["8","9"], which holds "9", so
                // containingMergedScene becomes "8,9"; the parts must equal the scene exactly, so
                // "19" does not match "9".
                if (key && key->contains(QLatin1Char(',')) && key->split(QLatin1Char(',')).contains(*scene)) {
                    outcome.containingMergedScene = *key;
                    break;
                }
            }
        }
        // Ticked when the scene replaces existing lines or the session has no lines at all, and
        // never when a merged key already holds it; for example, a new scene arriving in a
        // non-empty session starts unticked.
        outcome.isSelectedByDefault = (!displaced.isEmpty() || sessionIsEmpty) && !outcome.containingMergedScene;
        result.scenes.append(outcome);
    }
    // Session scenes the document does not mention, in session order; an import leaves them as
    // they are.
    for (const std::optional<QString>& scene : orderedScenes(lines)) {
        if (scene && !documentScenes.contains(*scene))
            result.untouchedScenes.append(*scene);
    }
    // Scene-less document lines cannot be picked by scene, so they are only counted.
    for (const DialogueKeyword& line : document.lines) {
        if (!line.sceneNumber)
            ++result.untransferableLineCount;
    }
    return result;
}

QHash<QUuid, qint64> ScriptTransfer::sourceNumbers(const ScriptTransferDocument& document)
{
    // Numbers the document's lines on their own, with the document's start numbers and each line's
    // numberOverride, giving the numbers the lines had in the source session.
    const QList<qint64> numbers = KeywordNumbering::numbers(
        document.lines, [](const DialogueKeyword& k) { return k.suffix.isEmpty(); },
        [](const DialogueKeyword& k) { return k.sceneNumber; }, [](const DialogueKeyword&) { return true; },
        document.sceneStartNumbers, [](const DialogueKeyword& k) { return k.numberOverride; });
    QHash<QUuid, qint64> byId;
    // numbers runs in step with document.lines, so index i belongs to line i; a repeated id keeps
    // the later number because insert overwrites.
    for (qsizetype i = 0; i < document.lines.size(); ++i)
        byId.insert(document.lines[i].id, numbers[i]);
    return byId;
}

// ------------------------------------------------------------------ with the app state

ScriptTransferDocument ScriptTransfer::document(const AppState& state, const QString& sourceSessionName)
{
    // The export time defaults to the current UTC time.
    return document(state.keywords(), state.sceneStartNumbers(), sourceSessionName);
}

ScriptTransfer::ImportPlan ScriptTransfer::plan(const ScriptTransferDocument& document, const AppState& state)
{
    return plan(document, state.keywords(), state.matchResults(), state.timelineEdits());
}

ScriptTransfer::ImportResult ScriptTransfer::apply(const ScriptTransferDocument& document,
                                                   const QSet<QString>& scenes, AppState& state)
{
    // Only lines whose scene is in the chosen set are imported; scene-less lines never are,
    // whatever is chosen.
    QList<DialogueKeyword> chosen;
    for (const DialogueKeyword& line : document.lines) {
        if (line.sceneNumber && scenes.contains(*line.sceneNumber))
            chosen.append(line);
    }
    // Returns before the undo snapshot, so an empty or unmatched choice records no undo step and
    // changes nothing.
    if (chosen.isEmpty())
        return {};

    // Source numbers come from the document before the state changes, for comparison after
    // renumbering.
    const QHash<QUuid, qint64> expected = sourceNumbers(document);
    // The snapshot is taken before any deletion, so a single undo reverts the whole import.
    state.saveUndoState();

    // Which scenes replace lines and where their new lines go.
    const QList<DialogueKeyword> current = state.keywords();
    ImportResult result;
    QStringList importedScenes;
    // chosen holds no scene-less lines, so every entry here has a value to dereference.
    for (const std::optional<QString>& scene : orderedScenes(chosen))
        importedScenes.append(*scene);
    QSet<QUuid> displacedIds;
    // A chosen scene that already has lines replaces them; otherwise it is added. The match is
    // exact on the key, so a merged "8,9" is not displaced by an arriving "9".
    for (const QString& scene : std::as_const(importedScenes)) {
        bool hasLines = false;
        for (const DialogueKeyword& line : current) {
            if (line.sceneNumber == scene) {
                hasLines = true;
                displacedIds.insert(line.id);
            }
        }
        (hasLines ? result.replacedScenes : result.addedScenes).append(scene);
    }
    // A replaced scene's new lines go before the first line after its last existing line that is
    // not itself being removed. Example: session A1 B1 A2 C1 with A and C replaced: A's last line
    // is index 2, index 3 is C1 (removed), nothing follows, so A gets no anchor and goes to the
    // end.
    QHash<QString, QUuid> anchorOfScene;
    for (const QString& scene : std::as_const(result.replacedScenes)) {
        qsizetype last = -1;
        for (qsizetype i = 0; i < current.size(); ++i) {
            if (current[i].sceneNumber == scene)
                last = i;
        }
        // When the scene ends the list or every later line is displaced, no anchor is stored and
        // the copies are appended at the end.
        for (qsizetype i = last + 1; i < current.size(); ++i) {
            if (!displacedIds.contains(current[i].id)) {
                anchorOfScene.insert(scene, current[i].id);
                break;
            }
        }
    }

    // Deletion walks the snapshot taken above, so the anchors were all chosen on the list as it
    // stood before any removal.
    for (const DialogueKeyword& line : current) {
        if (displacedIds.contains(line.id))
            state.deleteKeyword(line.id);
    }

    // Fresh copies, grouped by the line they go in front of.
    QHash<QUuid, QList<DialogueKeyword>> insertBefore;
    QList<DialogueKeyword> atEnd;
    QHash<QUuid, QUuid> copyOf; // document line id -> new id
    // Copies keep the document's order within each scene, and scenes follow importedScenes. Each
    // copy gets a new id so it cannot clash with a session line, and copyOf keeps the link for the
    // number check.
    for (const QString& scene : std::as_const(importedScenes)) {
        QList<DialogueKeyword> copies;
        for (const DialogueKeyword& line : std::as_const(chosen)) {
            if (line.sceneNumber != scene)
                continue;
            DialogueKeyword copy = line;
            copy.id = QUuid::createUuid();
            copyOf.insert(line.id, copy.id);
            copies.append(copy);
        }
        // Scenes sharing an anchor are placed before it in importedScenes order.
        if (anchorOfScene.contains(scene))
            insertBefore[anchorOfScene.value(scene)].append(copies);
        else
            atEnd.append(copies);
    }
    QList<DialogueKeyword> newOrder;
    // Rebuilds the list after deletion, putting each anchor's copies just before it; anchors are
    // still present because displaced ids were excluded when choosing them.
    for (const DialogueKeyword& line : state.keywords()) {
        newOrder.append(insertBefore.value(line.id));
        newOrder.append(line);
    }
    newOrder.append(atEnd);
    state.setKeywords(newOrder);

    // The document's start numbers win for the imported scenes.
    SceneStartNumbers starts = state.sceneStartNumbers();
    for (const QString& scene : std::as_const(importedScenes)) {
        // A scene missing from the document's map wants 1. Its entry is removed and put back only
        // if startNumber would give something else without it, so a start equal to what the map
        // already yields leaves no explicit entry.
        const qint64 wanted = document.sceneStartNumbers.value(scene, 1);
        starts.remove(scene);
        if (KeywordNumbering::startNumber(scene, starts) != wanted)
            starts.insert(scene, wanted);
    }
    state.setSceneStartNumbers(starts);
    // Renumbers every keyword, not only the imported ones, once both the lines and the start
    // numbers are in place.
    state.renumberAllKeywords();

    // Each copy is found by its new id and compared with its source number; a copy not found is
    // skipped. An entry reads like "12/NARRATOR: expected 4, got 5".
    for (const DialogueKeyword& line : std::as_const(chosen)) {
        const std::optional<DialogueKeyword> copy = state.keywordFor(copyOf.value(line.id));
        const qint64 want = expected.value(line.id);
        if (copy && copy->number != want)
            result.numberingMismatches.append(QStringLiteral("%1/%2: expected %3, got %4")
                                                  .arg(line.sceneNumber.value_or(QStringLiteral("—")),
                                                       line.character)
                                                  .arg(want)
                                                  .arg(copy->number));
    }
    if (!result.numberingMismatches.isEmpty())
        klogWarning(QStringLiteral("ScriptTransfer"), QStringLiteral("⚠️ numbering drifted on import: %1")
                                                          .arg(result.numberingMismatches.join(QStringLiteral("; "))));

    state.setStatusMessage(QStringLiteral("Imported %1 script lines from \"%2\"")
                               .arg(chosen.size())
                               .arg(document.sourceSessionName));
    result.importedLineCount = int(chosen.size());
    return result;
}

/*
 * Holds the app's working state. It keeps settings mirrored in the user defaults, a nested
 * transcription state whose signals are forwarded, and the script lines, kept as an id-to-line
 * store plus an order list with a lazily rebuilt cached list. It also holds match results and
 * per-clip timeline edits that refer to lines by id. Store and order changes go through
 * writeStore, writeOrder and writeStoreEntry, which emit objectWillChange before and changed
 * after, and drop the cache. Undoable edits call saveUndoState before changing anything, and most
 * list edits finish with renumberAllKeywords.
 */
#include "model/AppState.h"

#include "core/Log.h"
#include "core/UndoManager.h"
#include "core/UserDefaults.h"
#include "model/keywords/KeywordCombine.h"
#include "model/keywords/SceneMerge.h"
#include "scripteditor/SpeakerPalette.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

// User-defaults keys behind the settings properties; reset removes the audio bookmark key.
const QString kHandleStartKey = QStringLiteral("export.default.handleStartFrames");
const QString kHandleEndKey = QStringLiteral("export.default.handleEndFrames");
const QString kIncludeZusatztitelKey = QStringLiteral("export.default.includeZusatztitel");
const QString kIncludeActionCutKey = QStringLiteral("export.default.includeActionCut");
const QString kMarkRejectedKey = QStringLiteral("export.default.markRejectedOutsideActionCut");
const QString kUseAlternativeCommasKey = QStringLiteral("useAlternativeCommas");
const QString kWatermarkTextsKey = QStringLiteral("watermarkTexts");
const QString kDeveloperModeKey = QStringLiteral("developerMode");
const QString kTranscriptionLanguageKey = QStringLiteral("transcriptionLanguage");
const QString kAutoAdvancePhaseKey = QStringLiteral("autoAdvancePhase");
const QString kShowTimecodesKey = QStringLiteral("showTimecodes");
const QString kAudioFileBookmarkKey = QStringLiteral("AudioFileBookmark");

// Undo depth applied to the window undo manager each time a snapshot is registered.
constexpr int kUndoLevels = 50;
// Largest gap in seconds between two blocks of a combined line that still joins them, so a block
// ending at 10.0 and one starting at 10.4 become one.
constexpr double kPlacementJoinTolerance = 0.5;

// Saturates a stored 64-bit default instead of wrapping, so 5000000000 becomes the largest int.
int clampToInt(qint64 value)
{
    return static_cast<int>(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}

// Reads every settings default before the nested state exists: handles 0, titles and action cut
// on, rejected marking off, alternative commas on, developer mode off.
AppState::AppState(QObject* parent)
    : QObject(parent)
{
    UserDefaults& defaults = UserDefaults::shared();
    m_keywordHandleStartFramesDefault = clampToInt(defaults.integer(kHandleStartKey, 0));
    m_keywordHandleEndFramesDefault = clampToInt(defaults.integer(kHandleEndKey, 0));
    m_includeZusatztitelDefault = defaults.boolValue(kIncludeZusatztitelKey, true);
    m_includeActionCutDefault = defaults.boolValue(kIncludeActionCutKey, true);
    m_markRejectedOutsideActionCutDefault = defaults.boolValue(kMarkRejectedKey, false);
    m_useAlternativeCommas = defaults.boolValue(kUseAlternativeCommasKey, true);
    m_watermarkTexts = defaults.string(kWatermarkTextsKey, QString());
    m_devMode = defaults.boolValue(kDeveloperModeKey, false);

    // The transcription state is parented to this object and lives as long as it.
    m_transcription = new TranscriptionState(this);
    // Observers of the state see every change of the nested transcription state.
    m_transcriptionWillChange = connect(m_transcription, &TranscriptionState::objectWillChange, this,
                                        &AppState::objectWillChange);
    m_transcriptionChanged = connect(m_transcription, &TranscriptionState::changed, this,
                                     [this](TranscriptionState::Field) { emit changed(Field::transcription); });

    // The language is set after the connections, so observers of this state also see it as a
    // transcription change.
    m_transcription->setLanguage(defaults.string(kTranscriptionLanguageKey, QStringLiteral("en")));

    // The comma setting follows its key, so a change made in the settings window is what the
    // next session save stores instead of a stale copy.
    connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
        // Only the comma key is mirrored back; other keys changing in the defaults leave this
        // state alone.
        if (key != kUseAlternativeCommasKey)
            return;
        const bool stored = UserDefaults::shared().boolValue(kUseAlternativeCommasKey, true);
        // The comparison skips the echo of setUseAlternativeCommas, whose own write to the
        // defaults fires this handler with the value already in place.
        if (stored != m_useAlternativeCommas)
            assign(m_useAlternativeCommas, stored, Field::useAlternativeCommas);
    });
}

// Registered undo closures capture this object, so they are removed before it goes away.
AppState::~AppState()
{
    if (UndoManager* manager = m_windowUndoManager.data())
        manager->removeAllActions(this);
}

// ---- Settings-backed properties ------------------------------------------------------------

void AppState::setKeywordHandleStartFramesDefault(int value)
{
    // Each settings setter updates the property through assign and then writes the same value to
    // its defaults key.
    assign(m_keywordHandleStartFramesDefault, value, Field::keywordHandleStartFramesDefault);
    UserDefaults::shared().set(kHandleStartKey, value);
}

void AppState::setKeywordHandleEndFramesDefault(int value)
{
    assign(m_keywordHandleEndFramesDefault, value, Field::keywordHandleEndFramesDefault);
    UserDefaults::shared().set(kHandleEndKey, value);
}

void AppState::setIncludeZusatztitelDefault(bool value)
{
    assign(m_includeZusatztitelDefault, value, Field::includeZusatztitelDefault);
    UserDefaults::shared().set(kIncludeZusatztitelKey, value);
}

void AppState::setIncludeActionCutDefault(bool value)
{
    assign(m_includeActionCutDefault, value, Field::includeActionCutDefault);
    UserDefaults::shared().set(kIncludeActionCutKey, value);
}

void AppState::setMarkRejectedOutsideActionCutDefault(bool value)
{
    assign(m_markRejectedOutsideActionCutDefault, value, Field::markRejectedOutsideActionCutDefault);
    UserDefaults::shared().set(kMarkRejectedKey, value);
}

void AppState::setUseAlternativeCommas(bool value)
{
    assign(m_useAlternativeCommas, value, Field::useAlternativeCommas);
    UserDefaults::shared().set(kUseAlternativeCommasKey, value);
}

void AppState::setWatermarkTexts(const QString& value)
{
    assign(m_watermarkTexts, value, Field::watermarkTexts);
    UserDefaults::shared().set(kWatermarkTextsKey, value);
}

void AppState::setDevMode(bool value)
{
    // Both signals fire even if the value is unchanged. Turning the mode off also resets the
    // transcription model to speechAnalyzer and writes true to the auto-advance and show-timecodes
    // keys; turning it on changes nothing else.
    emit objectWillChange();
    m_devMode = value;
    UserDefaults& defaults = UserDefaults::shared();
    defaults.set(kDeveloperModeKey, value);
    if (!value) {
        m_transcription->setModelVersion(TranscriptionModelVersion::speechAnalyzer);
        defaults.set(kAutoAdvancePhaseKey, true);
        defaults.set(kShowTimecodesKey, true);
    }
    emit changed(Field::devMode);
}

// ---- Plain properties ------------------------------------------------------------------------

UndoManager* AppState::windowUndoManager() const
{
    // Null when no manager is set, in which case saveUndoState records nothing.
    return m_windowUndoManager.data();
}

void AppState::setWindowUndoManager(UndoManager* manager)
{
    m_windowUndoManager = manager;
}

void AppState::setActiveEditor(QObject* editor)
{
    m_activeEditor = editor;
}

// ---- Derived values and requests -------------------------------------------------------------

bool AppState::eventDirectCaptionsAreStale() const
{
    // Only a non-empty caption list stored under a geometry version below 2 counts as stale.
    return !m_eventDirectCaptions.isEmpty() && m_eventDirectCaptionsGeometryVersion < 2;
}

void AppState::requestLineRematch(const QUuid& keywordId)
{
    // The line is set before the counter, so a watcher of the counter already finds the line. The
    // counter changes even when the same line is asked for twice.
    setRematchLineKeywordId(keywordId);
    setRematchLineRequestId(m_rematchLineRequestId + 1);
}

void AppState::markSessionLoaded()
{
    // The generation grows on every call, even when the session was already marked loaded.
    setSessionLoaded(true);
    setSessionLoadGeneration(m_sessionLoadGeneration + 1);
}

void AppState::reset(bool clearPersistedData)
{
    // Undo actions, lines, results, edits, scenes, the event-direct run, media and the
    // transcription result are cleared; settings-backed properties stay.
    Q_UNUSED(clearPersistedData) // both values clear the same state; files belong to the session store

    // 1. Undo history.
    if (UndoManager* manager = m_windowUndoManager.data())
        manager->removeAllActions();

    // 2. Phases.
    setCurrentPhase(WorkflowPhase::transcribe);
    // After a reset the highest completed phase is autoSequence, not an empty value.
    setHighestCompletedPhase(WorkflowPhase::autoSequence);

    // 3. Lines, through the list setter.
    setKeywords({});

    // 4. Captions, results and generated texts.
    setCaptions({});
    setMatchResults({});
    setFcpxmlData(std::nullopt);
    setStatusMessage(QString());
    setScriptText(QString());
    setLoadedPDFURL(std::nullopt);
    setEventXMLURL(std::nullopt);
    setAutoSequenceGenerated(false);
    setAutoSequenceXML(QString());
    setEventClipCount(0);
    setCaptionsXMLContent(QString());
    setCaptionsEmbeddedInAutoSequence(false);
    setGeneratedTitlesXML(QString());
    setGeneratedKeywordsXML(QString());
    setMergedAutosequenceXML(QString());

    // 5. Per-clip edits and event sources.
    setTimelineEdits({});
    setCompletedClipGroups({});
    setCachedSourceEventXML(std::nullopt);
    setOriginatingLibraryPath(std::nullopt);

    // 6. Scenes.
    setSelectedScenes({});
    setSceneStartNumbers({});
    setDetectedScenesFromClips({});
    setAvailableScenes({});
    setSelectedSceneNumber(std::nullopt);
    setSpeakerRoles({});

    // 7. Event-direct run.
    if (m_eventDirectTaskCancel) {
        // The callback is moved out and the member cleared before it runs, so it runs once and
        // finds no pending cancel if it reaches back into this state.
        auto cancel = std::move(m_eventDirectTaskCancel);
        m_eventDirectTaskCancel = nullptr;
        cancel();
    }
    m_eventDirectRunToken.reset();
    setIsEventDirectRunning(false);
    setIsEventDirectMode(false);
    setEventDirectResult(std::nullopt);
    setEventDirectCaptions({});
    // Version 2 is the value eventDirectCaptionsAreStale treats as current.
    setEventDirectCaptionsGeometryVersion(2);
    setFailedTranscriptionGroups({});
    setSkippedTranscriptionGroups({});

    // 8. Stored audio bookmark.
    UserDefaults::shared().remove(kAudioFileBookmarkKey);
    klog(QStringLiteral("Bookmark"), QStringLiteral("Cleared stored audio bookmark"));

    // 9. Media files.
    setAudioFileURL(std::nullopt);
    setVideoFileURL(std::nullopt);

    // 10. Transcription run and result (choices stay).
    m_transcription->setInProgress(false);
    m_transcription->setProgress(0);
    m_transcription->setStartTime(std::nullopt);
    m_transcription->setResult({});
    m_transcription->setError(std::nullopt);

    // 11. Detach the editor.
    emit objectWillChange();
    // Only objectWillChange precedes clearing the editor pointer; no changed signal follows for
    // it.
    m_activeEditor.clear();
}

QColor AppState::colorForSpeaker(const QString& speaker) const
{
    // One rule with the block editor's speaker colours; grey for an empty name.
    return SpeakerPalette::color(speaker, keywords()).value_or(QColor(142, 142, 147));
}

// ---- Keyword store -----------------------------------------------------------------------------

void AppState::writeStore(KeywordStore store)
{
    // Every store or order write drops the cached list, so the next keywords() call rebuilds it.
    emit objectWillChange();
    m_keywordStore = std::move(store);
    m_cachedKeywords.reset();
    emit changed(Field::keywordStore);
}

void AppState::writeOrder(QList<QUuid> order)
{
    emit objectWillChange();
    m_keywordOrder = std::move(order);
    m_cachedKeywords.reset();
    emit changed(Field::keywordOrder);
}

void AppState::writeStoreEntry(const DialogueKeyword& line)
{
    emit objectWillChange();
    m_keywordStore.insert(line.id, line);
    m_cachedKeywords.reset();
    emit changed(Field::keywordStore);
}

void AppState::reloadActiveEditor()
{
    // Only an active editor that implements EditorReloading is reloaded; any other object, or
    // none, is ignored.
    if (auto* editor = dynamic_cast<EditorReloading*>(m_activeEditor.data()))
        editor->reloadCurrentClipFromCanonical();
}

qsizetype AppState::orderIndexOf(const QUuid& id) const
{
    return m_keywordOrder.indexOf(id);
}

// The cache is served as long as no write has dropped it.
QList<DialogueKeyword> AppState::keywords() const
{
    if (m_cachedKeywords)
        return *m_cachedKeywords;
    QList<DialogueKeyword> list;
    list.reserve(m_keywordOrder.size());
    // Order ids without a store entry are skipped, so the list can be shorter than the order.
    for (const QUuid& id : m_keywordOrder) {
        const auto it = m_keywordStore.constFind(id);
        if (it != m_keywordStore.constEnd())
            list.append(it.value());
    }
    m_cachedKeywords = list;
    return list;
}

void AppState::setKeywords(const QList<DialogueKeyword>& lines)
{
    // Taken before the writes, to detect a shrink afterwards.
    const qsizetype oldCount = m_keywordOrder.size();

    // A repeated id keeps its first occurrence, so store and order stay consistent.
    KeywordStore store;
    store.reserve(lines.size());
    QList<QUuid> order;
    order.reserve(lines.size());
    QList<DialogueKeyword> accepted;
    bool hadDuplicates = false;
    for (const DialogueKeyword& line : lines) {
        if (store.contains(line.id)) {
            hadDuplicates = true;
            continue;
        }
        store.insert(line.id, line);
        order.append(line.id);
    }
    // With duplicates the cache is rebuilt from the kept first occurrences; lines A, B, A are
    // cached as A, B with A's first value.
    if (hadDuplicates) {
        for (const QUuid& id : std::as_const(order))
            accepted.append(store.value(id));
    }

    writeStore(std::move(store));
    writeOrder(std::move(order));
    // Set after both writes because each of them drops the cache.
    m_cachedKeywords = hadDuplicates ? accepted : lines;

    // A shorter list drops what belonged to the lines that are gone: their match results and
    // their blocks on every clip. The results of the remaining lines stay.
    if (!m_matchResults.isEmpty() && m_keywordOrder.size() < oldCount) {
        const QSet<QUuid> remaining(m_keywordOrder.cbegin(), m_keywordOrder.cend());
        QList<MatchResult> results;
        results.reserve(m_matchResults.size());
        for (const MatchResult& r : std::as_const(m_matchResults)) {
            if (remaining.contains(r.keywordId))
                results.append(r);
        }
        setMatchResults(results);

        TimelineEditsMap edits = m_timelineEdits;
        for (auto it = edits.begin(); it != edits.end(); ++it) {
            it->keywords.removeIf([&](const EditorKeyword& block) { return !remaining.contains(block.keywordId); });
        }
        setTimelineEdits(edits);
        reloadActiveEditor();
    }
}

std::optional<DialogueKeyword> AppState::keywordFor(const QUuid& id) const
{
    const auto it = m_keywordStore.constFind(id);
    if (it == m_keywordStore.constEnd())
        return std::nullopt;
    return it.value();
}

void AppState::storeKeyword(const DialogueKeyword& line)
{
    // A known id is replaced and keeps its position; a new id is appended at the end of the order.
    const bool isNew = !m_keywordStore.contains(line.id);
    writeStoreEntry(line);
    if (isNew) {
        QList<QUuid> order = m_keywordOrder;
        order.append(line.id);
        writeOrder(std::move(order));
    }
}

void AppState::setKeywordOrder(const QList<QUuid>& order)
{
    // Written as given; ids unknown to the store are skipped when the list is built.
    writeOrder(order);
}

void AppState::updateKeyword(const QUuid& id, const std::optional<QString>& character,
                             const std::optional<QString>& dialogue, const std::optional<qint64>& number,
                             const std::optional<bool>& isSelected, const std::optional<QString>& sceneNumber)
{
    // Only the given fields change; an unknown id is ignored. No undo step and no renumbering
    // happen here.
    auto existing = keywordFor(id);
    if (!existing)
        return;
    DialogueKeyword line = *existing;
    if (character)
        line.character = *character;
    if (dialogue)
        line.dialogue = *dialogue;
    if (number)
        line.number = *number;
    if (isSelected)
        line.isSelected = *isSelected;
    if (sceneNumber)
        line.sceneNumber = *sceneNumber;
    writeStoreEntry(line);
}

void AppState::insertKeyword(const DialogueKeyword& line, std::optional<qsizetype> index)
{
    QList<DialogueKeyword> list = keywords();
    // A missing or too-large index appends and a negative one inserts at the front.
    const qsizetype at = std::clamp<qsizetype>(index.value_or(list.size()), 0, list.size());
    list.insert(at, line);
    setKeywords(list);
    renumberAllKeywords();
}

void AppState::deleteKeyword(const QUuid& id)
{
    // Each part (store, order, results, clip blocks) is written only when it holds the id, so
    // no-op changes emit no signals. The editor is reloaded in every case. No undo step or
    // renumbering happens here; callers add them.
    if (m_keywordStore.contains(id)) {
        KeywordStore store = m_keywordStore;
        store.remove(id);
        writeStore(std::move(store));
    }
    if (m_keywordOrder.contains(id)) {
        QList<QUuid> order = m_keywordOrder;
        order.removeAll(id);
        writeOrder(std::move(order));
    }
    const bool hasResult = std::any_of(m_matchResults.cbegin(), m_matchResults.cend(),
                                       [&](const MatchResult& r) { return r.keywordId == id; });
    if (hasResult) {
        QList<MatchResult> results = m_matchResults;
        results.removeIf([&](const MatchResult& r) { return r.keywordId == id; });
        setMatchResults(results);
    }
    bool hasBlocks = false;
    for (const ClipTimelineEdits& clip : std::as_const(m_timelineEdits)) {
        if (std::any_of(clip.keywords.cbegin(), clip.keywords.cend(),
                        [&](const EditorKeyword& b) { return b.keywordId == id; })) {
            hasBlocks = true;
            break;
        }
    }
    if (hasBlocks) {
        TimelineEditsMap edits = m_timelineEdits;
        for (auto it = edits.begin(); it != edits.end(); ++it)
            it->keywords.removeIf([&](const EditorKeyword& b) { return b.keywordId == id; });
        setTimelineEdits(edits);
    }
    reloadActiveEditor();
}

void AppState::deleteKeywordAtIndex(qsizetype index, const QString& actionName)
{
    Q_UNUSED(actionName) // the undo step is always named "Edit Keywords"
    const QList<DialogueKeyword> list = keywords();
    if (index < 0 || index >= list.size())
        return;
    // Copied before deletion; the status message shows the number the line had before renumbering.
    const DialogueKeyword line = list[index];
    saveUndoState();
    deleteKeyword(line.id);
    renumberAllKeywords();
    setStatusMessage(QStringLiteral("Deleted keyword #%1").arg(line.number));
}

void AppState::moveKeyword(const QUuid& id, qsizetype toIndex)
{
    QList<DialogueKeyword> list = keywords();
    qsizetype source = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            source = i;
            break;
        }
    }
    // An unknown id, the same position or an index outside the list does nothing and pushes no
    // undo step.
    if (source < 0 || toIndex < 0 || toIndex == source || toIndex >= list.size())
        return;
    saveUndoState();
    DialogueKeyword line = list.takeAt(source);
    // toIndex is the line's final index. Moving index 1 to 3 in a list of four inserts at min(3,
    // 3) of the remaining three, which is the end.
    list.insert(std::min(toIndex, list.size()), std::move(line));
    setKeywords(list);
    renumberAllKeywords();
}

// Maps an index within one category (manual or numbered lines) to an index in the whole list with
// the moved line taken out. For N1 M1 N2 M2, moving M2 to category index 1 removes it and finds
// manual positions [1]; since 1 is not below 1 the result is 1 + 1 = 2, just after M1.
qsizetype AppState::categoryRelativeDestination(const QUuid& keywordId, qsizetype categoryDestIndex,
                                                bool isManuallyAdded) const
{
    QList<DialogueKeyword> list = keywords();
    qsizetype source = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == keywordId) {
            source = i;
            break;
        }
    }
    // An unknown line returns the category index unchanged.
    if (source < 0)
        return categoryDestIndex;
    list.removeAt(source);
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].isManuallyAdded == isManuallyAdded)
            positions.append(i);
    }
    // A category with no other line sends the line to the end.
    if (positions.isEmpty())
        return list.size();
    // Index 0 or below goes before the category's first line.
    if (categoryDestIndex < 1)
        return positions.first();
    if (categoryDestIndex < positions.size())
        return positions[categoryDestIndex];
    return positions.last() + 1;
}

QList<DialogueKeyword> AppState::numberedKeywords() const
{
    QList<DialogueKeyword> out;
    for (const DialogueKeyword& k : keywords()) {
        if (!k.isManuallyAdded)
            out.append(k);
    }
    return out;
}

QList<DialogueKeyword> AppState::manualKeywords() const
{
    QList<DialogueKeyword> out;
    for (const DialogueKeyword& k : keywords()) {
        if (k.isManuallyAdded)
            out.append(k);
    }
    return out;
}

void AppState::promoteKeywordToNumberedList(const QUuid& id)
{
    QList<DialogueKeyword> list = keywords();
    qsizetype old = -1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].id == id) {
            old = i;
            break;
        }
    }
    // Only manual lines can be promoted; others do nothing and push no undo step.
    if (old < 0 || !list[old].isManuallyAdded)
        return;
    saveUndoState();
    qsizetype lastNumbered = -1;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list[i].id != id && !list[i].isManuallyAdded) {
            lastNumbered = i;
            break;
        }
    }
    DialogueKeyword line = list.takeAt(old);
    line.isManuallyAdded = false;
    line.suffix.clear();
    qsizetype at = 0;
    // The line goes just after the last numbered line when that one precedes it, otherwise it
    // stays at its own index. With no numbered line it goes to the front. Its suffix is cleared so
    // it takes a plain number.
    if (lastNumbered >= 0)
        at = lastNumbered < old ? lastNumbered + 1 : old;
    list.insert(std::clamp<qsizetype>(at, 0, list.size()), std::move(line));
    setKeywords(list);
    renumberAllKeywords();
    setStatusMessage(QStringLiteral("Moved into the numbered list"));
}

// ---- Numbering and suffixes ------------------------------------------------------------------

AppState::KeywordNumberOverrideResult AppState::setKeywordNumberOverride(const QUuid& id, std::optional<qint64> value)
{
    auto existing = keywordFor(id);
    // An unknown id reports success without changing anything.
    if (!existing)
        return KeywordNumberOverrideResult::success();
    DialogueKeyword line = *existing;
    if (!line.suffix.isEmpty())
        return KeywordNumberOverrideResult::suffixedLine();
    // Setting the current override again is a success with no undo step.
    if (value == line.numberOverride)
        return KeywordNumberOverrideResult::success();
    if (value) {
        if (*value < 1 || *value > 999)
            return KeywordNumberOverrideResult::outOfRange();
        const QHash<QUuid, QString> shown = keywordDisplayNumbers();
        const QString wanted = KeywordNumbering::label(*value);
        // A clash is looked for only among other unsuffixed lines of the same scene, by their
        // current displayed label. The first one found reports its character.
        for (const DialogueKeyword& other : keywords()) {
            if (other.id == id || !other.suffix.isEmpty() || other.sceneNumber != line.sceneNumber)
                continue;
            if (shown.value(other.id) == wanted)
                return KeywordNumberOverrideResult::duplicate(other.character);
        }
    }
    saveUndoState();
    line.numberOverride = value;
    writeStoreEntry(line);
    renumberAllKeywords();
    return KeywordNumberOverrideResult::success();
}

AppState::RenumberResult AppState::renumberScene(const QString& scene, qint64 startingAt)
{
    // The scene's lines are counted across every scene sharing a merge component with it.
    if (startingAt < 1)
        return RenumberResult::belowOne;
    // The scene's unsuffixed lines count up from the start: the last of them must stay in range.
    const QSet<QString> affected = SceneMerge::components(scene);
    qint64 counted = 0;
    for (const DialogueKeyword& line : keywords()) {
        if (line.suffix.isEmpty() && line.sceneNumber && SceneMerge::components(*line.sceneNumber).intersects(affected))
            ++counted;
    }
    // The last number is startingAt + counted − 1 and must fit in qint64. With 3 lines and a start
    // of max − 1, max − 2 exceeds max − 3, so the result is tooLarge.
    if (counted > 0 && startingAt - 1 > std::numeric_limits<qint64>::max() - counted)
        return RenumberResult::tooLarge;
    // An unchanged start reports applied without pushing an undo step.
    if (startingAt == KeywordNumbering::startNumber(scene, m_sceneStartNumbers))
        return RenumberResult::applied;
    saveUndoState();
    const QSet<QString> components = SceneMerge::components(scene);
    SceneStartNumbers starts = m_sceneStartNumbers;
    // Entries for any scene sharing a component are dropped, and a start of 1 is stored as no
    // entry at all.
    starts.removeIf([&](const auto& entry) { return SceneMerge::components(entry.key()).intersects(components); });
    if (startingAt != 1)
        starts.insert(scene, startingAt);
    setSceneStartNumbers(starts);
    renumberAllKeywords();
    return RenumberResult::applied;
}

void AppState::setKeywordSuffix(const QUuid& id, const QString& suffix, bool pushUndo)
{
    auto existing = keywordFor(id);
    if (!existing)
        return;
    if (pushUndo)
        saveUndoState();
    DialogueKeyword line = *existing;
    const QString oldSuffix = line.suffix;
    line.suffix = suffix;
    writeStoreEntry(line);
    // Only a change from no suffix to a suffix, or back, reanchors the line in the order. Changing
    // one suffix to another keeps the order and only renumbers.
    if (oldSuffix.isEmpty() && !suffix.isEmpty())
        reanchorAfterSuffixing(id);
    else if (!oldSuffix.isEmpty() && suffix.isEmpty())
        reanchorAfterClearingSuffix(id);
    renumberAllKeywords();
}

void AppState::reanchorAfterSuffixing(const QUuid& id)
{
    // An id outside the order does nothing.
    const qsizetype index = orderIndexOf(id);
    if (index < 0)
        return;
    const auto unsuffixed = [this](const QUuid& key) {
        const auto it = m_keywordStore.constFind(key);
        return it != m_keywordStore.constEnd() && it->suffix.isEmpty();
    };
    const auto scene = [this](const QUuid& key) -> std::optional<QString> {
        const auto it = m_keywordStore.constFind(key);
        return it != m_keywordStore.constEnd() ? it->sceneNumber : std::nullopt;
    };
    // The order is written only when KeywordNumbering returns a new one; the predicates read
    // suffix and scene straight from the store.
    if (auto moved = KeywordNumbering::reanchoredAfterSuffixing(m_keywordOrder, index, unsuffixed, scene))
        writeOrder(std::move(*moved));
}

void AppState::reanchorAfterClearingSuffix(const QUuid& id)
{
    // Mirrors reanchorAfterSuffixing for a suffix being cleared.
    const qsizetype index = orderIndexOf(id);
    if (index < 0)
        return;
    const auto unsuffixed = [this](const QUuid& key) {
        const auto it = m_keywordStore.constFind(key);
        return it != m_keywordStore.constEnd() && it->suffix.isEmpty();
    };
    const auto scene = [this](const QUuid& key) -> std::optional<QString> {
        const auto it = m_keywordStore.constFind(key);
        return it != m_keywordStore.constEnd() ? it->sceneNumber : std::nullopt;
    };
    if (auto moved = KeywordNumbering::reanchoredAfterClearingSuffix(m_keywordOrder, index, unsuffixed, scene))
        writeOrder(std::move(*moved));
}

std::optional<QString> AppState::mergeSceneIntoPrevious(const QString& scene, const QStringList& displayOrder)
{
    const qsizetype position = displayOrder.indexOf(scene);
    // The first scene in the display order, or a scene not in it, cannot merge; no undo step is
    // pushed then.
    if (position <= 0)
        return std::nullopt;
    const SceneMerge::Plan plan = SceneMerge::plan(scene, displayOrder[position - 1]);
    saveUndoState();
    QList<DialogueKeyword> list = keywords();
    SceneMerge::apply(plan, list);
    setKeywords(list);
    SceneKeySet selection = m_selectedScenes;
    // The selection is folded so the merged scene keeps its selection state.
    SceneMerge::foldSelection(selection, plan);
    setSelectedScenes(selection);
    renumberAllKeywords();
    return plan.mergedKey;
}

bool AppState::combineKeywords(const QUuid& firstId, const QUuid& secondId, bool pushUndo)
{
    // A line cannot combine with itself, and both ids must be in order and store.
    if (firstId == secondId)
        return false;
    const qsizetype firstIndex = orderIndexOf(firstId);
    const qsizetype secondIndex = orderIndexOf(secondId);
    if (firstIndex < 0 || secondIndex < 0 || !m_keywordStore.contains(firstId) || !m_keywordStore.contains(secondId))
        return false;
    // The line earlier in the order survives, whichever argument it came in.
    const QUuid survivorId = firstIndex < secondIndex ? firstId : secondId;
    const QUuid absorbedId = firstIndex < secondIndex ? secondId : firstId;
    if (pushUndo)
        saveUndoState();
    writeStoreEntry(KeywordCombine::merged(m_keywordStore.value(survivorId), m_keywordStore.value(absorbedId)));
    // Results and placements move to the survivor before the absorbed line is deleted, since
    // deleteKeyword drops everything still carrying its id.
    mergeMatchResults(survivorId, absorbedId);
    mergeTimelinePlacements(survivorId, absorbedId);
    deleteKeyword(absorbedId);
    renumberAllKeywords();
    const auto survivor = keywordFor(survivorId);
    // The label is read after renumbering; it is empty if the survivor is somehow gone.
    setStatusMessage(QStringLiteral("Combined into #")
                     + (survivor ? KeywordNumbering::label(survivor->number, survivor->suffix) : QString()));
    return true;
}

void AppState::mergeMatchResults(const QUuid& survivor, const QUuid& absorbed)
{
    // Only the first result per line is used.
    const auto findIndex = [this](const QUuid& keywordId) -> qsizetype {
        for (qsizetype i = 0; i < m_matchResults.size(); ++i) {
            if (m_matchResults[i].keywordId == keywordId)
                return i;
        }
        return -1;
    };
    const qsizetype absorbedIndex = findIndex(absorbed);
    if (absorbedIndex < 0)
        return;
    const qsizetype survivorIndex = findIndex(survivor);
    QList<MatchResult> results = m_matchResults;
    const MatchResult ra = results[absorbedIndex];
    // When the survivor has no result, the absorbed result is relabelled in place and keeps its
    // position and id.
    if (survivorIndex < 0) {
        results[absorbedIndex] = MatchResult(ra.id, survivor, ra.matches, ra.matchStatus, ra.note);
        setMatchResults(results);
        return;
    }
    const MatchResult rs = results[survivorIndex];

    QList<CaptionMatch> matches = rs.matches;
    QSet<QUuid> captionIds;
    // Matches are joined by caption id, survivor first, so a caption both lines matched appears
    // once.
    for (const CaptionMatch& m : std::as_const(matches))
        captionIds.insert(m.caption.id);
    for (const CaptionMatch& m : ra.matches) {
        if (!captionIds.contains(m.caption.id)) {
            matches.append(m);
            captionIds.insert(m.caption.id);
        }
    }
    // Status comes from the better best similarity; a tie keeps the survivor's.
    const MatchStatus status = rs.bestSimilarity >= ra.bestSimilarity ? rs.matchStatus : ra.matchStatus;
    QStringList notes;
    // Distinct non-empty notes are joined with " | ", survivor's first; none gives no note.
    for (const std::optional<QString>& note : {rs.note, ra.note}) {
        if (note && !note->isEmpty() && !notes.contains(*note))
            notes.append(*note);
    }
    const std::optional<QString> note = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes.join(QStringLiteral(" | ")));

    results[survivorIndex] = MatchResult(rs.id, survivor, matches, status, note);
    // Both indices are used before this removal, so the survivor's slot is already written when
    // the absorbed entry goes.
    results.removeAt(absorbedIndex);
    setMatchResults(results);
}

// Only clips holding an absorbed block change; clips with survivor blocks alone are untouched.
void AppState::mergeTimelinePlacements(const QUuid& survivor, const QUuid& absorbed)
{
    TimelineEditsMap edits = m_timelineEdits;
    bool touched = false;
    for (auto it = edits.begin(); it != edits.end(); ++it) {
        ClipTimelineEdits& clip = it.value();
        if (std::none_of(clip.keywords.cbegin(), clip.keywords.cend(),
                         [&](const EditorKeyword& b) { return b.keywordId == absorbed; }))
            continue;
        touched = true;
        QList<EditorKeyword> others;
        QList<EditorKeyword> pair;
        for (const EditorKeyword& block : std::as_const(clip.keywords)) {
            if (block.keywordId == survivor || block.keywordId == absorbed) {
                EditorKeyword relabelled = block;
                relabelled.keywordId = survivor;
                pair.append(relabelled);
            } else {
                others.append(block);
            }
        }
        const auto byStart = [](const EditorKeyword& a, const EditorKeyword& b) { return a.startSeconds < b.startSeconds; };
        std::stable_sort(pair.begin(), pair.end(), byStart);
        QList<EditorKeyword> coalesced;
        // Blocks of the two lines sorted by start join when one starts within 0.5 s of the
        // previous end. Survivor 2–4 s and absorbed 4.3–6 s become one block from 2 to 6 s, marked
        // user-corrected.
        for (const EditorKeyword& block : std::as_const(pair)) {
            if (!coalesced.isEmpty() && block.startSeconds <= coalesced.last().endSeconds + kPlacementJoinTolerance) {
                EditorKeyword& last = coalesced.last();
                last.endSeconds = std::max(last.endSeconds, block.endSeconds);
                last.isUserCorrected = true;
            } else {
                coalesced.append(block);
            }
        }
        QList<EditorKeyword> blocks = others + coalesced;
        std::stable_sort(blocks.begin(), blocks.end(), byStart);
        clip.keywords = blocks;
        // The clip counts as edited by the user, so later regeneration treats its blocks as
        // hand-placed.
        clip.userEdited = true;
    }
    if (touched)
        setTimelineEdits(edits);
}

void AppState::renumberAllKeywords()
{
    // Lines are looked up once; an order id without a store entry is an absent element that
    // keeps its place in the count.
    QList<const DialogueKeyword*> elements;
    elements.reserve(m_keywordOrder.size());
    for (const QUuid& id : std::as_const(m_keywordOrder)) {
        const auto it = m_keywordStore.constFind(id);
        elements.append(it != m_keywordStore.constEnd() ? &it.value() : nullptr);
    }
    using Element = const DialogueKeyword*;
    // Only unsuffixed present lines take counted numbers, using scene start numbers and per-line
    // overrides.
    const QList<qint64> numbers = KeywordNumbering::numbers(
        elements, [](Element e) { return e && e->suffix.isEmpty(); },
        [](Element e) { return e ? e->sceneNumber : std::nullopt; }, [](Element e) { return e != nullptr; },
        m_sceneStartNumbers, [](Element e) { return e ? e->numberOverride : std::nullopt; });

    // Collect first: writing into the store must not happen while pointers into it are in use.
    QList<DialogueKeyword> changedLines;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        // Only lines whose number changed are written, so an already numbered list emits no
        // signals.
        if (elements[i] && elements[i]->number != numbers[i]) {
            DialogueKeyword line = *elements[i];
            line.number = numbers[i];
            changedLines.append(std::move(line));
        }
    }
    elements.clear();
    for (const DialogueKeyword& line : std::as_const(changedLines))
        writeStoreEntry(line);
}

QHash<QUuid, QString> AppState::keywordDisplayNumbers() const
{
    // Numbers are computed fresh from the ordered list rather than read from the stored numbers,
    // and each label joins number and suffix.
    const QList<DialogueKeyword> list = keywords();
    const QList<qint64> numbers = KeywordNumbering::numbers(
        list, [](const DialogueKeyword& k) { return k.suffix.isEmpty(); },
        [](const DialogueKeyword& k) { return k.sceneNumber; }, [](const DialogueKeyword&) { return true; },
        m_sceneStartNumbers, [](const DialogueKeyword& k) { return k.numberOverride; });
    QHash<QUuid, QString> out;
    out.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        out.insert(list[i].id, KeywordNumbering::label(numbers[i], list[i].suffix));
    return out;
}

// ---- Undo ----------------------------------------------------------------------------------------

void AppState::saveUndoState()
{
    // The snapshot holds lines, results, edits and scene starts; other state is not restored by
    // undo.
    UndoSnapshot snapshot{keywords(), m_matchResults, m_timelineEdits, m_sceneStartNumbers};
    UndoManager* manager = m_windowUndoManager.data();
    if (!manager)
        return;
    // The undo depth is reapplied on every call.
    manager->setLevelsOfUndo(kUndoLevels);
    manager->registerUndo(this, [this, snapshot = std::move(snapshot)]() { restoreSnapshot(snapshot); });
    // The action name is set only outside an undo.
    if (!manager->isUndoing())
        manager->setActionName(QStringLiteral("Edit Keywords"));
}

void AppState::restoreSnapshot(const UndoSnapshot& snapshot)
{
    // The current state is registered first, so the restore itself gets a step of its own.
    saveUndoState();
    setSceneStartNumbers(snapshot.sceneStartNumbers);
    setKeywords(snapshot.lines);
    // Results and edits are set after the lines, so any pruning setKeywords does for a shorter
    // list is replaced by the snapshot's values.
    setMatchResults(snapshot.matchResults);
    setTimelineEdits(snapshot.timelineEdits);
    reloadActiveEditor();
    // The status message is posted to the event loop instead of set during the restore.
    QTimer::singleShot(0, this, [this]() { setStatusMessage(QStringLiteral("Undo")); });
}

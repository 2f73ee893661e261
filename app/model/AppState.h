#pragma once
// The single application state: the hub through which every screen, the timeline editor, the
// matching orchestration and the session store exchange the work of one session.
//
// Main thread only. Every assignment of an observable property emits objectWillChange() before
// the value is stored and changed(field) after it (also when the value did not change). The
// properties mirrored to user settings write their key on every assignment.
//
// The script lines ("keywords") live in a store keyed by line id plus a display order; the
// store operations below keep the two consistent, renumber the lines by the shared numbering
// rule, and record one undo step ("Edit Keywords") per gesture on the window's undo manager.
#include "model/Caption.h"
#include "model/ClipTimelineEdits.h"
#include "model/keywords/DialogueKeyword.h"
#include "model/EditorReloading.h"
#include "model/event/EventImportResult.h"
#include "model/event/FCPXMLData.h"
#include "model/keywords/KeywordNumbering.h"
#include "model/MatchResult.h"
#include "model/TranscriptionState.h"
#include "model/WorkflowPhase.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

class UndoManager;

using EventDirectCaptions = QMap<QString, QList<Caption>>; // clip name -> its captions
using SpeakerRoles = QMap<QString, QString>;               // speaker name -> role text
using SceneKeySet = QSet<QString>;
using OptionalUrl = std::optional<QUrl>;
using OptionalText = std::optional<QString>;
using OptionalFCPXMLData = std::optional<FCPXMLData>;
using OptionalEventImportResult = std::optional<EventImportResult>;

// Declares an observable property: getter name(), setter setName(value) and its storage with
// its default.
#define KESTRUNE_STATE_PROPERTY(Type, name, Name, ...)                                              \
public:                                                                                            \
    const Type& name() const { return m_##name; }                                                  \
    void set##Name(const Type& value) { assign(m_##name, value, Field::name); }                    \
                                                                                                   \
private:                                                                                           \
    Type m_##name{__VA_ARGS__};

class AppState : public QObject {
    Q_OBJECT
public:
    // One value per observable property.
    enum class Field {
        currentPhase, highestCompletedPhase, keywordStore, keywordOrder, captions, matchResults, matchRunId,
        timelineEdits, fcpxmlData, similarityThreshold, strictSequence, isProcessing, statusMessage,
        eventXMLURL, autoSequenceGenerated, autoSequenceXML, eventClipCount, cachedSourceEventXML,
        originatingLibraryPath, mergedAutosequenceXML, isEventDirectMode, eventDirectResult,
        eventDirectCaptions, eventDirectCaptionsGeometryVersion, failedTranscriptionGroups,
        skippedTranscriptionGroups, isEventDirectRunning, scriptText, loadedPDFURL, availableScenes,
        selectedSceneNumber, selectedScenes, sceneStartNumbers, detectedScenesFromClips, speakerRoles,
        captionsXMLContent, captionsEmbeddedInAutoSequence, generatedTitlesXML, useAutoSequenceAsBase,
        keywordHandleStartFrames, keywordHandleEndFrames, keywordHandleStartFramesDefault,
        keywordHandleEndFramesDefault, includeZusatztitelDefault, includeActionCutDefault,
        markRejectedOutsideActionCutDefault, generatedKeywordsXML, audioFileURL, videoFileURL,
        combineCaptions, enforceSceneMatching, useAlternativeCommas, watermarkTexts, devMode, llmEnabled,
        llmModelName, completedClipGroups, showExportSheet, showAddKeywordSheet, showResetConfirmation,
        showClipGroupsTile, showKeywordPaletteTile, isMatching, clearScriptRequestId,
        continueToMatchRequestId, rematchLineKeywordId, rematchLineRequestId, sessionLoaded,
        sessionLoadGeneration,
        transcription, // forwarded change of the nested transcription state
    };
    Q_ENUM(Field)

    // Answer of setKeywordNumberOverride().
    struct KeywordNumberOverrideResult {
        enum class Kind { duplicate, success, outOfRange, suffixedLine };
        Kind kind = Kind::success;
        QString speaker; // duplicate: the character of the line already showing the number

        static KeywordNumberOverrideResult duplicate(QString speaker) { return {Kind::duplicate, std::move(speaker)}; }
        static KeywordNumberOverrideResult success() { return {Kind::success, {}}; }
        static KeywordNumberOverrideResult outOfRange() { return {Kind::outOfRange, {}}; }
        static KeywordNumberOverrideResult suffixedLine() { return {Kind::suffixedLine, {}}; }
        bool operator==(const KeywordNumberOverrideResult&) const = default;
    };

    // Answer of renumberScene(): tooLarge when a line of the scene would be numbered past the
    // 64-bit range.
    enum class RenumberResult { applied, belowOne, tooLarge };

    // Reads the settings-backed properties (a stored value of another type gives the default),
    // then assigns transcription().language from "transcriptionLanguage" (else "en"), which
    // writes that key back. Touches no file or session otherwise.
    explicit AppState(QObject* parent = nullptr);
    ~AppState() override;

    // ---- Observable properties (getter name(), setter setName()) ------------------------------
    KESTRUNE_STATE_PROPERTY(WorkflowPhase, currentPhase, CurrentPhase, WorkflowPhase::transcribe)
    KESTRUNE_STATE_PROPERTY(WorkflowPhase, highestCompletedPhase, HighestCompletedPhase, WorkflowPhase::autoSequence)
    KESTRUNE_STATE_PROPERTY(QList<Caption>, captions, Captions)
    KESTRUNE_STATE_PROPERTY(QList<MatchResult>, matchResults, MatchResults)
    KESTRUNE_STATE_PROPERTY(qint64, matchRunId, MatchRunId, 0)
    KESTRUNE_STATE_PROPERTY(TimelineEditsMap, timelineEdits, TimelineEdits)
    KESTRUNE_STATE_PROPERTY(OptionalFCPXMLData, fcpxmlData, FcpxmlData)
    KESTRUNE_STATE_PROPERTY(double, similarityThreshold, SimilarityThreshold, 0.4)
    KESTRUNE_STATE_PROPERTY(bool, strictSequence, StrictSequence, false)
    KESTRUNE_STATE_PROPERTY(bool, isProcessing, IsProcessing, false)
    KESTRUNE_STATE_PROPERTY(QString, statusMessage, StatusMessage)
    KESTRUNE_STATE_PROPERTY(OptionalUrl, eventXMLURL, EventXMLURL)
    KESTRUNE_STATE_PROPERTY(bool, autoSequenceGenerated, AutoSequenceGenerated, false)
    KESTRUNE_STATE_PROPERTY(QString, autoSequenceXML, AutoSequenceXML)
    KESTRUNE_STATE_PROPERTY(int, eventClipCount, EventClipCount, 0)
    KESTRUNE_STATE_PROPERTY(OptionalText, cachedSourceEventXML, CachedSourceEventXML)
    KESTRUNE_STATE_PROPERTY(OptionalText, originatingLibraryPath, OriginatingLibraryPath)
    KESTRUNE_STATE_PROPERTY(QString, mergedAutosequenceXML, MergedAutosequenceXML)
    KESTRUNE_STATE_PROPERTY(bool, isEventDirectMode, IsEventDirectMode, false)
    KESTRUNE_STATE_PROPERTY(OptionalEventImportResult, eventDirectResult, EventDirectResult)
    KESTRUNE_STATE_PROPERTY(EventDirectCaptions, eventDirectCaptions, EventDirectCaptions)
    KESTRUNE_STATE_PROPERTY(int, eventDirectCaptionsGeometryVersion, EventDirectCaptionsGeometryVersion, 2)
    KESTRUNE_STATE_PROPERTY(QStringList, failedTranscriptionGroups, FailedTranscriptionGroups)
    KESTRUNE_STATE_PROPERTY(QStringList, skippedTranscriptionGroups, SkippedTranscriptionGroups)
    KESTRUNE_STATE_PROPERTY(bool, isEventDirectRunning, IsEventDirectRunning, false)
    KESTRUNE_STATE_PROPERTY(QString, scriptText, ScriptText)
    KESTRUNE_STATE_PROPERTY(OptionalUrl, loadedPDFURL, LoadedPDFURL)
    KESTRUNE_STATE_PROPERTY(QStringList, availableScenes, AvailableScenes)
    KESTRUNE_STATE_PROPERTY(OptionalText, selectedSceneNumber, SelectedSceneNumber)
    KESTRUNE_STATE_PROPERTY(SceneKeySet, selectedScenes, SelectedScenes)
    KESTRUNE_STATE_PROPERTY(SceneStartNumbers, sceneStartNumbers, SceneStartNumbers)
    KESTRUNE_STATE_PROPERTY(SceneKeySet, detectedScenesFromClips, DetectedScenesFromClips)
    KESTRUNE_STATE_PROPERTY(SpeakerRoles, speakerRoles, SpeakerRoles)
    KESTRUNE_STATE_PROPERTY(QString, captionsXMLContent, CaptionsXMLContent)
    KESTRUNE_STATE_PROPERTY(bool, captionsEmbeddedInAutoSequence, CaptionsEmbeddedInAutoSequence, false)
    KESTRUNE_STATE_PROPERTY(QString, generatedTitlesXML, GeneratedTitlesXML)
    KESTRUNE_STATE_PROPERTY(bool, useAutoSequenceAsBase, UseAutoSequenceAsBase, true)
    KESTRUNE_STATE_PROPERTY(int, keywordHandleStartFrames, KeywordHandleStartFrames, 0)
    KESTRUNE_STATE_PROPERTY(int, keywordHandleEndFrames, KeywordHandleEndFrames, 0)
    KESTRUNE_STATE_PROPERTY(QString, generatedKeywordsXML, GeneratedKeywordsXML)
    KESTRUNE_STATE_PROPERTY(OptionalUrl, audioFileURL, AudioFileURL)
    KESTRUNE_STATE_PROPERTY(OptionalUrl, videoFileURL, VideoFileURL)
    KESTRUNE_STATE_PROPERTY(bool, combineCaptions, CombineCaptions, false)
    KESTRUNE_STATE_PROPERTY(bool, enforceSceneMatching, EnforceSceneMatching, true)
    KESTRUNE_STATE_PROPERTY(bool, llmEnabled, LlmEnabled, false)
    KESTRUNE_STATE_PROPERTY(QString, llmModelName, LlmModelName, QStringLiteral("qwen3.5:9b"))
    KESTRUNE_STATE_PROPERTY(SceneKeySet, completedClipGroups, CompletedClipGroups)
    KESTRUNE_STATE_PROPERTY(bool, showExportSheet, ShowExportSheet, false)
    KESTRUNE_STATE_PROPERTY(bool, showAddKeywordSheet, ShowAddKeywordSheet, false)
    KESTRUNE_STATE_PROPERTY(bool, showResetConfirmation, ShowResetConfirmation, false)
    KESTRUNE_STATE_PROPERTY(bool, showClipGroupsTile, ShowClipGroupsTile, true)
    KESTRUNE_STATE_PROPERTY(bool, showKeywordPaletteTile, ShowKeywordPaletteTile, false)
    KESTRUNE_STATE_PROPERTY(bool, isMatching, IsMatching, false)
    KESTRUNE_STATE_PROPERTY(qint64, clearScriptRequestId, ClearScriptRequestId, 0)
    KESTRUNE_STATE_PROPERTY(qint64, continueToMatchRequestId, ContinueToMatchRequestId, 0)
    KESTRUNE_STATE_PROPERTY(std::optional<QUuid>, rematchLineKeywordId, RematchLineKeywordId)
    KESTRUNE_STATE_PROPERTY(qint64, rematchLineRequestId, RematchLineRequestId, 0)
    KESTRUNE_STATE_PROPERTY(bool, sessionLoaded, SessionLoaded, false)
    KESTRUNE_STATE_PROPERTY(qint64, sessionLoadGeneration, SessionLoadGeneration, 0)

public:
    // ---- Settings-backed properties: every assignment writes its key ---------------------------
    int keywordHandleStartFramesDefault() const { return m_keywordHandleStartFramesDefault; }
    int keywordHandleEndFramesDefault() const { return m_keywordHandleEndFramesDefault; }
    bool includeZusatztitelDefault() const { return m_includeZusatztitelDefault; }
    bool includeActionCutDefault() const { return m_includeActionCutDefault; }
    bool markRejectedOutsideActionCutDefault() const { return m_markRejectedOutsideActionCutDefault; }
    bool useAlternativeCommas() const { return m_useAlternativeCommas; }
    const QString& watermarkTexts() const { return m_watermarkTexts; }
    bool devMode() const { return m_devMode; }

    void setKeywordHandleStartFramesDefault(int value);    // "export.default.handleStartFrames"
    void setKeywordHandleEndFramesDefault(int value);      // "export.default.handleEndFrames"
    void setIncludeZusatztitelDefault(bool value);         // "export.default.includeZusatztitel"
    void setIncludeActionCutDefault(bool value);           // "export.default.includeActionCut"
    void setMarkRejectedOutsideActionCutDefault(bool value); // "export.default.markRejectedOutsideActionCut"
    void setUseAlternativeCommas(bool value);              // "useAlternativeCommas"
    void setWatermarkTexts(const QString& value);          // "watermarkTexts"
    // Writes "developerMode"; when false also sets the engine to speechAnalyzer and writes
    // "autoAdvancePhase" and "showTimecodes" as true, in that order.
    void setDevMode(bool value);

    // ---- Plain properties (no notification) ---------------------------------------------------
    UndoManager* windowUndoManager() const;
    void setWindowUndoManager(UndoManager* manager);

    // The timeline editor shown, held weakly. An editor that implements EditorReloading is
    // reloaded after the store changes lines, results or placements.
    QObject* activeEditor() const { return m_activeEditor.data(); }
    template <typename T>
    T* activeEditorAs() const { return qobject_cast<T*>(m_activeEditor.data()); }
    void setActiveEditor(QObject* editor);

    // The running event-direct task, as its cancel action; reset() calls it and drops it.
    bool hasEventDirectTask() const { return static_cast<bool>(m_eventDirectTaskCancel); }
    void setEventDirectTask(std::function<void()> cancel) { m_eventDirectTaskCancel = std::move(cancel); }
    void clearEventDirectTask() { m_eventDirectTaskCancel = nullptr; }

    const std::optional<QUuid>& eventDirectRunToken() const { return m_eventDirectRunToken; }
    void setEventDirectRunToken(const std::optional<QUuid>& token) { m_eventDirectRunToken = token; }

    // ---- Nested transcription state -----------------------------------------------------------
    TranscriptionState& transcription() { return *m_transcription; }
    const TranscriptionState& transcription() const { return *m_transcription; }

    // ---- Derived values and requests ----------------------------------------------------------
    // Non-empty per-clip captions with a geometry version below 2.
    bool eventDirectCaptionsAreStale() const;
    // rematchLineKeywordId = id, then rematchLineRequestId + 1.
    void requestLineRematch(const QUuid& keywordId);
    // sessionLoaded = true, then sessionLoadGeneration + 1.
    void markSessionLoaded();
    // Clears the workflow state (same for both flag values); keeps settings, counters,
    // generations, handles and the transcription choices.
    void reset(bool clearPersistedData);

    // The menu's request to open the feedback sheet ("showFeedbackSheet"); the main window
    // listens to showFeedbackSheetRequested().
    static QString showFeedbackSheetNotificationName() { return QStringLiteral("showFeedbackSheet"); }
    void postShowFeedbackSheet() { emit showFeedbackSheetRequested(); }

    // The speaker colour of the line lists: palette entry by order of first appearance among the
    // distinct non-empty speakers of keywords(), modulo 10; grey for an empty name.
    QColor colorForSpeaker(const QString& speaker) const;

    // ---- Keyword store ------------------------------------------------------------------------
    const KeywordStore& keywordStore() const { return m_keywordStore; }
    const QList<QUuid>& keywordOrder() const { return m_keywordOrder; }

    // The lines in display order (cached between changes).
    QList<DialogueKeyword> keywords() const;
    // Replaces store and order with the given lines (a repeated id keeps its first occurrence).
    // When match results exist and the list got shorter, the results and the timeline blocks of
    // the lines that are gone are removed and the editor reloads. No renumbering, no undo step.
    void setKeywords(const QList<DialogueKeyword>& lines);

    std::optional<DialogueKeyword> keywordFor(const QUuid& id) const;
    // Writes one line into the store under its id (appended to the order when new). No
    // renumbering, no undo step.
    void storeKeyword(const DialogueKeyword& line);
    // Replaces the display order (ids without a store entry are skipped when reading the lines).
    // No renumbering, no undo step.
    void setKeywordOrder(const QList<QUuid>& order);
    // Sets the given fields of a stored line; absent arguments leave fields unchanged. Nothing
    // happens for an unknown id. No undo step, no renumbering.
    void updateKeyword(const QUuid& id, const std::optional<QString>& character = std::nullopt,
                       const std::optional<QString>& dialogue = std::nullopt,
                       const std::optional<qint64>& number = std::nullopt,
                       const std::optional<bool>& isSelected = std::nullopt,
                       const std::optional<QString>& sceneNumber = std::nullopt);

    // Inserts at index (clamped; absent = end), then renumbers.
    void insertKeyword(const DialogueKeyword& line, std::optional<qsizetype> index = std::nullopt);
    // Removes the line, its match results and its blocks in every clip; reloads the editor.
    void deleteKeyword(const QUuid& id);
    // Undo step, deleteKeyword, renumber, status "Deleted keyword #<number>".
    void deleteKeywordAtIndex(qsizetype index, const QString& actionName = QString());
    // Undo step, move (destination counts positions without the moved line), renumber.
    void moveKeyword(const QUuid& id, qsizetype toIndex);
    // Index in the whole list for a drop at categoryDestIndex within the numbered or manual lines.
    qsizetype categoryRelativeDestination(const QUuid& keywordId, qsizetype categoryDestIndex,
                                          bool isManuallyAdded) const;
    QList<DialogueKeyword> numberedKeywords() const;
    QList<DialogueKeyword> manualKeywords() const;
    // Places a manually added line after the last numbered line; status "Moved into the
    // numbered list".
    void promoteKeywordToNumberedList(const QUuid& id);

    // ---- Numbering and suffixes ---------------------------------------------------------------
    KeywordNumberOverrideResult setKeywordNumberOverride(const QUuid& id, std::optional<qint64> value);
    RenumberResult renumberScene(const QString& scene, qint64 startingAt);
    // Sets the suffix as given (not validated); re-anchors the line when it becomes or stops
    // being a variant; renumbers.
    void setKeywordSuffix(const QUuid& id, const QString& suffix, bool pushUndo);
    // Merged key, or none when the scene is first in displayOrder or not in it.
    std::optional<QString> mergeSceneIntoPrevious(const QString& scene, const QStringList& displayOrder);
    // The earlier line of the order survives; results and placements move to it.
    bool combineKeywords(const QUuid& firstId, const QUuid& secondId, bool pushUndo);

    // Writes the numbers of the shared numbering rule into the store (changed entries only).
    void renumberAllKeywords();
    // Line id -> shown number text ("%03d" + suffix), overrides applied.
    QHash<QUuid, QString> keywordDisplayNumbers() const;

    // ---- Undo ---------------------------------------------------------------------------------
    // Registers one "Edit Keywords" step restoring the current lines, match results, timeline
    // edits and scene start numbers. Nothing without an undo manager.
    void saveUndoState();

signals:
    // Before every assignment of an observable property and for every change of the nested
    // transcription state.
    void objectWillChange();
    // After every assignment of an observable property; Field::transcription for a change of
    // the nested transcription state.
    void changed(AppState::Field field);
    void showFeedbackSheetRequested();

private:
    struct UndoSnapshot {
        QList<DialogueKeyword> lines;
        QList<MatchResult> matchResults;
        TimelineEditsMap timelineEdits;
        SceneStartNumbers sceneStartNumbers;
    };

    template <typename T>
    void assign(T& member, const T& value, Field field)
    {
        emit objectWillChange();
        member = value;
        emit changed(field);
    }

    void writeStore(KeywordStore store);
    void writeOrder(QList<QUuid> order);
    void writeStoreEntry(const DialogueKeyword& line);
    void reloadActiveEditor();
    void restoreSnapshot(const UndoSnapshot& snapshot);
    void reanchorAfterSuffixing(const QUuid& id);
    void reanchorAfterClearingSuffix(const QUuid& id);
    void mergeMatchResults(const QUuid& survivor, const QUuid& absorbed);
    void mergeTimelinePlacements(const QUuid& survivor, const QUuid& absorbed);
    qsizetype orderIndexOf(const QUuid& id) const;

    KeywordStore m_keywordStore;
    QList<QUuid> m_keywordOrder;
    mutable std::optional<QList<DialogueKeyword>> m_cachedKeywords;

    QPointer<UndoManager> m_windowUndoManager;
    TranscriptionState* m_transcription = nullptr;
    QMetaObject::Connection m_transcriptionWillChange;
    QMetaObject::Connection m_transcriptionChanged;

    int m_keywordHandleStartFramesDefault = 0;
    int m_keywordHandleEndFramesDefault = 0;
    bool m_includeZusatztitelDefault = true;
    bool m_includeActionCutDefault = true;
    bool m_markRejectedOutsideActionCutDefault = false;
    bool m_useAlternativeCommas = true;
    QString m_watermarkTexts;
    bool m_devMode = false;

    QPointer<QObject> m_activeEditor;
    std::function<void()> m_eventDirectTaskCancel;
    std::optional<QUuid> m_eventDirectRunToken;
};

#undef KESTRUNE_STATE_PROPERTY

#pragma once
// The state and operations of the script screen ("2. Script"), apart from its widgets: the view
// state both of its panels share, the block editor's editing session, and every change of the
// script lines that the panels ask for (screenplay intake and scene re-parse, pasted text,
// clearing, the classic list's line operations, the script-against-audio analysis, and the step
// on to matching).
//
// Main thread only. The PDF reading and parsing and the analysis run on worker threads; their
// results come back to the main thread and are applied only while they belong to the newest run
// (a new intake supersedes a running one; a late result of an older run is dropped).
#include "model/AppState.h"
#include "script/ScriptAnalyzer.h"
#include "scripteditor/ScriptEditingSession.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

class ScriptParsingScreen : public QObject {
    Q_OBJECT
public:
    // One value per piece of view state; changed() names it after every assignment.
    enum class Field {
        isDropTargeted, showingFilePicker, parseError, editingKeywordId, pastedScriptText, showingTextInput,
        selectedKeywordIds, showingSplitSheet, keywordToSplit, scrollToKeywordId, showingScriptPreview,
        showingImprovisations, showingSceneClipChecklist, analysisResult, showAnalysisDetails, isAnalyzing,
        sceneToAdd,
    };
    Q_ENUM(Field)

    // The floating panels the screen opens when their flag turns true.
    enum class Panel { scriptPreview, improvisations, sceneClipChecklist };
    Q_ENUM(Panel)

    // One scene group of the classic list.
    struct SceneGroup {
        QString scene;                    // the scene key, or "Unknown" for lines without scene
        QList<DialogueKeyword> keywords;  // in list order
        bool operator==(const SceneGroup&) const = default;
    };

    // The caption merge into the autosequence (text, captions, whole frames per second); throws
    // on failure. Replaceable for tests.
    using CaptionMerge = std::function<QString(const QString&, const QList<Caption>&, int)>;

    explicit ScriptParsingScreen(AppState& appState, QObject* parent = nullptr);
    ~ScriptParsingScreen() override;

    AppState& appState() const { return *m_appState; }
    ScriptEditingSession& blockEditorSession() const { return *m_session; }

    // ---- View state ---------------------------------------------------------------------------
    bool isDropTargeted() const { return m_isDropTargeted; }
    bool showingFilePicker() const { return m_showingFilePicker; }
    const std::optional<QString>& parseError() const { return m_parseError; }
    const std::optional<QUuid>& editingKeywordId() const { return m_editingKeywordId; }
    const QString& pastedScriptText() const { return m_pastedScriptText; }
    bool showingTextInput() const { return m_showingTextInput; }
    const QSet<QUuid>& selectedKeywordIds() const { return m_selectedKeywordIds; }
    bool showingSplitSheet() const { return m_showingSplitSheet; }
    const std::optional<DialogueKeyword>& keywordToSplit() const { return m_keywordToSplit; }
    const std::optional<QUuid>& scrollToKeywordId() const { return m_scrollToKeywordId; }
    bool showingScriptPreview() const { return m_showingScriptPreview; }
    bool showingImprovisations() const { return m_showingImprovisations; }
    bool showingSceneClipChecklist() const { return m_showingSceneClipChecklist; }
    const std::optional<ScriptAnalyzer::AnalysisResult>& analysisResult() const { return m_analysisResult; }
    bool showAnalysisDetails() const { return m_showAnalysisDetails; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    const QString& sceneToAdd() const { return m_sceneToAdd; }

    void setIsDropTargeted(bool value);
    void setShowingFilePicker(bool value);
    void setParseError(const std::optional<QString>& value);
    void setEditingKeywordId(const std::optional<QUuid>& value);
    void setPastedScriptText(const QString& value);
    void setShowingTextInput(bool value);
    void setSelectedKeywordIds(const QSet<QUuid>& value);
    void setShowingSplitSheet(bool value);
    void setKeywordToSplit(const std::optional<DialogueKeyword>& value);
    void setScrollToKeywordId(const std::optional<QUuid>& value);
    // The three panel flags: a change from false to true asks for the panel (panelRequested);
    // the improvisations flag falls back to false at once when there is no analysis result.
    void setShowingScriptPreview(bool value);
    void setShowingImprovisations(bool value);
    void setShowingSceneClipChecklist(bool value);
    void setAnalysisResult(const std::optional<ScriptAnalyzer::AnalysisResult>& value);
    void setShowAnalysisDetails(bool value);
    void setIsAnalyzing(bool value);
    // A non-empty value adds that scene to the selection, resets the value and re-parses the
    // loaded PDF (the add-scene menu).
    void setSceneToAdd(const QString& value);

    // ---- Showing ------------------------------------------------------------------------------
    // The screen is shown: selects the clips' scenes, then runs the analysis when lines and a
    // transcript exist and no result is stored. From now on the two requests of the application
    // state are handled.
    void appear();
    // The screen is no longer shown: requests are no longer handled, late results are dropped.
    void disappear();
    bool isShown() const { return m_shown; }

    // ---- Intake -------------------------------------------------------------------------------
    void processDroppedPDF(const QString& path);
    void reparseWithScenes(const QString& path);
    void parseTextInput();
    // The file chooser's result: an error text, or the chosen files (the first is taken in).
    void handleFileImport(const QStringList& paths, const std::optional<QString>& error = std::nullopt);
    void autoSelectScenesFromClips();
    void clearSavedScript();
    // An intake or re-parse is running on a worker thread.
    bool isIntakeRunning() const { return m_intakeRunning; }

    // ---- Script-guided segmentation -----------------------------------------------------------
    void performScriptGuidedSegmentation();
    void setCaptionMerge(CaptionMerge merge) { m_captionMerge = std::move(merge); }

    // ---- Classic-list line operations ---------------------------------------------------------
    QList<SceneGroup> groupKeywordsByScene() const;
    void splitKeyword(const DialogueKeyword& line);
    void performSplit(const DialogueKeyword& line, QList<qsizetype> positions);
    void deleteKeyword(qsizetype index);
    void moveKeywordTo(const QUuid& keywordId, qsizetype toIndex);
    void insertKeywordBelow(qsizetype afterIndex, const QString& scene, const QString& character, const QString& dialogue);
    void insertAbove(qsizetype index, const QString& scene);
    void insertBelow(qsizetype index, const QString& scene);
    void addNewKeyword();
    void mergeSelectedKeywords();
    void mergeSceneIntoPrevious(const QString& scene);
    void mergeScenesForSelected();
    void handleKeywordDrop(const QStringList& keywordIds, const QString& toScene);
    void toggleKeywordActive(const DialogueKeyword& line);
    // Change every line's active flag on a later turn of the main loop.
    void activateAll();
    void deactivateAll();
    void toggleScene(const QString& scene);

    // ---- Analysis and improvisations ----------------------------------------------------------
    void runAnalysis();
    void deactivateMissingKeywords(const QList<ScriptAnalyzer::MissingKeyword>& missing);
    void addImprovisationAsKeyword(const ScriptAnalyzer::Improvisation& improvisation);
    void addSelectedImprovisations(const QList<ScriptAnalyzer::Improvisation>& improvisations,
                                   const QString& character, const std::optional<QString>& scene);
    // The improvisations sheet's speaker and scene choices: the distinct values of the lines,
    // sorted as text.
    QStringList existingCharacters() const;
    QStringList existingScenes() const;

    // ---- Texts and rules the operations share (pure) ------------------------------------------
    // "Parsed N script lines from scenes A, B" / "... from all scenes"; keys ordered by their
    // whole-number value (anything else counts as 0), then as text.
    static QString reparseStatus(qsizetype lineCount, const QSet<QString>& selectedScenes);
    // The whole-number value of a key (optional sign and digits only), else 0.
    static qint64 sceneValue(const QString& key);
    // The watermark setting as a list: split at "\n", empty pieces dropped.
    static QStringList watermarkList(const QString& setting);
    // Roles for every character without one ("VESNA" -> "VESNA.VESNA-1"); existing roles kept.
    static SpeakerRoles withSpeakerRoles(SpeakerRoles roles, const QList<DialogueKeyword>& lines);
    // The ordering of the classic list's groups: whole numbers first by value, everything else
    // after them in order of first appearance.
    static QList<SceneGroup> orderedGroups(QList<SceneGroup> groups);

    static QString noLinesInTextMessage();

signals:
    void changed(ScriptParsingScreen::Field field);
    // A panel flag turned from false to true (and, for the improvisations, a result exists).
    void panelRequested(ScriptParsingScreen::Panel panel);
    // An intake, re-parse or pasted-text parse ended (applied or failed).
    void intakeFinished();
    void analysisFinished();

private:
    struct SceneExtraction;
    struct ParseOutcome;

    template <typename T>
    void assign(T& member, const T& value, Field field)
    {
        member = value;
        emit changed(field);
    }

    void finishSceneExtraction(quint64 token, const QString& path, const SceneExtraction& outcome);
    void startWholePDFParse(quint64 token, const QString& path);
    void finishWholePDFParse(const ParseOutcome& outcome);
    void finishReparse(const ParseOutcome& outcome, const QList<DialogueKeyword>& existing,
                       const QSet<QString>& selection);
    void finishIntake();
    void assignSpeakerRoles(const QList<DialogueKeyword>& lines);
    void renumberKeywords();
    void requestsChanged(AppState::Field field);

    AppState* m_appState;
    ScriptEditingSession* m_session;
    CaptionMerge m_captionMerge;

    bool m_isDropTargeted = false;
    bool m_showingFilePicker = false;
    std::optional<QString> m_parseError;
    std::optional<QUuid> m_editingKeywordId;
    QString m_pastedScriptText;
    bool m_showingTextInput = false;
    QSet<QUuid> m_selectedKeywordIds;
    bool m_showingSplitSheet = false;
    std::optional<DialogueKeyword> m_keywordToSplit;
    std::optional<QUuid> m_scrollToKeywordId;
    bool m_showingScriptPreview = false;
    bool m_showingImprovisations = false;
    bool m_showingSceneClipChecklist = false;
    std::optional<ScriptAnalyzer::AnalysisResult> m_analysisResult;
    bool m_showAnalysisDetails = false;
    bool m_isAnalyzing = false;
    QString m_sceneToAdd;

    bool m_shown = false;
    bool m_intakeRunning = false;
    quint64 m_intakeToken = 0;
    quint64 m_analysisToken = 0;
    qint64 m_seenClearRequest = 0;
    qint64 m_seenContinueRequest = 0;
};

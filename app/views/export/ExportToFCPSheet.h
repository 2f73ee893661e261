#pragma once
// The modal sheet in which the editor sends the reviewed keywords to Final Cut Pro: the preview
// figures, presets, clip scope and options, keyword handles, an optional corrected timeline, the
// result of the last run and the two export buttons. Its state lives in ExportSheetState; the
// run is ExportRun. The file panels and the preset-name prompt can be replaced (tests).
#include "export/ExportRun.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class AppState;
class EditorState;
class ExportPresetManager;
class ExportSheetState;
class ClipGroupExportPicker;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

class ExportToFCPSheet : public QDialog {
    Q_OBJECT
public:
    using ChooseFile = std::function<std::optional<QString>(QWidget* parent)>;
    using AskName = std::function<std::optional<QString>(QWidget* parent)>;

    // editor may be null (no clip groups, no clip to commit).
    ExportToFCPSheet(AppState& appState, EditorState* editor, QWidget* parent = nullptr,
                     ExportPresetManager* presets = nullptr);
    ~ExportToFCPSheet() override;

    // Replace the save panel, the corrected-timeline open panel and the preset-name alert.
    void setSaveLocationChooser(ChooseFile chooser) { m_chooseSaveLocation = std::move(chooser); }
    void setCorrectedTimelineChooser(ChooseFile chooser) { m_chooseCorrectedTimeline = std::move(chooser); }
    void setPresetNamePrompt(AskName prompt) { m_askPresetName = std::move(prompt); }

    ExportSheetState& state() const { return *m_state; }

    // Starts the run (also what the two export buttons do).
    void runExport(ExportDestination destination);
    // The presets menu's actions by title, as the menu would show them now.
    QStringList presetMenuTitles() const;
    // Chooses the presets menu entry with this title (false when there is none).
    bool choosePresetMenuItem(const QString& title);
    // Opens the group picker (the "Choose Groups…" button).
    ClipGroupExportPicker* showGroupPicker();
    ClipGroupExportPicker* groupPicker() const;

    QLabel* keywordsLabel() const { return m_keywords; }
    QLabel* browserClipsLabel() const { return m_browserClips; }
    QLabel* warningLabel() const { return m_warning; }
    QToolButton* presetsButton() const { return m_presetsButton; }
    QWidget* scopeSection() const { return m_scopeSection; }
    QRadioButton* allClipsButton() const { return m_allClips; }
    QRadioButton* selectedGroupsButton() const { return m_selectedGroups; }
    QLabel* scopeCountLabel() const { return m_scopeCount; }
    QPushButton* chooseGroupsButton() const { return m_chooseGroups; }
    QCheckBox* zusatztitelToggle() const { return m_zusatztitel; }
    QCheckBox* actionCutToggle() const { return m_actionCut; }
    QCheckBox* rejectToggle() const { return m_reject; }
    QLineEdit* startHandleField() const { return m_startHandle; }
    QLineEdit* endHandleField() const { return m_endHandle; }
    QPushButton* handlePresetButton(int frames) const;
    QLabel* correctedTimelineLabel() const { return m_correctedLabel; }
    QPushButton* loadXMLButton() const { return m_loadXML; }
    QLabel* resultLabel() const { return m_result; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveToDiskButton() const { return m_saveToDisk; }
    QPushButton* exportButton() const { return m_export; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void loadCorrectedTimeline();
    void handleEdited(bool start, const QString& text);
    void askAndSavePreset();

    AppState& m_appState;
    QPointer<EditorState> m_editor;
    ExportSheetState* m_state = nullptr;
    ChooseFile m_chooseSaveLocation;
    ChooseFile m_chooseCorrectedTimeline;
    AskName m_askPresetName;
    QPointer<ClipGroupExportPicker> m_picker;

    QLabel* m_keywords = nullptr;
    QLabel* m_browserClips = nullptr;
    QLabel* m_warning = nullptr;
    QWidget* m_warningRow = nullptr;
    QToolButton* m_presetsButton = nullptr;
    QWidget* m_scopeSection = nullptr;
    QRadioButton* m_allClips = nullptr;
    QRadioButton* m_selectedGroups = nullptr;
    QWidget* m_scopeDetails = nullptr;
    QLabel* m_scopeCount = nullptr;
    QPushButton* m_chooseGroups = nullptr;
    QCheckBox* m_zusatztitel = nullptr;
    QCheckBox* m_actionCut = nullptr;
    QCheckBox* m_reject = nullptr;
    QLineEdit* m_startHandle = nullptr;
    QLineEdit* m_endHandle = nullptr;
    QList<QPushButton*> m_handlePresets;
    QLabel* m_correctedLabel = nullptr;
    QPushButton* m_loadXML = nullptr;
    QLabel* m_result = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_saveToDisk = nullptr;
    QPushButton* m_export = nullptr;
};

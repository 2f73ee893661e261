#pragma once
// The "3. Matching" page. Before the first results: the toolbar between two dividers above the
// empty state. With results: the "Matches" panel (the results list) beside the "Details" panel
// (the selected result, or "Select a match to view details"). It owns the selection and the
// statistics sheet (through MatchingScreenModel, which also carries out the manual edits the
// detail pane asks for), shows the "Caption Import" alert, and each time it is shown resets the
// matching mode and caption combining outside developer mode and, in the single-timeline
// workflow, loads the transcription as captions when there are none yet.
#include "matchingrun/MatchingScreenModel.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class AppState;
class CorvelDivider;
class EditorState;
class MatchEditTarget;
class MatchResultDetail;
class MatchResultsList;
class MatchStatisticsSheet;
class MatchingEmptyState;
class MatchingToolbar;
class QLabel;
class QMessageBox;
class QStackedWidget;
class WindowMatching;

class MatchingView : public QWidget {
    Q_OBJECT
public:
    MatchingView(AppState& appState, EditorState& editor, WindowMatching& matching, QWidget* parent = nullptr);
    // With a target of the caller's (tests).
    MatchingView(AppState& appState, std::unique_ptr<MatchEditTarget> editor, WindowMatching& matching,
                 QWidget* parent = nullptr);
    ~MatchingView() override;

    MatchingScreenModel& model() const { return *m_model; }
    bool showsResultsLayout() const;
    QWidget* toolbarStrip() const { return m_toolbarStrip; }
    MatchingToolbar* toolbar() const { return m_toolbar; }
    MatchingEmptyState* emptyState() const { return m_emptyState; }
    MatchResultsList* resultsList() const { return m_list; }
    // Null while nothing is selected.
    MatchResultDetail* detail() const;
    QLabel* noSelectionLabel() const { return m_noSelection; }
    MatchStatisticsSheet* statisticsSheet() const;
    QMessageBox* importAlert() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    void applyAppearanceRule();
    void redraw();
    void selectionChanged();
    void statisticsChanged();
    void presentImportAlert();
    void startWholeSessionRun();

    AppState& m_state;
    WindowMatching& m_matching;
    std::unique_ptr<MatchEditTarget> m_editor;
    MatchingScreenModel* m_model = nullptr;
    QWidget* m_toolbarStrip = nullptr;
    MatchingToolbar* m_toolbar = nullptr;
    QStackedWidget* m_content = nullptr;
    MatchingEmptyState* m_emptyState = nullptr;
    QWidget* m_resultsLayout = nullptr;
    MatchResultsList* m_list = nullptr;
    QStackedWidget* m_detailStack = nullptr;
    QLabel* m_noSelection = nullptr;
    MatchResultDetail* m_detail = nullptr;
    QPointer<MatchStatisticsSheet> m_statistics;
    QPointer<QMessageBox> m_importAlert;
    bool m_resultsShown = false;
};

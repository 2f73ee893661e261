#pragma once
// The "Script Lines" card of the script screen: a help text for the current mode, the editor
// mode toggle with the transfer menu, and either the block editor (working on the screen's
// editing session) or the classic list: a toolbar of counts and actions over the lines grouped
// by scene (numbered lines under their scene headers, hand-added lines in "Manually Added"),
// with the floating merge buttons and a legend, or an empty state when there are no lines.
//
// The mode is the user setting "scriptParsing.useBlockEditor" (default true); the panel follows
// every change of it, however made. Leaving the Block Editor applies its staged edits once (a
// conflict keeps them staged, silently).
//
// A host builds it with the application state and the screen whose view state (merge
// selection, edit-mode line, scroll request, preview flag) and line operations it uses:
//     auto* panel = new ScriptKeywordsPanel(appState, screen, parent);
// The classic list rebuilds on the next turn of the event loop after the lines or that view
// state change; rows are widgets reused by line id.
#include "model/keywords/DialogueKeyword.h"

#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <optional>

class AppState;
class EditorModeToggle;
class QVBoxLayout;
class ScriptEditorPanel;
class ScriptLineListRow;
class ScriptParsingScreen;
class ScriptTransferMenu;
class SceneHeaderView;

class ScriptKeywordsPanel : public QWidget {
    Q_OBJECT
public:
    ScriptKeywordsPanel(AppState& appState, ScriptParsingScreen& screen, QWidget* parent = nullptr);
    ~ScriptKeywordsPanel() override;

    AppState* appState() const;
    ScriptParsingScreen* screen() const;
    bool useBlockEditor() const { return m_useBlockEditor; }

    static QString blockEditorDescription();
    static QString classicListDescription();

    // ---- Toolbar and selection ----------------------------------------------------------------
    void selectAllForMerge();
    void deselectAllForMerge();
    void toggleMergeSelection(const QUuid& id);

    // ---- List ---------------------------------------------------------------------------------
    // Rebuilds the classic list now (normally done on the next turn after a change).
    void refreshList();
    bool isRefreshPending() const { return m_refreshPending; }
    // Moves a line to a 0-based position within its category (numbered or hand-added lines).
    void moveLineToCategoryPosition(const DialogueKeyword& keyword, qsizetype target);
    // The distinct speakers of all lines, sorted as text (the insert button's picker).
    QStringList allCharacters() const;

    // ---- Parts, for tests and the host --------------------------------------------------------
    EditorModeToggle* modeToggle() const { return m_toggle; }
    ScriptTransferMenu* transferMenu() const { return m_transfer; }
    QLabel* descriptionLabel() const { return m_description; }
    ScriptEditorPanel* editorPanel() const;
    QWidget* classicContent() const { return m_classic.data(); }
    QWidget* toolbar() const { return m_toolbar.data(); }
    QWidget* emptyState() const { return m_emptyState.data(); }
    QWidget* legend() const { return m_legend.data(); }
    QScrollArea* listScrollArea() const { return m_scroll.data(); }
    QWidget* floatingMergeButtons() const { return m_floating.data(); }
    QToolButton* mergeLinesButton() const { return m_mergeLines.data(); }
    QToolButton* mergeScenesButton() const { return m_mergeScenes.data(); }
    QWidget* manualHeader() const { return m_manualHeader.data(); }
    QLabel* manualCountLabel() const { return m_manualCount.data(); }
    ScriptLineListRow* rowFor(const QUuid& id) const;
    SceneHeaderView* headerFor(const QString& scene) const;
    QWidget* placeholderFor(const QString& scene) const;
    // The list's items in order (headers, placeholders, rows).
    QList<QWidget*> listItems() const { return m_sequence; }
    // The toolbar's controls by their accessible name (tooltips for the symbol buttons).
    QWidget* toolbarControl(const QString& name) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void modeChanged();
    void buildModeContent();
    void buildClassic(QWidget* holder, QVBoxLayout* column);
    void rebuildToolbar();
    void scheduleRefresh();
    void refreshFloatingButtons();
    void placeFloatingButtons();
    void scrollToRequested();
    QWidget* buildManualHeader();

    QPointer<AppState> m_appState;
    QPointer<ScriptParsingScreen> m_screen;
    bool m_useBlockEditor = true;

    QLabel* m_description = nullptr;
    EditorModeToggle* m_toggle = nullptr;
    ScriptTransferMenu* m_transfer = nullptr;
    QVBoxLayout* m_modeColumn = nullptr;
    QPointer<QWidget> m_modeContent;
    QPointer<ScriptEditorPanel> m_editor;
    QPointer<QWidget> m_classic;
    QPointer<QWidget> m_toolbar;
    QPointer<QWidget> m_emptyState;
    QPointer<QWidget> m_listArea;
    QPointer<QWidget> m_legend;
    QPointer<QScrollArea> m_scroll;
    QPointer<QWidget> m_listContent;
    QVBoxLayout* m_listLayout = nullptr;
    QPointer<QWidget> m_floating;
    QPointer<QToolButton> m_mergeLines;
    QPointer<QToolButton> m_mergeScenes;
    QPointer<QWidget> m_manualHeader;
    QPointer<QLabel> m_manualCount;

    QHash<QUuid, ScriptLineListRow*> m_rows;
    QHash<QString, SceneHeaderView*> m_headers;
    QHash<QString, QWidget*> m_placeholders;
    QList<QWidget*> m_sequence;
    bool m_refreshPending = false;
    std::optional<QUuid> m_lastScrollRequest;
};

#pragma once
// The screen of the keywords phase: the timeline editor pane in the middle, with the "Clip
// Groups" panel on the left (while clips are loaded and the application state shows it) and the
// "Keywords" panel on the right (while the application state shows it). Each panel's close
// button clears its flag; the window's header toggles both.
#include <QPointer>
#include <QWidget>

class AppState;
class EditorState;
class ClipNavigatorSidebar;
class ExportToFCPSheet;
class MiniTimelineEditor;
class MiniTimelineKeywordPalette;
class QHBoxLayout;
class SessionManager;
namespace corvel {
class CorvelFloatingPanel;
class CorvelFloatingPanelColumn;
}

class KeywordsView : public QWidget {
    Q_OBJECT
public:
    static constexpr double clipGroupsWidth = 360;
    static constexpr double keywordPaletteWidth = 380;
    static constexpr int spacing = 8;
    static constexpr int panePadding = 8;

    KeywordsView(AppState& appState, EditorState& editor, QWidget* parent = nullptr, SessionManager* sessions = nullptr);
    ~KeywordsView() override;

    MiniTimelineEditor* pane() const { return m_pane; }
    ClipNavigatorSidebar* navigator() const { return m_navigator; }
    corvel::CorvelFloatingPanelColumn* clipGroupsTile() const { return m_clipGroupsTile; }
    corvel::CorvelFloatingPanelColumn* keywordPaletteTile() const { return m_keywordPaletteTile; }
    corvel::CorvelFloatingPanel* clipGroupsPanel() const { return m_clipGroupsPanel; }
    corvel::CorvelFloatingPanel* keywordPalettePanel() const { return m_keywordPalettePanel; }
    MiniTimelineKeywordPalette* keywordPalette() const { return m_keywordPalette; }
    // The pane's padding: 8 on each side, none beside a shown panel.
    QMargins paneMargins() const;
    // The export sheet while it is shown (presented whenever the application state asks for it).
    ExportToFCPSheet* exportSheet() const;

private:
    void refresh();
    void presentExportSheet();

    AppState& m_appState;
    EditorState& m_editor;
    QWidget* m_paneHolder = nullptr;
    MiniTimelineEditor* m_pane = nullptr;
    ClipNavigatorSidebar* m_navigator = nullptr;
    corvel::CorvelFloatingPanelColumn* m_clipGroupsTile = nullptr;
    corvel::CorvelFloatingPanelColumn* m_keywordPaletteTile = nullptr;
    corvel::CorvelFloatingPanel* m_clipGroupsPanel = nullptr;
    corvel::CorvelFloatingPanel* m_keywordPalettePanel = nullptr;
    MiniTimelineKeywordPalette* m_keywordPalette = nullptr;
    QPointer<ExportToFCPSheet> m_exportSheet;
};

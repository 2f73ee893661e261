/*
 * Builds one horizontal row: a fixed-width column holding the clip navigator panel, a holder with
 * the timeline editor pane taking the remaining width, and a fixed-width column holding the
 * keyword palette panel. Changes to the application state's tile flags and to the editor's clips
 * re-run refresh, which sets both columns' visibility and the pane's margins from the same
 * conditions. The export flag drives the export sheet both ways: setting it opens one sheet,
 * clearing it rejects the sheet, and a sheet the user finishes clears the flag.
 */
#include "views/timeline/KeywordsView.h"

#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "editor/EditorState.h"
#include "model/AppState.h"
#include "views/palette/MiniTimelineKeywordPalette.h"
#include "views/timeline/ClipNavigatorSidebar.h"
#include "views/export/ExportToFCPSheet.h"
#include "views/timeline/MiniTimelineEditor.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Both panels share this look; only the icon and the close action differ.
corvel::CorvelFloatingPanel::Options panelOptions(const QString& icon, std::function<void()> onClose)
{
    corvel::CorvelFloatingPanel::Options options;
    options.icon = icon;
    options.onClose = std::move(onClose);
    options.colors.cardFill = QColor::fromRgbF(1, 1, 1, 0.05f);
    options.colors.cardStroke = QColor::fromRgbF(1, 1, 1, 0.06f);
    options.colors.textColor = corvel::Color::corvelTextSecondary();
    options.colors.iconColor = corvel::Color::corvelTextSecondary();
    return options;
}

}

KeywordsView::KeywordsView(AppState& appState, EditorState& editor, QWidget* parent, SessionManager* sessions)
    : QWidget(parent)
    , m_appState(appState)
    , m_editor(editor)
{
    setAccessibleName(QStringLiteral("Keywords"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);

    m_clipGroupsTile = new corvel::CorvelFloatingPanelColumn(clipGroupsWidth, corvel::CorvelHorizontalEdge::leading, this);
    m_navigator = new ClipNavigatorSidebar(appState, editor);
    QWidget* clipGroupsContent = m_navigator;
    m_clipGroupsPanel = new corvel::CorvelFloatingPanel(
        QStringLiteral("Clip Groups"),
        panelOptions(QStringLiteral("rectangle.3.group"), [this]() { m_appState.setShowClipGroupsTile(false); }),
        clipGroupsContent);
    m_clipGroupsTile->addPanel(m_clipGroupsPanel);
    row->addWidget(m_clipGroupsTile);

    m_paneHolder = new QWidget(this);
    auto* holder = new QVBoxLayout(m_paneHolder);
    m_pane = new MiniTimelineEditor(appState, editor, m_paneHolder, sessions);
    holder->addWidget(m_pane);
    // Stretch 1 gives the pane all the width the two fixed-width columns leave.
    row->addWidget(m_paneHolder, 1);

    m_keywordPaletteTile =
        new corvel::CorvelFloatingPanelColumn(keywordPaletteWidth, corvel::CorvelHorizontalEdge::trailing, this);
    m_keywordPalette = new MiniTimelineKeywordPalette(appState, editor);
    QWidget* paletteContent = m_keywordPalette;
    m_keywordPalettePanel = new corvel::CorvelFloatingPanel(
        QStringLiteral("Keywords"),
        panelOptions(QStringLiteral("tag"), [this]() { m_appState.setShowKeywordPaletteTile(false); }), paletteContent);
    m_keywordPaletteTile->addPanel(m_keywordPalettePanel);
    row->addWidget(m_keywordPaletteTile);

    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::showClipGroupsTile || field == AppState::Field::showKeywordPaletteTile)
            refresh();
    });
    // The clips matter because the left column is hidden while no clips are loaded.
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        if (field == EditorState::Field::clips)
            refresh();
    });
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::showExportSheet)
            presentExportSheet();
    });
    // Sets visibility and margins once before any change signal arrives.
    refresh();
}

KeywordsView::~KeywordsView()
{
    // The pane clears the state's sheet flags while it is taken down: this screen no longer listens.
    disconnect(&m_appState, nullptr, this, nullptr);
}

ExportToFCPSheet* KeywordsView::exportSheet() const
{
    return m_exportSheet.data();
}

void KeywordsView::presentExportSheet()
{
    // The pointer is cleared before reject so the finished handler sees a different sheet and does
    // not write the flag a second time.
    if (!m_appState.showExportSheet()) {
        if (ExportToFCPSheet* sheet = m_exportSheet.data()) {
            m_exportSheet.clear();
            if (sheet->isVisible())
                sheet->reject();
        }
        return;
    }
    // While a sheet is open, the flag being set again does not open a second one.
    if (m_exportSheet)
        return;
    auto* sheet = new ExportToFCPSheet(m_appState, &m_editor, this);
    // The sheet deletes itself on close, and the QPointer then reads null.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, sheet]() {
        if (m_exportSheet != sheet)
            return;   // already let go (the flag was cleared first)
        m_exportSheet.clear();
        // Clearing the flag comes back through the changed signal into presentExportSheet, which
        // finds no sheet and returns.
        m_appState.setShowExportSheet(false);
    });
    m_exportSheet = sheet;
    // open shows the sheet window-modal and returns at once, so the constructor or signal handler
    // is not blocked.
    sheet->open();
}

QMargins KeywordsView::paneMargins() const
{
    // Example: with the left column shown and clips loaded, margins are (0, 8, 8, 8) when the
    // palette is hidden.
    const bool left = m_appState.showClipGroupsTile() && !m_editor.clips().isEmpty();
    const bool right = m_appState.showKeywordPaletteTile();
    return QMargins(left ? 0 : panePadding, panePadding, right ? 0 : panePadding, panePadding);
}

void KeywordsView::refresh()
{
    // Uses the same condition as paneMargins so the pane's left padding disappears exactly when
    // the column is shown.
    m_clipGroupsTile->setVisible(m_appState.showClipGroupsTile() && !m_editor.clips().isEmpty());
    m_keywordPaletteTile->setVisible(m_appState.showKeywordPaletteTile());
    m_paneHolder->layout()->setContentsMargins(paneMargins());
}

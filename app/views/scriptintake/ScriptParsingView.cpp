#include "views/scriptintake/ScriptParsingView.h"

#include "CorvelFloatingPanel.h"
#include "model/AppState.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/scripteditor/ScriptEditorPanel.h"
#include "views/scriptintake/FloatingPanel.h"
#include "views/scriptintake/ImprovisationsSheet.h"
#include "views/scriptintake/IntakeViewKit.h"
#include "views/scriptintake/SceneClipChecklistSheet.h"
#include "views/scriptintake/ScriptInputPanel.h"
#include "views/scriptintake/ScriptPreviewSheet.h"
#include "views/scriptintake/ScriptTransferMenu.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QVBoxLayout>

ScriptParsingView::ScriptParsingView(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
{
    setAccessibleName(QStringLiteral("Script"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
}

ScriptParsingView::~ScriptParsingView()
{
    // The panels read the screen's editing session: they go first.
    delete m_lines.data();
    delete m_input.data();
}

ScriptParsingScreen* ScriptParsingView::screen() const { return m_screen.data(); }
ScriptInputPanel* ScriptParsingView::inputPanel() const { return m_input.data(); }
ScriptEditorPanel* ScriptParsingView::editorPanel() const { return m_editor.data(); }
ScriptTransferMenu* ScriptParsingView::transferMenu() const { return m_transfer.data(); }
QWidget* ScriptParsingView::previewButton() const { return m_previewButton.data(); }
QFileDialog* ScriptParsingView::filePicker() const { return m_filePicker.data(); }
FloatingPanel* ScriptParsingView::previewPanel() const { return m_previewPanel.data(); }
FloatingPanel* ScriptParsingView::improvisationsPanel() const { return m_improvisationsPanel.data(); }
FloatingPanel* ScriptParsingView::checklistPanel() const { return m_checklistPanel.data(); }

void ScriptParsingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous() || m_screen)
        return;
    build();
}

void ScriptParsingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    tearDown();
}

void ScriptParsingView::build()
{
    if (!m_appState)
        return;
    AppState& state = *m_appState;
    auto* screen = new ScriptParsingScreen(state, this);
    m_screen = screen;
    connect(screen, &ScriptParsingScreen::panelRequested, this,
            [this](ScriptParsingScreen::Panel panel) { openPanel(int(panel)); });
    connect(screen, &ScriptParsingScreen::changed, this, [this](ScriptParsingScreen::Field field) {
        if (field == ScriptParsingScreen::Field::showingFilePicker && m_screen && m_screen->showingFilePicker())
            showFilePicker();
    });

    m_input = new ScriptInputPanel(state, *screen, this);
    m_row->addWidget(m_input);

    auto* lines = new QWidget(this);
    auto* column = new QVBoxLayout(lines);
    column->setContentsMargins(0, 8, 8, 8);
    column->setSpacing(8);
    auto* tools = new QHBoxLayout;
    m_transfer = new ScriptTransferMenu(state, screen->blockEditorSession(), lines);
    tools->addWidget(m_transfer);
    QAbstractButton* preview = IntakeViewKit::button(QStringLiteral("Script Preview"), lines, QStringLiteral("doc.text.magnifyingglass"));
    preview->setToolTip(QStringLiteral("Show the screenplay pages of the parsed scenes, or the lines as text"));
    connect(preview, &QAbstractButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->setShowingScriptPreview(true);
    });
    m_previewButton = preview;
    tools->addWidget(preview);
    tools->addStretch(1);
    column->addLayout(tools);
    m_editor = new ScriptEditorPanel(state, lines);
    m_editor->setExternalSession(&screen->blockEditorSession());
    column->addWidget(m_editor, 1);
    m_lines = lines;
    m_row->addWidget(lines, 1);

    screen->appear();
}

void ScriptParsingView::tearDown()
{
    if (!m_screen)
        return;
    m_screen->disappear();
    for (QWidget* widget : { static_cast<QWidget*>(m_input.data()), m_lines.data() }) {
        if (!widget)
            continue;
        m_row->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    if (m_filePicker)
        m_filePicker->deleteLater();
    m_screen->deleteLater();
    m_screen = nullptr;
}

void ScriptParsingView::showFilePicker()
{
    if (m_filePicker)
        return;
    auto* picker = new QFileDialog(window(), QStringLiteral("Choose a screenplay PDF"), QString(),
                                   QStringLiteral("PDF documents (*.pdf *.PDF)"));
    picker->setFileMode(QFileDialog::ExistingFile);
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    QPointer<ScriptParsingScreen> screen(m_screen);
    connect(picker, &QFileDialog::filesSelected, this, [screen](const QStringList& files) {
        if (screen)
            screen->handleFileImport(files);
    });
    connect(picker, &QFileDialog::finished, this, [screen]() {
        if (screen)
            screen->setShowingFilePicker(false);
    });
    m_filePicker = picker;
    picker->open();
}

void ScriptParsingView::openPanel(int kind)
{
    if (!m_screen || !m_appState)
        return;
    QPointer<ScriptParsingScreen> screen(m_screen);
    AppState& state = *m_appState;
    switch (ScriptParsingScreen::Panel(kind)) {
    case ScriptParsingScreen::Panel::scriptPreview: {
        auto* sheet = new ScriptPreviewSheet(state.keywords(), state.loadedPDFURL());
        FloatingPanel* panel = FloatingPanel::show(QStringLiteral("Script Preview"), 600, 700, sheet, [screen]() {
            if (screen)
                screen->setShowingScriptPreview(false);
        });
        connect(sheet, &ScriptPreviewSheet::closeRequested, panel, &QWidget::close);
        m_previewPanel = panel;
        break;
    }
    case ScriptParsingScreen::Panel::improvisations: {
        if (!screen->analysisResult())
            return;
        auto* sheet = new ImprovisationsSheet(
            screen->analysisResult()->improvisations, screen->existingCharacters(), screen->existingScenes(),
            [screen](const QList<ScriptAnalyzer::Improvisation>& chosen, const QString& character,
                     const std::optional<QString>& scene) {
                if (!screen)
                    return;
                screen->addSelectedImprovisations(chosen, character, scene);
                screen->setShowingImprovisations(false);
            });
        FloatingPanel* panel = FloatingPanel::show(QStringLiteral("Improvisations"), 600, 700, sheet, [screen]() {
            if (screen)
                screen->setShowingImprovisations(false);
        });
        connect(sheet, &ImprovisationsSheet::dismissRequested, panel, &QWidget::close);
        m_improvisationsPanel = panel;
        break;
    }
    case ScriptParsingScreen::Panel::sceneClipChecklist: {
        QPointer<AppState> appState(&state);
        auto* sheet = new SceneClipChecklistSheet(state, [screen, appState](const QString& scene) {
            if (screen) {
                screen->toggleScene(scene);
            } else if (appState) {
                // The page is gone: only the selection changes (nothing is re-parsed).
                SceneKeySet selection = appState->selectedScenes();
                selection.insert(scene);
                appState->setSelectedScenes(selection);
            }
        });
        m_checklistPanel = FloatingPanel::show(QStringLiteral("Scene Check"), 520, 560, sheet, [screen]() {
            if (screen)
                screen->setShowingSceneClipChecklist(false);
        });
        break;
    }
    }
}

/*
 * Builds the script page only while it is visible: the first show that does not come from the
 * window system creates a ScriptParsingScreen and the input and keywords panels, and a matching
 * hide tears all of it down. After tearDown m_screen is null, so the next show builds a new screen
 * instead of reusing the old one. The screen holds the shared state and drives the rest. Its
 * changed signal opens the file picker and opens or closes the split dialog, and its
 * panelRequested signal opens a floating panel. Every dialog and panel closure holds its own
 * QPointer to the screen and checks it before each call, because those windows can outlive the
 * screen.
 */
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
#include "views/scriptintake/ScriptKeywordsPanel.h"
#include "views/scriptintake/ScriptPreviewSheet.h"
#include "views/scriptintake/ScriptSplitKeywordSheet.h"
#include "views/scriptintake/ScriptTransferMenu.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

ScriptParsingView::ScriptParsingView(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
{
    setAccessibleName(QStringLiteral("Script"));
    // The row starts empty and build() fills it with the two panels; tearDown() empties it again
    // so the same layout serves every visit.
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
ScriptKeywordsPanel* ScriptParsingView::keywordsPanel() const { return m_lines.data(); }
// This forwards to the keywords panel and gives null between tearDown() and the next build().
ScriptEditorPanel* ScriptParsingView::editorPanel() const { return m_lines ? m_lines->editorPanel() : nullptr; }
ScriptTransferMenu* ScriptParsingView::transferMenu() const { return m_lines ? m_lines->transferMenu() : nullptr; }
ScriptSplitKeywordSheet* ScriptParsingView::splitSheet() const { return m_splitSheet.data(); }
QFileDialog* ScriptParsingView::filePicker() const { return m_filePicker.data(); }
FloatingPanel* ScriptParsingView::previewPanel() const { return m_previewPanel.data(); }
FloatingPanel* ScriptParsingView::improvisationsPanel() const { return m_improvisationsPanel.data(); }
FloatingPanel* ScriptParsingView::checklistPanel() const { return m_checklistPanel.data(); }

void ScriptParsingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and do not mean the page was entered. Skipping them, and skipping when a screen
    // already exists, keeps build() to once per visit.
    if (event->spontaneous() || m_screen)
        return;
    build();
}

void ScriptParsingView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide, such as minimizing the window, must not discard the editing session, so
    // only a real page change reaches tearDown().
    if (event->spontaneous())
        return;
    tearDown();
}

void ScriptParsingView::build()
{
    // The QPointer is null once the AppState has been destroyed, and then nothing is built.
    if (!m_appState)
        return;
    AppState& state = *m_appState;
    auto* screen = new ScriptParsingScreen(state, this);
    m_screen = screen;
    connect(screen, &ScriptParsingScreen::panelRequested, this,
            [this](ScriptParsingScreen::Panel panel) { openPanel(int(panel)); });
    connect(screen, &ScriptParsingScreen::changed, this, [this](ScriptParsingScreen::Field field) {
        // Only the opening of the picker is handled here. A false value is ignored because the
        // picker closes itself and reports false through its finished signal.
        if (field == ScriptParsingScreen::Field::showingFilePicker && m_screen && m_screen->showingFilePicker())
            showFilePicker();
        if (field == ScriptParsingScreen::Field::showingSplitSheet && m_screen)
            showSplitSheet(m_screen->showingSplitSheet());
    });

    m_input = new ScriptInputPanel(state, *screen, this);
    m_row->addWidget(m_input);

    m_lines = new ScriptKeywordsPanel(state, *screen, this);
    // With a stretch of 1 the keywords panel takes all spare width, while the input panel keeps
    // its preferred width.
    m_row->addWidget(m_lines, 1);

    // appear() runs last, once both panels exist.
    screen->appear();
}

void ScriptParsingView::tearDown()
{
    if (!m_screen)
        return;
    // The screen is told to disappear before its panels are removed, while everything is still
    // intact.
    m_screen->disappear();
    for (QWidget* widget : { static_cast<QWidget*>(m_input.data()), static_cast<QWidget*>(m_lines.data()) }) {
        if (!widget)
            continue;
        m_row->removeWidget(widget);
        widget->hide();
        // deleteLater() rather than delete, because this runs inside hideEvent; the widgets go
        // once control returns to the event loop, and their QPointers clear at that moment.
        widget->deleteLater();
    }
    // The picker and the split dialog are parented to window(), not to this view, so they do not
    // go away with the page and must be removed explicitly.
    if (m_filePicker)
        m_filePicker->deleteLater();
    if (m_splitDialog)
        m_splitDialog->deleteLater();
    m_screen->deleteLater();
    // Clearing the pointer at once matters because the QPointer would only clear on the deferred
    // deletion. A show event arriving before then would otherwise find m_screen set and skip
    // build().
    m_screen = nullptr;
}

void ScriptParsingView::showFilePicker()
{
    // Only one picker exists at a time. The pointer clears when WA_DeleteOnClose deletes the
    // dialog after it closes.
    if (m_filePicker)
        return;
    auto* picker = new QFileDialog(window(), QStringLiteral("Choose a screenplay PDF"), QString(),
                                   QStringLiteral("PDF documents (*.pdf *.PDF)"));
    picker->setFileMode(QFileDialog::ExistingFile);
    picker->setAcceptMode(QFileDialog::AcceptOpen);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    // The closures capture this copy, so a screen torn down while the picker is still open is
    // simply skipped.
    QPointer<ScriptParsingScreen> screen(m_screen);
    connect(picker, &QFileDialog::filesSelected, this, [screen](const QStringList& files) {
        if (screen)
            screen->handleFileImport(files);
    });
    // finished fires on both accept and cancel, so the screen's flag is reset either way.
    connect(picker, &QFileDialog::finished, this, [screen]() {
        if (screen)
            screen->setShowingFilePicker(false);
    });
    m_filePicker = picker;
    // open() shows the dialog window-modally and returns at once; results arrive through the
    // signals above.
    picker->open();
}

void ScriptParsingView::showSplitSheet(bool shown)
{
    if (!shown) {
        if (m_splitDialog) {
            m_splitDialog->hide();
            // m_splitSheet lives inside the dialog and clears when the dialog is finally deleted.
            m_splitDialog->deleteLater();
        }
        return;
    }
    // If a dialog is already open, or no page is built, nothing happens.
    if (m_splitDialog || !m_screen)
        return;
    QPointer<ScriptParsingScreen> screen(m_screen);
    auto* dialog = new QDialog(window());
    dialog->setWindowTitle(QStringLiteral("Split Script Line"));
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    // This only resets the screen's flag; the dialog itself goes away when showSplitSheet(false)
    // runs.
    const auto close = [screen]() {
        if (screen)
            screen->setShowingSplitSheet(false);
    };
    if (const std::optional<DialogueKeyword> line = m_screen->keywordToSplit()) {
        // The keyword is copied, so the split callback always acts on the line as it was when the
        // dialog opened.
        const DialogueKeyword keyword = *line;
        auto* sheet = new ScriptSplitKeywordSheet(
            keyword,
            [screen, keyword](const QList<qsizetype>& points) {
                if (!screen)
                    return;
                screen->performSplit(keyword, points);
                screen->setShowingSplitSheet(false);
            },
            close, dialog);
        column->addWidget(sheet);
        m_splitSheet = sheet;
    } else {
        column->addWidget(new QLabel(QStringLiteral("No keyword selected"), dialog));
        // Without a keyword the dialog shows a notice and resets the flag on the next event-loop
        // turn. Because the dialog is the context object, the timer is dropped if the dialog is
        // deleted first.
        QTimer::singleShot(0, dialog, close);
    }
    // A rejection, such as Escape or closing the window, also resets the flag.
    connect(dialog, &QDialog::rejected, this, close);
    m_splitDialog = dialog;
    dialog->open();
}

void ScriptParsingView::openPanel(int kind)
{
    // Without a screen the page is not built, so no panel can belong to it.
    if (!m_screen || !m_appState)
        return;
    QPointer<ScriptParsingScreen> screen(m_screen);
    AppState& state = *m_appState;
    switch (ScriptParsingScreen::Panel(kind)) {
    case ScriptParsingScreen::Panel::scriptPreview: {
        // The preview gets the keywords and PDF location as they are at this moment; later changes
        // do not reach an open preview.
        auto* sheet = new ScriptPreviewSheet(state.keywords(), state.loadedPDFURL());
        // The closure resets the screen's preview flag, but only if the screen still exists.
        FloatingPanel* panel = FloatingPanel::show(QStringLiteral("Script Preview"), 600, 700, sheet, [screen]() {
            if (screen)
                screen->setShowingScriptPreview(false);
        });
        connect(sheet, &ScriptPreviewSheet::closeRequested, panel, &QWidget::close);
        m_previewPanel = panel;
        break;
    }
    case ScriptParsingScreen::Panel::improvisations: {
        // Without an analysis result there are no improvisations to offer, so no panel opens.
        if (!screen->analysisResult())
            return;
        auto* sheet = new ImprovisationsSheet(
            screen->analysisResult()->improvisations, screen->existingCharacters(), screen->existingScenes(),
            [screen](const QList<ScriptAnalyzer::Improvisation>& chosen, const QString& character,
                     const std::optional<QString>& scene) {
                if (!screen)
                    return;
                // The chosen improvisations are added first; only then is the flag cleared.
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
        // This closure can run after the page is torn down, so it checks the screen first and
        // falls back to the AppState.
        auto* sheet = new SceneClipChecklistSheet(state, [screen, appState](const QString& scene) {
            if (screen) {
                screen->toggleScene(scene);
            } else if (appState) {
                // The page is gone: only the selection changes (nothing is re-parsed).
                SceneKeySet selection = appState->selectedScenes();
                // Because insert only adds, a scene that is already selected stays selected;
                // without the screen a click can never remove a scene.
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

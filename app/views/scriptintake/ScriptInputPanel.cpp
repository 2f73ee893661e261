/*
 * Builds the script screen's left column and keeps it in step with two models: AppState and
 * ScriptParsingScreen. User actions in the drop zone, the paste editor and its buttons are
 * forwarded to the screen. The change signals from both models drive three refresh methods:
 * refreshCards for card visibility, refreshPaste for the developer-mode paste group, and
 * refreshError for the error label. Each refresh reads the current model state rather than the
 * signal's payload. All three run once at the end of the constructor, so the first display matches
 * the models. Both models are held through QPointer, and each lambda and refresh checks the
 * pointers it uses before touching them.
 */
#include "views/scriptintake/ScriptInputPanel.h"

#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "model/AppState.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/components/Typography.h"
#include "views/scriptintake/IntakeViewKit.h"
#include "views/scriptintake/PDFScriptDropZone.h"
#include "views/scriptintake/ScriptAnalysisSection.h"
#include "views/scriptintake/SceneSelectionSection.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

namespace {

// Wraps content in a frameless scroll area that only scrolls vertically. Both the viewport and the
// content leave their backgrounds unfilled, so the card behind them shows through. The minimum
// height of 140 keeps the card from collapsing below that when the column is tight.
QWidget* scrolling(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    scroll->setMinimumHeight(140);
    content->setAutoFillBackground(false);
    return scroll;
}

}

ScriptInputPanel::ScriptInputPanel(AppState& appState, ScriptParsingScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
    , m_screen(&screen)
{
    // The extra 8 covers the column's left contents margin (right margin 0), so the cards
    // themselves get the full panelWidth.
    setFixedWidth(panelWidth + 8);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 0, 8);
    column->setSpacing(12);

    // "Script Input"
    auto* intake = new QWidget;
    auto* intakeStack = new QVBoxLayout(intake);
    intakeStack->setContentsMargins(0, 0, 0, 0);
    intakeStack->setSpacing(16);
    QLabel* intro = IntakeViewKit::label(
        QStringLiteral("Import or drop a PDF screenplay. Then select the scenes you want to work with."), 12,
        CorvelFontWeight::regular, Color::corvelTextSecondary(), intake);
    intro->setWordWrap(true);
    intakeStack->addWidget(intro);
    m_dropZone = new PDFScriptDropZone(appState, screen, intake);
    m_dropZone->setMinimumHeight(170);
    // Dropped PDFs and drop failures both go to the screen. A failure reaches the user through the
    // screen's parseError change, which triggers refreshError.
    m_dropZone->setOnPDFDropped([this](const QString& path) {
        if (m_screen)
            m_screen->processDroppedPDF(path);
    });
    m_dropZone->setOnDropFailed([this](const QString& message) {
        if (m_screen)
            m_screen->setParseError(message);
    });
    intakeStack->addWidget(m_dropZone);

    m_pasteGroup = new QWidget(intake);
    auto* pasteColumn = new QVBoxLayout(m_pasteGroup);
    pasteColumn->setContentsMargins(0, 0, 0, 0);
    m_disclosure = new QToolButton(m_pasteGroup);
    m_disclosure->setText(QStringLiteral("Paste Script Text"));
    m_disclosure->setAccessibleName(QStringLiteral("Paste Script Text"));
    m_disclosure->setCheckable(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setAutoRaise(true);
    // The comparison stops an echo. refreshPaste calls setChecked, which emits toggled when the
    // state changes, and by then showingTextInput already equals open, so nothing is written back.
    connect(m_disclosure, &QToolButton::toggled, this, [this](bool open) {
        if (m_screen && m_screen->showingTextInput() != open)
            m_screen->setShowingTextInput(open);
    });
    pasteColumn->addWidget(m_disclosure);
    m_pasteBody = new QWidget(m_pasteGroup);
    auto* body = new QVBoxLayout(m_pasteBody);
    body->setContentsMargins(0, 4, 0, 0);
    body->setSpacing(8);
    QLabel* hint = IntakeViewKit::label(
        QStringLiteral("Paste screenplay text (CHARACTER names in ALL CAPS on own line, dialogue below):"), 12,
        CorvelFontWeight::regular, Color::corvelTextSecondary(), m_pasteBody);
    hint->setWordWrap(true);
    body->addWidget(hint);
    m_editor = new QPlainTextEdit(m_pasteBody);
    m_editor->setFont(Typography::mono(12));
    m_editor->setFixedHeight(150);
    m_editor->setAccessibleName(QStringLiteral("Screenplay text"));
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(0,0,0,77); border: 1px solid %1; border-radius: 10px; }")
                                .arg(Color::corvelDivider().name(QColor::HexArgb)));
    // The same guard applies to the text. setPlainText in refreshPaste emits textChanged, and the
    // comparison keeps the screen's own value from being written back to it. Together the two
    // paths keep the editor and the screen text equal in both directions.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this]() {
        if (m_screen && m_screen->pastedScriptText() != m_editor->toPlainText())
            m_screen->setPastedScriptText(m_editor->toPlainText());
    });
    body->addWidget(m_editor);
    auto* buttons = new QHBoxLayout;
    m_parseText = IntakeViewKit::button(QStringLiteral("Parse Text"), m_pasteBody);
    // The static_cast assumes IntakeViewKit::button returns a QPushButton.
    static_cast<QPushButton*>(m_parseText)->setDefault(true);
    connect(m_parseText, &QAbstractButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->parseTextInput();
    });
    m_clearText = IntakeViewKit::kitButton(QStringLiteral("Clear"), m_pasteBody);
    // Clear goes through the screen rather than the editor. The screen's pastedScriptText change
    // then runs refreshPaste, which empties the editor and disables Parse Text.
    connect(m_clearText, &QAbstractButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->setPastedScriptText(QString());
    });
    buttons->addWidget(m_parseText);
    buttons->addWidget(m_clearText);
    buttons->addStretch(1);
    body->addLayout(buttons);
    pasteColumn->addWidget(m_pasteBody);
    intakeStack->addWidget(m_pasteGroup);

    m_error = new QLabel(intake);
    m_error->setFont(corvel::corvelFont(12, CorvelFontWeight::regular).font());
    m_error->setWordWrap(true);
    // Plain-text format keeps an error message from being read as rich-text markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(255,59,48,26); border-radius: 8px; padding: 8px; }")
                               .arg(Color::red().name()));
    intakeStack->addWidget(m_error);
    column->addWidget(new corvel::CorvelGlassSection(QStringLiteral("Script Input"), QStringLiteral("doc.text"), intake));

    // "Scene Selection"
    m_sceneSelection = new SceneSelectionSection(appState, screen);
    // Both sections are created without a parent. scrolling() sets each one as the widget of its
    // scroll area, and each scroll area sits inside its card. Both cards take stretch 1, so they
    // share the column's remaining height.
    m_sceneCard = new corvel::CorvelGlassSection(QStringLiteral("Scene Selection"), std::nullopt,
                                                 scrolling(m_sceneSelection, nullptr));
    column->addWidget(m_sceneCard, 1);

    // "Script vs. Audio"
    m_analysis = new ScriptAnalysisSection(appState, screen);
    m_analysisCard = new corvel::CorvelGlassSection(QStringLiteral("Script vs. Audio"),
                                                    QStringLiteral("waveform"),
                                                    scrolling(m_analysis, nullptr));
    column->addWidget(m_analysisCard, 1);
    column->addStretch(0);

    // Only the fields the refreshes depend on trigger them; every other app-state field is ignored
    // here.
    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        if (field == F::availableScenes || field == F::keywordOrder || field == F::keywordStore || field == F::transcription)
            refreshCards();
        if (field == F::devMode)
            refreshPaste();
    });
    connect(&screen, &ScriptParsingScreen::changed, this, [this](ScriptParsingScreen::Field field) {
        using F = ScriptParsingScreen::Field;
        // The two paste fields refresh the paste group, and parseError refreshes the error label.
        // All other screen fields are ignored.
        if (field == F::pastedScriptText || field == F::showingTextInput)
            refreshPaste();
        else if (field == F::parseError)
            refreshError();
    });
    refreshCards();
    refreshPaste();
    refreshError();
}

void ScriptInputPanel::refreshCards()
{
    if (!m_appState)
        return;
    // The scene card shows once any scene exists. The analysis card needs both script lines (a
    // non-empty keywordOrder) and a non-empty transcription result. For example, a transcript with
    // no script lines leaves the analysis card hidden.
    m_sceneCard->setVisible(!m_appState->availableScenes().isEmpty());
    m_analysisCard->setVisible(!m_appState->keywordOrder().isEmpty() && !m_appState->transcription().result().isEmpty());
}

void ScriptInputPanel::refreshPaste()
{
    if (!m_appState || !m_screen)
        return;
    // The group is visible only in developer mode. Its open state and text are still synced while
    // it is hidden, so they are current when developer mode turns on.
    m_pasteGroup->setVisible(m_appState->devMode());
    const bool open = m_screen->showingTextInput();
    m_disclosure->setChecked(open);
    m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_pasteBody->setVisible(open);
    // The text is replaced only when it differs, because setPlainText resets the cursor and clears
    // the undo history. While the user types, the screen already holds the same text, so this
    // branch is skipped.
    if (m_editor->toPlainText() != m_screen->pastedScriptText())
        m_editor->setPlainText(m_screen->pastedScriptText());
    // Whitespace-only text counts as empty and leaves Parse Text disabled.
    m_parseText->setEnabled(!m_screen->pastedScriptText().trimmed().isEmpty());
}

void ScriptInputPanel::refreshError()
{
    if (!m_screen)
        return;
    // The label is hidden when there is no error, and value_or clears any stale text at the same
    // time.
    m_error->setVisible(m_screen->parseError().has_value());
    m_error->setText(m_screen->parseError().value_or(QString()));
}

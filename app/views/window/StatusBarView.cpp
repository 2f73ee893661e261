/*
 * Draws the window's bottom bar and keeps it in step with AppState. On the left it holds a back
 * button, a clear-script button, match statistics, a busy spinner and status text; the keyword and
 * caption counts sit centred between two stretches, and a forward button is on the right. The
 * constructor builds the row once; refresh() then sets visibility, texts, counts and enablement
 * from the phase and the state on each relevant change. goForward() acts on the forward button by
 * phase: some phases switch the phase directly, others bump a request counter in the state.
 */
#include "StatusBarView.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStatusComponents.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "CorvelTypography.h"
#include "model/AppState.h"
#include "views/components/CorvelButtonStyle.h"
#include "views/components/GhostButtonStyle.h"
#include "views/matching/MatchStatisticsBar.h"
#include "views/window/DividerRule.h"
#include "views/window/WindowTooltip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {
// Every tooltip in this bar goes through WindowTooltip.
void tooltip(QWidget* widget, const QString& text)
{
    WindowTooltip::attach(widget, text);
}

// The platform's accent-filled ("bordered prominent") push button.
QString prominentButtonSheet()
{
    // The colours come from the platform accent when the sheet is built, and the disabled look
    // uses a fixed translucent white whatever the accent.
    const QColor accent = CorvelButtonStyle::platformAccent();
    return QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 6px;"
                          " padding: 4px 12px; }"
                          "QPushButton:hover { background: %2; }"
                          "QPushButton:pressed { background: %3; }"
                          "QPushButton:disabled { background: rgba(255,255,255,0.10); color: rgba(255,255,255,0.35); }")
        .arg(accent.name(), accent.lighter(112).name(), accent.darker(115).name());
}
}

StatusCountBadge::StatusCountBadge(const QString& icon, qint64 count, QWidget* parent)
    : QWidget(parent)
    , m_count(count)
{
    auto* row = new QHBoxLayout(this);
    // These margins and this spacing pad the capsule around the 10-pixel icon and the count.
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    auto* image = new corvel::CorvelIconImage(icon, 10, this);
    image->setTint(corvel::Color::corvelTextSecondary());
    row->addWidget(image);
    m_badge = new corvel::CorvelCountBadge(count, corvel::Color::corvelTextSecondary(), this);
    row->addWidget(m_badge);
}

void StatusCountBadge::setCount(qint64 count)
{
    // The count is kept here as well as passed to the inner badge.
    m_count = count;
    m_badge->setCount(count);
}

void StatusCountBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule(rect());
    // Only the capsule background is painted here; the icon and the count are child widgets drawn
    // on top.
    painter.fillPath(corvel::corvelRoundedPath(capsule, capsule.height() / 2), corvel::Color::corvelChipFill());
}

StatusBarView::StatusBarView(AppState& appState, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);

    m_back = new corvel::CorvelStyledButton(std::make_shared<GhostButtonStyle>(), QString(), this);
    m_back->setForeground(corvel::Color::white());
    connect(m_back, &QAbstractButton::clicked, this, [this]() {
        if (!m_state)
            return;
        // Back moves one phase: Script Parsing to Transcribe, and Match Captions to Script
        // Parsing. In other phases refresh hides the button and a click does nothing.
        if (m_state->currentPhase() == WorkflowPhase::scriptParsing)
            m_state->setCurrentPhase(WorkflowPhase::transcribe);
        else if (m_state->currentPhase() == WorkflowPhase::matchCaptions)
            m_state->setCurrentPhase(WorkflowPhase::scriptParsing);
    });
    row->addWidget(m_back);

    m_clearScript = new corvel::CorvelStyledButton(std::make_shared<CorvelButtonStyle>(CorvelButtonStyle::Variant::destructive),
                                                   QStringLiteral("Clear Script"), this);
    m_clearScript->setSymbol(QStringLiteral("doc.badge.minus"), 13);
    tooltip(m_clearScript, QStringLiteral("Clears Script Parsing: keywords, PDF, scenes"));
    // The bar clears nothing itself: each click raises clearScriptRequestId by one, giving a new
    // value for whatever watches it.
    connect(m_clearScript, &QAbstractButton::clicked, this, [this]() {
        if (m_state)
            m_state->setClearScriptRequestId(m_state->clearScriptRequestId() + 1);
    });
    row->addWidget(m_clearScript);

    m_statistics = new MatchStatisticsBar(this);
    // In a narrow bar the statistics give way (after the status text), never the buttons.
    m_statistics->setMinimumWidth(1);
    row->addWidget(m_statistics);

    m_spinnerFrame = new QWidget(this);
    m_spinnerFrame->setFixedSize(16, 16);
    auto* spinnerLayout = new QHBoxLayout(m_spinnerFrame);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    // A spinner 11.2 across (16 × 0.7), centred in a fixed 16 × 16 frame; refresh shows and hides
    // that frame, and spinner() returns it.
    spinnerLayout->addWidget(new corvel::CorvelProgressSpinner(16 * 0.7, 1.5, corvel::Color::corvelTextSecondary(), m_spinnerFrame),
                             0, Qt::AlignCenter);
    row->addWidget(m_spinnerFrame);

    // The status text gives way first: it ends in "…" rather than pushing the other zones.
    m_status = new ElidedLabel(this);
    m_status->setFont(corvel::corvelFont(12, corvel::CorvelFontWeight::regular).font());
    corvel::setTextColor(m_status, corvel::Color::corvelTextSecondary());
    row->addWidget(m_status);

    // Equal stretches on both sides keep the two count badges centred in the space left over.
    row->addStretch(1);
    m_keywordsBadge = new StatusCountBadge(QStringLiteral("tag"), 0, this);
    tooltip(m_keywordsBadge, QStringLiteral("Keywords"));
    row->addWidget(m_keywordsBadge);
    QWidget* rule = DividerRule::make(this);
    rule->setFixedSize(1, 12);
    row->addWidget(rule);
    m_captionsBadge = new StatusCountBadge(QStringLiteral("text.bubble"), 0, this);
    tooltip(m_captionsBadge, QStringLiteral("Captions"));
    row->addWidget(m_captionsBadge);
    row->addStretch(1);

    m_forward = new QPushButton(this);
    // A fixed size means the forward button never gives way to the status text or the statistics.
    m_forward->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_forward->setStyleSheet(prominentButtonSheet());
    m_forward->setCursor(Qt::PointingHandCursor);
    connect(m_forward, &QPushButton::clicked, this, &StatusBarView::goForward);
    row->addWidget(m_forward);

    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        using F = AppState::Field;
        // Only the fields that refresh reads trigger it.
        switch (field) {
        case F::currentPhase: case F::keywordStore: case F::keywordOrder: case F::captions: case F::matchResults:
        case F::transcription: case F::isProcessing: case F::statusMessage:
            refresh();
            break;
        default:
            break;
        }
    });
    // The editor attaches itself without a notification; look again whenever the phase page changes.
    refresh();
}

QWidget* StatusBarView::spinner() const
{
    return m_spinnerFrame;
}

void StatusBarView::refresh()
{
    if (!m_state)
        return;
    const AppState& state = *m_state;
    const WorkflowPhase phase = state.currentPhase();
    // Whether the script has produced any keyword lines; used both for Clear Script and for
    // leaving Script Parsing.
    const bool hasLines = !state.keywordOrder().isEmpty();

    m_back->setVisible(phase == WorkflowPhase::scriptParsing || phase == WorkflowPhase::matchCaptions);
    m_back->setText(phase == WorkflowPhase::scriptParsing ? QStringLiteral("Back to Transcribe")
                                                          : QStringLiteral("Back to Script Parsing"));
    m_clearScript->setVisible(phase == WorkflowPhase::scriptParsing && hasLines);
    const bool showStatistics = phase == WorkflowPhase::matchCaptions && !state.matchResults().isEmpty();
    m_statistics->setVisible(showStatistics);
    // Results are passed only while the statistics are visible.
    if (showStatistics)
        m_statistics->setResults(state.matchResults());
    m_spinnerFrame->setVisible(state.isProcessing());
    m_status->setText(state.statusMessage());

    m_keywordsBadge->setCount(state.keywordOrder().size());
    m_captionsBadge->setCount(state.captions().size());

    switch (phase) {
    case WorkflowPhase::autoSequence:
    case WorkflowPhase::transcribe:
        m_forward->setVisible(true);
        m_forward->setText(QStringLiteral("Continue to Script"));
        // Example: on Transcribe with no captions yet, "Continue to Script" shows but is disabled.
        m_forward->setEnabled(!state.captions().isEmpty());
        break;
    case WorkflowPhase::scriptParsing:
        m_forward->setVisible(true);
        m_forward->setText(QStringLiteral("Continue to Match Captions"));
        // Script Parsing may continue with keyword lines or, with none, with a non-empty
        // transcription result.
        m_forward->setEnabled(hasLines || !state.transcription().result().isEmpty());
        break;
    case WorkflowPhase::matchCaptions:
        m_forward->setVisible(true);
        m_forward->setText(QStringLiteral("Continue to Keywords"));
        m_forward->setEnabled(!state.matchResults().isEmpty());
        break;
    case WorkflowPhase::keywords:
        // "Export to FCP" appears only once an editor is attached, and is then always enabled.
        m_forward->setVisible(state.activeEditor() != nullptr);
        m_forward->setText(QStringLiteral("Export to FCP"));
        m_forward->setEnabled(true);
        break;
    }
}

void StatusBarView::goForward()
{
    if (!m_state)
        return;
    AppState& state = *m_state;
    // autoSequence takes Transcribe's step. Script Parsing does not switch the phase here but
    // bumps continueToMatchRequestId for whatever handles it. Keywords opens the export sheet
    // instead of moving on.
    switch (state.currentPhase()) {
    case WorkflowPhase::autoSequence:
    case WorkflowPhase::transcribe:
        state.setCurrentPhase(WorkflowPhase::scriptParsing);
        break;
    case WorkflowPhase::scriptParsing:
        state.setContinueToMatchRequestId(state.continueToMatchRequestId() + 1);
        break;
    case WorkflowPhase::matchCaptions:
        state.setCurrentPhase(WorkflowPhase::keywords);
        break;
    case WorkflowPhase::keywords:
        state.setShowExportSheet(true);
        break;
    }
}

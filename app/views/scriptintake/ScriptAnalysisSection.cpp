/*
 * Shows the script-versus-audio analysis in one of three faces recorded in m_face: a busy row
 * while analysing, a run button when there is no result, or a summary row with optional detail
 * blocks. refresh clears the layout and rebuilds it whenever the screen reports a change to the
 * result, the analysing flag or the details toggle. Counts and row texts come from
 * ScriptAnalysisDigest, and every button forwards its action to ScriptParsingScreen. showEvent
 * starts an analysis by itself shortly after the section is shown, provided keywords and a
 * transcription exist but no result does yet.
 */
#include "views/scriptintake/ScriptAnalysisSection.h"

#include "CorvelButtonStyles.h"
#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "CorvelStyledButton.h"
#include "model/AppState.h"
#include "scriptintake/ScriptAnalysisDigest.h"
#include "scriptintake/ScriptParsingScreen.h"
#include "views/components/Typography.h"
#include "views/scriptintake/IntakeViewKit.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace Color = corvel::Color;

namespace {

// This fixed blue marks improvisations in the summary and in the details.
QColor blue() { return QColor(10, 132, 255); }

// autoFillBackground is needed for the palette's Window colour to be painted; the tint is the
// colour at 10% opacity.
QWidget* tinted(QWidget* content, const QColor& colour)
{
    content->setAutoFillBackground(true);
    QPalette palette = content->palette();
    palette.setColor(QPalette::Window, corvel::withOpacity(colour, 0.1));
    content->setPalette(palette);
    return content;
}

// Flat auto-raise button with a muted 10-point symbol rendered at scale 2.0; its tooltip is also
// its accessible name.
QToolButton* plainSymbolButton(const QString& symbol, const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(QIcon(QPixmap::fromImage(corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol, symbol,
                                                                          10, Color::corvelTextSecondary(), 2.0))));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    return button;
}

}

ScriptAnalysisSection::ScriptAnalysisSection(AppState& appState, ScriptParsingScreen& screen, QWidget* parent)
    : QWidget(parent)
    , m_appState(&appState)
    , m_screen(&screen)
{
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(12);
    // Changes to other screen fields leave the section as it is.
    connect(&screen, &ScriptParsingScreen::changed, this, [this](ScriptParsingScreen::Field field) {
        using F = ScriptParsingScreen::Field;
        if (field == F::analysisResult || field == F::isAnalyzing || field == F::showAnalysisDetails)
            refresh();
    });
    refresh();
}

void ScriptAnalysisSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Auto-start is skipped when a result already exists, when there are no keywords, or when the
    // transcription is empty.
    if (!m_screen || !m_appState || m_screen->analysisResult() || m_appState->keywordOrder().isEmpty()
        || m_appState->transcription().result().isEmpty())
        return;
    // The delayed callback checks again, because within the 500 ms an analysis may have started or
    // finished, or the section may have been destroyed.
    QPointer<ScriptAnalysisSection> self(this);
    QTimer::singleShot(500, this, [self]() {
        if (self && self->m_screen && !self->m_screen->analysisResult() && !self->m_screen->isAnalyzing())
            self->m_screen->runAnalysis();
    });
}

void ScriptAnalysisSection::refresh()
{
    if (!m_screen)
        return;
    IntakeViewKit::clear(m_stack);
    ScriptParsingScreen& screen = *m_screen;
    if (screen.isAnalyzing()) {
        m_face = Face::analysing;
        auto* row = new QHBoxLayout;
        auto* spinner = new QProgressBar(this);
        // A 0..0 range turns the bar into an indeterminate busy indicator.
        spinner->setRange(0, 0);
        spinner->setFixedSize(16, 6);
        spinner->setTextVisible(false);
        row->addWidget(spinner);
        row->addWidget(IntakeViewKit::label(QStringLiteral("Analyzing..."), 12, CorvelFontWeight::regular,
                                            Color::corvelTextSecondary(), this));
        row->addStretch(1);
        m_stack->addLayout(row);
        // While analysing, nothing else is shown.
        return;
    }
    if (!screen.analysisResult()) {
        m_face = Face::idle;
        QAbstractButton* run = IntakeViewKit::button(QStringLiteral("Analyze Script vs. Audio"), this,
                                                     QStringLiteral("waveform"));
        connect(run, &QAbstractButton::clicked, this, [this]() {
            if (m_screen)
                m_screen->runAnalysis();
        });
        m_stack->addWidget(run, 0, Qt::AlignLeft);
        return;
    }
    m_face = Face::result;
    // The result exists here because of the check above.
    const ScriptAnalyzer::AnalysisResult& result = *screen.analysisResult();
    const ScriptAnalysisDigest digest = ScriptAnalysisDigest::of(result);

    auto* summary = new QHBoxLayout;
    summary->setSpacing(12);
    // Each summary item is an icon and a label inside one holder; the accessible name joins the
    // tooltip and the text, for example "Script lines found in audio: " followed by the found
    // text.
    const auto item = [&](const QString& symbol, const QColor& colour, const QString& text, CorvelFontWeight weight,
                          const QColor& textColour, const QString& tooltip) {
        auto* holder = new QWidget(this);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        row->addWidget(IntakeViewKit::symbol(symbol, 12, colour, holder));
        row->addWidget(IntakeViewKit::label(text, 12, weight, textColour, holder));
        holder->setToolTip(tooltip);
        holder->setAccessibleName(tooltip + QStringLiteral(": ") + text);
        summary->addWidget(holder);
    };
    item(QStringLiteral("checkmark.circle.fill"), Color::green(), digest.found, CorvelFontWeight::demiBold, Color::primary(),
         QStringLiteral("Script lines found in audio"));
    // Missing and improvised items appear only when the digest provides text for them.
    if (digest.missing)
        item(QStringLiteral("exclamationmark.triangle.fill"), Color::orange(), *digest.missing, CorvelFontWeight::regular,
             Color::orange(), QStringLiteral("Script lines not found in audio"));
    if (digest.improvised)
        item(QStringLiteral("plus.circle.fill"), blue(), *digest.improvised, CorvelFontWeight::regular, blue(),
             QStringLiteral("Improvised lines not in script"));
    summary->addStretch(1);
    auto* chevron = new corvel::CorvelStyledButton(std::make_shared<corvel::CorvelIconButtonStyle>(24), QString(), this);
    // The chevron points up while details are shown; a click flips the screen's flag, and that
    // change rebuilds the section through the connection above.
    chevron->setSymbol(screen.showAnalysisDetails() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 12);
    chevron->setToolTip(QStringLiteral("Show/Hide Analysis Details"));
    chevron->setAccessibleName(QStringLiteral("Show/Hide Analysis Details"));
    connect(chevron, &QAbstractButton::clicked, this, [this]() {
        if (m_screen)
            m_screen->setShowAnalysisDetails(!m_screen->showAnalysisDetails());
    });
    summary->addWidget(chevron);
    m_stack->addLayout(summary);

    // With details hidden, only the summary row is built.
    if (!screen.showAnalysisDetails())
        return;
    if (!result.missingKeywords.isEmpty()) {
        auto* block = tinted(new QWidget(this), Color::orange());
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(4);
        auto* header = new QHBoxLayout;
        header->addWidget(IntakeViewKit::label(digest.missingHeader, 12, CorvelFontWeight::demiBold, Color::orange(), block));
        header->addStretch(1);
        QAbstractButton* all = IntakeViewKit::button(QStringLiteral("Deactivate All"), block);
        // Deactivate All reads the screen's current result at click time rather than keeping the
        // list it was built from.
        connect(all, &QAbstractButton::clicked, this, [this]() {
            if (m_screen && m_screen->analysisResult())
                m_screen->deactivateMissingKeywords(m_screen->analysisResult()->missingKeywords);
        });
        header->addWidget(all);
        column->addLayout(header);
        for (const ScriptAnalysisDigest::MissingRow& missing : digest.missingRows) {
            auto* row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(IntakeViewKit::symbol(QStringLiteral("xmark.circle"), 10, Color::orange(), block));
            auto* number = new QLabel(missing.label, block);
            number->setFont(Typography::mono(12));
            corvel::setTextColor(number, Color::corvelTextSecondary());
            row->addWidget(number);
            row->addWidget(IntakeViewKit::label(missing.dialogue, 12, CorvelFontWeight::regular, Color::primary(), block));
            row->addStretch(1);
            QToolButton* eye = plainSymbolButton(QStringLiteral("eye"), QStringLiteral("Deactivate this keyword"), block);
            // The keyword is copied into the lambda, so the button does not depend on the digest,
            // which goes away when refresh returns.
            const DialogueKeyword line = missing.keyword;
            connect(eye, &QToolButton::clicked, this, [this, line]() {
                if (m_screen)
                    m_screen->toggleKeywordActive(line);
            });
            row->addWidget(eye);
            column->addLayout(row);
        }
        // The digest supplies this extra line only when it provides moreMissing text.
        if (digest.moreMissing)
            column->addWidget(IntakeViewKit::label(*digest.moreMissing, 12, CorvelFontWeight::regular,
                                                   Color::corvelTextSecondary(), block));
        m_stack->addWidget(block);
    }
    if (!result.improvisations.isEmpty()) {
        auto* block = tinted(new QWidget(this), blue());
        auto* column = new QVBoxLayout(block);
        column->setContentsMargins(8, 8, 8, 8);
        column->setSpacing(4);
        // The flat header opens the screen's full improvisations view.
        auto* header = new QPushButton(digest.improvisationsHeader, block);
        header->setFlat(true);
        header->setFont(corvel::corvelFont(12, CorvelFontWeight::demiBold).font());
        header->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; border: none; }").arg(blue().name()));
        header->setAccessibleName(digest.improvisationsHeader);
        connect(header, &QPushButton::clicked, this, [this]() {
            if (m_screen)
                m_screen->setShowingImprovisations(true);
        });
        column->addWidget(header);
        // The list is created without a parent; setWidget below hands it to the scroll area.
        auto* list = new QWidget;
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (const ScriptAnalysisDigest::ImprovisationRow& entry : digest.improvisationRows) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(0, 2, 0, 2);
            row->setSpacing(6);
            row->addWidget(IntakeViewKit::symbol(QStringLiteral("plus.circle"), 10, blue(), list));
            auto* time = new QLabel(entry.time, list);
            time->setFont(Typography::mono(12));
            corvel::setTextColor(time, Color::corvelTextSecondary());
            row->addWidget(time);
            row->addWidget(IntakeViewKit::label(entry.text, 12, CorvelFontWeight::regular, Color::primary(), list));
            row->addStretch(1);
            QToolButton* add = plainSymbolButton(QStringLiteral("plus"), QStringLiteral("Add as keyword"), list);
            // Copied by value for the same reason as the missing-keyword line above.
            const ScriptAnalyzer::Improvisation improvisation = entry.improvisation;
            connect(add, &QToolButton::clicked, this, [this, improvisation]() {
                if (m_screen)
                    m_screen->addImprovisationAsKeyword(improvisation);
            });
            row->addWidget(add);
            rows->addLayout(row);
        }
        auto* scroll = new QScrollArea(block);
        scroll->setWidget(list);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setMaximumHeight(120);
        // The minimum height is the list's hint capped at 120, so a 60-pixel list shows in full,
        // while a 300-pixel list is held at 120 and scrolls.
        scroll->setMinimumHeight(std::min(120, list->sizeHint().height()));
        column->addWidget(scroll);
        m_stack->addWidget(block);
    }
}

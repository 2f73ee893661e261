/*
 * Builds the diagnostics panel's content as a list of plain Row values and renders them into a
 * scrolling body inside a kit floating panel. rows derives the list from the state and the current
 * session id, and describe turns a list into text lines. refresh rebuilds the widgets only when
 * the new list differs from the one last shown. The panel refreshes on every state change and
 * every change of the current session, so this comparison keeps repeated signals from rebuilding
 * an unchanged body.
 */
#include "DiagnosticsPanel.h"

#include "CorvelColor.h"
#include "CorvelFloatingPanel.h"
#include "CorvelStatusComponents.h"
#include "CorvelTypography.h"
#include "model/AppState.h"
#include "model/TranscriptionModelVersion.h"
#include "sessions/SessionManager.h"
#include "transcription/TranscriptionService.h"
#include "views/window/DividerRule.h"
#include "views/window/WorkArea.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace {
using Row = DiagnosticsPanel::Row;

// Each maker fills the Row fields in declaration order (kind, label, value, count, dot colour,
// glow, badge) and leaves the fields its kind does not use at their defaults, so row comparison
// only sees differences that matter.
Row section(const QString& title) { return { Row::Kind::section, title, {}, 0, {}, false, {} }; }
Row value(const QString& label, const QString& text) { return { Row::Kind::value, label, text, 0, {}, false, {} }; }
Row count(const QString& label, qint64 n) { return { Row::Kind::count, label, {}, n, {}, false, {} }; }
Row divider() { return { Row::Kind::divider, {}, {}, 0, {}, false, {} }; }
Row status(const QColor& color, bool glow, const QString& text, const QString& badge = {})
{
    return { Row::Kind::status, text, {}, 0, color, glow, badge };
}

QLabel* label(const QString& text, const QColor& color, QWidget* parent)
{
    auto* widget = new QLabel(text, parent);
    // Plain text, so file names and other values are never read as rich-text markup.
    widget->setTextFormat(Qt::PlainText);
    widget->setFont(corvel::corvelFont(12, corvel::CorvelFontWeight::regular).font());
    corvel::setTextColor(widget, color);
    return widget;
}

// The width of a row: the panel less the card's insets, the body's margin and the scroll bar.
constexpr int rowWidth = WorkArea::diagnosticsWidth - 2 * 12 - 4 - 6;
constexpr int rowSpacing = 12;

// The value on at most two lines of the given width, elided in its middle when it needs more.
// Names without spaces (file names, identifiers) break where the first line is full.
QString twoLines(const QString& text, const QFont& font, int width)
{
    const QFontMetrics metrics(font);
    // A value that already fits is returned on one line unchanged.
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // Elides to about two line widths less one average character, so the second line has room; a
    // width of 100 gives a budget just under 200.
    const QString fitting = metrics.elidedText(text, Qt::ElideMiddle, width * 2 - metrics.averageCharWidth());
    int split = 1;
    // Grows the first line one character at a time while the prefix still fits the width; split
    // starts at 1, so the first line is never empty.
    while (split < fitting.size() && metrics.horizontalAdvance(fitting.left(split + 1)) <= width)
        ++split;
    // Prefer a break after a space within the last third of the first line.
    const int space = fitting.lastIndexOf(QLatin1Char(' '), split - 1);
    // Example: with split 30, a space at index 25 (past 20) moves the break to 26; a space at 15
    // is too early, and the break stays at 30.
    if (space > split * 2 / 3)
        split = space + 1;
    const QString first = fitting.left(split).trimmed();
    // The remainder is elided again to a single width, so the result never exceeds two lines.
    const QString second = metrics.elidedText(fitting.mid(split).trimmed(), Qt::ElideMiddle, width);
    return first + QLatin1Char('\n') + second;
}
}

DiagnosticsPanel::DiagnosticsPanel(AppState& appState, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
{
    m_scroll = new QScrollArea();
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Keeping the vertical bar always shown keeps the content width constant, which is what the
    // scroll bar allowance in rowWidth assumes.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                           "QScrollBar:vertical { background: transparent; width: 6px; }"
                                           "QScrollBar::handle:vertical { background: rgba(255,255,255,0.18);"
                                           " border-radius: 3px; min-height: 24px; }"
                                           "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                                           "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"));

    corvel::CorvelFloatingPanel::Options options;
    options.icon = QStringLiteral("stethoscope");
    options.onClose = std::move(onClose);
    options.colors.cardFill = corvel::Color::corvelCardFill();
    options.colors.cardStroke = corvel::withOpacity(corvel::Color::white(), 0.06);
    options.colors.textColor = corvel::Color::corvelTextSecondary();
    options.colors.iconColor = corvel::Color::corvelTextSecondary();
    m_panel = new corvel::CorvelFloatingPanel(QStringLiteral("Diagnostics"), options, m_scroll, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);

    // Either signal triggers a full rebuild attempt; refresh drops the work when nothing shown
    // would change.
    connect(&appState, &AppState::changed, this, &DiagnosticsPanel::refresh);
    connect(&SessionManager::shared(), &SessionManager::currentSessionIdChanged, this, &DiagnosticsPanel::refresh);
    // Fills the panel once at construction, before any signal arrives.
    refresh();
}

QList<Row> DiagnosticsPanel::rows(const AppState& state, const std::optional<QUuid>& currentSessionId)
{
    QList<Row> list;
    // Counts come straight from the state's collections; the conditional rows further down appear
    // only when they have something to show.
    list << section(QStringLiteral("Workflow")) << value(QStringLiteral("Phase"), WorkflowPhases::title(state.currentPhase()))
         << count(QStringLiteral("Keywords"), state.keywordOrder().size())
         << count(QStringLiteral("Captions"), state.captions().size())
         << count(QStringLiteral("Match Results"), state.matchResults().size())
         << count(QStringLiteral("Transcript Segments"), state.transcription().result().size()) << divider();

    list << section(QStringLiteral("Transcription"))
         << value(QStringLiteral("Engine"),
                  TranscriptionModelVersions::displayName(
                      TranscriptionService::shared().engineThatRuns(state.transcription().modelVersion())));
    // Running takes precedence over mode: a state that is both shows the green glowing row with
    // its Running badge.
    if (state.isEventDirectRunning()) {
        list << status(corvel::Color::green(), true, QStringLiteral("Event-Direct run in progress"), QStringLiteral("Running"));
    } else if (state.isEventDirectMode()) {
        list << status(corvel::Color::corvelAccent(), false, QStringLiteral("Event-Direct mode"));
    } else {
        list << status(corvel::withOpacity(corvel::Color::white(), 0.25), false, QStringLiteral("Event-Direct inactive"));
    }
    if (state.llmEnabled())
        list << value(QStringLiteral("LLM"), state.llmModelName());
    list << divider();

    list << section(QStringLiteral("Session"));
    // Only the file name of each media path is shown, not its folder.
    if (state.audioFileURL())
        list << value(QStringLiteral("Audio"), QFileInfo(state.audioFileURL()->path()).fileName());
    if (state.videoFileURL())
        list << value(QStringLiteral("Video"), QFileInfo(state.videoFileURL()->path()).fileName());
    if (!state.selectedScenes().isEmpty()) {
        QStringList scenes = state.selectedScenes().values();
        // Sorted so the scenes read in a fixed order whatever the container's order, which also
        // lets equal states produce equal rows.
        std::sort(scenes.begin(), scenes.end());
        list << value(QStringLiteral("Scenes"), scenes.join(QStringLiteral(", ")));
    }
    if (currentSessionId)
        list << value(QStringLiteral("Session"), currentSessionId->toString(QUuid::WithoutBraces).toUpper());
    // Every list ends with exactly one of these two status rows.
    if (state.isProcessing())
        list << status(corvel::Color::orange(), false, QStringLiteral("Processing…"));
    else
        list << status(corvel::Color::green(), false, QStringLiteral("Idle"));
    return list;
}

QStringList DiagnosticsPanel::describe(const QList<Row>& rows)
{
    QStringList lines;
    for (const Row& row : rows) {
        switch (row.kind) {
        case Row::Kind::section: lines << QStringLiteral("== ") + row.label; break;
        case Row::Kind::value: lines << row.label + QStringLiteral(": ") + row.value; break;
        case Row::Kind::count: lines << row.label + QStringLiteral(": ") + QString::number(row.count); break;
        case Row::Kind::divider: lines << QStringLiteral("---"); break;
        case Row::Kind::status:
            // The badge is added in brackets only when it is non-empty.
            lines << QStringLiteral("● ") + row.label + (row.badge.isEmpty() ? QString() : QStringLiteral(" [%1]").arg(row.badge));
            break;
        }
    }
    return lines;
}

void DiagnosticsPanel::refresh()
{
    // The state is held through a QPointer; once it is gone, refresh does nothing.
    if (!m_state)
        return;
    const QList<Row> next = rows(*m_state, SessionManager::shared().currentSessionId());
    // Row equality compares every field, so an identical list leaves the current widgets in place.
    if (next == m_shown)
        return;
    m_shown = next;
    // A fresh body each time; the scroll area deletes the previous one.
    auto* body = new QWidget();
    body->setAutoFillBackground(false);
    // m_rows always points at the newest body's layout; the previous layout goes with its body.
    m_rows = new QVBoxLayout(body);
    m_rows->setContentsMargins(0, 0, 4, 0);
    m_rows->setSpacing(12);
    const QColor tertiary = corvel::Color::corvelTextTertiary();
    const QColor secondary = corvel::Color::corvelTextSecondary();
    for (const Row& row : m_shown) {
        switch (row.kind) {
        case Row::Kind::section:
            m_rows->addWidget(new corvel::CorvelSectionHeader(row.label, body));
            break;
        case Row::Kind::value: {
            auto* line = new QHBoxLayout();
            line->setSpacing(rowSpacing);
            QLabel* name = label(row.label, tertiary, body);
            line->addWidget(name, 0, Qt::AlignTop);
            line->addStretch(1);
            QLabel* text = label(QString(), secondary, body);
            text->setAlignment(Qt::AlignRight | Qt::AlignTop);
            // The value gets what is left of rowWidth after the label and the spacing, never less
            // than 40, so a long label still leaves a narrow value column. Example: with a
            // rowWidth of 200 and a 90-pixel label, the value gets 98.
            const int valueWidth = rowWidth - name->sizeHint().width() - rowSpacing;
            text->setText(twoLines(row.value, text->font(), std::max(40, valueWidth)));
            line->addWidget(text, 0, Qt::AlignTop);
            m_rows->addLayout(line);
            break;
        }
        case Row::Kind::count: {
            auto* line = new QHBoxLayout();
            line->addWidget(label(row.label, tertiary, body));
            line->addStretch(1);
            line->addWidget(new corvel::CorvelCountBadge(row.count, secondary, body));
            m_rows->addLayout(line);
            break;
        }
        case Row::Kind::divider: {
            QWidget* rule = DividerRule::make(body);
            rule->setFixedHeight(1);
            m_rows->addWidget(rule);
            break;
        }
        case Row::Kind::status: {
            auto* line = new QHBoxLayout();
            line->setSpacing(8);
            line->addWidget(new corvel::CorvelStatusDot(row.dotColor, 8, row.glow, body));
            line->addWidget(label(row.label, secondary, body));
            // The pill badge is added only when the row carries badge text.
            if (!row.badge.isEmpty())
                line->addWidget(new corvel::CorvelPillBadge(row.badge, corvel::Color::green(), corvel::CorvelPillBadgeStyle::soft, body));
            line->addStretch(1);
            m_rows->addLayout(line);
            break;
        }
        }
    }
    // The trailing stretch keeps the rows packed at the top when the body is taller than its
    // content.
    m_rows->addStretch(1);
    m_scroll->setWidget(body);
    // The scroll area paints its content's background; the card's glass shows through instead.
    body->setAutoFillBackground(false);
}

/*
 * Shows the current transcription's segments as editable rows in a scroll area, building them in
 * batches of rowBatch and adding another batch when the scroll bar nears its end. Each row's
 * split, merge and text callbacks lead to the three edit methods. Each one copies AppState's
 * result list, applies a SegmentEditing helper to the copy, stores it back with setResult and then
 * calls onSaveChanges. A transcription change reported by AppState schedules a rebuild on the next
 * event-loop turn. The rebuild deletes every built row, resets the count label and builds the
 * first batch again.
 */
#include "views/transcription/TranscriptionResultsSection.h"

#include "CorvelColor.h"
#include "model/AppState.h"
#include "transcription/SegmentEditing.h"
#include "views/transcription/EditableSegmentRow.h"
#include "views/transcription/TranscriptionWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace TW = TranscriptionWidgets;

TranscriptionResultsSection::TranscriptionResultsSection(AppState& appState, std::function<void()> onSaveChanges,
                                                         QWidget* parent)
    : QWidget(parent)
    , m_state(&appState)
    , m_onSaveChanges(std::move(onSaveChanges))
{
    const QColor secondary = corvel::Color::corvelTextSecondary();
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new TW::TintedPanel(corvel::Color::corvelCardFill(), 0);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 12, 12, 12);
    headerRow->addWidget(TW::symbol(QStringLiteral("text.bubble"), 14, corvel::Color::corvelAccent()));
    auto* title = TW::label(QStringLiteral("Transcription Results"), 14, CorvelFontWeight::demiBold, corvel::Color::white());
    title->setWordWrap(false);
    headerRow->addWidget(title);
    m_count = TW::label(QString(), 12, CorvelFontWeight::regular, secondary);
    m_count->setWordWrap(false);
    m_count->setAccessibleName(QStringLiteral("Segment count"));
    headerRow->addWidget(m_count);
    headerRow->addStretch(1);
    stack->addWidget(header);
    stack->addWidget(TW::dividerLine());

    auto* hint = new TW::TintedPanel(corvel::Color::corvelHoverSubtle(), 0);
    auto* hintRow = new QHBoxLayout(hint);
    hintRow->setContentsMargins(12, 8, 12, 8);
    hintRow->setSpacing(8);
    hintRow->addWidget(TW::symbol(QStringLiteral("scissors"), 12, secondary));
    hintRow->addWidget(TW::label(QStringLiteral("Click on text to split at that position. Use ↓ to merge with next segment."), 12,
                                 CorvelFontWeight::regular, secondary),
                       1);
    stack->addWidget(hint);

    m_scroll = new QScrollArea();
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setAccessibleName(QStringLiteral("Segments"));
    m_list = new QWidget();
    m_rows = new QVBoxLayout(m_list);
    m_rows->setContentsMargins(12, 12, 12, 12);
    m_rows->setSpacing(4);
    // The trailing stretch keeps rows packed at the top; new rows are inserted just before it, at
    // count() - 1.
    m_rows->addStretch(1);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    stack->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // Within 200 pixels of the end another batch is added. For example, with a maximum of
        // 5000, any value from 4800 up triggers it. Once every segment has a row, buildMoreRows
        // adds nothing.
        if (value >= m_scroll->verticalScrollBar()->maximum() - 200)
            buildMoreRows();
    });

    connect(&appState, &AppState::changed, this, [this](AppState::Field field) {
        if (field == AppState::Field::transcription)
            scheduleRebuild();
    });
    rebuild();
}

int TranscriptionResultsSection::builtRowCount() const { return static_cast<int>(m_built.size()); }

EditableSegmentRow* TranscriptionResultsSection::row(int index) const { return m_built.value(index, nullptr); }

void TranscriptionResultsSection::scheduleRebuild()
{
    // Rows are replaced after the event that changed the list: a row may be the sender.
    if (m_rebuildPending)
        return;
    // The flag merges several changes that arrive before the timer fires into a single rebuild.
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this]() {
        m_rebuildPending = false;
        rebuild();
    });
}

void TranscriptionResultsSection::rebuild()
{
    // Rows are taken out of the layout and hidden at once, but deleted later, so a row still
    // inside its own callback is not destroyed under it.
    for (EditableSegmentRow* r : std::as_const(m_built)) {
        m_rows->removeWidget(r);
        r->hide();
        r->deleteLater();
    }
    m_built.clear();
    if (!m_state)
        return;
    // The count covers every segment, not only the rows built so far.
    m_count->setText(QStringLiteral("(") + QString::number(m_state->transcription().result().size()) + QStringLiteral(" segments)"));
    buildMoreRows();
}

void TranscriptionResultsSection::buildMoreRows()
{
    if (!m_state)
        return;
    const QList<TranscriptionSegment>& segments = m_state->transcription().result();
    const int from = static_cast<int>(m_built.size());
    // Example: with 130 segments and 60 rows built, to = min(130, 120) = 120; the next call builds
    // 120 to 129 and later calls add nothing.
    const int to = std::min<int>(static_cast<int>(segments.size()), from + rowBatch);
    for (int i = from; i < to; ++i) {
        // Each callback captures its row index by value, which matches the list only until the
        // next rebuild. The third argument is true only for the final segment.
        auto* r = new EditableSegmentRow(
            segments.at(i), i, i + 1 == segments.size(), [this, i](int k) { splitSegment(i, k); },
            [this, i]() { mergeSegments(i); }, [this, i](const QString& text) { updateSegmentText(i, text); });
        m_rows->insertWidget(m_rows->count() - 1, r);
        m_built.append(r);
    }
}

void TranscriptionResultsSection::splitSegment(qsizetype index, qsizetype wordIndex)
{
    // The edit works on a copy. When the helper returns false, nothing is stored and onSaveChanges
    // is not called.
    QList<TranscriptionSegment> segments = m_state->transcription().result();
    if (!SegmentEditing::splitSegment(segments, index, wordIndex))
        return;
    m_state->transcription().setResult(segments);
    if (m_onSaveChanges)
        m_onSaveChanges();
}

void TranscriptionResultsSection::mergeSegments(qsizetype index)
{
    QList<TranscriptionSegment> segments = m_state->transcription().result();
    if (!SegmentEditing::mergeSegments(segments, index))
        return;
    m_state->transcription().setResult(segments);
    if (m_onSaveChanges)
        m_onSaveChanges();
}

void TranscriptionResultsSection::updateSegmentText(qsizetype index, const QString& newText)
{
    QList<TranscriptionSegment> segments = m_state->transcription().result();
    if (!SegmentEditing::updateSegmentText(segments, index, newText))
        return;
    m_state->transcription().setResult(segments);
    if (m_onSaveChanges)
        m_onSaveChanges();
}

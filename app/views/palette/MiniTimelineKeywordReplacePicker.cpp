/*
 * Builds and drives the replace picker panel: the constructor lays out a header with a close
 * button, a filter field, a scrolling list and an empty-state label, and rebuild() redraws the
 * rows from KeywordChange's candidate groups whenever the filter text, the editor's keywords or
 * the app's keyword store or order change. The highlight is kept as an index into the flattened
 * candidate list and turned back into a keyword id against the current filter each time it is
 * read. Key presses on the field are caught by the event filter and sent to moveHighlight,
 * commitHighlighted or cancel. Committing and cancelling both go through KeywordChange; the panel
 * never hides itself.
 */
#include "views/palette/MiniTimelineKeywordReplacePicker.h"

#include "editor/EditorState.h"
#include "model/AppState.h"
#include "views/palette/KeywordPaletteOperations.h"
#include "views/palette/PopupParts.h"
#include "views/palette/ScopedKeywordSearchRow.h"
#include "views/timeline/TimelineStyle.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

using namespace TimelineStyle;

namespace {

// One scene header row: the label in small bold, letter-spaced text, an optional blue "(Current)"
// mark, then a 1-point rule.
QWidget* sceneHeader(const QString& label, bool current, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 6, 2, 2);
    layout->setSpacing(6);
    auto* text = new QLabel(label, row);
    QFont font = systemFont(9, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: rgba(255,255,255,153);"));
    layout->addWidget(text);
    if (current) {
        auto* mark = new QLabel(QStringLiteral("(Current)"), row);
        mark->setFont(systemFont(9, QFont::Bold));
        mark->setStyleSheet(QStringLiteral("color: rgba(10,132,255,204);"));
        layout->addWidget(mark);
    }
    auto* rule = new QWidget(row);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(255,255,255,31);"));
    // Stretch factor 1 lets the rule take whatever width the label and the mark leave.
    layout->addWidget(rule, 1);
    return row;
}

}

MiniTimelineKeywordReplacePicker::MiniTimelineKeywordReplacePicker(EditorState& editor, const QUuid& blockId,
                                                                   QWidget* parent)
    : TimelinePopupPanel(popupWidth, 4, parent)
    , m_editor(editor)
    , m_blockId(blockId)
{
    setAccessibleName(QStringLiteral("Replace with Existing Keyword"));
    column()->addWidget(makeHeader(QStringLiteral("Replace with Existing Keyword"), nullptr, &m_close));
    // makeHeader fills m_close through its out-pointer on the line above; it is stored as a
    // QWidget, so it is cast to reach clicked.
    connect(static_cast<QAbstractButton*>(m_close), &QAbstractButton::clicked, this, [this]() { cancel(); });
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Filter by number, character or dialogue…"));
    m_field->setAccessibleName(QStringLiteral("Filter"));
    m_field->setFont(systemFont(11));
    // The filter sits on the field itself, so arrows, Return and Escape are handled before the
    // line edit consumes them.
    m_field->installEventFilter(this);
    column()->addWidget(m_field);
    // listScroll fills m_rowsHost and m_rowsLayout through the out-pointers; rebuild and rows()
    // rely on both being set here.
    m_scroll = PopupParts::listScroll(this, &m_rowsHost, &m_rowsLayout, 2);
    m_scroll->setMinimumHeight(40);
    // Same limits as the clamp at the end of rebuild.
    m_scroll->setMaximumHeight(640);
    column()->addWidget(m_scroll);
    auto* empty = PopupParts::emptyText(QString(), this);
    m_empty = empty;
    column()->addWidget(m_empty);

    connect(m_field, &QLineEdit::textChanged, this, [this]() {
        // The index would point at a different row once the list is filtered anew, so it is
        // cleared before rebuilding.
        m_highlightedIndex.reset();
        rebuild();
    });
    connect(&m_editor, &EditorState::changed, this, [this](EditorState::Field field) {
        if (field == EditorState::Field::keywords)
            rebuild();
    });
    // Without an app state, keyword store and order changes are not followed.
    if (AppState* state = m_editor.appState()) {
        connect(state, &AppState::changed, this, [this](AppState::Field field) {
            if (field == AppState::Field::keywordStore || field == AppState::Field::keywordOrder)
                rebuild();
        });
    }
    // The first build happens before the host shows and places the panel.
    rebuild();
    // Focus is deferred to the next event-loop turn, after the panel is shown; with m_field as the
    // context, the call is skipped if the field is gone by then.
    QTimer::singleShot(0, m_field, [field = m_field]() { field->setFocus(Qt::OtherFocusReason); });
}

QList<KeywordChange::SceneRun> MiniTimelineKeywordReplacePicker::groups() const
{
    // Recomputed on every call from the editor and the current filter; nothing is cached.
    return KeywordChange::keywordReplaceCandidateGroups(m_editor, m_blockId, m_field->text());
}

QList<DialogueKeyword> MiniTimelineKeywordReplacePicker::flatCandidates() const
{
    QList<DialogueKeyword> out;
    // Flattened in group order, which is the order rebuild draws rows, so index n here is the n-th
    // drawn row.
    for (const KeywordChange::SceneRun& run : groups())
        out += run.keywords;
    return out;
}

bool MiniTimelineKeywordReplacePicker::hasAnyCandidate() const
{
    // Asked with an empty filter, so it tells whether any candidate exists at all, regardless of
    // what is typed; rebuild uses it to hide the field and to pick the empty text.
    return !KeywordChange::keywordReplaceCandidates(m_editor, m_blockId, QString()).isEmpty();
}

std::optional<QUuid> MiniTimelineKeywordReplacePicker::highlightedKeywordId() const
{
    const QList<DialogueKeyword> flat = flatCandidates();
    // No highlight, or an index left out of range after the list shrank, reads as none.
    if (!m_highlightedIndex || *m_highlightedIndex < 0 || *m_highlightedIndex >= flat.size())
        return std::nullopt;
    return flat[*m_highlightedIndex].id;
}

QStringList MiniTimelineKeywordReplacePicker::sceneHeaders() const { return m_headers; }

QList<ScopedKeywordSearchRow*> MiniTimelineKeywordReplacePicker::rows() const
{
    QList<ScopedKeywordSearchRow*> out;
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        // Only keyword rows count; scene headers and the stretch are skipped.
        if (auto* row = qobject_cast<ScopedKeywordSearchRow*>(m_rowsLayout->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

QString MiniTimelineKeywordReplacePicker::emptyText() const { return m_emptyText; }

void MiniTimelineKeywordReplacePicker::rebuild()
{
    const bool any = hasAnyCandidate();
    m_field->setVisible(any);
    const QList<KeywordChange::SceneRun> runs = groups();
    // Headers depend on the unfiltered scene count, so typing a filter that leaves one scene keeps
    // the headers shown.
    const int unfilteredSceneCount = int(KeywordChange::keywordReplaceCandidateGroups(m_editor, m_blockId, QString()).size());
    PopupParts::clearLayout(m_rowsLayout);
    m_headers.clear();
    // Resolved against the current filtered list, so the row with this id is drawn highlighted as
    // it is created.
    const std::optional<QUuid> highlighted = highlightedKeywordId();
    for (const KeywordChange::SceneRun& run : runs) {
        if (unfilteredSceneCount >= 2) {
            const bool current = KeywordChange::isCurrentScene(m_editor, run.scene);
            const QString label = KeywordPaletteOperations::sceneHeaderLabel(run.scene);
            // The mark is folded into the recorded text so sceneHeaders() reports it; the widget
            // draws the mark as a separate label.
            m_headers << (current ? label + QStringLiteral(" (Current)") : label);
            m_rowsLayout->addWidget(sceneHeader(label, current, m_rowsHost));
        }
        for (const DialogueKeyword& line : run.keywords) {
            // Each row's callback commits its own copy of the line.
            auto* row = new ScopedKeywordSearchRow(line, m_editor.speakerColors.color(line.character),
                                                   ScopedKeywordSearchRow::Metrics(), highlighted == line.id,
                                                   [this, line]() { commit(line); }, m_rowsHost);
            m_rowsLayout->addWidget(row);
        }
    }
    // The stretch keeps rows packed at the top when they are shorter than the viewport.
    m_rowsLayout->addStretch(1);
    m_scroll->setVisible(!runs.isEmpty());
    // Candidates exist but the filter excludes them all: "No match."; none exist at all: "No other
    // script keywords."
    m_emptyText = runs.isEmpty() ? (any ? QStringLiteral("No match.") : QStringLiteral("No other script keywords."))
                                 : QString();
    static_cast<QLabel*>(m_empty)->setText(m_emptyText);
    m_empty->setVisible(runs.isEmpty());
    // The list is as tall as its rows, within 40 to 640 points.
    int height = 0;
    // The stretch has no widget and adds nothing; each widget adds its hint plus the spacing, e.g.
    // five 28-point rows with spacing 2 give 150.
    for (int i = 0; i < m_rowsLayout->count(); ++i) {
        if (QWidget* w = m_rowsLayout->itemAt(i)->widget())
            height += w->sizeHint().height() + m_rowsLayout->spacing();
    }
    // A single 20-point row with spacing 2 gives 22, raised to 40.
    m_scroll->setFixedHeight(std::clamp(height, 40, 640));
}

void MiniTimelineKeywordReplacePicker::refreshHighlight()
{
    const std::optional<QUuid> id = highlightedKeywordId();
    for (ScopedKeywordSearchRow* row : rows()) {
        const bool on = id && row->keyword().id == *id;
        row->setHighlighted(on);
        if (on) {
            // Centre the highlighted row in the visible area.
            const int centre = row->y() + row->height() / 2 - m_scroll->viewport()->height() / 2;
            // Rows near the top would give a negative value, so it is floored at 0.
            m_scroll->verticalScrollBar()->setValue(std::max(0, centre));
        }
    }
}

bool MiniTimelineKeywordReplacePicker::moveHighlight(int step)
{
    const int count = int(flatCandidates().size());
    // Returning false lets the arrow key reach the field when there is nothing to move through.
    if (count == 0)
        return false;
    // KeywordChange computes the new index from the old one, which may be empty, the step and the
    // count.
    m_highlightedIndex = KeywordChange::movedPickerHighlight(m_highlightedIndex, step, count);
    refreshHighlight();
    return true;
}

bool MiniTimelineKeywordReplacePicker::commitHighlighted()
{
    const QList<DialogueKeyword> flat = flatCandidates();
    // Same range check as highlightedKeywordId; false lets Return go on to the field.
    if (!m_highlightedIndex || *m_highlightedIndex < 0 || *m_highlightedIndex >= flat.size())
        return false;
    commit(flat[*m_highlightedIndex]);
    return true;
}

void MiniTimelineKeywordReplacePicker::commit(const DialogueKeyword& line)
{
    KeywordChange::commitKeywordReplace(m_editor, m_blockId, line);
}

void MiniTimelineKeywordReplacePicker::cancel() { KeywordChange::closeKeywordReplacePicker(m_editor); }

bool MiniTimelineKeywordReplacePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape is always consumed, whether or not anything is listed.
        if (key == Qt::Key_Escape) {
            cancel();
            return true;
        }
        // The result of moveHighlight decides whether the key is consumed.
        if (key == Qt::Key_Down)
            return moveHighlight(1);
        if (key == Qt::Key_Up)
            return moveHighlight(-1);
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return commitHighlighted();
    }
    // Every other key, and every event on other objects, goes to the base filter.
    return TimelinePopupPanel::eventFilter(watched, event);
}

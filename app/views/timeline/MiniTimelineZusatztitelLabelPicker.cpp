/*
 * Popup that chooses the label for a title over the editor's pending span, from existing labels,
 * script keyword suggestions or typed text. The text field writes each user edit into the editor's
 * ztNewLabel and rebuilds both lists from it. Each list sits in a capped scroll area and is hidden
 * when empty. Choosing a row, pressing Return or pressing OK adds a block over pendingZtStart to
 * pendingZtEnd and then calls close, which only clears the editor's picker flag. place remembers
 * its centre and bounds so every rebuild, which changes the popup's height, can re-place it.
 * Destruction ends the editor's playback gesture hold while the editor still exists.
 */
#include "views/timeline/MiniTimelineZusatztitelLabelPicker.h"

#include "editor/EditorState.h"
#include "editor/editing/EditGate.h"
#include "editor/editing/LaneLookup.h"
#include "editor/editing/TitleEditing.h"
#include "views/palette/MiniTimelinePopupPositioning.h"
#include "views/palette/ScopedKeywordSearchRow.h"
#include "views/timeline/TimelineStyle.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace TimelineStyle;

namespace {

// Strips only spaces and tabs at both ends, unlike QString::trimmed, which removes all whitespace.
// For example, " \tIntro " becomes "Intro".
QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == QLatin1Char(' ') || text[start] == QLatin1Char('\t')))
        ++start;
    while (end > start && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    return text.mid(start, end - start);
}

QLabel* header(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(systemFont(9));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, white(0.55));
    label->setPalette(pal);
    return label;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,28);"));
    return line;
}

// widgetResizable lets the content follow the viewport width. Horizontal scrolling is off, and the
// height is capped at maxHeight.
QScrollArea* listScroll(QWidget* content, int maxHeight, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMaximumHeight(maxHeight);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(content);
    return scroll;
}

// A row of the "Existing:" list: a cyan label on cyan at 10 %.
class ExistingLabelRow : public QAbstractButton {
public:
    ExistingLabelRow(const QString& label, QWidget* parent) : QAbstractButton(parent)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // Rows never take focus, so typing stays in the text field while rows are clicked.
        setFocusPolicy(Qt::NoFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(systemFont(11));
    }
    // The width here is only a hint; the Expanding policy stretches rows to the list's width.
    QSize sizeHint() const override { return QSize(200, fontMetrics().height() + 6); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(shape, cyan(0.1));
        painter.setPen(cyan());
        painter.drawText(QRectF(rect()).adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width() - 12));
    }
};

}

MiniTimelineZusatztitelLabelPicker::MiniTimelineZusatztitelLabelPicker(EditorState& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_editorAlive(&editor)
{
    setAccessibleName(QStringLiteral("Title Label"));
    // The background is left unpainted so the corners outside the rounded shape drawn in
    // paintEvent stay clear.
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedWidth(pickerWidth);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(black(0.7));
    shadow->setBlurRadius(16);
    // A zero offset spreads the shadow evenly on all sides.
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);

    m_existingSection = new QWidget(this);
    auto* existing = new QVBoxLayout(m_existingSection);
    existing->setContentsMargins(0, 0, 0, 0);
    existing->setSpacing(4);
    existing->addWidget(header(QStringLiteral("Existing:"), m_existingSection));
    // Created without a parent; QScrollArea::setWidget in listScroll takes ownership of it.
    auto* existingList = new QWidget();
    m_existingRows = new QVBoxLayout(existingList);
    m_existingRows->setContentsMargins(0, 0, 0, 0);
    m_existingRows->setSpacing(2);
    m_existingScroll = listScroll(existingList, 110, m_existingSection);
    existing->addWidget(m_existingScroll);
    existing->addWidget(divider(m_existingSection));
    column->addWidget(m_existingSection);

    m_scriptSection = new QWidget(this);
    auto* script = new QVBoxLayout(m_scriptSection);
    script->setContentsMargins(0, 0, 0, 0);
    script->setSpacing(4);
    script->addWidget(header(QStringLiteral("Script keyword:"), m_scriptSection));
    auto* scriptList = new QWidget();
    m_scriptRows = new QVBoxLayout(scriptList);
    m_scriptRows->setContentsMargins(0, 0, 0, 0);
    m_scriptRows->setSpacing(2);
    m_scriptScroll = listScroll(scriptList, 130, m_scriptSection);
    script->addWidget(m_scriptScroll);
    script->addWidget(divider(m_scriptSection));
    column->addWidget(m_scriptSection);

    auto* input = new QHBoxLayout();
    input->setSpacing(4);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("New title, or filter…"));
    m_field->setAccessibleName(QStringLiteral("New title, or filter…"));
    m_field->setFont(systemFont(11));
    // Starts from the editor's stored text, so text typed earlier is restored when the picker is
    // rebuilt.
    m_field->setText(editor.ztNewLabel());
    m_field->installEventFilter(this);
    // textEdited fires only for user edits, not for the setText above, so the stored text is not
    // written back on construction.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_editor.setZtNewLabel(text);
        rebuildLists();
    });
    input->addWidget(m_field, 1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // The buttons take no focus, so Return and Escape keep reaching the field's event filter.
    cancel->setFocusPolicy(Qt::NoFocus);
    connect(cancel, &QPushButton::clicked, this, &MiniTimelineZusatztitelLabelPicker::close);
    input->addWidget(cancel);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, &MiniTimelineZusatztitelLabelPicker::commitNewZusatztitel);
    input->addWidget(ok);
    column->addLayout(input);

    rebuildLists();
    // Focus is given after focusDelayMs. Because the timer is tied to this widget, nothing runs if
    // the picker is gone first.
    QTimer::singleShot(focusDelayMs, this, [this]() { m_field->setFocus(Qt::OtherFocusReason); });
}

MiniTimelineZusatztitelLabelPicker::~MiniTimelineZusatztitelLabelPicker()
{
    // A playback paused by the drawing gesture resumes when the picker goes, for whatever reason.
    if (m_editorAlive)
        m_editor.endPlaybackGestureHold();
}

QString MiniTimelineZusatztitelLabelPicker::pickerQuery() const
{
    return trimmedSpacesAndTabs(m_editor.ztNewLabel()).toLower();
}

QStringList MiniTimelineZusatztitelLabelPicker::filteredExistingLabels() const
{
    const QStringList all = m_editor.allZusatztitelLabels();
    const QString query = pickerQuery();
    // An empty query shows every label. Otherwise the match is a case-insensitive substring that
    // keeps list order: "int" matches "Intro".
    if (query.isEmpty())
        return all;
    QStringList out;
    for (const QString& label : all) {
        if (label.toLower().contains(query))
            out.append(label);
    }
    return out;
}

QList<DialogueKeyword> MiniTimelineZusatztitelLabelPicker::filteredScriptKeywords() const
{
    // Passes the raw stored text, not the trimmed query, together with the pending span.
    return TitleEditing::zusatztitelDragKeywordSuggestions(m_editor, m_editor.ztNewLabel(), m_editor.pendingZtStart(),
                                                           m_editor.pendingZtEnd());
}

void MiniTimelineZusatztitelLabelPicker::rebuildLists()
{
    const auto clear = [](QVBoxLayout* layout) {
        // Removes every item, including the stretch added by the last rebuild. deleteLater defers
        // freeing to the event loop, so a row still inside one of its own signal handlers is not
        // destroyed mid-call.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* w = item->widget())
                w->deleteLater();
            delete item;
        }
    };
    clear(m_existingRows);
    clear(m_scriptRows);
    const QStringList labels = filteredExistingLabels();
    for (const QString& label : labels) {
        auto* row = new ExistingLabelRow(label, m_existingRows->parentWidget());
        connect(row, &QAbstractButton::clicked, this, [this, label]() { commitZusatztitel(label); });
        m_existingRows->addWidget(row);
    }
    // The trailing stretch keeps rows packed at the top when the scroll area is taller than its
    // content.
    m_existingRows->addStretch(1);
    m_existingSection->setVisible(!labels.isEmpty());

    const QList<DialogueKeyword> lines = filteredScriptKeywords();
    for (const DialogueKeyword& line : lines) {
        auto* row = new ScopedKeywordSearchRow(line, m_editor.speakerColors.color(line.character),
                                               ScopedKeywordSearchRow::Metrics::compact(), false,
                                               [this, line]() { commitZusatztitel(line); }, m_scriptRows->parentWidget());
        m_scriptRows->addWidget(row);
    }
    m_scriptRows->addStretch(1);
    m_scriptSection->setVisible(!lines.isEmpty());
    const auto fit = [](QScrollArea* scroll, QVBoxLayout* rows, int maxHeight) {
        // Each scroll area is as tall as its rows need, up to 110 for existing labels and 130 for
        // script lines.
        scroll->setFixedHeight(std::min(rows->sizeHint().height(), maxHeight));
    };
    fit(m_existingScroll, m_existingRows, 110);
    fit(m_scriptScroll, m_scriptRows, 130);
    // Re-places only after a first place call, since the height just changed with the list
    // contents.
    if (!m_bounds.isNull() || !m_desiredCenter.isNull())
        place(m_desiredCenter, m_bounds);
}

void MiniTimelineZusatztitelLabelPicker::commitZusatztitel(const QString& label)
{
    {
        EditGate::EditTransaction step(m_editor);
        if (step.open()) {
            QList<EditorState::ZusatztitelBlock> titles = m_editor.zusatztitel();
            titles.append(EditorState::ZusatztitelBlock(label, m_editor.pendingZtStart(), m_editor.pendingZtEnd()));
            // The new block is appended and the list re-sorted by start, so the blocks stay
            // ordered.
            m_editor.setZusatztitel(LaneLookup::sortedByStart(titles));
        }
    }
    close();
}

void MiniTimelineZusatztitelLabelPicker::commitZusatztitel(const DialogueKeyword& keyword)
{
    TitleEditing::addZusatztitel(m_editor, keyword, m_editor.pendingZtStart(), m_editor.pendingZtEnd());
    close();
}

void MiniTimelineZusatztitelLabelPicker::commitNewZusatztitel()
{
    const QString typed = m_editor.ztNewLabel();
    // An empty field commits the default label. Text made only of spaces is committed as typed.
    commitZusatztitel(typed.isEmpty() ? TitleEditing::defaultTitleLabel : typed);
}

// Does not hide or delete the widget; it only clears the editor's picker flag.
void MiniTimelineZusatztitelLabelPicker::close() { m_editor.setShowZtLabelPicker(false); }

void MiniTimelineZusatztitelLabelPicker::place(const QPointF& desiredCenter, const QRectF& bounds)
{
    m_desiredCenter = desiredCenter;
    m_bounds = bounds;
    // The width is fixed and the height follows the current content. clampedFrame keeps the frame
    // the margin inside the bounds, and raise keeps the popup above its siblings.
    const QSize size(pickerWidth, sizeHint().height());
    const QRectF frame =
        MiniTimelinePopupPositioning::clampedFrame(desiredCenter, size, bounds, MiniTimelinePopupPositioning::margin);
    setGeometry(frame.toAlignedRect());
    raise();
}

void MiniTimelineZusatztitelLabelPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, rgb(0.12, 0.12, 0.14));
}

void MiniTimelineZusatztitelLabelPicker::mousePressEvent(QMouseEvent* event)
{
    // A click on empty popup space never reaches the timeline beneath.
    event->accept();
}

bool MiniTimelineZusatztitelLabelPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter commit, and Escape closes. Both are consumed so the field never sees them,
    // and all other keys pass on.
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            commitNewZusatztitel();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

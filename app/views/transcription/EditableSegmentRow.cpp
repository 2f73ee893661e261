/*
 * Builds one transcript segment row and switches it between showing the segment's words and a
 * plain text editor. beginEditing copies the segment text into the editor and swaps the two. The
 * editor's textChanged keeps m_editedText current. submitEditing and cancelEditing, also reached
 * through Return and Escape in the event filter, swap them back, and only submitting hands
 * m_editedText to the update callback. The split callback goes to the words view and the merge
 * callback to the merge button.
 */
#include "views/transcription/EditableSegmentRow.h"

#include "CorvelColor.h"
#include "CorvelStyledButton.h"
#include "CorvelTooltip.h"
#include "core/UserDefaults.h"
#include "transcription/SegmentEditing.h"
#include "views/transcription/SplittableTextView.h"
#include "views/transcription/TranscriptionWidgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using corvel::CorvelFontWeight;
namespace TW = TranscriptionWidgets;

EditableSegmentRow::EditableSegmentRow(const TranscriptionSegment& segment, int index, bool isLast,
                                       std::function<void(int)> onSplit, std::function<void()> onMergeWithNext,
                                       std::function<void(QString)> onUpdateText, QWidget* parent)
    : QWidget(parent)
    , m_segment(segment)
    , m_index(index)
    , m_onUpdateText(std::move(onUpdateText))
{
    const QColor secondary = corvel::Color::corvelTextSecondary();
    setAccessibleName(QStringLiteral("Segment %1").arg(index + 1));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop);

    auto* number = TranscriptionWidgets::plainLabel(QString::number(index + 1));
    number->setFont(corvel::CorvelTypeface::mono(12, QFont::Normal).font());
    corvel::setTextColor(number, secondary);
    number->setFixedWidth(24);
    number->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(number, 0, Qt::AlignTop);

    // The timecode label exists only while showTimecodes is on or unset; otherwise m_times stays
    // null and timecodeLabel() returns null.
    if (UserDefaults::shared().optionalBool(QStringLiteral("showTimecodes")).value_or(true)) {
        // Start and end time go on two lines of one label.
        m_times = TranscriptionWidgets::plainLabel(SegmentEditing::formatTime(segment.startTime) + QLatin1Char('\n')
                             + SegmentEditing::formatTime(segment.endTime));
        m_times->setFont(corvel::CorvelTypeface::mono(12, QFont::Normal).font());
        corvel::setTextColor(m_times, corvel::Color::white());
        m_times->setFixedWidth(64);
        m_times->setAccessibleName(QStringLiteral("Times"));
        row->addWidget(m_times, 0, Qt::AlignTop);
    }
    // The badge appears only for segments with a speaker id and shows that id as its text.
    if (segment.speakerId) {
        auto* badge = TW::label(*segment.speakerId, 12, CorvelFontWeight::regular, corvel::Color::white());
        badge->setContentsMargins(4, 2, 4, 2);
        badge->setWordWrap(false);
        badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(corvel::Color::corvelAccentBackground().name(QColor::HexArgb)));
        row->addWidget(badge, 0, Qt::AlignTop);
    }
    // The words view and the editor share the stretching slot, and only one of them is visible at
    // a time.
    m_words = new SplittableTextView(segment.text, std::move(onSplit));
    row->addWidget(m_words, 1);
    m_editor = new QPlainTextEdit();
    m_editor->setFont(corvel::corvelFont(14, CorvelFontWeight::regular).font());
    corvel::setTextColor(m_editor, corvel::Color::white());
    m_editor->setAccessibleName(QStringLiteral("Segment text"));
    m_editor->setFixedHeight(60);
    // The row filters the editor's key presses to catch Return and Escape.
    m_editor->installEventFilter(this);
    m_editor->setVisible(false);
    // Tracks every edit, including the setPlainText calls from beginEditing and setEditedText.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this]() { m_editedText = m_editor->toPlainText(); });
    row->addWidget(m_editor, 1);

    auto* group = new QHBoxLayout();
    group->setSpacing(4);
    m_edit = TW::iconButton(QStringLiteral("pencil"), 24, QStringLiteral("Edit text"));
    corvel::CorvelTooltip::install(m_edit, QStringLiteral("Edit text"));
    connect(m_edit, &QAbstractButton::clicked, this, &EditableSegmentRow::beginEditing);
    group->addWidget(m_edit);
    if (!isLast) {
        m_merge = TW::iconButton(QStringLiteral("arrow.down"), 24, QStringLiteral("Merge with next segment"));
        corvel::CorvelTooltip::install(m_merge, QStringLiteral("Merge with next segment"));
        // The callback is copied into the lambda and called only if it is non-empty.
        connect(m_merge, &QAbstractButton::clicked, this, [onMergeWithNext]() {
            if (onMergeWithNext)
                onMergeWithNext();
        });
        group->addWidget(m_merge);
    }
    // The label text and its colour level both come from SegmentEditing for the same confidence
    // value.
    m_confidence = TranscriptionWidgets::plainLabel(SegmentEditing::confidenceLabel(segment.confidence));
    m_confidence->setFixedWidth(35);
    m_confidence->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_confidence->setAccessibleName(QStringLiteral("Confidence"));
    switch (SegmentEditing::confidenceLevel(segment.confidence)) {
    case SegmentEditing::ConfidenceLevel::high:
        corvel::setTextColor(m_confidence, corvel::Color::green());
        break;
    case SegmentEditing::ConfidenceLevel::medium:
        corvel::setTextColor(m_confidence, corvel::Color::orange());
        break;
    case SegmentEditing::ConfidenceLevel::low:
        corvel::setTextColor(m_confidence, corvel::Color::red());
        break;
    }
    group->addWidget(m_confidence);
    row->addLayout(group);
}

void EditableSegmentRow::beginEditing()
{
    // Editing always starts from the segment's stored text, which the row never changes, not from
    // an earlier unsubmitted edit.
    m_editedText = m_segment.text;
    m_editor->setPlainText(m_editedText);
    m_isEditing = true;
    m_words->setVisible(false);
    m_editor->setVisible(true);
    m_editor->setFocus();
}

// Goes through the editor, so textChanged updates m_editedText.
void EditableSegmentRow::setEditedText(const QString& text) { m_editor->setPlainText(text); }

void EditableSegmentRow::submitEditing()
{
    // Outside editing this does nothing, so submitting twice calls the callback only once.
    if (!m_isEditing)
        return;
    m_isEditing = false;
    m_editor->setVisible(false);
    m_words->setVisible(true);
    if (m_onUpdateText)
        m_onUpdateText(m_editedText);
}

void EditableSegmentRow::cancelEditing()
{
    // m_editedText keeps what was typed; the next beginEditing overwrites it with the segment
    // text.
    m_isEditing = false;
    m_editor->setVisible(false);
    m_words->setVisible(true);
}

bool EditableSegmentRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Return falls through to the editor and inserts a line break, while the keypad's
        // Enter submits just like Return.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            submitEditing();
            // Returning true swallows the key so the editor never sees it.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            cancelEditing();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditableSegmentRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // The hover state feeds paintEvent, so each change of it triggers a repaint.
    m_isHovered = true;
    update();
}

void EditableSegmentRow::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_isHovered = false;
    update();
}

void EditableSegmentRow::paintEvent(QPaintEvent*)
{
    QColor fill;
    // Hover wins over striping. Otherwise odd indices get a subtle fill and even ones paint
    // nothing: index 1, shown as row 2, is striped.
    if (m_isHovered)
        fill = corvel::Color::corvelHover();
    else if (m_index % 2 == 1)
        fill = corvel::Color::corvelHoverSubtle();
    else
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, fill);
}

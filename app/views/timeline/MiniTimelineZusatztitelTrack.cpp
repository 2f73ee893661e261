/*
 * Timeline lane that paints title blocks together with the create-drag band, marquee, snap line,
 * in-point marker and an empty-lane hint, and hosts an inline rename field. Blocks come from the
 * drag preview while it holds a list, and from the editor otherwise. Renaming is driven by the
 * editor's editingZusatztitelId. editingChanged creates the field on first need, lays it over the
 * block and focuses it when editing starts. Typing writes ztEditText. Return commits through
 * commitRename and Escape cancels through cancelRename, and both clear the editing id, so the
 * field hides via editingChanged.
 */
#include "views/timeline/MiniTimelineZusatztitelTrack.h"

#include "editor/EditorState.h"
#include "editor/drag/DragPreviewState.h"
#include "editor/drag/TimelineDragEngine.h"
#include "editor/editing/EditGate.h"
#include "views/timeline/TimelineGeometry.h"
#include "views/timeline/TimelineStyle.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QTimer>

using namespace TimelineStyle;

namespace {

// The rename field: Return commits, Escape cancels.
class RenameField : public QLineEdit {
public:
    RenameField(MiniTimelineZusatztitelTrack* lane, QWidget* parent) : QLineEdit(parent), m_lane(lane) {}

protected:
    // Return and Escape are handled before QLineEdit sees them, so its own Return handling does
    // not run.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            m_lane->commitRename();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            m_lane->cancelRename();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

private:
    MiniTimelineZusatztitelTrack* m_lane;
};

const QFont& labelFont()
{
    // Built once on first call and shared by painting and the rename field.
    static const QFont f = systemFont(9, QFont::Medium);
    return f;
}

}

MiniTimelineZusatztitelTrack::MiniTimelineZusatztitelTrack(EditorState& editor, DragPreviewState& preview, QWidget* parent)
    : TimelineLane(editor, TimelineGeometry::zusatztitelHeight, parent)
    , m_preview(&preview)
{
    setAccessibleName(QStringLiteral("Additional Titles"));
    connect(&preview, &DragPreviewState::changed, this, [this]() { update(); });
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        if (field == EditorState::Field::editingZusatztitelId)
            editingChanged();
        else if (field == EditorState::Field::zusatztitel)
            placeRenameField();
        else if (field == EditorState::Field::ztEditText && m_field && m_field->text() != this->editor().ztEditText())
            m_field->setText(this->editor().ztEditText());
    });
    // The id is set before editingChanged, so an edit already under way at construction shows the
    // field but is not treated as newly started and gets no delayed focus.
    m_editingId = editor.editingZusatztitelId();
    if (m_editingId)
        editingChanged();
}

QList<ZusatztitelBlockData> MiniTimelineZusatztitelTrack::renderZusatztitel() const
{
    // A preview list replaces the editor's blocks while a drag shows one.
    if (m_preview && m_preview->previewZusatztitel())
        return *m_preview->previewZusatztitel();
    QList<ZusatztitelBlockData> out;
    for (const EditorState::ZusatztitelBlock& z : editor().zusatztitel())
        out.append(ZusatztitelBlockData {z.id, z.label, z.startSeconds, z.endSeconds});
    return out;
}

QRectF MiniTimelineZusatztitelTrack::titleRect(double startSeconds, double endSeconds) const
{
    const TimelineDragEngine::VisualRect r = TimelineDragEngine::ztVisualRect(startSeconds, endSeconds, pps());
    // The rect is inset 2 from the lane's top and bottom; x and width come from the drag engine at
    // the current pixels per second.
    return QRectF(r.x, 2, r.width, laneHeight() - 4);
}

// A hidden field counts as no field.
QLineEdit* MiniTimelineZusatztitelTrack::renameField() const { return m_field && m_field->isVisible() ? m_field : nullptr; }

void MiniTimelineZusatztitelTrack::editingChanged()
{
    const std::optional<QUuid> id = editor().editingZusatztitelId();
    // Starting means a set id that differs from the previous one, so moving from one block to
    // another also refocuses.
    const bool started = id && id != m_editingId;
    m_editingId = id;
    if (!id) {
        if (m_field)
            m_field->hide();
        update();
        return;
    }
    if (!m_field) {
        // Created on first edit and kept afterwards, only hidden between edits.
        m_field = new RenameField(this, this);
        m_field->setFrame(false);
        m_field->setPlaceholderText(QStringLiteral("Name"));
        m_field->setAccessibleName(QStringLiteral("Title name"));
        m_field->setFont(labelFont());
        m_field->setTextMargins(4, 0, 4, 0);
        m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                                   .arg(cyan().name(QColor::HexRgb)));
        connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) { editor().setZtEditText(text); });
    }
    m_field->setText(editor().ztEditText());
    placeRenameField();
    m_field->show();
    update();
    if (started) {
        // The timer is tied to the field, and focus is given only if the field is still shown
        // after the delay.
        QTimer::singleShot(focusDelayMs, m_field, [field = m_field]() {
            if (field->isVisible())
                field->setFocus(Qt::OtherFocusReason);
        });
    }
}

void MiniTimelineZusatztitelTrack::placeRenameField()
{
    // Follows the editor's committed blocks, not the preview. If the id is no longer present, the
    // field keeps its old geometry.
    if (!m_field || !m_editingId)
        return;
    for (const EditorState::ZusatztitelBlock& z : editor().zusatztitel()) {
        if (z.id == *m_editingId) {
            m_field->setGeometry(titleRect(z.startSeconds, z.endSeconds).toAlignedRect());
            return;
        }
    }
}

void MiniTimelineZusatztitelTrack::commitRename()
{
    EditorState& ed = editor();
    const std::optional<QUuid> id = ed.editingZusatztitelId();
    if (id) {
        // On a locked timeline the attempt is only noted. Editing still ends below, and the typed
        // name is dropped.
        if (EditGate::isTimelineLocked(ed)) {
            EditGate::noteLockedEditAttempt(ed);
        } else {
            QList<EditorState::ZusatztitelBlock> titles = ed.zusatztitel();
            for (EditorState::ZusatztitelBlock& z : titles) {
                // A transaction opens only when the name really changed, so an unchanged name adds
                // no edit step.
                if (z.id == *id && z.label != ed.ztEditText()) {
                    EditGate::EditTransaction step(ed);
                    if (step.open()) {
                        z.label = ed.ztEditText();
                        ed.setZusatztitel(titles);
                    }
                    break;
                }
            }
        }
    }
    // Clearing the id in every case ends the edit and hides the field through editingChanged.
    ed.setEditingZusatztitelId(std::nullopt);
    if (m_field)
        m_field->clearFocus();
}

void MiniTimelineZusatztitelTrack::cancelRename()
{
    editor().setEditingZusatztitelId(std::nullopt);
    if (m_field)
        m_field->clearFocus();
}

void MiniTimelineZusatztitelTrack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = laneHeight();
    painter.fillRect(rect(), rgb(0.06, 0.09, 0.10));

    // The band for a title being drawn, 20 tall and centred, spans from the press to the current
    // point whichever way the drag runs.
    if (m_preview && m_preview->ztCreateStartPx() && m_preview->ztCreateEndPx()) {
        const double a = *m_preview->ztCreateStartPx(), b = *m_preview->ztCreateEndPx();
        painter.fillRect(QRectF(std::min(a, b), h / 2 - 10, std::fabs(b - a), 20), cyan(0.15));
    }

    const double s = scrollOffset();
    const QSet<QUuid>& selected = editor().selectedZusatztitelIds();
    painter.setFont(labelFont());
    const QFontMetricsF metrics(labelFont());
    for (const ZusatztitelBlockData& z : renderZusatztitel()) {
        const QRectF r = titleRect(z.startSeconds, z.endSeconds);
        const bool isSelected = selected.contains(z.id);
        const bool isEditing = m_editingId == z.id;
        QPainterPath shape;
        shape.addRoundedRect(r, 3, 3);
        painter.save();
        // Clipping to the rounded shape keeps labels and the selection stroke inside the block.
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillPath(shape, isSelected ? withAlpha(selectionColor(), 0.22) : cyan(0.12));
        painter.strokePath(shape, isSelected ? QPen(selectionColor(), 2.5) : QPen(cyan(0.3), 0.5));
        // The block being renamed gets no label, since the rename field covers it.
        if (!isEditing) {
            // The sticky offset shifts the label by scroll so it stays readable while the block's
            // start is scrolled off. The elide width is clamped at 0 for very narrow blocks.
            const double shift = TimelineGeometry::stickyOffset(s, r.x(), r.width());
            const QRectF textRect = r.adjusted(4 + shift, 0, -4, 0);
            painter.setPen(cyan());
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(z.label, Qt::ElideRight, std::max(textRect.width(), 0.0)));
        }
        painter.restore();
    }

    if (m_preview && m_preview->marqueeCoversZtLane() && m_preview->marqueeStartPx() && m_preview->marqueeEndPx()) {
        const double a = *m_preview->marqueeStartPx(), b = *m_preview->marqueeEndPx();
        const QRectF band(std::min(a, b), 0, std::fabs(b - a), h);
        painter.fillRect(band, accent(0.12));
        painter.setPen(QPen(accent(0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(band);
    }
    if (m_preview && m_preview->snapLineSeconds())
        painter.fillRect(QRectF(*m_preview->snapLineSeconds() * pps() - 0.5, 0, 1, h), cyan(0.8));
    // The hint depends on the editor's list, not the preview, so it shows whenever no title exists
    // yet.
    if (editor().zusatztitel().isEmpty()) {
        static const QFont first = systemFont(10, QFont::Medium);
        static const QFont second = systemFont(8);
        const double h1 = QFontMetricsF(first).height();
        const double h2 = QFontMetricsF(second).height();
        const double top = (h - h1 - 2 - h2) / 2;
        painter.setFont(first);
        painter.setPen(grey(0.5));
        painter.drawText(QRectF(0, top, width(), h1), Qt::AlignCenter, hintLine1());
        painter.setFont(second);
        painter.setPen(grey(0.4));
        painter.drawText(QRectF(0, top + h1 + 2, width(), h2), Qt::AlignCenter, hintLine2());
    }
    // The pending in point is marked by a 2-wide line centred on its position at the current
    // pixels per second.
    if (editor().pendingZusatztitelIn())
        painter.fillRect(QRectF(*editor().pendingZusatztitelIn() * pps() - 1, 0, 2, h), cyan());
}

QList<TimelineLane::AccessibleItem> MiniTimelineZusatztitelTrack::accessibleItems() const
{
    QList<AccessibleItem> items;
    // Uses the same source and rects as painting, so accessible items match what is drawn.
    for (const ZusatztitelBlockData& z : renderZusatztitel())
        items.append({z.label, titleRect(z.startSeconds, z.endSeconds), QAccessible::StaticText,
                      editor().selectedZusatztitelIds().contains(z.id)});
    return items;
}

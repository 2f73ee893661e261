/*
 * Draws the clip's captions as rounded blocks, each tinted by the keyword block that covers its
 * start, and turns a press and release on the same block into selection, a seek and a callback.
 * captionRect is the single geometry source shared by painting, hit testing and accessibility.
 * captionAt searches from the end of the list, so the block painted last wins where blocks
 * overlap. A press records the caption id and the release acts only when the same caption is still
 * under the pointer; a press off any block is ignored, so it passes on to the parent.
 */
#include "views/timeline/MiniTimelineCaptionTrack.h"

#include "editor/EditorState.h"
#include "views/timeline/TimelineGeometry.h"
#include "views/timeline/TimelineStyle.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

using namespace TimelineStyle;

MiniTimelineCaptionTrack::MiniTimelineCaptionTrack(EditorState& editor, QWidget* parent)
    : TimelineLane(editor, TimelineGeometry::captionTrackHeight, parent)
{
    setAccessibleName(QStringLiteral("Captions"));
}

std::optional<EditorKeyword> MiniTimelineCaptionTrack::coveringKeyword(const EditorCaption& caption,
                                                                       const QList<EditorKeyword>& keywords)
{
    for (const EditorKeyword& block : keywords) {
        // Half-open interval: a caption that starts exactly at a block's end is not covered by it,
        // and the first match in list order wins.
        if (block.startSeconds <= caption.startSeconds && caption.startSeconds < block.endSeconds)
            return block;
    }
    return std::nullopt;
}

QRectF MiniTimelineCaptionTrack::captionRect(const EditorCaption& caption) const
{
    const auto [x, width] = TimelineGeometry::blockSpan(caption.startSeconds, caption.endSeconds, pps(), minWidth);
    // The block is centred vertically in the lane: with blockHeight 28 and a lane 40 high, its top
    // is at 6.
    return QRectF(x, (laneHeight() - blockHeight) / 2, width, blockHeight);
}

std::optional<QColor> MiniTimelineCaptionTrack::coverColor(const EditorCaption& caption)
{
    const std::optional<EditorKeyword> block = coveringKeyword(caption, editor().keywords());
    if (!block)
        return std::nullopt;
    const std::optional<DialogueKeyword> line = block->keyword(editor().appState());
    // A block whose keyword no longer resolves still counts as covered, so it gets grey rather
    // than the uncovered style.
    if (!line)
        return grey();
    return editor().speakerColors.color(line->character);
}

void MiniTimelineCaptionTrack::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Built once and shared by all paints; the elision below uses the same font's metrics.
    static const QFont font = systemFont(10);
    painter.setFont(font);
    const QRectF exposed(event->rect());
    const std::optional<QUuid> selected = editor().selectedCaptionId();
    for (const EditorCaption& caption : editor().captions()) {
        const QRectF r = captionRect(caption);
        // The exposed rect is widened by 2 px so outlines that straddle its edge are repainted
        // too.
        if (!r.intersects(exposed.adjusted(-2, -2, 2, 2)))
            continue;
        const std::optional<QColor> cover = coverColor(caption);
        QPainterPath shape;
        shape.addRoundedRect(r, 3, 3);
        painter.save();
        // Clipping to the rounded shape keeps the fill and text inside the corners; save and
        // restore limit the clip to this one block.
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillPath(shape, cover ? withAlpha(*cover, 0.12) : rgb(0.12, 0.12, 0.12));
        painter.setPen(cover ? rgb(0.92, 0.92, 0.92) : rgb(0.6, 0.6, 0.6));
        const QRectF textRect = r.adjusted(3, 0, -3, 0);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(font).elidedText(caption.text, Qt::ElideRight, textRect.width()));
        // The selection outline takes priority over the cover outline.
        if (selected == caption.id)
            painter.strokePath(shape, QPen(blue(), 1.5));
        else if (cover)
            painter.strokePath(shape, QPen(withAlpha(*cover, 0.25), 0.5));
        else
            painter.strokePath(shape, QPen(rgb(0.18, 0.18, 0.18), 0.5));
        painter.restore();
    }
}

std::optional<EditorCaption> MiniTimelineCaptionTrack::captionAt(const QPointF& point) const
{
    const QList<EditorCaption>& captions = editor().captions();
    // Later captions are painted on top, so they are hit-tested first.
    for (qsizetype i = captions.size() - 1; i >= 0; --i) {
        if (captionRect(captions[i]).contains(point))
            return captions[i];
    }
    return std::nullopt;
}

void MiniTimelineCaptionTrack::mousePressEvent(QMouseEvent* event)
{
    const std::optional<EditorCaption> caption =
        event->button() == Qt::LeftButton ? captionAt(event->position()) : std::nullopt;
    if (!caption) {
        // Between the blocks the pane takes the click.
        m_pressedCaption.reset();
        event->ignore();
        return;
    }
    m_pressedCaption = caption->id;
    event->accept();
}

void MiniTimelineCaptionTrack::mouseReleaseEvent(QMouseEvent* event)
{
    // The pressed id is cleared on every release, whatever the outcome.
    const std::optional<QUuid> pressed = std::exchange(m_pressedCaption, std::nullopt);
    if (!pressed) {
        event->ignore(); // the pane's click between the blocks
        return;
    }
    const std::optional<EditorCaption> caption = captionAt(event->position());
    // A release away from the pressed block cancels without selecting; the event is not ignored,
    // so the parent does not see it.
    if (!caption || caption->id != *pressed)
        return;
    editor().setSelectedCaptionId(caption->id);
    editor().seek(caption->startSeconds);
    const QRectF r = captionRect(*caption);
    if (onCaptionClicked)
        onCaptionClicked(caption->id, QPointF(r.x() + r.width() / 2, -20));
}

QList<TimelineLane::AccessibleItem> MiniTimelineCaptionTrack::accessibleItems() const
{
    QList<AccessibleItem> items;
    for (const EditorCaption& caption : editor().captions())
        items.append({caption.text, captionRect(caption), QAccessible::StaticText, editor().selectedCaptionId() == caption.id});
    return items;
}

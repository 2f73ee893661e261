/*
 * Shows the current player's video frames in this widget, with boxes for the caption, keyword and
 * title at the viewed time laid over the picture's lower edge. The constructor creates a video
 * sink whose frames go through frameArrived and setFrame into m_frame, then trigger a repaint.
 * When the editor's player changes, playerChanged moves the sink to the new player, and other
 * listened-to editor and app changes only repaint. paintEvent hands the whole rect to paintArea.
 * paintArea paints the background, the picture or placeholder, the Done stripes, and then the
 * boxes. The keyword and title boxes share a bottom row, with the caption stacked above them.
 */
#include "views/timeline/MiniTimelineVideoArea.h"

#include "CorvelIcon.h"
#include "editor/CompositionTimelinePlayer.h"
#include "editor/EditorState.h"
#include "editor/editing/EditGate.h"
#include "views/timeline/DoneStripeOverlay.h"
#include "views/timeline/TimelineStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <functional>

namespace {

// Linear scan over a half-open span, so the first block in list order wins. A block from 2 to 5
// matches t = 2 but not t = 5. The result points into the given list and must not outlive it.
template <typename Block>
const Block* firstAt(const QList<Block>& blocks, double t)
{
    for (const Block& b : blocks) {
        if (b.startSeconds <= t && t < b.endSeconds)
            return &b;
    }
    return nullptr;
}

// Text cut into at most maxLines lines of the width, the last one elided.
QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines)
{
    // QTextLayout breaks the text at the given width. Once maxLines - 1 lines are taken, all the
    // remaining text from the next line's start is elided into one last line. With maxLines 2, the
    // first line is kept trimmed and the rest becomes line two. With maxLines 1, the whole text is
    // elided into a single line.
    QStringList lines;
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before textLength is read, since it decides where this line
        // breaks.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void fillRounded(QPainter& p, const QRectF& r, double radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, color);
}

}

double MiniTimelineVideoArea::viewedTime(const EditorState& editor)
{
    // While a skim time is set it wins over the playhead, so the boxes follow the pointer rather
    // than playback.
    return editor.skimmerSeconds() ? *editor.skimmerSeconds() : editor.playheadSeconds();
}

MiniTimelineVideoArea::Overlay MiniTimelineVideoArea::overlayAt(EditorState& editor, double t)
{
    Overlay out;
    if (const EditorCaption* c = firstAt(editor.captions(), t))
        out.caption = c->text;
    if (const EditorKeyword* k = firstAt(editor.keywords(), t)) {
        // A keyword whose script line cannot be resolved shows "? ?" with no dialogue. It takes
        // the colour the speaker colours give for "?".
        const std::optional<DialogueKeyword> line = k->keyword(editor.appState());
        const QString speaker = line ? line->character : QStringLiteral("?");
        KeywordBox box;
        box.firstLine = (line ? line->displayNumber() : QStringLiteral("?")) + QLatin1Char(' ') + speaker;
        box.dialogue = line ? line->dialogue : QString();
        box.color = editor.speakerColors.color(speaker);
        out.keyword = box;
    }
    if (const EditorState::ZusatztitelBlock* z = firstAt(editor.zusatztitel(), t))
        out.title = z->label;
    return out;
}

MiniTimelineVideoArea::MiniTimelineVideoArea(EditorState& editor, QWidget* parent) : QWidget(parent), m_editor(&editor)
{
    setAccessibleName(QStringLiteral("Video"));
    // Safe to declare opaque because paintArea fills the whole area before anything else.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Parented to the widget, so the sink is destroyed with it.
    m_sink = new QVideoSink(this);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &MiniTimelineVideoArea::frameArrived);
    // A player change reattaches the sink. The listed fields change what the boxes or stripes
    // show, so they only repaint, and every other field is ignored.
    connect(&editor, &EditorState::changed, this, [this](EditorState::Field field) {
        using F = EditorState::Field;
        switch (field) {
        case F::videoPlayer:
            playerChanged();
            break;
        case F::skimmerSeconds:
        case F::captions:
        case F::keywords:
        case F::zusatztitel:
        case F::currentClipIndex:
            update();
            break;
        default:
            break;
        }
    });
    // qOverload selects the no-argument update, since QWidget::update is overloaded.
    connect(editor.playhead(), &PlayheadState::secondsChanged, this, qOverload<>(&QWidget::update));
    // The app state may be absent. Completed groups decide whether the Done stripes show.
    if (AppState* state = editor.appState())
        connect(state, &AppState::changed, this, [this](AppState::Field field) {
            if (field == AppState::Field::completedClipGroups)
                update();
        });
    // Attaches whatever player the editor already holds at construction.
    playerChanged();
}

MiniTimelineVideoArea::~MiniTimelineVideoArea()
{
    // Only a player that is still alive and is a composition player holds this view's sink, so
    // only then is the sink taken off it before the widget and its child sink go.
    if (const std::shared_ptr<TimelinePlayer> player = m_attached.lock()) {
        if (auto* composition = dynamic_cast<CompositionTimelinePlayer*>(player.get()))
            composition->compositionPlayer()->setVideoSink(nullptr);
    }
}

bool MiniTimelineVideoArea::showsPlaceholder() const { return !m_editor || !m_editor->videoPlayer(); }

void MiniTimelineVideoArea::playerChanged()
{
    if (!m_editor)
        return;
    const std::shared_ptr<TimelinePlayer> player = m_editor->videoPlayer();
    // Runs only when the player really changed. Clearing the frame keeps the old player's picture
    // from showing for the new one. Players that are not composition players get no sink, so the
    // frame stays null.
    if (player != m_attached.lock()) {
        m_frame = QImage();
        m_attached = player;
        if (auto* composition = dynamic_cast<CompositionTimelinePlayer*>(player.get()))
            composition->compositionPlayer()->setVideoSink(m_sink);
    }
    update();
}

void MiniTimelineVideoArea::frameArrived(const QVideoFrame& frame)
{
    // Invalid frames are dropped, so the last good picture stays on screen.
    if (!frame.isValid())
        return;
    setFrame(frame.toImage());
}

void MiniTimelineVideoArea::setFrame(const QImage& frame)
{
    m_frame = frame;
    update();
}

void MiniTimelineVideoArea::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintArea(painter, QRectF(rect()));
}

void MiniTimelineVideoArea::paintArea(QPainter& p, const QRectF& area)
{
    // save/restore brackets all changes, including the early return, so a caller's painter comes
    // back unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.fillRect(area, TimelineStyle::rgb(0.067, 0.067, 0.075));
    if (!m_editor) {
        p.restore();
        return;
    }
    EditorState& editor = *m_editor;

    // The picture, or the placeholder.
    if (!showsPlaceholder()) {
        if (!m_frame.isNull()) {
            QSizeF size = m_frame.size();
            // Scales the frame to fit with aspect kept, then centres it. A 1920×1080 frame in a
            // 400×300 area becomes 400×225, with 37.5 left above and below.
            size.scale(area.size(), Qt::KeepAspectRatio);
            const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                                size.height());
            p.drawImage(target, m_frame);
        }
    } else {
        // Without a paint device the ratio falls back to 1.0.
        const QImage film = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol, QStringLiteral("film"), 48,
                                                       TimelineStyle::grey(0.2), p.device() ? p.device()->devicePixelRatioF() : 1.0);
        const QFont font = TimelineStyle::systemFont(12);
        const QFontMetricsF fm(font);
        // The icon (48), an 8 gap and one text line are centred as one block. That is why the text
        // starts at top + 56.
        const double total = 48 + 8 + fm.height();
        const double top = area.center().y() - total / 2;
        if (!film.isNull())
            p.drawImage(QRectF(area.center().x() - 24, top, 48, 48), film);
        p.setFont(font);
        p.setPen(TimelineStyle::grey(0.3));
        p.drawText(QRectF(area.left(), top + 56, area.width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop,
                   placeholderText());
    }

    // The Done stripes, over the picture and below the boxes.
    if (EditGate::isCurrentGroupDone(editor)) {
        p.save();
        // paintStripes takes only a size, so the origin is moved to the area's corner first.
        p.translate(area.topLeft());
        DoneStripeOverlay::paintStripes(p, area.size());
        p.restore();
    }

    // The boxes, at the bottom, centred.
    const Overlay overlay = overlayAt(editor, viewedTime(editor));
    // Boxes get at most the area width minus 24, but never less than 40.
    const double maxWidth = std::max(40.0, area.width() - 24);
    // Each box's size is measured first and its drawing deferred until the row is laid out. The
    // lambdas hold the painter by reference, so they must run within this call.
    struct Box {
        QSizeF size;
        std::function<void(const QRectF&)> draw;
    };
    std::optional<Box> caption;
    if (overlay.caption) {
        QFont font = TimelineStyle::systemFont(20);
        const QFontMetricsF fm(font);
        // 32 is left for horizontal padding. The box is text + 32 wide and line height + 12 tall.
        const QString text = fm.elidedText(*overlay.caption, Qt::ElideRight, maxWidth - 32);
        const QSizeF size(fm.horizontalAdvance(text) + 32, fm.height() + 12);
        caption = Box {size, [&p, font, text](const QRectF& r) {
                           fillRounded(p, r, 8, TimelineStyle::black(0.7));
                           p.setFont(font);
                           p.setPen(TimelineStyle::white());
                           p.drawText(r, Qt::AlignCenter, text);
                       }};
    }
    QList<Box> row;
    if (overlay.keyword) {
        const KeywordBox box = *overlay.keyword;
        const QFont first = TimelineStyle::systemFont(14, QFont::Bold);
        const QFont second = TimelineStyle::systemFont(13);
        const QFontMetricsF f1(first);
        const QFontMetricsF f2(second);
        // The text width is capped at half the maximum width minus the 24 padding, so a keyword
        // box takes at most half a row. For an area 424 wide, maxWidth is 400, text is at most 176
        // and the box at most 200.
        const double textWidth = std::min(maxWidth / 2 - 24, std::max(f1.horizontalAdvance(box.firstLine),
                                                                       f2.horizontalAdvance(box.dialogue)));
        const QStringList lines = box.dialogue.isEmpty() ? QStringList() : wrapped(box.dialogue, second, textWidth, 2);
        double w = f1.horizontalAdvance(box.firstLine);
        for (const QString& l : lines)
            w = std::max(w, f2.horizontalAdvance(l));
        w = std::min(w, textWidth);
        // The height is the bold line, plus a 2 gap and one line per wrapped dialogue line when
        // there is dialogue. The added 24 and 8 match the 12/4 inset used when drawing.
        const double h = f1.height() + (lines.isEmpty() ? 0 : 2 + lines.size() * f2.height());
        row.append(Box {QSizeF(w + 24, h + 8), [&p, box, lines, first, second, f1, f2](const QRectF& r) {
                            fillRounded(p, r, 6, TimelineStyle::black(0.6));
                            const QRectF inner = r.adjusted(12, 4, -12, -4);
                            p.setFont(first);
                            p.setPen(box.color);
                            p.drawText(QRectF(inner.left(), inner.top(), inner.width(), f1.height()), Qt::AlignHCenter,
                                       f1.elidedText(box.firstLine, Qt::ElideRight, inner.width()));
                            p.setFont(second);
                            p.setPen(TimelineStyle::white(0.9));
                            double y = inner.top() + f1.height() + 2;
                            for (const QString& l : lines) {
                                p.drawText(QRectF(inner.left(), y, inner.width(), f2.height()), Qt::AlignHCenter, l);
                                y += f2.height();
                            }
                        }});
    }
    if (overlay.title) {
        const QFont font = TimelineStyle::systemFont(11, QFont::DemiBold);
        const QFontMetricsF fm(font);
        // The title likewise takes at most half of maxWidth, with 20 for its padding.
        const QString text = fm.elidedText(*overlay.title, Qt::ElideRight, maxWidth / 2 - 20);
        row.append(Box {QSizeF(fm.horizontalAdvance(text) + 20, fm.height() + 8), [&p, font, text](const QRectF& r) {
                            fillRounded(p, r, 6, TimelineStyle::black(0.6));
                            p.setFont(font);
                            p.setPen(TimelineStyle::cyan());
                            p.drawText(r, Qt::AlignCenter, text);
                        }});
    }
    double rowHeight = 0;
    double rowWidth = 0;
    // Row height is the tallest box. Row width sums the widths plus an 8 gap between neighbours:
    // boxes of 120 and 80 give 208, starting at centre - 104.
    for (const Box& b : row) {
        rowHeight = std::max(rowHeight, b.size.height());
        rowWidth += b.size.width();
    }
    if (row.size() > 1)
        rowWidth += 8 * (row.size() - 1);
    double bottom = area.bottom() - 12;
    if (!row.isEmpty()) {
        double x = area.center().x() - rowWidth / 2;
        for (const Box& b : row) {
            // Shorter boxes are centred vertically within the row height.
            b.draw(QRectF(x, bottom - rowHeight + (rowHeight - b.size.height()) / 2, b.size.width(), b.size.height()));
            x += b.size.width() + 8;
        }
        // The caption then sits 4 above the row, or 12 above the area's bottom when the row is
        // empty.
        bottom -= rowHeight + 4;
    }
    if (caption)
        caption->draw(QRectF(area.center().x() - caption->size.width() / 2, bottom - caption->size.height(),
                             caption->size.width(), caption->size.height()));
    p.restore();
}

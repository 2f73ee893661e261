/*
 * Wraps the timeline content in a scroll area that the editor model drives through its scroll-view
 * interface, and reports the user's scroll gestures back to it. Slider press and release, wheel
 * events and the quiet timer start and end a gesture. While a gesture lasts, the model's
 * userScrollSuspendUntil is the largest double; its end sets it to the model's uptime. The area
 * registers itself in the editor when built and withdraws when destroyed, if the editor still
 * exists.
 */
#include "views/timeline/TimelineScrollArea.h"

#include "editor/EditorState.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>
#include <limits>

TimelineScrollArea::TimelineScrollArea(EditorState& editor, QWidget* content, QWidget* parent)
    : QScrollArea(parent)
    , m_editor(editor)
    , m_editorAlive(&editor)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content keeps the size set through setContentSize and setDocumentWidth instead of
    // following the viewport.
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // A thin scroller in the area's spare 4 points, so the lanes keep their full height.
    horizontalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:horizontal { height: 4px; background: transparent; margin: 0; }"
        "QScrollBar::handle:horizontal { background: rgba(255, 255, 255, 70); border-radius: 2px; min-width: 24px; }"
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; height: 0; }"
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: transparent; }"));
    setWidget(content);
    content->setAutoFillBackground(false);

    m_wheelQuiet.setSingleShot(true);
    m_wheelQuiet.setInterval(wheelQuietMs);
    // Each wheel event restarts the timer, so it fires wheelQuietMs after the last one; a held
    // scroller keeps the gesture going.
    connect(&m_wheelQuiet, &QTimer::timeout, this, [this]() {
        if (!m_sliderHeld)
            liveScrollDidEnd();
    });
    // Every change of the scroller value, whether by the user or by scrollToOffset, reaches the
    // model.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this]() { m_editor.onScrollChanged(); });
    connect(horizontalScrollBar(), &QScrollBar::sliderPressed, this, [this]() {
        m_sliderHeld = true;
        liveScrollWillStart();
    });
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this]() {
        m_sliderHeld = false;
        liveScrollDidEnd();
    });
    m_editor.timelineScrollView = this;
}

TimelineScrollArea::~TimelineScrollArea()
{
    // Once the editor is destroyed, m_editor refers to nothing, so none of it is touched.
    if (!m_editorAlive)
        return;
    // A gesture cut short by the view going away ends with it: following resumes.
    if (m_liveScrolling)
        liveScrollDidEnd();
    // Only clears the registration if no other view has replaced this one.
    if (m_editor.timelineScrollView == this)
        m_editor.timelineScrollView = nullptr;
}

double TimelineScrollArea::documentWidth() const { return widget() ? widget()->width() : 0.0; }

void TimelineScrollArea::setDocumentWidth(double width)
{
    if (QWidget* w = widget())
        w->resize(int(std::lround(width)), w->height());
}

double TimelineScrollArea::frameWidth() const { return viewport()->width(); }

double TimelineScrollArea::scrollOffset() const { return horizontalScrollBar()->value(); }

void TimelineScrollArea::scrollToOffset(double offset) { horizontalScrollBar()->setValue(int(std::lround(offset))); }

void TimelineScrollArea::setContentSize(double width, double height)
{
    QWidget* w = widget();
    if (!w)
        return;
    // With the 0.5 tolerance, a target of 800.4 against a current width of 800 keeps the size,
    // while 800.6 resizes it to 801.
    if (std::fabs(w->width() - width) > 0.5 || std::fabs(w->height() - height) > 0.5)
        w->resize(int(std::lround(width)), int(std::lround(height)));
}

void TimelineScrollArea::liveScrollWillStart()
{
    m_liveScrolling = true;
    // Keeps the suspension open for as long as the gesture lasts.
    m_editor.userScrollSuspendUntil = std::numeric_limits<double>::max();
}

void TimelineScrollArea::liveScrollDidEnd()
{
    m_liveScrolling = false;
    // Stopping the timer keeps a pending timeout from ending the gesture a second time.
    m_wheelQuiet.stop();
    m_editor.userScrollSuspendUntil = m_editor.uptime();
}

void TimelineScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    emit viewportWidthChanged(viewport()->width());
}

bool TimelineScrollArea::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A wheel turn in either direction scrolls the timeline sideways.
        if (!m_liveScrolling)
            liveScrollWillStart();
        m_wheelQuiet.start();
        // A pixel delta is used as it is; an angle delta, in eighths of a degree, is divided by 8,
        // so one 120-unit notch scrolls 15 points.
        const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 8 : wheel->pixelDelta();
        // The larger axis wins, with x winning ties: (0, -15) gives -15, and the value then rises
        // by 15, scrolling right.
        const int dominant = std::abs(delta.x()) >= std::abs(delta.y()) ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dominant);
        event->accept();
        return true;
    }
    return QScrollArea::viewportEvent(event);
}

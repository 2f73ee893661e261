// The popup clamp in a zoomed timeline: the label picker over a 5000-point strip scrolled
// sideways, and inside that strip itself.
#include "selfchecks/offscreen/MiniTimelinePopupClampParts.h"

#include "core/ValueFormatter.h"
#include "editor/EditorState.h"
#include "selfchecks/offscreen/MiniTimelinePopupClampHarness.h"
#include "selfchecks/offscreen/PopupStripHost.h"
#include "views/timeline/MiniTimelineZusatztitelLabelPicker.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace MiniTimelinePopupClampHarness::Parts {

namespace {

// The scroll view's frame ends at x 1210 and y 760, so it reaches the window's right edge. The
// 5000-point document has the scroll frame's height, so only the horizontal scroller can move it.
// Each scenario re-lays out the window this many times and compares where the popup lands.
const QSize windowSize(1210, 800);
const QRect scrollFrame(200, 524, 1010, 236);
const QSize documentSize(5000, 236);
constexpr int passes = 10;

// The zoomed timeline's document when the popup lies above it: grey at white level 0.14.
class DocumentFill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints the whole widget in one opaque grey, so the scrolled document is a plain band behind
    // the overlaid strip.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(0.14f, 0.14f, 0.14f, 1.0f));
    }
};

// One zoomed case. popupInsideDocument chooses whether the strip is the scrolled document itself
// or sits above the scroll view. desiredCenter is then in the document's or the strip's
// coordinates.
struct ZoomedScene {
    QString name;           // "zoomed" or "inside-scrollview"
    QString header;
    bool popupInsideDocument = false;
    QPointF desiredCenter;  // in the strip
};

// Builds the content and scrolls the document 2000 points sideways. It then re-lays out and
// searches for the popup's frame on each pass, failing at once if any pass finds none, and finally
// checks that every frame matches the first and that the frame lies inside the window.
bool runZoomed(const ZoomedScene& scene, Retained& retained)
{
    say(QString());
    say(scene.header);
    std::unique_ptr<EditorState> editor = makeEditor(retained);
    editor->setZusatztitel(titleBlocks(30));
    editor->setShowZtLabelPicker(true);

    // The window's content: a scroll view with a horizontal scroller only.
    auto* content = new QWidget;
    content->setFixedSize(windowSize);
    auto* scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setGeometry(scrollFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(false);

    auto* strip = new PopupStripHost(documentSize.height());
    auto* picker = new MiniTimelineZusatztitelLabelPicker(*editor, strip->strip());
    QWidget* searched = nullptr;
    // Inside the document, the strip scrolls with the view, so the wanted centre moves 2000 points
    // left on screen. Otherwise the strip is a sibling laid over the scroll frame and keeps its
    // place.
    if (scene.popupInsideDocument) {
        strip->setFixedSize(documentSize);
        scroll->setWidget(strip);
        searched = strip;
    } else {
        auto* document = new DocumentFill;
        document->setFixedSize(documentSize);
        scroll->setWidget(document);
        // Above the scroll view, not scrolled with it.
        strip->setParent(content);
        strip->setGeometry(scrollFrame);
        searched = strip;
    }
    // The strip hands the wanted centre and its bounds to placePicker, which positions the picker.
    strip->setPopup(scene.desiredCenter, [picker](const QPointF& c, const QRectF& b) { placePicker(picker, c, b); });

    OffscreenWindow window(content, windowSize);
    OffscreenKit::settle(0.4);
    // A value of 2000 is within range, since the largest value is about 5000 − 1010 = 3990.
    scroll->horizontalScrollBar()->setValue(2000);
    layoutAndDisplay(window);
    OffscreenKit::settle(0.3);
    const QRectF windowBounds = contentBounds(window);

    QList<QRectF> frames;
    for (int pass = 0; pass < passes; ++pass) {
        layoutAndDisplay(window);
        OffscreenKit::settle(0.05);
        const std::optional<QRectF> found = findContentFrame(searched, MiniTimelineZusatztitelLabelPicker::pickerWidth, 1);
        if (!found) {
            say(QStringLiteral("[PopupClamp] ") + scene.name
                + QStringLiteral(" stability: FAIL — popup never rendered on pass ") + QString::number(pass));
            dumpTree(searched, scene.name, 0, 8);
            window.close();
            return false;
        }
        frames.append(*found);
    }

    QStringList printed;
    for (const QRectF& frame : frames)
        printed << QStringLiteral("(%1,%2)").arg(qint64(std::trunc(frame.x()))).arg(qint64(std::trunc(frame.y())));
    say(QStringLiteral("[PopupClamp] ") + scene.name + QStringLiteral(" stability: frames = ") + printed.join(QLatin1Char(' ')));

    const QRectF first = frames.first();
    double maxDeviation = 0;
    for (const QRectF& frame : frames)
        maxDeviation = std::max({maxDeviation, std::abs(frame.x() - first.x()), std::abs(frame.y() - first.y())});

    const QString where = QStringLiteral(" [frame=") + describe(first) + QStringLiteral(", window=")
        + describe(windowBounds) + QLatin1Char(']');
    // A half-point slack on each side allows for rounding of frame edges.
    const bool horizontallyInside = first.left() >= windowBounds.left() - 0.5 && first.right() <= windowBounds.right() + 0.5;
    bool ok = assertClose(maxDeviation, 0, 0.01, QStringLiteral("position identical across 10 re-layouts (no divergence)"));
    if (!scene.popupInsideDocument) {
        ok = assertThat(horizontallyInside, QStringLiteral("popup stays inside the window horizontally") + where) && ok;
        ok = assertThat(first.top() >= windowBounds.top() - 0.5, QStringLiteral("popup's top stays inside the window") + where)
            && ok;
    } else {
        // Where the picker's left edge would lie without the clamp, in the window: its wanted
        // centre less half its width, less the scroll offset, plus the scroll view's x.
        const double unclampedLeft = scene.desiredCenter.x() - MiniTimelineZusatztitelLabelPicker::pickerWidth / 2.0
            - 2000 + scrollFrame.x();
        // This first proves that the wanted spot really lies beyond the window's right edge, so
        // the clamp check that follows tests a real pull-back.
        ok = assertThat(windowBounds.right() < unclampedLeft,
                        QStringLiteral("unclamped position really is off window [") + ValueFormatter::format(unclampedLeft)
                            + QStringLiteral(" vs ") + ValueFormatter::format(windowBounds.right())
                            + QStringLiteral("] — valid repro"))
            && ok;
        ok = assertThat(horizontallyInside, QStringLiteral("popup pulled back inside the window") + where) && ok;
    }
    window.close();
    return ok;
}

}

bool zoomedContainerStability(Retained& retained)
{
    // The wanted centre (500, 49) is in the unscrolled overlay strip, so the scroll offset does
    // not move it.
    return runZoomed({QStringLiteral("zoomed"),
                      QStringLiteral("--- zoomed timeline (container 5000pt wide, in an NSScrollView) ---"), false,
                      QPointF(500, 49)},
                     retained);
}

bool zoomedInsideScrollViewStability(Retained& retained)
{
    // The wanted centre at x 4900 lies near the end of the 5000-point document, far past the right
    // edge after the 2000-point scroll.
    return runZoomed({QStringLiteral("inside-scrollview"),
                      QStringLiteral("--- zoomed timeline, popup INSIDE the 5000pt document view, clamp ACTIVE ---"), true,
                      QPointF(4900, 49)},
                     retained);
}

}

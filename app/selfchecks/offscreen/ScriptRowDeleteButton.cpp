// The script row's ✕ delete button: a slot of its own at the front of the row, and under the
// pointer visible and centred on the digits of the number badge. Hover reaches a window outside
// every screen only as delivered events; when the ✕ still does not show, the alignment is
// measured on a probe that lays out the same icon beside a badge, and the placement check counts
// as not run.
#include "selfchecks/offscreen/ScriptRowVisualParts.h"

#include "CorvelColor.h"
#include "CorvelIcon.h"
#include "scripteditor/ScriptDocumentStore.h"
#include "views/scripteditor/TwoFieldRowView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

namespace ScriptRowVisualHarness::Parts {

namespace {

using RowPixelScans::Sample;
using RowPixelScans::Span;

// A window of one row: the store gets a single keyword.
constexpr int rowWidth = 520;
constexpr int rowWindowHeight = 44;
// Waits passed to OffscreenKit::settle: the longer one after hosting, the shorter one after the
// hover injection.
constexpr double hostSettle = 0.6;
constexpr double hoverSettle = 0.4;
// The hover point is 400 points in, at half the view's height.
constexpr double hoverX = 400;
// A hovered run counts as the badge when it starts no more than half a point left of where the
// badge started at rest.
constexpr double badgeTolerance = 0.5;
// A ✕ less than 8 points tall counts as not visible.
constexpr double smallestVisibleHeight = 8;
// Digits are told from the capsule by a channel average of at least 170.
constexpr int digitLuminance = 170;
// The ✕, or the probe's icon, must be centred within 1.5 points of the digits' vertical middle.
constexpr double largestOffset = 1.5;
// Used only in the report: badgeStart minus this inset is logged as the room reserved ahead of the
// badge.
constexpr double contentInset = 10;
constexpr int probeWidth = 140;
constexpr int probeHeight = 40;
constexpr int iconSide = 16;

QString yesNo(bool value) { return value ? QStringLiteral("YES") : QStringLiteral("NO"); }

// ---- Hover injection ------------------------------------------------------------------------------

// The widgets that follow the pointer: those with the hover attribute or mouse tracking. Their
// "options" are those attributes.
QList<unsigned> trackingOptions(const QWidget* widget)
{
    // The attribute enum values are returned as plain numbers, and their count is what the log
    // calls trackingAreas.
    QList<unsigned> options;
    if (widget->testAttribute(Qt::WA_Hover))
        options << unsigned(Qt::WA_Hover);
    if (widget->hasMouseTracking())
        options << unsigned(Qt::WA_MouseTracking);
    return options;
}

void deliver(QWidget* widget, const QPointF& windowPoint)
{
    // The window point is mapped into the widget and to global coordinates. The enter event gives
    // (-1, -1) as its previous position, and the move event repeats the new position as its old
    // one.
    const QPointF local = widget->mapFrom(widget->window(), windowPoint);
    const QPointF global = widget->mapToGlobal(local);
    QHoverEvent entered(QEvent::HoverEnter, local, global, QPointF(-1, -1));
    QCoreApplication::sendEvent(widget, &entered);
    QHoverEvent moved(QEvent::HoverMove, local, global, local);
    QCoreApplication::sendEvent(widget, &moved);
}

void walk(QWidget* widget, const QPointF& windowPoint, int depth)
{
    // Polishing first lets attributes that a style sets on polish, such as WA_Hover, take effect
    // before they are tested.
    widget->ensurePolished();
    const QList<unsigned> options = trackingOptions(widget);
    if (!options.isEmpty()) {
        QStringList printed;
        for (unsigned option : options)
            printed << QString::number(option);
        // Each tracking widget is logged, indented two spaces per depth, with its class name
        // stripped of namespaces and with its attribute values.
        say(tag() + QStringLiteral("   ") + QString(depth * 2, QLatin1Char(' '))
            + QString::fromLatin1(widget->metaObject()->className()).split(QStringLiteral("::")).last()
            + QStringLiteral(" trackingAreas=")
            + QString::number(options.size()) + QStringLiteral(" opts=[") + printed.join(QStringLiteral(", "))
            + QLatin1Char(']'));
        deliver(widget, windowPoint);
    }
    // Only direct children are taken at each level and the recursion reaches the rest, so each
    // widget is visited once.
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        walk(child, windowPoint, depth + 1);
}

// Hover at a point of the view: entered and moved events to every widget that follows the
// pointer, then a pointer move through the window's and the application's dispatch.
void forceHover(QWidget* view, const QPointF& point)
{
    QWidget* top = view->window();
    const QPointF windowPoint = view->mapTo(top, point);
    say(tag() + QStringLiteral(" hover injection: scanning view tree"));
    walk(view, windowPoint, 0);
    // After the per-widget events, a buttonless mouse move goes to the window's QWindow handle and
    // then to the top widget. Mouse tracking on the top widget lets such a move be handled without
    // a pressed button.
    top->setMouseTracking(true);
    top->raise();
    top->activateWindow();
    const QPointF global = top->mapToGlobal(windowPoint);
    // A window without a native handle gets only the widget-level move.
    if (QWindow* handle = top->windowHandle()) {
        QMouseEvent move(QEvent::MouseMove, windowPoint, windowPoint, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
    }
    QMouseEvent move(QEvent::MouseMove, windowPoint, windowPoint, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(top, &move);
}

// ---- The guide probe ----------------------------------------------------------------------------

// The row's icon and badge alone: the ✕ icon standing on its baseline guide beside a badge
// "001", the row's insets and spacing, on the window background.
class GuideProbe : public QWidget {
public:
    // Margins of 10 points at the sides and 6 above and below, with 10 between items, as the row
    // lays out its icon and badge.
    explicit GuideProbe(ScriptDocumentStore& store, const QUuid& id, QWidget* parent = nullptr) : QWidget(parent)
    {
        setFixedWidth(probeWidth);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Window);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(10);

        auto* icon = new QLabel(this);
        icon->setFixedSize(iconSide, iconSide);
        icon->setAlignment(Qt::AlignCenter);
        // The symbol is rendered at 13 and centred in the 16 × 16 label.
        const QImage image = corvel::CorvelIcon::render(corvel::CorvelIcon::SourceKind::sfSymbol,
                                                        QStringLiteral("xmark.circle.fill"), 13,
                                                        corvel::Color::corvelTextSecondary());
        icon->setPixmap(QPixmap::fromImage(image));

        auto* badge = new NumberBadge(store, id, this);
        badge->setText(QStringLiteral("001"));

        const double iconBaseline = TwoFieldRowView::iconBaseline(iconSide);
        // The badge's baseline lies half its cap height below its centre, where centred caps
        // stand.
        const double badgeBaseline = (badge->sizeHint().height() + NumberBadge::badgeCapHeight()) / 2.0;
        // The lower of the two baselines becomes the shared one, and each item is pushed down by
        // the rounded difference. Example: icon baseline 12 and badge baseline 14.5 give 14.5; the
        // icon gets a top margin of lround(2.5) = 3 and the badge 0.
        const double baseline = std::max(iconBaseline, badgeBaseline);
        const auto place = [&](QWidget* w, double ownBaseline) {
            auto* column = new QVBoxLayout;
            column->setContentsMargins(0, std::max(0, int(std::lround(baseline - ownBaseline))), 0, 0);
            column->setSpacing(0);
            column->addWidget(w);
            // The stretch keeps each item at its top margin instead of spreading it over the
            // column's height.
            column->addStretch();
            row->addLayout(column);
        };
        place(icon, iconBaseline);
        place(badge, badgeBaseline);
        row->addStretch(1);
    }
};

bool measureGuideProbe(const QString& outputDir, ScriptDocumentStore& store, const QUuid& id)
{
    // The window size matches the probe's fixed width and gives it 40 points of height.
    OffscreenWindow window(new GuideProbe(store, id), QSize(probeWidth, probeHeight));
    OffscreenKit::settle(hostSettle);
    const std::optional<Bitmap> picture = kit().bitmap(window.hostingView());
    if (!picture) {
        say(tag() + QStringLiteral(" FAIL: no bitmap for the guide probe"));
        window.close();
        return false;
    }
    writePicture(*picture, outputDir + QStringLiteral("/32_guide_probe.png"));
    const Sample backdrop = backdropOf(*picture);
    const QList<Span> runs = RowPixelScans::contentColumnRuns(*picture, backdrop);
    say(tag() + QStringLiteral(" guide-probe column runs (pt): ") + RowPixelScans::describe(runs));
    std::optional<Span> icon, capsule, digits;
    // The first two column runs are taken as icon, then badge. Capsule and digits share the badge
    // run and differ only by the luminance minimum. Fewer than two runs fail below.
    if (runs.size() >= 2) {
        icon = RowPixelScans::verticalExtent(*picture, runs[0], backdrop, std::nullopt);
        capsule = RowPixelScans::verticalExtent(*picture, runs[1], backdrop, std::nullopt);
        digits = RowPixelScans::verticalExtent(*picture, runs[1], backdrop, digitLuminance);
    }
    if (!icon || !capsule || !digits) {
        say(tag() + QStringLiteral(" FAIL: guide probe did not render an icon and a badge"));
        window.close();
        return false;
    }
    say(tag()
        + QString::asprintf(" probe: icon x=[%.1f…%.1f] y=[%.1f…%.1f] mid=%.2f | badge x=[%.1f…%.1f] capsuleMid=%.2f digitsMid=%.2f",
                            runs[0].lower, runs[0].upper, icon->lower, icon->upper, icon->middle(), runs[1].lower,
                            runs[1].upper, capsule->middle(), digits->middle()));
    // Only the digits offset decides the result; the capsule offset is printed for comparison.
    // Example: icon middle 20.0 and digits middle 21.2 give 1.2, within 1.5.
    const double dDigits = std::abs(icon->middle() - digits->middle());
    const double dCapsule = std::abs(icon->middle() - capsule->middle());
    const bool ok = dDigits <= largestOffset;
    say(tag() + QString::asprintf(" probe: icon-vs-digits=%.2fpt icon-vs-capsule=%.2fpt -> %s", dDigits, dCapsule,
                                  ok ? "OK" : "FAIL"));
    window.close();
    return ok;
}

}

bool measureDeleteButtonPlacement(const QString& outputDir)
{
    ScriptDocumentStore store;
    // Only the first keyword is stored, in scene 12, so the window holds a single row.
    store.setKeywords({makeKeywords().first()});
    store.setSelectedScenes(store.scenes());
    store.setActiveScene(QStringLiteral("12"));

    RowList* list = rowList(store, rowWidth);
    OffscreenWindow window(list, QSize(rowWidth, rowWindowHeight));
    OffscreenKit::settle(hostSettle);

    const std::optional<Bitmap> resting = kit().bitmap(window.hostingView());
    if (!resting) {
        say(tag() + QStringLiteral(" FAIL: no bitmap for the resting row"));
        window.close();
        return false;
    }
    writePicture(*resting, outputDir + QStringLiteral("/31a_row_resting.png"));
    const QList<Span> restingRuns = RowPixelScans::contentColumnRuns(*resting, backdropOf(*resting));
    say(tag() + QStringLiteral(" resting column runs (pt): ") + RowPixelScans::describe(restingRuns));
    if (restingRuns.isEmpty()) {
        say(tag() + QStringLiteral(" FAIL: nothing drawn in the resting row"));
        window.close();
        return false;
    }
    // At rest the ✕ is not drawn, so the first thing drawn is the badge.
    const double badgeStart = restingRuns.first().lower;

    // The hover is injected by events only, then the row is given time to redraw before the second
    // capture.
    forceHover(window.hostingView(), QPointF(hoverX, window.hostingView()->height() / 2.0));
    OffscreenKit::settle(hoverSettle);
    const std::optional<Bitmap> hovered = kit().bitmap(window.hostingView());
    if (!hovered) {
        say(tag() + QStringLiteral(" FAIL: no bitmap for the hovered row"));
        window.close();
        return false;
    }
    writePicture(*hovered, outputDir + QStringLiteral("/31b_row_hovered_delete_button.png"));
    const Sample backdrop = backdropOf(*hovered);
    const QList<Span> runs = RowPixelScans::contentColumnRuns(*hovered, backdrop);
    say(tag() + QStringLiteral(" hovered column runs (pt): ") + RowPixelScans::describe(runs));

    std::optional<Span> badgeRun;
    // The ✕ counts as shown only when the first hovered run now ends before the resting badge
    // start. The badge is then the first run starting at most 0.5 points before that start.
    // Example: resting start 36.0, hovered runs 10.0…24.5 and 36.0…70.0 give ✕ 10.0…24.5 and badge
    // 36.0…70.0.
    if (!runs.isEmpty() && runs.first().upper < badgeStart) {
        for (const Span& run : runs) {
            if (run.lower >= badgeStart - badgeTolerance) {
                badgeRun = run;
                break;
            }
        }
    }

    if (!badgeRun) {
        say(tag() + QStringLiteral(" hover could not be injected offscreen — the ✕ stayed invisible."));
        say(tag() + QStringLiteral(" Falling back to the guide probe; the row's own resting render still proves the SLOT is at the front:"));
        say(tag() + QString::asprintf("   row content starts at %.1fpt, badge starts at %.1fpt -> %.1fpt reserved ahead of the badge",
                                      contentInset, badgeStart, badgeStart - contentInset));
        // The probe's verdict only reaches the log; this branch returns false either way.
        measureGuideProbe(outputDir, store, store.keywords().first().id);
        // The probe measures the icon's guide, not the row's button: the placement itself was
        // never seen, so it cannot pass.
        say(tag() + QStringLiteral(" NOT RUN — ✕ placement: hover did not show the delete button"));
        window.close();
        return false;
    }

    // The first hovered run is the ✕, already known to end before the resting badge start.
    const Span xRun = runs.first();
    const std::optional<Span> xExtent = RowPixelScans::verticalExtent(*hovered, xRun, backdrop, std::nullopt);
    const std::optional<Span> capsule = RowPixelScans::verticalExtent(*hovered, *badgeRun, backdrop, std::nullopt);
    const std::optional<Span> digits = RowPixelScans::verticalExtent(*hovered, *badgeRun, backdrop, digitLuminance);
    if (!xExtent || !capsule || !digits) {
        say(tag() + QStringLiteral(" FAIL: could not measure the ✕ / badge vertical extents"));
        window.close();
        return false;
    }
    say(tag()
        + QString::asprintf(" ✕ x=[%.1f…%.1f] y=[%.1f…%.1f] mid=%.2f | badge x=[%.1f…%.1f] capsuleMid=%.2f digitsMid=%.2f",
                            xRun.lower, xRun.upper, xExtent->lower, xExtent->upper, xExtent->middle(), badgeRun->lower,
                            badgeRun->upper, capsule->middle(), digits->middle()));
    // The check needs three things: the ✕ is at least 8 points tall, it ends at or before the
    // badge's start, and its middle is within 1.5 points of the digits' middle. The capsule offset
    // is only reported.
    const bool visible = xExtent->length() >= smallestVisibleHeight;
    const bool leftOfBadge = xRun.upper <= badgeRun->lower;
    const double dDigits = std::abs(xExtent->middle() - digits->middle());
    const double dCapsule = std::abs(xExtent->middle() - capsule->middle());
    const bool ok = visible && leftOfBadge && dDigits <= largestOffset;
    say(tag()
        + QString::asprintf(" visible=%s leftOfBadge=%s ✕-vs-digits=%.2fpt ✕-vs-capsule=%.2fpt -> %s",
                            qPrintable(yesNo(visible)), qPrintable(yesNo(leftOfBadge)), dDigits, dCapsule,
                            ok ? "OK" : "FAIL"));
    window.close();
    return ok;
}

}

/*
 * Checks that mini-timeline popups stay inside their window. It first tests the pure clampedFrame
 * placement on fixed numbers, then renders five popups in an 800 × 500 offscreen window, each
 * asked to centre on a point that would clip it. Each popup is found by searching the widget tree
 * for the first visible widget of the popup's declared width, and its frame in window coordinates
 * is compared with the window's rect. All checks report through one shared OffscreenKit. run()
 * combines every result and keeps the application states alive in Retained until it returns.
 */
#include "selfchecks/offscreen/MiniTimelinePopupClampHarness.h"

#include "selfchecks/offscreen/MiniTimelinePopupClampParts.h"

#include "core/Log.h"
#include "core/ValueFormatter.h"
#include "editor/EditorState.h"
#include "model/AppState.h"
#include "selfchecks/PrivateHome.h"
#include "selfchecks/offscreen/ScopedAppAppearance.h"
#include "selfchecks/offscreen/PopupStripHost.h"
#include "views/palette/MiniTimelineKeywordChangeOverlay.h"
#include "views/palette/MiniTimelineKeywordPopup.h"
#include "views/palette/MiniTimelineKeywordReplacePicker.h"
#include "views/palette/MiniTimelinePopupPositioning.h"
#include "views/palette/MiniTimelineTitleQuickAddOverlay.h"
#include "views/timeline/MiniTimelineEditor.h"
#include "views/timeline/MiniTimelineZusatztitelLabelPicker.h"

#include <QApplication>
#include <QLayout>
#include <cmath>

namespace MiniTimelinePopupClampHarness {

QString describe(const QRectF& rect)
{
    // The four numbers come in the order x, y, width, height, each formatted by ValueFormatter.
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(ValueFormatter::format(rect.x()), ValueFormatter::format(rect.y()), ValueFormatter::format(rect.width()),
             ValueFormatter::format(rect.height()));
}

namespace {

// The class name without its namespace.
QString typeName(const QWidget* view)
{
    const QString full = QString::fromLatin1(view->metaObject()->className());
    // For example "Ns::Picker" gives "Picker": the cut starts two characters after the last "::".
    return full.mid(full.lastIndexOf(QLatin1String("::")) + (full.contains(QLatin1String("::")) ? 2 : 0));
}

QRectF frameInWindow(const QWidget* view)
{
    const QWidget* top = view->window();
    // A widget with no parent, or with no window, gives its geometry as it stands; otherwise its
    // origin is mapped into the top-level window.
    if (!view->parentWidget() || !top)
        return QRectF(view->geometry());
    return QRectF(QPointF(view->mapTo(top, QPoint(0, 0))), QSizeF(view->size()));
}

QWidget* firstMatch(QWidget* parent, double expectedWidth, double tolerance)
{
    // The search goes depth first over direct children in order and skips separate windows and
    // hidden widgets. A parent is tested before its children, and the first match wins.
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child->isHidden())
            continue;
        // Requiring a height over 40 passes over short widgets that happen to have the popup's
        // width.
        if (std::abs(child->width() - expectedWidth) < tolerance && child->height() > 40)
            return child;
        if (QWidget* below = firstMatch(child, expectedWidth, tolerance))
            return below;
    }
    return nullptr;
}

}

std::optional<QRectF> findContentFrame(QWidget* view, double expectedWidth, double tolerance)
{
    if (!view || !view->window())
        return std::nullopt;
    // Only descendants of the view are tested, never the view itself.
    QWidget* match = firstMatch(view, expectedWidth, tolerance);
    if (!match || !match->parentWidget())
        return std::nullopt;
    return frameInWindow(match);
}

// ---- Shared parts of the scenarios ---------------------------------------------------------------

namespace Parts {

OffscreenKit& kit()
{
    // One kit is built on first use and shared by every scenario; it speaks with tag() and is
    // silent about snapshots.
    static OffscreenKit clampKit(OffscreenKit::Voice {tag(), tag() + QLatin1Char(' '), tag(),
                                                      OffscreenKit::SnapshotWording::silent, false, false});
    return clampKit;
}

void say(const QString& line) { printStdout(line); }

void layoutAndDisplay(const OffscreenWindow& window)
{
    // The layout is activated and the window repainted, then the zero settle handles pending
    // events so geometry is current before frames are read.
    if (QWidget* top = window.window()) {
        if (QLayout* layout = window.hostingView()->layout())
            layout->activate();
        top->update();
    }
    OffscreenKit::settle(0);
}

QRectF contentBounds(const OffscreenWindow& window)
{
    // This is the top-level window's own rect, with its origin at 0,0, which is the same frame of
    // reference frameInWindow uses. Without a window it is an empty rect.
    return window.window() ? QRectF(window.window()->rect()) : QRectF();
}

bool assertThat(bool condition, const QString& label) { return kit().check(label, condition); }

bool assertEqual(const QRectF& actual, const QRectF& expected, const QString& label)
{
    // This is exact equality with no tolerance; the label carries both rects for the log.
    return assertThat(actual == expected,
                      label + QStringLiteral(" [expected ") + describe(expected) + QStringLiteral(", got ")
                          + describe(actual) + QLatin1Char(']'));
}

bool assertClose(double actual, double expected, double tolerance, const QString& label)
{
    // The difference must be strictly below the tolerance.
    return assertThat(std::abs(actual - expected) < tolerance,
                      label + QStringLiteral(" [expected ") + ValueFormatter::format(expected)
                          + QStringLiteral(", got ") + ValueFormatter::format(actual) + QLatin1Char(']'));
}

void dumpTree(QWidget* view, const QString& name, int depth, int maxDepth)
{
    // Output is indented two spaces per level and stops past maxDepth. Hidden children are printed
    // too, unlike in the search.
    if (!view || depth > maxDepth)
        return;
    const QRectF frame(view->geometry());
    say(QStringLiteral("[PopupClamp] DEBUG ") + name + QStringLiteral(" tree ") + QString(depth * 2, QLatin1Char(' '))
        + typeName(view) + QStringLiteral(" frame=") + describe(frame)
        // Widget coordinates always run from the top-left corner.
        + QStringLiteral(" flipped=true inWindow=") + describe(frameInWindow(view)));
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        dumpTree(child, name, depth + 1, maxDepth);
}

std::unique_ptr<EditorState> makeEditor(Retained& retained)
{
    // The AppState goes into retained so it outlives the editor, which holds it only by pointer.
    retained.push_back(std::make_unique<AppState>());
    auto editor = std::make_unique<EditorState>();
    editor->setAppState(retained.back().get());
    editor->setVideoFrameRate(TimecodeFrameRate::fps24());
    SyncClipData clip;
    clip.clipName = QStringLiteral("A001C001_TEST");
    clip.clipOffset = 0;
    // One clip of 480 frames, which is 20 seconds at 24 fps, loaded as clip 0.
    clip.clipDuration = 480;
    clip.clipStart = 0;
    clip.clipStartTime = ExactTime(0);
    clip.clipDurationTime = ExactTime(480, 24);
    clip.clipOffsetTime = ExactTime(0);
    editor->setClips({clip});
    editor->setClipNames({clip.clipName});
    editor->loadClip(0);
    return editor;
}

QList<EditorState::ZusatztitelBlock> titleBlocks(int count)
{
    QList<EditorState::ZusatztitelBlock> blocks;
    for (int i = 1; i <= count; ++i)
        blocks.append(EditorState::ZusatztitelBlock(QString::asprintf("%03dV Take", i), i, i + 1));
    return blocks;
}

QList<DialogueKeyword> makeKeywords(int count)
{
    QList<DialogueKeyword> lines;
    for (int n = 1; n <= count; ++n) {
        DialogueKeyword line;
        line.number = n;
        line.suffix = QString();
        // n % 4 cycles the names CHAR1, CHAR2, CHAR3, CHAR0. Every line is in scene 1 and
        // selected.
        line.character = QStringLiteral("CHAR%1").arg(n % 4);
        line.dialogue = QStringLiteral("Line %1 of dialogue.").arg(n);
        line.sceneNumber = QStringLiteral("1");
        line.isSelected = true;
        line.isManuallyAdded = false;
        lines.append(line);
    }
    return lines;
}

void placePicker(MiniTimelineZusatztitelLabelPicker* picker, const QPointF& desiredCenter, const QRectF& bounds)
{
    picker->place(desiredCenter, bounds);
}

}

// ---- Pure placement ------------------------------------------------------------------------------

namespace {

using namespace Parts;
using MiniTimelinePopupPositioning::clampedFrame;

QRectF centred(const QPointF& center, const QSizeF& size)
{
    // For example, centre (400, 49) with size 300 × 300 gives (250, -101, 300, 300), the clipped
    // top checked below.
    return QRectF(center.x() - size.width() / 2, center.y() - size.height() / 2, size.width(), size.height());
}

// "QXR_CLAMP_DEBUG" present, whatever its value: passing popups print their tree too.
bool treeDumpRequested()
{
    // The variable is read once per process.
    static const bool requested = qEnvironmentVariableIsSet("QXR_CLAMP_DEBUG");
    return requested;
}

bool pureClampMath()
{
    say(QString());
    say(QStringLiteral("--- pure clampedFrame(desiredCenter:size:bounds:margin:) ---"));
    const double margin = 8;
    const QRectF window(0, 0, 800, 600);
    bool ok = true;

    // Centre (250, 200) with size 300 × 200 gives (100, 100, 300, 200), which lies fully inside
    // 0..800 × 0..600 and so stays unchanged.
    const QRectF fits = clampedFrame(QPointF(250, 200), QSizeF(300, 200), window, margin);
    ok = assertEqual(fits, QRectF(100, 100, 300, 200), QStringLiteral("fully inside bounds -> desired position kept verbatim"))
        && ok;

    const QPointF issue467(400, 49);
    const QSizeF tall(300, 300);
    const QRectF unclamped = centred(issue467, tall);
    const QRectF clamped = clampedFrame(issue467, tall, window, margin);
    say(QStringLiteral("[PopupClamp] #467 shape: unclamped=") + describe(unclamped) + QStringLiteral(" -> clamped=")
        + describe(clamped));
    ok = assertClose(unclamped.top(), -101, 0.5, QStringLiteral("the scenario really does clip the top")) && ok;
    // Only the top moves, to the 8-point margin. The left stays at 250 because 250..550 already
    // lies inside 8..792.
    ok = assertClose(clamped.top(), 8, 0.5, QStringLiteral("clamped popup's top sits exactly at the margin")) && ok;
    ok = assertClose(clamped.left(), 250, 0.5, QStringLiteral("no horizontal correction when none is needed")) && ok;

    // Centre 850 with width 300 spans 700..1000; the right edge is pulled to 800 − 8 = 792.
    const QRectF right = clampedFrame(QPointF(850, 300), QSizeF(300, 100), window, margin);
    ok = assertClose(right.right(), 792, 0.5, QStringLiteral("right-clipping popup: maxX pulled to bounds.maxX - margin"))
        && ok;

    // Centre 50 with width 200 spans −50..150; the left edge is pulled to 0 + 8.
    const QRectF left = clampedFrame(QPointF(50, 300), QSizeF(200, 100), window, margin);
    ok = assertClose(left.left(), 8, 0.5, QStringLiteral("left-clipping popup: minX pulled to bounds.minX + margin")) && ok;

    // A height of 300 in 100-high bounds: the top is pinned to 8, so the bottom at 308 stays
    // beyond 100.
    const QRectF oversized = clampedFrame(QPointF(100, 50), QSizeF(50, 300), QRectF(0, 0, 200, 100), margin);
    ok = assertClose(oversized.top(), 8, 0.5, QStringLiteral("oversized popup: top pinned to the margin")) && ok;
    ok = assertThat(oversized.bottom() > 100, QStringLiteral("oversized popup: bottom overflow untouched (by design)")) && ok;

    const QPointF somewhere(123, 45);
    const QRectF zeroSize = clampedFrame(somewhere, QSizeF(0, 0), window, margin);
    ok = assertThat(zeroSize.center() == somewhere, QStringLiteral("zero-size popup -> desired position untouched")) && ok;

    // Zero-sized bounds leave the centre at its desired point.
    const QRectF noBounds = clampedFrame(QPointF(100, 100), QSizeF(10, 10), QRectF(0, 0, 0, 0), margin);
    ok = assertThat(noBounds.center().x() == 100 && noBounds.center().y() == 100,
                    QStringLiteral("empty bounds -> desired position untouched"))
        && ok;
    return ok;
}

// ---- Rendered popups -----------------------------------------------------------------------------

bool renderAndCheck(const QString& name, PopupStripHost* view, const QSize& windowSize, double expectedWidth,
                    const QPointF& desiredCenter)
{
    OffscreenWindow window(view, windowSize);
    QWidget* hosting = window.hostingView();
    // Settling, laying out and settling again give the strip host time to place its popup before
    // the search.
    OffscreenKit::settle(0.4);
    layoutAndDisplay(window);
    OffscreenKit::settle(0.1);

    bool result = false;
    // The rendered popup's width must be within one point of the declared width.
    const std::optional<QRectF> rendered = findContentFrame(hosting, expectedWidth, 1);
    if (!rendered) {
        say(QStringLiteral("[PopupClamp] ") + name + QStringLiteral(": FAIL — popup never rendered (no view of width ~")
            + ValueFormatter::format(expectedWidth) + QLatin1Char(')'));
        dumpTree(hosting, name, 0, 8);
    } else {
        const QRectF windowBounds = contentBounds(window);
        const QRectF unclamped = centred(desiredCenter, rendered->size());
        say(QStringLiteral("[PopupClamp] ") + name + QStringLiteral(": unclamped=") + describe(unclamped)
            + QStringLiteral(" -> RENDERED=") + describe(*rendered) + QStringLiteral(" (window ") + describe(windowBounds)
            + QLatin1Char(')'));
        // This precondition checks that the desired centre, with the rendered size, really crosses
        // at least one window edge; otherwise the case would show nothing about clamping.
        bool ok = assertThat(unclamped.top() < windowBounds.top() || unclamped.left() < windowBounds.left()
                                 || unclamped.bottom() > windowBounds.bottom() || unclamped.right() > windowBounds.right(),
                             name + QStringLiteral(": the unclamped preferred position really does clip — valid repro"));
        // The top-left corner is always checked, with half a point of slack.
        ok = assertThat(rendered->top() >= windowBounds.top() - 0.5 && rendered->left() >= windowBounds.left() - 0.5,
                        name + QStringLiteral(": rendered popup's top-left is on screen"))
            && ok;
        // The bottom is checked only when the window is taller than the popup plus 16, two 8-point
        // margins; an oversized popup may overflow downward, as pureClampMath expects.
        if (windowBounds.height() >= rendered->height() + 16) {
            ok = assertThat(rendered->bottom() <= windowBounds.bottom() + 0.5,
                            name + QStringLiteral(": rendered popup's bottom is on screen"))
                && ok;
        }
        if (windowBounds.width() >= rendered->width() + 16) {
            ok = assertThat(rendered->right() <= windowBounds.right() + 0.5,
                            name + QStringLiteral(": rendered popup's right edge is on screen"))
                && ok;
        }
        // The tree is printed on a failure, or always when QXR_CLAMP_DEBUG is set.
        if (!ok || treeDumpRequested())
            dumpTree(hosting, name, 0, 8);
        result = ok;
    }
    // The window closes on both paths before the result is returned.
    window.close();
    return result;
}

// Every rendered case uses this window size and a strip 236 points high.
const QSize popupWindow(800, 500);
constexpr int stripHeight = 236;

bool zusatztitelPickerRepro(Retained& retained)
{
    say(QString());
    say(QStringLiteral("--- MiniTimelineZusatztitelLabelPicker (#467/#525) ---"));
    std::unique_ptr<EditorState> editor = makeEditor(retained);
    editor->setZusatztitel(titleBlocks(30));
    editor->setShowZtLabelPicker(true);
    editor->setPendingZtStart(1);
    editor->setPendingZtEnd(2);
    auto* strip = new PopupStripHost(stripHeight);
    auto* picker = new MiniTimelineZusatztitelLabelPicker(*editor, strip->strip());
    // This is the same centre as the tall case in pureClampMath.
    const QPointF desired(400, 49);
    // The host's placement callback passes its centre and bounds straight to the picker's place.
    strip->setPopup(desired, [picker](const QPointF& c, const QRectF& b) { placePicker(picker, c, b); });
    return renderAndCheck(QStringLiteral("Zusatztitel picker"), strip, popupWindow,
                          MiniTimelineZusatztitelLabelPicker::pickerWidth, desired);
}

bool titleQuickAddRepro(Retained& retained)
{
    say(QString());
    say(QStringLiteral("--- MiniTimelineTitleQuickAddOverlay (#467/#525) ---"));
    std::unique_ptr<EditorState> editor = makeEditor(retained);
    editor->setZusatztitel(titleBlocks(20));
    editor->setShowTitleQuickAdd(true);
    auto* strip = new PopupStripHost(stripHeight);
    auto* popup = new MiniTimelineTitleQuickAddOverlay(*editor, strip->strip());
    // A y of −20 is above the window's top, so the unclamped frame clips for any positive height.
    const QPointF desired(400, -20);
    strip->setPopup(desired, [popup](const QPointF& c, const QRectF& b) { popup->place(c, b); });
    return renderAndCheck(QStringLiteral("Title quick-add"), strip, popupWindow,
                          MiniTimelineTitleQuickAddOverlay::popupWidth, desired);
}

// The pane that owns the popups' view state in the editor; never shown, so that it opens no
// popup of its own.
std::unique_ptr<MiniTimelineEditor> statePane(EditorState& editor)
{
    // The pane shares the editor's application state. Only the add-keyword popup is flagged, at 5
    // seconds; the insert form is off with its inputs empty, and no caption popup is set.
    auto pane = std::make_unique<MiniTimelineEditor>(*editor.appState(), editor);
    pane->captionPopupId.reset();
    pane->showAddKeywordPopup = true;
    pane->addKeywordAtSeconds = 5.0;
    pane->showInsertForm = false;
    pane->insertAfterKeywordId.reset();
    pane->insertNumberInput.clear();
    pane->insertCharacter.clear();
    pane->insertDialogue.clear();
    pane->insertFieldFocused = false;
    return pane;
}

bool keywordPopupRepro(Retained& retained)
{
    say(QString());
    say(QStringLiteral("--- MiniTimelineKeywordPopup (#467/#525) ---"));
    std::unique_ptr<EditorState> editor = makeEditor(retained);
    editor->appState()->setKeywords(makeKeywords(15));
    std::unique_ptr<MiniTimelineEditor> pane = statePane(*editor);
    auto* strip = new PopupStripHost(stripHeight);
    auto* popup = new MiniTimelineKeywordPopup(*pane, strip->strip());
    const QPointF desired(400, -20);
    strip->setPopup(desired, [popup](const QPointF& c, const QRectF& b) { popup->place(c, b); });
    return renderAndCheck(QStringLiteral("Keyword popup"), strip, popupWindow, MiniTimelineKeywordPopup::popupWidth,
                          desired);
}

// The fifteen lines and one block on the first of them, placed on the clip's lane.
EditorKeyword placeFixtureBlock(EditorState& editor)
{
    const QList<DialogueKeyword> lines = makeKeywords(15);
    editor.appState()->setKeywords(lines);
    // One block from 0 to 1 on the first of the fifteen lines becomes the editor's only keyword.
    const EditorKeyword block(lines.first(), 0, 1, ConfidenceLevel::high, false, false);
    editor.setKeywords({block});
    return block;
}

bool keywordChangeOverlayRepro(Retained& retained)
{
    say(QString());
    say(QStringLiteral("--- MiniTimelineKeywordChangeOverlay (#467/#525) ---"));
    std::unique_ptr<EditorState> editor = makeEditor(retained);
    const EditorKeyword block = placeFixtureBlock(*editor);
    std::unique_ptr<MiniTimelineEditor> pane = statePane(*editor);
    // The change overlay runs with the add-keyword flag off, unlike keywordPopupRepro.
    pane->showAddKeywordPopup = false;
    auto* strip = new PopupStripHost(stripHeight);
    auto* popup = new MiniTimelineKeywordChangeOverlay(*pane, block, strip->strip());
    const QPointF desired(400, -20);
    strip->setPopup(desired, [popup](const QPointF& c, const QRectF& b) { popup->place(c, b); });
    return renderAndCheck(QStringLiteral("Keyword change overlay"), strip, popupWindow,
                          MiniTimelineKeywordChangeOverlay::popupWidth, desired);
}

bool keywordReplacePickerRepro(Retained& retained)
{
    say(QString());
    say(QStringLiteral("--- MiniTimelineKeywordReplacePicker (#546) ---"));
    std::unique_ptr<EditorState> editor = makeEditor(retained);
    const EditorKeyword block = placeFixtureBlock(*editor);
    auto* strip = new PopupStripHost(stripHeight);
    // The replace picker is built from the editor and the block id; it uses no pane.
    auto* popup = new MiniTimelineKeywordReplacePicker(*editor, block.id, strip->strip());
    const QPointF desired(400, -20);
    strip->setPopup(desired, [popup](const QPointF& c, const QRectF& b) { popup->place(c, b); });
    return renderAndCheck(QStringLiteral("Keyword replace picker"), strip, popupWindow,
                          MiniTimelineKeywordReplacePicker::popupWidth, desired);
}

}

bool run()
{
    say(QStringLiteral("[PopupClamp] start"));
    // This is called before any window is created.
    OffscreenKit::setActivationPolicyProhibited();
    PrivateHome home;
    const ScopedAppAppearance appearance;
    // The editors refer to their application states weakly; these outlive every scenario.
    Retained retainedAppStates;

    // Each scenario runs even after an earlier failure, since `ok` stays on the right of `&&`.
    bool ok = pureClampMath();
    ok = zusatztitelPickerRepro(retainedAppStates) && ok;
    ok = titleQuickAddRepro(retainedAppStates) && ok;
    ok = keywordPopupRepro(retainedAppStates) && ok;
    ok = keywordChangeOverlayRepro(retainedAppStates) && ok;
    ok = keywordReplacePickerRepro(retainedAppStates) && ok;
    ok = zoomedContainerStability(retainedAppStates) && ok;
    ok = zoomedInsideScrollViewStability(retainedAppStates) && ok;
    say(QStringLiteral("[PopupClamp] overall: ") + (ok ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
    return ok;
}

}

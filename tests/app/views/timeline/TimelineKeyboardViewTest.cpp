/*
 * Tests the timeline keyboard view by sending synthetic key events straight to it and comparing a
 * log of callback calls with the expected order. Each test builds a fresh Harness: a window with a
 * text field and the view, over settings and binding files in a temporary directory. Every
 * callback appends one short tag to calls, so taps, repeats and chords can be checked as one list.
 * The chord tests wait for the view's hold timer with QTest::qWaitFor, bounded by a timeout.
 */
#include "views/timeline/TimelineKeyboardView.h"

#include "core/UserDefaults.h"
#include "shortcuts/ShortcutCenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with the keyboard view and a text field, over a scratch registry; records every call.
struct Harness {
    // Declared first because members are built in declaration order, and defaults and registry
    // take their file paths from this directory.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath("settings.json") };
    ShortcutCenter registry { dir.filePath("keyboard-bindings.json"), defaults };
    // The window is declared after registry, so it is destroyed first and deletes its child view,
    // which holds a pointer to registry.
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    TimelineKeyboardView* view = new TimelineKeyboardView(&window, &registry);
    QStringList calls;

    Harness()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(view);
        TimelineKeyboardCallbacks c;
        c.onJKL = [this](int d) { calls << QStringLiteral("jkl %1").arg(d); };
        c.onArrow = [this](int f) { calls << QStringLiteral("arrow %1").arg(f); };
        c.onSlowMotion = [this](bool forward) { calls << QStringLiteral("slow %1").arg(forward ? "fwd" : "rev"); };
        c.onSlowMotionEnd = [this]() { calls << QStringLiteral("slow end"); };
        // The C key test expects this tag.
        c.onCrewTalk = [this]() { calls << QStringLiteral("discard"); };
        c.onTab = [this](bool back) { calls << QStringLiteral("tab %1").arg(back ? "back" : "next"); };
        c.onNumberKey = [this](int n) { calls << QStringLiteral("keyword %1").arg(n); };
        c.onClipJump = [this](bool forward) { calls << QStringLiteral("clip %1").arg(forward ? "next" : "prev"); };
        view->setCallbacks(c);
        window.show();
        view->setFocus();
        // Lets show and focus events finish, so each test starts with the view focused.
        QApplication::processEvents();
    }

    void key(QEvent::Type type, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {},
             bool repeat = false)
    {
        QKeyEvent event(type, qtKey, mods, text, repeat);
        // sendEvent delivers synchronously and skips focus routing, so no event loop turn, and no
        // timer, runs between two presses.
        QApplication::sendEvent(view, &event);
    }
    void press(int qtKey, const QString& text = {}, bool repeat = false, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        key(QEvent::KeyPress, qtKey, mods, text, repeat);
    }
    void release(int qtKey, const QString& text = {}) { key(QEvent::KeyRelease, qtKey, Qt::NoModifier, text); }
};

}

TEST(TimelineKeyboardViewTest, AutoRepeatStepsArrowsButNotOtherKeys)
{
    Harness h;
    h.press(Qt::Key_Right);
    h.press(Qt::Key_Right, {}, true);
    h.press(Qt::Key_Right, {}, true);
    h.press(Qt::Key_C, "c");
    h.press(Qt::Key_C, "c", true);
    h.press(Qt::Key_Right, {}, false, Qt::ShiftModifier);
    h.press(Qt::Key_Left, {}, false, Qt::AltModifier | Qt::KeypadModifier);
    // Right gives three steps, including two auto-repeats. The C repeat adds nothing. Shift+Right
    // gives 24, and Alt with the keypad Left gives clip prev.
    EXPECT_EQ(h.calls, (QStringList { "arrow 1", "arrow 1", "arrow 1", "discard", "arrow 24", "clip prev" }));
}

TEST(TimelineKeyboardViewTest, JTappedWhileKIsHeldStepsOneFrameBack)
{
    Harness h;
    h.press(Qt::Key_K, "k");
    h.press(Qt::Key_K, "k", true);  // holding K does not stop again
    // Released before the hold time: no event runs in between, so the hold check cannot fire
    // however busy the machine is.
    h.press(Qt::Key_J, "j");
    h.release(Qt::Key_J, "j");
    EXPECT_EQ(h.calls, (QStringList { "jkl 0", "arrow -1" }));
    // Nothing more comes once the hold time has passed: the tap stopped the hold check.
    EXPECT_FALSE(QTest::qWaitFor([&] { return h.calls.size() > 2; }, TimelineKeyboardView::kChordHoldMs + 200));
    h.release(Qt::Key_K, "k");
    EXPECT_EQ(h.calls, (QStringList { "jkl 0", "arrow -1" }));
}

TEST(TimelineKeyboardViewTest, JHeldWhileKIsHeldPlaysReverseSlowMotion)
{
    Harness h;
    h.press(Qt::Key_K, "k");
    h.press(Qt::Key_J, "j");
    // The long timeout only bounds a failure; the wait ends as soon as the timer posts slow rev.
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.calls.size() == 2; }, 10000));
    EXPECT_EQ(h.calls, (QStringList { "jkl 0", "slow rev" }));
    h.release(Qt::Key_J, "j");
    EXPECT_EQ(h.calls.last(), "slow end");

    // Releasing K first ends it the same way.
    h.calls.clear();
    // K is still held, since the first part released only J.
    h.press(Qt::Key_L, "l");  // K is still held: L arms the forward chord
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h.calls.isEmpty(); }, 10000));
    h.release(Qt::Key_K, "k");
    h.release(Qt::Key_L, "l");
    // slow end comes from releasing K; the later L release adds nothing.
    EXPECT_EQ(h.calls, (QStringList { "slow fwd", "slow end" }));
}

TEST(TimelineKeyboardViewTest, JWithoutKShuttlesAndARepeatAfterKArmsTheChord)
{
    Harness h;
    h.press(Qt::Key_J, "j");
    // Without K held, a repeated J is dropped, so only one jkl -1 is logged.
    h.press(Qt::Key_J, "j", true);  // dropped
    h.press(Qt::Key_K, "k");
    h.press(Qt::Key_J, "j", true);  // no longer dropped while K is held: arms the chord
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.calls.size() == 3; }, 10000));
    EXPECT_EQ(h.calls, (QStringList { "jkl -1", "jkl 0", "slow rev" }));
}

TEST(TimelineKeyboardViewTest, TabDigitsAndUnhandledKeys)
{
    Harness h;
    h.press(Qt::Key_Tab);
    h.press(Qt::Key_Backtab, {}, false, Qt::ShiftModifier);
    h.press(Qt::Key_3, "3");
    // The key is Qt::Key_At and the text is "@", with native scan code 11. Neither the key nor the
    // text holds a digit, yet the expected entry is keyword 12.
    QKeyEvent shiftedTwo(QEvent::KeyPress, Qt::Key_At, Qt::ShiftModifier, 11, 0, 0, "@");
    QApplication::sendEvent(h.view, &shiftedTwo);
    EXPECT_EQ(h.calls, (QStringList { "tab next", "tab back", "keyword 3", "keyword 12" }));
    EXPECT_TRUE(h.view->hasFocus()) << "Tab does not move focus away";

    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1A)));
    QApplication::sendEvent(h.view, &undo);
    // Ctrl+Z carries a control character as its text and no timeline action binds it.
    EXPECT_FALSE(undo.isAccepted()) << "a key no action holds goes on";

    QKeyEvent overrideSpace(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier, " ");
    // A new event starts out accepted, so it is ignored first. It can then read as accepted only
    // if the view accepted it.
    overrideSpace.ignore();
    QApplication::sendEvent(h.view, &overrideSpace);
    EXPECT_TRUE(overrideSpace.isAccepted()) << "the timeline claims its keys before window shortcuts";
}

TEST(TimelineKeyboardViewTest, FocusStaysInATextFieldWhileTheUserTypes)
{
    Harness h;
    h.field->setFocus();
    QApplication::processEvents();
    h.view->reclaimFocusIfSafe();
    EXPECT_TRUE(h.field->hasFocus());
    // With true, the view leaves focus in the field.
    h.view->update(TimelineKeyboardCallbacks {}, true);
    QApplication::processEvents();
    EXPECT_TRUE(h.field->hasFocus());

    h.field->clearFocus();
    // Once the field has lost focus, update with false lets the view take focus back.
    h.view->update(TimelineKeyboardCallbacks {}, false);
    QApplication::processEvents();
    EXPECT_TRUE(h.view->hasFocus());
}

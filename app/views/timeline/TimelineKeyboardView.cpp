/*
 * Turns key events into timeline editor callbacks. Keys are checked twice: in ShortcutOverride, so
 * that keys the dispatch maps win over menu and window shortcuts, and in keyPressEvent, which
 * sends each outcome to a number key, a physical transport key or an action callback. The physical
 * keys share m_kKeyHeld and the two chords m_j and m_l. A K press arms any chord key still down, a
 * J or L press while K is down arms that chord, the chord's hold timer turns a long hold into slow
 * motion, and the key's release either ends slow motion or counts as a one-frame tap. Focus is
 * taken back on show, when the window is activated again, after update() and once 300 ms after
 * construction, but never from a text input.
 */
#include "views/timeline/TimelineKeyboardView.h"

#include "shortcuts/ShortcutCenter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
using Dispatch = MiniTimelineKeyDispatch::Outcome;

// Empty std::function objects would throw std::bad_function_call when invoked, so every callback
// goes through this check; an unset callback makes its command a silent no-op.
template <typename F, typename... Args>
void call(const F& callback, Args... args)
{
    if (callback)
        callback(args...);
}

// The widget kinds whose keyboard focus the view never takes, so typing in them is not turned into
// timeline commands.
bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}
}

TimelineKeyboardView::TimelineKeyboardView(QWidget* parent, ShortcutCenter* registry)
    : QWidget(parent)
    , m_registry(registry)
{
    // StrongFocus lets the view take focus by tab and by click. Turning input-method support off
    // keeps key presses as plain key events rather than composition input.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // Both hold timers fire once, kChordHoldMs (220 ms) after arm() starts them.
    for (Chord* chord : { &m_j, &m_l }) {
        chord->holdTimer.setSingleShot(true);
        chord->holdTimer.setInterval(kChordHoldMs);
    }
    // J held past the hold time while K is still down becomes backward slow motion
    // (onSlowMotion(false)); if either key went up first, the timer was stopped or the check
    // fails.
    connect(&m_j.holdTimer, &QTimer::timeout, this, [this]() {
        if (m_j.held && m_kKeyHeld) {
            m_j.isSlowMotion = true;
            call(m_callbacks.onSlowMotion, false);
        }
    });
    // The same as for J, for L, with forward slow motion.
    connect(&m_l.holdTimer, &QTimer::timeout, this, [this]() {
        if (m_l.held && m_kKeyHeld) {
            m_l.isSlowMotion = true;
            call(m_callbacks.onSlowMotion, true);
        }
    });
    // Shortly after creation, take focus if the view is in a window by then.
    QTimer::singleShot(300, this, [this]() {
        // window() returns the view itself while it has no parent; reclaimFocusIfSafe then returns
        // without doing anything.
        if (window() && window()->isVisible())
            reclaimFocusIfSafe();
    });
}

TimelineKeyboardView::~TimelineKeyboardView()
{
    // Removes the filter that watchWindow installed. m_watchedWindow is a QPointer, so this is
    // skipped when the window is already gone.
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

ShortcutCenter& TimelineKeyboardView::registry() const
{
    // A null registry falls back to the shared one, so the live bindings are always consulted.
    return m_registry ? *m_registry : ShortcutCenter::shared();
}

void TimelineKeyboardView::update(const TimelineKeyboardCallbacks& callbacks, bool isTextEditing)
{
    // The whole callback set is replaced. Focus is reclaimed on the next event-loop turn
    // (singleShot 0), after the caller's own focus changes; it is skipped while text is being
    // edited so that the field keeps the keyboard.
    m_callbacks = callbacks;
    if (!isTextEditing)
        QTimer::singleShot(0, this, [this]() { reclaimFocusIfSafe(); });
}

void TimelineKeyboardView::reclaimFocusIfSafe()
{
    QWidget* top = window();
    // With no real window (the view is its own top level) there is nothing to take focus within.
    if (!top || top == this)
        return;
    QWidget* focused = top->focusWidget();
    // Only the focus widget of this window is checked, so a text field that holds focus there
    // keeps it.
    if (focused && isTextInput(focused))
        return;
    if (hasFocus())
        return;
    setFocus(Qt::OtherFocusReason);
}

void TimelineKeyboardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
    reclaimFocusIfSafe();
}

// Reclaims focus whenever the window becomes the active one again.
void TimelineKeyboardView::watchWindow()
{
    QWidget* top = window();
    // Nothing is reinstalled when the view is still in the same window, or when it has no parent
    // window.
    if (top == m_watchedWindow || top == this)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    if (top)
        top->installEventFilter(this);
}

bool TimelineKeyboardView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed, never consumed: the base result is returned, so the window still
    // processes its activation normally.
    if (watched == m_watchedWindow && event->type() == QEvent::WindowActivate)
        reclaimFocusIfSafe();
    return QWidget::eventFilter(watched, event);
}

bool TimelineKeyboardView::focusNextPrevChild(bool)
{
    return false;  // Tab and Backtab are timeline commands, not focus moves
}

bool TimelineKeyboardView::event(QEvent* event)
{
    // Claim the keys the timeline handles before menu and window shortcuts see them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Any outcome other than unhandled claims the key. Accepting the override stops menu and
        // action shortcuts from firing, and Qt then sends the key here as a KeyPress.
        if (!(MiniTimelineKeyDispatch::outcome(*key, registry()) == Dispatch::unhandled())) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab and Backtab never reach keyPressEvent through the focus chain otherwise.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Returning true keeps QWidget::event from turning Tab into focus navigation.
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void TimelineKeyboardView::keyPressEvent(QKeyEvent* event)
{
    const KeyEventIngredients ingredients = KeyEventIngredients::fromKeyEvent(*event);
    // A repeated key-down is dropped, except for ← and → (holding steps on) and while K is held.
    if (event->isAutoRepeat() && ingredients.keyCode != 123 && ingredients.keyCode != 124 && !m_kKeyHeld) {
        event->accept();
        return;
    }
    const Dispatch outcome = MiniTimelineKeyDispatch::outcome(ingredients, registry());
    switch (outcome.kind) {
    case Dispatch::Kind::assignKeyword:
        call(m_callbacks.onNumberKey, outcome.keywordNumber);
        break;
    case Dispatch::Kind::physical:
        // The repeat flag is passed on so that a repeating K does not re-send stop or restart the
        // chord timers.
        runPhysicalKey(outcome.physicalKey, event->isAutoRepeat());
        break;
    case Dispatch::Kind::registry:
    case Dispatch::Kind::legacy:
        dispatch(outcome.action);
        break;
    case Dispatch::Kind::unhandled:
        // Not accepted, and the function returns before the accept below, so the key goes on to
        // the parent widget.
        QWidget::keyPressEvent(event);  // on to the parent
        return;
    }
    event->accept();
}

void TimelineKeyboardView::runPhysicalKey(MiniTimelineKeyDispatch::PhysicalKey key, bool isARepeat)
{
    using MiniTimelineKeyDispatch::PhysicalKey;
    switch (key) {
    case PhysicalKey::stop:
        // K only acts on its first key-down.
        if (isARepeat)
            return;
        call(m_callbacks.onJKL, 0);
        m_kKeyHeld = true;
        // A chord key that is still down from an earlier K hold is re-armed, so its tap-or-hold
        // timing starts again from this K press.
        if (m_j.held && !m_j.isSlowMotion)
            arm(m_j, false);
        if (m_l.held && !m_l.isSlowMotion)
            arm(m_l, true);
        return;
    case PhysicalKey::shuttleBackward:
    case PhysicalKey::shuttleForward: {
        const bool forward = key == PhysicalKey::shuttleForward;
        Chord& chord = forward ? m_l : m_j;
        if (m_kKeyHeld) {
            // While K is down, only the first press of J or L arms its chord; later presses return
            // until the key is released. Without K, J and L shuttle with direction −1 and +1.
            if (chord.held)
                return;
            chord.held = true;
            arm(chord, forward);
        } else {
            call(m_callbacks.onJKL, forward ? 1 : -1);
        }
        return;
    }
    }
}

void TimelineKeyboardView::arm(Chord& chord, bool)
{
    // A fresh elapsed timer is stored; releaseChordKey compares its reading with kChordHoldMs to
    // tell a tap from a hold.
    chord.armedAt.emplace();
    chord.armedAt->start();
    chord.holdTimer.start();
}

void TimelineKeyboardView::endSlowMotion(Chord& chord)
{
    chord.isSlowMotion = false;
    call(m_callbacks.onSlowMotionEnd);
}

void TimelineKeyboardView::releaseChordKey(Chord& chord, int tapFrames)
{
    // The timer is stopped first so it cannot turn the chord into slow motion after the key is up.
    // For example, J pressed with K and released after 150 ms steps onArrow(−1). Released after
    // 300 ms, the timer has already fired at 220 ms, so slow motion ends and no step is made.
    chord.holdTimer.stop();
    if (chord.isSlowMotion)
        endSlowMotion(chord);
    else if (chord.held && chord.armedAt && chord.armedAt->elapsed() < kChordHoldMs)
        call(m_callbacks.onArrow, tapFrames);
    // The chord is cleared on every release, even one that did neither.
    chord.held = false;
    chord.armedAt.reset();
}

void TimelineKeyboardView::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat produces release and press pairs; ignoring the repeated releases keeps the
    // chords and the K hold intact while a key stays down.
    if (event->isAutoRepeat()) {
        event->accept();
        return;
    }
    switch (KeyEventIngredients::fromKeyEvent(*event).keyCode) {
    // 38 ends the m_j chord with a tap step of −1 frame, 37 the m_l chord with +1, and 40 ends the
    // K hold.
    case 38:
        releaseChordKey(m_j, -1);
        break;
    case 37:
        releaseChordKey(m_l, +1);
        break;
    case 40:
        m_kKeyHeld = false;
        // Chords already in slow motion stop and are reset. A chord key that is still down but not
        // yet in slow motion keeps held and armedAt, so its own release can still count as a tap,
        // but its timer stops, so without K it can no longer become slow motion.
        for (Chord* chord : { &m_j, &m_l }) {
            if (chord->isSlowMotion) {
                endSlowMotion(*chord);
                chord->held = false;
                chord->armedAt.reset();
            }
            chord->holdTimer.stop();
        }
        break;
    default:
        break;
    }
    event->accept();
}

void TimelineKeyboardView::dispatch(ShortcutAction action)
{
    const TimelineKeyboardCallbacks& c = m_callbacks;
    switch (action) {
    case ShortcutAction::playPause: call(c.onSpace); break;
    case ShortcutAction::stepBackFrame: call(c.onArrow, -1); break;
    case ShortcutAction::stepForwardFrame: call(c.onArrow, 1); break;
    // The second steps pass 24 frames to the same arrow callback as the single-frame steps.
    case ShortcutAction::stepBackSecond: call(c.onArrow, -24); break;
    case ShortcutAction::stepForwardSecond: call(c.onArrow, 24); break;
    case ShortcutAction::previousClip: call(c.onClipJump, false); break;
    case ShortcutAction::nextClip: call(c.onClipJump, true); break;
    case ShortcutAction::previousEditPoint: call(c.onEditPointJump, false); break;
    case ShortcutAction::nextEditPoint: call(c.onEditPointJump, true); break;
    case ShortcutAction::previousKeywordEdge: call(c.onPreviousKeywordEdge); break;
    case ShortcutAction::nextKeywordEdge: call(c.onNextKeywordEdge); break;
    // onTab takes a backwards flag, so the next caption passes false and the previous caption
    // passes true.
    case ShortcutAction::nextCaption: call(c.onTab, false); break;
    case ShortcutAction::previousCaption: call(c.onTab, true); break;
    case ShortcutAction::setInPoint: call(c.onIO, true); break;
    case ShortcutAction::setOutPoint: call(c.onIO, false); break;
    case ShortcutAction::openKeywordPopup: call(c.onEnter); break;
    case ShortcutAction::confirmClip: call(c.onCmdEnter); break;
    case ShortcutAction::removeSelectedKeyword: call(c.onDelete); break;
    case ShortcutAction::deselectAll: call(c.onEscape); break;
    case ShortcutAction::openTitleQuickAdd: call(c.onOpenTitleQuickAdd); break;
    case ShortcutAction::deleteTitleAtPlayheadExtendingPrevious: call(c.onDeleteTitleAtPlayhead); break;
    case ShortcutAction::deleteKeywordAtPlayheadExtendingPrevious: call(c.onDeleteKeywordAtPlayhead); break;
    case ShortcutAction::openKeywordReplacePicker: call(c.onOpenKeywordReplacePicker); break;
    case ShortcutAction::selectBlockAtPlayhead: call(c.onSelectBlockAtPlayhead); break;
    case ShortcutAction::zoomIn: call(c.onZoom, true); break;
    case ShortcutAction::zoomOut: call(c.onZoom, false); break;
    case ShortcutAction::zoomToFit: call(c.onZoomToFit); break;
    case ShortcutAction::toggleSnapping: call(c.onToggleSnapping); break;
    case ShortcutAction::toggleDiscardAtPlayhead: call(c.onCrewTalk); break;
    case ShortcutAction::toggleSkimming: call(c.onToggleSkimming); break;
    case ShortcutAction::copyKeywords: call(c.onCopy); break;
    case ShortcutAction::pasteKeywords: call(c.onPaste); break;
    case ShortcutAction::selectAllKeywords: call(c.onSelectAll); break;
    case ShortcutAction::saveSession: call(c.onSave); break;
    case ShortcutAction::nextTitleEdge: call(c.onTitleEdgeJump, true); break;
    case ShortcutAction::previousTitleEdge: call(c.onTitleEdgeJump, false); break;
    case ShortcutAction::trimNearestEdgeToPlayhead: call(c.onTrimNearestEdge); break;
    case ShortcutAction::trimStart: call(c.onTrimStart); break;
    case ShortcutAction::trimEnd: call(c.onTrimEnd); break;
    case ShortcutAction::rippleTrimStart: call(c.onRippleTrimStart); break;
    case ShortcutAction::rippleTrimEnd: call(c.onRippleTrimEnd); break;
    case ShortcutAction::insertMissingKeywordAtPlayhead: call(c.onInsertMissingKeyword); break;
    case ShortcutAction::quickAddKeywordAtPlayhead: call(c.onQuickAddKeyword); break;
    case ShortcutAction::replaceKeywordWithNext: call(c.onReplaceKeywordWithNext); break;
    case ShortcutAction::replaceKeywordWithPrevious: call(c.onReplaceKeywordWithPrevious); break;
    case ShortcutAction::toggleCurrentGroupDone: call(c.onToggleGroupDone); break;
    case ShortcutAction::splitBlockAtPlayhead: call(c.onSplitBlockAtPlayhead); break;
    }
}

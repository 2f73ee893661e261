#pragma once
// The timeline editor's keyboard command surface: an invisible widget behind the editor's content
// that holds keyboard focus, asks the key dispatch what each key press means and calls one editor
// callback. It also runs the transport keys J, K and L, with the chords made while K is held (a
// short tap of J or L steps one frame, a hold of 0.22 s or longer plays slow motion).
#include "shortcuts/MiniTimelineKeyDispatch.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class ShortcutCenter;

// The editor callbacks; an empty one makes its command do nothing.
struct TimelineKeyboardCallbacks {
    std::function<void(int)> onNumberKey;
    std::function<void()> onSpace;
    std::function<void(bool backwards)> onTab;
    std::function<void(int direction)> onJKL;
    std::function<void(bool forward)> onSlowMotion;
    std::function<void()> onSlowMotionEnd;
    std::function<void(int frames)> onArrow;
    std::function<void()> onCmdEnter;
    std::function<void()> onDelete;
    std::function<void(bool in)> onZoom;
    std::function<void(bool isIn)> onIO;
    std::function<void()> onCrewTalk;
    std::function<void()> onToggleSkimming;
    std::function<void()> onCopy;
    std::function<void()> onPaste;
    std::function<void()> onSelectAll;
    std::function<void()> onEscape;
    std::function<void()> onEnter;
    std::function<void()> onSave;
    std::function<void(bool forward)> onEditPointJump;
    std::function<void()> onZoomToFit;
    std::function<void()> onToggleSnapping;
    std::function<void()> onTrimNearestEdge;
    std::function<void()> onTrimStart;
    std::function<void()> onTrimEnd;
    std::function<void()> onRippleTrimStart;
    std::function<void()> onRippleTrimEnd;
    std::function<void()> onSelectBlockAtPlayhead;
    std::function<void()> onNextKeywordEdge;
    std::function<void()> onPreviousKeywordEdge;
    std::function<void()> onInsertMissingKeyword;
    std::function<void()> onQuickAddKeyword;
    std::function<void()> onReplaceKeywordWithNext;
    std::function<void()> onReplaceKeywordWithPrevious;
    std::function<void()> onOpenTitleQuickAdd;
    std::function<void()> onDeleteTitleAtPlayhead;
    std::function<void()> onDeleteKeywordAtPlayhead;
    std::function<void(bool forward)> onTitleEdgeJump;
    std::function<void(bool forward)> onClipJump;
    std::function<void()> onToggleGroupDone;
    std::function<void()> onSplitBlockAtPlayhead;
    std::function<void()> onOpenKeywordReplacePicker;
};

class TimelineKeyboardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kChordHoldMs = 220;

    // registry: the live bindings (ShortcutCenter::shared() when null).
    explicit TimelineKeyboardView(QWidget* parent = nullptr, ShortcutCenter* registry = nullptr);
    ~TimelineKeyboardView() override;

    // Copies the callbacks in; unless text is being edited, takes focus back on the next turn.
    void update(const TimelineKeyboardCallbacks& callbacks, bool isTextEditing);
    void setCallbacks(const TimelineKeyboardCallbacks& callbacks) { m_callbacks = callbacks; }

    // Takes keyboard focus unless a text field or text view has it.
    void reclaimFocusIfSafe();

    // Calls the callback of one action (every action maps to exactly one callback).
    void dispatch(ShortcutAction action);

    bool isKHeld() const { return m_kKeyHeld; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Chord {
        bool held = false;         // went down while K was held and is still down
        bool isSlowMotion = false;
        QTimer holdTimer;
        std::optional<QElapsedTimer> armedAt;
    };

    ShortcutCenter& registry() const;
    void runPhysicalKey(MiniTimelineKeyDispatch::PhysicalKey key, bool isARepeat);
    void arm(Chord& chord, bool forward);
    void releaseChordKey(Chord& chord, int tapFrames);
    void endSlowMotion(Chord& chord);
    void watchWindow();

    ShortcutCenter* m_registry;
    TimelineKeyboardCallbacks m_callbacks;
    bool m_kKeyHeld = false;
    Chord m_j;
    Chord m_l;
    QPointer<QWidget> m_watchedWindow;
};

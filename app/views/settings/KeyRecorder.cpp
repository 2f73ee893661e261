/*
 * While an action is set, filters every event in the application and records the next non-modifier
 * key press as that action's shortcut, handing it to the capture callback. Setting an action arms
 * an application-wide event filter. Clearing the action, or destroying the recorder, removes the
 * filter.
 */
#include "views/settings/KeyRecorder.h"

#include "shortcuts/KeyEventIngredients.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {
// A press of one of these keys alone never ends recording, so a modifier held before the main key
// is not captured on its own.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch:
    case Qt::Key_unknown:
        return true;
    default:
        return false;
    }
}
}

KeyRecorder::KeyRecorder(QObject* parent)
    : QObject(parent)
{
}

KeyRecorder::~KeyRecorder()
{
    // Removes the application filter so it never calls into a destroyed recorder.
    stopRecording();
}

void KeyRecorder::setRecordingAction(std::optional<ShortcutAction> action)
{
    if (m_action == action)
        return;
    m_action = action;
    // Switching straight from one action to another keeps the filter installed, since
    // startRecording does nothing when already armed.
    if (m_action)
        startRecording();
    else
        stopRecording();
    emit recordingActionChanged();
}

void KeyRecorder::startRecording()
{
    // Without an application object there is nothing to filter, and recording stays unarmed.
    if (m_armed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_armed = true;
}

void KeyRecorder::stopRecording()
{
    if (!m_armed)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_armed = false;
}

bool KeyRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_action)
        return QObject::eventFilter(watched, event);
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (isModifierKey(key->key()))
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed by the recorder: no menu or window shortcut runs; the press itself follows.
        event->accept();
        return true;
    }
    // Copied because setRecordingAction below clears m_action.
    const ShortcutAction action = *m_action;
    const KeyEventIngredients ingredients = KeyEventIngredients::fromKeyEvent(*key);
    // A key code of 53 stores no shortcut, but it still ends recording like any other key.
    if (ingredients.keyCode != 53) {
        const std::optional<Shortcut> shortcut = Shortcut::decode(ingredients.keyCode, ingredients.characters,
                                                                  ingredients.charactersIgnoringModifiers,
                                                                  ingredients.modifiers);
        // A key that does not decode, or a missing callback, records nothing; either way recording
        // ends and the press is swallowed.
        if (shortcut && m_onCaptured)
            m_onCaptured(*shortcut, action);
    }
    setRecordingAction(std::nullopt);
    return true;
}

/*
 * Maps focus targets to widgets both ways, keyed by "c:" or "d:" plus the line id. follow tracks
 * the application's focus changes. set stores the value and then focuses the widget, raising
 * m_moving so that follow ignores the focus change this causes.
 */
#include "views/scripteditor/EditorFocus.h"

#include <QApplication>

EditorFocus::EditorFocus(QObject* parent)
    : QObject(parent)
{
    // A null new widget is ignored, which keeps the value when focus leaves the application.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

QString EditorFocus::keyOf(const FocusTarget& target)
{
    return (target.field == FocusTarget::Field::character ? QStringLiteral("c:") : QStringLiteral("d:"))
        + target.id.toString();
}

void EditorFocus::registerField(const FocusTarget& target, QWidget* widget)
{
    m_fields.insert(keyOf(target), widget);
    m_targets.insert(widget, target);
    connect(widget, &QObject::destroyed, this, [this, widget, key = keyOf(target)]() {
        m_targets.remove(widget);
        // The key is removed only if its pointer is now null, so a newer widget registered under
        // the same key survives.
        if (m_fields.value(key).isNull())
            m_fields.remove(key);
    });
}

QWidget* EditorFocus::field(const FocusTarget& target) const
{
    return m_fields.value(keyOf(target)).data();
}

void EditorFocus::store(const std::optional<FocusTarget>& target)
{
    // Equal values emit nothing.
    if (m_value == target)
        return;
    const std::optional<FocusTarget> previous = m_value;
    m_value = target;
    emit changed(previous, m_value);
}

void EditorFocus::set(const std::optional<FocusTarget>& target)
{
    store(target);
    if (!target)
        return;
    if (QWidget* widget = field(*target)) {
        m_moving = true;
        widget->setFocus(Qt::OtherFocusReason);
        m_moving = false;
    }
}

void EditorFocus::follow(QWidget* now)
{
    // Ignores the focus change that set itself causes.
    if (m_moving || !now)
        return;
    const auto it = m_targets.constFind(now);
    store(it == m_targets.constEnd() ? std::nullopt : std::optional<FocusTarget>(it.value()));
}

#pragma once
// The block editor's shared focus state: which line field has the keyboard focus. Owned by the
// editor panel and handed to the list and its rows.
//
// It follows the real keyboard focus: when a registered field gains the focus the value becomes
// that field's target, when any other widget gains it the value becomes empty (a window that
// merely loses activation keeps the value). Setting a value moves the keyboard focus into the
// registered field, when there is one.
#include "scripteditor/FocusTarget.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

class EditorFocus : public QObject {
    Q_OBJECT
public:
    explicit EditorFocus(QObject* parent = nullptr);

    const std::optional<FocusTarget>& value() const { return m_value; }
    // Stores the value (signal only on a change) and focuses the registered field.
    void set(const std::optional<FocusTarget>& target);

    // The widget that stands for a target; forgotten when it is destroyed.
    void registerField(const FocusTarget& target, QWidget* widget);
    QWidget* field(const FocusTarget& target) const;

signals:
    void changed(const std::optional<FocusTarget>& previous, const std::optional<FocusTarget>& current);

private:
    void follow(QWidget* now);
    void store(const std::optional<FocusTarget>& target);
    static QString keyOf(const FocusTarget& target);

    std::optional<FocusTarget> m_value;
    QHash<QString, QPointer<QWidget>> m_fields;
    QHash<QWidget*, FocusTarget> m_targets;
    bool m_moving = false;
};

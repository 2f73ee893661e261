#pragma once
// The event error text of the transcription screen: one optional line that the event intake and
// the event transcription run both write and the intake section shows. Main thread only.
#include <QObject>
#include <QString>
#include <optional>

class EventErrorText : public QObject {
    Q_OBJECT
public:
    explicit EventErrorText(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QString>& value() const { return m_value; }
    void set(const std::optional<QString>& value)
    {
        if (m_value == value)
            return;
        m_value = value;
        emit changed();
    }
    void clear() { set(std::nullopt); }

signals:
    void changed();

private:
    std::optional<QString> m_value;
};

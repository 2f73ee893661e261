/*
 * Wraps a single-shot, precise QTimer in a handle that stops the timer when cancelled and
 * schedules its deletion when destroyed. schedule creates one handle per call. shared returns one
 * function-local static instance.
 */
#include "editor/OneShotTimerSource.h"

#include <cmath>

namespace {

class QtHandle : public OneShotTimerSource::Handle {
public:
    QtHandle(double seconds, std::function<void()> action) : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        // With the timer as connection context, the action runs in the timer's thread, and the
        // connection ends when the timer is deleted.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(action));
        // Negative delays are clamped to zero, and seconds are rounded to whole milliseconds: 1.5
        // s gives 1500 ms.
        m_timer->start(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0)));
    }
    ~QtHandle() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->deleteLater(); // may be inside its own timeout
        }
    }
    void cancel() override
    {
        if (m_timer)
            m_timer->stop();
    }

private:
    // The QPointer reads null once the timer is deleted, so cancel and the destructor then do
    // nothing.
    QPointer<QTimer> m_timer;
};

}

std::unique_ptr<OneShotTimerSource::Handle> QtOneShotTimerSource::schedule(double seconds, std::function<void()> action)
{
    return std::make_unique<QtHandle>(seconds, std::move(action));
}

QtOneShotTimerSource& QtOneShotTimerSource::shared()
{
    static QtOneShotTimerSource source;
    return source;
}

#pragma once
// One-shot timers behind an interface, so that debounced work can be driven by a test clock.
// The Qt form runs the action on the owning thread's event loop.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class OneShotTimerSource {
public:
    // A pending timer; destroying or cancelling it stops it.
    class Handle {
    public:
        virtual ~Handle() = default;
        virtual void cancel() = 0;
    };

    virtual ~OneShotTimerSource() = default;
    // Runs action once, seconds from now.
    virtual std::unique_ptr<Handle> schedule(double seconds, std::function<void()> action) = 0;
};

class QtOneShotTimerSource : public OneShotTimerSource {
public:
    std::unique_ptr<Handle> schedule(double seconds, std::function<void()> action) override;

    static QtOneShotTimerSource& shared();
};

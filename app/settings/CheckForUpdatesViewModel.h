#pragma once
// Mirrors the updater's "a check can start now" flag for the menu command: read at creation,
// then polled every half second; the flag is assigned, and canCheckForUpdatesChanged() emitted,
// only when it differs. Main thread only.
#include <QObject>

class QTimer;
class SoftwareUpdater;

class CheckForUpdatesViewModel : public QObject {
    Q_OBJECT
public:
    static constexpr int pollIntervalMs = 500;

    // The updater must outlive the model.
    explicit CheckForUpdatesViewModel(SoftwareUpdater& updater, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    SoftwareUpdater& updater() const { return m_updater; }
    // The command's action: asks the updater to start a check.
    void checkForUpdates();

signals:
    void canCheckForUpdatesChanged(bool canCheck);

private:
    void poll();

    SoftwareUpdater& m_updater;
    bool m_canCheckForUpdates = true;
    QTimer* m_timer;
};

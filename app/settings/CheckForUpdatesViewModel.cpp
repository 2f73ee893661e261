/*
 * Caches the updater's can-check flag for the menu command and refreshes it on a repeating timer
 * that this object parents. checkForUpdates only forwards to the updater.
 */
#include "settings/CheckForUpdatesViewModel.h"

#include "settings/SoftwareUpdater.h"

#include <QTimer>

CheckForUpdatesViewModel::CheckForUpdatesViewModel(SoftwareUpdater& updater, QObject* parent)
    : QObject(parent)
    , m_updater(updater)
    , m_timer(new QTimer(this))
{
    m_canCheckForUpdates = m_updater.canCheckForUpdates();
    m_timer->setInterval(pollIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &CheckForUpdatesViewModel::poll);
    m_timer->start();
}

void CheckForUpdatesViewModel::checkForUpdates()
{
    m_updater.checkForUpdates();
}

void CheckForUpdatesViewModel::poll()
{
    const bool canCheck = m_updater.canCheckForUpdates();
    // An unchanged flag emits nothing, so listeners hear only real transitions.
    if (canCheck == m_canCheckForUpdates)
        return;
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

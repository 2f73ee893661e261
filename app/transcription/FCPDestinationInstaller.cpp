/*
 * Keeps the share destination's remembered install status in a defaults store and reports that
 * installing cannot happen here. The status is read once at construction, and each change emits
 * changed().
 */
#include "transcription/FCPDestinationInstaller.h"

#include "core/Log.h"
#include "core/UserDefaults.h"

FCPDestinationInstaller& FCPDestinationInstaller::shared()
{
    // Created on the first call and never deleted; it uses UserDefaults::shared() because no store
    // is passed.
    static FCPDestinationInstaller* installer = new FCPDestinationInstaller();
    return *installer;
}

FCPDestinationInstaller::FCPDestinationInstaller(UserDefaults* defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    m_installed = this->defaults().boolValue(installedKey(), false);
}

UserDefaults& FCPDestinationInstaller::defaults() const { return m_defaults ? *m_defaults : UserDefaults::shared(); }

bool FCPDestinationInstaller::installDestination()
{
    // The remembered status is left as it was, so a true stored earlier still reads as installed.
    m_errorMessage = unavailableText();
    klogLine(QStringLiteral("[FCPDestinationInstaller] ") + unavailableText());
    emit changed();
    return false;
}

void FCPDestinationInstaller::resetInstallationStatus()
{
    m_installed = false;
    defaults().set(installedKey(), false);
    emit changed();
}

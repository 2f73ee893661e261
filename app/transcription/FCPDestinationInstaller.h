#pragma once
// The share destination that would add this application to the editing application's share
// menu. Share destinations install into Final Cut Pro, which does not run on Linux: installing
// writes nothing and reports why; the remembered status ("FCPDestinationInstalled") and its
// reset work as usual. Main thread only.
#include <QObject>
#include <QString>
#include <optional>

class UserDefaults;

class FCPDestinationInstaller : public QObject {
    Q_OBJECT
public:
    static FCPDestinationInstaller& shared();
    // An installer on a given defaults store (tests); nullptr uses UserDefaults::shared().
    explicit FCPDestinationInstaller(UserDefaults* defaults = nullptr, QObject* parent = nullptr);

    static QString installedKey() { return QStringLiteral("FCPDestinationInstalled"); }
    static QString destinationName() { return QStringLiteral("Kestrune Pro Audio"); }
    static QString unavailableText()
    {
        return QStringLiteral("Share destinations install into Final Cut Pro, which does not run on Linux.");
    }

    bool isDestinationInstalled() const { return m_installed; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // Always false here: nothing is written, errorMessage says why.
    bool installDestination();
    // Not installed, remembered as false.
    void resetInstallationStatus();

signals:
    void changed();

private:
    UserDefaults& defaults() const;
    UserDefaults* m_defaults;
    bool m_installed = false;
    std::optional<QString> m_errorMessage;
};

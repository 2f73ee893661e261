#pragma once
// Points KESTRUNE_HOME at a fresh temporary folder for the length of a harness run, so nothing
// the engines might write (settings, sessions, scratch files) reaches the user's folders. On
// destruction the previous value comes back (or the variable is unset again) and the folder is
// removed with everything in it.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

class PrivateHome {
public:
    PrivateHome()
        : m_hadHome(qEnvironmentVariableIsSet("KESTRUNE_HOME"))
        , m_previous(qgetenv("KESTRUNE_HOME"))
        , m_folder(QDir::tempPath() + QStringLiteral("/kestrune-selfcheck-XXXXXX"))
    {
        if (m_folder.isValid())
            qputenv("KESTRUNE_HOME", QFile::encodeName(m_folder.path()));
    }
    ~PrivateHome()
    {
        if (m_hadHome)
            qputenv("KESTRUNE_HOME", m_previous);
        else
            qunsetenv("KESTRUNE_HOME");
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }

private:
    bool m_hadHome;
    QByteArray m_previous;
    QTemporaryDir m_folder;
};

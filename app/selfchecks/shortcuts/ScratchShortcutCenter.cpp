/*
 * Builds a shortcut registry over two uniquely named scratch files in the private temporary folder
 * and deletes them again on destruction. Each path is a caller's prefix, an upper-case UUID and
 * ".json", so parallel or repeated runs never share a file. freshInstance opens a second registry
 * over the same two files and the same settings store.
 */
#include "selfchecks/shortcuts/ScratchShortcutCenter.h"

#include "core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {
QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}
}

// Members initialise in declaration order, so both paths exist before the stores that open them,
// and the settings store exists before the registry that takes it by reference.
ScratchShortcutCenter::ScratchShortcutCenter(const QString& filePrefix, const QString& suitePrefix)
    : m_bindingsFile(AppPaths::privateTempPath(filePrefix + uuid() + QStringLiteral(".json")))
    , m_defaultsFile(AppPaths::privateTempPath(suitePrefix + uuid() + QStringLiteral(".json")))
    , m_defaults(std::make_unique<UserDefaults>(m_defaultsFile))
    , m_center(std::make_unique<ShortcutCenter>(m_bindingsFile, *m_defaults))
{
}

ScratchShortcutCenter::~ScratchShortcutCenter()
{
    // Released in reverse order of construction: the registry holds a reference to *m_defaults, so
    // it goes first, and both go before their files are deleted.
    m_center.reset();
    m_defaults.reset();
    for (const QString& path : { m_bindingsFile, m_defaultsFile }) {
        QFile::remove(path);
        // Copies kept aside of an unreadable file, should any have been made.
        const QFileInfo info(path);
        // Matches every file named "<scratch file name>.<anything>" in the same folder.
        for (const QString& name : info.absoluteDir().entryList({ info.fileName() + QStringLiteral(".*") }, QDir::Files))
            QFile::remove(info.absoluteDir().filePath(name));
    }
}

std::unique_ptr<ShortcutCenter> ScratchShortcutCenter::freshInstance()
{
    return std::make_unique<ShortcutCenter>(m_bindingsFile, *m_defaults);
}

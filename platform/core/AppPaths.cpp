#include "core/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString homeOverride()
{
    return qEnvironmentVariable("KESTRUNE_HOME");
}

QString ensured(const QString& path)
{
    QDir().mkpath(path);
    return path;
}

// A private folder is ours only if it is a real directory owned by us that nobody else can
// enter. A folder this call creates is made 0700; an existing one is used only when it already
// is private, never changed (it may be a shared folder such as /tmp).
bool makePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (!QDir().mkpath(path))
            return false;
        if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            return false;
        return ::chmod(native.constData(), 0700) == 0;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 07077) == 0;
}
}

QString AppPaths::applicationSupportFolder()
{
    const QString home = homeOverride();
    if (!home.isEmpty())
        return home + QStringLiteral("/data");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString AppPaths::dataFolder()
{
    return ensured(applicationSupportFolder() + QStringLiteral("/Kestrune Pro"));
}

QString AppPaths::settingsFile()
{
    const QString home = homeOverride();
    if (!home.isEmpty())
        return home + QStringLiteral("/config/Kestrune Pro.json");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Kestrune/Kestrune Pro.json");
}

QString AppPaths::privateTempFolder()
{
    static QString cached;
    static QString cachedFor;
    const QString home = homeOverride();
    if (!cached.isEmpty() && cachedFor == home && QFileInfo(cached).isDir())
        return cached;
    QString candidate;
    if (!home.isEmpty()) {
        candidate = home + QStringLiteral("/tmp");
    } else {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
            candidate = runtime + QStringLiteral("/kestrune");
        else
            candidate = QStandardPaths::writableLocation(QStandardPaths::TempLocation)
                        + QStringLiteral("/kestrune-%1").arg(::getuid());
    }
    if (!makePrivateFolder(candidate)) {
        // Someone else owns or planted the name: use a fresh unique folder for this process.
        static QTemporaryDir fallback(QDir::tempPath() + QStringLiteral("/kestrune-XXXXXX"));
        candidate = fallback.path();
    }
    cached = candidate;
    cachedFor = home;
    return cached;
}

QString AppPaths::privateTempPath(const QString& name)
{
    return privateTempFolder() + QLatin1Char('/') + name;
}

QString AppPaths::scratchFolder()
{
    // Asked from worker threads too (the monitoring mixes).
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    static QString cached;
    static QString cachedFor;
    const QString home = homeOverride();
    const QString candidate = home.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Kestrune Pro/Scratch")
        : home + QStringLiteral("/tmp");
    if (!cached.isEmpty() && cachedFor == candidate && QFileInfo(cached).isDir())
        return cached;
    cached = candidate;
    if (!makePrivateFolder(candidate)) {
        // Someone else owns or planted the name: a fresh unique folder on disk for this process.
        static QTemporaryDir fallback(QStringLiteral("/var/tmp/kestrune-XXXXXX"));
        cached = fallback.isValid() ? fallback.path() : privateTempFolder();
    }
    cachedFor = candidate;
    return cached;
}

QString AppPaths::logsFolder()
{
    return ensured(dataFolder() + QStringLiteral("/Logs"));
}

QString AppPaths::sessionsFolder()
{
    return dataFolder() + QStringLiteral("/Sessions");
}

QString AppPaths::temporaryDirectoryWithSlash()
{
    return privateTempFolder() + QLatin1Char('/');
}

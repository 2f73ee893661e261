/*
 * Writes debug text to files in the logs folder, appending to existing files and creating new ones
 * with owner-only permissions.
 */
#include "llm/LLMDebugLog.h"

#include "core/AppPaths.h"

#include <QFile>
#include <QFileInfo>

namespace LLMDebugLog {

QString path(const QString& fileName)
{
    return AppPaths::logsFolder() + QLatin1Char('/') + fileName;
}

namespace {
void write(const QString& fileName, const QByteArray& whenAppending, const QByteArray& whenCreating)
{
    const QString target = path(fileName);
    const QFileInfo info(target);
    // A symlink at the target is never followed; the write is skipped.
    if (info.isSymLink())
        return;
    QFile file(target);
    if (info.exists()) {
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(whenAppending);
        return;
    }
    // NewOnly fails if the file appeared after the existence check, so the text is then dropped
    // instead of being written into it.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(whenCreating);
    }
}
}

void appendRecord(const QString& fileName, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    write(fileName, bytes + '\n', bytes);
}

void appendLine(const QString& fileName, const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    write(fileName, bytes, bytes);
}

}

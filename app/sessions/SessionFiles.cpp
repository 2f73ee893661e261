#include "sessions/SessionFiles.h"

#include "core/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QLatin1Char hashSeparator('~');
constexpr int hashLength = 12;
// Keeps "<safe>~<hash>.json" well below the usual 255-byte limit of a file name.
constexpr int maxSafeBytes = 180;

bool isHashEnding(QStringView text)
{
    if (text.size() != hashLength)
        return false;
    for (QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

}

QString SessionFiles::safeFileName(const QString& clipName)
{
    QString safe = clipName;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    safe.replace(QLatin1Char(':'), QLatin1Char('_'));
    safe.replace(QLatin1Char(' '), QLatin1Char('_'));
    return safe;
}

QString SessionFiles::clipFileBaseName(const QString& clipName)
{
    QString safe = safeFileName(clipName);
    const bool plain = safe == clipName && !clipName.contains(hashSeparator)
        && clipName.toUtf8().size() <= maxSafeBytes && !clipName.isEmpty();
    if (plain)
        return safe;
    while (safe.toUtf8().size() > maxSafeBytes)
        safe.chop(1);
    const QByteArray hash = QCryptographicHash::hash(clipName.toUtf8(), QCryptographicHash::Sha256).toHex();
    return safe + hashSeparator + QString::fromLatin1(hash.left(hashLength));
}

QString SessionFiles::clipKeyFromBaseName(const QString& baseName)
{
    const qsizetype at = baseName.lastIndexOf(hashSeparator);
    if (at >= 0 && isHashEnding(QStringView(baseName).mid(at + 1)))
        return baseName.left(at);
    return baseName;
}

SessionFiles::ReadResult SessionFiles::readFile(const QString& path)
{
    ReadResult result;
    const QFileInfo info(path);
    result.exists = info.exists() || info.isSymLink();
    if (!result.exists) {
        result.error = QStringLiteral("The file \"%1\" doesn't exist.").arg(info.fileName());
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

std::optional<QString> SessionFiles::decodeUtf8(const QByteArray& bytes, QString* error)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("The text is not valid UTF-8.");
        return std::nullopt;
    }
    return text;
}

bool SessionFiles::copyFolder(const QString& source, const QString& destination, QString* error)
{
    const QFileInfo sourceInfo(source);
    if (sourceInfo.isSymLink() || !sourceInfo.isDir()) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a folder.").arg(source);
        return false;
    }
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        if (error)
            *error = QStringLiteral("\"%1\" already exists.").arg(destination);
        return false;
    }
    if (!QDir().mkpath(destination)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder \"%1\".").arg(destination);
        return false;
    }
    const QDir dir(source);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString target = destination + QLatin1Char('/') + entry.fileName();
        if (entry.isSymLink()) {
            klog(QStringLiteral("SessionManager"),
                 QStringLiteral("Skipped symbolic link %1 while copying").arg(entry.absoluteFilePath()));
            continue;
        }
        if (entry.isDir()) {
            if (!copyFolder(entry.absoluteFilePath(), target, error))
                return false;
        } else if (entry.isFile()) {
            QFile file(entry.absoluteFilePath());
            if (!file.copy(target)) {
                if (error)
                    *error = QStringLiteral("Cannot copy \"%1\": %2").arg(entry.fileName(), file.errorString());
                return false;
            }
        } else {
            klog(QStringLiteral("SessionManager"),
                 QStringLiteral("Skipped special file %1 while copying").arg(entry.absoluteFilePath()));
        }
    }
    return true;
}

QString SessionFiles::uniqueSiblingPath(const QString& path, const QString& tag)
{
    QString candidate;
    do {
        candidate = path + QLatin1Char('.') + tag + QLatin1Char('-')
            + QUuid::createUuid().toString(QUuid::Id128).left(12);
    } while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink());
    return candidate;
}

bool SessionFiles::writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    if (info.isFile() && !info.isSymLink() && info.size() == bytes.size()) {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return true;
    }
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) {
        if (error)
            *error = QStringLiteral("Cannot create the folder \"%1\".").arg(info.absolutePath());
        return false;
    }
    const QString temporary = uniqueSiblingPath(path, QStringLiteral("tmp"));
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        file.close();
        QFile::remove(temporary);
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        QFile::remove(temporary);
        return false;
    }
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        return false;
    }
    return true;
}

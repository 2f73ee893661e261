/*
 * Maps clip names to file base names that are distinct on disk, and reads a clip key back from
 * such a name. A name whose plain safe form is unusable or shared gets "~" plus twelve hex digits
 * of its SHA-256, and clipKeyFromBaseName strips that suffix again. Also reads files with error
 * text, decodes strict UTF-8, copies folders recursively while skipping links and special files,
 * makes unique sibling paths, and writes atomically unless the content is already identical.
 */
#include "sessions/SessionFiles.h"

#include "core/JsonEncoding.h"
#include "core/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUuid>


namespace {

const QLatin1Char hashSeparator('~');
// isHashEnding demands exactly this many characters from 0-9 and a-f, matching the lowercase
// output of toHex.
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

// True for a base name of the form "<name>~<hash>", which the loader reads back as "<name>".
bool looksHashed(const QString& baseName)
{
    // Only the text after the last '~' is judged, so "a~b~0123456789ab" counts as hashed.
    const qsizetype at = baseName.lastIndexOf(hashSeparator);
    return at >= 0 && isHashEnding(QStringView(baseName).mid(at + 1));
}

// "<safe name, shortened to fit>~<first hex digits of the name's SHA-256>".
QString hashedBaseName(const QString& clipName)
{
    QString safe = SessionFiles::safeFileName(clipName);
    // Shortened one UTF-16 unit at a time while measuring UTF-8 bytes, so multi-byte characters
    // count by their encoded size.
    while (safe.toUtf8().size() > maxSafeBytes)
        safe.chop(1);
    // The hash is taken from the original name, not the safe form, so names that collapse to the
    // same safe form still get different suffixes.
    const QByteArray hash = QCryptographicHash::hash(clipName.toUtf8(), QCryptographicHash::Sha256).toHex();
    return safe + hashSeparator + QString::fromLatin1(hash.left(hashLength));
}

}

// Only '/', ':' and space become '_'; everything else passes through, so "a b" and "a_b" collide
// on "a_b".
QString SessionFiles::safeFileName(const QString& clipName)
{
    QString safe = clipName;
    safe.replace(QLatin1Char('/'), QLatin1Char('_'));
    safe.replace(QLatin1Char(':'), QLatin1Char('_'));
    safe.replace(QLatin1Char(' '), QLatin1Char('_'));
    return safe;
}

QHash<QString, QString> SessionFiles::clipFileBaseNames(const QList<QString>& clipNames)
{
    // Clips grouped by the file name the replacement rule gives them, each group in order.
    QHash<QString, QStringList> groups;
    for (const QString& name : clipNames)
        groups[safeFileName(name)].append(name);

    QHash<QString, QString> result;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const QString& safe = it.key();
        QStringList& names = it.value();
        // Sorting makes the outcome independent of input order; duplicates are dropped after it.
        names.sort();
        names.removeDuplicates();
        // The name already equal to its safe form owns the plain name, otherwise the
        // alphabetically first; for "a b" and "a_b", "a_b" keeps "a_b" and "a b" is hashed.
        const QString owner = names.contains(safe) ? safe : names.first();
        // The plain name is refused when empty, too long, or when it already ends like a hash,
        // since the loader would strip that suffix and read back a different key.
        const bool plainAllowed = !safe.isEmpty() && safe.toUtf8().size() <= maxSafeBytes && !looksHashed(safe);
        for (const QString& name : std::as_const(names))
            result.insert(name, plainAllowed && name == owner ? safe : hashedBaseName(name));
    }
    return result;
}

QString SessionFiles::clipKeyFromBaseName(const QString& baseName)
{
    // Without a hash suffix the base name is the key unchanged.
    return looksHashed(baseName) ? baseName.left(baseName.lastIndexOf(hashSeparator)) : baseName;
}

SessionFiles::ReadResult SessionFiles::readFile(const QString& path)
{
    ReadResult result;
    const QFileInfo info(path);
    // A dangling symbolic link counts as existing, so the open error is reported instead of
    // "doesn't exist".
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
    // A read error after a successful open is reported instead of returning partial bytes.
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

std::optional<QString> SessionFiles::decodeUtf8(const QByteArray& bytes, QString* error)
{
    // Decodes the whole buffer at once; any invalid sequence makes the entire result absent.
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
    // A link to a folder is refused as the source, and an existing destination, even a dangling
    // link, is never merged into.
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
    // Hidden and system entries are included; sorting by name fixes the copy order and so which
    // failure is met first.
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
            // Stops at the first failure and leaves what was already copied in place.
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
        // Appends '.', the tag, '-' and twelve hex digits of a random UUID, retrying while
        // anything, a link included, already sits at that path.
        candidate = path + QLatin1Char('.') + tag + QLatin1Char('-')
            + QUuid::createUuid().toString(QUuid::Id128).left(12);
    } while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink());
    return candidate;
}

bool SessionFiles::writeAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    const QFileInfo info(path);
    // When a regular file of the same size already holds exactly these bytes, nothing is written
    // and true is returned; a link is always rewritten, and an open or read failure falls through
    // to the write.
    if (info.isFile() && !info.isSymLink() && info.size() == bytes.size()) {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return true;
    }
    return JsonEncoding::writeFileAtomically(path, bytes, error);
}

/*
 * Decides which folders hold an FCPXML's media and whether the process can read them.
 * ensureMediaAccess collects the local src paths of assets, reduces them to root folders with
 * findRootFolders, and records the ones canAccess rejects in m_pending. requestAccessToAllPending
 * asks the chooser callback for each pending folder; each grant joins m_accessible and is saved as
 * a base64 path string in the defaults dictionary under bookmarkKey(). The constructor reads these
 * back through restoreBookmarks. unreadableMedia draws on m_mediaPaths and m_pending from the last
 * successful ensureMediaAccess.
 */
#include "audio/MediaAccessManager.h"

#include "fcpxml/FCPXMLDocument.h"
#include "core/Log.h"
#include "core/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace {
const QString kComponent = QStringLiteral("MediaAccessManager");

// "/", then each name: "/a/b" → ["/", "a", "b"].
QStringList pathComponents(const QString& path)
{
    // Relative paths also get "/" prepended, so component 0 is always "/".
    QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.prepend(QStringLiteral("/"));
    return parts;
}

QString joinComponents(const QStringList& components, int count)
{
    // Joins the first count components, including the leading "/"; for example, ["/", "Volumes",
    // "Disk", "A"] with count 3 gives "/Volumes/Disk".
    return QLatin1Char('/') + components.mid(1, count - 1).join(QLatin1Char('/'));
}

// The root under a user folder made of the first `userDepth` components: the user folder plus
// at most two more folders, never the file's own name.
std::optional<QString> userRoot(const QStringList& c, int userDepth)
{
    const int n = static_cast<int>(c.size());
    if (n <= userDepth)
        return std::nullopt;
    // For example, ["/", "Users", "u", "Movies", "Shoot", "Day1", "a.mov"] with userDepth 3 gives
    // k = 5 and "/Users/u/Movies/Shoot". ["/", "Users", "u", "a.mov"] gives k = 3 and "/Users/u",
    // and "/Users/u" alone gives nullopt.
    const int k = std::min(n, userDepth + 3) - 1;
    return joinComponents(c, k);
}
}

MediaAccessManager& MediaAccessManager::shared()
{
    static MediaAccessManager instance;
    return instance;
}

MediaAccessManager::MediaAccessManager(UserDefaults* defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    restoreBookmarks();
}

UserDefaults& MediaAccessManager::defaults() const
{
    return m_defaults ? *m_defaults : UserDefaults::shared();
}

// ---- roots ----

bool MediaAccessManager::folderCovers(const QString& folder, const QString& path)
{
    const QString f = QDir::cleanPath(folder);
    const QString p = QDir::cleanPath(path);
    // The "/" suffix in the prefix test below keeps "/a/bc" from counting as inside "/a/b"; "/"
    // covers every path.
    if (f == p || f == QLatin1String("/"))
        return true;
    return p.startsWith(f + QLatin1Char('/'));
}

QSet<QString> MediaAccessManager::findRootFolders(const QStringList& mediaPaths)
{
    QSet<QString> roots;
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    // A HOME of "/" has only one component and is ignored by the home rule below.
    const QStringList homeComponents = home.isEmpty() ? QStringList() : pathComponents(home);
    for (const QString& path : mediaPaths) {
        const QStringList c = pathComponents(path);
        const int n = static_cast<int>(c.size());
        // Paths with fewer than three components, and paths that match no rule below, get no root
        // and are never checked.
        if (n < 3)
            continue;
        const QString first = c.at(1);
        if (first == QLatin1String("Volumes")) {
            // For example, "/Volumes/Disk/Shoot/a.mov" gives "/Volumes/Disk",
            // "/media/u/Disk/a.mov" gives "/media/u/Disk", and "/run/media/u/Disk/a.mov" gives
            // "/run/media/u/Disk".
            roots.insert(joinComponents(c, 3));
        } else if (first == QLatin1String("media") && n >= 5) {
            roots.insert(joinComponents(c, 4));
        } else if (first == QLatin1String("run") && n >= 6 && c.at(2) == QLatin1String("media")) {
            roots.insert(joinComponents(c, 5));
        } else if (first == QLatin1String("mnt") && n >= 4) {
            roots.insert(joinComponents(c, 3));
        } else if (first == QLatin1String("Users") || first == QLatin1String("home")) {
            if (const auto root = userRoot(c, 3))
                roots.insert(*root);
        } else if (homeComponents.size() > 1 && c.mid(0, homeComponents.size()) == homeComponents) {
            if (const auto root = userRoot(c, static_cast<int>(homeComponents.size())))
                roots.insert(*root);
        }
    }
    return roots;
}

bool MediaAccessManager::canAccess(const QString& folder) const
{
    // A granted folder that covers the root settles the check; otherwise only the root folder
    // itself must exist and be readable, not the files inside it.
    for (const QString& granted : m_accessible) {
        if (folderCovers(granted, folder)) {
            klog(kComponent, QStringLiteral("Have bookmark access for: ") + folder);
            return true;
        }
    }
    // No sandbox: what the process can read needs no grant, on an external volume too.
    const bool readable = isReadableFolder(folder);
    klog(kComponent, QStringLiteral("Direct access check for ") + folder + QStringLiteral(": ")
                         + (readable ? QStringLiteral("true") : QStringLiteral("false")));
    return readable;
}

bool MediaAccessManager::isReadableFolder(const QString& folder) const
{
    const QFileInfo info(folder);
    return info.exists() && info.isReadable();
}

std::optional<QString> MediaAccessManager::unreadableMedia() const
{
    QStringList paths = m_mediaPaths;
    paths.sort();
    // Reports only the first path, in sorted order, that lies under a pending folder; if that file
    // opens, the folder is blamed instead.
    for (const QString& path : std::as_const(paths)) {
        const bool pending = std::any_of(m_pending.cbegin(), m_pending.cend(),
                                         [&](const QString& folder) { return folderCovers(folder, path); });
        if (!pending)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return path + QStringLiteral(": ") + file.errorString();
        return path + QStringLiteral(": its folder cannot be read");
    }
    return std::nullopt;
}

// ---- bookmarks ----

QHash<QString, QString> MediaAccessManager::loadBookmarkData() const
{
    QHash<QString, QString> result;
    const QJsonObject stored = defaults().dictionary(bookmarkKey());
    // Entries whose value is not a string are ignored.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        if (it.value().isString())
            result.insert(it.key(), it.value().toString());
    return result;
}

void MediaAccessManager::restoreBookmarks()
{
    const auto stored = loadBookmarkData();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // Undecodable base64 yields empty bytes and is reported as unreadable rather than granting
        // a folder.
        const QByteArray bytes = QByteArray::fromBase64(it.value().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const QString folder = QString::fromUtf8(bytes);
        const QFileInfo info(folder);
        QString problem;
        if (bytes.isEmpty())
            problem = QStringLiteral("the stored bookmark cannot be read");
        else if (!info.isDir())
            problem = QStringLiteral("the folder does not exist");
        else if (!info.isReadable())
            problem = QStringLiteral("the folder is not readable");
        if (!problem.isEmpty()) {
            klogWarning(kComponent, QStringLiteral("Failed to restore bookmark for ") + it.key() + QStringLiteral(": ") + problem);
            continue;
        }
        // A stored path that differs from its key is only logged; the decoded path is the one
        // granted.
        if (QDir::cleanPath(folder) != QDir::cleanPath(it.key()))
            klog(kComponent, QStringLiteral("Bookmark stale for: ") + it.key());
        m_accessible.insert(QDir::cleanPath(folder));
        klog(kComponent, QStringLiteral("Restored access to: ") + QDir::cleanPath(folder));
    }
}

void MediaAccessManager::saveBookmark(const QString& folder)
{
    const QFileInfo info(folder);
    // Unreadable folders are not persisted, but requestAccess still grants them for this session.
    if (!info.isDir() || !info.isReadable()) {
        klogWarning(kComponent, QStringLiteral("Failed to create bookmark: the folder %1 cannot be read").arg(folder));
        return;
    }
    QJsonObject stored = defaults().dictionary(bookmarkKey());
    // Keyed by the path itself, so saving the same folder again overwrites its entry.
    stored.insert(folder, QString::fromLatin1(folder.toUtf8().toBase64()));
    defaults().set(bookmarkKey(), stored);
    if (!defaults().lastError().isEmpty()) {
        klogWarning(kComponent, QStringLiteral("Failed to create bookmark: ") + defaults().lastError());
        return;
    }
    klog(kComponent, QStringLiteral("Saved bookmark for: ") + folder);
}

// ---- checking and asking ----

bool MediaAccessManager::ensureMediaAccess(const QString& fcpxmlText)
{
    QStringList mediaPaths;
    // A parse failure returns false without changing m_mediaPaths or m_pending.
    try {
        const FCPXMLDocument document = FCPXMLDocument::fromXmlString(fcpxmlText);
        for (const FCPXMLElement& resource : document.resources()) {
            if (!resource.is(FCPXMLElementKind::Asset))
                continue;
            std::vector<FCPXMLElement> reps = resource.children(FCPXMLElementKind::MediaRep);
            if (reps.empty() && resource.hasAttribute("src"))
                reps.push_back(resource); // the old form: src on the asset itself
            for (const FCPXMLElement& rep : reps) {
                const auto url = rep.src();
                if (url && url->isLocalFile())
                    mediaPaths << url->toLocalFile();
            }
        }
    } catch (const std::exception& e) {
        klogWarning(kComponent, QStringLiteral("Failed to parse FCPXML: ") + QString::fromUtf8(e.what()));
        return false;
    }
    // The list is kept for unreadableMedia.
    m_mediaPaths = mediaPaths;
    const QSet<QString> roots = findRootFolders(mediaPaths);
    klog(kComponent, QStringLiteral("Found %1 media files in %2 root folder(s)").arg(mediaPaths.size()).arg(roots.size()));
    QStringList sortedRoots(roots.begin(), roots.end());
    sortedRoots.sort();
    for (const QString& root : sortedRoots)
        klog(kComponent, QStringLiteral("Root folder: ") + root);
    QSet<QString> missing;
    for (const QString& root : sortedRoots) {
        if (!canAccess(root)) {
            missing.insert(root);
            klog(kComponent, QStringLiteral("NEEDS ACCESS: ") + root);
        }
    }
    if (!missing.isEmpty()) {
        // m_pending is replaced only when some root is inaccessible.
        m_pending = missing;
        emit pendingFoldersChanged();
        klog(kComponent, QStringLiteral("Need access to %1 folder(s)").arg(missing.size()));
        return false;
    }
    klog(kComponent, QStringLiteral("All media folders accessible"));
    return true;
}

bool MediaAccessManager::requestAccessToAllPending()
{
    // A sorted copy is needed because requestAccess erases entries from m_pending while this loop
    // runs. The first refusal stops the loop, and true means every pending folder was covered by
    // some grant.
    QStringList snapshot(m_pending.begin(), m_pending.end());
    snapshot.sort();
    for (const QString& folder : snapshot)
        if (!requestAccess(folder))
            return false;
    return m_pending.isEmpty();
}

bool MediaAccessManager::requestAccess(const QString& folder)
{
    std::optional<QString> chosen;
    // With no chooser set, the request behaves like a cancel; the dialog opens at the pending
    // folder's parent.
    if (m_chooser)
        chosen = m_chooser(QStringLiteral("Grant Media Access"),
                           QStringLiteral("Please select your media folder to allow audio export:\n") + folder,
                           QFileInfo(QDir::cleanPath(folder)).path());
    if (!chosen || chosen->isEmpty()) {
        klog(kComponent, QStringLiteral("User cancelled folder selection"));
        return false;
    }
    // The folder the user picks may differ from the one asked for, and it is granted either way.
    const QString granted = QDir::cleanPath(*chosen);
    saveBookmark(granted);
    m_accessible.insert(granted);
    emit accessibleFoldersChanged();
    // Only the folders the chosen one really covers stop being pending.
    bool changed = false;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (folderCovers(granted, *it)) {
            it = m_pending.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed)
        emit pendingFoldersChanged();
    klog(kComponent, QStringLiteral("Access granted to: ") + granted);
    return true;
}

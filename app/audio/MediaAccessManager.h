#pragma once
// Makes sure the media folders an FCPXML event refers to can be read. It derives each media
// file's root folder, checks it, asks the user for missing ones through a folder chooser, and
// remembers granted folders in the user defaults ("MediaFolderBookmarks": folder path →
// Base64 of the path's bytes). Linux has no sandbox grants: a folder the process can read counts
// as granted without a question, on an external volume as anywhere else, and a remembered
// folder that exists and is readable counts as granted. A granted folder covers a path only when
// the path lies inside it (whole path components). Roots:
//   - external volumes: /Volumes/<name>, /media/<user>/<name>, /run/media/<user>/<name>,
//     /mnt/<name>;
//   - home folders (/Users/<u>, /home/<u>, and $HOME): the user folder plus at most two more
//     folders below it;
//   - anything else: no root, never asked for.
// Main thread only. The chooser is installed by the UI (no widgets here); without one every
// request counts as cancelled.
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class UserDefaults;

class MediaAccessManager : public QObject {
    Q_OBJECT
public:
    static MediaAccessManager& shared();
    // A manager on a given defaults store (tests); nullptr uses UserDefaults::shared().
    explicit MediaAccessManager(UserDefaults* defaults = nullptr, QObject* parent = nullptr);

    static QString bookmarkKey() { return QStringLiteral("MediaFolderBookmarks"); }

    QSet<QString> accessibleFolders() const { return m_accessible; }
    QSet<QString> pendingFolders() const { return m_pending; }

    // True when every root folder of the event's media can be read now.
    bool ensureMediaAccess(const QString& fcpxmlText);
    // After a check that found folders it cannot read: the first media file (in path order)
    // under a pending folder and why it cannot be read ("<path>: Permission denied"); none when
    // nothing is pending.
    std::optional<QString> unreadableMedia() const;
    // Asks for each pending folder; false as soon as one is cancelled, else whether none is
    // pending afterwards.
    bool requestAccessToAllPending();
    // Shows the chooser for one folder; true when the user chose a folder.
    bool requestAccess(const QString& folder);

    // Opening and closing access around long work (counted; nothing to open on Linux).
    void startAccessingSecurityScopedResources() { ++m_startCount; }
    void stopAccessingSecurityScopedResources() { ++m_stopCount; }
    int startCount() const { return m_startCount; }
    int stopCount() const { return m_stopCount; }

    // (title, message, folder to open in) → the chosen folder, or nullopt when cancelled.
    using FolderChooser = std::function<std::optional<QString>(const QString& title, const QString& message,
                                                               const QString& startFolder)>;
    void setFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }

    // The root folders of media file paths (see above).
    static QSet<QString> findRootFolders(const QStringList& mediaPaths);
    // True when path is folder itself or lies inside it.
    static bool folderCovers(const QString& folder, const QString& path);
    bool canAccess(const QString& folder) const;

signals:
    void accessibleFoldersChanged();
    void pendingFoldersChanged();

protected:
    // Whether the folder exists and can be read (the file system's answer).
    virtual bool isReadableFolder(const QString& folder) const;

private:
    UserDefaults& defaults() const;
    QHash<QString, QString> loadBookmarkData() const;
    void restoreBookmarks();
    void saveBookmark(const QString& folder);

    UserDefaults* m_defaults;
    QSet<QString> m_accessible;
    QSet<QString> m_pending;
    QStringList m_mediaPaths;   // of the last check
    FolderChooser m_chooser;
    int m_startCount = 0;
    int m_stopCount = 0;
};

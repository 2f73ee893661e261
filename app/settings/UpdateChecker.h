#pragma once
// The update check of "Check for Updates…": only when the user asks, it reads a small JSON feed
// ({"version": "1.2", "url": "https://…"}) from the address in KESTRUNE_UPDATE_FEED_URL (no
// address is built in) and reports whether a newer version exists. It downloads, installs and
// runs nothing; a newer version is offered only as a link to its https release page.
// Main thread only.
#include "settings/SoftwareUpdater.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

#include <QNetworkReply>

class QNetworkAccessManager;

class UpdateChecker : public QObject, public SoftwareUpdater {
    Q_OBJECT
public:
    struct Outcome {
        enum class Kind { upToDate, newerVersion, noFeed, failed };
        Kind kind = Kind::failed;
        QString currentVersion;
        QString newestVersion;            // upToDate, newerVersion
        std::optional<QUrl> releasePage;  // newerVersion: only an https page
        QString failure;                  // failed: what went wrong

        QString title() const;
        QString message() const;
    };

    static constexpr int requestTimeoutMs = 15000;
    static constexpr qint64 maximumFeedBytes = 64 * 1024;

    // The version this build reports: the application version, "1.0" when none is set.
    static QString installedVersion();
    // The feed address from the environment; nothing when unset or empty.
    static std::optional<QUrl> feedAddress();

    explicit UpdateChecker(QString currentVersion = installedVersion(), QObject* parent = nullptr);
    ~UpdateChecker() override;

    bool canCheckForUpdates() const override { return !m_reply; }
    // Starts a check; finished() reports it (also for "no feed"). Ignored while a check runs.
    void checkForUpdates() override;

    // The outcome for a feed document.
    static Outcome evaluate(const QByteArray& feed, const QString& currentVersion);
    // Numeric comparison of dotted versions ("1.10" > "1.9", "1.0" == "1"); <0, 0 or >0.
    // Nothing when either is not a dotted list of whole numbers.
    static std::optional<int> compareVersions(const QString& a, const QString& b);

signals:
    void finished(const UpdateChecker::Outcome& outcome);

private:
    void replyFinished();

    QString m_currentVersion;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_tooLarge = false;
};
Q_DECLARE_METATYPE(UpdateChecker::Outcome)

/*
 * Runs a user-started update check. checkForUpdates validates the feed address from the
 * environment and issues one GET; replyFinished turns the reply into an Outcome, using evaluate
 * for a 200 body. Each check that starts ends in one finished() signal, delivered after
 * checkForUpdates has returned. m_reply marks a check in flight, is what canCheckForUpdates and
 * the re-entry guard test, and is cleared before finished() fires.
 */
#include "settings/UpdateChecker.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {
UpdateChecker::Outcome failedOutcome(const QString& current, const QString& failure)
{
    UpdateChecker::Outcome outcome;
    outcome.kind = UpdateChecker::Outcome::Kind::failed;
    outcome.currentVersion = current;
    outcome.failure = failure;
    return outcome;
}

// Splits the trimmed text at dots into non-negative numbers. Every piece must parse whole and
// start with a digit, so "1..2", "1.a", "1.+2", "1. 2" and "-0" all give nothing.
std::optional<QList<qint64>> versionParts(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QList<qint64> parts;
    for (const QString& piece : trimmed.split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 number = piece.toLongLong(&ok);
        if (!ok || number < 0 || piece.isEmpty() || !piece.front().isDigit())
            return std::nullopt;
        parts.append(number);
    }
    return parts;
}
}

QString UpdateChecker::Outcome::title() const
{
    switch (kind) {
    case Kind::upToDate:
        return QStringLiteral("You're up to date");
    case Kind::newerVersion:
        return QStringLiteral("A new version is available");
    case Kind::noFeed:
    case Kind::failed:
        return QStringLiteral("Can't check for updates");
    }
    return {};
}

QString UpdateChecker::Outcome::message() const
{
    switch (kind) {
    case Kind::upToDate:
        return QStringLiteral("Kestrune Pro %1 is the newest version available.").arg(currentVersion);
    case Kind::newerVersion:
        // Without an https page the text says none is opened, matching evaluate, which leaves
        // releasePage unset for any other link.
        if (releasePage)
            return QStringLiteral("Kestrune Pro %1 is available; you have %2.").arg(newestVersion, currentVersion);
        return QStringLiteral("Kestrune Pro %1 is available; you have %2. The update feed gives no secure (https) "
                              "release page, so none is opened.")
            .arg(newestVersion, currentVersion);
    case Kind::noFeed:
        return QStringLiteral("No update feed is set up for this installation. To check for updates, set "
                              "KESTRUNE_UPDATE_FEED_URL to the address of the update feed.");
    case Kind::failed:
        return QStringLiteral("Checking for updates failed: %1").arg(failure);
    }
    return {};
}

QString UpdateChecker::installedVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version falls back to "1.0", so a build with no version set still
    // compares as 1.0.
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

std::optional<QUrl> UpdateChecker::feedAddress()
{
    const QString text = qEnvironmentVariable("KESTRUNE_UPDATE_FEED_URL").trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Parsed tolerantly here; checkForUpdates rejects invalid addresses and schemes other than
    // http and https.
    return QUrl(text);
}

UpdateChecker::UpdateChecker(QString currentVersion, QObject* parent)
    : QObject(parent)
    , m_currentVersion(std::move(currentVersion))
    , m_network(new QNetworkAccessManager(this))
{
}

UpdateChecker::~UpdateChecker()
{
    // Aborting a reply still in flight stops the transfer before the manager, a child of this
    // object, is destroyed.
    if (m_reply)
        m_reply->abort();
}

std::optional<int> UpdateChecker::compareVersions(const QString& a, const QString& b)
{
    const std::optional<QList<qint64>> left = versionParts(a);
    const std::optional<QList<qint64>> right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    // Missing trailing parts count as 0. "1" against "1.0.0" compares 1,0,0 with 1,0,0 and returns
    // 0; "1.10" against "1.9" finds 10 > 9 at index 1 and returns 1.
    const qsizetype count = std::max(left->size(), right->size());
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 l = left->value(i, 0);
        const qint64 r = right->value(i, 0);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

UpdateChecker::Outcome UpdateChecker::evaluate(const QByteArray& feed, const QString& currentVersion)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return failedOutcome(currentVersion, QStringLiteral("the update feed is not a JSON object."));
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!version.isString())
        return failedOutcome(currentVersion, QStringLiteral("the update feed names no version."));
    const QString newest = version.toString().trimmed();
    const std::optional<int> order = compareVersions(newest, currentVersion);
    if (!order)
        return failedOutcome(currentVersion,
                             QStringLiteral("the update feed's version \"%1\" is not a version number.").arg(newest));
    Outcome outcome;
    outcome.currentVersion = currentVersion;
    outcome.newestVersion = newest;
    // A feed version equal to or older than the installed one reports up to date.
    if (*order <= 0) {
        outcome.kind = Outcome::Kind::upToDate;
        return outcome;
    }
    outcome.kind = Outcome::Kind::newerVersion;
    // A missing url reads as an empty string, which gives an invalid QUrl. Only a valid https link
    // with a host is kept, so the outcome can be newerVersion with no page.
    const QUrl page(object.value(QStringLiteral("url")).toString().trimmed(), QUrl::StrictMode);
    if (page.isValid() && page.scheme() == QLatin1String("https") && !page.host().isEmpty())
        outcome.releasePage = page;
    return outcome;
}

void UpdateChecker::checkForUpdates()
{
    // One check at a time: a call while a request runs does nothing and emits nothing.
    if (m_reply)
        return;
    const std::optional<QUrl> feed = feedAddress();
    if (!feed) {
        Outcome outcome;
        outcome.kind = Outcome::Kind::noFeed;
        outcome.currentVersion = m_currentVersion;
        // Reported on the next turn, like every other outcome.
        QTimer::singleShot(0, this, [this, outcome]() { emit finished(outcome); });
        return;
    }
    if (!feed->isValid() || (feed->scheme() != QLatin1String("https") && feed->scheme() != QLatin1String("http"))) {
        const Outcome outcome = failedOutcome(
            m_currentVersion, QStringLiteral("the update feed address \"%1\" is not an http or https address.")
                                  .arg(feed->toString()));
        QTimer::singleShot(0, this, [this, outcome]() { emit finished(outcome); });
        return;
    }
    QNetworkRequest request(*feed);
    request.setTransferTimeout(requestTimeoutMs);
    // Redirects are followed only when they do not lower security, so an https feed cannot be sent
    // to http. The transfer timeout aborts a stalled request after 15 s.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    klogLine(QStringLiteral("[Updates] Checking %1").arg(feed->toString()));
    m_tooLarge = false;
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        // Past 64 KiB the reply is aborted. The abort still ends in finished, and the flag tells
        // replyFinished why.
        if (m_reply && received > maximumFeedBytes) {
            m_tooLarge = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, &UpdateChecker::replyFinished);
}

void UpdateChecker::replyFinished()
{
    QNetworkReply* reply = m_reply.data();
    if (!reply)
        return;
    // deleteLater, not delete, because this runs inside the reply's own finished signal.
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    Outcome outcome;
    // Order matters: the size abort also sets a network error, so it is checked first. A network
    // error with no HTTP status reports the error text, while an HTTP error such as 404 reports
    // its status; only 200 goes to evaluate.
    if (m_tooLarge)
        outcome = failedOutcome(m_currentVersion, QStringLiteral("the update feed is too large."));
    else if (reply->error() != QNetworkReply::NoError && status == 0)
        outcome = failedOutcome(m_currentVersion, reply->errorString());
    else if (status != 200)
        outcome = failedOutcome(m_currentVersion, QStringLiteral("the update feed answered with HTTP %1.").arg(status));
    else
        outcome = evaluate(body, m_currentVersion);
    // Cleared before emitting, so a slot receiving finished sees canCheckForUpdates true and may
    // start the next check.
    m_reply = nullptr;
    klogLine(QStringLiteral("[Updates] %1").arg(outcome.message()));
    emit finished(outcome);
}

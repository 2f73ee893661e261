/*
 * Carries file paths from a later start of the program to the one already running, over a local
 * socket at socketPath(). The sender connects, checks the peer's user, writes one compact JSON
 * array and disconnects. The receiver, once listen() has succeeded, checks each connection's peer
 * and collects bytes until the sender disconnects; only then does it parse them and emit
 * filesReceived, so the disconnect marks the end of the message. A failed listen leaves m_server
 * set, so later calls to listen() report false without retrying.
 */
#include "InstanceChannel.h"

#include "core/AppPaths.h"
#include "core/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {
const QString component = QStringLiteral("InstanceChannel");
}

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent)
{
}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::socketPath()
{
    return AppPaths::privateTempPath(QStringLiteral("instance.sock"));
}

bool InstanceChannel::peerIsSameUser(const QLocalSocket& socket)
{
    // No open descriptor, or any failure reading the peer's credentials, counts as a different
    // user.
    const qintptr descriptor = socket.socketDescriptor();
    if (descriptor < 0)
        return false;
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    // SO_PEERCRED gives the peer's user id; only an exact match with this process's real user id
    // passes.
    return credentials.uid == getuid();
}

bool InstanceChannel::handToRunningInstance(const QStringList& paths, int timeoutMs)
{
    const QString path = socketPath();
    // No socket file means no instance is listening, so the caller goes on alone without waiting
    // out the timeout.
    if (!QFileInfo::exists(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsSameUser(socket)) {
        klogWarning(component, QStringLiteral("The running instance's socket belongs to another user; not handing files to it."));
        socket.abort();
        return false;
    }
    QJsonArray list;
    // Relative paths are resolved here against this process's working directory, because the
    // receiver's working directory may differ.
    for (const QString& file : paths)
        list.append(QFileInfo(file).absoluteFilePath());
    socket.write(QJsonDocument(list).toJson(QJsonDocument::Compact));
    socket.flush();
    bool written = true;
    // Waits until the buffer is drained or one wait times out; a timeout makes the result false.
    while (socket.bytesToWrite() > 0 && written)
        written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return written;
}

bool InstanceChannel::listen()
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath();
    if (QFileInfo::exists(path)) {
        // Someone answering means another window runs; nobody answering means a leftover.
        QLocalSocket probe;
        probe.connectToServer(path);
        // A leftover file with no server behind it refuses connections, so a connection within 500
        // ms means a live listener.
        if (probe.waitForConnected(500)) {
            probe.abort();
            klogWarning(component, QStringLiteral("Another window already listens; this one takes no hand-offs."));
            return false;
        }
        // Removing the stale file lets the listen below bind to the same path.
        QLocalServer::removeServer(path);
    }
    if (!m_server->listen(path)) {
        klogWarning(component, QStringLiteral("Cannot listen for hand-offs: ") + m_server->errorString());
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    return true;
}

bool InstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}

void InstanceChannel::accept()
{
    // One newConnection signal can stand for several pending sockets, so all of them are taken.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(*socket)) {
            klogWarning(component, QStringLiteral("Refused a hand-off from another user."));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Shared by the two handlers below, which outlive this call and run on the socket's later
        // events.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer]() {
            buffer->append(socket->readAll());
            // A message over maxMessageBytes (1 MiB) is dropped whole and the connection cut.
            if (buffer->size() > maxMessageBytes) {
                klogWarning(component, QStringLiteral("Refused an oversized hand-off."));
                buffer->clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer]() {
            buffer->append(socket->readAll());
            socket->deleteLater();
            // A connection that sent no bytes emits nothing, whereas the text "[]" still emits
            // filesReceived with an empty list.
            if (buffer->isEmpty())
                return;
            QJsonParseError error {};
            const QJsonDocument document = QJsonDocument::fromJson(*buffer, &error);
            if (error.error != QJsonParseError::NoError || !document.isArray()) {
                klogWarning(component, QStringLiteral("Ignored a hand-off that is not a list of paths."));
                return;
            }
            QStringList paths;
            for (const QJsonValue& value : document.array()) {
                // Entries that are not strings, or are empty, are skipped: ["/a", 3, ""] yields
                // just "/a".
                if (value.isString() && !value.toString().isEmpty())
                    paths.append(value.toString());
            }
            emit filesReceived(paths);
        });
    }
}

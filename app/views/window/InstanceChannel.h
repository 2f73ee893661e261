#pragma once
// One running window per user and data folder: the first start listens on a local socket in the
// private temporary folder (mode 0700, owned by the user); a later start hands its files to it
// and ends. Both ends check that the peer runs as the same user; any other peer is refused.
//
// Wire form: one JSON array of absolute paths, UTF-8, sent in one connection; at most
// maxMessageBytes.
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxMessageBytes = 1 << 20;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // "<private temporary folder>/instance.sock".
    static QString socketPath();
    // True when a running instance took the paths (an empty list only brings it forward).
    static bool handToRunningInstance(const QStringList& paths, int timeoutMs = 2000);
    // True when the socket's peer runs as this process's user.
    static bool peerIsSameUser(const QLocalSocket& socket);

    // Starts listening (a leftover socket with nobody behind it is replaced). False with a log
    // line when that is impossible; the program then runs without the hand-off.
    bool listen();
    bool isListening() const;

signals:
    // Paths a later start handed in (possibly none: the user started the program again).
    void filesReceived(const QStringList& paths);

private:
    void accept();

    QLocalServer* m_server = nullptr;
};

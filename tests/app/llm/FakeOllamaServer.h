/*
 * Serves a fake language-model HTTP endpoint on a loopback port that the system picks, so tests
 * can script replies and then inspect what a client sent. Each accepted connection gets its own
 * read buffer. Once the head and the body named by Content-Length have arrived, the request is
 * parsed, appended to requests and passed to handler. The connection is then given one response
 * and closed. Tests set handler before triggering the client and read requests afterwards.
 */
#pragma once
// A small HTTP server on 127.0.0.1 that answers as a language-model server speaking the Ollama
// API does, and records the requests it received.
#include <QByteArray>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>

class FakeOllamaServer : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        QByteArray head;  // request line and header lines
        // Parses the body anew on each call; a body that is not a JSON object yields an empty
        // object.
        QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        bool hang = false;  // never answer (for time-outs)
    };

    std::function<Reply(const Request&)> handler;
    QList<Request> requests;

    FakeOllamaServer()
    {
        // Port 0 lets the system pick a free port, which baseUrl() reads back through
        // serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* socket = server.nextPendingConnection())
                serve(socket);
        });
    }

    // Stops listening: later requests to baseUrl() are refused.
    void close() { server.close(); }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

    static Reply json(const QJsonObject& object, int status = 200)
    {
        return Reply { status, QJsonDocument(object).toJson(QJsonDocument::Compact), false };
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer]() {
            buffer->append(socket->readAll());
            // Data can arrive over several readyRead calls, so the lambda returns early until the
            // blank line ending the head is buffered, and again until the whole body is there;
            // e.g. headerEnd 40 and Content-Length 12 need 40 + 4 + 12 = 56 bytes.
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            const QByteArray head = buffer->left(headerEnd);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                // The header name is matched case-insensitively, and 15 is the length of
                // "content-length:"; without the header the body length stays 0.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer->size() < headerEnd + 4 + length)
                return;
            const QList<QByteArray> requestLine = head.split('\n').first().trimmed().split(' ');
            Request request { requestLine.value(0), requestLine.value(1), buffer->mid(headerEnd + 4, length), head };
            buffer->clear();
            requests.append(request);
            // With no handler set, every request is answered 404 with an empty body.
            const Reply reply = handler ? handler(request) : Reply { 404, {}, false };
            // A hanging reply leaves the socket open and unanswered, so only the client's own
            // timeout can end the call.
            if (reply.hang)
                return;
            QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n"
                                  "Content-Type: application/json\r\nConnection: close\r\nContent-Length: "
                + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
            socket->write(response);
            socket->disconnectFromHost();
        });
        // The socket is deleted once it disconnects, whether the peer closed it or
        // disconnectFromHost did.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer server;
};

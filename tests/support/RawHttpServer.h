#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

#include <algorithm>
#include <memory>

// A minimal HTTP/1.1 server on 127.0.0.1 for what the fake service cannot do:
// replies that break after their headers, stall, trickle, or run on past any
// sensible size. It lives on the thread that made it, so a test's event loop
// (QCoro::waitFor, QTRY_*) drives it. Every connection serves one request.
class RawHttpServer : public QObject {
public:
    struct Reply {
        enum class Kind {
            complete, // 200 with `body`
            cutShort, // 200 announcing more than `body`, then the connection closes
            resetAfterHeaders, // 200 announcing more than `body`, then the connection is reset
            stall, // 200 announcing more than `body`, then nothing, the connection open
            trickle, // 200 announcing a large body, then one byte every 50 ms
            stream, // 200 with `streamLength` bytes, as fast as the peer reads
        };
        Kind kind = Kind::complete;
        QByteArray body = {};
        qint64 streamLength = 0;
        bool chunked = false; // stream: chunked transfer encoding instead of a length
    };

    RawHttpServer() { QObject::connect(&m_server, &QTcpServer::newConnection, this, &RawHttpServer::accept); }

    bool start() { return m_server.listen(QHostAddress::LocalHost); }
    QString apiUrl() const { return QStringLiteral("http://127.0.0.1:%1/api").arg(m_server.serverPort()); }

    // The reply to a request whose target contains `targetPart`; the first
    // route that matches wins; anything else gets `{}`.
    void route(const QByteArray& targetPart, Reply reply) { m_routes.append({targetPart, std::move(reply)}); }

    // Requests received whose target contains `targetPart`.
    int requestCount(const QByteArray& targetPart = QByteArray()) const
    {
        return int(std::count_if(m_targets.begin(), m_targets.end(),
                                 [&](const QByteArray& target) { return target.contains(targetPart); }));
    }

    // Bytes of streamed body handed to the connection, and whether the peer
    // went away before all of it was sent.
    qint64 streamedBytes() const { return m_streamed; }
    bool streamAbandoned() const { return m_streamAbandoned; }
    bool streamFinished() const { return m_streamFinished; }

private:
    struct Route {
        QByteArray targetPart;
        Reply reply;
    };

    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                if (socket->property("answered").toBool()) {
                    socket->readAll();
                    return;
                }
                buffer->append(socket->readAll());
                const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    return;
                qint64 bodyLength = 0;
                for (const QByteArray& line : buffer->left(headerEnd).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        bodyLength = line.mid(15).trimmed().toLongLong();
                }
                if (buffer->size() < headerEnd + 4 + bodyLength)
                    return;
                socket->setProperty("answered", true);
                const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
                const QByteArray target = requestLine.value(1);
                m_targets.append(target);
                answer(socket, target);
            });
        }
    }

    void answer(QTcpSocket* socket, const QByteArray& target)
    {
        Reply reply{Reply::Kind::complete, QByteArrayLiteral("{}")};
        for (const Route& route : m_routes) {
            if (target.contains(route.targetPart)) {
                reply = route.reply;
                break;
            }
        }
        const auto head = [](const QByteArray& length) {
            return QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n")
                + length + QByteArrayLiteral("\r\n\r\n");
        };
        const auto announcing = [&](qint64 length) { return head("Content-Length: " + QByteArray::number(length)); };
        switch (reply.kind) {
        case Reply::Kind::complete:
            socket->write(announcing(reply.body.size()) + reply.body);
            socket->disconnectFromHost();
            break;
        case Reply::Kind::cutShort:
            socket->write(announcing(reply.body.size() + 1000) + reply.body);
            socket->disconnectFromHost();
            break;
        case Reply::Kind::resetAfterHeaders: {
            socket->write(announcing(reply.body.size() + 1000) + reply.body);
            socket->flush();
            // No lingering: closing sends a reset instead of an orderly end.
            const linger noLinger{1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger);
            QTimer::singleShot(50, socket, [socket] { socket->abort(); });
            break;
        }
        case Reply::Kind::stall:
            socket->write(announcing(reply.body.size() + 1000) + reply.body);
            break;
        case Reply::Kind::trickle: {
            socket->write(announcing(1000000) + reply.body);
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write(" "); });
            timer->start(50);
            break;
        }
        case Reply::Kind::stream:
            stream(socket, reply, reply.chunked ? head("Transfer-Encoding: chunked") : announcing(reply.streamLength));
            break;
        }
    }

    // Writes the body in pieces, each when the last has nearly left, so the
    // server itself never holds much and the count shows what the peer took.
    void stream(QTcpSocket* socket, const Reply& reply, const QByteArray& head)
    {
        m_streamed = 0;
        m_streamAbandoned = false;
        m_streamFinished = false;
        socket->write(head);
        const QByteArray piece(64 * 1024, 'x');
        const qint64 total = reply.streamLength;
        const bool chunked = reply.chunked;
        const auto more = [this, socket, piece, total, chunked] {
            while (socket->bytesToWrite() < 256 * 1024 && m_streamed < total) {
                const QByteArray data = piece.left(qsizetype(std::min<qint64>(piece.size(), total - m_streamed)));
                if (chunked)
                    socket->write(QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n");
                else
                    socket->write(data);
                m_streamed += data.size();
            }
            if (m_streamed == total && !m_streamFinished) {
                m_streamFinished = true;
                if (chunked)
                    socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
            }
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
            if (!m_streamFinished)
                m_streamAbandoned = true;
        });
        QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this] {
            if (!m_streamFinished)
                m_streamAbandoned = true;
        });
        more();
    }

    QTcpServer m_server;
    QList<Route> m_routes;
    QList<QByteArray> m_targets;
    qint64 m_streamed = 0;
    bool m_streamAbandoned = false;
    bool m_streamFinished = false;
};

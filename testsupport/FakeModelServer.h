#pragma once

// A model server for tests and benchmarks: HTTP on 127.0.0.1 only, never
// beyond this machine.

#include <QEventLoop>
#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace vellumet::testing {

// An HTTP server on 127.0.0.1 with a thread of its own, so blocking model
// calls can talk to it from any thread. Each request gets the script's
// reply (none: the server stays silent); requests are kept as
// "METHOD /path body". It takes a bounded number of connections.
class FakeModelServer {
public:
    // Connections beyond this are refused: no test needs more.
    static constexpr int maxConnections = 32;
    using Script = std::function<std::optional<QByteArray>(const QByteArray& path)>;

    explicit FakeModelServer(Script script) : script_(std::move(script)) {
        std::promise<quint16> port;
        thread_.reset(QThread::create([this, &port] { serve(port); }));
        thread_->start();
        port_ = port.get_future().get();
    }
    ~FakeModelServer() {
        QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        thread_->wait();
    }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1").arg(port_)); }
    QList<QByteArray> requests() const {
        QMutexLocker lock(&mutex_);
        return requests_;
    }

    static QByteArray reply(int status, const QByteArray& body) {
        return "HTTP/1.1 " + QByteArray::number(status) +
               " X\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

private:
    void serve(std::promise<quint16>& port) {
        QEventLoop loop;
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        server.setMaxPendingConnections(maxConnections);
        loop_ = &loop;
        int connections = 0;
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            while (auto* socket = server.nextPendingConnection()) {
                if (++connections > maxConnections) {
                    socket->abort();
                    continue;
                }
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [=, this] {
                    *buffer += socket->readAll();
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    qsizetype length = 0;
                    for (const QByteArray& line : buffer->left(end).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    if (buffer->size() < end + 4 + length)
                        return;
                    const QList<QByteArray> first =
                        buffer->left(buffer->indexOf("\r\n")).split(' ');
                    const QByteArray path = first.value(1);
                    {
                        QMutexLocker lock(&mutex_);
                        requests_ << first.value(0) + " " + path + " " + buffer->mid(end + 4);
                    }
                    buffer->clear();
                    if (auto answer = script_(path)) {
                        socket->write(*answer);
                        socket->disconnectFromHost();
                    }
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        port.set_value(server.serverPort());
        loop.exec();
    }

    Script script_;
    std::unique_ptr<QThread> thread_;
    QEventLoop* loop_ = nullptr;
    quint16 port_ = 0;
    mutable QMutex mutex_;
    QList<QByteArray> requests_;
};

} // namespace vellumet::testing

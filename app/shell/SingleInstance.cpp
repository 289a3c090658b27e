#include "shell/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <optional>

namespace vellumet::shell {

namespace {

// How long a listener waits for a connected sender to finish.
constexpr int kReadTimeoutMs = 2000;

// The first line of a launch's message; a connection without it (a probe,
// or a stranger) opens nothing.
const QByteArray kHeader = QByteArrayLiteral("vellumet-open\n");
// The line of a launch that asked for the samples; no URL reads so.
const QByteArray kSamples = QByteArrayLiteral("samples");

std::optional<SingleInstance::Request> parseMessage(const QByteArray& message) {
    if (!message.startsWith(kHeader))
        return std::nullopt;
    SingleInstance::Request request;
    for (const QByteArray& line : message.sliced(kHeader.size()).split('\n')) {
        if (line.trimmed() == kSamples) {
            request.samples = true;
            continue;
        }
        const QUrl url = QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && url.host().isEmpty() &&
            QDir::isAbsolutePath(url.toLocalFile()))
            request.urls << url;
    }
    return request;
}

} // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(name.isEmpty() ? userServerName() : std::move(name)),
      server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::userServerName() {
    const QByteArray digest =
        QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("vellumet-") + QString::fromLatin1(digest.left(16));
}

bool SingleInstance::forward(const QString& name, const Request& request) {
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    if (!socket.waitForConnected(kForwardTimeoutMs))
        return false;
    QByteArray message = kHeader;
    if (request.samples)
        message += kSamples + '\n';
    for (const QUrl& url : request.urls)
        message += url.toEncoded() + '\n';
    socket.write(message);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState &&
        !socket.waitForDisconnected(kForwardTimeoutMs))
        return false;
    return true;
}

bool SingleInstance::listen() {
    // Listening with the user's access rights replaces any socket of that
    // name, a live instance's too; so ask first. A socket nobody answers on
    // is a dead instance's and goes.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(kForwardTimeoutMs))
        return false;
    QLocalServer::removeServer(name_);
    return server_->listen(name_);
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finish(socket); });
        // A sender that connects and never finishes is dropped unheard.
        QTimer::singleShot(kReadTimeoutMs, socket, [this, socket] {
            socket->disconnect(this);
            messages_.remove(socket);
            socket->abort();
            socket->deleteLater();
        });
        read(socket);
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish(socket);
    }
}

void SingleInstance::finish(QLocalSocket* socket) {
    read(socket);
    socket->disconnect(this);
    socket->deleteLater();
    if (const auto request = parseMessage(messages_.take(socket))) {
        if (request->samples)
            emit samplesForwarded();
        emit filesForwarded(request->urls);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    QByteArray& message = messages_[socket];
    const QByteArray more = socket->readAll();
    const qint64 room = kMaxForwardedBytes - message.size();
    if (room > 0)
        message += more.left(room);
}

} // namespace vellumet::shell

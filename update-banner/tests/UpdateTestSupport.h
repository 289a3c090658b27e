#pragma once

// What the update tests share: a small HTTP server on 127.0.0.1 (port 0)
// answering from a table of paths, an Ed25519 signer with a fixed key, a
// feed writer, a network manager with every proxy off, and waiting for a
// condition with a bound. Nothing here leaves the machine.

#include "TestPrinters.h"
#include "update-banner/framework/Feed.h"
#include "update-banner/framework/Signature.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>
#include <openssl/evp.h>

namespace vellumet::upd::testing {

// Waits for `done` while events run; false after `ms`.
template <typename F> bool waitFor(F done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

struct Response {
    int status = 200;
    QByteArray body{};
    bool silent = false;   // accepts and never answers
    bool announced = true; // sends a Content-Length header
    QByteArray contentType = "application/json";
};

// One request per connection, answered from `routes` by path (404 when
// none); requests are read up to a bound and then refused.
class LoopbackServer : public QObject {
public:
    // A request line and headers beyond this are not a client of ours.
    static constexpr qsizetype maxRequestBytes = 16 * 1024;
    QMap<QString, Response> routes;
    QStringList requests; // "METHOD /path"

    LoopbackServer() {
        server_.setProxy(QNetworkProxy::NoProxy);
        if (!server_.listen(QHostAddress::LocalHost, 0))
            qFatal("the loopback server could not listen");
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (buffer.size() > maxRequestBytes)
            return socket->abort();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> line = buffer.left(buffer.indexOf("\r\n")).split(' ');
        buffers_.remove(socket);
        const QString method = QString::fromLatin1(line.value(0));
        const QString path = QString::fromLatin1(line.value(1));
        requests << method + ' ' + path;
        const Response r = routes.value(path, Response{.status = 404});
        if (r.silent)
            return;
        QByteArray answer =
            "HTTP/1.1 " + QByteArray::number(r.status) + " Status\r\n" +
            "Content-Type: " + r.contentType + "\r\n" +
            (r.announced ? "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n"
                         : QByteArray()) +
            "Connection: close\r\n\r\n";
        if (method != QLatin1String("HEAD"))
            answer += r.body;
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
};

inline std::unique_ptr<QNetworkAccessManager> localNetwork() {
    auto network = std::make_unique<QNetworkAccessManager>();
    network->setProxy(QNetworkProxy::NoProxy);
    return network;
}

// Signs with a key made from a fixed seed, so failures reproduce.
class Signer {
public:
    explicit Signer(char seed = 7) {
        const QByteArray raw(32, seed);
        key_.reset(EVP_PKEY_new_raw_private_key(
            EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()),
            32));
    }
    QByteArray publicKey() const {
        QByteArray out(32, 0);
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(out.data()),
                                    &size);
        return out;
    }
    QByteArray sign(const QByteArray& message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
        QByteArray out(64, 0);
        size_t size = 64;
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()));
        return out;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

// One release of a feed, with its download signed for `package`.
struct ReleaseSpec {
    QString version;
    QUrl url{};
    QByteArray package{};
    bool critical = false;
    QString notes = QStringLiteral("<ul><li>Faster.</li></ul>");
};

inline QJsonObject releaseJSON(const ReleaseSpec& r, const Signer& signer) {
    const QByteArray sha = QCryptographicHash::hash(r.package, QCryptographicHash::Sha256);
    const quint64 length = quint64(std::max<qsizetype>(1, r.package.size()));
    return QJsonObject{
        {"version", r.version},
        {"critical", r.critical},
        {"notes", r.notes},
        {"download",
         QJsonObject{
             {"url", (r.url.isEmpty() ? QUrl("https://example.org/v.deb") : r.url).toString()},
             {"length", double(length)},
             {"sha256", QString::fromLatin1(sha.toHex())},
             {"signature", QString::fromLatin1(
                               signer.sign(signedMessage(r.version, length, sha)).toBase64())}}}};
}

inline QByteArray feedJSON(const QList<QJsonObject>& releases) {
    QJsonArray list;
    for (const QJsonObject& r : releases)
        list << r;
    return QJsonDocument(QJsonObject{{"schema", 1}, {"releases", list}}).toJson();
}

} // namespace vellumet::upd::testing

#pragma once

// At most one running application per user: the first launch listens on a
// local socket named for the user; a later launch hands its files to it
// and exits. Only the user's own processes can connect (the socket carries
// the user's access rights).
//
// The message is a header line, then the files' URLs, one per line, UTF-8,
// and a line "samples" when the later launch asked for the samples, ended
// by closing the connection; a connection without the header opens
// nothing. The listener reads at most kMaxForwardedBytes from one
// connection and drops the rest; every line that is not a file URL of this
// machine is ignored. Main thread only.

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

namespace vellumet::shell {

// Far more than two paths need; a sender that writes more is not ours.
inline constexpr qint64 kMaxForwardedBytes = 64 * 1024;
// How long a second launch waits for the first to take its files.
inline constexpr int kForwardTimeoutMs = 2000;

class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `name`: the socket's name; empty for the user's own (userServerName()).
    explicit SingleInstance(QString name = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "vellumet-" and a digest of the user's home folder: one per user,
    // without the user's name in a shared folder.
    static QString userServerName();

    // What a later launch asks of the first.
    struct Request {
        QList<QUrl> urls;
        bool samples = false; // load the sample documents and workbooks first
    };

    // Hands `request` to the instance listening under `name`; true when it
    // took it (this process should then exit), false when none listens.
    static bool forward(const QString& name, const Request& request);

    // Starts listening, replacing a socket a crashed instance left behind.
    // False when another instance listens, or when it cannot; the
    // application then runs on its own.
    bool listen();
    const QString& name() const { return name_; }

signals:
    // A later launch asked for the samples; sent before its files.
    void samplesForwarded();
    // A later launch's files, in its order (possibly none: it only asked
    // for the window).
    void filesForwarded(const QList<QUrl>& urls);

private:
    void accept();
    void read(QLocalSocket* socket);
    void finish(QLocalSocket* socket);

    QString name_;
    QLocalServer* server_;
    // What each connected sender has written so far.
    QHash<QLocalSocket*, QByteArray> messages_;
};

} // namespace vellumet::shell

#pragma once

// The update framework's updater: fetches the JSON feed (Feed.h), offers the
// newest eligible release through its user driver, and on install downloads
// the package, checks its length, SHA-256 and signature, asks once more, then
// opens it with the desktop's installer and quits. It never replaces the
// running application itself. Checks run when the user asks and on their own
// once a day (at launch when a day has passed); the skipped version and the
// last check live in the settings. One session at a time: a check while an
// offer waits for its reply brings that offer to the front instead.
//
// Main thread only. Requests carry no cookies, bypass every cache and time
// out; the feed is refused past FeedLimits::maxFeedBytes while it arrives, a
// download past its announced length likewise. The driver and the network
// manager must outlive the updater.

#include "update-banner/framework/Feed.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

namespace vellumet::upd {

// The interval of the scheduled checks.
inline constexpr std::chrono::hours checkInterval{24};

struct FeedUpdaterConfiguration {
    std::optional<QUrl> feedURL{};
    QByteArray publicKey{}; // raw Ed25519 public key, 32 bytes
    QString runningVersion;
    // Null: the application's default settings.
    std::shared_ptr<QSettings> settings{};
    // Null: a manager of the updater's own.
    QNetworkAccessManager* network = nullptr;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    // Empty: "updates" in the user's cache folder.
    QString downloadFolder{};
    // file: and loopback http: addresses, for tests.
    bool allowsLocalAddresses = false;
    // Opens a verified package (or an information-only release's page) with
    // the desktop's handler; false when nothing took it.
    std::function<bool(const QUrl&)> open{};
    std::function<void()> quit{};
    // How often the clock is read for a due check: a sleeping machine or a
    // changed clock is noticed within this time.
    std::chrono::milliseconds pollInterval = std::chrono::hours(1);
    // A feed is a few kilobytes: a server silent for this long is down.
    std::chrono::milliseconds feedTimeout = std::chrono::seconds(30);
    // Longest silence inside a download before it is given up.
    std::chrono::milliseconds downloadStallTimeout = std::chrono::seconds(60);
};

class FeedUpdater final : public QObject, public SoftwareUpdater {
    Q_OBJECT

public:
    FeedUpdater(FeedUpdaterConfiguration configuration, UserDriver& driver,
                QObject* parent = nullptr);
    ~FeedUpdater() override;

    std::optional<QUrl> feedURL() const override { return config_.feedURL; }
    std::optional<UpdateError> start() override;
    void checkForUpdates() override;

    // A scheduled check when one is due and no session runs.
    void checkIfDue();
    bool checkIsDue() const;
    bool sessionIsOpen() const { return session_ != Session::idle; }
    std::optional<QString> skippedVersion() const;
    std::optional<QDateTime> lastCheck() const;

private:
    // reporting: an error is shown and waits for its acknowledgement.
    enum class Session {
        idle,
        checking,
        offering,
        downloading,
        verifying,
        readyToInstall,
        reporting
    };

    void beginCheck(bool userInitiated);
    void feedArrived();
    void offer(const UpdateItem& item, bool userInitiated);
    void answerOffer(quint64 session, UpdateChoice choice);
    void beginDownload();
    void downloadArrived();
    void verifyDownload();
    void answerReadyToInstall(quint64 session, UpdateChoice choice);
    void fail(const UpdateError& error);
    void endSession();
    void discardDownload();
    void abortTransfer();
    void downloadFinished();
    QNetworkReply* get(const QUrl& url, std::chrono::milliseconds timeout);
    Reply replyFor(void (FeedUpdater::*answer)(quint64, UpdateChoice));
    Acknowledgement endOnAcknowledgement();
    Cancellation cancelSession();

    FeedUpdaterConfiguration config_;
    UserDriver& driver_;
    std::shared_ptr<QSettings> settings_;
    QNetworkAccessManager* network_ = nullptr;
    QTimer poll_;
    bool started_ = false;

    Session session_ = Session::idle;
    quint64 sessionId_ = 0; // replies of an ended session are ignored
    bool userInitiated_ = false;
    QPointer<QNetworkReply> reply_;
    QByteArray feedBytes_;
    std::optional<UpdateError> transferError_;
    UpdateItem item_;
    std::unique_ptr<QFile> package_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    quint64 received_ = 0;
    // Verified packages of this run, by version.
    QMap<QString, QString> downloaded_;
};

} // namespace vellumet::upd

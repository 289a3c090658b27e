#pragma once

// The application's one entry into the update machinery. Creating it creates
// the bar's controller, which starts the update framework: from then on its
// scheduled checks offer updates in the update bar. checkForUpdates() runs
// "Check for Updates…": it first probes the feed with a HEAD request, hands a
// reachable feed to the framework's own check (answered in the framework's
// windows), and reports an absent feed or a failed probe in an alert of its
// own, over the window that asked. A build without a feed address goes to
// the framework's check at once.
//
// Main thread only; at most one probe runs at a time, and a second check
// while it runs does nothing. The shared instance lives until the process
// ends; nothing is logged or stored here.

#include "update-banner/banner/UpdateBannerController.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace vellumet {

enum class FeedProbeResult { reachable, missing, failed };

namespace FeedProbe {
// A HEAD request that gets no answer in this time counts as failed.
inline constexpr std::chrono::milliseconds timeout = std::chrono::seconds(15);
// The outcome of a response's HTTP status; none (no HTTP response) fails.
FeedProbeResult classify(std::optional<int> status);
// Sends one HEAD request for `url` through `network` (never from a cache, no
// cookies) and calls `done` on the main thread with the outcome, unless
// `context` is gone by then. The status decides whenever the response has
// one, even when the reply also reports an error.
void probe(QNetworkAccessManager& network, const QUrl& url, std::chrono::milliseconds timeout,
           QObject* context, std::function<void(FeedProbeResult)> done);
} // namespace FeedProbe

class Updater : public QObject {
    Q_OBJECT

public:
    // `window`: the window that asked for the check, null when none did.
    using AlertSink =
        std::function<void(QWidget* window, const QString& title, const QString& message)>;
    struct Parts {
        std::unique_ptr<UpdateBannerKit::UpdateBannerController> controller;
        UpdateBannerKit::AppInfo appInfo;
        // Shows one informational alert with an OK button over `window`.
        AlertSink showAlert;
        // Null: a manager of the updater's own.
        QNetworkAccessManager* network = nullptr;
        std::chrono::milliseconds probeTimeout = FeedProbe::timeout;
    };
    explicit Updater(Parts parts, QObject* parent = nullptr);
    ~Updater() override;

    // The one instance, created on first use: the window attachment, the
    // shared banner, the framework started, this application's facts and the
    // desktop's alerts.
    static Updater& shared();

    bool checking() const { return checking_; }
    UpdateBannerKit::UpdateBannerController& controller() const { return *parts_.controller; }
    // The display name, else the name, else "This app"; an empty one as is.
    QString appName() const;
    // The short version, else empty.
    QString appVersion() const;

    // The alert texts of the two outcomes that do not reach the framework.
    static QString upToDateTitle();
    QString upToDateMessage() const;
    static QString failedTitle();
    QString failedMessage() const;

    // The least width of an alert's message, in points: about sixty
    // characters a line, so the two sentences read as sentences.
    static constexpr int alertTextWidth = 360;
    // An alert as the desktop shows it: over the window that asked (the
    // application in front), its message at a readable width, one OK.
    static AlertSink desktopAlert();

public slots:
    void checkForUpdates();

private:
    void probeFinished(FeedProbeResult result);

    Parts parts_;
    bool checking_ = false;
    QPointer<QWidget> asker_; // the window active when the check was asked for
};

} // namespace vellumet

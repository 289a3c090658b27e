/*
 * Decides what a manual update check leads to. checkForUpdates() sends a HEAD request to the feed
 * and returns; when the reply finishes, its status is classified and probeFinished() either passes
 * the check to the controller or shows an alert. checking_ and asker_ carry the state between
 * these two halves. Without a feed address the controller is asked directly.
 */
#include "update-banner/updater/Updater.h"

#include "update-banner/banner/UpdateBannerWindowHost.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace vellumet {

using namespace UpdateBannerKit;

// No status, as after a refused connection, means failed. Otherwise 204 is reachable, 404 is
// missing, and whatever matches neither test, such as 403 or 500, is failed.
FeedProbeResult FeedProbe::classify(std::optional<int> status) {
    if (!status)
        return FeedProbeResult::failed;
    const int s = *status;
    if ((s >= 200 && s <= 299) || s == 405 || s == 501) // HEAD not allowed: the feed is there
        return FeedProbeResult::reachable;
    if (s == 404 || s == 410)
        return FeedProbeResult::missing;
    return FeedProbeResult::failed;
}

void FeedProbe::probe(QNetworkAccessManager& network, const QUrl& url,
                      std::chrono::milliseconds timeout, QObject* context,
                      std::function<void(FeedProbeResult)> done) {
    QNetworkRequest request(url);
    // A cached answer could call a feed reachable after it had gone, so each probe has to ask the
    // server.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // When the time runs out Qt aborts the reply, which finishes without a status if none had
    // arrived, and so counts as failed. Zero would switch the limit off.
    request.setTransferTimeout(int(timeout.count()));
    QNetworkReply* reply = network.head(request);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done = std::move(done)] {
        // Deferred, because the reply is still emitting the signal that runs this code.
        reply->deleteLater();
        // Qt reports 404 and the like as errors too: the
        // status, when there is one, is the answer.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        done(classify(status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt));
    });
    // A context gone before the answer leaves nobody to tell.
    QObject::connect(context, &QObject::destroyed, reply, &QNetworkReply::abort);
}

// A manager made here is a child of the updater and dies with it; one passed in stays the caller's
// and must outlive the updater. The controller has no default and must be given, since checks
// dereference it.
Updater::Updater(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {
    if (!parts_.network)
        parts_.network = new QNetworkAccessManager(this);
    if (!parts_.showAlert)
        parts_.showAlert = desktopAlert();
}

Updater::~Updater() = default;

Updater& Updater::shared() {
    // The initialiser runs once, on the first call. The window host is installed first, because
    // building the controller starts the framework.
    static Updater* updater = [] {
        UpdateBannerWindowHost::installAsDefault();
        return new Updater({.controller = std::make_unique<UpdateBannerController>(
                                UpdateBannerController::Options{.startingUpdater = true}),
                            .appInfo = AppInfo::current(),
                            .showAlert = desktopAlert()});
    }(); // lives until the process ends
    return *updater;
}

QString Updater::appName() const {
    const AppInfo& info = parts_.appInfo;
    if (info.displayName)
        return *info.displayName;
    if (info.name)
        return *info.name;
    return QCoreApplication::translate("Updater", "This app");
}

QString Updater::appVersion() const {
    return parts_.appInfo.shortVersion.value_or(QString());
}

QString Updater::upToDateTitle() {
    return QCoreApplication::translate("Updater", "You’re up to date");
}

// Both values go in through one arg() call, so a name that itself contains "%2" is not expanded
// again. "Vellumet" and "1.4" give "Vellumet 1.4 is the newest version. Vellumet checks…".
QString Updater::upToDateMessage() const {
    return QCoreApplication::translate("Updater",
                                       "%1 %2 is the newest version. %1 checks for updates on its "
                                       "own and will let you know when there’s a new one.")
        .arg(appName(), appVersion());
}

QString Updater::failedTitle() {
    return QCoreApplication::translate("Updater", "Couldn’t check for updates");
}

QString Updater::failedMessage() const {
    return QCoreApplication::translate(
               "Updater",
               "Check your internet connection and try again. %1 also checks on its own about "
               "once a day.")
        .arg(appName());
}

Updater::AlertSink Updater::desktopAlert() {
    return [](QWidget* window, const QString& title, const QString& message) {
        if (QWidget* front = window ? window : QApplication::activeWindow()) {
            front->raise();
            front->activateWindow();
        }
        QMessageBox alert(QMessageBox::Information, title, title, QMessageBox::NoButton, window);
        alert.setObjectName(QStringLiteral("updateAlert"));
        alert.setText(title);
        // Has to come before the label is looked up, since the box creates that label for its
        // informative text. The label's name is internal to Qt; if it is not found, the text keeps
        // its own width.
        alert.setInformativeText(message);
        // The box sizes itself to its shortest wrapping otherwise: four
        // lines of a few words each.
        if (auto* text = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            text->setMinimumWidth(alertTextWidth);
        alert.addButton(QCoreApplication::translate("Updater", "OK"), QMessageBox::AcceptRole);
        // Blocks in a nested event loop until the box is closed, so timers and replies are still
        // handled meanwhile.
        alert.exec();
    };
}

void Updater::checkForUpdates() {
    if (checking_)
        return;
    const std::optional<QUrl> feed = parts_.controller->updater().feedURL();
    if (!feed) {
        parts_.controller->checkForUpdates();
        return;
    }
    checking_ = true;
    // Noted now, because another window may be active when the answer comes. The QPointer turns
    // null if this window is deleted first, and the alert then gets no window.
    asker_ = QApplication::activeWindow();
    FeedProbe::probe(*parts_.network, *feed, parts_.probeTimeout, this,
                     [this](FeedProbeResult result) { probeFinished(result); });
}

// Second half of a check. If the flag were cleared only after showAlert(), checking() would stay
// true, and further checks would be ignored, until the user dismissed the alert.
void Updater::probeFinished(FeedProbeResult result) {
    checking_ = false; // before the alert: it is modal
    switch (result) {
    case FeedProbeResult::reachable:
        parts_.controller->checkForUpdates();
        return;
    case FeedProbeResult::missing:
        parts_.showAlert(asker_, upToDateTitle(), upToDateMessage());
        return;
    case FeedProbeResult::failed:
        parts_.showAlert(asker_, failedTitle(), failedMessage());
        return;
    }
}

} // namespace vellumet

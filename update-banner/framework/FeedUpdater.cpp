/*
 * Runs one update session at a time as a state machine: check, offer, download, verify, hand over.
 * Network signals and the driver's answers move session_ forward, and failures go through fail,
 * which either shows the error or ends the session quietly. sessionId_ ties the callbacks given to
 * the driver to their session, so late answers do nothing. The package is written to a .part file
 * that package_ owns until it verifies; afterwards downloaded_ remembers its path. start has to
 * succeed before scheduled checks run, while checkForUpdates works without it.
 */
#include "update-banner/framework/FeedUpdater.h"

#include "update-banner/framework/Signature.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>

namespace vellumet::upd {

namespace {

const QString skippedKey = QStringLiteral("updates/skippedVersion");
const QString lastCheckKey = QStringLiteral("updates/lastCheck");
// Marks a package that is not yet verified; verifyDownload chops exactly this suffix to get the
// final name.
const QString partSuffix = QStringLiteral(".part");

// Without the maker's key no package can be verified, so nothing is offered.
UpdateError noKey() {
    return {QStringLiteral(
        "No key for checking update signatures is built in, so no update could be trusted.")};
}

UpdateError notSecure(const QUrl& url) {
    return {QStringLiteral("The update address “%1” is not a secure (https) address.")
                .arg(url.toDisplayString())};
}

// The package keeps its name, so the desktop picks its installer by the
// extension; anything but plain letters, digits, dots, hyphens and
// underscores becomes an underscore, and no name leads with a dot.
QString packageFileName(const UpdateItem& item) {
    // “vellumet 1.3~rc1.deb” becomes “vellumet_1.3_rc1.deb”; an address ending in a slash has no
    // file name and gives “update-1.3.0” for version 1.3.0.
    QString name = item.downloadURL ? item.downloadURL->fileName() : QString();
    for (QChar& c : name)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('.') ||
                                    c == QLatin1Char('-') || c == QLatin1Char('_'))))
            c = QLatin1Char('_');
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name = QStringLiteral("update-") + item.version;
    return name;
}

qint64 milliseconds(std::chrono::milliseconds d) {
    return qint64(d.count());
}

} // namespace

// Prepares the timer but schedules nothing until start(). A network manager created here belongs
// to the updater; a configured one stays the caller's.
FeedUpdater::FeedUpdater(FeedUpdaterConfiguration configuration, UserDriver& driver,
                         QObject* parent)
    : QObject(parent), config_(std::move(configuration)), driver_(driver) {
    settings_ = config_.settings ? config_.settings : std::make_shared<QSettings>();
    network_ = config_.network ? config_.network : new QNetworkAccessManager(this);
    if (!config_.open)
        config_.open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!config_.quit)
        config_.quit = [] { QCoreApplication::quit(); };
    poll_.setInterval(int(milliseconds(config_.pollInterval)));
    connect(&poll_, &QTimer::timeout, this, &FeedUpdater::checkIfDue);
}

// The driver is not told: the callbacks it may still hold see a null QPointer and do nothing.
FeedUpdater::~FeedUpdater() {
    abortTransfer();
    discardDownload();
}

// Returns an error only for a feed address or key that cannot be used; a missing feed or a second
// call gives nullopt. After an error started_ stays false, so checkIfDue does nothing.
std::optional<UpdateError> FeedUpdater::start() {
    if (started_ || !config_.feedURL)
        return std::nullopt; // nothing to schedule without a feed
    if (!isAllowedAddress(*config_.feedURL, config_.allowsLocalAddresses))
        return notSecure(*config_.feedURL);
    if (config_.publicKey.size() != ed25519PublicKeyBytes)
        return noKey();
    started_ = true;
    poll_.start();
    // Runs from the event loop, so the first check does not call the driver from inside start().
    QTimer::singleShot(0, this, &FeedUpdater::checkIfDue);
    return std::nullopt;
}

void FeedUpdater::checkForUpdates() {
    if (session_ != Session::idle) {
        if (driver_.implementsShowUpdateInFocus())
            driver_.showUpdateInFocus();
        return;
    }
    if (!config_.feedURL) {
        // A new number even without a check, so that an old acknowledgement cannot end this
        // report.
        ++sessionId_;
        userInitiated_ = true;
        session_ = Session::reporting;
        // The distribution's build, as intended: information, not a fault.
        driver_.showUpdaterError(
            {.message = QStringLiteral("This copy has no update address: it is updated by the "
                                       "package manager that installed it."),
             .informationHeading = QStringLiteral("Updates come from your package manager")},
            endOnAcknowledgement());
        return;
    }
    beginCheck(true);
}

// After a check at 10:00 the next is due at 10:00 the following day: at 09:59 only 86,340,000 ms
// have passed, short of the 86,400,000 in 24 hours. With no stored check, one is due at once.
bool FeedUpdater::checkIsDue() const {
    const std::optional<QDateTime> last = lastCheck();
    const QDateTime now = config_.now();
    // A last check in the future means the clock was set back: waiting for
    // it could take years.
    return !last || *last > now ||
           last->msecsTo(now) >= milliseconds(std::chrono::milliseconds(checkInterval));
}

void FeedUpdater::checkIfDue() {
    if (started_ && config_.feedURL && session_ == Session::idle && checkIsDue())
        beginCheck(false);
}

std::optional<QString> FeedUpdater::skippedVersion() const {
    const QVariant v = settings_->value(skippedKey);
    if (!v.isValid() || v.toString().isEmpty())
        return std::nullopt;
    return v.toString();
}

std::optional<QDateTime> FeedUpdater::lastCheck() const {
    const QDateTime last =
        QDateTime::fromString(settings_->value(lastCheckKey).toString(), Qt::ISODateWithMs);
    if (!last.isValid())
        return std::nullopt;
    return last;
}

QNetworkReply* FeedUpdater::get(const QUrl& url, std::chrono::milliseconds timeout) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Counts silence, not total time: a slow transfer goes on as long as bytes keep arriving. On
    // expiry Qt aborts the reply, and finished arrives with an error.
    request.setTransferTimeout(int(milliseconds(timeout)));
    return network_->get(request);
}

void FeedUpdater::beginCheck(bool userInitiated) {
    ++sessionId_;
    session_ = Session::checking;
    userInitiated_ = userInitiated;
    // Written before anything is fetched, so a failed check counts too: a server that is down is
    // asked again after a day, not at the next poll.
    settings_->setValue(lastCheckKey, config_.now().toUTC().toString(Qt::ISODateWithMs));
    if (userInitiated)
        driver_.showUserInitiatedUpdateCheck(cancelSession());
    if (!isAllowedAddress(*config_.feedURL, config_.allowsLocalAddresses))
        return fail(notSecure(*config_.feedURL));
    if (config_.publicKey.size() != ed25519PublicKeyBytes)
        return fail(noKey()); // the feed is not even fetched
    feedBytes_.clear();
    reply_ = get(*config_.feedURL, config_.feedTimeout);
    const UpdateError tooLarge{QStringLiteral("The update feed is larger than 1 MiB.")};
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this, tooLarge] {
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > FeedLimits::maxFeedBytes)
            fail(tooLarge);
    });
    connect(reply_, &QNetworkReply::readyRead, this, [this, tooLarge] {
        // Reads at most one byte past the limit: with 1,048,576 allowed, feedBytes_ stops at
        // 1,048,577, enough to tell that the feed is too large.
        feedBytes_ += reply_->read(FeedLimits::maxFeedBytes + 1 - feedBytes_.size());
        if (feedBytes_.size() > FeedLimits::maxFeedBytes)
            fail(tooLarge);
    });
    connect(reply_, &QNetworkReply::finished, this, &FeedUpdater::feedArrived);
}

// Takes the reply out of reply_ first, so that fail() and endSession() find no transfer to abort.
void FeedUpdater::feedArrived() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    // Bytes may be left that readyRead did not take. The total can still reach the limit plus one
    // here; decodeFeed refuses that last case.
    if (reply->bytesAvailable() > FeedLimits::maxFeedBytes + 1 - feedBytes_.size())
        return fail({QStringLiteral("The update feed is larger than 1 MiB.")});
    feedBytes_ += reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        return fail(
            {QStringLiteral("The update feed could not be loaded: %1").arg(reply->errorString())});
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return fail({QStringLiteral("The update feed could not be loaded: the server answered %1.")
                         .arg(status.toInt())});
    std::optional<UpdateItem> item;
    try {
        item = newestEligible(decodeFeed(feedBytes_), config_.runningVersion, skippedVersion());
    } catch (const FeedError& e) {
        return fail({e.sentence()});
    }
    feedBytes_.clear();
    if (item)
        return offer(*item, userInitiated_);
    if (!userInitiated_)
        return endSession();
    session_ = Session::reporting;
    driver_.showUpdateNotFound(
        {QStringLiteral("Version %1 is the newest version available.").arg(config_.runningVersion)},
        endOnAcknowledgement());
}

void FeedUpdater::offer(const UpdateItem& item, bool userInitiated) {
    session_ = Session::offering;
    item_ = item;
    // The path may be remembered while the file is gone, for instance after the cache was cleaned,
    // so both are checked.
    const bool downloaded =
        downloaded_.contains(item.version) && QFile::exists(downloaded_[item.version]);
    driver_.showUpdateFound(
        item,
        {.userInitiated = userInitiated,
         .stage = downloaded ? UpdateStage::downloaded : UpdateStage::notDownloaded},
        replyFor(&FeedUpdater::answerOffer));
}

void FeedUpdater::answerOffer(quint64 session, UpdateChoice choice) {
    // An answer counts only for this session and only while its offer is open.
    if (session != sessionId_ || session_ != Session::offering)
        return;
    switch (choice) {
    case UpdateChoice::skip:
        settings_->setValue(skippedKey, item_.version);
        return endSession();
    case UpdateChoice::install:
        if (item_.informationOnly) {
            config_.open(
                item_.releaseNotesURL.value_or(item_.fullReleaseNotesURL.value_or(QUrl())));
            return endSession();
        }
        if (downloaded_.contains(item_.version) && QFile::exists(downloaded_[item_.version])) {
            session_ = Session::readyToInstall;
            return driver_.showReadyToInstallAndRelaunch(
                replyFor(&FeedUpdater::answerReadyToInstall));
        }
        return beginDownload();
    case UpdateChoice::dismiss:
        break;
    }
    endSession(); // dismiss, and any value the framework does not know
}

void FeedUpdater::beginDownload() {
    // Set before the first check: fail() shows errors in this state even when a scheduled check
    // led here.
    session_ = Session::downloading;
    if (!item_.downloadURL || !isAllowedAddress(*item_.downloadURL, config_.allowsLocalAddresses))
        return fail(notSecure(item_.downloadURL.value_or(QUrl())));
    const QString folder =
        config_.downloadFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/updates"
            : config_.downloadFolder;
    QDir().mkpath(folder);
    package_ =
        std::make_unique<QFile>(folder + QLatin1Char('/') + packageFileName(item_) + partSuffix);
    if (!package_->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail({QStringLiteral("The update could not be saved in “%1”.")
                         .arg(QDir::toNativeSeparators(folder))});
    hash_.reset();
    received_ = 0;
    driver_.showDownloadInitiated(cancelSession());
    driver_.showDownloadDidReceiveExpectedContentLength(item_.length);
    reply_ = get(*item_.downloadURL, config_.downloadStallTimeout);
    connect(reply_, &QNetworkReply::readyRead, this, &FeedUpdater::downloadArrived);
    connect(reply_, &QNetworkReply::finished, this, &FeedUpdater::downloadFinished);
}

void FeedUpdater::downloadArrived() {
    const QByteArray data = reply_->readAll();
    if (data.isEmpty())
        return;
    // Tested before writing, so the file never grows past the announced length: with 1000
    // announced and 900 received, a chunk of 150 makes 1050 and fails.
    if (received_ + quint64(data.size()) > item_.length)
        return fail({QStringLiteral("The download is larger than the update feed announced.")});
    if (package_->write(data) != data.size())
        return fail(
            {QStringLiteral("The update could not be saved: %1").arg(package_->errorString())});
    hash_.addData(data);
    received_ += quint64(data.size());
    driver_.showDownloadDidReceiveData(quint64(data.size()));
}

void FeedUpdater::downloadFinished() {
    // Kept in a local because downloadArrived() may fail the session, which clears reply_. That
    // call also takes the last bytes, which readyRead may not have delivered.
    QNetworkReply* reply = reply_;
    downloadArrived();
    if (session_ != Session::downloading)
        return; // the last data already failed it
    reply_ = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return fail(
            {QStringLiteral("The update could not be downloaded: %1").arg(reply->errorString())});
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        return fail({QStringLiteral("The update could not be downloaded: the server answered %1.")
                         .arg(status.toInt())});
    verifyDownload();
}

// Length, hash and signature must all pass before the file loses its .part suffix. A failure on
// the way removes it through fail(), since package_ still owns it. The signature covers version,
// length and digest, so one made for 1.3.0 does not verify for 1.4.0.
void FeedUpdater::verifyDownload() {
    session_ = Session::verifying;
    driver_.showDownloadDidStartExtractingUpdate();
    package_->close();
    if (received_ != item_.length)
        return fail({QStringLiteral("The download is shorter than the update feed announced.")});
    const QByteArray digest = hash_.result();
    if (digest != item_.sha256)
        return fail({QStringLiteral(
            "The download does not match the update feed’s SHA-256: it was damaged on the way.")});
    if (!verifyEd25519(config_.publicKey, signedMessage(item_.version, item_.length, digest),
                       item_.signature))
        return fail({QStringLiteral("The download is not signed by this application’s maker, so "
                                    "it was not installed.")});
    driver_.showExtractionReceivedProgress(1.0);
    QString path = package_->fileName();
    path.chop(partSuffix.size());
    // QFile::rename does not overwrite, so a package left by an earlier run has to go first.
    QFile::remove(path);
    if (!package_->rename(path))
        return fail(
            {QStringLiteral("The update could not be saved: %1").arg(package_->errorString())});
    // Lets go of the file: otherwise discardDownload(), called by endSession(), would delete the
    // verified package.
    package_.reset();
    downloaded_[item_.version] = path;
    session_ = Session::readyToInstall;
    driver_.showReadyToInstallAndRelaunch(replyFor(&FeedUpdater::answerReadyToInstall));
}

// A dismissal leaves the package in downloaded_, so a later offer of that version in this run
// needs no second download.
void FeedUpdater::answerReadyToInstall(quint64 session, UpdateChoice choice) {
    if (session != sessionId_ || session_ != Session::readyToInstall)
        return;
    if (choice == UpdateChoice::skip)
        settings_->setValue(skippedKey, item_.version);
    if (choice != UpdateChoice::install)
        return endSession();
    const QString path = downloaded_.value(item_.version);
    if (!config_.open(QUrl::fromLocalFile(path)))
        return fail({QStringLiteral("The update was saved as “%1”, but no installer opened it.")
                         .arg(QDir::toNativeSeparators(path))});
    endSession();
    config_.quit();
}

// The state decides whether the user sees the error, so callers leave session_ at the failing
// step. A shown error keeps sessionId_ and waits in reporting until it is acknowledged; a quiet
// one returns to idle at once.
void FeedUpdater::fail(const UpdateError& error) {
    abortTransfer();
    discardDownload();
    // Errors of a scheduled check stay quiet; once the user chose Install,
    // every failure is shown.
    const bool show = userInitiated_ || session_ == Session::downloading ||
                      session_ == Session::verifying || session_ == Session::readyToInstall;
    if (!show)
        return endSession();
    session_ = Session::reporting;
    driver_.showUpdaterError(error, endOnAcknowledgement());
}

// The number moves on before the driver is called, so this session's callbacks are already void
// when the dismissal reaches it. Verified packages stay on disk and in downloaded_.
void FeedUpdater::endSession() {
    abortTransfer();
    discardDownload();
    feedBytes_.clear();
    session_ = Session::idle;
    ++sessionId_;
    driver_.dismissUpdateInstallation();
}

void FeedUpdater::abortTransfer() {
    if (QNetworkReply* reply = reply_) {
        reply_ = nullptr;
        // abort() emits finished; without the disconnect, feedArrived or downloadFinished would
        // run for a transfer already given up.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void FeedUpdater::discardDownload() {
    if (package_) {
        package_->close();
        package_->remove();
        package_.reset();
    }
}

// The flag is shared because the callback may be copied: the first answer through one copy uses up
// the others. The session number is taken now, not when the answer comes.
Reply FeedUpdater::replyFor(void (FeedUpdater::*answer)(quint64, UpdateChoice)) {
    QPointer<FeedUpdater> self(this);
    auto used = std::make_shared<bool>(false);
    return [self, used, answer, session = sessionId_](UpdateChoice choice) {
        if (*used || !self)
            return;
        *used = true;
        (self.data()->*answer)(session, choice);
    };
}

// Needs no used flag: endSession() changes the number, so a second call no longer matches.
Acknowledgement FeedUpdater::endOnAcknowledgement() {
    QPointer<FeedUpdater> self(this);
    return [self, session = sessionId_] {
        if (self && self->sessionId_ == session)
            self->endSession();
    };
}

// Does nothing in other states: a cancel that arrives once the offer is open must not close it,
// although the session number still matches.
Cancellation FeedUpdater::cancelSession() {
    QPointer<FeedUpdater> self(this);
    return [self, session = sessionId_] {
        if (self && self->sessionId_ == session &&
            (self->session_ == Session::checking || self->session_ == Session::downloading))
            self->endSession();
    };
}

} // namespace vellumet::upd

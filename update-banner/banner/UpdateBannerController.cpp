/*
 * Wires the update framework to the banner: a standard driver is wrapped in the banner's user
 * driver, and the updater is built around that wrapper. Replacements for each part can come in
 * through the options, and the defaults are built only where none is given. Construction runs
 * driver first, updater second, start last, since each step uses the one before.
 */
#include "update-banner/banner/UpdateBannerController.h"

#include "update-banner/framework/BuildConfiguration.h"
#include "update-banner/framework/FeedUpdater.h"
#include "update-banner/framework/StandardUserDriver.h"

#include <QDebug>

namespace vellumet::UpdateBannerKit {

UpdateBannerController::UpdateBannerController(Options options, QObject* parent) : QObject(parent) {
    UpdateBanner& banner = options.banner ? *options.banner : UpdateBanner::shared();
    std::unique_ptr<upd::UserDriver> standard = std::move(options.standard);
    if (!standard)
        standard = std::make_unique<upd::StandardUserDriver>(upd::StandardUserDriver::Options{
            .appName = banner.appDisplayName(),
            .runningVersion = banner.appInfo().shortVersion.value_or(QString()),
            .notesText = &UpdateBannerLogic::notesText});
    userDriver_ = std::make_unique<UpdateBannerUserDriver>(std::move(standard), banner);
    const UpdaterMaker make = options.makeUpdater ? options.makeUpdater : feedUpdaterMaker(banner);
    updater_ = make(*userDriver_);
    // With startingUpdater false the updater exists but is idle until startUpdater() is called.
    if (options.startingUpdater)
        startUpdater();
}

UpdateBannerController::~UpdateBannerController() {
    // The updater calls the driver, so it has to go first. Reverse member order would do the same;
    // the explicit reset keeps it so if the members are ever rearranged.
    updater_.reset();
}

UpdateBannerController::UpdaterMaker
UpdateBannerController::feedUpdaterMaker(UpdateBanner& banner) {
    // The banner is captured by reference and must still exist when the maker is called. The
    // configuration is read at that moment, not when the maker is created.
    return [&banner](upd::UserDriver& driver) -> std::unique_ptr<upd::SoftwareUpdater> {
        return std::make_unique<upd::FeedUpdater>(
            upd::FeedUpdaterConfiguration{.feedURL = upd::configuredFeedURL(),
                                          .publicKey = upd::configuredPublicKey(),
                                          .runningVersion =
                                              banner.appInfo().shortVersion.value_or(QString())},
            driver);
    };
}

void UpdateBannerController::startUpdater() {
    if (const std::optional<upd::UpdateError> error = updater_->start())
        qWarning().noquote() << QStringLiteral(
                                    "UpdateBannerController: the updater failed to start: ") +
                                    error->message;
}

void UpdateBannerController::checkForUpdates(QObject*) {
    updater_->checkForUpdates();
}

} // namespace vellumet::UpdateBannerKit

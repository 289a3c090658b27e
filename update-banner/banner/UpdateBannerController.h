#pragma once

// Owns the update framework's updater and the update bar's user driver, and
// starts the updater. Scheduled offers then reach the bar; a check the user
// asks for goes through checkForUpdates() and is answered in the framework's
// own windows. A failed start writes one warning line and nothing else:
// the application goes on without scheduled checks. Main thread only; lives
// as long as the application's updater.

#include "update-banner/banner/UpdateBannerUserDriver.h"

#include <QObject>
#include <functional>
#include <memory>

namespace vellumet::UpdateBannerKit {

class UpdateBannerController : public QObject {
    Q_OBJECT

public:
    using UpdaterMaker = std::function<std::unique_ptr<upd::SoftwareUpdater>(upd::UserDriver&)>;
    struct Options {
        bool startingUpdater = true;
        UpdateBanner* banner = nullptr; // null: UpdateBanner::shared()
        // Null: the feed updater configured by the build.
        UpdaterMaker makeUpdater{};
        // Null: the framework's standard windows.
        std::unique_ptr<upd::UserDriver> standard{};
    };
    explicit UpdateBannerController(Options options, QObject* parent = nullptr);
    ~UpdateBannerController() override;

    // Starts the updater; a failure is logged as the one warning line.
    void startUpdater();

    upd::SoftwareUpdater& updater() const { return *updater_; }
    UpdateBannerUserDriver& userDriver() const { return *userDriver_; }

    // The updater built from this build's configuration.
    static UpdaterMaker feedUpdaterMaker(UpdateBanner& banner);

public slots:
    // A check the user asked for; `sender` is ignored.
    void checkForUpdates(QObject* sender = nullptr);

private:
    // The driver outlives the updater that calls it.
    std::unique_ptr<UpdateBannerUserDriver> userDriver_;
    std::unique_ptr<upd::SoftwareUpdater> updater_;
};

} // namespace vellumet::UpdateBannerKit

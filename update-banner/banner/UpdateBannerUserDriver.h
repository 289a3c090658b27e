#pragma once

// The update framework's user driver for the update bar: every callback goes
// on to the framework's standard driver (its own windows) except the offer of
// an ordinary scheduled check, which is shown in the bar when a window can
// carry it. The user's choice in the bar becomes the framework's reply; after
// Install the framework's progress windows are centred on the window that
// carried the bar. An offer the bar drops for a newer one is answered
// "dismiss", so the framework's session for it ends and the offer returns at
// a later check. Main thread only; created by UpdateBannerController.

#include "update-banner/banner/UpdateBanner.h"
#include "update-banner/framework/UserDriver.h"

#include <memory>

namespace vellumet::UpdateBannerKit {

class UpdateBannerUserDriver final : public upd::UserDriver {
public:
    UpdateBannerUserDriver(std::unique_ptr<upd::UserDriver> standard, UpdateBanner& banner);
    ~UpdateBannerUserDriver() override;

    void showUpdateFound(const upd::UpdateItem& item, const upd::UpdateState& state,
                         upd::Reply reply) override;
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;
    void showUserInitiatedUpdateCheck(upd::Cancellation cancel) override;
    void showUpdateNotFound(const upd::UpdateError& error,
                            upd::Acknowledgement acknowledge) override;
    void showUpdaterError(const upd::UpdateError& error, upd::Acknowledgement acknowledge) override;
    void showDownloadInitiated(upd::Cancellation cancel) override;
    void showDownloadDidReceiveExpectedContentLength(quint64 length) override;
    void showDownloadDidReceiveData(quint64 length) override;
    void showDownloadDidStartExtractingUpdate() override;
    void showExtractionReceivedProgress(double progress) override;
    void showReadyToInstallAndRelaunch(upd::Reply reply) override;

    // The bar's offer for a framework item.
    UpdateBanner::Offer offerFromItem(const upd::UpdateItem& item,
                                      const upd::UpdateState& state) const;
    // The user's decision in the bar, turned into the held offer's reply.
    void handleChoice(UpdateBannerChoice choice);

    upd::UserDriver& standard() const { return *standard_; }
    bool holdsOffer() const { return held_.has_value(); }
    std::optional<QRect> installFrame() const { return installFrame_; }

private:
    struct Held {
        upd::UpdateItem item;
        upd::UpdateState state;
        upd::Reply reply;
    };
    void centre();

    std::unique_ptr<upd::UserDriver> standard_;
    UpdateBanner& banner_;
    std::optional<QRect> installFrame_;
    std::optional<Held> held_;
    // The bar's handler holds this weakly: a choice after the driver is gone
    // does nothing.
    std::shared_ptr<UpdateBannerUserDriver*> self_;
};

} // namespace vellumet::UpdateBannerKit

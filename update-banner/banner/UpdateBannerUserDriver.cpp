/*
 * Stands between the update framework and its standard driver, and diverts suitable offers to the
 * bar. While the bar shows an offer, held_ keeps the item, state and reply; whatever ends the
 * offer empties held_ first, so each reply is used at most once. Install also records the bar's
 * window frame in installFrame_, which later progress callbacks use for centring. Everything else
 * is forwarded to the standard driver unchanged.
 */
#include "update-banner/banner/UpdateBannerUserDriver.h"

#include <QCoreApplication>
#include <QThread>

namespace vellumet::UpdateBannerKit {

namespace {

// The framework calls its driver on the main thread; anything else is a
// fault of the caller, caught in debug builds.
void assertMainThread() {
    // Without an application object there is no main thread to compare with, so the check passes.
    Q_ASSERT_X(!QCoreApplication::instance() ||
                   QThread::currentThread() == QCoreApplication::instance()->thread(),
               "UpdateBannerUserDriver", "called off the main thread");
}

// Any stage other than downloaded or installing counts as not downloaded, including one the
// framework may add later.
UpdateBannerStage stageOf(const upd::UpdateState& state) {
    switch (state.stage) {
    case upd::UpdateStage::downloaded:
        return UpdateBannerStage::downloaded;
    case upd::UpdateStage::installing:
        return UpdateBannerStage::installing;
    default:
        return UpdateBannerStage::notDownloaded;
    }
}

} // namespace

UpdateBannerUserDriver::UpdateBannerUserDriver(std::unique_ptr<upd::UserDriver> standard,
                                               UpdateBanner& banner)
    : standard_(std::move(standard)), banner_(banner),
      self_(std::make_shared<UpdateBannerUserDriver*>(this)) {}

UpdateBannerUserDriver::~UpdateBannerUserDriver() = default;

UpdateBanner::Offer UpdateBannerUserDriver::offerFromItem(const upd::UpdateItem& item,
                                                          const upd::UpdateState& state) const {
    // The item's own release notes address wins; the full release notes are used only when it has
    // none. A missing application version becomes an empty string.
    return {.appName = banner_.appDisplayName(),
            .version = item.displayVersion,
            .currentVersion = banner_.appInfo().shortVersion.value_or(QString()),
            .notes = UpdateBannerLogic::notesText(item.itemDescription, item.itemDescriptionFormat),
            .notesURL = item.releaseNotesURL ? item.releaseNotesURL : item.fullReleaseNotesURL,
            .stage = stageOf(state)};
}

void UpdateBannerUserDriver::showUpdateFound(const upd::UpdateItem& item,
                                             const upd::UpdateState& state, upd::Reply reply) {
    assertMainThread();
    // The framework waits for one reply per offer: an offer held in the bar
    // and overtaken by this one is answered now, before anything else, so
    // that a dismissal it causes cannot reach the new offer.
    const bool droppedOne = held_.has_value();
    if (held_) {
        // The reply is moved out and held_ emptied before the call, because the reply may lead
        // straight back into this driver, which must not find the old offer again.
        upd::Reply dropped = std::move(held_->reply);
        held_.reset();
        if (dropped)
            dropped(upd::UpdateChoice::dismiss);
    }
    // A bar that does not attach itself to windows needs no candidate, so it counts as having a
    // window.
    const bool hasWindow = !banner_.attachesToWindows || banner_.host().hasBestWindow();
    const UpdateBannerRoute route =
        UpdateBannerLogic::route({.userInitiated = state.userInitiated,
                                  .critical = item.critical,
                                  .informationOnly = item.informationOnly,
                                  .bannerEnabled = banner_.isEnabled,
                                  .hasWindow = hasWindow});
    if (route == UpdateBannerRoute::standard) {
        // A bar still showing the dropped offer would answer nobody.
        if (droppedOne)
            banner_.withdraw();
        // A scheduled offer can arrive while the user is elsewhere, so the badge marks it; a check
        // the user started sets no badge.
        if (!state.userInitiated)
            banner_.setBadge();
        standard_->showUpdateFound(item, state, std::move(reply));
        return;
    }
    // The offer is held before the bar is shown, since handleChoice() ignores a choice that finds
    // nothing held. The handler locks self_ weakly: once the driver is destroyed the lock fails
    // and the choice is dropped.
    held_ = Held{item, state, std::move(reply)};
    std::weak_ptr<UpdateBannerUserDriver*> weak = self_;
    banner_.present(offerFromItem(item, state), [weak](UpdateBannerChoice choice) {
        if (auto self = weak.lock())
            (*self)->handleChoice(choice);
    });
}

// Turns one choice into one reply. A second choice for the same offer, or one after the session
// was dismissed, finds held_ empty and does nothing.
void UpdateBannerUserDriver::handleChoice(UpdateBannerChoice choice) {
    assertMainThread();
    if (!held_)
        return;
    // Taken out before any reply runs, so a callback arriving during the reply sees a driver
    // without an offer and can store a new one.
    Held held = std::move(*held_);
    held_.reset();
    switch (choice) {
    case UpdateBannerChoice::install:
        // Stored before the reply, because the reply may start the download at once and
        // showDownloadInitiated() already needs the frame.
        installFrame_ = banner_.lastFrame();
        held.reply(upd::UpdateChoice::install);
        return;
    case UpdateBannerChoice::later:
        installFrame_.reset();
        held.reply(upd::UpdateChoice::dismiss);
        return;
    case UpdateBannerChoice::skip:
        installFrame_.reset();
        held.reply(upd::UpdateChoice::skip);
        return;
    case UpdateBannerChoice::showFullWindow:
        installFrame_.reset();
        // The reply is not used here but handed over with the item and state: from now on the
        // standard window owes the framework its answer.
        standard_->showUpdateFound(held.item, held.state, std::move(held.reply));
        if (standard_->implementsShowUpdateInFocus())
            standard_->showUpdateInFocus();
        return;
    }
}

void UpdateBannerUserDriver::showUpdateInFocus() {
    assertMainThread();
    // Goes through the bar's choose(), as its buttons do, instead of calling handleChoice()
    // directly, so the bar takes part in ending its own offer.
    if (held_)
        banner_.choose(UpdateBannerChoice::showFullWindow);
    else if (standard_->implementsShowUpdateInFocus())
        standard_->showUpdateInFocus();
}

void UpdateBannerUserDriver::dismissUpdateInstallation() {
    assertMainThread();
    if (held_) {
        held_.reset(); // the framework ended the session: no reply is owed
        banner_.withdraw();
    }
    // The frame belongs to the ended session; kept, it would pull a later session's windows to an
    // old position.
    installFrame_.reset();
    banner_.clearBadge();
    standard_->dismissUpdateInstallation();
}

// Does nothing unless Install was chosen in the bar. Callers run it after forwarding, when the
// standard driver has had the chance to show its window. Byte counts and progress values are
// forwarded without it, so frequent updates don't keep moving the windows.
void UpdateBannerUserDriver::centre() {
    if (installFrame_)
        banner_.host().centerUpdaterWindows(*installFrame_);
}

void UpdateBannerUserDriver::showUserInitiatedUpdateCheck(upd::Cancellation cancel) {
    assertMainThread();
    standard_->showUserInitiatedUpdateCheck(std::move(cancel));
}

void UpdateBannerUserDriver::showUpdateNotFound(const upd::UpdateError& error,
                                                upd::Acknowledgement acknowledge) {
    assertMainThread();
    standard_->showUpdateNotFound(error, std::move(acknowledge));
}

void UpdateBannerUserDriver::showUpdaterError(const upd::UpdateError& error,
                                              upd::Acknowledgement acknowledge) {
    assertMainThread();
    standard_->showUpdaterError(error, std::move(acknowledge));
}

void UpdateBannerUserDriver::showDownloadInitiated(upd::Cancellation cancel) {
    assertMainThread();
    standard_->showDownloadInitiated(std::move(cancel));
    centre();
}

void UpdateBannerUserDriver::showDownloadDidReceiveExpectedContentLength(quint64 length) {
    assertMainThread();
    standard_->showDownloadDidReceiveExpectedContentLength(length);
}

void UpdateBannerUserDriver::showDownloadDidReceiveData(quint64 length) {
    assertMainThread();
    standard_->showDownloadDidReceiveData(length);
}

void UpdateBannerUserDriver::showDownloadDidStartExtractingUpdate() {
    assertMainThread();
    standard_->showDownloadDidStartExtractingUpdate();
    centre();
}

void UpdateBannerUserDriver::showExtractionReceivedProgress(double progress) {
    assertMainThread();
    standard_->showExtractionReceivedProgress(progress);
}

void UpdateBannerUserDriver::showReadyToInstallAndRelaunch(upd::Reply reply) {
    assertMainThread();
    standard_->showReadyToInstallAndRelaunch(std::move(reply));
    centre();
}

} // namespace vellumet::UpdateBannerKit

/*
 * Keeps the badge, the window host and the listeners in step with the one offer held. present()
 * fills that state and choose() or withdraw() empties it; all three settle the offer, handler and
 * badge before they emit offerChanged, so a listener that reads the banner sees a finished state.
 * Window work goes through host(), which supplies a host on demand.
 */
#include "update-banner/banner/UpdateBanner.h"

#include "update-banner/banner/UpdateBannerTexts.h"

namespace vellumet::UpdateBannerKit {

namespace {

// The honest host before the window attachment is installed: no windows.
class WindowlessHost final : public UpdateBannerHost {
public:
    void attachToBestWindow() override {}
    void detach() override {}
    void startObserving() override {}
    void stop() override {}
    bool hasBestWindow() const override { return false; }
    std::optional<QRect> carrierFrame() const override { return std::nullopt; }
    std::optional<QRect> bestWindowFrame() const override { return std::nullopt; }
    void centerUpdaterWindows(const QRect&) override {}
    QObject* bar() const override { return nullptr; }
};

// A static inside a function is constructed on first use, so a maker can be installed even during
// the static initialisation of another source file.
UpdateBanner::HostMaker& defaultHostMaker() {
    static UpdateBanner::HostMaker maker;
    return maker;
}

} // namespace

// hasNotes() relies on this: an offer with empty notes and an address of another kind gets no
// whatsNew action.
std::optional<QUrl> UpdateBanner::Offer::webNotesURL() const {
    if (notesURL && isWebAddress(*notesURL))
        return notesURL;
    return std::nullopt;
}

UpdateBanner::Platform UpdateBanner::desktopPlatform() {
    return {.badge = std::make_shared<LauncherEntryBadge>(QStringLiteral("vellumet.desktop")),
            .appInfo = AppInfo::current()};
}

UpdateBanner::UpdateBanner(Platform platform, QObject* parent)
    : QObject(parent), platform_(std::move(platform)) {}

UpdateBanner::~UpdateBanner() = default;

UpdateBanner& UpdateBanner::shared() {
    static UpdateBanner* banner = new UpdateBanner; // lives until the process ends
    return *banner;
}

void UpdateBanner::setDefaultHostMaker(HostMaker maker) {
    defaultHostMaker() = std::move(maker);
}

// The host is made once and kept, so a default maker installed later does not affect a banner that
// already has one. The maker must not call host() on the banner it receives: host_ is still null
// then, and the call would end up here again.
UpdateBannerHost& UpdateBanner::host() {
    if (!host_) {
        if (defaultHostMaker())
            host_ = defaultHostMaker()(*this);
        if (!host_)
            host_ = std::make_unique<WindowlessHost>();
    }
    return *host_;
}

void UpdateBanner::setHost(std::unique_ptr<UpdateBannerHost> host) {
    host_ = std::move(host);
}

// All fields are compared, so the same version in another stage counts as a change, while
// presenting an equal offer again does not repeat the signal.
bool UpdateBanner::storeOffer(std::optional<Offer> offer) {
    if (offer == offer_)
        return false;
    offer_ = std::move(offer);
    return true;
}

void UpdateBanner::present(Offer offer, Handler handler) {
    // The offer, its handler and the badge are settled before the bar
    // hears of the offer.
    const bool changed = storeOffer(offer);
    handler_ = std::move(handler);
    setBadge();
    if (changed)
        emit offerChanged();
    if (attachesToWindows) {
        // Detaching first lets the bar move to whichever window is best now, even when the same
        // offer is presented again.
        host().detach();
        host().startObserving();
        host().attachToBestWindow();
    }
    // The text is built from the parameter, not from offer_, which a listener may have replaced by
    // now.
    if (usesDockBadge)
        announce(offer);
}

void UpdateBanner::choose(UpdateBannerChoice choice) {
    Handler handler = std::move(handler_);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    handler_ = nullptr;
    // Read before stop(), because a detached bar has no carrier frame.
    lastFrame_ = host().carrierFrame();
    if (!lastFrame_)
        lastFrame_ = host().bestWindowFrame();
    const bool changed = storeOffer(std::nullopt);
    clearBadge();
    if (changed)
        emit offerChanged();
    host().stop();
    // Called last, so that a handler that presents a new offer does not have it torn down by the
    // steps above.
    if (handler)
        handler(choice);
}

void UpdateBanner::withdraw() {
    const bool changed = storeOffer(std::nullopt);
    handler_ = nullptr;
    clearBadge();
    if (changed)
        emit offerChanged();
    host().stop();
}

// Goes through present(), so it replaces a real offer and drops its handler.
void UpdateBanner::showcase(const QString& version, const QString& notes) {
    present({.appName = appDisplayName(),
             .version = version,
             .currentVersion = platform_.appInfo.shortVersion.value_or(QStringLiteral("1.0")),
             .notes = notes},
            [](UpdateBannerChoice) {});
}

QString UpdateBanner::appDisplayName() const {
    const AppInfo& info = platform_.appInfo;
    // Only an absent value falls through to the next; a display name that is present but empty is
    // returned as it is.
    return info.displayName.value_or(info.name.value_or(info.processName));
}

void UpdateBanner::setBadge() {
    if (!usesDockBadge || !platform_.badge)
        return;
    // No value means that the badge shows something else, such as "3"; it then stays, and
    // badgeIsOurs_ is left alone.
    if (auto label =
            UpdateBannerLogic::badgeToSet(platform_.badge->label(), UpdateBannerLogic::ourBadge)) {
        platform_.badge->setLabel(label);
        badgeIsOurs_ = true;
    }
}

void UpdateBanner::clearBadge() {
    if (!usesDockBadge || !platform_.badge)
        return;
    if (UpdateBannerLogic::mayClearBadge(platform_.badge->label(), UpdateBannerLogic::ourBadge,
                                         badgeIsOurs_))
        platform_.badge->setLabel(std::nullopt);
    // Ownership ends even if the label was not cleared: when another label has replaced ours, that
    // label stays and is no longer our concern.
    badgeIsOurs_ = false;
}

void UpdateBanner::announce(const Offer& offer) {
    const QString text = UpdateBannerTexts::text(UpdateBannerTexts::announcement,
                                                 {.app = offer.appName, .version = offer.version});
    // The bar is looked up through the host when the announcer asks for it; present() has done its
    // attaching by then.
    if (platform_.announcer)
        platform_.announcer->announce(text);
    else
        AccessibleAnnouncer([this] { return host().bar(); }).announce(text);
}

} // namespace vellumet::UpdateBannerKit

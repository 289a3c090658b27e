#pragma once

// The update bar's model: the one offer the bar shows, the handler that
// receives the user's decision, and the bar's effects outside the window
// (the launcher badge "1" and a spoken announcement). present() shows an
// offer and attaches the bar through the host; choose() takes all of it back
// and passes the decision on. Main thread only; the shared instance lives
// until the process ends.

#include "update-banner/banner/UpdateBannerLogic.h"
#include "update-banner/banner/UpdateBannerPlatform.h"

#include <QObject>
#include <QRect>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace vellumet::UpdateBannerKit {

// Puts the bar into an application window from outside (the window
// attachment); the banner owns it.
class UpdateBannerHost {
public:
    virtual ~UpdateBannerHost() = default;
    // Attaches the bar to the best window now, when there is one.
    virtual void attachToBestWindow() = 0;
    virtual void detach() = 0;
    // Follows windows closing, minimising and activating while an offer shows.
    virtual void startObserving() = 0;
    // detach(), and no more following of windows.
    virtual void stop() = 0;
    virtual bool hasBestWindow() const = 0;
    // The frame of the window carrying the bar; none when detached.
    virtual std::optional<QRect> carrierFrame() const = 0;
    virtual std::optional<QRect> bestWindowFrame() const = 0;
    // Centres the update framework's visible windows on `frame`.
    virtual void centerUpdaterWindows(const QRect& frame) = 0;
    // The bar's widget while attached, for announcements; null otherwise.
    virtual QObject* bar() const = 0;
};

class UpdateBanner : public QObject {
    Q_OBJECT

public:
    struct Offer {
        QString appName;
        QString version;        // as the update shows it to users
        QString currentVersion; // of the running application
        QString notes;          // plain text, may be empty
        std::optional<QUrl> notesURL{};
        UpdateBannerStage stage = UpdateBannerStage::notDownloaded;

        // The notes address when it is a web address; any other counts as none.
        std::optional<QUrl> webNotesURL() const;
        bool hasNotes() const { return !notes.isEmpty() || webNotesURL().has_value(); }
        QList<UpdateBannerAction> actions() const {
            return UpdateBannerLogic::actions(stage, hasNotes());
        }
        friend bool operator==(const Offer&, const Offer&) = default;
    };
    using Handler = std::function<void(UpdateBannerChoice)>;

    struct Platform {
        std::shared_ptr<DockBadge> badge;
        // Null: announce on the attached bar.
        std::shared_ptr<Announcer> announcer{};
        AppInfo appInfo;
    };
    // The desktop's badge, announcements on the bar, this application's facts.
    static Platform desktopPlatform();

    explicit UpdateBanner(Platform platform = desktopPlatform(), QObject* parent = nullptr);
    ~UpdateBanner() override;

    // The application's one banner, created on first use.
    static UpdateBanner& shared();

    const std::optional<Offer>& offer() const { return offer_; }
    // Shows `offer`; the previous handler is dropped without a call.
    void present(Offer offer, Handler handler);
    // Ends the current offer (if any) and passes the choice to its handler.
    void choose(UpdateBannerChoice choice);
    // Ends the current offer without a decision: no handler is called and
    // lastFrame stays.
    void withdraw();
    // A sample offer for the running application, with a handler that does
    // nothing.
    void showcase(const QString& version, const QString& notes);
    // The display name, else the name, else the process name.
    QString appDisplayName() const;
    const AppInfo& appInfo() const { return platform_.appInfo; }

    bool isEnabled = true;         // offers may go to the bar
    bool attachesToWindows = true; // the bar puts itself into a window
    bool usesDockBadge = true;     // offers set the badge and are announced

    std::optional<QRect> lastFrame() const { return lastFrame_; }
    bool badgeIsOurs() const { return badgeIsOurs_; }

    // The window attachment; a host that finds no windows until one is set.
    UpdateBannerHost& host();
    void setHost(std::unique_ptr<UpdateBannerHost> host);
    // How the shared banner's host is made on first use (the widget host,
    // installed by the window attachment).
    using HostMaker = std::function<std::unique_ptr<UpdateBannerHost>(UpdateBanner&)>;
    static void setDefaultHostMaker(HostMaker maker);

    // The launcher badge, by the rules: set only over no badge or ours,
    // cleared only when the bar set it.
    void setBadge();
    void clearBadge();

signals:
    void offerChanged();

private:
    // Stores `offer`; says whether it differs from the one held. The
    // caller finishes the rest of its state before telling anyone.
    bool storeOffer(std::optional<Offer> offer);
    void announce(const Offer& offer);

    Platform platform_;
    std::optional<Offer> offer_;
    Handler handler_;
    std::unique_ptr<UpdateBannerHost> host_;
    std::optional<QRect> lastFrame_;
    bool badgeIsOurs_ = false;
};

} // namespace vellumet::UpdateBannerKit

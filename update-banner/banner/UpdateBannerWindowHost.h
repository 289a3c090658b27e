#pragma once

// The window attachment: puts the update bar into an application window from
// outside. The bar goes into the window's top slot when it has one (the
// main window keeps one above its content, setUpdateBannerSlot), otherwise
// over the top edge of the content, pinned there through
// resizes. It moves to the next best window when its window closes or is
// minimised, and comes back when a window is activated or restored while it
// has none; a window activated while the bar is attached does not take it.
// The update framework's own windows (property updateFrameworkWindow) never
// carry it and are the only ones centreUpdaterWindows moves.
//
// One application event filter follows hiding (a close that happens, not a
// refused one), minimising, activation and resizes; it also keeps the host's
// own front-to-back order of windows (the last activated first), which window
// systems do not report. Main thread only. The host holds its window weakly;
// the banner owns the host.

#include "banner/UpdateBanner.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QBoxLayout;

namespace vellumet::UpdateBannerKit {

class UpdateBannerView;

// Makes `slot`, a layout inside `window` (living as long as the window), the
// place of the bar in that window: the bar goes in first, full width.
void setUpdateBannerSlot(QWidget* window, QBoxLayout* slot);
// The slot set for `window`, or null.
QBoxLayout* updateBannerSlot(const QWidget* window);

class UpdateBannerWindowHost final : public QObject, public UpdateBannerHost {
    Q_OBJECT

public:
    explicit UpdateBannerWindowHost(UpdateBanner& banner, URLOpener openURL = desktopURLOpener());
    ~UpdateBannerWindowHost() override;

    // Installs this host as the one the shared banner makes on first use.
    static void installAsDefault();

    void attachToBestWindow() override;
    void detach() override;
    void startObserving() override;
    void stop() override;
    bool hasBestWindow() const override { return bestWindow() != nullptr; }
    std::optional<QRect> carrierFrame() const override;
    std::optional<QRect> bestWindowFrame() const override;
    void centerUpdaterWindows(const QRect& frame) override;
    QObject* bar() const override;

    void attach(QWidget* window);
    void reattachIfNeeded();
    QWidget* bestWindow() const;
    QWidget* window() const { return window_; }
    bool isObserving() const { return observing_; }
    // The application's windows, the last activated first.
    QList<QWidget*> windowsFrontToBack() const;
    UpdateWindowCandidate candidate(QWidget* window) const;
    static bool belongsToUpdater(const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void windowGone();
    void pinOverlay();

    UpdateBanner& banner_;
    URLOpener openURL_;
    QPointer<QWidget> window_;
    QPointer<UpdateBannerView> view_;
    QPointer<QWidget> overlayParent_; // set while the bar is an overlay
    bool observing_ = false;
    QList<QPointer<QWidget>> order_;
};

} // namespace vellumet::UpdateBannerKit

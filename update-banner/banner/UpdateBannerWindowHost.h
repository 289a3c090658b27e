#pragma once

// The window attachment: puts the update bar into an application window from
// outside. The bar goes into the window's top slot when it has one, where it
// takes its own room and pushes the content down: the main window keeps a
// slot above its content (setUpdateBannerSlot), every other window that may
// carry the bar puts an UpdateBannerPlace at its top. A window without
// either (an untitled one) gets the bar over the top edge of its content,
// pinned there through resizes. It moves to the next best window when its window closes or is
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

#include "update-banner/banner/UpdateBanner.h"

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

// A window's place for the bar: put it first in the window's content
// column. Empty, it takes no room; with the bar in, it is the bar's height
// and everything below moves down. A window of fixed size keeps its
// content's size when its layout's size constraint is SetFixedSize: the
// window grows by the bar instead.
class UpdateBannerPlace final : public QWidget {
    Q_OBJECT

public:
    // Registers itself as `window`'s slot; `window` is also its parent
    // until a layout takes it.
    explicit UpdateBannerPlace(QWidget* window);
};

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

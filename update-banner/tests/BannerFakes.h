#pragma once

// Fakes of the update bar's platform pieces: a badge that remembers, an
// announcer that records, and a host that records what the banner asked of
// it and reports frames a test sets.

#include "TestPrinters.h"
#include "update-banner/banner/UpdateBanner.h"

#include <QStringList>

namespace vellumet::UpdateBannerKit::testing {

struct FakeBadge : DockBadge {
    std::optional<QString> shown;
    std::optional<QString> label() const override { return shown; }
    void setLabel(const std::optional<QString>& label) override { shown = label; }
};

struct FakeAnnouncer : Announcer {
    QStringList spoken;
    void announce(const QString& text) override { spoken << text; }
};

struct FakeHost : UpdateBannerHost {
    QStringList calls;
    std::optional<QRect> carrier;
    std::optional<QRect> best;

    void attachToBestWindow() override {
        calls << "attach";
        if (best)
            carrier = best;
    }
    void detach() override {
        calls << "detach";
        carrier.reset();
    }
    void startObserving() override { calls << "observe"; }
    void stop() override {
        calls << "stop";
        carrier.reset();
    }
    bool hasBestWindow() const override { return best.has_value(); }
    std::optional<QRect> carrierFrame() const override { return carrier; }
    std::optional<QRect> bestWindowFrame() const override { return best; }
    void centerUpdaterWindows(const QRect& frame) override {
        calls << QString("center %1,%2").arg(frame.center().x()).arg(frame.center().y());
    }
    QObject* bar() const override { return nullptr; }
};

// A banner over fakes; the test keeps pointers to them.
struct FakeBanner {
    std::shared_ptr<FakeBadge> badge = std::make_shared<FakeBadge>();
    std::shared_ptr<FakeAnnouncer> announcer = std::make_shared<FakeAnnouncer>();
    FakeHost* host = new FakeHost;
    UpdateBanner banner;

    explicit FakeBanner(AppInfo info = {.displayName = QString("Vellumet"),
                                        .shortVersion = QString("1.4"),
                                        .processName = "vellumet"})
        : banner({.badge = badge, .announcer = announcer, .appInfo = std::move(info)}) {
        banner.setHost(std::unique_ptr<UpdateBannerHost>(host));
    }
};

inline UpdateBanner::Offer offer(const QString& version = "2.0") {
    return {.appName = "Vellumet", .version = version, .currentVersion = "1.4", .notes = "Faster."};
}

} // namespace vellumet::UpdateBannerKit::testing

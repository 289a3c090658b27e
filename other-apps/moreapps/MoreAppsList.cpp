/*
 * Holds the feed entries one host may show and replaces them when a download brings a feed.
 * Construction takes the remembered feed or asks the loader; refresh() runs the loader on a worker
 * and comes back through a future watcher. Both paths end in apply(), which filters, stores and
 * then signals. The remembered feed is kept unfiltered, so a later list with another configuration
 * can filter it by its own rules.
 */
#include "other-apps/moreapps/MoreAppsList.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace vellumet::MoreAppsKit {

namespace {

// The feed the first list found, shared with the lists made after it.
// Main thread only.
std::optional<std::pair<MoreAppsFeed, MoreAppsSource>>& remembered() {
    static std::optional<std::pair<MoreAppsFeed, MoreAppsSource>> feed;
    return feed;
}

} // namespace

bool MoreAppsNetwork::allowed(Entitlements entitlements) {
    return !entitlements.sandboxed || entitlements.networkClient;
}

bool MoreAppsNetwork::allowedByEntitlements() {
    // No process here runs in an application sandbox.
    static const bool answer = allowed({.sandboxed = false});
    return answer;
}

MoreAppsList::MoreAppsList(MoreAppsConfig config, MoreAppsLoader loader, Memory memory,
                           QObject* parent)
    : QObject(parent), config_(std::move(config)), loader_(std::move(loader)) {
    // Signals sent by apply() from here reach nobody, as no one can have connected yet; callers
    // read apps() after construction.
    if (memory == Memory::use && remembered()) {
        apply(remembered()->first, remembered()->second);
        return;
    }
    auto [feed, source] = loader_.current();
    if (!feed)
        return;
    apply(*feed, source);
    if (memory == Memory::use)
        remembered() = {*feed, source};
}

void MoreAppsList::apply(const MoreAppsFeed& feed, MoreAppsSource source) {
    // Both written before either is told, so no listener sees the new
    // entries under the old source.
    auto apps = visible(feed.apps, config_);
    // Compared after filtering and before the move below: a feed that differs only in hidden
    // entries does not emit appsChanged.
    const bool appsDiffer = apps != apps_;
    const bool sourceDiffers = source != source_;
    apps_ = std::move(apps);
    source_ = source;
    if (appsDiffer)
        emit appsChanged();
    if (sourceDiffers)
        emit sourceChanged();
}

void MoreAppsList::refresh() {
    if (!config_.allowsNetwork)
        return;
    auto* watcher = new QFutureWatcher<std::optional<MoreAppsFeed>>();
    QPointer<MoreAppsList> self(this);
    // The watcher is its own context and has no parent, so this runs even after the list is
    // destroyed. Connecting before setFuture() means a quick result cannot be missed.
    connect(watcher, &QFutureWatcher<std::optional<MoreAppsFeed>>::finished, watcher,
            [watcher, self] {
                auto feed = watcher->result();
                watcher->deleteLater();
                if (feed)
                    remembered() = {*feed, MoreAppsSource::cache};
                if (!self)
                    return;
                if (feed)
                    self->apply(*feed, MoreAppsSource::network);
                emit self->refreshFinished();
            });
    watcher->setFuture(QtConcurrent::run([loader = loader_] { return loader.refreshIfDue(); }));
}

std::vector<MoreAppsEntry> MoreAppsList::visible(const std::vector<MoreAppsEntry>& apps,
                                                 const MoreAppsConfig& config) {
    std::vector<MoreAppsEntry> shown;
    for (const auto& entry : apps) {
        if (entry.id == config.thisApp)
            continue;
        // Both identifiers must be present: comparing the optionals directly would make two absent
        // ones equal and hide the entry.
        if (config.bundleID && entry.bundleId && *config.bundleID == *entry.bundleId)
            continue;
        if (!config.isDirect && !entry.isAppStore())
            continue;
        shown.push_back(entry);
    }
    return shown;
}

void MoreAppsList::forgetRememberedForTesting() {
    remembered().reset();
}

} // namespace vellumet::MoreAppsKit

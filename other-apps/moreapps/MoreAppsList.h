#pragma once

// The state behind the other-apps window: which feed entries are shown and
// where the feed came from. The host application describes itself in a
// MoreAppsConfig; MoreAppsList loads a feed at once (the cached copy, else
// the built-in one), keeps only the entries that suit the host, and, when
// the configuration allows network use, asks the loader for a download.
//
// Main thread only. The download runs on a worker with its own copy of the
// loader; its result comes back to the main thread, is remembered for later
// lists even when this list is gone, and is applied only if it still exists.
// Nothing is reported to the user.

#include "other-apps/moreapps/MoreAppsLoader.h"

#include <QObject>
#include <optional>
#include <vector>

namespace vellumet::MoreAppsKit {

struct MoreAppsConfig {
    // The host's own id in the feed; its entry is never listed.
    QString thisApp;
    // The campaign source on links to the maker's pages; absent means thisApp.
    std::optional<QString> utmSource;
    // A build distributed directly: every entry may be listed, with the
    // see-all row. Otherwise only entries that open in the App Store.
    bool isDirect = false;
    // The host's bundle identifier; an entry with the same one is not listed.
    std::optional<QString> bundleID;
    // Whether refresh() may download the feed.
    bool allowsNetwork = false;

    QString campaignSource() const { return utmSource.value_or(thisApp); }
};

// Whether the process's own entitlements permit network access. A process
// here is never sandboxed, so the answer is always yes; the rule is kept for
// hosts that are.
namespace MoreAppsNetwork {
struct Entitlements {
    bool sandboxed = false;
    bool networkClient = false;
};
bool allowed(Entitlements entitlements);
bool allowedByEntitlements();
} // namespace MoreAppsNetwork

class MoreAppsList : public QObject {
    Q_OBJECT

public:
    enum class Memory { ignore, use };

    // Loads at once: the remembered feed when `memory` is use and one is
    // remembered (no file read), else the cache file, else the built-in copy.
    MoreAppsList(MoreAppsConfig config, MoreAppsLoader loader, Memory memory,
                 QObject* parent = nullptr);

    const std::vector<MoreAppsEntry>& apps() const { return apps_; }
    MoreAppsSource source() const { return source_; }
    const MoreAppsConfig& config() const { return config_; }

    // With network allowed, downloads a fresh feed off the main thread when
    // one is due; a feed found is shown with the source network.
    void refresh();

    static std::vector<MoreAppsEntry> visible(const std::vector<MoreAppsEntry>& apps,
                                              const MoreAppsConfig& config);

    // The process-wide remembered feed is for the life of the process; tests
    // start from none.
    static void forgetRememberedForTesting();

signals:
    void appsChanged();
    void sourceChanged();
    // A refresh finished, whatever it found (for callers that wait on it).
    void refreshFinished();

private:
    void apply(const MoreAppsFeed& feed, MoreAppsSource source);

    MoreAppsConfig config_;
    MoreAppsLoader loader_;
    std::vector<MoreAppsEntry> apps_;
    MoreAppsSource source_ = MoreAppsSource::none;
};

} // namespace vellumet::MoreAppsKit

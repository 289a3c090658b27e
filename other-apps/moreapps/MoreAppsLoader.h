#pragma once

// Which feed the other-apps list shows, and its refresh from the maker's web
// site: a cached copy of the last download, the built-in copy, and the feed
// addresses (format 2, then format 1), asked at most once a day with a
// conditional request.
//
// The loader is a value: the built-in copy, the clock and the transport are
// functions given at creation, so it runs without an application, at a fixed
// time and without a network. It holds no state and caches nothing; every
// call reads the cache files anew. Nothing throws, logs or shows: every
// failure is the absence of a feed from that source, a refresh that counts
// as due, or a skipped write. Cache files are written atomically.
// refreshIfDue() blocks while the transport works: call it off the UI thread.

#include "other-apps/moreapps/MoreAppsFeed.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace vellumet::MoreAppsKit {

// Where the shown entries came from.
enum class MoreAppsSource { network, cache, bundled, none };
QString rawValue(MoreAppsSource source);

struct MoreAppsFeedSource {
    QUrl url;
    // The most entries a feed from this address may hold.
    int maxApps = MoreAppsValidator::maxApps;
    bool operator==(const MoreAppsFeedSource&) const = default;
};

using HTTPHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct HTTPRequest {
    QUrl url;
    HTTPHeaders headers;
    // A body longer than this is a failure, and the transfer stops as soon
    // as it is known to be.
    qsizetype maxBodyBytes = MoreAppsValidator::maxBytes;
};

struct HTTPResponse {
    int status = 0;
    // The final address after redirects; empty when the transport does not
    // know it.
    QUrl url;
    HTTPHeaders headers;
    QByteArray body;

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// Performs one request; none for a failure or a response that is not HTTP.
// Called from whichever thread runs the refresh.
using Transport = std::function<std::optional<HTTPResponse>(const HTTPRequest&)>;

struct MoreAppsLoader {
    // The record of the last refresh, kept beside the cached feed.
    struct Meta {
        std::optional<QString> etag;
        std::optional<QString> lastModified;
        std::optional<QDateTime> checkedAt;
        std::optional<QString> url;
        bool operator==(const Meta&) const = default;

        // One JSON object; checkedAt in seconds since 2001-01-01 00:00 UTC.
        QByteArray toJSON() const;
        // None when the bytes are not such an object (a wrong type included).
        static std::optional<Meta> fromJSON(QByteArrayView data);
    };

    std::vector<MoreAppsFeedSource> feeds;
    QString cacheDirectory;
    std::function<std::optional<QByteArray>()> bundled;
    std::function<QDateTime()> now;
    Transport transport;

    // The time-out of one feed request, and of a whole transfer.
    static constexpr int timeoutMilliseconds = 5000;
    static constexpr int transferLimitMilliseconds = 10000;
    // The least time between two refresh attempts: one day.
    static constexpr qint64 maxAgeSeconds = 86400;

    static QUrl v2FeedURL();
    static QUrl v1FeedURL();
    static QUrl defaultFeedURL() { return v2FeedURL(); }
    // Format 2 with up to 200 entries, then format 1 with up to 60.
    static std::vector<MoreAppsFeedSource> defaultFeeds();
    // The built-in copy from the module's resources.
    static std::optional<QByteArray> bundledData();
    // One blocking request with a network manager of its own: no cookies, no
    // cache, the request time-out and the transfer limit above.
    static std::optional<HTTPResponse> networkTransport(const HTTPRequest& request);
    // The user's cache folder (XDG), the application id, then "MoreApps";
    // nothing is created.
    static QString defaultCacheDirectory();
    // Default feeds, cache folder, built-in copy, clock and transport.
    static MoreAppsLoader standard();

    QUrl feedURL() const;
    std::pair<std::optional<MoreAppsFeed>, MoreAppsSource> current() const;
    std::optional<MoreAppsFeed> cachedFeed() const;
    std::optional<MoreAppsFeed> bundledFeed() const;
    bool isDue() const;
    // A newly downloaded feed when a refresh was due and one address served
    // a valid feed; else none.
    std::optional<MoreAppsFeed> refreshIfDue() const;

    QString feedPath() const;
    QString metaPath() const;
};

} // namespace vellumet::MoreAppsKit

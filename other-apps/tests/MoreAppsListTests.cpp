/*
 * Checks which feed entries a MoreAppsList shows, where it takes them from, and how a download
 * reaches lists that exist now or are built later. A fixture hands each list a loader with a
 * temporary cache folder, a built-in feed, a fixed clock and a fake transport that counts
 * requests. Results are compared as "source:count", where the count leaves out the host app. The
 * remembered feed outlives individual lists, so it is cleared before and after each fixture test.
 */
#include "FeedFixtures.h"
#include "other-apps/moreapps/MoreAppsList.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet::MoreAppsKit;
using namespace vellumet::MoreAppsKit::testing;

namespace {

QString ids(const std::vector<MoreAppsEntry>& apps) {
    QStringList out;
    for (const auto& e : apps)
        out << e.id;
    return out.join(' ');
}

TEST(MoreAppsList, VisibleEntriesSuitTheHost) {
    const std::vector<MoreAppsEntry> feed{
        {.id = "vellumet", .url = "https://orrinwold.example/mac/vellumet"},
        {.id = "maker",
         .url = "https://orrinwold.example/mac/maker",
         .bundleId = "com.example.maker"},
        {.id = "store", .url = "https://appstore.example/app/store", .bundleId = "com.example.own"},
        {.id = "elsewhere", .url = "https://orrinwold-store.example/x"},
        {.id = "unparsable", .url = "https://orrin wold/"},
    };
    // A direct build drops the entry whose id is thisApp and, when a bundleID is configured, the
    // entry carrying it: with "com.example.own" both "vellumet" and "store" go. A build that is
    // not direct keeps just the App Store link, and loses that too when it is its own. An address
    // that does not parse is no reason to hide an entry here.
    const struct {
        const char* name;
        MoreAppsConfig config;
        QString expected;
    } cases[] = {
        {"directWithoutBundleId",
         {.thisApp = "vellumet", .isDirect = true},
         "maker store elsewhere unparsable"},
        {"directWithOwnBundleId",
         {.thisApp = "vellumet", .isDirect = true, .bundleID = "com.example.own"},
         "maker elsewhere unparsable"},
        {"bundleIdMatchesNoEntry",
         {.thisApp = "other", .isDirect = true, .bundleID = "com.example.none"},
         "vellumet maker store elsewhere unparsable"},
        {"appStoreBuild", {.thisApp = "vellumet", .isDirect = false}, "store"},
        {"appStoreBuildOwnBundleId",
         {.thisApp = "x", .isDirect = false, .bundleID = "com.example.own"},
         ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids(MoreAppsList::visible(feed, c.config)), c.expected) << c.name;
    // The campaign source falls back to thisApp when no utmSource is set; one that is set is used
    // as it stands.
    EXPECT_EQ((MoreAppsConfig{.thisApp = "vellumet"}.campaignSource()), "vellumet");
    EXPECT_EQ((MoreAppsConfig{.thisApp = "vellumet", .utmSource = ""}.campaignSource()), "");
    EXPECT_TRUE(MoreAppsNetwork::allowedByEntitlements());
    // Inside a sandbox the networkClient entitlement decides; being sandboxed without it means no
    // network.
    EXPECT_FALSE(MoreAppsNetwork::allowed({.sandboxed = true}));
    EXPECT_TRUE(MoreAppsNetwork::allowed({.sandboxed = true, .networkClient = true}));
}

class MoreAppsListTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::optional<QByteArray> builtIn = feedOf(4);
    // Shared and captured by value in the transport, so the counter stays valid for a request that
    // is still running after its list is gone. It is atomic so that it may be raised from another
    // thread.
    std::shared_ptr<QAtomicInt> requests = std::make_shared<QAtomicInt>(0);
    QByteArray served = feedOf(9);
    // The host is itself an entry of the generated feeds, so expected counts are one below the
    // feed size: feedOf(4) shows as 3.
    const MoreAppsConfig config{.thisApp = "app-0", .isDirect = true};

    void SetUp() override { MoreAppsList::forgetRememberedForTesting(); }
    void TearDown() override { MoreAppsList::forgetRememberedForTesting(); }

    // The built-in feed and the served body are copied when this is called, so a test must set
    // builtIn or served before asking for a loader.
    MoreAppsLoader loader() {
        return {.feeds = MoreAppsLoader::defaultFeeds(),
                .cacheDirectory = dir.path(),
                .bundled = [data = builtIn] { return data; },
                .now = [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC); },
                .transport =
                    [requests = requests, body = served](const HTTPRequest& r) {
                        requests->ref();
                        return std::optional<HTTPResponse>(
                            {.status = 200, .url = r.url, .body = body});
                    }};
    }
    void writeCache(const QByteArray& data) {
        QFile f(dir.filePath("more-apps.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QString shown(const MoreAppsList& list) {
        return rawValue(list.source()) + ":" + QString::number(list.apps().size());
    }
};

TEST_F(MoreAppsListTest, LoadsTheCacheElseTheBuiltInCopyElseNothing) {
    const struct {
        // Sizes show which copy won: 6 cached entries give 5, 4 built-in ones give 3. A cache of
        // 201 entries is refused as a whole, not cut to the limit.
        const char* name;
        std::optional<QByteArray> cache;
        std::optional<QByteArray> builtIn;
        QString expected;
    } cases[] = {
        {"validCache", feedOf(6), feedOf(4), "cache:5"},
        {"invalidCache", "{", feedOf(4), "bundled:3"},
        {"cacheOf201", feedOf(201), feedOf(4), "bundled:3"},
        {"neither", std::nullopt, std::nullopt, "none:0"},
    };
    for (const auto& c : cases) {
        QFile::remove(dir.filePath("more-apps.json"));
        if (c.cache)
            writeCache(*c.cache);
        builtIn = c.builtIn;
        // Ignoring the memory makes every case read its own files instead of the feed an earlier
        // case loaded.
        MoreAppsList list(config, loader(), MoreAppsList::Memory::ignore);
        EXPECT_EQ(shown(list), c.expected) << c.name;
    }
}

TEST_F(MoreAppsListTest, ASecondListUsesTheRememberedFeed) {
    writeCache(feedOf(6));
    MoreAppsList first(config, loader(), MoreAppsList::Memory::use);
    EXPECT_EQ(shown(first), "cache:5");
    writeCache(feedOf(3));
    MoreAppsList second(config, loader(), MoreAppsList::Memory::use);
    EXPECT_EQ(shown(second), "cache:5");
    // Ignoring the memory reads the new file, 3 entries less the host, and leaves the remembered
    // feed alone, so the third list still shows 5.
    MoreAppsList fresh(config, loader(), MoreAppsList::Memory::ignore);
    EXPECT_EQ(shown(fresh), "cache:2");
    MoreAppsList third(config, loader(), MoreAppsList::Memory::use);
    EXPECT_EQ(shown(third), "cache:5");
}

TEST_F(MoreAppsListTest, NoNetworkNoRequest) {
    MoreAppsList list(config, loader(), MoreAppsList::Memory::use);
    QSignalSpy changed(&list, &MoreAppsList::appsChanged);
    QSignalSpy finished(&list, &MoreAppsList::refreshFinished);
    list.refresh();
    // Leaves time for a stray request or a queued signal to show up before the zeros are checked.
    QTest::qWait(50);
    EXPECT_EQ(requests->loadRelaxed(), 0);
    EXPECT_EQ(changed.count() + finished.count(), 0);
    EXPECT_EQ(shown(list), "bundled:3");
}

TEST_F(MoreAppsListTest, ADownloadIsShownAsNetworkAndRememberedAsCache) {
    auto online = config;
    online.allowsNetwork = true;
    MoreAppsList list(online, loader(), MoreAppsList::Memory::ignore);
    QSignalSpy finished(&list, &MoreAppsList::refreshFinished);
    // Each signal finds the list whole: the new entries with their source.
    QStringList heard;
    for (auto signal : {&MoreAppsList::appsChanged, &MoreAppsList::sourceChanged})
        QObject::connect(&list, signal, [&] { heard << shown(list); });
    list.refresh();
    // wait() only sees signals emitted after it starts, so refresh() has to report its end through
    // the event loop and not before it returns.
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(shown(list), "network:8");
    EXPECT_EQ(heard.join(", ").toStdString(), "network:8, network:8");
    MoreAppsList later(online, loader(), MoreAppsList::Memory::use);
    EXPECT_EQ(shown(later), "cache:8");
}

TEST_F(MoreAppsListTest, ADownloadOutlivesItsList) {
    auto online = config;
    online.allowsNetwork = true;
    auto* list = new MoreAppsList(online, loader(), MoreAppsList::Memory::ignore);
    list->refresh();
    delete list;
    // Polls with the config that has no network and never calls refresh(), so the single request
    // counted below can only be the deleted list's.
    auto later = [&] { return shown(MoreAppsList(config, loader(), MoreAppsList::Memory::use)); };
    QString seen;
    // Gives the download up to 100 waits of 50 ms, about five seconds, to reach the remembered
    // feed; 9 served entries less the host make 8.
    for (int i = 0; i < 100 && (seen = later()) != "cache:8"; ++i)
        QTest::qWait(50);
    EXPECT_EQ(seen, "cache:8");
    EXPECT_EQ(requests->loadRelaxed(), 1);
}

} // namespace

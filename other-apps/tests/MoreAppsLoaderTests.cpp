/*
 * Drives MoreAppsLoader through its choice of feed, its daily check and its fetches, then sends
 * real requests through its network transport. Most tests use a scripted site and a clock they
 * move by hand, and look at the files the loader leaves in a temporary cache folder. Two files
 * matter there: the feed, and a record of the last check with the address and validators of the
 * stored feed. The transport tests talk to a small server on the local machine instead.
 */
#include "FeedFixtures.h"
#include "other-apps/moreapps/MoreAppsLoader.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace vellumet::MoreAppsKit;
using namespace vellumet::MoreAppsKit::testing;

namespace {

// A fixed time, so that the limits of the daily check can be tested to the second.
const QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Answers each address from a script and records every request, as
// "url [If-None-Match] [If-Modified-Since]".
struct FakeSite {
    std::map<QString, HTTPResponse> answers;
    QStringList requests;
    QMutex mutex;

    // The returned function points back to this object, which must outlive every loader using it.
    Transport transport() {
        return [this](const HTTPRequest& request) -> std::optional<HTTPResponse> {
            QMutexLocker lock(&mutex);
            QString line = request.url.path();
            for (const auto& [name, value] : request.headers)
                if (name.startsWith("If-"))
                    line += " " + QString::fromLatin1(name + "=" + value);
            requests << line;
            auto it = answers.find(request.url.toString());
            // An address without a script behaves like a failed connection, not like a 404.
            if (it == answers.end())
                return std::nullopt;
            auto response = it->second;
            // The final address defaults to the requested one, as if nothing had redirected; a
            // test of redirects sets the url itself.
            if (response.url.isEmpty())
                response.url = request.url;
            return response;
        };
    }
};

HTTPResponse ok(const QByteArray& body, HTTPHeaders headers = {}) {
    return {.status = 200, .headers = std::move(headers), .body = body};
}

class MoreAppsLoaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QDateTime clock = start;
    std::optional<QByteArray> builtIn = feedOf(4);
    FakeSite site;

    // Each call builds a fresh loader, so whatever carries over between calls went through the
    // cache files. The clock and the built-in feed are read through the fixture when used, so
    // changing them also affects loaders already built. The cache folder is nested and absent at
    // first, which leaves creating it to the loader.
    MoreAppsLoader loader() {
        return {.feeds = MoreAppsLoader::defaultFeeds(),
                .cacheDirectory = dir.filePath("cache/app/MoreApps"),
                .bundled = [this] { return builtIn; },
                .now = [this] { return clock; },
                .transport = site.transport()};
    }
    void write(const QString& path, const QByteArray& data) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // A missing or unreadable record comes back as an empty one, so a check for a stored value
    // fails rather than crashes.
    MoreAppsLoader::Meta meta() {
        QFile f(loader().metaPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return MoreAppsLoader::Meta::fromJSON(f.readAll()).value_or(MoreAppsLoader::Meta{});
    }
    QString v2() { return MoreAppsLoader::v2FeedURL().toString(); }
    QString v1() { return MoreAppsLoader::v1FeedURL().toString(); }
};

QString shown(const MoreAppsLoader& loader) {
    auto [feed, source] = loader.current();
    return rawValue(source) + (feed ? QString(":%1").arg(feed->apps.size()) : QString());
}

TEST_F(MoreAppsLoaderTest, CurrentPrefersAValidCacheOverTheBuiltInCopy) {
    QByteArray padded = feedOf(3);
    // Trailing spaces are legal in JSON, so this feed is refused for nothing but its size, one
    // byte over the limit.
    padded += QByteArray(MoreAppsValidator::maxBytes + 1 - padded.size(), ' ');
    // An invalid cache gives way to the built-in copy, and an invalid built-in copy to nothing.
    // The 150 cached entries are accepted although a format 1 download may hold 60 at most: the
    // cache is judged by the wider limit, whatever address it came from.
    const struct {
        const char* name;
        std::optional<QByteArray> cache;
        std::optional<QByteArray> builtIn;
        QString expected;
    } cases[] = {
        {"builtInOnly", std::nullopt, feedOf(4), "bundled:4"},
        {"nothing", std::nullopt, std::nullopt, "none"},
        {"invalidBuiltIn", std::nullopt, "{}", "none"},
        {"cacheOf150FromAnyAddress", feedOf(150), feedOf(4), "cache:150"},
        {"cacheOf201", feedOf(201), feedOf(4), "bundled:4"},
        {"cacheNotJSON", "<html>", feedOf(4), "bundled:4"},
        {"cacheOverTheByteLimit", padded, feedOf(4), "bundled:4"},
    };
    for (const auto& c : cases) {
        QFile::remove(loader().feedPath());
        if (c.cache)
            write(loader().feedPath(), *c.cache);
        builtIn = c.builtIn;
        EXPECT_EQ(shown(loader()), c.expected) << c.name;
    }
}

TEST_F(MoreAppsLoaderTest, DueOncePerDay) {
    // Counts backwards from the start time, so -1 is a check recorded one second in the future.
    auto record = [](qint64 secondsBack) {
        return MoreAppsLoader::Meta{.checkedAt = start.addSecs(-secondsBack)}.toJSON();
    };
    // The check falls due at exactly 86400 seconds, not after it. A time in the future is due as
    // well; otherwise a clock that was once set ahead would block checks until that date. A record
    // that cannot be used counts as no record.
    const struct {
        const char* name;
        std::optional<QByteArray> meta;
        bool due;
    } cases[] = {
        {"noRecord", std::nullopt, true},
        {"checked86399sAgo", record(86399), false},
        {"checked86400sAgo", record(86400), true},
        {"checkedInTheFuture", record(-1), true},
        {"recordNotJSON", "checkedAt", true},
        {"withoutCheckedAt", R"({"etag":"x"})", true},
        {"etagOfTheWrongType", R"({"etag":5,"checkedAt":800000000})", true},
    };
    for (const auto& c : cases) {
        QFile::remove(loader().metaPath());
        if (c.meta)
            write(loader().metaPath(), *c.meta);
        EXPECT_EQ(loader().isDue(), c.due) << c.name;
    }
    // Foundation's date form: seconds since 2001-01-01 UTC.
    EXPECT_EQ(
        MoreAppsLoader::Meta{.checkedAt = QDateTime::fromSecsSinceEpoch(978307200 + 60, Qt::UTC)}
            .toJSON(),
        R"({"checkedAt":60})");
}

TEST_F(MoreAppsLoaderTest, FallsBackToFormatOneAndAsksConditionallyADayLater) {
    site.answers[v2()] = {.status = 404};
    // The lower-case "etag" is found all the same, since header names are matched without regard
    // to case.
    site.answers[v1()] =
        ok(feedOf(5), {{"etag", "\"v1-a\""}, {"Last-Modified", "Sun, 01 Mar 2026"}});
    auto feed = loader().refreshIfDue();
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->apps.size(), 5u);
    // Format 2 is asked first, and its 404 leads on to format 1 within the same refresh.
    EXPECT_EQ(site.requests, QStringList({"/mac/more-apps-2.json", "/mac/more-apps.json"}));
    EXPECT_EQ(meta().url, v1());
    EXPECT_EQ(meta().etag, "\"v1-a\"");
    EXPECT_EQ(shown(loader()), "cache:5");

    // Within the day nothing is sent.
    clock = start.addSecs(86399);
    // No result here means that no new feed arrived, not that something failed.
    EXPECT_FALSE(loader().refreshIfDue());
    EXPECT_EQ(site.requests.size(), 2);

    clock = start.addSecs(86400);
    site.requests.clear();
    site.answers[v1()] = {.status = 304};
    EXPECT_FALSE(loader().refreshIfDue());
    // Stored validators belong to the address they came from. They are from format 1, so the
    // format 2 request goes out without them.
    EXPECT_EQ(
        site.requests,
        QStringList(
            {"/mac/more-apps-2.json",
             "/mac/more-apps.json If-None-Match=\"v1-a\" If-Modified-Since=Sun, 01 Mar 2026"}));
    EXPECT_EQ(shown(loader()), "cache:5");
    // A 304 returns no feed and leaves the cached one, but it counts as a check, so the next
    // request is a day away.
    EXPECT_EQ(meta().checkedAt, clock);
}

TEST_F(MoreAppsLoaderTest, FailedFetchesTryTheNextAddress) {
    // The two addresses serve 2 and 7 entries, so the size of the result tells which was used. A
    // 304 is a failure here because nothing was cached and no condition was sent. A redirect to
    // http or to another host loses even with a valid feed in the body, and so does a 500.
    const struct {
        const char* name;
        HTTPResponse v2;
        QString expected;
    } cases[] = {
        {"unconditional304", {.status = 304}, "v1"},
        {"redirectedToHttp",
         {.status = 200,
          .url = QUrl("http://orrinwold.example/mac/more-apps-2.json"),
          .body = feedOf(2)},
         "v1"},
        {"redirectedToAnotherHost",
         {.status = 200, .url = QUrl("https://elsewhere.example/f.json"), .body = feedOf(2)},
         "v1"},
        {"notAFeed", ok("<html></html>"), "v1"},
        {"serverError", {.status = 500, .body = feedOf(2)}, "v1"},
        {"valid", ok(feedOf(2)), "v2"},
    };
    for (const auto& c : cases) {
        // Without the old cache and record each case is due again and sends no conditional
        // headers.
        QDir(dir.filePath("cache")).removeRecursively();
        site.answers[v2()] = c.v2;
        site.answers[v1()] = ok(feedOf(7));
        auto feed = loader().refreshIfDue();
        ASSERT_TRUE(feed) << c.name;
        EXPECT_EQ(feed->apps.size() == 2 ? "v2" : "v1", c.expected) << c.name;
    }
    // Format 1 allows 60 entries only.
    QDir(dir.filePath("cache")).removeRecursively();
    site.answers[v2()] = {.status = 404};
    site.answers[v1()] = ok(feedOf(61));
    // With both addresses failing, nothing is stored as a feed, yet the time of the check is. A
    // site with a bad feed is thus asked once a day and not on every call.
    EXPECT_FALSE(loader().refreshIfDue());
    EXPECT_FALSE(QFile::exists(loader().feedPath()));
    EXPECT_EQ(meta().checkedAt, clock);
}

TEST_F(MoreAppsLoaderTest, HeaderValuesOutsideTheRuleClearTheStoredOnes) {
    // Fills the cache first, so the cases below replace an existing feed.
    site.answers[v2()] = ok(feedOf(2), {{"ETag", "\"first\""}});
    ASSERT_TRUE(loader().refreshIfDue());
    const struct {
        const char* name;
        QByteArray etag;
        std::optional<QString> stored;
    } cases[] = {
        {"printableASCII", "W/\"abc\"", "W/\"abc\""},
        {"twoHundredOneCharacters", QByteArray(201, 'e'), std::nullopt},
        {"nonASCII", "\"caf\xc3\xa9\"", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        // This record has no checkedAt, which makes the refresh due although the clock stands
        // still.
        write(loader().metaPath(), MoreAppsLoader::Meta{.etag = "\"old\"", .url = v2()}.toJSON());
        site.answers[v2()] = ok(feedOf(2), {{"ETag", c.etag}});
        ASSERT_TRUE(loader().refreshIfDue()) << c.name;
        // A refused value clears the old one instead of keeping it. The feed has just been
        // replaced, so "old" would no longer describe what is in the cache.
        EXPECT_EQ(meta().etag, c.stored) << c.name;
    }
}

TEST_F(MoreAppsLoaderTest, AnUnwritableCacheStillReturnsTheFeed) {
    write(loader().metaPath(), MoreAppsLoader::Meta{.etag = "\"old\"", .url = v1()}.toJSON());
    // The folder makes writing the feed fail while the record beside it can still be written.
    QDir().mkpath(loader().feedPath()); // a folder where the feed file belongs
    site.answers[v2()] = ok(feedOf(3), {{"ETag", "\"new\""}});
    auto feed = loader().refreshIfDue();
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->apps.size(), 3u);
    // Validators move only together with the feed they describe. If "new" were stored without its
    // feed, the next request could be answered with 304 and the cache would never receive it. The
    // time of the check is saved regardless.
    EXPECT_EQ(meta().etag, "\"old\"");
    EXPECT_EQ(meta().url, v1());
    EXPECT_EQ(meta().checkedAt, clock);

    // Without a cache folder at all, every call is due again.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    auto blocked = loader();
    // No folder can be created beneath a regular file, so neither the feed nor the record is kept.
    // Each call then fetches again at the same clock time and still returns the feed.
    blocked.cacheDirectory = dir.filePath("file/MoreApps");
    site.requests.clear();
    EXPECT_TRUE(blocked.refreshIfDue());
    EXPECT_TRUE(blocked.refreshIfDue());
    EXPECT_EQ(site.requests.size(), 2);
}

// A one-connection HTTP server on 127.0.0.1 that keeps the request it got
// and answers with `reply`.
struct LoopbackServer {
    QTcpServer server;
    QByteArray request;
    QByteArray reply;

    LoopbackServer() {
        // No port is given, so the system picks a free one and url() has to read it back. The
        // server lives in the test's own thread and answers only while that thread runs an event
        // loop, as it does during networkTransport.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            auto* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                // A request may arrive in pieces, so they are joined until the blank line that
                // ends the headers. A GET has no body to wait for.
                request += socket->readAll();
                if (request.contains("\r\n\r\n")) {
                    socket->write(reply);
                    // Closes only after the pending reply has been written.
                    socket->disconnectFromHost();
                }
            });
        });
    }
    QUrl url() const {
        return QUrl(QString("http://127.0.0.1:%1/mac/more-apps-2.json").arg(server.serverPort()));
    }
};

TEST(MoreAppsTransport, SendsTheConditionalHeadersAndNoCookies) {
    LoopbackServer server;
    server.reply = "HTTP/1.1 304 Not Modified\r\nSet-Cookie: a=b\r\nContent-Length: 0\r\n\r\n";
    QTemporaryDir dir;
    MoreAppsLoader loader{.feeds = {{.url = server.url(), .maxApps = 200}},
                          .cacheDirectory = dir.path(),
                          .now = [] { return start; },
                          .transport = &MoreAppsLoader::networkTransport};
    QFile feed(loader.feedPath());
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    feed.write(feedOf(1));
    // Closing writes out buffered data, so the loader finds complete files.
    feed.close();
    QFile meta(loader.metaPath());
    ASSERT_TRUE(meta.open(QIODevice::WriteOnly));
    // The stored address must equal the requested one, port included, for the validators to be
    // sent.
    meta.write(MoreAppsLoader::Meta{
        .etag = "\"e1\"", .lastModified = "Mon, 02 Mar 2026", .url = server.url().toString()}
                   .toJSON());
    meta.close();
    // The address is http, so whatever comes back counts as failed; what
    // matters here is what went out.
    EXPECT_FALSE(loader.refreshIfDue());
    // Lower-casing everything keeps the checks independent of how header names are spelled on the
    // wire.
    const auto sent = server.request.toLower();
    EXPECT_TRUE(sent.startsWith("get /mac/more-apps-2.json http/1.1")) << sent.constData();
    EXPECT_TRUE(sent.contains("accept: application/json\r\n"));
    EXPECT_TRUE(sent.contains("if-none-match: \"e1\"\r\n"));
    EXPECT_TRUE(sent.contains("if-modified-since: mon, 02 mar 2026\r\n"));
    EXPECT_FALSE(sent.contains("cookie"));
}

TEST(MoreAppsTransport, StopsABodyOverTheLimit) {
    const QByteArray big(MoreAppsValidator::maxBytes + 1, ' ');
    // A body over the limit gives no response at all, not a shortened one. Without a
    // Content-Length the body ends when the connection closes, so its size is known only by
    // counting what arrives; here that is one byte too many.
    const struct {
        const char* name;
        QByteArray reply;
        bool answered;
    } cases[] = {
        {"announcedTooLong", "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n{}", false},
        {"unannouncedTooLong", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big, false},
        {"withinTheLimit", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nETag: \"x\"\r\n\r\n{}", true},
    };
    for (const auto& c : cases) {
        LoopbackServer server;
        server.reply = c.reply;
        auto response = MoreAppsLoader::networkTransport({.url = server.url()});
        EXPECT_EQ(response.has_value(), c.answered) << c.name;
        if (response) {
            EXPECT_EQ(response->status, 200);
            EXPECT_EQ(response->header("etag"), "\"x\"");
            EXPECT_EQ(response->body, "{}");
        }
    }
}

} // namespace

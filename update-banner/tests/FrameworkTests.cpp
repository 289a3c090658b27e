/*
 * Tests the update framework from its pure parts up to whole sessions. The first tests call
 * version comparison, feed decoding, release selection and signature checks directly. The others
 * build a FeedUpdater in a Rig, whose recording driver turns each callback into a line of text; a
 * test waits for a number of lines, compares them, and answers through the reply, acknowledgement
 * or cancellation the driver kept. Feeds come from a file or a loopback server, and clock, opening
 * and quitting are replaced by members of the Rig, so nothing outside the test is touched.
 */
#include "UpdateTestSupport.h"
#include "update-banner/fakes/ScriptedUpdater.h"
#include "update-banner/framework/FeedUpdater.h"
#include "update-banner/framework/Versions.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet::upd;
using namespace vellumet::upd::testing;

namespace {

// Each row is compared in both directions, which also shows that swapping the arguments exactly
// reverses the result.
TEST(UpdateFramework, VersionOrder) {
    const struct {
        const char* a;
        const char* b;
        int order; // sign of a <=> b
    } rows[] = {
        {"1.2", "1.2.0", 0},
        {"1.2.0.0", "1.2", 0},
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"2.0-beta", "2.0", -1},
        {"2.0", "2.0-rc.1", 1},
        {"2.0-beta.2", "2.0-beta.10", -1},
        {"2.0-beta", "2.0-beta.1", -1},
        {"2.0-1", "2.0-alpha", -1},
        {"2.0-rc", "1.9", 1},
        {"007", "7", 0},
        {"99999999999999999999999.1", "99999999999999999999999", 1},
        {"1.x", "1.0", 0},
    };
    for (const auto& r : rows) {
        const auto c = compareVersions(r.a, r.b);
        // Turns the ordering into -1, 0 or 1: for 1.10 against 1.9 it is 1 - 0, for equal versions
        // 0 - 0.
        EXPECT_EQ((c > 0) - (c < 0), r.order) << r.a << " vs " << r.b;
        const auto back = compareVersions(r.b, r.a);
        EXPECT_EQ((back > 0) - (back < 0), -r.order) << r.b << " vs " << r.a;
    }
    EXPECT_TRUE(isWellFormedVersion("1.2.3-beta.1"));
    // Covers empty components at the start, middle and end, an empty tail, and characters outside
    // the permitted set in both parts.
    for (const char* bad : {"", "1.", ".1", "1..2", "v1", "1.2-", "1 .2", "1.2-b/1"})
        EXPECT_FALSE(isWellFormedVersion(bad)) << bad;
}

TEST(UpdateFramework, FeedDecodingIsStrict) {
    const Signer signer;
    // The rows below start from this valid release and change one field, so a row's error can come
    // only from that change.
    const QJsonObject good = releaseJSON({.version = "2.0", .package = "pkg"}, signer);
    auto with = [&](const QString& key, const QJsonValue& value) {
        // A copy, so one row's change does not leak into the next. Assigning an unknown key adds
        // it, which is how the "extra" row is made.
        QJsonObject o = good;
        o[key] = value;
        return feedJSON({o});
    };
    auto withDownload = [&](const QString& key, const QJsonValue& value) {
        // toObject() also returns a copy, so the changed download has to be put back into the
        // release through with().
        QJsonObject d = good["download"].toObject();
        d[key] = value;
        return with("download", d);
    };
    const Feed feed = decodeFeed(feedJSON({good}));
    ASSERT_EQ(feed.releases.size(), 1);
    EXPECT_EQ(feed.releases[0].displayVersion, "2.0") << "the version when none is given";
    // The package given above is "pkg", three bytes long.
    EXPECT_EQ(feed.releases[0].length, 3u);

    const struct {
        const char* name;
        QByteArray json;
        const char* sentence;
    } rows[] = {
        {"notJSON", "{\"schema\": 1,", "The update feed is not valid JSON."},
        {"array", "[]", "The update feed is not valid JSON."},
        {"schema2", R"({"schema": 2, "releases": []})",
         "The update feed is of a schema this version cannot read."},
        {"unknownTop", R"({"schema": 1, "releases": [], "x": 1})",
         "The update feed has an unknown field “x” in the feed."},
        {"unknownInRelease", with("extra", 1),
         "The update feed has an unknown field “extra” in release 1."},
        {"badVersion", with("version", "two"), "The update feed’s release 1 has no valid version."},
        {"criticalText", with("critical", "yes"),
         "The update feed’s “critical” in release 1 is not true or false."},
        {"relativeNotes", with("notesURL", "notes.html"),
         "The update feed’s “notesURL” in release 1 is not an address."},
        {"noDownload", with("download", QJsonValue()),
         "The update feed’s release 1 has no download."},
        {"fractionalLength", withDownload("length", 1.5),
         "The update feed’s download in release 1 lacks an address or a length."},
        {"hugeLength", withDownload("length", 1e300),
         "The update feed’s download in release 1 lacks an address or a length."},
        {"shortHash", withDownload("sha256", "abcd"),
         "The update feed’s SHA-256 in release 1 is not 64 hexadecimal digits."},
        {"hashNotHex", withDownload("sha256", QString(64, 'g')),
         "The update feed’s SHA-256 in release 1 is not 64 hexadecimal digits."},
        {"shortSignature", withDownload("signature", "AAAA"),
         "The update feed’s signature in release 1 is not an Ed25519 signature."},
        {"informationWithDownload", with("informationOnly", true),
         "The update feed’s release 1 is information only but has a download."},
        {"oversized", QByteArray(FeedLimits::maxFeedBytes + 1, ' '),
         "The update feed is larger than 1 MiB."},
    };
    for (const auto& r : rows) {
        // Caught by hand instead of with EXPECT_THROW because the sentence shown to the user is
        // part of what is tested; decoding without an exception is a failure of its own.
        try {
            decodeFeed(r.json);
            ADD_FAILURE() << r.name << ": decoded";
        } catch (const FeedError& e) {
            EXPECT_EQ(e.sentence(), QString::fromUtf8(r.sentence)) << r.name;
        }
    }
}

TEST(UpdateFramework, NewestEligibleRelease) {
    const Signer s;
    // Listed out of order, with 1.10 ahead of 1.9, so that taking the last entry of a sorted text
    // list would not pass.
    const Feed feed = decodeFeed(
        feedJSON({releaseJSON({.version = "1.5"}, s), releaseJSON({.version = "1.10"}, s),
                  releaseJSON({.version = "1.9"}, s), releaseJSON({.version = "2.0-beta"}, s)}));
    auto newest = [&](const char* running, std::optional<QString> skipped) {
        // Maps "no release" to the word "none", so both outcomes compare as strings.
        const auto item = newestEligible(feed, running, skipped);
        return item ? item->version : QString("none");
    };
    EXPECT_EQ(newest("1.4", std::nullopt), "2.0-beta");
    EXPECT_EQ(newest("2.0-beta", std::nullopt), "none");
    // 1.10 is newer than the running 1.4, yet skipping 2.0-beta rules it out too: only releases
    // after the skipped one remain eligible.
    EXPECT_EQ(newest("1.4", QString("2.0-beta")), "none") << "skipped, with all before it";
    EXPECT_EQ(newest("1.4", QString("1.9")), "2.0-beta");
    // 1.10.0 equals the listed 1.10, so that release is no update, but the pre-release of 2.0
    // still is.
    EXPECT_EQ(newest("1.10.0", std::nullopt), "2.0-beta");
    EXPECT_EQ(newest("3", std::nullopt), "none");
}

TEST(UpdateFramework, SignatureCheck) {
    const Signer signer;
    // The digest is a made-up 32 bytes: the signature covers the message text alone, so no package
    // is needed here.
    const QByteArray message = signedMessage("2.0", 3, QByteArray(32, 'h'));
    EXPECT_EQ(message.left(18), "vellumet-update 1\n");
    const QByteArray signature = signer.sign(message);
    EXPECT_TRUE(verifyEd25519(signer.publicKey(), message, signature));
    EXPECT_FALSE(verifyEd25519(Signer(9).publicKey(), message, signature)) << "another key";
    // Only the version differs from what was signed, which is enough to make the signature fail.
    EXPECT_FALSE(
        verifyEd25519(signer.publicKey(), signedMessage("2.1", 3, QByteArray(32, 'h')), signature))
        << "the same package offered as another version";
    // One byte short in each case: the sizes are checked, and a truncated key or signature gives
    // false.
    EXPECT_FALSE(verifyEd25519(signer.publicKey().left(31), message, signature));
    EXPECT_FALSE(verifyEd25519(signer.publicKey(), message, signature.left(63)));
    EXPECT_EQ(decodePublicKey(signer.publicKey().toBase64()), signer.publicKey());
    EXPECT_EQ(decodePublicKey("not base64!"), QByteArray());
    // Proper base64, but of 31 bytes, so it is the decoded length that is refused here and not the
    // encoding.
    EXPECT_EQ(decodePublicKey(QByteArray(31, 1).toBase64()), QByteArray());
}

// A feed updater over a temporary folder: settings, downloads and a feed
// file live there; the clock is the test's.
struct Rig {
    // Declared first because the settings file below is placed in it; members are built in this
    // order and destroyed in reverse.
    QTemporaryDir dir;
    Signer signer;
    RecordingUserDriver driver;
    std::unique_ptr<QNetworkAccessManager> network = localNetwork();
    // A fixed start that moves only when a test assigns to it, so the due times can be checked to
    // the second.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    QList<QUrl> opened;
    int quits = 0;
    bool openSucceeds = true;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    // Last, so that it is destroyed before the driver and the network manager it was given.
    std::unique_ptr<FeedUpdater> updater;

    QUrl writeFeed(const QByteArray& json, const QString& name = "feed.json") {
        // Writing the same name again replaces the content, so an updater already built on this
        // address finds the new feed at its next check. The file is closed, and so flushed, when
        // the function returns.
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(json);
        return QUrl::fromLocalFile(f.fileName());
    }
    FeedUpdater& make(std::optional<QUrl> feed, bool allowsLocal = true) {
        // Replaces any earlier updater; a reference returned by a previous call is then no longer
        // valid. The callbacks capture this Rig, which therefore has to stay where it is.
        updater = std::make_unique<FeedUpdater>(
            FeedUpdaterConfiguration{.feedURL = feed,
                                     .publicKey = signer.publicKey(),
                                     .runningVersion = "1.4",
                                     .settings = settings,
                                     .network = network.get(),
                                     .now = [this] { return now; },
                                     .downloadFolder = dir.filePath("downloads"),
                                     .allowsLocalAddresses = allowsLocal,
                                     .open =
                                         [this](const QUrl& url) {
                                             // The address is recorded even when the opening is
                                             // set to fail, so a test can see the attempt.
                                             opened << url;
                                             return openSucceeds;
                                         },
                                     .quit = [this] { ++quits; },
                                     .feedTimeout = std::chrono::seconds(5),
                                     .downloadStallTimeout = std::chrono::seconds(5)},
            driver);
        return *updater;
    }
    // Runs events until the driver's record has `n` lines.
    bool calls(qsizetype n) {
        return waitFor([&] { return driver.calls.size() >= n; });
    }
};

TEST(UpdateFramework, OffersSkipsAndDismissedOffersReturn) {
    Rig rig;
    // The running version is 1.4, so 1.3 is there to be passed over and 2.0 is the one to offer.
    FeedUpdater& updater =
        rig.make(rig.writeFeed(feedJSON({releaseJSON({.version = "1.3"}, rig.signer),
                                         releaseJSON({.version = "2.0"}, rig.signer)})));
    updater.checkForUpdates();
    ASSERT_TRUE(rig.calls(2));
    EXPECT_EQ(rig.driver.calls.join(" | "), "checking | found 2.0 userInitiated");
    updater.checkForUpdates(); // while the offer waits: to the front
    // Checked without waiting: the second request is answered at once and starts no new check.
    EXPECT_EQ(rig.driver.calls.last(), "focus");
    rig.driver.reply(UpdateChoice::dismiss);
    EXPECT_EQ(rig.driver.calls.last(), "dismiss");
    EXPECT_FALSE(updater.sessionIsOpen());

    updater.checkForUpdates();
    // The count goes on from the start of the test: checking, found, focus and dismiss are the
    // first four lines, then come checking and found again.
    ASSERT_TRUE(rig.calls(6));
    EXPECT_EQ(rig.driver.calls.last(), "found 2.0 userInitiated") << "a dismissed offer returns";
    // Kept so that the same reply can be called a second time after the offer has been answered.
    Reply stale = rig.driver.reply;
    rig.driver.reply(UpdateChoice::skip);
    EXPECT_EQ(updater.skippedVersion(), "2.0");
    stale(UpdateChoice::install); // answered already: nothing
    EXPECT_EQ(rig.driver.calls.last(), "dismiss");

    // With 2.0 skipped and 1.3 older than the running version, nothing is left to offer, although
    // the feed is unchanged.
    updater.checkForUpdates();
    ASSERT_TRUE(rig.calls(9));
    EXPECT_EQ(rig.driver.calls.last(), "notFound Version 1.4 is the newest version available.");
    rig.driver.acknowledge();
    EXPECT_FALSE(updater.sessionIsOpen());

    // Keeps the skipped 2.0 in the feed beside 2.1, to show that skipping one version does not
    // silence its successors.
    rig.writeFeed(feedJSON({releaseJSON({.version = "2.0"}, rig.signer),
                            releaseJSON({.version = "2.1"}, rig.signer)}));
    updater.checkForUpdates();
    ASSERT_TRUE(rig.calls(12));
    EXPECT_EQ(rig.driver.calls.last(), "found 2.1 userInitiated") << "later ones still come";
}

TEST(UpdateFramework, BadFeedsAreReportedToTheUser) {
    // Well-formed JSON apart from its size, so the expected sentence can come only from the limit
    // and not from the parser; it also has to come before any complaint about the unknown field.
    const QByteArray big = "{\"schema\": 1, \"releases\": [], \"pad\": \"" +
                           QByteArray(FeedLimits::maxFeedBytes, 'x') + "\"}";
    const struct {
        const char* name;
        QByteArray feed;
        const char* error;
    } rows[] = {
        {"malformed", "{\"schema\": 1, \"releases\": [{}]}",
         "error The update feed’s release 1 has no valid version."},
        {"oversized", big, "error The update feed is larger than 1 MiB."},
    };
    for (const auto& r : rows) {
        Rig rig;
        FeedUpdater& updater = rig.make(rig.writeFeed(r.feed));
        updater.checkForUpdates();
        ASSERT_TRUE(rig.calls(2)) << r.name;
        EXPECT_EQ(rig.driver.calls[1], r.error) << r.name;
        rig.driver.acknowledge();
        EXPECT_FALSE(updater.sessionIsOpen()) << r.name;
    }
}

TEST(UpdateFramework, OversizedFeedIsCutOffWhileArriving) {
    Rig rig;
    LoopbackServer server;
    // No length announced: only counting the bytes as they come stops it.
    server.routes["/feed"] = {.body = QByteArray(8 * FeedLimits::maxFeedBytes, ' '),
                              .announced = false};
    FeedUpdater& updater = rig.make(server.url("/feed"));
    updater.checkForUpdates();
    ASSERT_TRUE(rig.calls(2));
    EXPECT_EQ(rig.driver.calls[1], "error The update feed is larger than 1 MiB.");
}

TEST(UpdateFramework, AddressesMustBeSecure) {
    for (const char* address : {"http://example.org/feed.json", "ftp://example.org/feed.json",
                                "http://10.0.0.1/feed.json"}) {
        Rig rig;
        // Local addresses are allowed here, and still neither a public host nor one in a private
        // network gets by without https.
        FeedUpdater& updater = rig.make(QUrl(address), /*allowsLocal=*/true);
        const std::optional<UpdateError> error = updater.start();
        ASSERT_TRUE(error) << address;
        EXPECT_TRUE(error->message.contains("is not a secure (https) address")) << address;
        // start() hands the reason back to its caller, while a check the user asked for must show
        // it through the driver.
        updater.checkForUpdates();
        ASSERT_TRUE(rig.calls(2)) << address;
        EXPECT_TRUE(rig.driver.calls[1].startsWith("error The update address")) << address;
    }
    Rig local;
    // start() returns an error when it cannot run, so true means the file address was refused.
    EXPECT_TRUE(local.make(local.writeFeed("{}"), /*allowsLocal=*/false).start())
        << "file: only in tests";
    Rig keyless;
    // Built directly because Rig::make always passes a key. Clock and network are left out, as
    // start() is expected to stop before it needs them.
    FeedUpdater keylessUpdater(
        {.feedURL = QUrl("https://example.org/feed.json"), .settings = keyless.settings},
        keyless.driver);
    ASSERT_TRUE(keylessUpdater.start());
    EXPECT_TRUE(keylessUpdater.start()->message.contains("No key"));
    Rig none;
    EXPECT_FALSE(none.make(std::nullopt).start()) << "no feed: nothing to start, no failure";
    // The user's check still gets an answer, marked "information" and carrying its own heading in
    // place of an error's.
    none.updater->checkForUpdates();
    EXPECT_EQ(none.driver.calls.value(0),
              "information Updates come from your package manager: This copy has no update "
              "address: it is updated by the package manager that installed it.")
        << "the distribution's build is as intended, not in error";
}

// A copy with a feed but no usable key could verify no package: the user's
// check says so at once, and nothing is fetched, offered or downloaded.
TEST(UpdateFramework, WithoutAKeyNothingIsOffered) {
    // A key that is absent and one that is a byte short must end the same way.
    const struct {
        const char* name;
        QByteArray key;
    } rows[] = {{"none", {}}, {"short", QByteArray(ed25519PublicKeyBytes - 1, 'k')}};
    for (const auto& r : rows) {
        Rig rig;
        LoopbackServer server;
        // The release served is a good one, so nothing but the missing key can stop it from being
        // offered.
        server.routes["/feed.json"] = {.body =
                                           feedJSON({releaseJSON({.version = "2.0"}, rig.signer)})};
        FeedUpdater updater({.feedURL = server.url("/feed.json"),
                             .publicKey = r.key,
                             .runningVersion = "1.4",
                             .settings = rig.settings,
                             .network = rig.network.get(),
                             .allowsLocalAddresses = true},
                            rig.driver);
        EXPECT_TRUE(updater.start()) << r.name << ": no scheduled checks";
        updater.checkForUpdates();
        ASSERT_TRUE(rig.calls(2)) << r.name;
        // Gives a request or an offer that should not happen the time to show up before its
        // absence is checked.
        QTest::qWait(20);
        EXPECT_EQ(rig.driver.calls.join(" | "),
                  "checking | error No key for checking update signatures is built in, so no "
                  "update could be trusted.")
            << r.name;
        EXPECT_TRUE(server.requests.isEmpty()) << r.name;
    }
}

TEST(UpdateFramework, DueChecksFollowTheClock) {
    Rig rig;
    LoopbackServer server;
    server.routes["/feed"] = {.body = feedJSON({releaseJSON({.version = "2.0"}, rig.signer)})};
    FeedUpdater& updater = rig.make(server.url("/feed"));
    EXPECT_TRUE(updater.checkIsDue()) << "never checked";
    // False means started: no error came back.
    ASSERT_FALSE(updater.start());
    ASSERT_TRUE(rig.calls(1)) << "at launch";
    // A scheduled check shows no "checking" line, so the offer is the first thing recorded.
    EXPECT_EQ(rig.driver.calls[0], "found 2.0") << "scheduled: not user-initiated";
    EXPECT_EQ(updater.lastCheck(), rig.now);
    rig.driver.reply(UpdateChoice::dismiss);

    // The limit is a full day: 86399 seconds are too few and 86400 are enough. A clock set back
    // before the last check counts as due, since otherwise checks would pause until it caught up.
    const struct {
        const char* name;
        qint64 secondsLater;
        bool due;
    } rows[] = {
        {"anHourLater", 3600, false},
        {"aSecondShortOfADay", 24 * 3600 - 1, false},
        {"aDayLater", 24 * 3600, true},
        {"clockSetBack", -60, true},
    };
    // Fixed before the loop, because the loop moves rig.now and every row counts from the same
    // check.
    const QDateTime checked = rig.now;
    for (const auto& r : rows) {
        rig.now = checked.addSecs(r.secondsLater);
        EXPECT_EQ(updater.checkIsDue(), r.due) << r.name;
    }
    rig.now = checked.addSecs(3600);
    rig.driver.calls.clear();
    updater.checkIfDue();
    // No line is expected, so there is nothing to wait for; the pause lets a wrong check reveal
    // itself.
    QTest::qWait(50);
    EXPECT_TRUE(rig.driver.calls.isEmpty());
    rig.now = checked.addDays(1);
    updater.checkIfDue();
    ASSERT_TRUE(rig.calls(1));
    EXPECT_EQ(rig.driver.calls[0], "found 2.0");
    // One fetch at launch and one a day later; the call after an hour sent nothing.
    EXPECT_EQ(server.requests, QStringList({"GET /feed", "GET /feed"}));
}

TEST(UpdateFramework, ScheduledFailuresStayQuiet) {
    Rig rig;
    LoopbackServer server;
    server.routes["/feed"] = {.status = 500};
    FeedUpdater& updater = rig.make(server.url("/feed"));
    ASSERT_FALSE(updater.start());
    ASSERT_TRUE(rig.calls(1));
    // The server's failure ends the session without an error window, unlike a check the user
    // started.
    EXPECT_EQ(rig.driver.calls, QStringList{"dismiss"});
    EXPECT_FALSE(updater.sessionIsOpen());
}

struct DownloadRig : Rig {
    LoopbackServer server;
    // 300 * 1024 is 307200 bytes, the length that the driver's record shows for a good download.
    QByteArray package = QByteArray(300 * 1024, 'p');

    // Serves a feed with one release and brings the session to its offer. The edit is applied
    // after signing, so it can make the feed disagree with the package or the signature.
    FeedUpdater& offer(const ReleaseSpec& spec, QJsonObject (*edit)(QJsonObject) = nullptr) {
        QJsonObject release = releaseJSON(spec, signer);
        if (edit)
            release = edit(release);
        server.routes["/feed"] = {.body = feedJSON({release})};
        FeedUpdater& u = make(server.url("/feed"));
        u.checkForUpdates();
        // Waits for "checking" and "found"; clearing the record afterwards lets each test begin
        // with what its own reply causes.
        calls(2);
        driver.calls.clear();
        return u;
    }
};

TEST(UpdateFramework, AGoodDownloadReachesReadyToInstall) {
    DownloadRig rig;
    rig.server.routes["/vellumet_2.0_amd64.deb"] = {.body = rig.package};
    rig.offer({.version = "2.0",
               .url = rig.server.url("/vellumet_2.0_amd64.deb"),
               .package = rig.package});
    // Answers the offer, which starts the download; the same reply further down answers the
    // question whether to install.
    rig.driver.reply(UpdateChoice::install);
    ASSERT_TRUE(waitFor([&] { return rig.driver.calls.contains("ready"); }));
    // The order matters: "ready" may appear only after verifying has run to its end.
    EXPECT_EQ(rig.driver.calls.join(" | "),
              "downloadStarted | length 307200 | data | verifying | progress 1 | ready");
    const QString saved = rig.dir.filePath("downloads/vellumet_2.0_amd64.deb");
    EXPECT_TRUE(QFile::exists(saved));
    // The partial file must be gone once the package stands under its final name.
    EXPECT_FALSE(QFile::exists(saved + ".part"));
    rig.driver.reply(UpdateChoice::install);
    // The application quits only after the saved package has been handed to the opener.
    EXPECT_EQ(rig.opened, QList<QUrl>{QUrl::fromLocalFile(saved)});
    EXPECT_EQ(rig.quits, 1);
    EXPECT_EQ(rig.driver.calls.last(), "dismiss");
}

TEST(UpdateFramework, ADownloadedUpdateIsOfferedAsDownloaded) {
    DownloadRig rig;
    rig.server.routes["/v.deb"] = {.body = rig.package};
    FeedUpdater& updater =
        rig.offer({.version = "2.0", .url = rig.server.url("/v.deb"), .package = rig.package});
    rig.driver.reply(UpdateChoice::install);
    ASSERT_TRUE(waitFor([&] { return rig.driver.calls.contains("ready"); }));
    // Putting the installation off ends the session but keeps the verified package on disk.
    rig.driver.reply(UpdateChoice::dismiss); // install later
    // Set before the second session, so that this time the package is found but nothing opens it.
    rig.openSucceeds = false;
    rig.driver.calls.clear();
    updater.checkForUpdates();
    ASSERT_TRUE(rig.calls(2));
    rig.driver.reply(UpdateChoice::install);
    // Accepting leads straight to "ready", with no download lines in between.
    EXPECT_EQ(rig.driver.calls.join(" | "), "checking | found 2.0 userInitiated | ready")
        << "no second download";
    rig.driver.reply(UpdateChoice::install);
    EXPECT_TRUE(rig.driver.calls.last().startsWith("error The update was saved as"));
    EXPECT_EQ(rig.quits, 0) << "nothing opened it: the application stays";
    // Counts over both sessions: the package was fetched in the first one only.
    EXPECT_EQ(rig.server.requests.count("GET /v.deb"), 1);
}

QJsonObject lengthPlusOne(QJsonObject r) {
    QJsonObject d = r["download"].toObject();
    // Announces 307201 bytes for a package of 307200. The signature no longer fits either, but the
    // length has to be what is reported.
    d["length"] = d["length"].toDouble() + 1;
    r["download"] = d;
    return r;
}
QJsonObject lengthMinusOne(QJsonObject r) {
    QJsonObject d = r["download"].toObject();
    // Announces 307199 bytes, so the last byte served is one too many.
    d["length"] = d["length"].toDouble() - 1;
    r["download"] = d;
    return r;
}
QJsonObject otherHash(QJsonObject r) {
    QJsonObject d = r["download"].toObject();
    // 64 hexadecimal digits, so the feed still decodes and the mismatch shows only when the
    // download is hashed.
    d["sha256"] = QString(64, 'a');
    r["download"] = d;
    return r;
}
QJsonObject signedByAnother(QJsonObject r) {
    const Signer other(9);
    QJsonObject d = r["download"].toObject();
    // The feed holds the digest as hex text, while signedMessage takes the raw 32 bytes.
    const QByteArray sha = QByteArray::fromHex(d["sha256"].toString().toLatin1());
    // Signs exactly the version, length and digest of the feed, so size and hash checks pass and
    // only the key is wrong.
    d["signature"] = QString::fromLatin1(
        other.sign(signedMessage(r["version"].toString(), quint64(d["length"].toDouble()), sha))
            .toBase64());
    r["download"] = d;
    return r;
}

TEST(UpdateFramework, BadDownloadsAreRefused) {
    const struct {
        const char* name;
        QJsonObject (*edit)(QJsonObject);
        const char* error;
    } rows[] = {
        {"shorterThanAnnounced", lengthPlusOne,
         "error The download is shorter than the update feed announced."},
        {"longerThanAnnounced", lengthMinusOne,
         "error The download is larger than the update feed announced."},
        {"wrongHash", otherHash,
         "error The download does not match the update feed’s SHA-256: it was damaged on the "
         "way."},
        {"wrongSignature", signedByAnother,
         "error The download is not signed by this application’s maker, so it was not "
         "installed."},
    };
    for (const auto& r : rows) {
        // A fresh rig for each row, so no package or setting from an earlier one can affect the
        // result.
        DownloadRig rig;
        rig.server.routes["/v.deb"] = {.body = rig.package};
        FeedUpdater& updater = rig.offer(
            {.version = "2.0", .url = rig.server.url("/v.deb"), .package = rig.package}, r.edit);
        rig.driver.reply(UpdateChoice::install);
        // Waits for the error itself and not for a number of lines, since the rows fail at
        // different stages.
        ASSERT_TRUE(waitFor([&] {
            return !rig.driver.calls.isEmpty() && rig.driver.calls.last().startsWith("error");
        })) << r.name;
        EXPECT_EQ(rig.driver.calls.last(), r.error) << r.name;
        EXPECT_FALSE(rig.driver.calls.contains("ready")) << r.name;
        // Neither the partial file nor a finished one may remain, or a later session could take it
        // for a good download.
        EXPECT_TRUE(QDir(rig.dir.filePath("downloads")).isEmpty()) << r.name << ": nothing kept";
        rig.driver.acknowledge();
        EXPECT_FALSE(updater.sessionIsOpen()) << r.name;
        EXPECT_EQ(rig.quits, 0) << r.name;
    }
}

TEST(UpdateFramework, ACancelledDownloadLeavesNothing) {
    DownloadRig rig;
    // The route never answers, which keeps the download open until the test cancels it.
    rig.server.routes["/v.deb"] = {.silent = true};
    FeedUpdater& updater =
        rig.offer({.version = "2.0", .url = rig.server.url("/v.deb"), .package = rig.package});
    rig.driver.reply(UpdateChoice::install);
    ASSERT_EQ(rig.driver.calls.value(0), "downloadStarted");
    // Makes sure the request is under way, so the cancellation meets a running transfer and not
    // one still to be sent.
    ASSERT_TRUE(waitFor([&] { return rig.server.requests.contains("GET /v.deb"); }));
    rig.driver.cancel();
    // Cancelling closes the session at once and without an error, since the user asked for it.
    EXPECT_EQ(rig.driver.calls.last(), "dismiss");
    EXPECT_FALSE(updater.sessionIsOpen());
    EXPECT_TRUE(QDir(rig.dir.filePath("downloads")).isEmpty());
}

} // namespace

/*
 * Exercises the feed validator and the entry's lookups with tables of cases, without files or a
 * network. The fixtures write valid JSON, a case alters it, and the result is compared as text,
 * with the case's name printed on a mismatch. Because the expected text names the rule that
 * refused the feed, the tables also fix the order in which rules are applied. Changing an error's
 * wording or the order of the checks therefore breaks cases here.
 */
#include "FeedFixtures.h"
#include "other-apps/moreapps/MoreAppsFeed.h"

#include <functional>
#include <gtest/gtest.h>

using namespace vellumet::MoreAppsKit;
using namespace vellumet::MoreAppsKit::testing;

namespace {

// "ok" or the error's description, so every row compares one string.
QString outcome(QByteArrayView data, int maxApps) {
    // Only the validator's own error becomes text. Any other exception leaves this function and
    // fails the test.
    try {
        MoreAppsValidator::decode(data, maxApps);
        return "ok";
    } catch (const MoreAppsError& e) {
        return e.describe();
    }
}

// A valid feed padded with trailing white space to exactly `size` bytes.
QByteArray paddedTo(qsizetype size) {
    // JSON allows white space after the value, so the padding changes the size and nothing else.
    // `size` must not be smaller than the one-entry feed.
    auto data = feedOf(1);
    return data + QByteArray(size - data.size(), ' ');
}

// A missing list, a wrong type and a null in a required field all give the same answer as text
// that is not JSON. In this table the size, the schema number and the entry count have answers of
// their own.
TEST(MoreAppsFeed, DecodesOnlyWholeValidFeeds) {
    struct Case {
        const char* name;
        QByteArray data;
        int maxApps;
        QString expected;
    };
    // Some rows hold two facts at once. Schema 2 with no entries must answer schema(2), so the
    // schema is judged before the count. A limit of 0 behaves as 1: one entry passes and two give
    // count(2). With a repeated key the last value holds, so schema 2 followed by 1 is accepted.
    const Case cases[] = {
        {"exactlyTheByteLimit", paddedTo(MoreAppsValidator::maxBytes), 200, "ok"},
        {"oneByteOverTheLimit", paddedTo(MoreAppsValidator::maxBytes + 1), 200, "tooLarge"},
        {"notJSON", "schema: 1", 200, "notJSON"},
        {"topLevelArray", "[1]", 200, "notJSON"},
        {"withoutApps", R"({"schema":1})", 200, "notJSON"},
        {"schemaAsText", R"({"schema":"1","apps":[]})", 200, "notJSON"},
        {"schemaNotWhole", R"({"schema":1.5,"apps":[]})", 200, "notJSON"},
        {"requiredNameNull",
         R"({"schema":1,"apps":[{"id":"a","name":null,"detail":"d","symbol":"s","tint":"red","url":"https://orrinwold.example/"}]})",
         200, "notJSON"},
        {"schemaTwoBeforeTheCount", R"({"schema":2,"apps":[]})", 200, "schema(2)"},
        {"noEntries", feedJSON({}), 200, "count(0)"},
        {"sixtyOneUnderSixty", feedOf(61), MoreAppsValidator::maxApps, "count(61)"},
        {"sixtyOneUnderTwoHundred", feedOf(61), MoreAppsValidator::maxAppsV2, "ok"},
        {"twoHundredOne", feedOf(201), MoreAppsValidator::maxAppsV2, "count(201)"},
        {"limitZeroActsAsOne", feedOf(1), 0, "ok"},
        {"limitZeroRefusesTwo", feedOf(2), 0, "count(2)"},
        {"duplicateKeyKeepsTheLast",
         R"({"schema":2,"schema":1,"apps":)" + QJsonDocument(QJsonArray{entryJSON("a")}).toJson() +
             "}",
         200, "ok"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(c.data, c.maxApps), c.expected) << c.name;
}

// Each row starts from a valid entry and changes one field, so the error can come only from that
// change. Errors about other fields quote the entry's id, while a bad id is quoted itself.
TEST(MoreAppsFeed, EntryRulesNameTheFirstFailure) {
    // The error quotes at most 60 characters of a bad id, so 61 letters come back as 60 in the
    // expected text.
    const QString id61(61, 'a');
    // An emoji alone is accepted in a name, as the row using `grin` shows. The zero-width joiner
    // is what gets this one refused.
    const QString zwjFamily = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    // This character takes two UTF-16 units. After 39 letters the string is 41 units long but 40
    // characters, so the row passes only if characters are counted.
    const QString grin = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* name;
        // Some rows capture the strings above, which a plain function pointer could not hold.
        std::function<void(QJsonObject&)> change;
        QString expected;
    };
    const Case cases[] = {
        {"valid", [](QJsonObject&) {}, "ok"},
        {"idOf61", [&](QJsonObject& e) { e["id"] = id61; }, "invalid(id " + id61.left(60) + ")"},
        {"idStartsWithHyphen", [](QJsonObject& e) { e["id"] = "-app"; }, "invalid(id -app)"},
        {"idWithCapital", [](QJsonObject& e) { e["id"] = "Sample"; }, "invalid(id Sample)"},
        {"bundleIdWithSpace", [](QJsonObject& e) { e["bundleId"] = "com.example app"; },
         "invalid(bundleId of sample-app)"},
        {"bundleIdNull", [](QJsonObject& e) { e["bundleId"] = QJsonValue::Null; }, "ok"},
        {"nameOfSpaces", [](QJsonObject& e) { e["name"] = " \t\u00a0"; },
         "invalid(name of sample-app)"},
        {"nameWithLineFeed", [](QJsonObject& e) { e["name"] = "two\nlines"; },
         "invalid(name of sample-app)"},
        {"nameWithZeroWidthJoiner", [&](QJsonObject& e) { e["name"] = zwjFamily; },
         "invalid(name of sample-app)"},
        {"fortyCharactersWithEmoji", [&](QJsonObject& e) { e["name"] = QString(39, 'n') + grin; },
         "ok"},
        {"fortyOneCharacters", [](QJsonObject& e) { e["name"] = QString(41, 'n'); },
         "invalid(name of sample-app)"},
        {"emptyDetail", [](QJsonObject& e) { e["detail"] = ""; }, "invalid(detail of sample-app)"},
        {"symbolWithCapital", [](QJsonObject& e) { e["symbol"] = "Doc.text"; },
         "invalid(symbol of sample-app)"},
        {"tintCapitalised", [](QJsonObject& e) { e["tint"] = "Blue"; },
         "invalid(tint of sample-app)"},
        {"httpLink", [](QJsonObject& e) { e["url"] = "http://orrinwold.example/mac"; },
         "invalid(url of sample-app)"},
        {"languageInCapitals",
         [](QJsonObject& e) {
             // The empty object is legal under a valid code, as the last row shows, so the refusal
             // here comes from the capitals alone.
             e["localized"] = QJsonObject{{"ES", QJsonObject{}}};
         },
         "invalid(language of sample-app)"},
        {"languageOfThreeLetters",
         [](QJsonObject& e) {
             e["localized"] = QJsonObject{{"spa", QJsonObject{}}};
         },
         "invalid(language of sample-app)"},
        {"emptyLocalizedName",
         [](QJsonObject& e) {
             // An error in a translation puts the language before the field name.
             e["localized"] = QJsonObject{{"es", QJsonObject{{"name", ""}}}};
         },
         "invalid(es name of sample-app)"},
        {"localizedDetailWithTab",
         [](QJsonObject& e) {
             e["localized"] = QJsonObject{{"es", QJsonObject{{"detail", "\t"}}}};
         },
         "invalid(es detail of sample-app)"},
        {"languagesInSortedOrder",
         [](QJsonObject& e) {
             // Both names are faulty. The error names "de" because languages are taken in sorted
             // order, although "fr" is written first.
             e["localized"] =
                 QJsonObject{{"fr", QJsonObject{{"name", ""}}}, {"de", QJsonObject{{"name", ""}}}};
         },
         "invalid(de name of sample-app)"},
        {"localizedWithNeitherText",
         [](QJsonObject& e) {
             // Both translated texts are optional, so a language with neither is accepted.
             e["localized"] = QJsonObject{{"es", QJsonObject{}}};
         },
         "ok"},
    };
    for (const auto& c : cases) {
        // Built anew for each row, so that one row's change does not reach the next.
        auto entry = entryJSON("sample-app");
        c.change(entry);
        EXPECT_EQ(outcome(feedJSON({entry}), 60), c.expected) << c.name;
    }
}

TEST(MoreAppsFeed, DuplicateIdIsFoundBeforeTheSecondEntrysOtherFaults) {
    auto broken = entryJSON("sample-app");
    // Every other required field is made invalid too, and the bundle id below. The expected error
    // can then appear only if the repeated id is noticed before any of them is looked at.
    for (auto key : {"name", "detail", "symbol", "tint", "url"})
        broken[key] = "";
    broken["bundleId"] = "!";
    EXPECT_EQ(outcome(feedJSON({entryJSON("sample-app"), broken}), 60),
              "invalid(duplicate id sample-app)");
}

// The host is compared without regard to case, but the scheme must be in small letters. A port is
// refused even when it is the usual 443. Sub-domains of the store host pass only with a name
// before the dot, and a host that merely ends in the same letters does not.
TEST(MoreAppsFeed, AllowedLinks) {
    // The prefix is 26 characters long, so 174 more make exactly 200, the longest link allowed.
    // One further "p" makes the first that is refused.
    const QString longPath = "https://orrinwold.example/" + QString(200 - 26, 'p');
    const struct {
        const char* name;
        QString link;
        bool allowed;
    } cases[] = {
        {"makerPage", "https://orrinwold.example/mac/tallyfold", true},
        {"makerWithoutPath", "https://orrinwold.example", true},
        {"makerHostInCapitals", "https://ORRINWOLD.example/mac", true},
        {"makerWithWww", "https://www.orrinwold.example/mac", true},
        {"appStore", "https://appstore.example/app/quillmere", true},
        {"store", "https://orrinwold-store.example/buy", true},
        {"storeSubDomain", "https://eu.orrinwold-store.example/buy", true},
        {"bareDotStore", "https://.orrinwold-store.example/buy", false},
        {"otherHost", "https://elsewhere.example/mac", false},
        {"suffixWithoutDot", "https://xorrinwold-store.example/", false},
        {"http", "http://orrinwold.example/mac", false},
        {"schemeInCapitals", "HTTPS://orrinwold.example/mac", false},
        {"port", "https://orrinwold.example:443/mac", false},
        {"user", "https://someone@orrinwold.example/mac", false},
        {"userAndPassword", "https://a:b@orrinwold.example/mac", false},
        {"query", "https://orrinwold.example/mac?x=1", false},
        {"fragment", "https://orrinwold.example/mac#top", false},
        {"emptyHost", "https:///mac", false},
        {"whiteSpace", "https://orrinwold.example/a b", false},
        {"controlCharacter", "https://orrinwold.example/a\x01", false},
        {"twoHundredCharacters", longPath, true},
        {"twoHundredOneCharacters", longPath + "p", false},
        {"notAURL", "https://orrin wold", false},
    };
    // Stops the test if the prefix changes length, since the two length rows would then no longer
    // sit on either side of the limit.
    ASSERT_EQ(longPath.size(), 200);
    for (const auto& c : cases)
        EXPECT_EQ(MoreAppsValidator::isAllowedLink(c.link), c.allowed) << c.name;
}

// Name and detail fall back separately: Spanish has only a name here, so its detail stays the
// default one. The code must match exactly, and neither "ES" nor "es-MX" finds "es".
TEST(MoreAppsFeed, TextsForALanguage) {
    MoreAppsEntry entry{
        .id = "sample-app",
        .name = "Sample",
        .detail = "Samples things.",
        .url = "https://orrinwold.example/mac",
        .localized = std::map<QString, MoreAppsEntry::Localized>{{"es", {.name = "Muestra"}}}};
    EXPECT_EQ(entry.nameFor("es"), "Muestra");
    EXPECT_EQ(entry.detailFor("es"), "Samples things.");
    EXPECT_EQ(entry.nameFor("ES"), "Sample");
    EXPECT_EQ(entry.nameFor("es-MX"), "Sample");
    EXPECT_EQ(entry.nameFor("fr"), "Sample");
}

// A source that breaks the slug rule, or a link to another host, leaves the address unchanged and
// still usable. Only an address that cannot be parsed gives no link.
TEST(MoreAppsFeed, CampaignQueryOnlyOnTheMakersPages) {
    const QString campaign = "&utm_medium=linux-app&utm_campaign=more-apps";
    const struct {
        const char* name;
        QString url;
        QString source;
        QString expected;
    } cases[] = {
        {"makerPage", "https://orrinwold.example/mac", "sample",
         "https://orrinwold.example/mac?utm_source=sample" + campaign},
        {"makerWithWww", "https://www.orrinwold.example/mac", "vellumet",
         "https://www.orrinwold.example/mac?utm_source=vellumet" + campaign},
        {"sourceStartsWithHyphen", "https://orrinwold.example/mac", "-sample",
         "https://orrinwold.example/mac"},
        {"sourceWithCapital", "https://orrinwold.example/mac", "Sample",
         "https://orrinwold.example/mac"},
        {"emptySource", "https://orrinwold.example/mac", "", "https://orrinwold.example/mac"},
        {"appStore", "https://appstore.example/app/x", "sample", "https://appstore.example/app/x"},
        {"store", "https://orrinwold-store.example/x", "sample",
         "https://orrinwold-store.example/x"},
        {"unparsable", "https://orrin wold.example/", "sample", "none"},
    };
    for (const auto& c : cases) {
        // Built directly and not decoded, so link() also meets addresses the validator would have
        // refused.
        MoreAppsEntry entry{.id = "x", .url = c.url};
        auto link = entry.link(c.source);
        EXPECT_EQ(link ? link->toString() : QString("none"), c.expected) << c.name;
    }
    EXPECT_TRUE((MoreAppsEntry{.url = "https://AppStore.example/app/x"}.isAppStore()));
    // The whole host has to match; beginning with the store's name is not enough.
    EXPECT_FALSE((MoreAppsEntry{.url = "https://appstore.example.evil/x"}.isAppStore()));
    EXPECT_TRUE((MoreAppsEntry{.url = "https://www.orrinwold.example/"}.isMakerSite()));
    // Text that is no address answers false instead of failing.
    EXPECT_FALSE((MoreAppsEntry{.url = "not a link"}.isMakerSite()));
}

} // namespace

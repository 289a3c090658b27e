/*
 * Checks the defaults of the comparison options, their equality and hash, and their JSON form. Two
 * ways of reading are held apart: decodeCompareOptions throws a DecodingError that names the
 * problem, while compareOptionsFromJSON takes stored text and answers unusable input with the
 * defaults. The tests share one value with every flag opposite to its default, so a flag that is
 * lost on the way shows up as a difference.
 */
#include "TokenPrinters.h"
#include "base/Errors.h"
#include "compare/CompareOptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

// A QJsonDocument holds an array or an object, so the text is wrapped in brackets and taken out
// again, which lets any JSON value be written here.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

constexpr const char* kAllSix =
    R"({"ignoreCase":true,"ignoreWhitespace":false,"ignorePunctuation":true,)"
    R"("ignoreHeadersFooters":true,"useOCR":false,"detectMoves":false})";

// The values follow the field order and must match kAllSix flag for flag.
const CompareOptions kAllFlipped{true, false, true, true, false, false};

} // namespace

TEST(CompareOptions, DefaultsAndOrder) {
    const CompareOptions d;
    EXPECT_FALSE(d.ignoreCase);
    EXPECT_TRUE(d.ignoreWhitespace);
    EXPECT_FALSE(d.ignorePunctuation);
    EXPECT_FALSE(d.ignoreHeadersFooters);
    EXPECT_TRUE(d.useOCR);
    EXPECT_TRUE(d.detectMoves);
    // Positional initialisation follows the field order, the rest keep defaults.
    EXPECT_EQ((CompareOptions{true, false}),
              (CompareOptions{.ignoreCase = true, .ignoreWhitespace = false}));

    // Every flag counts for equality and hashing.
    QSet<size_t> hashes;
    for (int flip = 0; flip < 6; ++flip) {
        CompareOptions o;
        // The pointers refer to this round's fresh o, so exactly one flag differs from the
        // defaults each time.
        bool* flags[] = {&o.ignoreCase,           &o.ignoreWhitespace, &o.ignorePunctuation,
                         &o.ignoreHeadersFooters, &o.useOCR,           &o.detectMoves};
        *flags[flip] = !*flags[flip];
        EXPECT_NE(o, d);
        hashes.insert(qHash(o));
    }
    hashes.insert(qHash(d));
    // Six single flips and the defaults make seven hashes; a flag left out of qHash would repeat
    // the default hash and give six.
    EXPECT_EQ(hashes.size(), 7);
}

TEST(CompareOptions, CodedForm) {
    const QJsonObject coded = encode(kAllFlipped).toObject();
    EXPECT_EQ(coded.size(), 6);
    EXPECT_EQ(coded, json(kAllSix).toObject());
    EXPECT_EQ(decodeCompareOptions(json(kAllSix)), kAllFlipped);
    EXPECT_EQ(decodeCompareOptions(encode(CompareOptions{})), CompareOptions{});
    // Keys it does not know are ignored.
    QJsonObject extra = coded;
    extra.insert("future", 3);
    EXPECT_EQ(decodeCompareOptions(extra), kAllFlipped);

    struct Failure {
        const char* json;
        const char* description;
    };
    // Keys are looked up in field order, so an object with only ignoreCase is reported for
    // ignoreWhitespace. The number 1 and the string "true" are not taken for a Bool, and null
    // counts as a missing key rather than a wrong type.
    const Failure failures[] = {
        {R"({"ignoreCase":true})", "No value associated with key \"ignoreWhitespace\"."},
        {R"({"ignoreCase":true,"ignoreWhitespace":false,"ignorePunctuation":true,)"
         R"("ignoreHeadersFooters":true,"useOCR":false})",
         "No value associated with key \"detectMoves\"."},
        {R"({"ignoreCase":1,"ignoreWhitespace":false,"ignorePunctuation":true,)"
         R"("ignoreHeadersFooters":true,"useOCR":false,"detectMoves":false})",
         "Expected to decode Bool but found another type."},
        {R"({"ignoreCase":"true","ignoreWhitespace":false,"ignorePunctuation":true,)"
         R"("ignoreHeadersFooters":true,"useOCR":false,"detectMoves":false})",
         "Expected to decode Bool but found another type."},
        {R"({"ignoreCase":null,"ignoreWhitespace":false,"ignorePunctuation":true,)"
         R"("ignoreHeadersFooters":true,"useOCR":false,"detectMoves":false})",
         "No value associated with key \"ignoreCase\"."},
        {R"([true])", "Expected to decode Dictionary<String, Any> but found another type."},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.json);
        try {
            decodeCompareOptions(json(f.json));
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.description(), f.description);
        }
    }
}

TEST(CompareOptions, StoredTextFallsBackToTheDefaults) {
    EXPECT_EQ(compareOptionsFromJSON(encodedJSON(kAllFlipped)), kAllFlipped);
    EXPECT_EQ(compareOptionsFromJSON(kAllSix), kAllFlipped);
    // Nothing is merged from a partial object: {"ignoreCase":true} gives ignoreCase false, like
    // text that does not parse at all.
    const char* unusable[] = {
        R"({"ignoreCase":true})",
        R"({"useOCR":false,"detectMoves":false})",
        "",
        "not json",
        R"({"ignoreCase":true,)",
        "[]",
        "true",
    };
    for (const char* text : unusable) {
        SCOPED_TRACE(text);
        EXPECT_EQ(compareOptionsFromJSON(text), CompareOptions{});
    }
}

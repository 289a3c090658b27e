/*
 * Checks the decisions behind the update bar as plain functions: values go in, a value comes out,
 * and no window or event loop takes part. Most tests are tables in which a row differs from an
 * accepted case by one fact, so a failure points at one rule. The notes are checked twice over, by
 * fixed examples and by comparing the script remover with a regular expression on random input.
 */
#include "update-banner/banner/UpdateBannerLogic.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vellumet::UpdateBannerKit;
namespace Logic = vellumet::UpdateBannerKit::UpdateBannerLogic;

namespace {

// Joins the actions in order into one string, so a failed comparison shows the order as well as
// the members. Whatever is not one of the first three prints as "install", so a new action needs
// its own branch here.
QString names(const QList<UpdateBannerAction>& actions) {
    QStringList out;
    for (auto a : actions)
        out << (a == UpdateBannerAction::whatsNew ? "whatsNew"
                : a == UpdateBannerAction::skip   ? "skip"
                : a == UpdateBannerAction::later  ? "later"
                                                  : "install");
    return out.join(" ");
}

TEST(UpdateBannerLogic, ActionsPerStage) {
    // Notes only add whatsNew at the front. Skipping is no longer offered once the stage is
    // installing.
    const struct {
        UpdateBannerStage stage;
        bool hasNotes;
        const char* expected;
    } rows[] = {
        {UpdateBannerStage::notDownloaded, true, "whatsNew skip later install"},
        {UpdateBannerStage::downloaded, false, "skip later install"},
        {UpdateBannerStage::installing, true, "whatsNew later install"},
        {UpdateBannerStage::installing, false, "later install"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(names(Logic::actions(r.stage, r.hasNotes)).toStdString(), r.expected);
}

TEST(UpdateBannerLogic, BadgeRules) {
    // A missing badge, an empty one and one that already equals ours all yield our text. A
    // different one, such as "3", yields nullopt, which means leave it alone.
    EXPECT_EQ(Logic::badgeToSet(QString("1"), "1"), "1");
    EXPECT_EQ(Logic::badgeToSet(QString(""), "1"), "1");
    EXPECT_EQ(Logic::badgeToSet(std::nullopt, "1"), "1");
    EXPECT_EQ(Logic::badgeToSet(QString("3"), "1"), std::nullopt);
    // Clearing needs both a shown badge equal to ours and the flag set. The three cases after this
    // one each break one of those conditions.
    EXPECT_TRUE(Logic::mayClearBadge(QString("1"), "1", true));
    EXPECT_FALSE(Logic::mayClearBadge(std::nullopt, "1", true));
    EXPECT_FALSE(Logic::mayClearBadge(QString("3"), "1", true));
    EXPECT_FALSE(Logic::mayClearBadge(QString("1"), "1", false));
}

TEST(UpdateBannerLogic, OnlyOrdinaryScheduledOffersWithAWindowGoToTheBar) {
    // The empty facts must stand for an ordinary scheduled offer with the bar on and a window
    // present, since every other row changes a single default and expects the standard route.
    const struct {
        const char* name;
        Logic::RouteFacts facts;
        UpdateBannerRoute expected;
    } rows[] = {
        {"scheduled", {}, UpdateBannerRoute::banner},
        {"userInitiated", {.userInitiated = true}, UpdateBannerRoute::standard},
        {"critical", {.critical = true}, UpdateBannerRoute::standard},
        {"informationOnly", {.informationOnly = true}, UpdateBannerRoute::standard},
        {"barOff", {.bannerEnabled = false}, UpdateBannerRoute::standard},
        {"noWindow", {.hasWindow = false}, UpdateBannerRoute::standard},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Logic::route(r.facts), r.expected) << r.name;
}

// An eligible candidate, from which the cases below are made by changing a copy. Fields not named
// here keep their defaults, so a new field that affects eligibility needs a suitable default or a
// value here.
UpdateWindowCandidate window(qint64 id) {
    return {.id = id,
            .isVisible = true,
            .canBecomeMain = true,
            .isNormalLevel = true,
            .hasTitleBar = true,
            .width = 800,
            .height = 600};
}

TEST(UpdateBannerLogic, WindowChoice) {
    auto sized = [](double w, double h) {
        auto c = window(1);
        c.width = w;
        c.height = h;
        return c;
    };
    auto with = [](auto change) {
        auto c = window(1);
        change(c);
        return c;
    };
    // The size limits are inclusive: 360 by 160 passes, while 359.5 wide or 159.5 high fails
    // although the other side is large enough. Being main already makes up for canBecomeMain being
    // false, and a missing title bar does not rule a window out.
    const struct {
        const char* name;
        UpdateWindowCandidate candidate;
        bool eligible;
    } rows[] = {
        {"smallest", sized(360, 160), true},
        {"tooNarrow", sized(359.5, 400), false},
        {"tooLow", sized(400, 159.5), false},
        {"hidden", with([](auto& c) { c.isVisible = false; }), false},
        {"minimised", with([](auto& c) { c.isMiniaturized = true; }), false},
        {"neverMain", with([](auto& c) { c.canBecomeMain = false; }), false},
        {"mainOnly", with([](auto& c) { c.canBecomeMain = false, c.isMain = true; }), true},
        {"floating", with([](auto& c) { c.isNormalLevel = false; }), false},
        {"sheet", with([](auto& c) { c.isSheet = true; }), false},
        {"panel", with([](auto& c) { c.isPanel = true; }), false},
        {"updater", with([](auto& c) { c.isUpdaterWindow = true; }), false},
        {"untitled", with([](auto& c) { c.hasTitleBar = false; }), true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Logic::isEligible(r.candidate), r.eligible) << r.name;

    // Candidates are listed front to back. Ineligible ones drop out first, then the key window
    // wins, then the main one, then the first in the list.
    auto front = window(1), back = window(2);
    back.isKey = true;
    EXPECT_EQ(Logic::pickWindow({front, back}), 2) << "key beats order";
    auto panel = window(3);
    panel.isKey = true;
    panel.isPanel = true;
    auto main = window(4);
    main.isMain = true;
    EXPECT_EQ(Logic::pickWindow({panel, front, main}), 4) << "a key panel loses to main";
    EXPECT_EQ(Logic::pickWindow({front, window(5)}), 1) << "else the frontmost";
    EXPECT_EQ(Logic::pickWindow({}), std::nullopt);
    // One candidate is too small and the other is a panel, so even the key flag brings no fallback
    // to an ineligible window.
    EXPECT_EQ(Logic::pickWindow({sized(100, 100), panel}), std::nullopt);
    EXPECT_EQ(Logic::placement(true), UpdateBannerPlacement::titlebarAccessory);
    EXPECT_EQ(Logic::placement(false), UpdateBannerPlacement::overlay);
}

std::optional<QString> none = std::nullopt;

TEST(UpdateBannerLogic, NotesText) {
    // Plain text is only trimmed, so its tags and entities survive. HTML, named in any letter case
    // or assumed when the format is absent, loses its tags, and its blocks become lines. Numeric
    // references are decoded only when valid: 65 and x41 both give A, while a surrogate, 0x110000
    // (one past the last code point) and a number too big for 32 bits stay as written. Decoding
    // happens once, so "&amp;lt;" ends as "&lt;" and not as "<".
    const struct {
        const char* name;
        std::optional<QString> description;
        std::optional<QString> format;
        const char* expected;
    } rows[] = {
        {"absent", none, none, ""},
        {"empty", "", QString("html"), ""},
        {"plainText", "  <b>a &amp; b</b>\n", QString("plain-text"), "<b>a &amp; b</b>"},
        {"upperHTML", "<p>a</p><p>b</p>", QString("HTML"), "a\nb"},
        {"mixedHtml", "<p>a</p>", QString("Html"), "a"},
        {"absentFormat", "<ul><li>Faster &amp; smaller</li><li>Fix &#x2014; crash</li></ul>", none,
         "\u2022 Faster & smaller\n\u2022 Fix \u2014 crash"},
        {"decimalAndHex", "&#65;&#x41;", none, "AA"},
        {"upperX", "&#X41;", none, "&#X41;"},
        {"decimalWithHexLetter", "&#6A;", none, "&#6A;"},
        {"surrogate", "&#xD800;", none, "&#xD800;"},
        {"beyondUnicode", "&#x110000;", none, "&#x110000;"},
        {"beyond32Bits", "&#99999999999;", none, "&#99999999999;"},
        {"spaces", "a&nbsp;&nbsp;b \t\u00a0 c", none, "a b c"},
        {"escapedOnce", "&amp;lt; &copy;", none, "&lt; &copy;"},
        {"scriptAndStyle", "a<SCRIPT type=x>\nbad()\n</script>b<style>\np{}\n</STYLE>c", none,
         "abc"},
        {"unclosedScript", "a<script>b", none, "ab"},
        {"cdata", "<![CDATA[kept]]>", none, "kept"},
        {"breaks", "one<br>two<BR />three", none, "one\ntwo\nthree"},
        {"onlyTags", "<div>\n  <p> </p>\n</div>\n", none, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Logic::notesText(r.description, r.format).toStdString(), r.expected) << r.name;
}

TEST(UpdateBannerLogic, ScriptScanAgreesWithTheExpression) {
    // The back reference makes a block end at the tag of its own name: in
    // "<script>x</style></script>" the inner "</style>" is removed with the rest. "<scripts>"
    // opens a block too, because anything up to ">" may follow the name, but "</script >" does not
    // close one.
    static const QRegularExpression pattern(QStringLiteral("<(script|style)[^>]*>.*?</\\1>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    // Some pieces are fragments, so that neighbours can join into a tag, as "<script" and ">" do.
    const QStringList pieces = {"<script>", "<SCRIPT a=1>", "</script>",  "</Script>",
                                "<style>",  "</style>",     "</STYLE>",   "<scripts>",
                                "<script",  "</scr",        "<",          ">",
                                "x",        "\n",           "<styles x>", "</script >"};
    // The fixed seed gives the same strings on every run, so a failure can be repeated.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 4000; ++round) {
        QString html;
        // Gives 0 to 11 pieces, so the empty string is covered as well.
        const int count = random.bounded(12);
        for (int k = 0; k < count; ++k)
            html += pieces[random.bounded(pieces.size())];
        QString expected = html;
        // Removal is a single pass over the original text. A tag that only forms when the text
        // around a removed block closes up stays in, and the scanner must leave it too.
        expected.remove(pattern);
        ASSERT_EQ(Logic::removeScriptsAndStyles(html).toStdString(), expected.toStdString())
            << html.toStdString();
    }
}

} // namespace

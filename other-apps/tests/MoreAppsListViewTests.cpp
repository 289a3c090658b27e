/*
 * Builds the list view from a fixed sample feed and checks the rows, labels, links, translations
 * and tile colours it produces. Data runs from the bundled feed through a MoreAppsList into a
 * MoreAppsListView, whose rows are then found by object name and clicked. Clicks end in a
 * recording opener instead of a browser. The text and tint helpers are also tested directly,
 * without a view.
 */
#include "FeedFixtures.h"
#include "other-apps/moreapps/MoreAppsListView.h"
#include "other-apps/moreapps/MoreAppsTexts.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet::MoreAppsKit;
using namespace vellumet::MoreAppsKit::testing;

namespace {

// Four entries: a maker's page with a Spanish name, an App Store app with an
// unknown symbol and tint, a store page on "www." of the maker, and the host.
QByteArray sampleFeed() {
    auto maker = entryJSON("tally");
    maker["localized"] = QJsonObject{{"es", QJsonObject{{"name", "Cuenta"}}}};
    auto store = entryJSON("quill", "https://appstore.example/app/quill");
    store["symbol"] = "no.such.symbol";
    store["tint"] = "blue";
    auto www = entryJSON("lantern", "https://www.orrinwold.example/mac/lantern");
    www["tint"] = "teal";
    auto shop = entryJSON("shop", "https://eu.orrinwold-store.example/shop");
    return feedJSON({maker, store, www, shop, entryJSON("vellumet")});
}

class MoreAppsListViewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QList<QUrl> opened;

    // The temporary folder holds no cache and the transport answers nothing, so the bundled sample
    // is the feed every list here shows.
    std::unique_ptr<MoreAppsList> list(MoreAppsConfig config) {
        MoreAppsLoader loader{.cacheDirectory = dir.path(),
                              .bundled = [] { return std::optional(sampleFeed()); },
                              .now = [] { return QDateTime::currentDateTimeUtc(); },
                              .transport = [](const HTTPRequest&) { return std::nullopt; }};
        return std::make_unique<MoreAppsList>(config, loader, MoreAppsList::Memory::ignore);
    }
    // The view gets a plain pointer to the list, so tests keep the list in a local declared before
    // the view; locals are destroyed in reverse order and the view goes first. The opener writes
    // into the fixture's list of opened links.
    std::unique_ptr<MoreAppsListView> view(MoreAppsList* list, QString language = "en") {
        auto v = std::make_unique<MoreAppsListView>(
            list, MoreAppsListView::Options{.language = language,
                                            .opener = [this](const QUrl& u) { opened << u; }});
        v->resize(440, 400);
        return v;
    }
    // Names come in the order findChildren walks the widget tree, so comparing them checks the
    // order of the rows as well as their presence.
    static QStringList rows(const QWidget& view) {
        QStringList names;
        for (auto* row : view.findChildren<MoreAppsRow*>())
            names << row->objectName();
        return names;
    }
};

const MoreAppsConfig direct{.thisApp = "vellumet", .isDirect = true};

TEST_F(MoreAppsListViewTest, DirectAndAppStoreBuilds) {
    auto directList = list(direct);
    auto directView = view(directList.get());
    // The host's own entry is missing and a closing "seeAll" row is added. The App Store build
    // below has neither the maker's pages nor that row.
    EXPECT_EQ(rows(*directView),
              QStringList({"row:tally", "row:quill", "row:lantern", "row:shop", "seeAll"}));
    EXPECT_EQ(
        directView->findChild<QLabel*>("footer")->text(),
        "App Store apps open on the App Store’s website; the others open on orrinwold.example.");

    auto storeList = list({.thisApp = "vellumet", .isDirect = false});
    auto storeView = view(storeList.get());
    EXPECT_EQ(rows(*storeView), QStringList({"row:quill"}));
    EXPECT_EQ(storeView->findChild<QLabel*>("footer")->text(),
              "Each one opens on the App Store’s website.");
}

TEST_F(MoreAppsListViewTest, RowsSayWhereTheyLeadAndOpenTheirLinks) {
    auto l = list(direct);
    auto v = view(l.get());
    const struct {
        const char* row;
        QString label;
        QString hint;
        QString symbol;
        QString link;
    } cases[] = {
        {"row:tally", "Opens App tally on orrinwold.example", "Does one thing well.", "doc.text",
         "https://orrinwold.example/mac/"
         "tally?utm_source=vellumet&utm_medium=linux-app&utm_campaign=more-apps"},
        {"row:quill", "Opens App quill on the App Store’s website", "Does one thing well.",
         "app.fill", "https://appstore.example/app/quill"},
        {"row:lantern", "Opens App lantern on orrinwold.example", "Does one thing well.",
         "doc.text",
         "https://www.orrinwold.example/mac/"
         "lantern?utm_source=vellumet&utm_medium=linux-app&utm_campaign=more-apps"},
        {"row:shop", "Opens App shop in your browser", "Does one thing well.", "doc.text",
         "https://eu.orrinwold-store.example/shop"},
        {"seeAll", "See all Linux apps on orrinwold.example", "", "square.grid.2x2.fill",
         "https://orrinwold.example/"
         "mac?utm_source=vellumet&utm_medium=linux-app&utm_campaign=more-apps&utm_content=all"},
    };
    for (const auto& c : cases) {
        auto* row = v->findChild<MoreAppsRow*>(c.row);
        ASSERT_TRUE(row) << c.row;
        EXPECT_EQ(row->accessibleName(), c.label) << c.row;
        EXPECT_EQ(row->accessibleDescription(), c.hint) << c.row;
        EXPECT_EQ(row->content().symbol, c.symbol) << c.row;
        // The fixture's list collects every click, so it is emptied to prove that this one click
        // opens exactly one link.
        opened.clear();
        row->click();
        EXPECT_EQ(opened, QList<QUrl>({QUrl(c.link)})) << c.row;
    }
}

TEST_F(MoreAppsListViewTest, SeeAllSourceFallsBackToMacApp) {
    const QString rest = "&utm_medium=linux-app&utm_campaign=more-apps&utm_content=all";
    // A source that breaks the naming rule is replaced whole by "linux-app", not repaired:
    // "Vellumet" is not lowered to "vellumet", and 61 letters are not cut short.
    const struct {
        const char* name;
        QString source;
        QString expected;
    } cases[] = {
        {"ownSource", "vellumet", "utm_source=vellumet" + rest},
        {"empty", "", "utm_source=linux-app" + rest},
        {"leadingHyphen", "-vellumet", "utm_source=linux-app" + rest},
        {"upperCase", "Vellumet", "utm_source=linux-app" + rest},
        {"sixtyOneCharacters", QString(61, 'v'), "utm_source=linux-app" + rest},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoreAppsTexts::seeAllLink(c.source).query(), c.expected) << c.name;
}

TEST_F(MoreAppsListViewTest, TintsFallBackToBlue) {
    EXPECT_EQ(MoreAppsTexts::tintColor("teal"), QColor(48, 176, 199));
    EXPECT_EQ(MoreAppsTexts::tintColor("gray"), QColor(142, 142, 147));
    // Tint names are matched with their case, so "Teal" is as unknown as "ultraviolet" and gets
    // the blue fallback.
    EXPECT_EQ(MoreAppsTexts::tintColor("Teal"), MoreAppsTexts::tintColor("blue"));
    EXPECT_EQ(MoreAppsTexts::tintColor("ultraviolet"), MoreAppsTexts::tintColor("blue"));
    // Every tint name of the feed but blue has a colour of its own.
    QSet<QRgb> colours;
    for (const auto& tint : MoreAppsValidator::tints())
        colours.insert(MoreAppsTexts::tintColor(tint).rgb());
    // Two names sharing a colour would leave the set smaller than the list of names. A new feed
    // tint without a colour of its own shows up this way, because it falls back to the blue
    // already in the set.
    EXPECT_EQ(colours.size(), MoreAppsValidator::tints().size());
}

TEST_F(MoreAppsListViewTest, SpanishTableIsComplete) {
    // A file that cannot be opened fails the test but still yields an empty object, so the checks
    // below go on and report each missing key.
    auto read = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QJsonDocument::fromJson(f.readAll()).object();
    };
    auto english = read(":/moreapps/en.json");
    auto spanish = read(":/moreapps/es.json");
    // The keys are the English texts themselves, so the English table must map each one to itself.
    // Changing a text constant therefore means changing its key in both tables.
    for (const char* key : {MoreAppsTexts::title, MoreAppsTexts::menuTitle, MoreAppsTexts::madeBy,
                            MoreAppsTexts::seeAll, MoreAppsTexts::footerDirect,
                            MoreAppsTexts::footerAppStore, MoreAppsTexts::opensInAppStore,
                            MoreAppsTexts::opensOnMakerSite, MoreAppsTexts::opensInBrowser}) {
        EXPECT_EQ(english.value(QString::fromUtf8(key)).toString(), QString::fromUtf8(key));
        auto es = spanish.value(QString::fromUtf8(key)).toString();
        // A missing key reads as an empty string. A translation equal to the English text counts
        // as not done, and "%@" must survive wherever the key has it, or the name or host would
        // have no place to go.
        EXPECT_FALSE(es.isEmpty()) << key;
        EXPECT_NE(es, QString::fromUtf8(key)) << key;
        EXPECT_EQ(es.contains("%@"), QString::fromUtf8(key).contains("%@")) << key;
    }
    // Equal sizes catch keys left behind in one table that the list above does not name.
    EXPECT_EQ(spanish.size(), english.size());

    auto l = list(direct);
    auto v = view(l.get(), "es");
    auto* tally = v->findChild<MoreAppsRow*>("row:tally");
    EXPECT_EQ(tally->content().title, "Cuenta");
    // The translated sentence takes the entry's translated name too, "Cuenta" and not "App tally".
    // The same list gives the English name to an English view, so the language belongs to the view
    // and not to the list.
    EXPECT_EQ(tally->accessibleName(), "Abre Cuenta en orrinwold.example");
    EXPECT_EQ(view(l.get(), "en")->findChild<MoreAppsRow*>("row:tally")->content().title,
              "App tally");
    EXPECT_EQ(MoreAppsListView::title(), "More Linux Apps");
    EXPECT_EQ(MoreAppsListView::madeBy("Vellumet"),
              "Vellumet is made by Orrinwold, who also make other small Linux apps.");
}

TEST_F(MoreAppsListViewTest, DrawsTilesInTheirTints) {
    auto l = list(direct);
    auto v = view(l.get());
    v->show();
    // Runs the event loop briefly so that layout and first painting can happen before the view is
    // grabbed.
    QTest::qWait(20);
    auto image = v->grab().toImage();
    // Saving the picture is optional and has no effect on the result.
    if (auto out = qEnvironmentVariable("VELLUMET_SNAPSHOT_DIR"); !out.isEmpty())
        image.save(out + "/more-apps-list.png");
    // The teal tile of the third row is drawn somewhere along its left edge.
    auto* lantern = v->findChild<MoreAppsRow*>("row:lantern");
    // The point lies 26 pixels in from the row's left edge at half its height, converted to the
    // view's coordinates because the whole view was grabbed. The grabbed image is in device
    // pixels, hence the scaling: at a ratio of 2, x = 26 in the view is x = 52 in the image.
    auto centre = lantern->mapTo(v.get(), QPoint(8 + 18, lantern->height() / 2));
    auto pixel = image.pixelColor(centre * image.devicePixelRatio());
    auto teal = MoreAppsTexts::tintColor("teal");
    // Comparing hue alone tolerates a lighter or darker shade. The teal (48, 176, 199) has hue
    // 189, so 170 to 208 pass, while a white or grey pixel has hue -1 and fails.
    EXPECT_LT(std::abs(pixel.hue() - teal.hue()), 20) << pixel.name().toStdString();
}

} // namespace

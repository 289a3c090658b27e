/*
 * Drives the window that lists other apps, and the footer button that opens it, through the calls
 * the program itself uses. openMoreAppsWindow() returns one shared window and shows it again when
 * hidden, so the tests close it at the end and leave it alive for the next. Widgets are looked up
 * by type or object name, which makes names such as "closeWindow" and "row:vellumet" part of the
 * contract.
 */
#include "views/moreapps/MoreAppsWindow.h"

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet::views;
using vellumet::MoreAppsKit::MoreAppsRow;
using vellumet::MoreAppsKit::MoreAppsSource;

namespace {

TEST(MoreAppsWindow, OneWindowThatHidesAndReturnsWhereItWas) {
    auto* window = openMoreAppsWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "More Linux Apps");
    EXPECT_EQ(window->minimumSize(), QSize(440, 400));
    EXPECT_EQ(window->maximumSize(), QSize(440, 400));
    // Deletion on close would leave `window`, `view` and `list` dangling when the test reopens the
    // window below.
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
    auto* view = window->findChild<MoreAppsView*>();
    ASSERT_TRUE(view);
    auto* list = view->list();

    EXPECT_EQ(openMoreAppsWindow(), window);
    // A relative move leaves the opening position, so a reopen that placed the window afresh would
    // not match `moved`.
    window->move(window->pos() + QPoint(37, 23));
    auto moved = window->pos();
    auto* close = window->findChild<QAction*>("closeWindow");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), "Close Window");
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    close->trigger();
    EXPECT_FALSE(window->isVisible());

    EXPECT_EQ(openMoreAppsWindow(), window);
    EXPECT_EQ(window->pos(), moved);
    EXPECT_EQ(window->findChild<MoreAppsView*>()->list(), list);
    window->close();
}

TEST(MoreAppsWindow, ShowsTheBuiltInListWithoutItselfAndWithoutNetwork) {
    const auto& config = moreAppsConfig();
    EXPECT_FALSE(config.allowsNetwork);
    EXPECT_TRUE(config.isDirect);
    EXPECT_EQ(config.campaignSource(), "vellumet");
    auto* window = openMoreAppsWindow();
    auto* list = window->findChild<MoreAppsView*>()->list();
    // The test runner has no cache left by another build, so the built-in copy.
    if (list->source() == MoreAppsSource::bundled) {
        // The loop below would pass on an empty list, so the list must first have entries.
        EXPECT_FALSE(list->apps().empty());
        for (const auto& entry : list->apps())
            EXPECT_NE(entry.id, "vellumet");
    }
    EXPECT_TRUE(window->findChild<MoreAppsRow*>("seeAll"));
    EXPECT_FALSE(window->findChild<MoreAppsRow*>("row:vellumet"));
    // Without the variable no picture is written.
    if (auto out = qEnvironmentVariable("VELLUMET_SNAPSHOT_DIR"); !out.isEmpty())
        window->grab().save(out + "/more-apps-window.png");
    window->close();
}

TEST(MoreAppsWindow, FooterOpensTheWindow) {
    MoreAppsFooter footer;
    auto* button = footer.findChild<QPushButton*>("openMoreApps");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "More Linux Apps…");
    openMoreAppsWindow()->close();
    button->click();
    EXPECT_TRUE(openMoreAppsWindow()->isVisible());
    openMoreAppsWindow()->close();
}

} // namespace

/*
 * Drives the process-wide close guard with real, shown widgets and checks who is asked and which
 * window ends up closed. Tests swap in a shouldClose that counts its calls or gives a fixed
 * answer, close through the widget, the guard or the command, then read visibility and counters.
 * The guard outlives every test, so the fixture puts its public members back around each one.
 */
#include "window-utilities/commands/CloseWindowAction.h"
#include "window-utilities/windows/CloseGuard.h"
#include "window-utilities/windows/WindowReader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace vellumet::Trevanor;

namespace {

// Counts the close events that reach the window itself.
class CountingWindow : public QWidget {
public:
    int closeEvents = 0;

protected:
    // The guard's filter sees the event before this handler, so a close it refuses is not counted.
    // The base handler accepts the event, which lets the window hide.
    void closeEvent(QCloseEvent* event) override {
        ++closeEvents;
        QWidget::closeEvent(event);
    }
};

std::unique_ptr<CountingWindow> shownWindow() {
    auto window = std::make_unique<CountingWindow>();
    window->resize(200, 100);
    window->show();
    // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which a function
    // returning a window cannot do.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

// The shared guard is process-wide: every test starts it consenting and
// ends it so.
class CloseGuardTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // The tests' lambdas capture locals by reference, so they must be replaced before anything
    // calls shouldClose after the test body has ended. Filters are not removed here; they go with
    // their windows.
    static void reset() {
        CloseGuard::shared().shouldClose = [] { return true; };
        CloseGuard::shared().main = nullptr;
    }
    CloseGuard& guard = CloseGuard::shared();
};

TEST_F(CloseGuardTest, KeepsTheWindowUntilTheApplicationConsents) {
    auto window = shownWindow();
    guard.install(window.get());
    bool consent = false;
    int asked = 0;
    guard.shouldClose = [&] {
        ++asked;
        return consent;
    };

    // The title bar's close, the "Close Window" command and a request.
    EXPECT_FALSE(window->close());
    QApplication::setActiveWindow(window.get());
    CloseWindowAction::guarded().run();
    EXPECT_FALSE(guard.request(window.get()));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->closeEvents, 0) << "a refused close never reaches the window";
    // One question each from close(), the command and request(), so the count goes 1, 2, 3.
    EXPECT_EQ(asked, 3);

    consent = true;
    QApplication::setActiveWindow(window.get());
    CloseWindowAction::guarded().run();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->closeEvents, 1);
}

TEST_F(CloseGuardTest, InstallingTwiceChangesNothing) {
    auto window = shownWindow();
    guard.install(window.get());
    guard.install(window.get());
    int asked = 0;
    guard.shouldClose = [&] {
        ++asked;
        return false;
    };
    window->close();
    EXPECT_EQ(asked, 1) << "one filter, asked once";
    EXPECT_TRUE(window->isVisible());
}

TEST_F(CloseGuardTest, AnotherWindowClosesTheOrdinaryWay) {
    auto main = shownWindow();
    auto settings = shownWindow();
    guard.install(main.get());
    int asked = 0;
    guard.shouldClose = [&] {
        ++asked;
        return false;
    };
    QApplication::setActiveWindow(settings.get());
    // The active window differs from main, so it closes without a question although shouldClose
    // would answer false.
    guard.closeKeyWindow();
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(asked, 0);

    // Nothing active: the guarded main window is the one asked about.
    QApplication::setActiveWindow(nullptr);
    guard.closeKeyWindow();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(asked, 1);
}

TEST_F(CloseGuardTest, AnEarlierWindowKeepsItsGuardAfterASecondIsInstalled) {
    auto first = shownWindow();
    auto second = shownWindow();
    guard.install(first.get());
    guard.install(second.get());
    EXPECT_EQ(guard.main, second.get());
    guard.shouldClose = [] { return false; };
    EXPECT_FALSE(first->close());
    guard.shouldClose = [] { return true; };
    EXPECT_TRUE(first->close());
    EXPECT_TRUE(second->isVisible()) << "the close button closes its own window";
}

TEST_F(CloseGuardTest, AReleasedMainWindowLeavesEveryWindowUnguarded) {
    auto earlier = shownWindow();
    guard.install(earlier.get());
    {
        auto main = shownWindow();
        guard.install(main.get());
    }
    // The QPointer cleared itself when the inner window was destroyed. The earlier window still
    // carries its filter, but closeKeyWindow() finds it is not main and goes past the filter, so
    // the false answer is never asked for.
    EXPECT_TRUE(guard.main.isNull());
    guard.shouldClose = [] { return false; };
    QApplication::setActiveWindow(earlier.get());
    guard.closeKeyWindow();
    EXPECT_FALSE(earlier->isVisible());
}

TEST_F(CloseGuardTest, TheReaderGuardsTheWindowAWidgetLandsIn) {
    auto* content = new QWidget;
    int reports = 0;
    auto* reader = new WindowReader(content, [&](QWidget*) { ++reports; });
    EXPECT_EQ(reports, 0) << "not yet in a window";
    auto window = std::make_unique<QWidget>();
    (new QVBoxLayout(window.get()))->addWidget(content);
    // addWidget() reparents the content into the layout's window, and that ParentChange causes the
    // first report.
    EXPECT_EQ(reports, 1);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_GE(reports, 2);

    QWidget* found = nullptr;
    reader->update([&](QWidget* w) { found = w; });
    EXPECT_EQ(found, window.get()) << "an update reports at once";

    // This adds a second reader. The content is already visible, so the constructor reports at
    // once and the guard is installed before the call returns.
    guardsWindowClose(content);
    EXPECT_EQ(guard.main, window.get());
    EXPECT_TRUE(guard.guards(window.get()));
}

} // namespace

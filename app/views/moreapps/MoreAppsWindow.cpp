/*
 * Keeps a single other-apps window for the whole process and gives callers one way to reach it.
 * openMoreAppsWindow has makeWindow build the window on the first call and holds it in a function
 * static; the footer's button goes through the same function, so it raises that window too. The
 * list inside is a MoreAppsView, which hands the fixed configuration to the base class.
 */
#include "views/moreapps/MoreAppsWindow.h"

#include "base/Brand.h"
#include "update-banner/banner/UpdateBannerWindowHost.h"
#include "views/common/WindowColors.h"
#include "window-utilities/commands/Brisvane.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vellumet::views {

namespace {

// The list's size; the window cannot be resized.
constexpr QSize windowSize(440, 400);

QWidget* makeWindow() {
    // CustomizeWindowHint drops the default decorations, so the title bar and the close button
    // have to be named here; minimize and maximize stay off.
    auto* window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                            Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("moreApps"));
    window->setWindowTitle(MoreAppsKit::MoreAppsListView::title());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window is as big as the list plus the update bar while it shows:
    // the bar never takes the list's room.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new UpdateBannerKit::UpdateBannerPlace(window));
    auto* view = new MoreAppsView(window);
    view->setFixedSize(windowSize);
    layout->addWidget(view);
    // A parentless window gets its own "Close Window": the main window's
    // shortcut does not reach it.
    Trevanor::closeWindowAction(*window);
    if (auto* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    return window;
}

} // namespace

const MoreAppsKit::MoreAppsConfig& moreAppsConfig() {
    static const MoreAppsKit::MoreAppsConfig config = [] {
        // Read once, on the first call: a desktop file name set later is not seen. An empty name
        // becomes "no ID" instead of an empty ID.
        auto id = QGuiApplication::desktopFileName();
        return MoreAppsKit::MoreAppsConfig{.thisApp = QStringLiteral("vellumet"),
                                           .utmSource = QStringLiteral("vellumet"),
                                           .isDirect = true,
                                           .bundleID =
                                               id.isEmpty() ? std::nullopt : std::optional(id),
                                           .allowsNetwork = false};
    }();
    return config;
}

MoreAppsView::MoreAppsView(QWidget* parent) : MoreAppsListView(moreAppsConfig(), parent) {}

QWidget* openMoreAppsWindow() {
    // The static pointer stays valid after a close because the window has no WA_DeleteOnClose;
    // with that attribute the next call would use a deleted widget.
    static QWidget* window = makeWindow();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

MoreAppsFooter::MoreAppsFooter(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    auto* caption = new QLabel(MoreAppsKit::MoreAppsListView::madeBy(Brand::name), this);
    auto font = caption->font();
    // A caption font of 10 points becomes 8.5; the button below takes the same font.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    caption->setFont(font);
    setTextColor(caption, WindowColor::secondary);
    auto* button = new QPushButton(MoreAppsKit::MoreAppsListView::menuTitle(), this);
    button->setObjectName(QStringLiteral("openMoreApps"));
    button->setFont(font);
    connect(button, &QPushButton::clicked, this, [] { openMoreAppsWindow(); });
    layout->addWidget(caption);
    layout->addStretch(1);
    layout->addWidget(button);
}

} // namespace vellumet::views

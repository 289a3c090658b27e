/*
 * Shows the update bar in one window at a time: the top-level windows are turned into plain
 * candidates, UpdateBannerLogic picks one, and a fresh view is built inside it. Three weak
 * pointers, view_, overlayParent_ and window_, describe the current placement, and a null window_
 * is what reattachIfNeeded() takes to mean that no window carries the bar. The application event
 * filter keeps the activation order that ranks the windows from construction on. It moves the bar
 * only between startObserving() and stop().
 */
#include "update-banner/banner/UpdateBannerWindowHost.h"

#include "update-banner/banner/UpdateBannerView.h"
#include "update-banner/framework/StandardUserDriver.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMainWindow>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <cmath>

namespace vellumet::UpdateBannerKit {

namespace {

// The widget the bar lies over in an overlay: a main window's central
// widget (below its menu bar and toolbars), any other window itself.
QWidget* contentOf(QWidget* window) {
    // A main window may have no central widget yet; the null then goes back to attach(), which
    // gives up.
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->centralWidget();
    return window;
}

int roundHalfAway(double v) {
    return int(std::round(v)); // std::round takes halves away from zero
}

} // namespace

namespace {
// The window's property that names its slot.
constexpr const char* slotProperty = "updateBannerSlot";
} // namespace

void setUpdateBannerSlot(QWidget* window, QBoxLayout* slot) {
    // Stored as a plain QObject pointer, which QVariant handles without registration. A window
    // without the property yields null when read back, and qobject_cast passes that on.
    window->setProperty(slotProperty, QVariant::fromValue(static_cast<QObject*>(slot)));
}

QBoxLayout* updateBannerSlot(const QWidget* window) {
    return qobject_cast<QBoxLayout*>(window->property(slotProperty).value<QObject*>());
}

UpdateBannerPlace::UpdateBannerPlace(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("updateBannerPlace"));
    // Fixed: never more than its content, none at all while empty.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* slot = new QVBoxLayout(this);
    // Any margin here would show as an empty strip while no bar is in the slot.
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    setUpdateBannerSlot(window, slot);
}

UpdateBannerWindowHost::UpdateBannerWindowHost(UpdateBanner& banner, URLOpener openURL)
    : banner_(banner), openURL_(std::move(openURL)) {
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

UpdateBannerWindowHost::~UpdateBannerWindowHost() {
    // The view is a child of the carrying window, not of the host, so it would outlive the host if
    // it were not taken down here.
    detach();
}

void UpdateBannerWindowHost::installAsDefault() {
    UpdateBanner::setDefaultHostMaker(
        [](UpdateBanner& banner) { return std::make_unique<UpdateBannerWindowHost>(banner); });
}

QList<QWidget*> UpdateBannerWindowHost::windowsFrontToBack() const {
    // Windows activated so far come first, then the remaining top-level widgets in whatever order
    // Qt lists them. The isWindow() test drops a widget that has since been put inside another.
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& w : order_)
        if (w && w->isWindow())
            windows << w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!windows.contains(w))
            windows << w;
    return windows;
}

bool UpdateBannerWindowHost::belongsToUpdater(const QWidget* window) {
    return window && window->property(upd::updateFrameworkWindowProperty).toBool();
}

UpdateWindowCandidate UpdateBannerWindowHost::candidate(QWidget* w) const {
    const Qt::WindowFlags flags = w->windowFlags();
    const QRect frame = w->frameGeometry();
    // The id is the widget's address, good only for matching within one bestWindow() call. Qt
    // counts a minimised window as visible, hence the separate flag.
    return {.id = qint64(reinterpret_cast<quintptr>(w)),
            .isVisible = w->isVisible(),
            .isMiniaturized = w->isMinimized(),
            .isKey = QApplication::activeWindow() == w,
            .isMain = w->objectName() == QLatin1String("main"),
            .canBecomeMain = w->windowType() == Qt::Window,
            .isNormalLevel = !flags.testFlag(Qt::WindowStaysOnTopHint),
            .isSheet = w->windowModality() == Qt::WindowModal && w->parentWidget() != nullptr,
            .isPanel = w->windowType() == Qt::Tool,
            .isUpdaterWindow = belongsToUpdater(w),
            .hasTitleBar = !flags.testFlag(Qt::FramelessWindowHint),
            .width = double(frame.width()),
            .height = double(frame.height())};
}

QWidget* UpdateBannerWindowHost::bestWindow() const {
    const QList<QWidget*> windows = windowsFrontToBack();
    QList<UpdateWindowCandidate> candidates;
    for (QWidget* w : windows)
        candidates << candidate(w);
    const std::optional<qint64> picked = UpdateBannerLogic::pickWindow(candidates);
    if (!picked)
        return nullptr;
    // Both lists were filled in the same order, so the index of the matching candidate is also
    // that of its window.
    for (qsizetype i = 0; i < windows.size(); ++i)
        if (candidates[i].id == *picked)
            return windows[i];
    return nullptr;
}

void UpdateBannerWindowHost::attachToBestWindow() {
    if (QWidget* w = bestWindow())
        attach(w);
}

void UpdateBannerWindowHost::attach(QWidget* window) {
    // Taking the old bar down first keeps the host to one placement. If the new window then has no
    // place for it, window_ stays null and a later activation can try again.
    detach();
    QBoxLayout* slot = updateBannerSlot(window);
    QWidget* parent = slot ? slot->parentWidget() : contentOf(window);
    if (!parent)
        return; // a main window without content: nothing to lie over
    auto* view = new UpdateBannerView(banner_, openURL_, parent);
    const int height = std::max(UpdateBannerView::minHeight, view->sizeHint().height());
    view->setFixedHeight(height); // measured once, while attached
    if (slot) {
        slot->insertWidget(0, view);
    } else {
        overlayParent_ = parent;
        // Set before the common assignment below because pinOverlay() reads both view_ and
        // overlayParent_.
        view_ = view;
        pinOverlay();
        view->raise();
    }
    view_ = view;
    window_ = window;
}

void UpdateBannerWindowHost::pinOverlay() {
    // Does nothing for a bar in a slot, where overlayParent_ is null and the layout sets the
    // geometry. Over a content 800 wide, a bar 30 high gets the rectangle 0, 0, 800, 30.
    if (view_ && overlayParent_)
        view_->setGeometry(0, 0, overlayParent_->width(), view_->height());
}

void UpdateBannerWindowHost::detach() {
    if (UpdateBannerView* view = view_) {
        // The bar may be deleting itself from one of its own buttons.
        view->hide();
        view->deleteLater();
    }
    view_ = nullptr;
    overlayParent_ = nullptr;
    window_ = nullptr;
}

void UpdateBannerWindowHost::startObserving() {
    observing_ = true;
}

void UpdateBannerWindowHost::stop() {
    detach();
    observing_ = false;
}

void UpdateBannerWindowHost::reattachIfNeeded() {
    // window_ also turns null by itself when the carrying window is destroyed, so that case passes
    // this test too.
    if (!observing_ || !banner_.offer() || window_)
        return;
    attachToBestWindow();
}

void UpdateBannerWindowHost::windowGone() {
    detach();
    // After the close or the minimising has finished, the window no longer
    // counts among the candidates.
    QTimer::singleShot(0, this, &UpdateBannerWindowHost::reattachIfNeeded);
}

std::optional<QRect> UpdateBannerWindowHost::carrierFrame() const {
    if (!window_)
        return std::nullopt;
    return window_->frameGeometry();
}

std::optional<QRect> UpdateBannerWindowHost::bestWindowFrame() const {
    if (QWidget* w = bestWindow())
        return w->frameGeometry();
    return std::nullopt;
}

void UpdateBannerWindowHost::centerUpdaterWindows(const QRect& frame) {
    // Worked in doubles so that halves survive until the rounding: a frame at x 0 with width 1001
    // has its middle at 500.5, and a window 400 wide goes to 300.5, rounded to 301.
    const double midX = frame.x() + frame.width() / 2.0;
    const double midY = frame.y() + frame.height() / 2.0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !belongsToUpdater(w))
            continue;
        const QSize size = w->frameGeometry().size();
        const QPoint origin(roundHalfAway(midX - size.width() / 2.0),
                            roundHalfAway(midY - size.height() / 2.0));
        w->move(origin); // a window's position is its frame's
    }
}

QObject* UpdateBannerWindowHost::bar() const {
    return view_;
}

bool UpdateBannerWindowHost::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The filter sees the events of the whole application, so unrelated types leave first. Every
    // path returns false, which lets the event reach its receiver.
    if (type != QEvent::WindowActivate && type != QEvent::Hide &&
        type != QEvent::WindowStateChange && type != QEvent::Resize)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    if (type == QEvent::Resize) {
        // Handled before the isWindow() test, since the overlay's parent can be a central widget,
        // which is no window.
        if (widget == overlayParent_)
            pinOverlay();
        return false;
    }
    if (!widget->isWindow())
        return false;
    switch (type) {
    case QEvent::WindowActivate:
        // Removing the old entry before prepending keeps each window in the list once: with A, B
        // in order, activating B gives B, A. Entries of destroyed windows go at the same time.
        order_.removeIf([widget](const QPointer<QWidget>& w) { return !w || w == widget; });
        order_.prepend(widget);
        reattachIfNeeded();
        break;
    case QEvent::Hide:
        // Hidden rather than asked to close: a refused close keeps the bar.
        if (observing_ && widget == window_)
            windowGone();
        break;
    case QEvent::WindowStateChange:
        if (!observing_)
            break;
        // isMinimized() tells the new state and the event's oldState() the previous one, so a
        // change such as normal to maximised matches neither branch.
        if (widget == window_ && widget->isMinimized())
            windowGone();
        else if (!widget->isMinimized() &&
                 static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized)
            reattachIfNeeded(); // restored: as good as activated
        break;
    default:
        break;
    }
    return false;
}

} // namespace vellumet::UpdateBannerKit

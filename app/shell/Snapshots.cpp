#include "shell/Snapshots.h"

#include "banner/UpdateBanner.h"
#include "banner/UpdateBannerView.h"
#include "banner/UpdateBannerWindowHost.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "shell/MainWindow.h"
#include "views/moreapps/MoreAppsWindow.h"
#include "views/settings/SettingsWindow.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace vellumet::shell {

namespace {

using models::AppModel;
using models::CompareMode;
using models::ViewMode;
using UpdateBannerKit::UpdateBanner;
using UpdateBannerKit::UpdateBannerAction;
using UpdateBannerKit::UpdateBannerView;

// How often a state is asked whether it has settled.
constexpr int kPollMs = 50;
// After settling, a few turns of the loop for layouts and scroll positions.
constexpr int kSettleMs = 150;

QWidget* documentStart(MainWindow& window) {
    AppModel* model = window.model();
    model->setCompareMode(CompareMode::documents);
    model->clear();
    return &window;
}

QWidget* documentSideBySide(MainWindow& window) {
    AppModel* model = window.model();
    model->setCompareMode(CompareMode::documents);
    model->setMode(ViewMode::sideBySide);
    if (!model->comparison())
        model->loadSampleDocuments();
    return &window;
}

QWidget* documentInline(MainWindow& window) {
    window.model()->setMode(ViewMode::inline_);
    return &window;
}

QWidget* sheetStart(MainWindow& window) {
    AppModel* model = window.model();
    model->setCompareMode(CompareMode::spreadsheets);
    model->sheets()->clear();
    return &window;
}

QWidget* sheetComparison(MainWindow& window) {
    AppModel* model = window.model();
    model->setCompareMode(CompareMode::spreadsheets);
    if (!model->sheets()->comparison())
        model->sheets()->loadSamples();
    return &window;
}

// The menu bar's first menu, open under its title.
QWidget* fileMenu(MainWindow& window) {
    QMenuBar* bar = window.menuBar();
    const QList<QAction*> menus = bar->actions();
    if (!menus.isEmpty() && menus.front()->menu())
        menus.front()->menu()->popup(
            bar->mapToGlobal(bar->actionGeometry(menus.front()).bottomLeft()));
    return &window;
}

// The update bar as an offer shows it, over the document comparison. The
// offer is made up here: no feed is asked.
QWidget* updateBar(MainWindow& window) {
    window.model()->setCompareMode(CompareMode::documents);
    // The bar goes to the frontmost window: the settings and other-apps
    // windows of earlier states are put away first.
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible() && other->windowType() == Qt::Window)
            other->close();
    window.raise();
    window.activateWindow();
    // The bar goes into windows through the host the updater installs; a
    // walk may run without the updater.
    UpdateBannerKit::UpdateBannerWindowHost::installAsDefault();
    UpdateBanner::shared().showcase(QStringLiteral("2.0"),
                                    QStringLiteral("Large workbooks compare faster.\n"
                                                   "Scanned PDFs keep their page order."));
    return &window;
}

UpdateBannerView* shownUpdateBar(MainWindow& window) {
    UpdateBannerView* view = window.findChild<UpdateBannerView*>();
    return view && view->isVisible() ? view : nullptr;
}

// The bar's release notes, open under its What's New button.
QWidget* updateNotes(MainWindow& window) {
    if (UpdateBannerView* view = shownUpdateBar(window))
        if (QPushButton* whatsNew = view->button(UpdateBannerAction::whatsNew))
            whatsNew->click();
    return &window;
}

// The window with the popups open over it (a menu is a window of its own)
// drawn where they stand.
QImage grabWithPopups(QWidget& target) {
    QImage image = target.grab().toImage();
    if (image.isNull())
        return image;
    QPainter painter(&image);
    const QPoint origin = target.mapToGlobal(QPoint(0, 0));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->windowType() == Qt::Popup)
            painter.drawPixmap(widget->mapToGlobal(QPoint(0, 0)) - origin, widget->grab());
    return image;
}

void closePopups() {
    while (QWidget* popup = QApplication::activePopupWidget())
        if (!popup->close())
            break;
}

// The settings window on one of its tabs.
QWidget* settingsTab(MainWindow& window, int tab) {
    views::SettingsWindow* settings = views::openSettingsWindow(window.model());
    settings->view()->setCurrentIndex(tab);
    return settings;
}

bool hasDocumentComparison(MainWindow& window) {
    return window.model()->comparison() != nullptr;
}

bool hasSheetComparison(MainWindow& window) {
    return window.model()->sheets()->comparison() != nullptr;
}

} // namespace

const QList<SnapshotState>& snapshotStates() {
    // Other windows add their rows at the end: the settings window, the
    // other-apps window, the update bar.
    static const QList<SnapshotState> states{
        {.name = QStringLiteral("document-start"), .show = documentStart},
        {.name = QStringLiteral("document-side-by-side"),
         .show = documentSideBySide,
         .ready = hasDocumentComparison},
        {.name = QStringLiteral("document-inline"),
         .show = documentInline,
         .ready = hasDocumentComparison},
        {.name = QStringLiteral("sheet-start"), .show = sheetStart},
        {.name = QStringLiteral("sheet-comparison"),
         .show = sheetComparison,
         .ready = hasSheetComparison},
        {.name = QStringLiteral("file-menu"), .show = fileMenu},
        {.name = QStringLiteral("settings-compare"),
         .show = [](MainWindow& window) { return settingsTab(window, 0); }},
        {.name = QStringLiteral("settings-privacy"),
         .show = [](MainWindow& window) { return settingsTab(window, 1); }},
        {.name = QStringLiteral("more-apps"),
         .show = [](MainWindow&) { return views::openMoreAppsWindow(); }},
        {.name = QStringLiteral("update-bar"),
         .show = updateBar,
         .ready = [](MainWindow& window) { return shownUpdateBar(window) != nullptr; }},
        {.name = QStringLiteral("update-notes"),
         .show = updateNotes,
         .ready =
             [](MainWindow& window) {
                 const UpdateBannerView* view = shownUpdateBar(window);
                 return view && view->popover();
             }},
    };
    return states;
}

int colourCount(const QImage& image, int limit) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            colours.insert(line[x]);
            if (colours.size() >= limit)
                return limit;
        }
    }
    return int(colours.size());
}

SnapshotWalk::SnapshotWalk(MainWindow& window, QString directory, QList<SnapshotState> states,
                           QObject* parent)
    : QObject(parent), window_(window), directory_(std::move(directory)),
      states_(std::move(states)) {}

void SnapshotWalk::start() {
    if (!QDir().mkpath(directory_)) {
        failures_ << QStringLiteral("Couldn’t create the folder %1.").arg(directory_);
        QTimer::singleShot(0, this, [this] { emit finished(1); });
        return;
    }
    QTimer::singleShot(0, this, &SnapshotWalk::showNext);
}

void SnapshotWalk::showNext() {
    if (next_ >= states_.size()) {
        emit finished(failures_.isEmpty() ? 0 : 1);
        return;
    }
    target_ = states_[next_].show(window_);
    waitForState(0);
}

void SnapshotWalk::waitForState(int waitedMs) {
    const SnapshotState& state = states_[next_];
    const bool settled =
        !window_.model()->busy() && (!state.ready || state.ready(window_)) && target_;
    if (settled) {
        QTimer::singleShot(kSettleMs, this, &SnapshotWalk::save);
        return;
    }
    if (waitedMs >= kSnapshotStateTimeoutMs) {
        failures_ << QStringLiteral("%1: did not settle within %2 seconds.")
                         .arg(state.name)
                         .arg(kSnapshotStateTimeoutMs / 1000);
        ++next_;
        QTimer::singleShot(0, this, &SnapshotWalk::showNext);
        return;
    }
    QTimer::singleShot(kPollMs, this, [this, waitedMs] { waitForState(waitedMs + kPollMs); });
}

void SnapshotWalk::save() {
    const SnapshotState& state = states_[next_];
    const QImage image = grabWithPopups(*target_);
    closePopups();
    const QString path = QDir(directory_).filePath(state.name + QStringLiteral(".png"));
    // A blank picture is saved all the same, for a person to look at.
    if (!image.isNull() && !image.save(path, "PNG"))
        failures_ << QStringLiteral("%1: couldn’t save %2.").arg(state.name, path);
    if (image.isNull() || colourCount(image, kDrawnColourCount) < kDrawnColourCount)
        failures_ << QStringLiteral("%1: the window drew nothing.").arg(state.name);
    ++next_;
    QTimer::singleShot(0, this, &SnapshotWalk::showNext);
}

} // namespace vellumet::shell

/*
 * Builds the main window around the comparison content and carries its layout from one run to the
 * next. The constructor stacks a slot for bars over the content, then places the content's toolbar
 * in the window's own toolbar area. Saving and restoring are free functions that share only the
 * three settings keys, so renaming a key drops the layout stored under it.
 */
#include "shell/MainWindow.h"

#include "base/Brand.h"
#include "update-banner/banner/UpdateBannerWindowHost.h"
#include "views/documents/DocumentContentView.h"
#include "views/main/ContentToolbar.h"
#include "views/main/MainWindowContent.h"
#include "views/sheets/SheetContentView.h"

#include <QCloseEvent>
#include <QSettings>
#include <QVBoxLayout>

namespace vellumet::shell {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");
const QString kDocumentSplitterKey = QStringLiteral("window/documentSidebar");
const QString kSheetSplitterKey = QStringLiteral("window/sheetSidebar");

} // namespace

MainWindow::MainWindow(models::AppModel* model, QWidget* parent,
                       std::shared_ptr<const views::MotionPreference> motion)
    : QMainWindow(parent), model_(model) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(Brand::name);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("mainContent"));
    central->setMinimumSize(kMinimumContentSize);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    topBars_ = new QVBoxLayout;
    topBars_->setContentsMargins(0, 0, 0, 0);
    topBars_->setSpacing(0);
    layout->addLayout(topBars_);
    UpdateBannerKit::setUpdateBannerSlot(this, topBars_);
    content_ = new views::MainWindowContent(model, central, std::move(motion));
    layout->addWidget(content_, 1);
    setCentralWidget(central);

    // One fixed toolbar, as the content lays it out: not movable, not
    // floatable, never hidden from a context menu.
    views::ContentToolbar* toolbar = content_->toolBar();
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The toolbar area lies outside the central widget, so the toolbar stands above the bars in
    // the slot as well as above the content.
    addToolBar(Qt::TopToolBarArea, toolbar);
    setUnifiedTitleAndToolBarOnMac(true);

    resize(kDefaultWindowSize);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closing();
}

void saveWindowState(const MainWindow& window, QSettings& settings) {
    settings.setValue(kGeometryKey, window.saveGeometry());
    settings.setValue(kDocumentSplitterKey, window.content()->documentWindow()->saveState());
    settings.setValue(kSheetSplitterKey, window.content()->sheetWindow()->saveState());
    // Writes the store now instead of leaving it to the event loop, which may be about to end when
    // the window closes.
    settings.sync();
}

void restoreWindowState(MainWindow& window, QSettings& settings) {
    // The store is the user's file: bytes that do not read leave the window
    // as it is.
    if (const QVariant geometry = settings.value(kGeometryKey);
        geometry.typeId() == QMetaType::QByteArray)
        window.restoreGeometry(geometry.toByteArray());
    // Restored geometry can be smaller than the layout needs. Each side is raised on its own: with
    // a least size of 960 × 700, a window restored at 800 × 900 becomes 960 × 900.
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    if (window.width() < least.width() || window.height() < least.height())
        window.resize(window.size().expandedTo(least));
    const std::pair<QSplitter*, QString> splitters[] = {
        {window.content()->documentWindow(), kDocumentSplitterKey},
        {window.content()->sheetWindow(), kSheetSplitterKey},
    };
    // A missing key gives an invalid variant, which fails the type check, so that splitter keeps
    // its sizes while the other can still be restored.
    for (const auto& [splitter, key] : splitters)
        if (const QVariant state = settings.value(key); state.typeId() == QMetaType::QByteArray)
            splitter->restoreState(state.toByteArray());
}

} // namespace vellumet::shell

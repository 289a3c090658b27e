#include "shell/Snapshots.h"

#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "shell/MainWindow.h"
#include "update-banner/banner/UpdateBanner.h"
#include "update-banner/banner/UpdateBannerView.h"
#include "update-banner/banner/UpdateBannerWindowHost.h"
#include "views/main/MainWindowContent.h"
#include "views/moreapps/MoreAppsWindow.h"
#include "views/settings/SettingsWindow.h"
#include "views/sheets/SheetContentView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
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
using models::SheetModel;
using models::Side;
using models::Then;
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

// A search no change matches, so the list says so.
const QString kUnmatchedSearch = QStringLiteral("no such words");

QWidget* documentNoMatchingChanges(MainWindow& window) {
    AppModel* model = window.model();
    model->setMode(ViewMode::sideBySide);
    model->setSearch(kUnmatchedSearch);
    return &window;
}

// The sample revision as the PDF reader gives a scan whose first page was
// recognised: the badge's OCR tag, the reader's note in the header, "OCR"
// beside the places of the page's paragraphs. Nothing is recognised here.
QWidget* documentOCR(MainWindow& window) {
    AppModel* model = window.model();
    model->setSearch(QString());
    const models::ComparisonRef& comparison = model->comparison();
    if (!comparison || !comparison->new_().ocrPages.isEmpty())
        return &window;
    ExtractedDocument scanned = comparison->new_();
    scanned.name = QFileInfo(scanned.name).completeBaseName() + QStringLiteral(" (scan).pdf");
    scanned.format = SourceFormat::pdf;
    scanned.ocrPages = {1};
    scanned.notes << QStringLiteral(
        "OCR: page 1 had no text layer (scanned) and was read with OCR. Check changes on those "
        "pages against the original; OCR can misread characters.");
    for (Block& block : scanned.blocks)
        block.ocr = block.page == 1;
    model->setDocument(std::make_shared<const ExtractedDocument>(std::move(scanned)),
                       Side::revised);
    model->compare();
    return &window;
}

bool showsScan(MainWindow& window) {
    const models::ComparisonRef& comparison = window.model()->comparison();
    return comparison && !comparison->new_().ocrPages.isEmpty();
}

// The busy panel over a read of a file whose name has no spaces and is
// longer than the panel is wide. No file is read: the work is made up.
QWidget* busyLongName(MainWindow& window) {
    window.model()->status().busy().begin(
        QStringLiteral("Reading Harbor_Lane_properties_2024_final_reviewed_version_3.docx") +
        QChar(0x2026));
    return &window;
}

void endWork(MainWindow& window) {
    window.model()->cancelWork();
}

// A file of a kind the readers refuse by its name: nothing is opened.
QUrl refusedFile(const QString& name) {
    return QUrl::fromLocalFile(QDir::temp().filePath(name));
}

QWidget* documentError(MainWindow& window) {
    window.model()->load(refusedFile(QStringLiteral("Lease 2019.doc")), Side::original, Then::stop);
    return &window;
}

bool showsError(MainWindow& window) {
    return window.model()->error().has_value();
}

void dismissError(MainWindow& window) {
    window.model()->setError(std::nullopt);
}

// The sample original on both sides.
QWidget* documentNoDifferences(MainWindow& window) {
    AppModel* model = window.model();
    if (const models::DocumentRef original = model->original()) {
        model->setDocument(original, Side::revised);
        model->compare();
    }
    return &window;
}

bool showsNoChanges(MainWindow& window) {
    const models::ComparisonRef& comparison = window.model()->comparison();
    return comparison && comparison->changes().isEmpty();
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

// The grid walked by its keys from the sheet's first cell: three rows down
// and two columns across, the inspector following.
QWidget* sheetKeyedCell(MainWindow& window) {
    QWidget* grid = window.content()->sheetWindow()->grid();
    grid->setFocus();
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Home, Qt::ControlModifier},
                                                              {Qt::Key_Down, {}},
                                                              {Qt::Key_Down, {}},
                                                              {Qt::Key_Down, {}},
                                                              {Qt::Key_Right, {}},
                                                              {Qt::Key_Right, {}}};
    for (const auto& [key, modifiers] : keys) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(grid, &press);
    }
    return &window;
}

// The moved row of the sample workbooks, stepped through cell by cell from
// its last cell to its second: the inspector's status after the steps.
QWidget* sheetMovedRow(MainWindow& window) {
    SheetModel* sheets = window.model()->sheets();
    const auto& comparison = sheets->comparison();
    if (!comparison)
        return &window;
    for (const SheetChange& change : comparison->changes())
        if (change.kind == SheetChangeKind::rowMoved && change.row) {
            sheets->select(change.id);
            const SheetDiff* diff = sheets->currentDiff();
            for (int column = diff ? int(diff->columns.size()) - 1 : -1; column >= 1; --column)
                sheets->selectCell(GridPos{.row = *change.row, .column = column});
            break;
        }
    return &window;
}

QWidget* sheetNoMatchingChanges(MainWindow& window) {
    window.model()->sheets()->setSearch(kUnmatchedSearch);
    return &window;
}

QWidget* sheetError(MainWindow& window) {
    window.model()->sheets()->setSearch(QString());
    window.model()->sheets()->load(refusedFile(QStringLiteral("Bookings Q4.numbers")),
                                   Side::original, Then::stop);
    return &window;
}

// The sample original workbook on both sides.
QWidget* sheetNoDifferences(MainWindow& window) {
    SheetModel* sheets = window.model()->sheets();
    if (const auto original = sheets->original()) {
        sheets->setRevised(original);
        sheets->compare();
    }
    return &window;
}

bool showsNoSheetChanges(MainWindow& window) {
    const auto& comparison = window.model()->sheets()->comparison();
    return comparison && comparison->changes().isEmpty();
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

// Whether `widget` is an alert or panel opened over `target`.
bool isDialogOver(const QWidget& widget, const QWidget& target) {
    return qobject_cast<const QDialog*>(&widget) && widget.parentWidget() &&
           widget.parentWidget()->window() == &target;
}

// The window with the popups and alerts open over it (a menu or an alert
// is a window of its own) drawn where they stand.
QImage grabWithPopups(QWidget& target) {
    QImage image = target.grab().toImage();
    if (image.isNull())
        return image;
    QPainter painter(&image);
    const QPoint origin = target.mapToGlobal(QPoint(0, 0));
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() &&
            (widget->windowType() == Qt::Popup || isDialogOver(*widget, target)))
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
        {.name = QStringLiteral("document-no-matching-changes"),
         .show = documentNoMatchingChanges,
         .ready = hasDocumentComparison},
        {.name = QStringLiteral("document-ocr"), .show = documentOCR, .ready = showsScan},
        {.name = QStringLiteral("busy-long-name"),
         .show = busyLongName,
         .showsWork = true,
         .leave = endWork},
        {.name = QStringLiteral("document-error"),
         .show = documentError,
         .ready = showsError,
         .leave = dismissError},
        // Last of the document states: it puts the sample revision back.
        {.name = QStringLiteral("document-no-differences"),
         .show = documentNoDifferences,
         .ready = showsNoChanges,
         .leave = [](MainWindow& window) { window.model()->loadSampleDocuments(); }},
        {.name = QStringLiteral("sheet-start"), .show = sheetStart},
        {.name = QStringLiteral("sheet-comparison"),
         .show = sheetComparison,
         .ready = hasSheetComparison},
        {.name = QStringLiteral("sheet-keyed-cell"),
         .show = sheetKeyedCell,
         .ready = hasSheetComparison},
        {.name = QStringLiteral("sheet-moved-row"),
         .show = sheetMovedRow,
         .ready = hasSheetComparison},
        {.name = QStringLiteral("sheet-no-matching-changes"),
         .show = sheetNoMatchingChanges,
         .ready = hasSheetComparison},
        {.name = QStringLiteral("sheet-error"),
         .show = sheetError,
         .ready = showsError,
         .leave = dismissError},
        // Last of the spreadsheet states: it puts the sample revision back.
        {.name = QStringLiteral("sheet-no-differences"),
         .show = sheetNoDifferences,
         .ready = showsNoSheetChanges,
         .leave = [](MainWindow& window) { window.model()->sheets()->loadSamples(); }},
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
    const bool settled = (state.showsWork || !window_.model()->busy()) &&
                         (!state.ready || state.ready(window_)) && target_;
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
    if (state.leave)
        state.leave(window_);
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

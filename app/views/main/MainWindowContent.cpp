#include "views/main/MainWindowContent.h"

#include "base/Brand.h"
#include "models/SheetModel.h"
#include "views/documents/DocumentContentView.h"
#include "views/main/BusyOverlay.h"
#include "views/main/ContentToolbar.h"
#include "views/sheets/SheetContentView.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vellumet::views {

using models::AppModel;
using models::CompareMode;

namespace {

const QString kTitleJoin = QStringLiteral(" → ");
// The alert's sentence is at least this wide, so the window's title bar
// holds "Something went wrong" and its buttons uncut.
constexpr int kAlertTextWidth = 360;

} // namespace

QString windowTitle(const AppModel& model) {
    if (model.compareMode() == CompareMode::spreadsheets) {
        if (const auto& comparison = model.sheets()->comparison())
            return comparison->old().name + kTitleJoin + comparison->new_().name;
    } else if (const auto& comparison = model.comparison()) {
        return comparison->old().name + kTitleJoin + comparison->new_().name;
    }
    return Brand::name;
}

MainWindowContent::MainWindowContent(AppModel* model, QWidget* parent,
                                     std::shared_ptr<const MotionPreference> motion)
    : QWidget(parent), model_(model), toolbar_(new ContentToolbar(model, this)),
      windows_(new QStackedWidget(this)) {
    if (!motion)
        motion = std::make_shared<DesktopMotionPreference>();
    documents_ = new DocumentContentView(model, motion);
    sheets_ = new SheetContentView(model, motion);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(windows_, 1);
    windows_->addWidget(documents_);
    windows_->addWidget(sheets_);
    // Made last, so it stands above the windows.
    overlay_ = new BusyOverlay(model, this);

    connect(model_, &AppModel::compareModeChanged, this, &MainWindowContent::followMode);
    connect(model_, &AppModel::comparisonChanged, this, &MainWindowContent::followTitle);
    connect(model_->sheets(), &models::SheetModel::comparisonChanged, this,
            &MainWindowContent::followTitle);
    connect(model_, &AppModel::errorChanged, this, &MainWindowContent::followError);
    followMode();
    followError();
}

void MainWindowContent::followMode() {
    windows_->setCurrentWidget(model_->compareMode() == CompareMode::documents
                                   ? static_cast<QWidget*>(documents_)
                                   : static_cast<QWidget*>(sheets_));
    followTitle();
}

void MainWindowContent::followTitle() {
    const QString title = views::windowTitle(*model_);
    setWindowTitle(title);
    if (window() != this)
        window()->setWindowTitle(title);
}

bool MainWindowContent::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        followTitle();
    return QWidget::event(event);
}

void MainWindowContent::followError() {
    const std::optional<QString>& error = model_->error();
    if (!error) {
        if (alert_ && alert_->isVisible())
            alert_->done(QMessageBox::Ok);
        return;
    }
    if (!alert_) {
        alert_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Something went wrong"),
                                 QString(), QMessageBox::Ok, this);
        // The sentence quotes file names, which may look like markup.
        alert_->setTextFormat(Qt::PlainText);
        // Wide enough for its title beside the title bar's buttons, which
        // a short sentence alone would not make it. A strut under the
        // sentence, not a minimum on it: the box sizes itself, and wraps a
        // long sentence, from the sentence's own width.
        auto* grid = qobject_cast<QGridLayout*>(alert_->layout());
        auto* label = alert_->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (const int at = grid && label ? grid->indexOf(label) : -1; at >= 0) {
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(at, &row, &column, &rows, &columns);
            grid->addItem(
                new QSpacerItem(kAlertTextWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), column, 1, columns);
        }
        connect(alert_, &QMessageBox::finished, this, &MainWindowContent::dismissError);
    }
    alert_->setText(*error);
    if (!alert_->isVisible())
        alert_->open();
}

void MainWindowContent::dismissError() {
    if (model_->error())
        model_->setError(std::nullopt);
}

} // namespace vellumet::views

#pragma once

// The main window's root view: the document window or the spreadsheet
// window, by AppModel::compareMode, under the one toolbar, and around both
// what they share: the window title, the busy overlay and the one error
// alert. It keeps no state of its own; switching modes only changes which
// window shows, and each mode's model keeps its files, comparison,
// selection, filter and search.
//
// The toolbar sits at the top of this widget; a main window may take it
// into its own toolbar area (QMainWindow::addToolBar), which moves it out of
// this layout. The title is set on this widget and on the window it stands
// in, whenever it changes and when the widget is put into another window.
//
// The alert is window-modal and opened without waiting: title "Something
// went wrong", the model's sentence as plain text, "OK". However it is
// dismissed, the error is set back to none; a new error while it is open
// replaces its text.

#include "models/AppModel.h"
#include "views/common/MotionPreference.h"

#include <QWidget>
#include <memory>

class QMessageBox;
class QStackedWidget;

namespace vellumet::views {

class BusyOverlay;
class ContentToolbar;
class DocumentContentView;
class SheetContentView;

// "Old → New" for the shown mode's comparison, else the product name.
QString windowTitle(const models::AppModel& model);

class MainWindowContent : public QWidget {
    Q_OBJECT

public:
    // `motion`: whether scrolls that follow a selection glide; none reads
    // the desktop's setting.
    explicit MainWindowContent(models::AppModel* model, QWidget* parent = nullptr,
                               std::shared_ptr<const MotionPreference> motion = nullptr);

    ContentToolbar* toolBar() const { return toolbar_; }
    QStackedWidget* windows() const { return windows_; }
    DocumentContentView* documentWindow() const { return documents_; }
    SheetContentView* sheetWindow() const { return sheets_; }
    BusyOverlay* busyOverlay() const { return overlay_; }
    // Null until the first error.
    QMessageBox* errorAlert() const { return alert_; }

protected:
    bool event(QEvent* event) override;

private:
    void followMode();
    void followTitle();
    void followError();
    void dismissError();

    models::AppModel* model_;
    ContentToolbar* toolbar_;
    QStackedWidget* windows_;
    DocumentContentView* documents_;
    SheetContentView* sheets_;
    BusyOverlay* overlay_;
    QMessageBox* alert_ = nullptr;
};

} // namespace vellumet::views

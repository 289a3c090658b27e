#pragma once

// The spreadsheet window: the spreadsheet change list as sidebar beside a
// detail column that shows the spreadsheet start page until a comparison
// exists, then, stacked with no spacing: the sheet header, a divider, the
// sheet tabs, a divider, the cell grid of the shown sheet (left out when the
// comparison holds no sheet), a divider and the cell inspector. It keeps no
// state: every part follows the SheetModel of the AppModel it is given.

#include "models/AppModel.h"
#include "views/common/MotionPreference.h"

#include <QSplitter>
#include <memory>

class QStackedWidget;

namespace vellumet::views {

class SheetHeader;
class SheetStartView;
class SheetTabs;

class SheetContentView : public QSplitter {
    Q_OBJECT

public:
    SheetContentView(models::AppModel* model, std::shared_ptr<const MotionPreference> motion,
                     QWidget* parent = nullptr);

    QWidget* changeList() const { return changeList_; }
    SheetStartView* startView() const { return start_; }
    QWidget* comparisonColumn() const { return column_; }
    SheetHeader* header() const { return header_; }
    SheetTabs* tabs() const { return tabs_; }
    QWidget* grid() const { return grid_; }
    QWidget* inspector() const { return inspector_; }

private:
    void follow();
    void followSheet();

    models::AppModel* model_;
    std::shared_ptr<const MotionPreference> motion_;
    QWidget* changeList_;
    QStackedWidget* detail_;
    SheetStartView* start_;
    QWidget* column_;
    SheetHeader* header_;
    SheetTabs* tabs_;
    QWidget* grid_;
    // Takes the grid's height while the grid is left out, so the inspector
    // stays under the tabs.
    QWidget* filler_;
    QWidget* inspector_;
};

} // namespace vellumet::views

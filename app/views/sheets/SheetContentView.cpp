/*
 * Builds the window's widgets once and afterwards only switches between them. A new comparison
 * picks the start page or the comparison column, and a change of the current sheet picks the grid
 * or its filler. The first switch runs the second as well, so both are up to date after either
 * signal.
 */
#include "views/sheets/SheetContentView.h"

#include "models/SheetModel.h"
#include "views/common/Divider.h"
#include "views/common/SplitLayout.h"
#include "views/sheets/CellInspector.h"
#include "views/sheets/SheetChangeListView.h"
#include "views/sheets/SheetGridView.h"
#include "views/sheets/SheetHeader.h"
#include "views/sheets/SheetStartView.h"
#include "views/sheets/SheetTabs.h"

#include <QStackedWidget>
#include <QVBoxLayout>

namespace vellumet::views {

using models::AppModel;
using models::SheetModel;

// The initialisers run in the order the members are declared. `motion` is empty once moved, so the
// later ones must read `motion_`, and `column_` has to exist before the widgets that take it as
// parent.
SheetContentView::SheetContentView(AppModel* model, std::shared_ptr<const MotionPreference> motion,
                                   QWidget* parent)
    : QSplitter(parent), model_(model), motion_(std::move(motion)),
      changeList_(new SheetChangeListView(model, motion_)), detail_(new QStackedWidget),
      start_(new SheetStartView(model)), column_(new QWidget),
      header_(new SheetHeader(model, model->sheets()->comparison(), column_)),
      tabs_(new SheetTabs(model, model->sheets()->comparison(), column_)),
      grid_(new SheetGridView(model, motion_, column_)), filler_(new QWidget(column_)),
      inspector_(new CellInspector(model, column_)) {
    auto* stack = new QVBoxLayout(column_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(header_);
    stack->addWidget(new Divider(column_));
    stack->addWidget(tabs_);
    stack->addWidget(new Divider(column_));
    stack->addWidget(grid_, 1);
    stack->addWidget(new Divider(column_));
    stack->addWidget(inspector_);
    // Grid and filler both have stretch 1, but one of them is hidden and takes no space, so the
    // other gets all the spare height.
    stack->addWidget(filler_, 1);
    detail_->addWidget(start_);
    detail_->addWidget(column_);
    arrangeSidebar(this, changeList_, detail_);

    SheetModel* sheets = model_->sheets();
    connect(sheets, &SheetModel::comparisonChanged, this, &SheetContentView::follow);
    connect(sheets, &SheetModel::currentDiffChanged, this, &SheetContentView::followSheet);
    // The signals report only later changes, so the state at construction is applied here.
    follow();
}

void SheetContentView::follow() {
    const bool compared = bool(model_->sheets()->comparison());
    QWidget* shown = compared ? column_ : static_cast<QWidget*>(start_);
    // A comparison replacing the start page gets the focus the page held
    // (the samples or Compare button), so typing goes to the grid.
    const bool focusMoves = shown != detail_->currentWidget() && holdsFocus(start_);
    // The focus question above has to come before this call, because hiding the start page takes
    // the focus away from it.
    detail_->setCurrentWidget(shown);
    // Settles whether the grid is shown before the focus code below asks. That code uses
    // isVisibleTo, which also works while the window itself is not yet on screen.
    followSheet();
    if (focusMoves)
        (grid_->isVisibleTo(column_) ? grid_ : changeList_)->setFocus(Qt::OtherFocusReason);
}

void SheetContentView::followSheet() {
    const bool hasSheet = model_->sheets()->currentDiff() != nullptr;
    grid_->setVisible(hasSheet);
    filler_->setVisible(!hasSheet);
}

} // namespace vellumet::views

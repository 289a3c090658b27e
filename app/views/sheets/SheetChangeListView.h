#pragma once

// The spreadsheet window's sidebar: the change list on the shared sidebar
// frame. It shows the comparison's total and the count chips ("Formats"
// only while the options compare formats), the search field and the "Show"
// picker, the changes the model lists (SheetModel::visibleChanges) as
// painted rows in one section per compared sheet, in the comparison's order
// of sheets (two sheets of one name keep their own sections), or the
// placeholder that says why there are none, and the model's status line as
// its footer. Section headers are rows that cannot be selected.
//
// Everything shown follows the model; the view writes back only what the
// user does: a chip or the picker sets the filter, typing or the clear
// button sets the search, a click or Up/Down calls SheetModel::select, and
// a focus request is answered and set back to false. Replacing the rows
// never selects anything. A selection made elsewhere is scrolled into view
// with the least movement (gliding unless motion is reduced); when the list
// comes into view with a selection, that row is centred at once.

#include "models/AppModel.h"
#include "views/common/ChangeSidebar.h"

#include <memory>

namespace vellumet::views {

class SheetChangeRowModel;

class SheetChangeListView : public ChangeSidebar {
    Q_OBJECT

public:
    SheetChangeListView(models::AppModel* model, std::shared_ptr<const MotionPreference> motion,
                        QWidget* parent = nullptr);
    ~SheetChangeListView() override;

    // The row that shows a change, -1 when it is not listed.
    int rowOf(int id) const;
    // The list's section headers, top to bottom.
    QStringList sectionTitles() const;

private:
    void followComparison();
    void followOptions();
    void followRows();
    void followSelection();
    void followFocusRequest();

    models::SheetModel* model_;
    SheetChangeRowModel* rows_;
};

} // namespace vellumet::views

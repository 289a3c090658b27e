#pragma once

// The document window's sidebar: the change list on the shared sidebar
// frame. It shows the comparison's total and six count chips, the search
// field and the "Show" picker, the changes the model lists
// (AppModel::filteredChanges) as painted rows, or the placeholder that says
// why there are none, and the model's position line as its footer.
//
// Everything shown follows the model; the view writes back only what the
// user does: a chip or the picker sets the filter, typing or the clear
// button sets the search, a click or Up/Down sets the selected change, and
// a focus request is answered and set back to false. Replacing the rows
// never writes a selection. A selection made elsewhere is scrolled into
// view with the least movement (gliding unless motion is reduced); when the
// list comes into view with a selection, that row is centred at once.

#include "models/AppModel.h"
#include "views/common/ChangeSidebar.h"

#include <memory>

namespace vellumet::views {

class ChangeRowModel;

class ChangeListView : public ChangeSidebar {
    Q_OBJECT

public:
    ChangeListView(models::AppModel* model, std::shared_ptr<const MotionPreference> motion,
                   QWidget* parent = nullptr);
    ~ChangeListView() override;

    // The row that shows a change, -1 when it is not listed.
    int rowOf(int id) const;

private:
    void followComparison();
    void followRows();
    void followSelection();
    void followFocusRequest();

    models::AppModel* model_;
    ChangeRowModel* rows_;
};

} // namespace vellumet::views

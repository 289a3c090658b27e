#pragma once

// What both change lists do around their own rows: the sidebar frame with a
// ChangeRowList inside it, and keeping the model's selection in view. The
// owner (the document or the spreadsheet change list) fills its row model,
// says which row shows the selection and what the list area holds; this
// class shows the list or a placeholder and scrolls:
// - a list that stays in view when its rows are replaced keeps the selected
//   row in view at once, or goes back to the top without one;
// - a list that comes into view, and the first rows of a new comparison,
//   centre the selected row at once;
// - a selection made elsewhere is brought into view with the least
//   movement, gliding unless motion is reduced.
// It writes nothing to any model. Main thread only.

#include "views/common/MotionPreference.h"
#include "views/common/SidebarFrame.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace vellumet::views {

class ChangeRowList;
class RowPainter;

// "1 change", "12 changes": the title above the chips.
QString changeCountTitle(int total);

class ChangeSidebar : public QWidget {
    Q_OBJECT

public:
    SidebarFrame* frame() const { return frame_; }
    ChangeRowList* list() const { return list_; }

protected:
    // The list draws its rows with `painter`; the owner gives it its model.
    // `noDifferences` stands in the list's place when the comparison found
    // no change at all.
    ChangeSidebar(const SidebarTexts& texts, const QList<SidebarChip>& chips,
                  EmptyStateTexts noDifferences, std::unique_ptr<RowPainter> painter,
                  std::shared_ptr<const MotionPreference> motion, QWidget* parent);

    // The next rows are a new comparison's: they come into view afresh,
    // centred on the selection, even where the frame stays as it was.
    void startAfresh() { centreNext_ = true; }

    // The rows the owner has just put in its model.
    struct Rows {
        int selectedRow = -1; // the row that shows the selection, -1 for none
        bool comparison = false;
        bool anyChange = false; // the comparison found some change
        bool anyListed = false; // some change passes the filter and the search
        // Stands in the list's place instead of `noDifferences` where the
        // comparison found no change because there was nothing to compare.
        std::optional<EmptyStateTexts> nothingCompared = std::nullopt;
    };
    // After the rows were replaced. Without a comparison nothing more
    // changes; with nothing listed a placeholder stands in the list's place.
    void showRows(const Rows& rows);
    // After the selection moved to `selectedRow` (-1 for none) among the
    // same rows.
    void showSelection(int selectedRow);

private:
    void centreSelection();

    EmptyStateTexts noDifferences_;
    ChangeRowList* list_;
    SidebarFrame* frame_;
    bool centreNext_ = false;
};

} // namespace vellumet::views

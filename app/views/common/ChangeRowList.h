#pragma once

// The list part of both change lists: a VirtualRowView whose rows show as
// selected when the owner's model says so (kRowSelectedRole), never by a
// selection of its own. A click on a row, or Up and Down from the selected
// row, asks the owner to select a row (rowChosen); rows that are not
// pressable (section headers) are passed over and never chosen. Replacing
// the rows chooses nothing, so a new filter never clears the model's
// selection. Runs on the GUI thread.

#include "views/common/VirtualRowView.h"

namespace vellumet::views {

class ChangeRowList : public VirtualRowView {
    Q_OBJECT

public:
    ChangeRowList(std::unique_ptr<RowPainter> painter,
                  std::shared_ptr<const MotionPreference> motion, QWidget* parent = nullptr);

    // The row the owner shows selected, -1 for none; Up and Down start there.
    void setSelectedRow(int row) { selectedRow_ = row; }
    int selectedRow() const { return selectedRow_; }

    // Brings a row into view with the least movement, gliding under full
    // motion.
    void follow(int row);
    // Puts a row's middle at the middle of the view at once.
    void centre(int row);

signals:
    void rowChosen(int row);
    // The list was shown: the first time, or again after a placeholder.
    void cameIntoView();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool pressable(int row) const;
    // The nearest pressable row from `row` in steps of `step`; -1 for none.
    int pressableFrom(int row, int step) const;

    int selectedRow_ = -1;
};

} // namespace vellumet::views

#pragma once

// The spreadsheet window's page before there is a comparison: the shared
// start page over the SheetModel, with the workbook slots and, in its small
// print, the Numbers note (asked afresh each time the small print is built)
// and what is compared. Every action is a call into the model (see
// StartPage).

#include "views/common/DropSlotWidget.h"
#include "views/common/StartPage.h"
#include "workbook/Workbook.h"

namespace vellumet::views {

// The slot of `side` holding `workbook`, or empty without one.
SlotContent workbookSlotContent(models::Side side, const Workbook* workbook);

class SheetStartView : public StartPage {
    Q_OBJECT

public:
    explicit SheetStartView(models::AppModel* model, QWidget* parent = nullptr);

    QLabel* numbersNote() const { return numbers_; }

private:
    void refreshSlot(models::Side side);
    void refreshCompare();
    void refreshNumbersNote();

    QLabel* numbers_;
};

} // namespace vellumet::views

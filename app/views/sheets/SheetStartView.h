#pragma once

// The spreadsheet window's page before there is a comparison: the twin of
// the document start page over the SheetModel, with the workbook slots and
// the Numbers note (asked afresh each time the small print is built) in
// place of the switch to documents. A drop of several files still goes to
// the AppModel, which picks the mode by the first file. Every action is
// queued on the model, so the page may be replaced while it runs.
// Compare is the page's default action: Return presses it while it is
// enabled, and only while focus is on the page.

#include "models/AppModel.h"
#include "views/common/DropSlotWidget.h"
#include "workbook/Workbook.h"

#include <QScrollArea>

class QLabel;
class QPushButton;
class QShortcut;

namespace vellumet::views {

// The slot of `side` holding `workbook`, or empty without one.
SlotContent workbookSlotContent(models::Side side, const Workbook* workbook);

class SheetStartView : public QScrollArea {
    Q_OBJECT

public:
    explicit SheetStartView(models::AppModel* model, QWidget* parent = nullptr);

    DropSlotWidget* slot(models::Side side) const;
    QPushButton* samplesButton() const { return samples_; }
    QPushButton* compareButton() const { return compare_; }
    QLabel* numbersNote() const { return numbers_; }

private:
    void refreshSlot(models::Side side);
    void refreshCompare();
    void refreshNumbersNote();
    void drop(models::Side side, const QList<QUrl>& files);

    models::AppModel* model_;
    DropSlotWidget* original_;
    DropSlotWidget* revised_;
    QPushButton* samples_;
    QPushButton* compare_;
    QLabel* numbers_;
    QShortcut* returnKey_;
    QShortcut* enterKey_;
};

} // namespace vellumet::views

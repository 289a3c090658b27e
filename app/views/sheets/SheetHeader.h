#pragma once

// The strip above a spreadsheet comparison: one WorkbookBadge per compared
// workbook with the swap button between them, one line per note the readers
// left ("Original: …", "Revised: …"), and the two settings that act on the
// shown sheet: how its rows are matched (by contents or by a key column) and
// the number tolerance.
//
// It shows the comparison's own workbooks, so after a swap the badges change
// when the new comparison arrives. It holds no state: the picker and the
// field show the SheetModel's options and every choice is a call into the
// model. Main thread only.

#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "views/common/ComparedFiles.h"
#include "views/common/ToleranceField.h"
#include "workbook/Workbook.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QToolButton;

namespace vellumet::views {

class SymbolView;

// One workbook described: its kind as an icon, the side in capitals, the
// name on one line shortened in the middle, and its kind and size ("Excel
// workbook · 3 sheets · 120 rows").
class WorkbookBadge : public SideBadge {
    Q_OBJECT

public:
    WorkbookBadge(models::Side side, const Workbook& book, QWidget* parent = nullptr);

    QLabel* kindAndSize() const { return info(); }
};

class SheetHeader : public QWidget {
    Q_OBJECT

public:
    SheetHeader(models::AppModel* model, models::SheetComparisonRef comparison,
                QWidget* parent = nullptr);

    // Shows another comparison; none keeps the one shown.
    void setComparison(models::SheetComparisonRef comparison);

    WorkbookBadge* badge(models::Side side) const;
    QToolButton* swapButton() const { return swap_; }
    // Each note line as (symbol, text), in order.
    QList<std::pair<SymbolView*, QLabel*>> noteLines() const { return notes_; }
    // Hidden while the shown sheet is not a matched pair.
    QComboBox* keyPicker() const { return picker_; }
    // Shown while a key column is stored for the shown sheet but the
    // comparison could not use it.
    QLabel* keyNotUsedNote() const { return keyNote_; }
    ToleranceField* toleranceField() const { return tolerance_; }

private:
    void buildWorkbooks();
    QWidget* buildOptions();
    // The picker's entries and choice, and the note, for the shown sheet.
    void refreshKeyPicker();
    void keyChosen(int index);

    models::AppModel* model_;
    models::SheetComparisonRef comparison_;
    // The badges and notes, made again for each comparison.
    QWidget* workbooks_ = nullptr;
    WorkbookBadge* original_ = nullptr;
    WorkbookBadge* revised_ = nullptr;
    QToolButton* swap_ = nullptr;
    QList<std::pair<SymbolView*, QLabel*>> notes_;
    QWidget* pickerGroup_ = nullptr;
    QComboBox* picker_ = nullptr;
    QLabel* keyNote_ = nullptr;
    ToleranceField* tolerance_ = nullptr;
};

} // namespace vellumet::views

#pragma once

// The strip under the cell grid that describes the selected cell of the
// shown sheet: where it lies in both workbooks, which change owns it, and
// its old and new value, formula and format (old struck through in red, new
// underlined in blue). Without a cell it describes a selected row, column or
// sheet change by its title and detail; otherwise it shows a one-line hint.
//
// It only reads the SheetModel and shows again whatever it reads when the
// cell, the shown sheet, the comparison or the selected change changes. A
// cell outside the shown sheet counts as no cell. Main thread only.

#include "models/AppModel.h"
#include "sheet/SheetComparison.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QStackedWidget;

namespace vellumet::views {

class SymbolView;

// An old text and a new one: the old struck through in the deleted colour,
// an arrow spoken "changed to", the new underlined in the inserted colour. A
// missing or empty side reads "(empty)".
class ChangePair : public QWidget {
    Q_OBJECT

public:
    ChangePair(const std::optional<QString>& before, const std::optional<QString>& after,
               const QFont& font, QWidget* parent = nullptr);

    QLabel* oldText() const { return old_; }
    SymbolView* arrow() const { return arrow_; }
    QLabel* newText() const { return new_; }

private:
    QLabel* old_;
    SymbolView* arrow_;
    QLabel* new_;
};

class CellInspector : public QWidget {
    Q_OBJECT

public:
    explicit CellInspector(models::AppModel* model, QWidget* parent = nullptr);

    // One row of the cell view's table: its title and its content, a
    // QLabel or a ChangePair.
    struct Row {
        QLabel* title;
        QWidget* content;
    };

    // The part shown: hint(), cellView() or changeView().
    QWidget* shown() const;
    QLabel* hint() const { return hint_; }
    QWidget* cellView() const { return cellView_; }
    QWidget* changeView() const { return changeView_; }

    QLabel* location() const { return location_; }
    // The symbol is hidden for "No change".
    SymbolView* statusSymbol() const { return statusSymbol_; }
    QLabel* status() const { return status_; }
    const QList<Row>& rows() const { return rows_; }

    SymbolView* changeSymbol() const { return changeSymbol_; }
    QLabel* changeTitle() const { return changeTitle_; }
    QLabel* changeDetail() const { return changeDetail_; }

private:
    void refresh();
    void showCell(const SheetDiff& diff, GridPos pos);
    void showChange(const SheetChange& change);
    void clearRows();
    void addRow(const QString& title, QWidget* content);
    QLabel* contentLabel(const QString& text, const QFont& font);

    models::AppModel* model_;
    QStackedWidget* stack_;
    QLabel* hint_;
    QWidget* cellView_;
    QLabel* location_;
    SymbolView* statusSymbol_;
    QLabel* status_;
    QWidget* table_;
    QGridLayout* tableLayout_;
    QList<Row> rows_;
    QWidget* changeView_;
    SymbolView* changeSymbol_;
    QLabel* changeTitle_;
    QLabel* changeDetail_;
};

} // namespace vellumet::views

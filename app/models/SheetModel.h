#pragma once

// The model of the spreadsheet window: the two workbooks, their comparison,
// the change list's filter and search, the selected change, the sheet and
// cell shown in the grid, the spreadsheet options and the files read.
//
// It keeps no progress or error text of its own: it writes those of the
// status (WindowStatus) it shares with the AppModel that owns it.
// Everything runs on the main thread; the NOTIFY rules are those of
// AppModel, and so is the rule that the model is whole before it tells
// anyone: no signal goes out while an operation is still writing (a
// comparison with its sheet and selection, a change selected with its sheet
// and cell). The list of visible changes is cached per comparison, filter
// and search, and dropped where one of them is written, before any signal.
// Pointers a query hands out stay valid while the comparison they came from
// is held.

#include "models/ChangeSearch.h"
#include "models/Modes.h"
#include "models/Notifications.h"
#include "models/Seams.h"
#include "models/WindowStatus.h"
#include "models/WorkTracking.h"
#include "numbers/NumbersExport.h"
#include "sheet/SheetCompareOptions.h"
#include "sheet/SheetComparison.h"
#include "workbook/Workbook.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace vellumet::models {

using WorkbookRef = std::shared_ptr<const Workbook>;
using SheetComparisonRef = std::shared_ptr<const SheetComparison>;
using SheetURLs = QMap<Side, QUrl>;
using OptionalGridPos = std::optional<GridPos>;

// The key of the user defaults.
inline const QString kSheetOptionsKey = QStringLiteral("sheetOptions");

// A tolerance the options can hold: finite and not below 0. NaN never
// equals itself and neither it nor an infinity has a JSON form.
bool isValidTolerance(double tolerance);

class SheetModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(vellumet::models::WorkbookRef original READ original NOTIFY originalChanged)
    Q_PROPERTY(vellumet::models::WorkbookRef revised READ revised NOTIFY revisedChanged)
    Q_PROPERTY(
        vellumet::models::SheetComparisonRef comparison READ comparison NOTIFY comparisonChanged)
    Q_PROPERTY(vellumet::SheetFilter filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(std::optional<int> selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(std::optional<int> sheet READ sheet WRITE setSheet NOTIFY sheetChanged)
    Q_PROPERTY(vellumet::models::OptionalGridPos cell READ cell WRITE setCell NOTIFY cellChanged)
    Q_PROPERTY(bool focusSearch READ focusSearch WRITE setFocusSearch NOTIFY focusSearchChanged)
    Q_PROPERTY(
        vellumet::SheetCompareOptions options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(vellumet::models::SheetURLs urls READ urls WRITE setURLs NOTIFY urlsChanged)
    Q_PROPERTY(QList<int> visibleChanges READ visibleChanges NOTIFY visibleChangesChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)

public:
    // With `persist`, "sheetOptions" is read here and written on change.
    // Progress and errors go to `status`.
    SheetModel(bool persist, Seams seams, WindowStatus* status, QObject* parent = nullptr);
    ~SheetModel() override;

    WindowStatus* status() const { return status_; }
    bool persist() const { return persist_; }

    const WorkbookRef& original() const { return original_; }
    const WorkbookRef& revised() const { return revised_; }
    const WorkbookRef& workbook(Side side) const;
    // Notify on every write.
    void setOriginal(WorkbookRef workbook);
    void setRevised(WorkbookRef workbook);
    const SheetComparisonRef& comparison() const { return comparison_; }
    // The change list's search index is built here when none comes with the
    // comparison.
    void setComparison(SheetComparisonRef comparison, ChangeIndexRef index = {});

    SheetFilter filter() const { return filter_; }
    void setFilter(SheetFilter filter);
    const QString& search() const { return search_; }
    void setSearch(const QString& search);
    std::optional<int> selected() const { return selected_; }
    void setSelected(std::optional<int> selected);
    // The position in the comparison's sheets of the diff the grid shows:
    // two sheets may share a name, their positions differ.
    std::optional<int> sheet() const { return sheet_; }
    void setSheet(std::optional<int> sheet);
    const std::optional<GridPos>& cell() const { return cell_; }
    void setCell(const std::optional<GridPos>& cell);
    bool focusSearch() const { return focusSearch_; }
    void setFocusSearch(bool focus);

    const SheetCompareOptions& options() const { return options_; }
    // A whole new value. An invalid tolerance is refused: options, the
    // stored value and the comparison stay as they were. An equal value is
    // not announced; a different one is announced, saved, and followed by
    // the reaction to changed options.
    void setOptions(const SheetCompareOptions& options);
    // A change in place of one part (a flag, one key column): announced
    // whenever taken; saved and followed by the reaction only when the
    // options now differ. Refused as setOptions refuses.
    template <class Change> void updateOptions(Change change) {
        SheetCompareOptions changed = options_;
        change(changed);
        changeOptionsInPlace(changed);
    }
    // Writes "sheetOptions" when persisting.
    void saveOptions();

    const SheetURLs& urls() const { return urls_; }
    void setURLs(const SheetURLs& urls);
    void setURL(Side side, const std::optional<QUrl>& url);

    // The diff the grid, header, tabs and inspector show: the one at `sheet`,
    // else the first; none without a comparison or sheets.
    const SheetDiff* currentDiff() const;
    // The ids of the changes the change list shows: of every sheet, passing
    // the filter and the search, in the comparison's order.
    const QList<int>& visibleChanges() const;
    // "2 of 5" while the selected change is listed, else "5 changes".
    QString statusText() const;
    // The selected change; none without a comparison, a selection, or such
    // a change.
    std::optional<SheetChange> selectedChange() const;
    // The key column chosen for a sheet: under its original name, else its
    // own.
    std::optional<QString> keyColumn(const SheetDiff& diff) const;
    // Sets (or with none removes) the key column of the current diff, under
    // the sheet's name in the original workbook.
    void setKeyColumn(const std::optional<QString>& column);
    // Selects a change; the grid moves to the diff that owns it and to its
    // cell (a row change's first cell no other change claims, no cell for a
    // sheet or column change).
    void select(std::optional<int> id);
    // Selects a cell of the current diff; the selected change follows it to
    // the change that owns the cell, and to none for a cell without one, so
    // the list never shows a change the grid is not on. The shown sheet is
    // not touched.
    void selectCell(GridPos pos);

    // Selects the next (+1) or previous (-1) listed change, wrapping around
    // at either end. Without a listed change selected it goes from the cell:
    // forward to the first listed change after it, back to the last before
    // it; without a cell either, forward to the first and back to the last.
    // Nothing on an empty list.
    void step(int delta);
    // The save panel for an export of the revised workbook `revisedName`.
    static FileRequest exportRequest(SheetExportKind kind, const QString& revisedName);
    // Saves the comparison held now as the kind asks, through the save
    // panel; a failure sets the status's error. Nothing without a
    // comparison.
    void export_(SheetExportKind kind);
    // Prints the change report through the print panel. Nothing without a
    // comparison.
    void printReport();

    // The open panel for one side's workbook: a chosen file is read and
    // compared.
    void choose(Side side);
    static FileRequest workbookRequest(Side side);
    // Reads one spreadsheet file into a side, then compares or not, then
    // runs `next` (not when superseded or cancelled). Nothing without the
    // status.
    void load(const QUrl& url, Side side, Then then, std::function<void()> next = {});
    // Stores a read workbook; the comparison and the selection go.
    void setWorkbook(WorkbookRef workbook, Side side);
    // Compares the two workbooks, keeps the shown sheet when a sheet of its
    // name is still there and the selected change when the new comparison
    // has the same change (SameChange.h; the grid then goes to its cell),
    // else selects the first listed change; then runs `next`.
    void compare(std::function<void()> next = {});
    // Exchanges the workbooks and their files, then compares; the selected
    // change stays selected as seen from the other side. Nothing while a
    // file is being read (a read lands on the side it was asked for).
    void swap();
    bool canSwap() const;
    void clear();
    void loadSamples();
    // No running read, comparison or export of this window will be stored.
    void dropRequests();
    // Changes whenever a read of the side is asked for or dropped.
    RequestCounter::Ticket readRequests(Side side) const {
        return reads_[sideIndex(side)].newest();
    }

signals:
    void originalChanged();
    void revisedChanged();
    void comparisonChanged();
    void filterChanged();
    void searchChanged();
    void selectedChanged();
    void sheetChanged();
    void cellChanged();
    void focusSearchChanged();
    void optionsChanged();
    void urlsChanged();
    // Inputs of the queries changed.
    void visibleChangesChanged();
    void statusTextChanged();
    void currentDiffChanged();
    void selectedChangeChanged();

private:
    // One load as asked for, with its ticket in the side's read channel.
    struct LoadRequest {
        QUrl url;
        Side side = Side::original;
        Then then = Then::stop;
        std::function<void()> next;
        RequestCounter::Ticket ticket = 0;
    };
    RequestCounter& reads(Side side);
    void exportNumbers(const LoadRequest& request);
    // Reads `path` for the request; `exported` is held until the read ends.
    void readFile(const LoadRequest& request, const QString& path,
                  const std::optional<QString>& displayName,
                  std::shared_ptr<NumbersExport::ExportedWorkbook> exported);
    void listInputChanged();
    void changeOptionsInPlace(const SheetCompareOptions& changed);
    void optionsDidChange(const SheetCompareOptions& previous);
    // The position of the diff whose changes include `id`.
    std::optional<int> owningSheet(int id) const;
    std::optional<GridPos> changeCell(const SheetChange& change) const;
    // The id of the first change, in the comparison's order, that stands
    // after the cell of the current diff; none without a cell.
    std::optional<int> firstChangeAfterCell() const;
    void storeComparison(SheetComparisonRef comparison, ChangeIndexRef index);
    // Where the grid goes in a new comparison: the sheet shown before when
    // its name is there, else the first changed sheet, else the first.
    std::optional<int> chooseSheet(const std::optional<QString>& shownName) const;
    void rememberSheetName();

    Seams seams_;
    bool persist_;
    Notifications<SheetModel> notifications_;
    QPointer<WindowStatus> status_;

    WorkbookRef original_;
    WorkbookRef revised_;
    SheetComparisonRef comparison_;
    SheetFilter filter_ = SheetFilter::all;
    QString search_;
    std::optional<int> selected_;
    std::optional<int> sheet_;
    std::optional<GridPos> cell_;
    bool focusSearch_ = false;
    SheetCompareOptions options_;
    SheetURLs urls_;
    mutable ChangeQuery query_;                 // of the comparison held
    mutable std::optional<QList<int>> visible_; // dropped when an input is written
    // The name of the sheet shown, kept while no comparison is held.
    std::optional<QString> sheetName_;

    std::array<RequestCounter, 2> reads_; // by side
    // By side: a read asked for has not ended yet.
    std::array<bool, 2> reading_{};
    // The sides were exchanged since the comparison held was made.
    bool sidesExchanged_ = false;
    RequestCounter comparisons_;
    RequestCounter exports_;
};

} // namespace vellumet::models

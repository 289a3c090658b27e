/*
 * Holds the state behind the spreadsheet window and keeps its parts in step: options, comparison,
 * list filter and search, selection, sheet and cell. Setters write their fields before raising
 * signals, and those that change several things hold the notifications until all are written.
 * Queries derive what the window shows from the stored comparison, with the visible list cached
 * until one of its inputs changes. A selected change leads to its sheet and cell, a selected cell
 * leads back to its change, and changed options start a new comparison.
 */
#include "models/SheetModel.h"

#include "base/Errors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace vellumet::models {

namespace {

// The stored options, or the defaults as a whole when the bytes are not a
// complete coded form with a valid tolerance.
SheetCompareOptions sheetOptionsFromJSON(const QByteArray& json) {
    // Bytes that do not parse give a null document, so this one test covers damaged and empty data
    // as well as JSON that is an array.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return {};
    try {
        const SheetCompareOptions options = decodeSheetCompareOptions(document.object());
        // A form can decode and still hold a tolerance the model refuses: with -1 stored, the key
        // columns beside it are dropped too.
        return isValidTolerance(options.tolerance) ? options : SheetCompareOptions{};
    } catch (const DecodingError&) {
        return {};
    }
}

QByteArray encodedJSON(const SheetCompareOptions& options) {
    return QJsonDocument(encode(options).toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

bool isValidTolerance(double tolerance) {
    return std::isfinite(tolerance) && tolerance >= 0;
}

SheetModel::SheetModel(bool persist, Seams seams, WindowStatus* status, QObject* parent)
    : QObject(parent), seams_(std::move(seams)), persist_(persist), notifications_(this),
      status_(status) {
    // Written straight to the field: nothing can be connected during construction, and going
    // through setOptions would save the value just read and start a comparison.
    if (persist_ && seams_.defaults)
        if (const auto data = seams_.defaults->data(kSheetOptionsKey))
            options_ = sheetOptionsFromJSON(*data);
}

SheetModel::~SheetModel() = default;

const WorkbookRef& SheetModel::workbook(Side side) const {
    return side == Side::revised ? revised_ : original_;
}

void SheetModel::setOriginal(WorkbookRef workbook) {
    original_ = std::move(workbook);
    notifications_.raise(&SheetModel::originalChanged);
}

void SheetModel::setRevised(WorkbookRef workbook) {
    revised_ = std::move(workbook);
    notifications_.raise(&SheetModel::revisedChanged);
}

void SheetModel::setComparison(SheetComparisonRef comparison, ChangeIndexRef index) {
    const auto hold = notifications_.hold();
    // Whatever is stored now was made from the sides as they stand.
    sidesExchanged_ = false;
    // The index has to be built before the comparison is moved into its member on the next
    // statement, which leaves the parameter null.
    if (comparison && !index)
        index = std::make_shared<const ChangeIndex>(ChangeIndex::of(*comparison));
    comparison_ = std::move(comparison);
    query_ = ChangeQuery(comparison_ ? std::move(index) : nullptr);
    // Does nothing when the comparison was just cleared, so the name of the sheet last shown
    // survives until another comparison arrives.
    rememberSheetName();
    notifications_.raise(&SheetModel::comparisonChanged);
    listInputChanged();
    notifications_.raise(&SheetModel::currentDiffChanged);
    notifications_.raise(&SheetModel::selectedChangeChanged);
}

void SheetModel::setFilter(SheetFilter filter) {
    if (!assignIfDifferent(filter_, filter))
        return;
    const auto hold = notifications_.hold();
    notifications_.raise(&SheetModel::filterChanged);
    listInputChanged();
}

void SheetModel::setSearch(const QString& search) {
    if (!assignIfDifferent(search_, search))
        return;
    const auto hold = notifications_.hold();
    notifications_.raise(&SheetModel::searchChanged);
    listInputChanged();
}

void SheetModel::listInputChanged() {
    // Dropped here, where its inputs are written, so no listener can find
    // the list of an earlier comparison, filter or search.
    visible_.reset();
    notifications_.raise(&SheetModel::visibleChangesChanged);
    notifications_.raise(&SheetModel::statusTextChanged);
}

// Moves the selection alone; select() is the call that also brings the grid to the change.
void SheetModel::setSelected(std::optional<int> selected) {
    if (!assignIfDifferent(selected_, selected))
        return;
    notifications_.raise(&SheetModel::selectedChanged);
    notifications_.raise(&SheetModel::selectedChangeChanged);
    notifications_.raise(&SheetModel::statusTextChanged);
}

void SheetModel::setSheet(std::optional<int> sheet) {
    if (!assignIfDifferent(sheet_, sheet))
        return;
    // Remembered before the signals, so a listener that starts a comparison finds the name of the
    // new sheet.
    rememberSheetName();
    notifications_.raise(&SheetModel::sheetChanged);
    notifications_.raise(&SheetModel::currentDiffChanged);
}

void SheetModel::setCell(const std::optional<GridPos>& cell) {
    if (assignIfDifferent(cell_, cell))
        notifications_.raise(&SheetModel::cellChanged);
}

void SheetModel::setFocusSearch(bool focus) {
    if (assignIfDifferent(focusSearch_, focus))
        notifications_.raise(&SheetModel::focusSearchChanged);
}

void SheetModel::setOptions(const SheetCompareOptions& options) {
    if (!isValidTolerance(options.tolerance) || options == options_)
        return;
    // The new value must be in options_ before saveOptions(), which writes that member and takes
    // no argument.
    const SheetCompareOptions previous = std::exchange(options_, options);
    saveOptions();
    notifications_.raise(&SheetModel::optionsChanged);
    optionsDidChange(previous);
}

void SheetModel::changeOptionsInPlace(const SheetCompareOptions& changed) {
    if (!isValidTolerance(changed.tolerance))
        return;
    const SheetCompareOptions previous = std::exchange(options_, changed);
    if (options_ == previous) {
        notifications_.raise(&SheetModel::optionsChanged);
        return;
    }
    saveOptions();
    notifications_.raise(&SheetModel::optionsChanged);
    optionsDidChange(previous);
}

void SheetModel::saveOptions() {
    if (persist_ && seams_.defaults)
        seams_.defaults->setData(kSheetOptionsKey, encodedJSON(options_));
}

// Whichever option differs, the whole comparison is made again; the earlier value plays no part.
void SheetModel::optionsDidChange(const SheetCompareOptions&) {
    compare();
}

void SheetModel::setURLs(const SheetURLs& urls) {
    if (assignIfDifferent(urls_, urls))
        notifications_.raise(&SheetModel::urlsChanged);
}

void SheetModel::setURL(Side side, const std::optional<QUrl>& url) {
    if (url)
        urls_.insert(side, *url);
    else
        urls_.remove(side);
    // Raised even when the side's file is the same as before, unlike in setURLs.
    notifications_.raise(&SheetModel::urlsChanged);
}

const SheetDiff* SheetModel::currentDiff() const {
    if (!comparison_ || comparison_->sheets().isEmpty())
        return nullptr;
    const QList<SheetDiff>& sheets = comparison_->sheets();
    if (sheet_ && *sheet_ >= 0 && *sheet_ < sheets.size())
        return &sheets[*sheet_];
    // A position outside the list falls back to the first sheet: with three sheets, position 4
    // shows sheet 0.
    return &sheets.front();
}

const QList<int>& SheetModel::visibleChanges() const {
    if (!visible_) {
        // Filled before the search, so that an empty result, or having no comparison, also counts
        // as computed and is not worked out again on each call.
        visible_.emplace();
        // Searches that the index cannot answer go through the comparison itself; the rest use the
        // index, with the filter given as a bit.
        if (comparison_ && needsLibrarySearch(search_)) {
            for (const SheetChange& c : comparison_->changes(filter_, search_))
                visible_->append(c.id);
        } else if (comparison_) {
            *visible_ = query_.ids(ChangeIndex::bit(filter_), search_);
        }
    }
    return *visible_;
}

QString SheetModel::statusText() const {
    const QList<int>& listed = visibleChanges();
    const qsizetype n = listed.size();
    if (selected_) {
        // Listed in the comparison's order, so the ids ascend.
        const auto at = std::lower_bound(listed.begin(), listed.end(), *selected_);
        // lower_bound also stops at the next larger id, hence the equality test. With 3, 7 and 9
        // listed, selecting 7 gives "2 of 3", while selecting 5 stops at 7 and falls through to "3
        // changes".
        if (at != listed.end() && *at == *selected_)
            return QStringLiteral("%1 of %2").arg(at - listed.begin() + 1).arg(n);
    }
    return n == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(n);
}

std::optional<SheetChange> SheetModel::selectedChange() const {
    if (!comparison_)
        return std::nullopt;
    return comparison_->change(selected_);
}

// For a sheet renamed from "Budget" to "Plan", a key stored under "Budget" wins over one under
// "Plan", matching the name setKeyColumn() writes to.
std::optional<QString> SheetModel::keyColumn(const SheetDiff& diff) const {
    const QMap<QString, QString>& keys = options_.keyColumns;
    if (diff.renamedFrom && keys.contains(*diff.renamedFrom))
        return keys.value(*diff.renamedFrom);
    if (keys.contains(diff.name))
        return keys.value(diff.name);
    return std::nullopt;
}

void SheetModel::setKeyColumn(const std::optional<QString>& column) {
    const SheetDiff* diff = currentDiff();
    if (!diff)
        return;
    // Copied out of the diff, because updating the options can lead to a new comparison and the
    // diff belongs to the present one.
    const QString key = diff->renamedFrom.value_or(diff->name);
    updateOptions([&](SheetCompareOptions& o) {
        if (column)
            o.keyColumns.insert(key, *column);
        else
            o.keyColumns.remove(key);
    });
}

void SheetModel::select(std::optional<int> id) {
    const auto hold = notifications_.hold();
    setSelected(id);
    if (!id || !comparison_)
        return;
    const std::optional<SheetChange> change = comparison_->change(id);
    if (!change)
        return;
    // The sheet goes first: changeCell() looks for a free cell in the current diff, which must
    // already be the one that owns the change.
    if (const auto owner = owningSheet(*id))
        setSheet(owner);
    // A sheet or column change has no cell, so this clears the one shown before.
    setCell(changeCell(*change));
}

std::optional<GridPos> SheetModel::changeCell(const SheetChange& change) const {
    if (!change.row)
        return std::nullopt;
    if (change.column)
        return GridPos{.row = *change.row, .column = *change.column};
    // A row change stands on the row's first cell that no change of its own
    // claims: a moved row's edited cells are their own changes, and the
    // inspector would show one of them while the list shows the move.
    const SheetDiff* diff = currentDiff();
    if (!diff)
        return std::nullopt;
    // If a moved row is change 12 and its column 0 was edited as change 13, column 0 is passed
    // over and column 1 is taken when it belongs to 12 or to no change. When other changes claim
    // all the columns, there is no cell.
    for (int column = 0; column < diff->columns.size(); ++column) {
        const GridPos pos{.row = *change.row, .column = column};
        const std::optional<int> owner = diff->cellChange(pos);
        if (!owner || *owner == change.id)
            return pos;
    }
    return std::nullopt;
}

void SheetModel::selectCell(GridPos pos) {
    const auto hold = notifications_.hold();
    setCell(pos);
    const SheetDiff* diff = currentDiff();
    if (!diff)
        return;
    // A cell without a change yields none, which clears the selection.
    setSelected(diff->cellChange(pos));
}

std::optional<int> SheetModel::firstChangeAfterCell() const {
    const SheetDiff* diff = currentDiff();
    if (!cell_ || !diff || !comparison_)
        return std::nullopt;
    // A diff lists its column changes first, then row by row each row's own
    // change before its cells, left to right: a change without a row stands
    // before every cell, a row's change before the row's cells.
    const auto position = [](const SheetChange& c) {
        // The -1 sorts ahead of real rows and columns: a column change becomes (-1, -1), the
        // change of row 4 (4, -1), and a cell in that row (4, 2).
        return std::pair(c.row.value_or(-1), c.row ? c.column.value_or(-1) : -1);
    };
    const std::pair cell(cell_->row, cell_->column);
    const QList<SheetChange>& changes = comparison_->changes();
    // The binary search relies on the order described above and on ids being indexes into
    // changes(). From cell (4, 2), a change at (4, 2) itself is skipped and one at (4, 3) or (5,
    // -1) is found.
    const auto after = std::partition_point(diff->changeIDs.begin(), diff->changeIDs.end(),
                                            [&](int id) { return position(changes[id]) <= cell; });
    // Ids run on from one diff to the next, so the last id plus one is where the next diff begins.
    // After the comparison's very last change, say 9, the result is 10, which belongs to no
    // change.
    if (after != diff->changeIDs.end())
        return *after;
    // Past the diff's last change: the next diff's first change.
    return diff->changeIDs.isEmpty() ? std::optional<int>()
                                     : std::optional<int>(diff->changeIDs.last() + 1);
}

void SheetModel::rememberSheetName() {
    if (!comparison_)
        return;
    const SheetDiff* shown = currentDiff();
    // Without a chosen position the name is dropped, even though currentDiff() then falls back to
    // the first sheet.
    sheetName_ = shown && sheet_ ? std::optional(shown->name) : std::nullopt;
}

// Needs a comparison, which select() checks beforehand. With ids 0 to 4 in the first sheet, none
// in the second and 5 to 8 in the third, id 6 gives position 2; the empty list is skipped because
// it has no front or back to read.
std::optional<int> SheetModel::owningSheet(int id) const {
    const QList<SheetDiff>& sheets = comparison_->sheets();
    for (int i = 0; i < sheets.size(); ++i) {
        const QList<int>& ids = sheets[i].changeIDs; // ascending and contiguous
        if (!ids.isEmpty() && ids.front() <= id && id <= ids.back())
            return i;
    }
    return std::nullopt;
}

} // namespace vellumet::models

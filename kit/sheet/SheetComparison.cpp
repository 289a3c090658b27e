/*
 * Answers questions about a finished comparison: how a change reads, which changes pass a filter
 * or search, how many there are, and how a position of the aligned grid is marked. Two tables
 * indexed by enum value supply the names of change kinds and filters. A SheetDiff turns an aligned
 * position into each grid's own row and column numbers, then takes the mark from a one-sided row,
 * a one-sided column or the stored cell marks, in that order. A change's id is its index in the
 * change list, which links marks and sheets to changes without a search.
 */
#include "sheet/SheetComparison.h"

#include "sheet/SheetComparer.h"
#include "text/Text.h"

#include <QHashFunctions>
#include <algorithm>

namespace vellumet {

namespace {

// `raw` is the text that parseSheetChangeKind() reads back, so altering it breaks stored names;
// `label` is free to change.
struct KindInfo {
    SheetChangeKind kind;
    const char* raw;
    const char* label;
    CellMark mark;
    bool isCell;
};

// Each row must stand at the index equal to its enum value, because info() looks kinds up by
// position. allSheetChangeKinds() hands them out in this order too.
constexpr KindInfo kKinds[] = {
    {SheetChangeKind::valueChanged, "valueChanged", "Value changed", CellMark::changed, true},
    {SheetChangeKind::formulaChanged, "formulaChanged", "Formula changed", CellMark::formulaOnly,
     true},
    {SheetChangeKind::cellAdded, "cellAdded", "Cell filled in", CellMark::added, true},
    {SheetChangeKind::cellRemoved, "cellRemoved", "Cell cleared", CellMark::removed, true},
    {SheetChangeKind::formatChanged, "formatChanged", "Format changed", CellMark::format, true},
    {SheetChangeKind::rowInserted, "rowInserted", "Row inserted", CellMark::added, false},
    {SheetChangeKind::rowDeleted, "rowDeleted", "Row deleted", CellMark::removed, false},
    {SheetChangeKind::rowMoved, "rowMoved", "Row moved", CellMark::same, false},
    {SheetChangeKind::columnInserted, "columnInserted", "Column inserted", CellMark::added, false},
    {SheetChangeKind::columnDeleted, "columnDeleted", "Column deleted", CellMark::removed, false},
    {SheetChangeKind::sheetAdded, "sheetAdded", "Sheet added", CellMark::added, false},
    {SheetChangeKind::sheetRemoved, "sheetRemoved", "Sheet removed", CellMark::removed, false},
};

// There is no bounds check, so k must be a kind that has a row in kKinds.
const KindInfo& info(SheetChangeKind k) {
    return kKinds[int(k)];
}

} // namespace

QString rawValue(CellMark m) {
    switch (m) {
    case CellMark::same:
        return QStringLiteral("same");
    case CellMark::added:
        return QStringLiteral("added");
    case CellMark::removed:
        return QStringLiteral("removed");
    case CellMark::changed:
        return QStringLiteral("changed");
    case CellMark::formulaOnly:
        return QStringLiteral("formulaOnly");
    case CellMark::format:
        return QStringLiteral("format");
    }
    // Reached only by a value that none of the cases names.
    return QString();
}

QString rawValue(SheetChangeKind k) {
    return QLatin1String(info(k).raw);
}

// The match is exact, letter case included: "rowMoved" is found, "RowMoved" gives none.
std::optional<SheetChangeKind> parseSheetChangeKind(const QString& raw) {
    for (const KindInfo& i : kKinds)
        if (raw == QLatin1String(i.raw))
            return i.kind;
    return std::nullopt;
}

QString label(SheetChangeKind k) {
    return QLatin1String(info(k).label);
}

CellMark mark(SheetChangeKind k) {
    return info(k).mark;
}

bool isCell(SheetChangeKind k) {
    return info(k).isCell;
}

// The list is built from the table on the first call and returned by reference from then on.
const QList<SheetChangeKind>& allSheetChangeKinds() {
    static const QList<SheetChangeKind> all = [] {
        QList<SheetChangeKind> kinds;
        for (const KindInfo& i : kKinds)
            kinds.append(i.kind);
        return kinds;
    }();
    return all;
}

size_t qHash(SheetChangeKind k, size_t seed) {
    // The leading :: is needed: the qHash overloads of this namespace hide Qt's version for int
    // from a plain call.
    return ::qHash(int(k), seed);
}

size_t qHash(const GridPos& p, size_t seed) {
    return qHashMulti(seed, p.row, p.column);
}

namespace {

// Hashing the presence flag beside the value tells an empty optional apart from one that holds 0.
size_t hashOptional(const std::optional<int>& v, size_t seed) {
    return qHashMulti(seed, v.has_value(), v.value_or(0));
}

// Likewise, the flag tells a missing text apart from an empty one.
size_t hashOptional(const std::optional<QString>& v, size_t seed) {
    return qHashMulti(seed, v.has_value(), v ? *v : QString());
}

} // namespace

// Runs from the inside out: moved, old, new_, change, each result seeding the next. A row with
// just old = 3 therefore feeds a different sequence than one with just new_ = 3.
size_t qHash(const AlignedRow& r, size_t seed) {
    return hashOptional(r.change,
                        hashOptional(r.new_, hashOptional(r.old, qHashMulti(seed, r.moved))));
}

size_t qHash(const AlignedColumn& c, size_t seed) {
    return hashOptional(c.change, hashOptional(c.new_, hashOptional(c.old, seed)));
}

size_t qHash(const SheetChange& c, size_t seed) {
    size_t h = qHashMulti(seed, c.id, c.sheet, c.kind, c.formulaAlsoChanged);
    // Pointers let the loop chain the texts without copying them. Each hash seeds the next, so
    // swapping an old text with its new one changes the sequence.
    for (const std::optional<QString>* text :
         {&c.oldAddress, &c.newAddress, &c.oldValue, &c.newValue, &c.oldFormula, &c.newFormula,
          &c.oldStyle, &c.newStyle, &c.detail})
        h = hashOptional(*text, h);
    return hashOptional(c.column, hashOptional(c.row, h));
}

// Both addresses are shown only where they differ: old "B4" and new "B5" give "B4 → B5". Otherwise
// the new address is used, then the old one, and a change with neither gives an empty text. The
// search in SheetComparison::changes() runs over this same text.
QString SheetChange::address() const {
    if (oldAddress && newAddress && *oldAddress != *newAddress)
        return *oldAddress + QStringLiteral(" \u2192 ") + *newAddress;
    return newAddress.value_or(oldAddress.value_or(QString()));
}

QString SheetChange::summary() const {
    // Missing and empty values read alike, so a cell filled with 5 shows "(empty) → 5".
    const auto shown = [](const std::optional<QString>& v) {
        return v && !v->isEmpty() ? *v : QStringLiteral("(empty)");
    };
    switch (kind) {
    case SheetChangeKind::formulaChanged:
        // The equals signs are added here: stored texts "A1+1" and "A1+2" read "=A1+1 → =A1+2".
        return QStringLiteral("=") + oldFormula.value_or(QString()) + QStringLiteral(" \u2192 =") +
               newFormula.value_or(QString());
    case SheetChangeKind::valueChanged:
    case SheetChangeKind::cellAdded:
    case SheetChangeKind::cellRemoved:
        return shown(oldValue) + QStringLiteral(" \u2192 ") + shown(newValue) +
               (formulaAlsoChanged ? QStringLiteral(" (formula changed)") : QString());
    case SheetChangeKind::formatChanged:
        // "plain" stands in for a style that is not set.
        return oldStyle.value_or(QStringLiteral("plain")) + QStringLiteral(" \u2192 ") +
               newStyle.value_or(QStringLiteral("plain"));
    // Changes to whole rows, columns and sheets have no pair of values to show, so their text
    // comes from detail.
    default:
        return detail.value_or(QString());
    }
}

// --- Counts and filters ------------------------------------------------------

size_t qHash(const SheetCounts& c, size_t seed) {
    return qHashMulti(seed, c.values, c.formulas, c.added, c.removed, c.formats, c.rowsInserted,
                      c.rowsDeleted, c.rowsMoved, c.columns, c.sheets, c.total);
}

namespace {

struct FilterInfo {
    SheetFilter filter;
    const char* raw;
    const char* label;
};

// Ordered by enum value like kKinds, since rawValue() and label() index it directly.
constexpr FilterInfo kFilters[] = {
    {SheetFilter::all, "all", "All Changes"},
    {SheetFilter::values, "values", "Changed Values"},
    {SheetFilter::formulas, "formulas", "Formula Changes"},
    {SheetFilter::added, "added", "Added (cells, rows, columns)"},
    {SheetFilter::removed, "removed", "Removed (cells, rows, columns)"},
    {SheetFilter::moved, "moved", "Moved Rows"},
    {SheetFilter::formats, "formats", "Format Changes"},
};

// Letter case ignored as on the document side, on canonical texts.
bool containsIgnoringCase(const QString& haystack, const QString& needle) {
    // Only the haystack is made canonical here. The needle must arrive canonical, which lets
    // changes() prepare it once for the whole search.
    return text::canonical(haystack).contains(needle, Qt::CaseInsensitive);
}

} // namespace

QString rawValue(SheetFilter f) {
    return QLatin1String(kFilters[int(f)].raw);
}

std::optional<SheetFilter> parseSheetFilter(const QString& raw) {
    for (const FilterInfo& i : kFilters)
        if (raw == QLatin1String(i.raw))
            return i.filter;
    return std::nullopt;
}

QString label(SheetFilter f) {
    return QLatin1String(kFilters[int(f)].label);
}

// Filters overlap, so one change can pass several of them and the counts per filter can add up to
// more than the number of changes.
bool matches(SheetFilter f, const SheetChange& c) {
    using K = SheetChangeKind;
    switch (f) {
    case SheetFilter::all:
        return true;
    case SheetFilter::values:
        return c.kind == K::valueChanged;
    case SheetFilter::formulas:
        // A valueChanged entry whose formula changed as well passes here and under `values`.
        return c.kind == K::formulaChanged || c.formulaAlsoChanged;
    case SheetFilter::added:
        return c.kind == K::cellAdded || c.kind == K::rowInserted || c.kind == K::columnInserted ||
               c.kind == K::sheetAdded;
    case SheetFilter::removed:
        return c.kind == K::cellRemoved || c.kind == K::rowDeleted || c.kind == K::columnDeleted ||
               c.kind == K::sheetRemoved;
    case SheetFilter::moved:
        return c.kind == K::rowMoved;
    case SheetFilter::formats:
        return c.kind == K::formatChanged;
    }
    return false;
}

const QList<SheetFilter>& allSheetFilters() {
    static const QList<SheetFilter> all = [] {
        QList<SheetFilter> filters;
        for (const FilterInfo& i : kFilters)
            filters.append(i.filter);
        return filters;
    }();
    return all;
}

size_t qHash(SheetFilter f, size_t seed) {
    return ::qHash(int(f), seed);
}

// --- CellMarks ---------------------------------------------------------------

void CellMarks::add(GridPos pos, CellMark mark, int change) {
    // The entries stay sorted by position with one entry per position; the binary search in find()
    // depends on both.
    const Entry entry{.pos = pos, .change = change, .mark = mark};
    // Marks that arrive in ascending order take this short path and are appended without a search.
    // Any other order still works, but an insertion has to shift the entries behind it.
    if (entries_.isEmpty() || entries_.constLast().pos < pos) {
        entries_.append(entry);
        return;
    }
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), pos,
                                     [](const Entry& e, GridPos p) { return e.pos < p; });
    // A second mark for a position replaces the first, its change id included.
    if (at != entries_.end() && at->pos == pos)
        *at = entry;
    else
        entries_.insert(at, entry);
}

// Gives null for a position without a mark. The pointer leads into the entry list, so a later
// add() may invalidate it.
const CellMarks::Entry* CellMarks::find(GridPos pos) const {
    const auto at = std::lower_bound(entries_.cbegin(), entries_.cend(), pos,
                                     [](const Entry& e, GridPos p) { return e.pos < p; });
    return at != entries_.cend() && at->pos == pos ? &*at : nullptr;
}

// --- SheetDiff ---------------------------------------------------------------

QString rawValue(SheetDiff::Status s) {
    switch (s) {
    case SheetDiff::Status::matched:
        return QStringLiteral("matched");
    case SheetDiff::Status::added:
        return QStringLiteral("added");
    case SheetDiff::Status::removed:
        return QStringLiteral("removed");
    }
    return QString();
}

// p counts aligned rows and columns, not those of either sheet. If the aligned row has old 4 and
// new_ 5 and the aligned column has 2 on both sides, the result is the original cell (4, 2) and
// the revised cell (5, 2). A position outside the alignment gives neither.
SheetDiff::Cells SheetDiff::cells(GridPos p) const {
    if (p.row < 0 || p.row >= rows.size() || p.column < 0 || p.column >= columns.size())
        return {};
    const AlignedRow& r = rows[p.row];
    const AlignedColumn& c = columns[p.column];
    Cells result;
    // A side is left unset when its row or column has no number there. If both numbers exist but
    // the grid is absent, the side gets the empty cell instead.
    if (r.old && c.old)
        result.old = old ? old->cell(*r.old, *c.old) : SheetCell::empty();
    if (r.new_ && c.new_)
        result.new_ = new_ ? new_->cell(*r.new_, *c.new_) : SheetCell::empty();
    return result;
}

// The order of the tests decides which change a cell points to: the row's change comes before the
// column's, and stored marks come last. Where an inserted row crosses a deleted column, neither
// sheet has a cell, so the position stays unmarked.
std::optional<SheetDiff::Marked> SheetDiff::marked(GridPos p) const {
    if (p.row < 0 || p.row >= rows.size() || p.column < 0 || p.column >= columns.size())
        return std::nullopt;
    const AlignedRow& r = rows[p.row];
    const AlignedColumn& c = columns[p.column];
    const Cells both = cells(p);
    // An unset side and an empty cell both count as not filled, which leaves the blanks of an
    // inserted or deleted row unmarked.
    const bool oldFilled = both.old && !both.old->isEmpty();
    const bool newFilled = both.new_ && !both.new_->isEmpty();
    // A row on one side only (an inserted or deleted row, or every row of a
    // one-sided sheet) marks its filled cells with the row's change.
    if (r.old && !r.new_)
        return oldFilled ? std::optional<Marked>({CellMark::removed, r.change}) : std::nullopt;
    if (r.new_ && !r.old)
        return newFilled ? std::optional<Marked>({CellMark::added, r.change}) : std::nullopt;
    // One-sided rows have returned by now, so a missing old number means the new one is missing
    // too.
    if (!r.old)
        return std::nullopt;
    // In a row on both sides, a column on one side only marks its filled
    // cells with the column's change; compared cells carry their own marks.
    if (c.old && !c.new_)
        return oldFilled ? std::optional<Marked>({CellMark::removed, c.change}) : std::nullopt;
    if (c.new_ && !c.old)
        return newFilled ? std::optional<Marked>({CellMark::added, c.change}) : std::nullopt;
    // Stored marks are keyed by aligned position, so p is passed on without translation.
    if (const CellMarks::Entry* e = compared.find(p))
        return Marked{e->mark, e->change};
    return std::nullopt;
}

// A position without a mark reads as `same`, including one outside the alignment.
CellMark SheetDiff::mark(GridPos p) const {
    const std::optional<Marked> m = marked(p);
    return m ? m->mark : CellMark::same;
}

// None can mean that the position is unmarked or that its mark has no change id.
std::optional<int> SheetDiff::cellChange(GridPos p) const {
    const std::optional<Marked> m = marked(p);
    return m ? m->change : std::nullopt;
}

// The revised letters take precedence. A column found only in the original keeps its own, so a
// deleted column C reads "C (old)" and cannot be confused with the revised C.
QString SheetDiff::columnTitle(int index) const {
    if (index < 0 || index >= columns.size())
        return QString();
    const AlignedColumn& c = columns[index];
    if (c.new_)
        return SheetGrid::columnName(*c.new_);
    if (c.old)
        return SheetGrid::columnName(*c.old) + QStringLiteral(" (old)");
    return QString();
}

QString SheetDiff::rowTitle(int index) const {
    if (index < 0 || index >= rows.size())
        return QString();
    const AlignedRow& r = rows[index];
    // Stored numbers start at 0 and titles at 1: new_ = 0 gives "1", and a deleted row with old =
    // 4 gives "5 old". Widening before the addition keeps the largest int from overflowing.
    if (r.new_)
        return QString::number(qint64(*r.new_) + 1);
    if (r.old)
        return QString::number(qint64(*r.old) + 1) + QStringLiteral(" old");
    return QString();
}

// keyColumn is an index into the aligned columns, so it has to go through old to reach the
// original grid's column number. A column without an original side has no key name.
std::optional<QString> SheetDiff::keyName() const {
    if (!keyColumn || *keyColumn < 0 || *keyColumn >= columns.size())
        return std::nullopt;
    const AlignedColumn& c = columns[*keyColumn];
    if (!c.old || !old)
        return std::nullopt;
    return SheetComparer::columnName(*old, *c.old, hasHeader);
}

// An added sheet has no original grid, so its choices come from the revised one. Each choice sits
// at the index of its column, and equal headers are kept as separate entries.
QStringList SheetDiff::keyChoices() const {
    // The comparer looks a chosen key up among the original grid's column
    // names, so only those can be offered; a revised-only name would never match.
    const std::optional<SheetGrid>& grid = old ? old : new_;
    QStringList choices;
    if (!grid)
        return choices;
    for (qsizetype j = 0; j < grid->columnCount(); ++j)
        choices.append(SheetComparer::columnName(*grid, j, hasHeader));
    return choices;
}

// --- SheetComparison -----------------------------------------------------------

SheetComparison::SheetComparison(Workbook old, Workbook new_, SheetCompareOptions options,
                                 QList<SheetDiff> sheets, QList<SheetChange> changes,
                                 QDateTime date)
    : original_(std::move(old)), revised_(std::move(new_)), options_(std::move(options)),
      sheets_(std::move(sheets)), changes_(std::move(changes)), date_(std::move(date)) {}

// The id is used directly as the index, so changes_ must keep the order in which ids were given
// out. A missing or out-of-range id gives none.
std::optional<SheetChange> SheetComparison::change(std::optional<int> id) const {
    if (!id || *id < 0 || *id >= changes_.size())
        return std::nullopt;
    return changes_[*id];
}

std::optional<SheetDiff> SheetComparison::diffAt(qsizetype index) const {
    if (index < 0 || index >= sheets_.size())
        return std::nullopt;
    return sheets_[index];
}

SheetCounts SheetComparison::counts() const {
    SheetCounts n;
    for (const SheetChange& c : changes_) {
        switch (c.kind) {
        case SheetChangeKind::valueChanged:
            ++n.values;
            // The flag adds 0 or 1. A single change of value and formula gives values 1, formulas
            // 1 and total 1.
            n.formulas += c.formulaAlsoChanged;
            break;
        case SheetChangeKind::formulaChanged:
            ++n.formulas;
            break;
        case SheetChangeKind::cellAdded:
            ++n.added;
            break;
        case SheetChangeKind::cellRemoved:
            ++n.removed;
            break;
        case SheetChangeKind::formatChanged:
            ++n.formats;
            break;
        case SheetChangeKind::rowInserted:
            ++n.rowsInserted;
            break;
        case SheetChangeKind::rowDeleted:
            ++n.rowsDeleted;
            break;
        case SheetChangeKind::rowMoved:
            ++n.rowsMoved;
            break;
        // Inserted and deleted columns share one counter, unlike rows; sheets are counted the same
        // way below.
        case SheetChangeKind::columnInserted:
        case SheetChangeKind::columnDeleted:
            ++n.columns;
            break;
        case SheetChangeKind::sheetAdded:
        case SheetChangeKind::sheetRemoved:
            ++n.sheets;
            break;
        }
    }
    // Taken from the list, not summed from the counters, which may count one change twice.
    n.total = int(changes_.size());
    return n;
}

QHash<SheetFilter, int> SheetComparison::countsByFilter() const {
    QHash<SheetFilter, int> n;
    // Starting each filter at 0 keeps those without a match in the result.
    for (SheetFilter filter : allSheetFilters())
        n.insert(filter, 0);
    // Each change is tried against each filter because it may pass several: an inserted row adds 1
    // to both `all` and `added`.
    for (const SheetChange& c : changes_)
        for (auto counted = n.begin(); counted != n.end(); ++counted)
            counted.value() += matches(counted.key(), c) ? 1 : 0;
    return n;
}

QList<SheetChange> SheetComparison::changes(SheetFilter filter, const QString& search,
                                            std::optional<qsizetype> sheet) const {
    // A search of nothing but spaces and tabs becomes empty here and then excludes no change.
    const QString q = text::canonical(text::trimmedSpacesAndTabs(search));
    // A diff's changes are one contiguous run of ids.
    qsizetype begin = 0;
    qsizetype end = changes_.size();
    if (sheet) {
        // An unknown sheet or one without changes must return here: the ids are read with first()
        // and last(), which need a non-empty list.
        if (*sheet < 0 || *sheet >= sheets_.size() || sheets_[*sheet].changeIDs.isEmpty())
            return {};
        // Ids 3 to 7 give begin 3 and end 8, a half-open range that spares scanning the other
        // sheets' changes.
        begin = sheets_[*sheet].changeIDs.first();
        end = qsizetype(sheets_[*sheet].changeIDs.last()) + 1;
    }
    // A text that is not set matches no search.
    const auto found = [&q](const std::optional<QString>& text) {
        return text && containsIgnoringCase(*text, q);
    };
    QList<SheetChange> kept;
    // Clamping to the list keeps the index valid whatever ids the diff holds.
    for (qsizetype i = std::max<qsizetype>(begin, 0); i < std::min(end, changes_.size()); ++i) {
        const SheetChange& c = changes_[i];
        if (!matches(filter, c))
            continue;
        // One hit in any of these texts is enough. Styles are not searched, so a format change is
        // found by its address, detail or sheet name.
        if (!q.isEmpty() && !containsIgnoringCase(c.address(), q) && !found(c.oldValue) &&
            !found(c.newValue) && !found(c.oldFormula) && !found(c.newFormula) &&
            !found(c.detail) && !containsIgnoringCase(c.sheet, q))
            continue;
        kept.append(c);
    }
    return kept;
}

// Names are compared exactly, letter case included, and the first sheet with the name is returned.
std::optional<SheetDiff> SheetComparison::diff(const std::optional<QString>& name) const {
    if (!name)
        return std::nullopt;
    for (const SheetDiff& d : sheets_)
        if (d.name == *name)
            return d;
    return std::nullopt;
}

} // namespace vellumet

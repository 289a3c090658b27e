/*
 * Turns comparison rows and redline paragraphs into plain display values, and wraps them in two
 * list models that follow the app's selection and search. The free functions build a row's texts,
 * colours and spoken label from a Comparison or RedlineParagraph; the models call them on demand
 * for the row asked for. The base model keeps a map from change to rows, so that a new selection
 * announces just the rows it touches. That map is built through virtual calls, so each subclass
 * calls indexChanges() once its own rows are set, and again whenever they are replaced.
 */
#include "views/documents/RedlineRows.h"

#include "text/SearchFold.h"
#include "text/Text.h"

namespace vellumet::views {

namespace {

// The ops each side of a changed row shows. For equal "pay ", deleted "10", inserted "20", the
// left cell reads "pay 10" and the right one "pay 20".
constexpr OpSet kOriginalSide{Segment::Op::equal, Segment::Op::deleted};
constexpr OpSet kRevisedSide{Segment::Op::equal, Segment::Op::inserted};

StyledRuns plain(const QString& text, QStringView search) {
    StyledRuns styled;
    styled.append(text, StyledRun{});
    highlightMatches(styled, search);
    return styled;
}

// The block's own text as one segment of `op`.
QList<Segment> own(const Block& block, Segment::Op op) {
    return {Segment{.op = op, .text = block.text}};
}

// A missing or out-of-range index gives null, which callers treat as an unchanged row. The pointer
// refers into the comparison's own list, so it must not outlive it.
const Change* changeOf(const Comparison& comparison, std::optional<int> index) {
    if (!index || *index < 0 || *index >= comparison.changes().size())
        return nullptr;
    return &comparison.changes()[*index];
}

StyledRuns cellText(const Row& row, const Block& block, bool left, const Change* change,
                    QStringView search) {
    // A named const list rather than a temporary: both branches of the conditionals below are then
    // const lvalues, and the change's segments are passed on without being copied.
    const QList<Segment> none;
    switch (row.role) {
    case Row::Role::same:
        return plain(block.text, search);
    case Row::Role::changed:
        return redlineText(change ? change->segments : none, row.role,
                           left ? kOriginalSide : kRevisedSide, search);
    case Row::Role::inserted:
        return redlineText(own(block, Segment::Op::inserted), row.role, kAllOps, search);
    case Row::Role::deleted:
    // The place a text moved from shows the block's full text as deleted. Word-level edits made
    // during the move appear at the other end, under movedTo.
    case Row::Role::movedFrom:
        return redlineText(own(block, Segment::Op::deleted), row.role, kAllOps, search);
    case Row::Role::movedTo:
        return redlineText(change ? change->segments : none, row.role, kRevisedSide, search);
    }
    return plain(block.text, search);
}

// The note names the other end of the move: the left cell of movedFrom points to the new block,
// the right cell of movedTo to the old one. If that block is absent the note keeps its wording
// with an empty location.
std::optional<QString> moveNote(const Row& row, bool left, const Change* change) {
    if (!change)
        return std::nullopt;
    const auto shortOf = [](const std::optional<Block>& b) {
        return b ? b->shortLocation() : QString();
    };
    if (left && row.role == Row::Role::movedFrom)
        return QStringLiteral("Moved to ") + shortOf(change->new_);
    if (!left && row.role == Row::Role::movedTo)
        return QStringLiteral("Moved from ") + shortOf(change->old);
    return std::nullopt;
}

// A side without a block gives no cell at all, which differs from a block with empty text: that
// one still has a location line.
std::optional<RowCell> cell(const Row& row, bool left, const Change* change, QStringView search) {
    const std::optional<Block>& block = left ? row.left : row.right;
    if (!block)
        return std::nullopt;
    return RowCell{.location = block->shortLocation(),
                   .ocr = block->ocr,
                   .note = moveNote(row, left, change),
                   .heading = block->kind.kind == BlockKind::Case::heading,
                   .text = cellText(row, *block, left, change, search)};
}

QString sideBySideLabel(const Row& row, const Change* change) {
    const auto textOf = [](const std::optional<Block>& b) { return b ? b->text : QString(); };
    if (!change)
        return QStringLiteral("Unchanged. ") + (row.right  ? row.right->text
                                                : row.left ? row.left->text
                                                           : QString());
    // The revised side's location wins when a row has both blocks; the original's is used only
    // where there is no right block.
    const QString loc = row.right  ? row.right->location()
                        : row.left ? row.left->location()
                                   : QString();
    switch (row.role) {
    case Row::Role::same:
    case Row::Role::changed:
        return "Changed, " + loc + ". " + spokenSegments(change->segments);
    case Row::Role::inserted:
        return "Inserted, " + loc + ". " + textOf(row.right);
    case Row::Role::deleted:
        return "Deleted, " + loc + ". " + textOf(row.left);
    case Row::Role::movedFrom:
        return "Moved away from " + loc + ". " + textOf(row.left);
    case Row::Role::movedTo:
        return "Moved here from " + (change->old ? change->old->location() : QString()) + ". " +
               spokenSegments(change->segments);
    }
    return {};
}

} // namespace

WindowColor kindColor(Change::Kind kind) {
    switch (kind) {
    case Change::Kind::inserted:
        return WindowColor::inserted;
    case Change::Kind::deleted:
        return WindowColor::deleted;
    case Change::Kind::modified:
        return WindowColor::valueChange; // the desktop's orange
    case Change::Kind::moved:
        return WindowColor::moved;
    }
    return WindowColor::valueChange;
}

// Pairs are start and length, not start and end: a match of three characters at position 4 is {4,
// 3}. A search of nothing but spaces and tabs is trimmed to empty and marks nothing.
QList<std::pair<qsizetype, qsizetype>> searchMatches(const QString& text, QStringView search) {
    QList<std::pair<qsizetype, qsizetype>> ranges;
    const QStringView trimmed = text::trimmedSpacesAndTabs(search);
    if (trimmed.isEmpty())
        return ranges;
    for (const text::TextRange& match : text::foldedMatches(text, trimmed))
        ranges.append({match.begin, match.length()});
    return ranges;
}

// `index` must be a valid row; it is not checked here. Without a usable change the kind colour
// stays empty and the tint 0, so the row gets no leading bar.
SideBySideRow sideBySideRow(const Comparison& comparison, int index, std::optional<int> selected,
                            QStringView search) {
    const Row& row = comparison.rows()[index];
    const Change* change = changeOf(comparison, row.change);
    SideBySideRow out;
    if (change) {
        out.change = *change;
        out.kindColor = kindColor(change->kind);
        // An empty selection never equals an id, so nothing is selected then.
        out.selected = selected == change->id;
        out.tintOpacity = out.selected ? kSelectedTintOpacity : kRowTintOpacity;
    }
    out.left = cell(row, true, change, search);
    out.right = cell(row, false, change, search);
    out.label = sideBySideLabel(row, change);
    return out;
}

// An unchanged paragraph is shown and spoken from its first segment alone; without segments both
// are empty.
InlineParagraph inlineParagraph(const RedlineParagraph& p, std::optional<int> selected,
                                QStringView search) {
    const bool same = p.role == Row::Role::same;
    const QString first = p.segments.isEmpty() ? QString() : p.segments.first().text;
    // Both optionals must hold a value. Compared directly, two empty ones are equal, and unchanged
    // paragraphs would look selected whenever nothing is.
    return InlineParagraph{
        .selected = p.change && selected && *p.change == *selected,
        .caption = p.label,
        .note = p.note,
        .heading = p.isHeading,
        .text = same ? plain(first, search) : redlineText(p.segments, p.role, kAllOps, search),
        .label = same ? first
                      : p.label.value_or(QString()) + ". " + p.note.value_or(QString()) + " " +
                            spokenSegments(p.segments)};
}

// The rows cannot be indexed here: rowCount() and changeOfRow() belong to the subclass, which is
// not constructed yet.
RedlineRowsModel::RedlineRowsModel(models::AppModel* app, bool traits, QObject* parent)
    : QAbstractListModel(parent), app_(app), traits_(traits), shownSelection_(app->selected()) {
    connect(app_, &models::AppModel::selectedChanged, this, &RedlineRowsModel::followSelection);
    connect(app_, &models::AppModel::searchChanged, this, &RedlineRowsModel::followSearch);
}

// Only the spoken text and the two accessibility traits are served. Other roles, kSearchRole among
// them, return an empty value; that one serves as a change notice.
QVariant RedlineRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::AccessibleTextRole:
        return label(index.row());
    case kRowSelectedRole:
        return traits_ && isSelected(index.row());
    case kRowPressableRole:
        return traits_ && changeOfRow(index.row()).has_value();
    default:
        return {};
    }
}

// Goes from change index to the Row.id stored in the change, then to this model's row. The
// subclass does the second step, as ids and positions can differ.
int RedlineRowsModel::rowOfChange(std::optional<int> change) const {
    const Comparison* c = comparison();
    if (!c || !change || *change < 0 || *change >= c->changes().size())
        return -1;
    return rowOfRowId(c->changes()[*change].row);
}

bool RedlineRowsModel::isSelected(int row) const {
    const std::optional<int> change = changeOfRow(row);
    return change && change == app_->selected();
}

// A move has two rows with the same change: at rows 3 and 9 its entry is {3, 9}. The shown
// selection is taken afresh too, so the next change of selection starts from the new rows.
void RedlineRowsModel::indexChanges() {
    rowsOfChange_.clear();
    for (int row = 0, count = rowCount(); row < count; ++row)
        if (const std::optional<int> change = changeOfRow(row))
            rowsOfChange_[*change].append(row);
    shownSelection_ = app_->selected();
}

void RedlineRowsModel::followSelection() {
    // Every row of the old and the new change repaints: both rows of a move.
    QList<int> rows;
    if (shownSelection_)
        rows += rowsOfChange_.value(*shownSelection_);
    // app_->selected() already holds the new value when the signal arrives, so the old one is
    // known only from shownSelection_. Its rows must be collected before this line overwrites it.
    shownSelection_ = app_->selected();
    if (shownSelection_)
        rows += rowsOfChange_.value(*shownSelection_);
    // One signal per row, so the rows between the two ends of a move are not announced.
    for (int row : rows)
        emit dataChanged(index(row), index(row), {kRowSelectedRole});
}

// An empty model is skipped because it has no first or last index to name.
void RedlineRowsModel::followSearch() {
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {kSearchRole});
}

SideBySideRows::SideBySideRows(models::AppModel* app, models::ComparisonRef comparison,
                               QObject* parent)
    : RedlineRowsModel(app, true, parent), comparison_(std::move(comparison)) {
    indexChanges();
}

// A flat list: a valid parent has no children. A null comparison counts as no rows, which also
// keeps indexChanges() from dereferencing it.
int SideBySideRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !comparison_ ? 0 : int(comparison_->rows().size());
}

// Needs a row below rowCount(). A change index outside the comparison reads as no change, so the
// row is neither pressable nor indexed.
std::optional<int> SideBySideRows::changeOfRow(int row) const {
    const std::optional<int> change = comparison_->rows()[row].change;
    if (!change || *change < 0 || *change >= comparison_->changes().size())
        return std::nullopt;
    return change;
}

int SideBySideRows::rowOfRowId(int rowId) const {
    // Row i has id i.
    return rowId >= 0 && rowId < rowCount() ? rowId : -1;
}

SideBySideRow SideBySideRows::row(int row) const {
    return sideBySideRow(*comparison_, row, app()->selected(), {});
}

// Built without a selection, as the label does not depend on it; assistive technology learns of it
// through kRowSelectedRole.
QString SideBySideRows::label(int row) const {
    return sideBySideRow(*comparison_, row, {}, {}).label;
}

InlineParagraphs::InlineParagraphs(models::AppModel* app, QObject* parent)
    : RedlineRowsModel(app, false, parent), paragraphs_(app->redline()) {
    indexChanges();
    connect(app, &models::AppModel::redlineChanged, this, &InlineParagraphs::follow);
}

// The paragraphs and their index are replaced together inside the reset. Views query the model as
// soon as endResetModel() signals, so the index must be current by then.
void InlineParagraphs::follow() {
    beginResetModel();
    paragraphs_ = app()->redline();
    indexChanges();
    endResetModel();
}

int InlineParagraphs::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(paragraphs_.size());
}

std::optional<int> InlineParagraphs::changeOfRow(int row) const {
    return paragraphs_[row].change;
}

int InlineParagraphs::rowOfRowId(int rowId) const {
    // A paragraph's id is its row's, and the redline keeps row order.
    if (rowId >= 0 && rowId < paragraphs_.size() && paragraphs_[rowId].id == rowId)
        return rowId;
    // Reached when ids and positions differ. With ids 0, 1, 3, a request for 3 fails the direct
    // check, as there are only three paragraphs, and this scan returns row 2.
    for (int row = 0; row < paragraphs_.size(); ++row)
        if (paragraphs_[row].id == rowId)
            return row;
    return -1;
}

InlineParagraph InlineParagraphs::paragraph(int row) const {
    return inlineParagraph(paragraphs_[row], app()->selected(), {});
}

QString InlineParagraphs::label(int row) const {
    return inlineParagraph(paragraphs_[row], {}, {}).label;
}

} // namespace vellumet::views

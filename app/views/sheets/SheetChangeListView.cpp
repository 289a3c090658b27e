/*
 * Shows the changes of a spreadsheet comparison as a sidebar list, grouped by sheet. State flows
 * one way: what the user types, filters or presses goes to the SheetModel, and its signals call
 * the follow methods, which update the frame and the rows. SheetChangeRowModel flattens the
 * sections into numbered rows and finds the row of a change id; SheetChangeRowPainter estimates,
 * lays out and paints those rows, with one set of measurements behind all three steps. A new
 * comparison or a new set of visible changes rebuilds the rows, while a new selection just marks
 * two of them as changed.
 */
#include "views/sheets/SheetChangeListView.h"

#include "models/SheetModel.h"
#include "views/common/ChangeRowList.h"
#include "views/common/RowPainting.h"
#include "views/common/SidebarFrame.h"
#include "views/common/TextStyles.h"
#include "views/sheets/SheetChangeRows.h"

#include <QAbstractListModel>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <utility>

namespace vellumet::views {

using models::SheetModel;

// The listed changes in one section per sheet: a header row, then one row
// per change; selected and spoken as the model and the row's content say.
class SheetChangeRowModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Rebuilds all rows. Sections with the ids 5, 6 and 0, 1, 2 give the entries -1, 5, 6, -2, 0,
    // 1, 2, the header rows 0 and 3, and, once sorted, the first ids (0, section 1) and (5,
    // section 0). A section must not be empty, since its first id is read. Without a comparison
    // there are no rows.
    void reset(models::SheetComparisonRef comparison, const QList<int>& visible,
               std::optional<int> selected) {
        beginResetModel();
        comparison_ = std::move(comparison);
        sections_ = comparison_ ? sheetSections(*comparison_, visible) : QList<SheetSection>();
        entries_.clear();
        headerRows_.clear();
        byFirstID_.clear();
        for (int s = 0; s < sections_.size(); ++s) {
            headerRows_.append(int(entries_.size()));
            // Headers count from -1, not 0, because 0 is a valid change id.
            entries_.append(-(s + 1));
            entries_.append(sections_[s].ids);
            byFirstID_.append({sections_[s].ids.front(), s});
        }
        // Sections are listed in their own order, which need not be that of their ids, so the
        // lookup in rowOf() needs this sorted copy.
        std::sort(byFirstID_.begin(), byFirstID_.end());
        selected_ = selected;
        endResetModel();
    }

    // The old row is looked up before selected_ is overwritten, as it has to be repainted too. An
    // id that is not listed has row -1 and is skipped.
    void setSelected(std::optional<int> selected) {
        const int before = rowOf(selected_);
        selected_ = selected;
        for (int row : {before, rowOf(selected_)})
            if (row >= 0)
                emit dataChanged(index(row), index(row), {kRowSelectedRole});
    }

    // The row of a change, or -1 when there is no id or the change is not listed. Two binary
    // searches, first for the section and then within it, rely on ascending ids in a section and
    // on sections whose id ranges do not interleave. With the sections {5, 6} and {0, 1, 2}, id 2
    // lands in the second, whose header is row 3, and so in row 3 + 1 + 2 = 6; id 3 lands there
    // too but is not found.
    int rowOf(std::optional<int> id) const {
        if (!id || byFirstID_.isEmpty())
            return -1;
        // The section whose first id is the last at or before the id.
        auto at = std::upper_bound(byFirstID_.begin(), byFirstID_.end(),
                                   std::pair(*id, std::numeric_limits<int>::max()));
        // The id is smaller than the first id of all sections.
        if (at == byFirstID_.begin())
            return -1;
        const int s = std::prev(at)->second;
        const QList<int>& ids = sections_[s].ids;
        // lower_bound() stops at the first id that is not smaller, so a filtered-out id ends at a
        // neighbour or at the end; the test below rejects both.
        const auto found = std::lower_bound(ids.begin(), ids.end(), *id);
        if (found == ids.end() || *found != *id)
            return -1;
        return headerRows_[s] + 1 + int(found - ids.begin());
    }

    // The sign of an entry tells the two kinds of row apart. The accessors below do not check it:
    // sectionOfHeader() is for header rows, idAt() and changeAt() for the others.
    bool isHeader(int row) const { return entries_[row] < 0; }
    const SheetSection& sectionOfHeader(int row) const { return sections_[-entries_[row] - 1]; }
    int idAt(int row) const { return entries_[row]; }
    // A change's id is its index in changes(). Rows exist only with a comparison, so the pointer
    // is not null here.
    const SheetChange& changeAt(int row) const { return comparison_->changes()[entries_[row]]; }
    QStringList sectionTitles() const {
        QStringList titles;
        for (const SheetSection& s : sections_)
            titles << s.name;
        return titles;
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // Rows have no children, so a valid parent has none to count.
        return parent.isValid() ? 0 : int(entries_.size());
    }

    // Answers what the list and assistive technology ask for; the visible text comes from the
    // painter. Headers are spoken by their sheet name and can be neither selected nor pressed.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= entries_.size())
            return {};
        const int row = index.row();
        switch (role) {
        case Qt::AccessibleTextRole:
            return isHeader(row) ? sectionOfHeader(row).name
                                 : sheetChangeRowContent(changeAt(row)).spokenLabel;
        case kRowSelectedRole:
            return !isHeader(row) && selected_ == entries_[row];
        case kRowPressableRole:
            return !isHeader(row);
        // Raw entry: a header gives its negative number.
        case Qt::UserRole:
            return entries_[row];
        default:
            return {};
        }
    }

private:
    // Kept together with the ids, which have a meaning only in this comparison.
    models::SheetComparisonRef comparison_;
    QList<SheetSection> sections_;
    QList<int> entries_;                   // a change id, or -(section + 1) for a section's header
    QList<int> headerRows_;                // by section
    QList<std::pair<int, int>> byFirstID_; // (first id, section), ascending
    std::optional<int> selected_;
};

namespace {

// The kind's symbol stands in a frame 18 pt wide; the title line and the
// detail are 2 pt apart.
constexpr int kSymbolFrame = 18;
constexpr int kSymbolGap = 8;
constexpr int kLineGap = 2;
constexpr int kTitleGap = 4;
constexpr int kValueSpacing = 4;
constexpr int kSummaryLines = 2;
// A section header: its name with this much room above and below.
constexpr int kHeaderTop = 8;
constexpr int kHeaderBottom = 3;
constexpr int kHeaderInset = 10;

// The fonts of a row and the sizes that follow from them. Estimate, layout and painting all take
// their numbers from here, so a size changed in one place changes in all three.
struct Metrics {
    QFont title;
    QFont address;
    QFont caption;
    QFont value;
    QFont formula;
    QFont header;
    int symbol;
    int titleLine;
    int valueLine;
    int summaryLine;
    int smallSymbol;
    int arrowSymbol;
    int captionCharWidth;
    int headerHeight;

    // All fonts but the formula's derive from the base font. Members are initialised in
    // declaration order, so the fonts are ready when the body measures them.
    explicit Metrics(const QFont& base)
        : title(textFont(TextStyle::callout, base, QFont::DemiBold)),
          address(textFont(TextStyle::caption2, base)), caption(textFont(TextStyle::caption, base)),
          value(textFont(TextStyle::caption, base, QFont::DemiBold)),
          formula(
              textFont(TextStyle::caption, QFontDatabase::systemFont(QFontDatabase::FixedFont))),
          header(textFont(TextStyle::caption, base, QFont::Bold)) {
        symbol = QFontMetrics(textFont(TextStyle::body, base)).height() - 1;
        // Title and address share a line, so the taller font sets its height; the value line
        // likewise has to fit both the value and the formula font.
        titleLine = std::max(QFontMetrics(title).height(), QFontMetrics(address).height());
        valueLine = std::max(QFontMetrics(value).height(), QFontMetrics(formula).height());
        summaryLine = QFontMetrics(caption).lineSpacing();
        smallSymbol = QFontMetrics(caption).height() - 2;
        arrowSymbol = QFontMetrics(address).height() - 2;
        // At least 1, because estimatedHeight() divides by it.
        captionCharWidth = std::max(QFontMetrics(caption).averageCharWidth(), 1);
        headerHeight = kHeaderTop + QFontMetrics(header).height() + kHeaderBottom;
    }

    // The width right of the symbol, never below 1 even in a very narrow list. paint() arrives at
    // the same width from the row's rectangle, so lines wrapped for it fit.
    int columnWidth(int rowWidth) const {
        return std::max(rowWidth - 2 * kRowContentInset - kSymbolFrame - kSymbolGap, 1);
    }
    int height(int detailLines, int lineHeight) const {
        return 2 * kRowVerticalPadding + titleLine + kLineGap + detailLines * lineHeight;
    }
};

// What layOut() works out once and paint() uses again, so that painting does not have to wrap the
// text.
struct SheetRowLayout final : RowLayout {
    std::optional<SheetChangeRowContent> content; // none for a header
    QStringList summary;
};

class SheetChangeRowPainter final : public RowPainter {
public:
    // A cheap guess that avoids wrapping the text. Value lines and headers have fixed heights, so
    // for them the guess matches layOut(), provided isValueLine() agrees with the kind of detail
    // sheetChangeRowContent() chooses.
    int estimatedHeight(const QWidget& view, const QModelIndex& index, int width) const override {
        const Metrics& m = metrics_(view);
        const SheetChangeRowModel& model = rows(index);
        if (model.isHeader(index.row()))
            return m.headerHeight;
        const SheetChange& change = model.changeAt(index.row());
        if (isValueLine(change.kind))
            return m.height(1, m.valueLine);
        const qsizetype length = change.detail ? change.detail->size() : 0;
        // The division rounds up and the result is held between 1 and 2 lines. At 40 characters a
        // line, 30 characters give 1, 95 give 3 and are cut to 2, and a missing detail gives 0 and
        // is raised to 1.
        const int perLine = std::max(m.columnWidth(width) / m.captionCharWidth, 1);
        return m.height(
            int(std::clamp<qsizetype>((length + perLine - 1) / perLine, 1, kSummaryLines)),
            m.summaryLine);
    }

    // The exact counterpart of estimatedHeight(): the summary is really wrapped, and its line
    // count sets the height. A header's content stays unset, which is how paint() recognises it.
    std::unique_ptr<RowLayout> layOut(const QWidget& view, const QModelIndex& index,
                                      int width) const override {
        const Metrics& m = metrics_(view);
        const SheetChangeRowModel& model = rows(index);
        auto layout = std::make_unique<SheetRowLayout>();
        if (model.isHeader(index.row())) {
            layout->height = m.headerHeight;
            return layout;
        }
        layout->content = sheetChangeRowContent(model.changeAt(index.row()));
        if (layout->content->detail == SheetChangeRowContent::Detail::summary) {
            layout->summary = wrappedLines(layout->content->summary, m.caption,
                                           m.columnWidth(width), kSummaryLines);
            layout->height = m.height(int(layout->summary.size()), m.summaryLine);
        } else {
            layout->height = m.height(1, m.valueLine);
        }
        return layout;
    }

    void paint(QPainter& painter, const QWidget& view, const QModelIndex& index,
               const RowLayout& rowLayout, const QRect& rect) const override {
        // Valid because the layouts this painter makes in layOut() are all of this type.
        const auto& layout = static_cast<const SheetRowLayout&>(rowLayout);
        const Metrics& m = metrics_(view);
        const QPalette& palette = view.palette();
        if (!layout.content) {
            painter.setFont(m.header);
            painter.setPen(resolved(WindowColor::secondary, palette));
            painter.drawText(rect.adjusted(kHeaderInset, kHeaderTop, -kHeaderInset, -kHeaderBottom),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             fitted(rows(index).sectionOfHeader(index.row()).name, m.header,
                                    rect.width() - 2 * kHeaderInset));
            return;
        }
        const SheetChangeRowContent& row = *layout.content;
        // Painted first, as anything drawn earlier would be covered by it.
        if (index.data(kRowSelectedRole).toBool())
            paintRowSelection(painter, rect, palette);

        const int left = rect.left() + kRowContentInset;
        // QRect::right() is the last pixel inside, hence the 1 to get the edge.
        const int right = rect.right() + 1 - kRowContentInset;
        int y = rect.top() + kRowVerticalPadding;
        drawSymbol(painter, row.symbolName, QRect(left, y, kSymbolFrame, m.titleLine), m.symbol,
                   resolved(row.color, palette));
        const int column = left + kSymbolFrame + kSymbolGap;
        const int columnWidth = std::max(right - column, 1);
        paintTitleLine(painter, m, palette, row, QRect(column, y, columnWidth, m.titleLine));
        y += m.titleLine + kLineGap;

        if (row.detail == SheetChangeRowContent::Detail::summary) {
            painter.setFont(m.caption);
            painter.setPen(resolved(WindowColor::secondary, palette));
            for (const QString& line : layout.summary) {
                painter.drawText(QRect(column, y, columnWidth, m.summaryLine),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
                y += m.summaryLine;
            }
            // A summary row has no old and new value, so the value line below does not apply.
            return;
        }
        const QFont& font =
            row.detail == SheetChangeRowContent::Detail::formulas ? m.formula : m.value;
        const QFontMetrics metrics(font);
        // What the two texts may share after the arrow and the gap on either side of it. In a
        // column of 200 with an arrow of 10, that is 200 - 10 - 8 = 182.
        const int room = std::max(columnWidth - m.arrowSymbol - 2 * kValueSpacing, 0);
        // The old text takes its own width but at most half the room, and the new one gets the
        // rest. With a room of 182, an old text 150 wide is held to 91 and leaves 91; one 30 wide
        // leaves 152.
        int oldWidth = std::min(metrics.horizontalAdvance(row.old), room / 2);
        const int newWidth = room - oldWidth;
        const QRect line(column, y, columnWidth, m.valueLine);
        // The arrow starts where drawValue() reports the old text to end, not at the end of a
        // fixed column.
        int x = column + drawValue(painter, row.old, font, resolved(WindowColor::deleted, palette),
                                   line, oldWidth, ValueMark::struck);
        x += kValueSpacing;
        drawSymbol(painter, QStringLiteral("arrow.right"), QRect(x, y, m.arrowSymbol, m.valueLine),
                   m.arrowSymbol, resolved(WindowColor::secondary, palette));
        x += m.arrowSymbol + kValueSpacing;
        drawValue(painter, row.new_, font, resolved(WindowColor::inserted, palette),
                  QRect(x, y, newWidth, m.valueLine), newWidth, ValueMark::underlined);
    }

private:
    // A format change belongs to a cell but is described by a summary, so it is left out here.
    static bool isValueLine(SheetChangeKind kind) {
        return isCell(kind) && kind != SheetChangeKind::formatChanged;
    }

    // The cast is unchecked: the painter works with a list whose model is a SheetChangeRowModel
    // itself, not with a proxy in front of one.
    static const SheetChangeRowModel& rows(const QModelIndex& index) {
        return *static_cast<const SheetChangeRowModel*>(index.model());
    }

    // Title, formula mark, then the address at the trailing edge.
    static void paintTitleLine(QPainter& painter, const Metrics& m, const QPalette& palette,
                               const SheetChangeRowContent& row, const QRect& line) {
        // The address is measured first and may take up to half the line; the title gets what
        // remains after the address, the mark and a gap. On a line of 200 with an address of 40
        // and a mark of 12, that is 200 - 40 - 16 - 4 = 140.
        const int addressWidth =
            std::min(QFontMetrics(m.address).horizontalAdvance(row.address), line.width() / 2);
        const int markWidth = row.formulaAlsoChanged ? kTitleGap + m.smallSymbol : 0;
        const int titleRoom = std::max(line.width() - addressWidth - markWidth - kTitleGap, 0);
        painter.setFont(m.title);
        painter.setPen(palette.color(QPalette::WindowText));
        // Receives the rectangle of the text as drawn, so the formula mark follows a short title
        // directly instead of standing at the end of its room.
        QRect used;
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fitted(row.title, m.title, titleRoom, Qt::ElideRight), &used);
        if (row.formulaAlsoChanged)
            drawSymbol(
                painter, QStringLiteral("function"),
                QRect(used.right() + 1 + kTitleGap, line.top(), m.smallSymbol, line.height()),
                m.smallSymbol, resolved(WindowColor::formulaChange, palette));
        painter.setFont(m.address);
        painter.setPen(resolved(WindowColor::secondary, palette));
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         fitted(row.address, m.address, addressWidth, Qt::ElideMiddle));
    }

    PerFont<Metrics> metrics_;
};

// Filter labels follow the order of allSheetFilters(), while the view and the frame exchange a
// filter as its integer value.
SidebarTexts sheetTexts() {
    SidebarTexts texts{
        .noComparison = {.title = QStringLiteral("No comparison yet"),
                         .symbolName = QStringLiteral("tablecells"),
                         .description = QStringLiteral(
                             "Choose the original and revised spreadsheets, or try the sample.")},
        .searchPlaceholder = QStringLiteral("Search cells, values, formulas"),
    };
    for (SheetFilter f : allSheetFilters())
        texts.filterLabels << label(f);
    return texts;
}

// The chips in order; the last, "Formats", shows only while formats are
// compared.
constexpr int kFormatsChip = 5;

// The order matters beyond looks: kFormatsChip is an index into this list, and followComparison()
// matches counts to chips by position.
QList<SidebarChip> sheetChips() {
    const auto chip = [](const char* title, WindowColor color, SheetFilter filter) {
        return SidebarChip{.title = QLatin1String(title), .color = color, .filter = int(filter)};
    };
    return {
        chip("Values", WindowColor::valueChange, SheetFilter::values),
        chip("Formulas", WindowColor::formulaChange, SheetFilter::formulas),
        chip("Added", WindowColor::inserted, SheetFilter::added),
        chip("Removed", WindowColor::deleted, SheetFilter::removed),
        chip("Moved", WindowColor::moved, SheetFilter::moved),
        chip("Formats", WindowColor::formatChange, SheetFilter::formats),
    };
}

// Mentions the current options because a difference they exclude is not listed either.
const EmptyStateTexts kNoDifferences{
    .title = QStringLiteral("No differences"),
    .symbolName = QStringLiteral("checkmark.seal"),
    .description = QStringLiteral(
        "The values and formulas of the two workbooks are the same with the current options.")};

} // namespace

// The row model is a child of the view and is handed to the list before anything fills it. Signals
// are connected first and the present state is read afterwards, by the same methods that follow
// later changes.
SheetChangeListView::SheetChangeListView(models::AppModel* model,
                                         std::shared_ptr<const MotionPreference> motion,
                                         QWidget* parent)
    : ChangeSidebar(sheetTexts(), sheetChips(), kNoDifferences,
                    std::make_unique<SheetChangeRowPainter>(), std::move(motion), parent),
      model_(model->sheets()), rows_(new SheetChangeRowModel(this)) {
    setObjectName("SheetChangeListView");
    list()->setModel(rows_);

    // Choices go to the model alone; the frame and the rows follow from the signals it sends back.
    connect(frame(), &SidebarFrame::filterChosen, model_,
            [this](int filter) { model_->setFilter(SheetFilter(filter)); });
    connect(frame(), &SidebarFrame::searchEdited, model_, &SheetModel::setSearch);
    // Relies on headers not being pressable, as idAt() would give a negative number for one.
    connect(list(), &ChangeRowList::rowChosen, model_,
            [this](int row) { model_->select(rows_->idAt(row)); });

    connect(model_, &SheetModel::comparisonChanged, this, &SheetChangeListView::followComparison);
    connect(model_, &SheetModel::visibleChangesChanged, this, &SheetChangeListView::followRows);
    connect(model_, &SheetModel::filterChanged, this,
            [this] { frame()->setFilter(int(model_->filter())); });
    connect(model_, &SheetModel::searchChanged, this,
            [this] { frame()->setSearchText(model_->search()); });
    connect(model_, &SheetModel::optionsChanged, this, &SheetChangeListView::followOptions);
    connect(model_, &SheetModel::selectedChanged, this, &SheetChangeListView::followSelection);
    connect(model_, &SheetModel::statusTextChanged, this,
            [this] { frame()->setFooter(model_->statusText()); });
    connect(model_, &SheetModel::focusSearchChanged, this,
            &SheetChangeListView::followFocusRequest);

    // Brings the frame up to the model's present state, which no signal will announce. Rows,
    // footer and selection come with followComparison(), which ends in followRows().
    frame()->setFilter(int(model_->filter()));
    frame()->setSearchText(model_->search());
    followOptions();
    followComparison();
}

SheetChangeListView::~SheetChangeListView() = default;

// Gives -1 for a change that the filter or the search leaves out.
int SheetChangeListView::rowOf(int id) const {
    return rows_->rowOf(id);
}

QStringList SheetChangeListView::sectionTitles() const {
    return rows_->sectionTitles();
}

void SheetChangeListView::followComparison() {
    const models::SheetComparisonRef& comparison = model_->comparison();
    frame()->setHasComparison(comparison != nullptr);
    // Counts all changes of the comparison, whatever the filter and the search leave in the list.
    frame()->setTitle(changeCountTitle(comparison ? int(comparison->changes().size()) : 0));
    // Each chip counts what its filter lists: a removed sheet or a deleted
    // column under Removed, never under Added.
    const QHash<SheetFilter, int> listed =
        comparison ? comparison->countsByFilter() : QHash<SheetFilter, int>{};
    // The same list the frame was built from, so index i means the same chip in both. A filter
    // missing from the counts reads 0.
    static const QList<SidebarChip> chips = sheetChips();
    for (int i = 0; i < frame()->chipCount(); ++i)
        frame()->setChipCount(i, listed.value(SheetFilter(chips[i].filter)));
    startAfresh();
    // The rows still belong to the previous comparison at this point, so they are rebuilt here
    // without waiting for visibleChangesChanged.
    followRows();
}

// Hides or shows the chip without touching its count, so the count is right when the chip returns.
void SheetChangeListView::followOptions() {
    frame()->setChipShown(kFormatsChip, model_->options().compareFormats);
}

// The rows are reset before rowOf() is asked, since it searches the index that reset() builds. The
// three flags tell apart no comparison, a comparison without changes, and changes of which none is
// listed. A selected change that is filtered out gives row -1.
void SheetChangeListView::followRows() {
    const models::SheetComparisonRef& comparison = model_->comparison();
    const QList<int>& ids = model_->visibleChanges();
    rows_->reset(comparison, ids, model_->selected());
    frame()->setFooter(model_->statusText());
    showRows({.selectedRow = rows_->rowOf(model_->selected()),
              .comparison = comparison != nullptr,
              .anyChange = comparison && !comparison->changes().isEmpty(),
              .anyListed = !ids.isEmpty()});
}

// Updates the marks of the old and new row first, then passes the new row on. The rows themselves
// stay, so no reset is needed.
void SheetChangeListView::followSelection() {
    rows_->setSelected(model_->selected());
    showSelection(rows_->rowOf(model_->selected()));
}

// The model's flag is a one-time request and is cleared once handled, so that the next request is
// a change again. It is cleared without a comparison too, which drops the request instead of
// keeping it for later. Should clearing it send the signal again, the first test ends that call.
void SheetChangeListView::followFocusRequest() {
    if (!model_->focusSearch())
        return;
    if (model_->comparison())
        frame()->focusSearchField();
    model_->setFocusSearch(false);
}

} // namespace vellumet::views

/*
 * Shows a comparison's changes as a sidebar list and keeps it in step with the application model.
 * The model's signals lead to the follow methods, which copy the comparison, the listed ids and
 * the selection into a flat row model and pass counts, texts and placeholders to the frame. The
 * painter reads rows back from that row model: it estimates a height from the raw change, lays out
 * the exact content, then paints from that layout. One set of font measurements serves all three
 * steps, so heights and drawing agree. User input takes the opposite path: it is written to the
 * application model.
 */
#include "views/documents/ChangeListView.h"

#include "views/common/ChangeRowList.h"
#include "views/common/RowPainting.h"
#include "views/common/SidebarFrame.h"
#include "views/common/TextStyles.h"
#include "views/documents/ChangeRows.h"

#include <QAbstractListModel>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <optional>
#include <utility>

namespace vellumet::views {

using models::AppModel;

// The listed changes, one row each, in the model's order; selected and
// spoken as the model and the row's content say.
class ChangeRowModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces the comparison, ids and selection inside one model reset, because the ids are
    // indexes into that comparison's changes and mean nothing beside another one. The ids must be
    // in ascending order, which rowOf relies on.
    void reset(models::ComparisonRef comparison, QList<int> ids, std::optional<int> selected) {
        beginResetModel();
        comparison_ = std::move(comparison);
        ids_ = std::move(ids);
        selected_ = selected;
        endResetModel();
    }

    void setSelected(std::optional<int> selected) {
        // The old row has to be looked up before the selection is overwritten, or it would never
        // be told to repaint as unselected. An id that is not listed gives -1 and is skipped
        // below.
        const int before = rowOf(selected_);
        selected_ = selected;
        for (int row : {before, rowOf(selected_)})
            if (row >= 0)
                emit dataChanged(index(row), index(row), {kRowSelectedRole});
    }

    int rowOf(std::optional<int> id) const {
        if (!id)
            return -1;
        // Binary search, so the ids must ascend. With ids 2, 5, 9, looking for 5 gives row 1;
        // looking for 6 stops at 9, which differs, and gives -1.
        const auto at = std::lower_bound(ids_.begin(), ids_.end(), *id);
        return at != ids_.end() && *at == *id ? int(at - ids_.begin()) : -1;
    }
    // The row is not checked here; callers pass one that is within the list.
    int idAt(int row) const { return ids_[row]; }
    // Goes from row to id to change: the id is the position in the comparison's full list, not in
    // the filtered one. Needs a comparison, so the ids must be empty whenever there is none.
    const Change& changeAt(int row) const { return comparison_->changes()[ids_[row]]; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A valid parent is a row, and rows of a flat list have no children.
        return parent.isValid() ? 0 : int(ids_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= ids_.size())
            return {};
        switch (role) {
        case Qt::AccessibleTextRole:
            return changeRowContent(changeAt(index.row())).spokenLabel;
        case kRowSelectedRole:
            // Compares an optional with an id, so with nothing selected no row matches.
            return selected_ == ids_[index.row()];
        case kRowPressableRole:
            return true;
        case Qt::UserRole:
            return ids_[index.row()];
        default:
            return {};
        }
    }

private:
    models::ComparisonRef comparison_;
    QList<int> ids_;
    std::optional<int> selected_;
};

namespace {

// The row's parts, as the list lays them out: badge, then a column of the
// title line and the detail, 8 pt apart; lines of the column 2 pt apart.
constexpr int kBadgeGap = 8;
constexpr int kLineGap = 2;
constexpr int kTitleGap = 4;
// Number chips: 4 pt inside at the sides, 1 pt above and below, 3 pt corners.
constexpr int kChipPadding = 4;
constexpr int kChipVertical = 1;
constexpr qreal kChipCornerRadius = 3;
constexpr int kChipSpacing = 4;
// The summary takes at most two lines.
constexpr int kSummaryLines = 2;
// Summaries are cut near this many characters (the longest limit of
// Change::summary), which is all an estimate needs to know.
constexpr int kSummaryLengthGuess = 90;

struct Fonts {
    QFont title;
    QFont location;
    QFont caption;
    QFont value;
    QFont body;
};

// All measurements that depend on the font, derived from one base font. Estimate, layout and
// painting all read them from here; a size changed in only one of those places would leave rows
// too tall or cut off.
struct Metrics {
    Fonts fonts;
    int badge;
    int titleLine;
    int chipLine;
    int smallLine;
    int summaryLine;
    int tableSymbol;
    int arrowSymbol;
    int captionCharWidth;

    explicit Metrics(const QFont& base) {
        fonts = Fonts{.title = textFont(TextStyle::callout, base, QFont::DemiBold),
                      .location = textFont(TextStyle::caption2, base),
                      .caption = textFont(TextStyle::caption, base),
                      .value = textFont(TextStyle::caption, base, QFont::DemiBold),
                      .body = textFont(TextStyle::body, base)};
        badge = QFontMetrics(fonts.body).height();
        // Title and location share one line, so the taller of the two fonts decides its height.
        titleLine =
            std::max(QFontMetrics(fonts.title).height(), QFontMetrics(fonts.location).height());
        chipLine = QFontMetrics(fonts.value).height() + 2 * kChipVertical;
        smallLine = QFontMetrics(fonts.location).height();
        summaryLine = QFontMetrics(fonts.caption).lineSpacing();
        // A fifth taller than the title's letters: the drawing fills three
        // quarters of its box, and at the caption's size its lines and cells
        // blur into a dot.
        tableSymbol = QFontMetrics(fonts.title).height() * 6 / 5;
        arrowSymbol = QFontMetrics(fonts.location).height() - 2;
        // Kept at 1 or more because estimatedHeight divides by it.
        captionCharWidth = std::max(QFontMetrics(fonts.caption).averageCharWidth(), 1);
    }

    // What is left for text after the inset on both sides, the badge and its gap. paint arrives at
    // the same width from the row's rectangle, so lines wrapped to this width fit when drawn. A
    // very narrow row still gets 1, never zero or less.
    int columnWidth(int rowWidth) const {
        return std::max(rowWidth - 2 * kRowContentInset - badge - kBadgeGap, 1);
    }
    // The row's height with `chips` number chips, an extra line or not, and
    // `summaryLines` lines of summary.
    int height(int chips, bool afterChips, int summaryLines) const {
        // Adds up the same steps by which paint moves down, each part bringing the line gap above
        // it. Two chips and an extra line, for example, add 2 * (2 + chipLine) + 2 + smallLine to
        // the padding and title. A new part must be added in both places.
        int h = 2 * kRowVerticalPadding + titleLine;
        h += chips * (kLineGap + chipLine);
        if (afterChips)
            h += kLineGap + smallLine;
        if (summaryLines > 0)
            h += kLineGap + summaryLines * summaryLine;
        return h;
    }
};

// What layOut worked out for a row, kept so that paint neither builds the content nor wraps the
// summary again.
struct ChangeRowLayout final : RowLayout {
    ChangeRowContent content;
    QStringList summary;
};

class ChangeRowPainter final : public RowPainter {
public:
    // Guesses the height from the change itself, without building the row's content or wrapping
    // any text. layOut gives the exact height later, so the guess only needs to be near.
    int estimatedHeight(const QWidget& view, const QModelIndex& index, int width) const override {
        const Metrics& m = metrics_(view);
        const Change& change = rows(index).changeAt(index.row());
        if (change.hasNumbers()) {
            // Changes with numbers are taken to show chips and no summary. The extra line is
            // counted when there are more numbers than chips shown, or other text edits beside
            // them.
            const qsizetype n = change.numberChanges.size();
            return m.height(int(std::min<qsizetype>(n, kShownNumberChips)),
                            n > kShownNumberChips || change.hasTextEdits(), 0);
        }
        const std::optional<Block> block = change.block();
        // A change without a block counts as zero characters; the clamp below still gives it one
        // line.
        const qsizetype length =
            std::min<qsizetype>(block ? block->text.size() : 0, kSummaryLengthGuess);
        const int perLine = std::max(m.columnWidth(width) / m.captionCharWidth, 1);
        // Divides rounding up, then limits the result to one or two lines. At 40 characters a
        // line, 30 characters give (30 + 39) / 40 = 1 line, while 90 give 129 / 40 = 3, cut to 2.
        return m.height(
            0, false,
            int(std::clamp<qsizetype>((length + perLine - 1) / perLine, 1, kSummaryLines)));
    }

    std::unique_ptr<RowLayout> layOut(const QWidget& view, const QModelIndex& index,
                                      int width) const override {
        const Metrics& m = metrics_(view);
        auto layout = std::make_unique<ChangeRowLayout>();
        layout->content = changeRowContent(rows(index).changeAt(index.row()));
        // Without a summary the list of lines stays empty, and neither the height nor the painting
        // reserves a gap for it.
        if (layout->content.summary)
            layout->summary = wrappedLines(*layout->content.summary, m.fonts.caption,
                                           m.columnWidth(width), kSummaryLines);
        layout->height =
            m.height(int(layout->content.chips.size()), layout->content.afterChips.has_value(),
                     int(layout->summary.size()));
        return layout;
    }

    void paint(QPainter& painter, const QWidget& view, const QModelIndex& index,
               const RowLayout& rowLayout, const QRect& rect) const override {
        // The cast is unchecked: the layout must be one that layOut of this class made.
        const auto& layout = static_cast<const ChangeRowLayout&>(rowLayout);
        const ChangeRowContent& row = layout.content;
        const Metrics& m = metrics_(view);
        const QPalette& palette = view.palette();
        if (index.data(kRowSelectedRole).toBool())
            paintRowSelection(painter, rect, palette);

        const int left = rect.left() + kRowContentInset;
        // QRect::right() is the last column inside the rectangle, one less than left plus width.
        // For a row from 0 with width 200 it is 199, so the 1 restores the true edge before the
        // inset is taken off.
        const int right = rect.right() + 1 - kRowContentInset;
        int y = rect.top() + kRowVerticalPadding;
        drawSymbol(painter, row.symbolName, QRect(left, y, m.badge, m.titleLine), m.badge,
                   resolved(row.color, palette));
        const int column = left + m.badge + kBadgeGap;
        const int columnWidth = std::max(right - column, 1);

        paintTitleLine(painter, m, palette, row, QRect(column, y, columnWidth, m.titleLine));
        y += m.titleLine;

        // From here down, y must advance exactly as Metrics::height counts, gap first and then the
        // line.
        for (const NumberChip& chip : row.chips) {
            y += kLineGap;
            paintChip(painter, m, palette, chip, QRect(column, y, columnWidth, m.chipLine));
            y += m.chipLine;
        }
        // One pen for both the extra line and the summary; set after the chips, which draw in
        // colours of their own.
        painter.setPen(resolved(WindowColor::secondary, palette));
        if (row.afterChips) {
            y += kLineGap;
            painter.setFont(m.fonts.location);
            painter.drawText(QRect(column, y, columnWidth, m.smallLine),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             *row.afterChips);
            y += m.smallLine;
        }
        if (!layout.summary.isEmpty()) {
            y += kLineGap;
            painter.setFont(m.fonts.caption);
            for (const QString& line : layout.summary) {
                painter.drawText(QRect(column, y, columnWidth, m.summaryLine),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
                y += m.summaryLine;
            }
        }
    }

private:
    static const ChangeRowModel& rows(const QModelIndex& index) {
        // The cast is unchecked, so the painter works only on indexes that come straight from a
        // ChangeRowModel. A proxy model put between the list and the rows would break it.
        return *static_cast<const ChangeRowModel*>(index.model());
    }

    // Title, table mark, then the short location at the trailing edge.
    static void paintTitleLine(QPainter& painter, const Metrics& m, const QPalette& palette,
                               const ChangeRowContent& row, const QRect& line) {
        const QFontMetrics locationMetrics(m.fonts.location);
        const int locationWidth = locationMetrics.horizontalAdvance(row.shortLocation);
        const int tableWidth = row.tableCell ? kTitleGap + m.tableSymbol : 0;
        // The location and the table mark get their full width first and the title is shortened to
        // what remains. In a line of 200 with a location of 40 and a mark of 18, the title has 200
        // - 40 - 22 - 4 = 134. If nothing remains the room is 0, not negative.
        const int titleRoom = std::max(line.width() - locationWidth - tableWidth - kTitleGap, 0);
        const QString title = fitted(row.title, m.fonts.title, titleRoom, Qt::ElideRight);
        painter.setFont(m.fonts.title);
        painter.setPen(palette.color(QPalette::WindowText));
        QRect used;
        // Takes back the rectangle the title really covered, so the table mark sits right behind
        // the text, however short the title is.
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title, &used);
        if (row.tableCell)
            drawSymbol(
                painter, QStringLiteral("tablecells"),
                QRect(used.right() + 1 + kTitleGap, line.top(), m.tableSymbol, line.height()),
                m.tableSymbol, resolved(WindowColor::formulaChange, palette));
        painter.setFont(m.fonts.location);
        painter.setPen(resolved(WindowColor::secondary, palette));
        // Drawn into the same rectangle as the title but from the right; the two stay apart
        // because the title was fitted to leave this width free.
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         row.shortLocation);
    }

    // Old value struck, an arrow, new value underlined, on an amber fill.
    static void paintChip(QPainter& painter, const Metrics& m, const QPalette& palette,
                          const NumberChip& chip, const QRect& line) {
        const QFontMetrics metrics(m.fonts.value);
        // Everything in the chip but the two values: padding at both ends, spacing on both sides
        // of the arrow, and the arrow, which makes 16 plus the arrow's size.
        const int fixed = 2 * kChipPadding + 2 * kChipSpacing + m.arrowSymbol;
        const int room = std::max(line.width() - fixed, 0);
        int oldWidth = metrics.horizontalAdvance(chip.old);
        int newWidth = metrics.horizontalAdvance(chip.new_);
        if (oldWidth + newWidth > room) {
            // Long values share the room, a short one keeping what it needs.
            const int half = room / 2;
            // With a room of 100, widths 80 and 70 become 50 and 50, 80 and 30 become 70 and 30,
            // and 30 and 80 become 30 and 70. The last branch needs no test of its own: the sum
            // exceeds the room, so at least one value is wider than half.
            if (oldWidth > half && newWidth > half)
                oldWidth = newWidth = half;
            else if (oldWidth > half)
                oldWidth = room - newWidth;
            else
                newWidth = room - oldWidth;
        }
        // The fill is as wide as its contents, not as the column, so short values make a short
        // chip.
        const int width = oldWidth + newWidth + fixed;
        // Keeps antialiasing limited to the rounded fill; the restore puts the painter's earlier
        // hints back before the values are drawn.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(line.left(), line.top(), width, line.height()),
                             kChipCornerRadius, kChipCornerRadius);
        painter.fillPath(shape, resolved(WindowColor::numberHighlight, palette));
        painter.restore();
        int x = line.left() + kChipPadding;
        const QRect inner(x, line.top(), width, line.height());
        // Moves on by the width drawValue reports, so the arrow's place depends on that result and
        // not directly on oldWidth.
        x += drawValue(painter, chip.old, m.fonts.value, resolved(WindowColor::deleted, palette),
                       inner, oldWidth, ValueMark::struck);
        x += kChipSpacing;
        drawSymbol(painter, QStringLiteral("arrow.right"),
                   QRect(x, line.top(), m.arrowSymbol, line.height()), m.arrowSymbol,
                   resolved(WindowColor::secondary, palette));
        x += m.arrowSymbol + kChipSpacing;
        drawValue(painter, chip.new_, m.fonts.value, resolved(WindowColor::inserted, palette),
                  QRect(x, line.top(), newWidth, line.height()), newWidth, ValueMark::underlined);
    }

    PerFont<Metrics> metrics_;
};

SidebarTexts documentTexts() {
    SidebarTexts texts{
        .noComparison = {.title = QStringLiteral("No comparison yet"),
                         .symbolName = QStringLiteral("doc.on.doc"),
                         .description = QStringLiteral(
                             "Choose the original and revised documents, or try the sample.")},
        .searchPlaceholder = QStringLiteral("Search changes"),
    };
    // Labels follow the order of allChangeFilters(). The frame hands a chosen filter back as an
    // int, which the constructor casts to ChangeFilter.
    for (ChangeFilter f : allChangeFilters())
        texts.filterLabels << label(f);
    return texts;
}

// The order here is shared with chipCounts in followComparison, which fills the chips by position.
// Adding or moving a chip means changing that array in the same way, or counts appear under the
// wrong title.
QList<SidebarChip> documentChips() {
    const auto chip = [](const char* title, WindowColor color, ChangeFilter filter) {
        return SidebarChip{.title = QLatin1String(title), .color = color, .filter = int(filter)};
    };
    return {
        chip("Inserted", WindowColor::inserted, ChangeFilter::inserted),
        chip("Deleted", WindowColor::deleted, ChangeFilter::deleted),
        chip("Edited", WindowColor::valueChange, ChangeFilter::modified), // system orange
        chip("Moved", WindowColor::moved, ChangeFilter::moved),
        chip("Numbers", WindowColor::formatChange, ChangeFilter::numbers),     // system yellow
        chip("Table cells", WindowColor::formulaChange, ChangeFilter::tables), // system purple
    };
}

// The placeholder texts given to the sidebar once, at construction. The case of two documents
// without text is worked out per comparison by nothingCompared instead.
const EmptyStateTexts kNoDifferences{
    .title = QStringLiteral("No differences"),
    .symbolName = QStringLiteral("checkmark.seal"),
    .description = QStringLiteral(
        "The text of the two documents is the same with the current ignore options.")};

// Two documents without any text (scans read with recognition off, empty
// files) are not the same text: there was none to compare.
std::optional<EmptyStateTexts> nothingCompared(const Comparison& comparison) {
    // Text on one side is enough for a real comparison, since all of it then counts as inserted or
    // deleted.
    if (!comparison.old().blocks.isEmpty() || !comparison.new_().blocks.isEmpty())
        return std::nullopt;
    QString description = QStringLiteral("Neither document has any text to compare.");
    // The hint about scanned pages is added only when recognition was off for this comparison;
    // with it on, the advice would be of no use.
    if (!comparison.options().useOCR)
        description += QStringLiteral(" Scanned pages are read with Read Scanned Pages with OCR "
                                      "turned on.");
    return EmptyStateTexts{.title = QStringLiteral("No text to compare"),
                           .symbolName = QStringLiteral("doc.text"),
                           .description = description};
}

} // namespace

// Connects both directions, then loads the current state by hand, because the signals only report
// later changes. The row model is a QObject child of the view and is deleted with it.
ChangeListView::ChangeListView(AppModel* model, std::shared_ptr<const MotionPreference> motion,
                               QWidget* parent)
    : ChangeSidebar(documentTexts(), documentChips(), kNoDifferences,
                    std::make_unique<ChangeRowPainter>(), std::move(motion), parent),
      model_(model), rows_(new ChangeRowModel(this)) {
    setObjectName("ChangeListView");
    list()->setModel(rows_);

    connect(frame(), &SidebarFrame::filterChosen, model_,
            [this](int filter) { model_->setFilter(ChangeFilter(filter)); });
    connect(frame(), &SidebarFrame::searchEdited, model_, &AppModel::setSearch);
    // The model selects by change id, so the row is translated first. The list's own highlight is
    // updated when selectedChanged comes back through followSelection.
    connect(list(), &ChangeRowList::rowChosen, model_,
            [this](int row) { model_->setSelected(rows_->idAt(row)); });

    connect(model_, &AppModel::comparisonChanged, this, &ChangeListView::followComparison);
    connect(model_, &AppModel::filteredChangesChanged, this, &ChangeListView::followRows);
    connect(model_, &AppModel::filterChanged, this,
            [this] { frame()->setFilter(int(model_->filter())); });
    connect(model_, &AppModel::searchChanged, this,
            [this] { frame()->setSearchText(model_->search()); });
    connect(model_, &AppModel::selectedChanged, this, &ChangeListView::followSelection);
    connect(model_, &AppModel::positionTextChanged, this,
            [this] { frame()->setFooter(model_->positionText()); });
    connect(model_, &AppModel::focusSearchChanged, this, &ChangeListView::followFocusRequest);

    frame()->setFilter(int(model_->filter()));
    frame()->setSearchText(model_->search());
    // Also fills the rows, the footer and the selection, as followComparison ends in followRows.
    followComparison();
}

ChangeListView::~ChangeListView() = default;

int ChangeListView::rowOf(int id) const {
    return rows_->rowOf(id);
}

// Refreshes everything that depends on the comparison as a whole. Without one, the default counts
// stand in, so the title and chips need no separate case.
void ChangeListView::followComparison() {
    const models::ComparisonRef& comparison = model_->comparison();
    frame()->setHasComparison(comparison != nullptr);
    const Counts counts = comparison ? comparison->counts() : Counts{};
    frame()->setTitle(changeCountTitle(counts.total()));
    // Matched by position to the chips of documentChips. The loop runs to the frame's chip count,
    // so this array needs at least as many entries as there are chips.
    const int chipCounts[] = {counts.inserted, counts.deleted, counts.modified,
                              counts.moved,    counts.numbers, counts.tables};
    for (int i = 0; i < frame()->chipCount(); ++i)
        frame()->setChipCount(i, chipCounts[i]);
    startAfresh();
    // The row model receives its comparison only through followRows, so a new one has to pass
    // through here even when the listed ids happen to be equal.
    followRows();
}

void ChangeListView::followRows() {
    const models::ComparisonRef& comparison = model_->comparison();
    const QList<int>& ids = model_->filteredChanges();
    // Must come before showRows, whose selectedRow is looked up among the new ids. Looked up
    // earlier, it would be a row of the old list.
    rows_->reset(comparison, ids, model_->selected());
    frame()->setFooter(model_->positionText());
    // anyChange looks at the whole comparison and anyListed at the filtered ids, so changes that
    // are merely hidden by the filter or search can be told from there being none.
    showRows({.selectedRow = rows_->rowOf(model_->selected()),
              .comparison = comparison != nullptr,
              .anyChange = comparison && !comparison->changes().isEmpty(),
              .anyListed = !ids.isEmpty(),
              .nothingCompared = comparison ? nothingCompared(*comparison) : std::nullopt});
}

// Updates the row model first, so the highlight is already right when the list moves to the row. A
// selected change that is not listed is passed on as row -1.
void ChangeListView::followSelection() {
    rows_->setSelected(model_->selected());
    showSelection(rows_->rowOf(model_->selected()));
}

void ChangeListView::followFocusRequest() {
    if (!model_->focusSearch())
        return;
    if (model_->comparison())
        frame()->focusSearchField();
    // Cleared even when there is no comparison: such a request is dropped and does not take the
    // focus later. If clearing announces the change again, the check at the top ends that second
    // call.
    model_->setFocusSearch(false);
}

} // namespace vellumet::views

/*
 * Draws one sheet difference as a table with its own headers, and keeps it scrolled to the cell
 * selected in the SheetModel. Clicks and handled keys only call selectCell; the grid takes up the
 * result when the SheetModel signals the change. From there the SheetGridModel is brought up to
 * date first, and only then is the view scrolled, because scroll positions are worked out from the
 * new rows. Selections not made by a key scroll in two stages, a jump to the row and a delayed
 * centring. The painters ask the SheetGridModel for text, marks and fonts, and do all the drawing
 * themselves.
 */
#include "views/sheets/SheetGridView.h"

#include "models/SheetModel.h"
#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>

namespace vellumet::views {

namespace {

// With 5 px at either side, a cell 118 px wide leaves 108 px for its value and "fx" together.
constexpr int kCellPadding = 5;
constexpr int kFormulaSpacing = 2;
constexpr int kTitleSpacing = 3;
constexpr int kGutterTrailingPadding = 4;
constexpr int kMovedBarWidth = 3;
constexpr int kHeaderSymbolSize = 10;
constexpr qreal kGridLineWidth = 0.5;
constexpr double kCellLineOpacity = 0.18;
constexpr double kHeaderLineOpacity = 0.25;
constexpr qreal kSelectionWidth = 2;
// The "fx" of a formula cell when its formula did not change: visible but
// quieter than the value beside it.
constexpr double kFormulaMarkerOpacity = 0.6;
// No more of a value than this can show in a cell 118 px wide, so a longer
// one is cut before it is measured: a cell may hold megabytes.
constexpr qsizetype kPaintedCharacters = 256;
// "fx" is drawn at 8 of the body's 13 points.
constexpr double kFormulaMarkerScale = 8.0 / 13.0;

// A font sized in pixels reports a point size of -1, so it keeps its size. Otherwise the size is
// scaled but never below 6 points: 13 gives 8, while 9 would give about 5.5 and becomes 6.
QFont formulaMarkerFont() {
    QFont font = textFont(TextStyle::body, QFont::Bold);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(6.0, font.pointSizeF() * kFormulaMarkerScale));
    font.setItalic(true);
    return font;
}

// A value of several lines shows as one.
QString oneLine(QString text) {
    // Characters are replaced one for one, so the length stays the same and a CR LF pair becomes
    // two spaces. The text is the function's own copy, so the caller's string keeps its line
    // breaks.
    for (QChar& c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return text;
}

// A pen is centred on its path, so the rectangle is drawn half a width further in. A 2 px stroke
// is inset by 1 px and stays inside the cell; without that, half of it would fall on the
// neighbours, which paint over it.
void strokeRect(QPainter* painter, const QRect& rect, const QColor& color, qreal width) {
    painter->setPen(QPen(color, width));
    painter->setBrush(Qt::NoBrush);
    const qreal inset = width / 2;
    painter->drawRect(QRectF(rect).adjusted(inset, inset, -inset, -inset));
}

// Sections cannot be dragged to another size or clicked, so sizes stay as set here and a press on
// a header selects no row or column.
void prepareHeader(QHeaderView* header, int size) {
    header->setMinimumSectionSize(0);
    header->setDefaultSectionSize(size);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
}

} // namespace

// The switch may step outside the grid; the clamp at the end brings the result back. In a grid of
// 100 rows, Page Down from row 95 with 20 rows in view gives 115, which becomes 99. Control
// matters for Home and End only, so Ctrl+Down still moves one row.
std::optional<GridPos> keyedCell(const std::optional<GridPos>& from, int key,
                                 Qt::KeyboardModifiers modifiers, GridSize size, int pageRows) {
    // This also guards the clamp below, which needs an upper bound that is not less than 0.
    if (size.rows <= 0 || size.columns <= 0)
        return std::nullopt;
    const int lastRow = size.rows - 1;
    const int lastColumn = size.columns - 1;
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const GridPos at = from.value_or(GridPos{});
    GridPos to = at;
    switch (key) {
    case Qt::Key_Up:
        to.row -= 1;
        break;
    case Qt::Key_Down:
        to.row += 1;
        break;
    case Qt::Key_Left:
        to.column -= 1;
        break;
    case Qt::Key_Right:
        to.column += 1;
        break;
    case Qt::Key_PageUp:
        // A view lower than one row has no whole row in it, and the key must still move by one.
        to.row -= std::max(1, pageRows);
        break;
    case Qt::Key_PageDown:
        to.row += std::max(1, pageRows);
        break;
    case Qt::Key_Home:
        to = control ? GridPos{} : GridPos{.row = at.row, .column = 0};
        break;
    case Qt::Key_End:
        to = control ? GridPos{.row = lastRow, .column = lastColumn}
                     : GridPos{.row = at.row, .column = lastColumn};
        break;
    default:
        return std::nullopt;
    }
    // Without a cell the first key lands on the first cell, or on the
    // corner Ctrl+End names.
    if (!from && !(control && key == Qt::Key_End))
        to = GridPos{};
    // A starting cell that lies outside the grid is brought back inside here too.
    return GridPos{.row = std::clamp(to.row, 0, lastRow),
                   .column = std::clamp(to.column, 0, lastColumn)};
}

// The base class is not called, so the style draws no selection or focus of its own. Layers go
// from back to front: tint, "fx", value, grid line, selection. A new layer has to take its place
// in that order, or it may cover the selection stroke.
void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // The index must come straight from a SheetGridModel; through a proxy model the cast fails and
    // the cell stays unpainted.
    const auto* grid = qobject_cast<const SheetGridModel*>(index.model());
    if (!grid)
        return;
    const GridCellLook look = grid->look(GridPos{.row = index.row(), .column = index.column()});
    const QPalette& p = option.palette;
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (const std::optional<QColor> tint = markColor(look.mark, p))
        painter->fillRect(rect, *tint);

    QRect content = rect.adjusted(kCellPadding, 0, -kCellPadding, 0);
    if (look.formula != FormulaMarker::none) {
        const QFont font = formulaMarkerFont();
        const QString fx = QStringLiteral("fx");
        const int width = QFontMetrics(font).horizontalAdvance(fx);
        // QRect::right() is the last pixel inside the rectangle, hence the + 1 here and the - 1
        // below. In a cell at x 0 the content spans 5 to 112; an "fx" 10 px wide takes 103 to 112,
        // and the value then ends at 100, which leaves 2 px between them.
        const QRect marker(content.right() - width + 1, content.top(), width, content.height());
        painter->setFont(font);
        painter->setPen(look.formula == FormulaMarker::changed
                            ? resolved(WindowColor::formulaChange, p)
                            : resolved(WindowColor::secondary, p, kFormulaMarkerOpacity));
        painter->drawText(marker, Qt::AlignCenter, fx);
        content.setRight(marker.left() - kFormulaSpacing - 1);
    }
    if (!look.text.isEmpty()) {
        QFont font = SheetGridModel::cellFont(look.key);
        font.setStrikeOut(look.struck);
        painter->setFont(font);
        painter->setPen(resolved(look.struck ? WindowColor::deleted : WindowColor::text, p));
        // The text is cut before its line breaks are replaced, so that loop too runs over 256
        // characters at most.
        const QString shown = QFontMetrics(font).elidedText(
            oneLine(look.text.left(kPaintedCharacters)), Qt::ElideRight, content.width());
        const Qt::Alignment side = look.number ? Qt::AlignRight : Qt::AlignLeft;
        painter->drawText(content, int(side | Qt::AlignVCenter), shown);
    }
    strokeRect(painter, rect, resolved(WindowColor::secondary, p, kCellLineOpacity),
               kGridLineWidth);
    if (look.selected)
        strokeRect(painter, rect, resolved(WindowColor::accent, p), kSelectionWidth);
    painter->restore();
}

ColumnHeaderView::ColumnHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    prepareHeader(this, kGridCellWidth);
    setFixedHeight(kGridCellHeight);
}

// Symbol and title are centred as one group. In a section 118 px wide, a symbol takes 13 px with
// its spacing and leaves 95 px for the title; a title 40 px wide then puts the symbol at x 32 and
// the text at x 45.
void ColumnHeaderView::paintSection(QPainter* painter, const QRect& rect, int section) const {
    const QAbstractItemModel* m = model();
    if (!m)
        return;
    const QPalette& p = palette();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, p.color(QPalette::Window));
    if (const QVariant tint = m->headerData(section, Qt::Horizontal, Qt::BackgroundRole);
        tint.isValid())
        painter->fillRect(rect, tint.value<QColor>());

    const QString title = m->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    // The title is measured with the same font that draws it, otherwise the cut and the centring
    // would be off.
    const QFont font = m->headerData(section, Qt::Horizontal, Qt::FontRole).value<QFont>();
    const QString symbol =
        m->headerData(section, Qt::Horizontal, SheetGridModel::SymbolRole).toString();
    const QFontMetrics metrics(font);
    const int symbolWidth = symbol.isEmpty() ? 0 : kHeaderSymbolSize + kTitleSpacing;
    const int room = rect.width() - 2 * kCellPadding - symbolWidth;
    const QString shown = metrics.horizontalAdvance(title) > room
                              ? metrics.elidedText(title, Qt::ElideRight, room)
                              : title;
    const int titleWidth = metrics.horizontalAdvance(shown);
    int x = rect.left() + (rect.width() - titleWidth - symbolWidth) / 2;
    if (!symbol.isEmpty()) {
        const QColor color =
            m->headerData(section, Qt::Horizontal, SheetGridModel::SymbolColorRole).value<QColor>();
        // The pixmap is made for the screen's pixel ratio, so it stays sharp on a scaled display.
        painter->drawPixmap(x, rect.center().y() - kHeaderSymbolSize / 2,
                            Symbols::pixmap(symbol, kHeaderSymbolSize, color, devicePixelRatioF()));
        x += symbolWidth;
    }
    painter->setFont(font);
    painter->setPen(p.color(QPalette::WindowText));
    // The spare pixel and TextDontClip keep glyphs whole where they reach past the measured width.
    painter->drawText(QRect(x, rect.top(), titleWidth + 1, rect.height()),
                      Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, shown);
    strokeRect(painter, rect, resolved(WindowColor::secondary, p, kHeaderLineOpacity),
               kGridLineWidth);
    painter->restore();
}

GutterHeaderView::GutterHeaderView(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    prepareHeader(this, kGridCellHeight);
    setFixedWidth(kGridGutterWidth);
    // Below the last row the gutter is part of the sheet's empty page.
    viewport()->setBackgroundRole(QPalette::Base);
}

// The moved bar is filled after the tint, so it stays visible on a row that has both.
void GutterHeaderView::paintSection(QPainter* painter, const QRect& rect, int section) const {
    const QAbstractItemModel* m = model();
    if (!m)
        return;
    const QPalette& p = palette();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, p.color(QPalette::Base));
    if (const QVariant tint = m->headerData(section, Qt::Vertical, Qt::BackgroundRole);
        tint.isValid())
        painter->fillRect(rect, tint.value<QColor>());
    const bool moved = m->headerData(section, Qt::Vertical, SheetGridModel::MovedRole).toBool();
    if (moved)
        painter->fillRect(QRect(rect.left(), rect.top(), kMovedBarWidth, rect.height()),
                          resolved(WindowColor::moved, p));

    const QRect content = rect.adjusted(0, 0, -kGutterTrailingPadding, 0);
    const QString symbol =
        m->headerData(section, Qt::Vertical, SheetGridModel::SymbolRole).toString();
    const int symbolWidth = symbol.isEmpty() ? 0 : kHeaderSymbolSize + kTitleSpacing;
    const QFont font = textFont(TextStyle::caption);
    const QFontMetrics metrics(font);
    QString title = m->headerData(section, Qt::Vertical, Qt::DisplayRole).toString();
    // Cutting at the left keeps the end of the title, where the numbers of neighbouring rows
    // differ.
    if (metrics.horizontalAdvance(title) > content.width() - symbolWidth)
        title = metrics.elidedText(title, Qt::ElideLeft, content.width() - symbolWidth);
    const int titleWidth = metrics.horizontalAdvance(title);
    painter->setFont(font);
    painter->setPen(resolved(WindowColor::secondary, p));
    painter->drawText(content, Qt::AlignVCenter | Qt::AlignRight, title);
    if (!symbol.isEmpty()) {
        const QColor color =
            m->headerData(section, Qt::Vertical, SheetGridModel::SymbolColorRole).value<QColor>();
        // The symbol sits just left of the right-aligned title, so it moves with the title's
        // width. In a gutter 74 px wide the content ends at 70; a title 30 px wide starts at 40
        // and its symbol at 27, with 3 px between them.
        const int x = content.right() + 1 - titleWidth - symbolWidth;
        painter->drawPixmap(x, rect.center().y() - kHeaderSymbolSize / 2,
                            Symbols::pixmap(symbol, kHeaderSymbolSize, color, devicePixelRatioF()));
    }
    painter->restore();
}

// Both the model and the motion preference are used without a check, so neither may be null. The
// grid model, headers and delegate are children of the view and are deleted with it.
SheetGridView::SheetGridView(models::AppModel* model,
                             std::shared_ptr<const MotionPreference> motion, QWidget* parent)
    : QTableView(parent), model_(model), motion_(std::move(motion)),
      grid_(new SheetGridModel(this)), columns_(new ColumnHeaderView(this)),
      gutter_(new GutterHeaderView(this)) {
    setModel(grid_);
    setHorizontalHeader(columns_);
    setVerticalHeader(gutter_);
    setItemDelegate(new GridCellDelegate(this));
    // The selected cell lives in the SheetModel and is painted by the delegate; Qt's own selection
    // would be a second one beside it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    // jumpToRow and centreCell work out scroll bar values in pixels. Scrolling per item would make
    // the same values count rows and columns.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid_->setPalette(palette());

    centre_.setSingleShot(true);
    centre_.setInterval(kCentreDelayMs);
    connect(&centre_, &QTimer::timeout, this, &SheetGridView::centreCell);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        model_->sheets()->selectCell(GridPos{.row = index.row(), .column = index.column()});
    });

    models::SheetModel* sheets = model_->sheets();
    // Both signals may arrive for one change, in either order: followDiff compares what is shown
    // with what is current and sets the diff only if they differ.
    connect(sheets, &models::SheetModel::comparisonChanged, this, &SheetGridView::followDiff);
    connect(sheets, &models::SheetModel::currentDiffChanged, this, &SheetGridView::followDiff);
    connect(sheets, &models::SheetModel::cellChanged, this, &SheetGridView::followCell);
    connect(sheets, &models::SheetModel::selectedChangeChanged, this,
            &SheetGridView::followRowChange);
    // The signals tell of later changes only, so a comparison that is already there is taken up
    // here.
    followDiff();
}

void SheetGridView::followDiff() {
    models::SheetModel* sheets = model_->sheets();
    const SheetDiff* current = sheets->currentDiff();
    // The index is the distance from the list's first element, so the current diff must be an
    // element of this very comparison's list: the third sheet gives 2. Without a current diff, -1
    // shows an empty table.
    const int index = current ? int(current - sheets->comparison()->sheets().constData()) : -1;
    // This comes before the early return, since the selected cell can change while the diff stays
    // the same.
    grid_->setSelectedCell(sheets->cell());
    if (sheets->comparison() == grid_->comparison() && index == grid_->diffIndex())
        return;
    // Must be worked out before setDiff, which replaces the index it is compared with.
    const bool otherSheet = index != grid_->diffIndex();
    grid_->setDiff(sheets->comparison(), index);
    grid_->setSelectedCell(sheets->cell());
    // Another sheet opens at its top-left corner; the same sheet compared
    // again stays where it was.
    if (otherSheet) {
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
    }
}

// The diff is followed first, so the cell is looked up in the sheet it belongs to even if this
// signal comes before the one for the diff.
void SheetGridView::followCell() {
    followDiff();
    const std::optional<GridPos> cell = model_->sheets()->cell();
    grid_->setSelectedCell(cell);
    // A hidden grid scrolls when it is shown.
    if (!cell || !isVisible())
        return;
    if (keyed_) {
        // A centring still pending from an earlier selection would move the sheet away under the
        // keys.
        centre_.stop();
        scrollTo(grid_->index(cell->row, cell->column), QAbstractItemView::EnsureVisible);
        return;
    }
    jumpToRow(*cell);
    centre_.start();
}

void SheetGridView::followRowChange() {
    // A row change whose every cell is another change's own selects no
    // cell; its row is brought into view all the same.
    const models::SheetModel* sheets = model_->sheets();
    const std::optional<SheetChange> change = sheets->selectedChange();
    // With a cell selected, followCell does the scrolling. No centring is started here, as
    // centreCell does nothing without a cell.
    if (sheets->cell() || !change || !change->row || change->column || !isVisible())
        return;
    followDiff();
    jumpToRow(GridPos{.row = *change->row, .column = 0});
}

void SheetGridView::keyPressEvent(QKeyEvent* event) {
    // Whole rows only: a height of 500 px counts as 20 rows.
    const int pageRows = viewport()->height() / kGridCellHeight;
    const std::optional<GridPos> to =
        keyedCell(model_->sheets()->cell(), event->key(), event->modifiers(),
                  GridSize{.rows = grid_->rowCount(), .columns = grid_->columnCount()}, pageRows);
    if (!to) {
        QTableView::keyPressEvent(event);
        return;
    }
    // The flag covers just this call, so followCell sees it only when cellChanged is delivered
    // before selectCell returns. A queued connection would make keys scroll like clicks.
    keyed_ = true;
    model_->sheets()->selectCell(*to);
    keyed_ = false;
    event->accept();
}

void SheetGridView::showEvent(QShowEvent* event) {
    QTableView::showEvent(event);
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored; the grid then keeps its scroll position.
    if (event->spontaneous())
        return;
    followDiff();
    if (const std::optional<GridPos> cell = model_->sheets()->cell()) {
        jumpToRow(*cell);
        centre_.start();
    }
}

void SheetGridView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        grid_->setPalette(palette());
    QTableView::changeEvent(event);
}

// Puts the point 40 % down the row at 40 % of the view's height. Row 50 at 24 px starts at 1200;
// in a view 600 px high the value is 1200 + 10 - 240 = 970. For the first rows the value is
// negative, and the scroll bar's range holds the sheet at its top.
void SheetGridView::jumpToRow(GridPos pos) {
    if (pos.row < 0 || pos.row >= grid_->rowCount())
        return;
    // The ranges of a sheet just shown are set by the pending layout.
    executeDelayedItemsLayout();
    updateGeometries();
    const int top = gutter_->sectionPosition(pos.row);
    const int value = top + qRound(kRowAnchor * gutter_->sectionSize(pos.row)) -
                      qRound(kRowAnchor * viewport()->height());
    // Motion::reduced makes both moves immediate whatever the user's preference, so the row is in
    // place before the centring starts.
    const FixedMotionPreference atOnce(Motion::reduced);
    views::scrollTo(verticalScrollBar(), value, atOnce);
    views::scrollTo(horizontalScrollBar(), 0, atOnce);
}

// The cell is read when the timer fires, not when it was started. By then the selection may be
// gone or the grid smaller, hence the checks.
void SheetGridView::centreCell() {
    const std::optional<GridPos> cell = model_->sheets()->cell();
    if (!cell || cell->row < 0 || cell->row >= grid_->rowCount() || cell->column < 0 ||
        cell->column >= grid_->columnCount())
        return;
    // Section positions are measured from the start of the sheet, not of the view. Column 10
    // starts at 1180; in a view 800 px wide it is centred at 1180 + 59 - 400 = 839. Column 0 would
    // give -341 and is held at the bar's minimum, so cells near an edge end up off centre.
    const auto centred = [](QScrollBar* bar, int start, int size, int visible) {
        return std::clamp(start + size / 2 - visible / 2, bar->minimum(), bar->maximum());
    };
    const int vertical = centred(verticalScrollBar(), gutter_->sectionPosition(cell->row),
                                 gutter_->sectionSize(cell->row), viewport()->height());
    const int horizontal = centred(horizontalScrollBar(), columns_->sectionPosition(cell->column),
                                   columns_->sectionSize(cell->column), viewport()->width());
    views::scrollTo(verticalScrollBar(), vertical, *motion_);
    views::scrollTo(horizontalScrollBar(), horizontal, *motion_);
}

} // namespace vellumet::views

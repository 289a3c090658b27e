/*
 * Builds the strip's three pages once, in the constructor, and afterwards just fills and switches
 * them. Signals of the SheetModel lead to refresh(), which reads the model anew and picks a page:
 * a cell inside the shown sheet first, then a selected change that is not a cell's, then the hint.
 * The table of the cell page is the part that is rebuilt: clearRows() deletes its widgets and
 * addRow() appends new ones, with rows_ giving both the widgets to delete and the next grid row.
 * Text from the workbooks goes through the label helpers at the top, which limit its length and
 * keep it from being read as markup.
 */
#include "views/sheets/CellInspector.h"

#include "models/SheetModel.h"
#include "views/common/SymbolView.h"
#include "views/common/TextStyles.h"
#include "views/sheets/SheetTexts.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vellumet::views {

namespace {

constexpr int kStripSideMargin = 16;
constexpr int kStripTopMargin = 10;
constexpr int kStripSpacing = 14;
constexpr int kStripMinimumHeight = 64;
constexpr int kPairSpacing = 6;
constexpr int kArrowSize = 11;
constexpr int kStatusSymbolSize = 11;
constexpr int kLocationWidth = 170;
constexpr int kLocationSpacing = 3;
constexpr int kTableColumnSpacing = 10;
constexpr int kTableRowSpacing = 4;
constexpr int kChangeSymbolSize = 14;
constexpr int kLabelSpacing = 5;
// A change's detail is a sentence or two; more would push the strip up.
constexpr int kDetailLines = 2;
// A value or formula is shown up to here, far past the strip's width; a
// cell may hold megabytes, which a label would take seconds to lay out.
constexpr qsizetype kShownCharacters = 4000;

// A text of exactly 4000 characters stays as it is; one of 4001 becomes its first 4000 and an
// ellipsis.
QString shown(const QString& text) {
    return text.size() > kShownCharacters ? text.left(kShownCharacters) + QChar(0x2026) : text;
}

// The location as the strip's narrow column shows it: a sheet name too long
// for the first line (a CSV's file name becomes its sheet's) is shortened in
// the middle so that its "!" and address still fit beside it, and "(was
// C7)" is never broken. The whole text is the label's tooltip.
QString shownLocation(const SheetDiff& diff, int row, int column, const QFontMetrics& metrics,
                      int width) {
    const CellLocation at = cellLocation(diff, row, column);
    // Without an address there is nothing to keep beside the name, so the name may use the full
    // width.
    if (at.address.isEmpty())
        return metrics.elidedText(diff.name, Qt::ElideMiddle, width);
    // The "!" is part of the measured text, so the room left for the name allows for it as well.
    const QString address = QLatin1Char('!') + at.address;
    const QString name =
        metrics.elidedText(diff.name, Qt::ElideMiddle, width - metrics.horizontalAdvance(address));
    // The blanks in front of the note are split off and stay ordinary spaces, where the label may
    // wrap; those inside become no-break spaces. From "  (was C7)" come two plain spaces and an
    // unbreakable "(was C7)". An empty note gives two empty strings.
    const QString note = at.note.trimmed();
    const QString breakBefore = at.note.left(at.note.indexOf(note));
    return name + address + breakBefore + QString(note).replace(QLatin1Char(' '), QChar(0x00A0));
}

// Plain text is set explicitly because a QLabel otherwise guesses the format, and a cell holding
// "<b>x</b>" would lose its tags and turn bold.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A value's label: selectable, and never wider than the strip makes room
// for, so a long value is cut at the window's edge instead of widening it.
QLabel* valueLabel(const QString& text, const QFont& font, QWidget* parent = nullptr) {
    QLabel* label = plainLabel(shown(text), font, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An explicit minimum replaces the one the label derives from its text, which for an unwrapped
    // line is the whole line's width.
    label->setMinimumWidth(1);
    return label;
}

// A missing text and an empty one read the same here; callers that must tell them apart do so
// before this.
QString orEmpty(const std::optional<QString>& text) {
    return text && !text->isEmpty() ? *text : QStringLiteral("(empty)");
}

// The cell's formula with "=" put in front, so SUM(A1:A3) shows as =SUM(A1:A3). Nothing comes back
// both for a missing cell and for a cell without a formula.
std::optional<QString> formulaText(const std::optional<SheetCell>& cell) {
    if (!cell)
        return std::nullopt;
    const std::optional<QString> formula = cell->formula();
    return formula ? std::optional(QLatin1Char('=') + *formula) : std::nullopt;
}

QFont monospaced(const QFont& like) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A font sized in pixels reports a point size of -1, which setPointSizeF() refuses; its pixel
    // size is copied instead.
    if (like.pointSizeF() > 0)
        font.setPointSizeF(like.pointSizeF());
    else
        font.setPixelSize(like.pixelSize());
    return font;
}

} // namespace

// Both texts pass through orEmpty() and then the length limit of valueLabel(), so neither label is
// ever blank. The labels and the arrow are children of the pair and are deleted with it.
ChangePair::ChangePair(const std::optional<QString>& before, const std::optional<QString>& after,
                       const QFont& font, QWidget* parent)
    : QWidget(parent), old_(valueLabel(orEmpty(before), font, this)),
      arrow_(
          new SymbolView(QStringLiteral("arrow.right"), WindowColor::secondary, kArrowSize, this)),
      new_(valueLabel(orEmpty(after), font, this)) {
    // Each side gets its own copy of the font; with a shared one the new text would be struck
    // through too.
    QFont struck = font;
    struck.setStrikeOut(true);
    old_->setFont(struck);
    setTextColor(old_, WindowColor::deleted);
    QFont underlined = font;
    underlined.setUnderline(true);
    new_->setFont(underlined);
    setTextColor(new_, WindowColor::inserted);
    arrow_->setAccessibleName(QStringLiteral("changed to"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kPairSpacing);
    row->addWidget(old_);
    row->addWidget(arrow_, 0, Qt::AlignVCenter);
    row->addWidget(new_);
    // The stretch takes the spare width, which keeps the two texts and the arrow together at the
    // left.
    row->addStretch(1);
}

// Members are initialised in the order the class declares them, and some depend on it: cellView_,
// table_ and changeView_ must exist before the symbols and the grid layout made inside them. The
// widgets created here without a parent get one when they are added to a layout or to the stack.
CellInspector::CellInspector(models::AppModel* model, QWidget* parent)
    : QWidget(parent), model_(model), stack_(new QStackedWidget(this)),
      hint_(plainLabel(QStringLiteral("Click a cell to see its old and new value and formula."),
                       textFont(TextStyle::callout))),
      cellView_(new QWidget),
      location_(plainLabel(QString(), textFont(TextStyle::title3, QFont::DemiBold))),
      statusSymbol_(
          new SymbolView(QString(), WindowColor::secondary, kStatusSymbolSize, cellView_)),
      status_(plainLabel(QString(), textFont(TextStyle::caption))), table_(new QWidget),
      tableLayout_(new QGridLayout(table_)), changeView_(new QWidget),
      changeSymbol_(
          new SymbolView(QString(), WindowColor::secondary, kChangeSymbolSize, changeView_)),
      changeTitle_(plainLabel(QString(), textFont(TextStyle::callout, QFont::DemiBold))),
      changeDetail_(plainLabel(QString(), textFont(TextStyle::callout))) {
    setTextColor(hint_, WindowColor::secondary);
    location_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // "Budget!C9  (was C7)" may be wider than its column: "(was C7)" goes to
    // a line of its own.
    location_->setWordWrap(true);

    // The cell view: where and which change on the left, the table beside.
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(kLabelSpacing);
    statusRow->addWidget(statusSymbol_, 0, Qt::AlignVCenter);
    statusRow->addWidget(status_);
    statusRow->addStretch(1);
    auto* left = new QWidget(cellView_);
    // showCell() shortens the location to this same width, so the two must stay equal for the name
    // and address to fit on one line.
    left->setFixedWidth(kLocationWidth);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(kLocationSpacing);
    leftColumn->addWidget(location_);
    leftColumn->addLayout(statusRow);
    leftColumn->addStretch(1);
    tableLayout_->setContentsMargins(0, 0, 0, 0);
    tableLayout_->setHorizontalSpacing(kTableColumnSpacing);
    tableLayout_->setVerticalSpacing(kTableRowSpacing);
    tableLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* cellRow = new QHBoxLayout(cellView_);
    cellRow->setContentsMargins(0, 0, 0, 0);
    cellRow->setSpacing(kStripSpacing);
    cellRow->addWidget(left, 0, Qt::AlignTop);
    cellRow->addWidget(table_, 1, Qt::AlignTop);

    // The change view: the kind's label, then its detail.
    changeDetail_->setWordWrap(true);
    // A detail that wraps to more lines is cut off at this height.
    changeDetail_->setMaximumHeight(kDetailLines * changeDetail_->fontMetrics().lineSpacing());
    changeDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* changeRow = new QHBoxLayout(changeView_);
    changeRow->setContentsMargins(0, 0, 0, 0);
    changeRow->setSpacing(kStripSpacing);
    auto* changeLabel = new QHBoxLayout;
    changeLabel->setSpacing(kLabelSpacing);
    changeLabel->addWidget(changeSymbol_, 0, Qt::AlignVCenter);
    changeLabel->addWidget(changeTitle_);
    changeRow->addLayout(changeLabel);
    changeRow->addWidget(changeDetail_, 1);

    stack_->addWidget(hint_);
    stack_->addWidget(cellView_);
    stack_->addWidget(changeView_);
    auto* strip = new QHBoxLayout(this);
    strip->setContentsMargins(kStripSideMargin, kStripTopMargin, kStripSideMargin, kStripTopMargin);
    strip->setSpacing(kStripSpacing);
    strip->addWidget(stack_, 1, Qt::AlignVCenter);
    setMinimumHeight(kStripMinimumHeight);
    // Maximum makes the size hint the upper limit of the height, so spare room in the window goes
    // to the neighbours and not to the strip.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    // The loop needs signals of one signature, since a braced list has a single element type.
    // Whichever fires, the whole strip is read again, so their order does not matter.
    models::SheetModel* sheets = model_->sheets();
    for (auto signal :
         {&models::SheetModel::cellChanged, &models::SheetModel::comparisonChanged,
          &models::SheetModel::currentDiffChanged, &models::SheetModel::selectedChangeChanged})
        connect(sheets, signal, this, &CellInspector::refresh);
    // The signals report later changes; this call shows the state the model is in already.
    refresh();
}

// Inside the class this name hides the free function shown(text), so members reach the length
// limit through valueLabel().
QWidget* CellInspector::shown() const {
    return stack_->currentWidget();
}

// The cell is checked against the shown sheet's rows and columns because showCell() uses it
// without a further check. A selected cell change without a valid cell is not described by its
// detail: it falls through to the hint.
void CellInspector::refresh() {
    models::SheetModel* sheets = model_->sheets();
    const SheetDiff* diff = sheets->currentDiff();
    const std::optional<GridPos> pos = sheets->cell();
    const bool validCell = diff && pos && pos->row >= 0 && pos->row < diff->rows.size() &&
                           pos->column >= 0 && pos->column < diff->columns.size();
    if (validCell) {
        showCell(*diff, *pos);
        return;
    }
    if (const std::optional<SheetChange> change = sheets->selectedChange();
        change && !isCell(change->kind)) {
        showChange(*change);
        return;
    }
    // The old rows go here too, so that rows() is empty while the hint shows.
    clearRows();
    stack_->setCurrentWidget(hint_);
}

// Requires a position inside the sheet. A cell may be owned by no change, and either workbook may
// have no cell there; both cases are handled below.
void CellInspector::showCell(const SheetDiff& diff, GridPos pos) {
    const models::SheetComparisonRef& comparison = model_->sheets()->comparison();
    const SheetDiff::Cells cells = diff.cells(pos);
    const std::optional<int> owner = diff.cellChange(pos);
    const std::optional<SheetChange> change =
        comparison && owner ? comparison->change(owner) : std::nullopt;

    const QString location = locationText(diff, pos.row, pos.column);
    location_->setText(
        shownLocation(diff, pos.row, pos.column, location_->fontMetrics(), kLocationWidth));
    location_->setToolTip(location);
    location_->setAccessibleName(location);
    if (change) {
        statusSymbol_->setSymbolName(symbolName(change->kind));
        statusSymbol_->setTint(color(change->kind));
        statusSymbol_->show();
        status_->setText(label(change->kind) + (change->formulaAlsoChanged
                                                    ? QStringLiteral(", formula too")
                                                    : QString()));
        status_->setFont(textFont(TextStyle::caption, QFont::DemiBold));
        setTextColor(status_, color(change->kind));
    } else {
        statusSymbol_->hide();
        status_->setText(QStringLiteral("No change"));
        status_->setFont(textFont(TextStyle::caption));
        setTextColor(status_, WindowColor::secondary);
    }

    // Must come before the first addRow(), which numbers grid rows by the length of rows_.
    clearRows();
    const QFont callout = textFont(TextStyle::callout);
    // A cell that is absent stays distinct from one whose value is empty. Equal values take one
    // label, two absent cells take one blank label, and the rest a pair: nothing against "7" reads
    // "(empty)", arrow, "7".
    const std::optional<QString> oldValue =
        cells.old ? std::optional(cells.old->value()) : std::nullopt;
    const std::optional<QString> newValue =
        cells.new_ ? std::optional(cells.new_->value()) : std::nullopt;
    if (oldValue && newValue && *oldValue == *newValue)
        addRow(QStringLiteral("Value"), contentLabel(*newValue, callout));
    else if (!oldValue && !newValue)
        addRow(QStringLiteral("Value"), contentLabel(QString(), callout));
    else
        addRow(QStringLiteral("Value"), new ChangePair(oldValue, newValue, callout));

    const std::optional<QString> oldFormula = formulaText(cells.old);
    const std::optional<QString> newFormula = formulaText(cells.new_);
    // The pair appears when the owning change reports a formula change, not when the texts differ.
    // Otherwise one formula shows, the new one if there is one; at least one exists here, so the
    // fallback to the old one can be dereferenced.
    if (oldFormula || newFormula) {
        const QFont mono = monospaced(callout);
        const bool formulaChanged = change && (change->kind == SheetChangeKind::formulaChanged ||
                                               change->formulaAlsoChanged);
        addRow(QStringLiteral("Formula"),
               formulaChanged ? static_cast<QWidget*>(new ChangePair(oldFormula, newFormula, mono))
                              : contentLabel(newFormula ? *newFormula : *oldFormula, mono));
    }
    // A missing style reads "plain", which keeps ChangePair from showing it as "(empty)".
    if (change && change->kind == SheetChangeKind::formatChanged) {
        const QString plain = QStringLiteral("plain");
        addRow(QStringLiteral("Format"), new ChangePair(change->oldStyle.value_or(plain),
                                                        change->newStyle.value_or(plain), callout));
    }
    stack_->setCurrentWidget(cellView_);
}

// Used for changes that have no single cell to show. A change without a detail leaves that label
// blank, replacing the text of the one before.
void CellInspector::showChange(const SheetChange& change) {
    clearRows();
    changeSymbol_->setSymbolName(symbolName(change.kind));
    changeSymbol_->setTint(color(change.kind));
    changeTitle_->setText(label(change.kind));
    setTextColor(changeTitle_, color(change.kind));
    changeDetail_->setText(change.detail.value_or(QString()));
    stack_->setCurrentWidget(changeView_);
}

// Deleting a widget also takes it out of its parent and its layout, so the grid needs no separate
// clean-up. The list is emptied right after because its pointers are dangling by then.
void CellInspector::clearRows() {
    for (const Row& row : rows_) {
        delete row.title;
        delete row.content;
    }
    rows_.clear();
}

// Takes ownership of the content by making it a child of table_; clearRows() deletes it later. The
// content comes without a parent.
void CellInspector::addRow(const QString& title, QWidget* content) {
    QLabel* titleLabel = plainLabel(title, textFont(TextStyle::callout), table_);
    setTextColor(titleLabel, WindowColor::secondary);
    content->setParent(table_);
    const int at = int(rows_.size());
    tableLayout_->addWidget(titleLabel, at, 0, Qt::AlignLeft | Qt::AlignVCenter);
    tableLayout_->addWidget(content, at, 1, Qt::AlignLeft | Qt::AlignVCenter);
    // Changing a widget's parent hides it, so it has to be shown again.
    content->show();
    rows_ << Row{.title = titleLabel, .content = content};
}

// The label has no parent until addRow() takes it.
QLabel* CellInspector::contentLabel(const QString& text, const QFont& font) {
    return valueLabel(text, font);
}

} // namespace vellumet::views

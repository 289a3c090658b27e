/*
 * Builds a sidebar from two nested page stacks and a grid of chips that wraps to the width. The
 * outer stack switches between the empty state and the content; the inner one, within the content,
 * switches between the list and a placeholder. What the user does in the chips, the picker or the
 * search field leaves as filterChosen or searchEdited. The frame does not apply a filter itself:
 * its owner answers through setFilter, which brings chips and picker into step. Setters do not
 * emit these signals, so the owner can call them while handling one.
 */
#include "views/common/SidebarFrame.h"

#include "views/common/CountChip.h"
#include "views/common/Divider.h"
#include "views/common/EmptyStateView.h"
#include "views/common/SymbolView.h"
#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vellumet::views {

namespace {

// The chip grid: columns at least this wide, these gaps between columns
// and rows.
constexpr int kChipMinimumWidth = 84;
constexpr int kChipGap = 6;

// Header: 12 pt at the sides, 10 above, 8 below, 8 between title and chips.
constexpr int kSideMargin = 12;
constexpr int kHeaderTop = 10;
constexpr int kHeaderBottom = 8;
constexpr int kHeaderSpacing = 8;

// Search row: 7 pt inside a 7 pt rounded fill of the secondary colour.
constexpr int kSearchPadding = 7;
constexpr int kSearchSpacing = 6;
constexpr qreal kSearchCornerRadius = 7;
constexpr double kSearchFillOpacity = 0.1;
constexpr int kSearchSymbolSize = 14;

// Picker: 8 pt above and below.
constexpr int kPickerVertical = 8;

constexpr int kFooterPadding = 6;

// The rounded fill behind the search field.
class SearchRow final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kSearchCornerRadius, kSearchCornerRadius);
        painter.fillPath(shape, resolved(WindowColor::secondary, palette(), kSearchFillOpacity));
    }
};

} // namespace

// --- ChipGrid --------------------------------------------------------------

ChipGrid::ChipGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth, and the grid would not grow when
    // its chips wrap to more rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChipGrid::addChip(CountChip* chip) {
    // The grid becomes the chip's parent and so its owner. No layout manages the chips; place sets
    // their geometry.
    chip->setParent(this);
    chips_.append(chip);
    refresh();
}

void ChipGrid::refresh() {
    // The parent layout is told that the wanted height may have changed. If the grid's size then
    // stays the same, no resize event follows, so the chips are also placed here at once.
    updateGeometry();
    place();
}

QList<CountChip*> ChipGrid::shownChips() const {
    // isHidden asks about the chip itself, so hiding an ancestor does not drop chips from the grid
    // as a test with isVisible would.
    QList<CountChip*> shown;
    for (CountChip* c : chips_)
        if (!c->isHidden())
            shown.append(c);
    return shown;
}

int ChipGrid::columnsFor(int width) const {
    // The columns are equally wide, so the chip with the largest minimum width sets the width for
    // the rest.
    int column = kChipMinimumWidth;
    for (const CountChip* chip : shownChips())
        column = std::max(column, chip->minimumSizeHint().width());
    // n columns need n widths and n - 1 gaps; adding one gap to the width turns this into a plain
    // division. At 264 pixels with 84-pixel columns, (264 + 6) / (84 + 6) = 3; at 263 it is 2. One
    // column remains even when the width is too small for it.
    return std::max(1, (width + kChipGap) / (column + kChipGap));
}

int ChipGrid::columnCount() const {
    return columnsFor(width());
}

int ChipGrid::rowHeight() const {
    // Hidden chips count here too, so rows keep their height when chips come and go.
    int h = 0;
    for (CountChip* c : chips_)
        h = std::max(h, c->sizeHint().height());
    return h;
}

int ChipGrid::heightForWidth(int width) const {
    const int n = int(shownChips().size());
    // With no rows the formula below would give minus one gap.
    if (n == 0)
        return 0;
    // Division rounded up: 5 chips in 3 columns give (5 + 2) / 3 = 2 rows, with one gap between
    // them.
    const int rows = (n + columnsFor(width) - 1) / columnsFor(width);
    return rows * rowHeight() + (rows - 1) * kChipGap;
}

QSize ChipGrid::sizeHint() const {
    // The width for three columns of the minimum size, 3 * 84 + 2 * 6 = 264; wider chips make it
    // fewer.
    const int width = 3 * kChipMinimumWidth + 2 * kChipGap;
    return {width, heightForWidth(width)};
}

QSize ChipGrid::minimumSizeHint() const {
    return {kChipMinimumWidth, rowHeight()};
}

void ChipGrid::resizeEvent(QResizeEvent*) {
    place();
}

void ChipGrid::place() {
    const QList<CountChip*> shown = shownChips();
    const int columns = columnsFor(width());
    // Rounded down, so pixels left over stay free at the right: 272 wide with 3 columns gives (272
    // - 12) / 3 = 86 each and 2 spare.
    const int columnWidth = (width() - (columns - 1) * kChipGap) / std::max(columns, 1);
    const int h = rowHeight();
    for (int i = 0; i < shown.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        shown[i]->setGeometry(column * (columnWidth + kChipGap), row * (h + kChipGap), columnWidth,
                              h);
    }
}

// --- SidebarFrame ----------------------------------------------------------

SidebarFrame::SidebarFrame(const SidebarTexts& texts, const QList<SidebarChip>& chips,
                           QWidget* list, QWidget* parent)
    : QWidget(parent), chipSpecs_(chips), states_(new QStackedWidget(this)),
      noComparison_(new EmptyStateView(texts.noComparison.title, texts.noComparison.symbolName,
                                       texts.noComparison.description)),
      content_(new QWidget), list_(list) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(states_);
    states_->addWidget(noComparison_);
    states_->addWidget(content_);

    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeHeader(chips));
    stack->addWidget(makeSearchRow(texts));
    stack->addWidget(makePicker(texts));
    stack->addWidget(new Divider(content_));
    listArea_ = new QStackedWidget(content_);
    placeholder_ = new EmptyStateView({}, {}, {});
    // Adding the list to the stack makes it a child of this frame's widgets, so it is destroyed
    // with the frame.
    listArea_->addWidget(list_);
    listArea_->addWidget(placeholder_);
    stack->addWidget(listArea_, 1);
    stack->addWidget(new Divider(content_));
    footer_ = new QLabel(content_);
    footer_->setObjectName("footer");
    footer_->setFont(textFont(TextStyle::caption));
    footer_->setAlignment(Qt::AlignCenter);
    footer_->setTextFormat(Qt::PlainText);
    footer_->setContentsMargins(kFooterPadding, kFooterPadding, kFooterPadding, kFooterPadding);
    stack->addWidget(footer_);

    states_->setCurrentWidget(noComparison_);
    // This needs the footer and the clear button, so it must come after the make functions and the
    // footer's creation.
    applyColors();
}

void SidebarFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icon is made in a fixed colour and does not follow the palette, so a change of theme has
    // to make it again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void SidebarFrame::applyColors() {
    setTextColor(footer_, WindowColor::secondary);
    clear_->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"),
                                  resolved(WindowColor::secondary, palette())));
}

QWidget* SidebarFrame::makeHeader(const QList<SidebarChip>& chips) {
    auto* header = new QWidget(content_);
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(kSideMargin, kHeaderTop, kSideMargin, kHeaderBottom);
    layout->setSpacing(kHeaderSpacing);
    title_ = new QLabel(header);
    title_->setObjectName("title");
    title_->setFont(textFont(TextStyle::title3, QFont::DemiBold));
    title_->setTextFormat(Qt::PlainText);
    layout->addWidget(title_);
    chipGrid_ = new ChipGrid(header);
    for (int i = 0; i < chips.size(); ++i) {
        auto* chip = new CountChip(chips[i].title, chips[i].color);
        chipGrid_->addChip(chip);
        chips_.append(chip);
        connect(chip, &CountChip::clicked, this, [this, i] {
            // A click on the chip of the current filter asks for 0 instead: with filter 2 set, the
            // chip for 2 emits 0. Neither filter_ nor the chip's active state changes here; that
            // waits for setFilter.
            const int filter = chipSpecs_[i].filter;
            emit filterChosen(filter == filter_ ? 0 : filter);
        });
    }
    layout->addWidget(chipGrid_);
    return header;
}

QWidget* SidebarFrame::makeSearchRow(const SidebarTexts& texts) {
    auto* outer = new QWidget(content_);
    auto* outerLayout = new QHBoxLayout(outer);
    outerLayout->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    auto* row = new SearchRow(outer);
    outerLayout->addWidget(row);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kSearchPadding, kSearchPadding, kSearchPadding, kSearchPadding);
    layout->setSpacing(kSearchSpacing);
    layout->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), WindowColor::secondary,
                                     kSearchSymbolSize, row));
    search_ = new QLineEdit(row);
    search_->setObjectName("search");
    search_->setFrame(false);
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    search_->setPlaceholderText(texts.searchPlaceholder);
    search_->setAccessibleName(QStringLiteral("Search changes"));
    // The field's own base is made transparent so that the rounded fill of the row shows through.
    QPalette clearBackground = search_->palette();
    clearBackground.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(clearBackground);
    layout->addWidget(search_, 1);
    clear_ = new QToolButton(row);
    clear_->setObjectName("clearSearch");
    clear_->setAutoRaise(true);
    // Clearing leaves the keyboard focus where it is.
    clear_->setFocusPolicy(Qt::NoFocus);
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    clear_->setIconSize(QSize(kSearchSymbolSize, kSearchSymbolSize));
    clear_->setCursor(Qt::ArrowCursor);
    clear_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    clear_->hide();
    layout->addWidget(clear_);

    // textEdited reports the user's typing but not setText, so setSearchText does not come back as
    // an edit.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        emit searchEdited(text);
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        // clear does not emit textEdited either, so the button is hidden and the empty search
        // announced by hand.
        search_->clear();
        clear_->hide();
        emit searchEdited(QString());
    });
    return outer;
}

QWidget* SidebarFrame::makePicker(const SidebarTexts& texts) {
    auto* row = new QWidget(content_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(kSideMargin, kPickerVertical, kSideMargin, kPickerVertical);
    auto* label = new QLabel(QStringLiteral("Show"), row);
    picker_ = new QComboBox(row);
    picker_->setObjectName("filterPicker");
    picker_->addItems(texts.filterLabels);
    picker_->setAccessibleName(QStringLiteral("Show"));
    // The picker's width follows the fixed minimum of 8 characters and not its longest label, so
    // long labels do not force the sidebar wider.
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(8);
    label->setBuddy(picker_);
    layout->addWidget(label);
    layout->addWidget(picker_, 1);
    // activated fires for the user's choice, not for setCurrentIndex. The item's index is sent as
    // the filter, so the labels must stand in the order of the filter values.
    connect(picker_, &QComboBox::activated, this, [this](int index) { emit filterChosen(index); });
    return row;
}

void SidebarFrame::setHasComparison(bool has) {
    hasComparison_ = has;
    states_->setCurrentWidget(has ? content_ : static_cast<QWidget*>(noComparison_));
}

void SidebarFrame::setTitle(const QString& title) {
    title_->setText(title);
}

void SidebarFrame::setChipCount(int chip, int count) {
    // The chip is given by its position in the list passed to the constructor and must exist, as
    // at() does not accept an index out of range.
    if (chips_.at(chip)->count() == count)
        return;
    chips_.at(chip)->setCount(count);
    // A new count can change the chip's minimum width, and with it the number of columns.
    chipGrid_->refresh();
}

void SidebarFrame::setChipShown(int chip, bool shown) {
    if (chips_.at(chip)->isHidden() != shown)
        return;
    chips_.at(chip)->setVisible(shown);
    chipGrid_->refresh();
}

void SidebarFrame::setFilter(int filter) {
    filter_ = filter;
    // Blocks the picker's signals while it follows the filter, so nothing connected to it takes
    // this for a choice.
    const QSignalBlocker quiet(picker_);
    picker_->setCurrentIndex(filter);
    for (int i = 0; i < chips_.size(); ++i)
        chips_[i]->setActive(chipSpecs_[i].filter == filter);
}

void SidebarFrame::setSearchText(const QString& text) {
    // Setting the same text again would move the cursor to the end, which would disturb typing in
    // the middle when the owner hands an edit back.
    if (search_->text() != text)
        search_->setText(text);
    clear_->setVisible(!text.isEmpty());
}

void SidebarFrame::setFooter(const QString& text) {
    footer_->setText(text);
    footer_->setAccessibleName(QStringLiteral("Change ") + text);
}

void SidebarFrame::showList() {
    listArea_->setCurrentWidget(list_);
}

void SidebarFrame::showPlaceholder(const EmptyStateTexts& texts) {
    // The texts are set before the page is switched, so the placeholder does not appear with its
    // former content.
    placeholder_->setContent(texts.title, texts.symbolName, texts.description);
    listArea_->setCurrentWidget(placeholder_);
}

bool SidebarFrame::listShown() const {
    // The inner stack keeps its page while the outer one shows the empty state, so both have to be
    // asked.
    return hasComparison_ && listArea_->currentWidget() == list_;
}

void SidebarFrame::focusSearchField() {
    // A line edit that gains focus for this reason selects its text, so typing replaces the former
    // search.
    search_->setFocus(Qt::ShortcutFocusReason);
}

} // namespace vellumet::views

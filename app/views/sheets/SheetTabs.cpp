/*
 * Draws the row of sheet tabs and ties it to the SheetModel's current sheet. SheetTabs makes one
 * SheetTab per sheet in rebuild, and each tab paints itself from the name, status and change count
 * taken at construction. A click sends the tab's position to the model without marking the tab;
 * showSelection sets the marks when the model announces its current diff. A new comparison
 * replaces the whole strip, so tab pointers and positions belong to one comparison.
 */
#include "views/sheets/SheetTabs.h"

#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"
#include "views/common/WindowColors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace vellumet::views {

namespace {

constexpr int kStripSpacing = 4;
constexpr int kStripSideMargin = 12;
constexpr int kStripTopMargin = 6;
constexpr int kTabSpacing = 5;
constexpr int kTabSidePadding = 10;
constexpr int kTabTopPadding = 5;
constexpr qreal kTabCornerRadius = 6;
constexpr int kSymbolSize = 13;
constexpr int kCapsuleSidePadding = 5;
constexpr int kCapsuleTopPadding = 1;
constexpr double kSelectedTabOpacity = 0.18;
constexpr double kCapsuleOpacity = 0.3;

// Used for measuring in sizeHint and for drawing in paintEvent; the two must agree or the name
// would not fit its tab.
QFont nameFont(SheetDiff::Status status) {
    QFont font = textFont(TextStyle::body);
    font.setStrikeOut(status == SheetDiff::Status::removed);
    return font;
}

QFont countFont() {
    return textFont(TextStyle::caption2, QFont::Bold);
}

// Each phrase brings its own trailing comma so that it can be dropped whole from the accessible
// name: "Sheet Budget, new sheet, 3 changes" against "Sheet Budget, 3 changes" for a matched
// sheet.
QString statusText(SheetDiff::Status status) {
    switch (status) {
    case SheetDiff::Status::added:
        return QStringLiteral("new sheet, ");
    case SheetDiff::Status::removed:
        return QStringLiteral("removed sheet, ");
    case SheetDiff::Status::matched:
        break;
    }
    return QString();
}

} // namespace

SheetTab::SheetTab(const SheetDiff& diff, QWidget* parent)
    : QAbstractButton(parent), name_(diff.name), status_(diff.status),
      changes_(int(diff.changeIDs.size())) {
    setCheckable(true);
    // Keyboard tabbing can focus a tab, while a mouse click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setText(name_);
    // The count is spoken even when it is zero, although no capsule is painted then.
    setAccessibleName(QStringLiteral("Sheet ") + name_ + QStringLiteral(", ") +
                      statusText(status_) + QString::number(changes_) + QStringLiteral(" changes"));
}

QString SheetTab::statusSymbol() const {
    switch (status_) {
    case SheetDiff::Status::added:
        return QStringLiteral("plus.circle.fill");
    case SheetDiff::Status::removed:
        return QStringLiteral("minus.circle.fill");
    case SheetDiff::Status::matched:
        break;
    }
    return QString();
}

QString SheetTab::countText() const {
    return changes_ > 0 ? QString::number(changes_) : QString();
}

// Adds up the same pieces paintEvent draws, from left to right. The padding takes 20 pixels, a
// status symbol 18 (13 and a gap of 5), a capsule 15 plus its digits (a gap of 5 and two paddings
// of 5). An added sheet with changes thus needs 53 pixels plus the widths of name and count. Any
// change here has to be made in paintEvent too.
QSize SheetTab::sizeHint() const {
    const QFontMetrics name(nameFont(status_));
    int width = 2 * kTabSidePadding + name.horizontalAdvance(name_);
    int height = name.height();
    if (!statusSymbol().isEmpty())
        width += kSymbolSize + kTabSpacing;
    if (changes_ > 0) {
        const QFontMetrics count(countFont());
        width += kTabSpacing + count.horizontalAdvance(countText()) + 2 * kCapsuleSidePadding;
        // The capsule can be taller than the name once its padding is added, so the larger height
        // decides.
        height = std::max(height, count.height() + 2 * kCapsuleTopPadding);
    }
    return {width, height + 2 * kTabTopPadding};
}

void SheetTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& p = palette();
    if (isSelected()) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(rect()), kTabCornerRadius, kTabCornerRadius);
        painter.fillPath(fill, resolved(WindowColor::accent, p, kSelectedTabOpacity));
    }
    // x is the left edge of the next piece. The name starts at 10 without a symbol and at 28 with
    // one.
    int x = kTabSidePadding;
    const int middle = height() / 2;
    if (const QString symbol = statusSymbol(); !symbol.isEmpty()) {
        // A matched sheet has no symbol and never gets here, so anything other than added is a
        // removed sheet.
        const WindowColor tint =
            status_ == SheetDiff::Status::added ? WindowColor::inserted : WindowColor::deleted;
        // The device pixel ratio is passed on so that the symbol can be made for the screen's real
        // resolution.
        painter.drawPixmap(
            x, middle - kSymbolSize / 2,
            Symbols::pixmap(symbol, kSymbolSize, resolved(tint, p), devicePixelRatioF()));
        x += kSymbolSize + kTabSpacing;
    }
    const QFont font = nameFont(status_);
    const QFontMetrics name(font);
    painter.setFont(font);
    painter.setPen(p.color(QPalette::WindowText));
    const int nameWidth = name.horizontalAdvance(name_);
    // The name is drawn without a mnemonic flag, so an ampersand in a sheet name appears as typed.
    painter.drawText(QRect(x, 0, nameWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, name_);
    x += nameWidth + kTabSpacing;
    if (changes_ > 0) {
        const QFontMetrics count(countFont());
        const QRectF capsule(x, middle - (count.height() + 2 * kCapsuleTopPadding) / 2.0,
                             count.horizontalAdvance(countText()) + 2 * kCapsuleSidePadding,
                             count.height() + 2 * kCapsuleTopPadding);
        // A radius of half the height makes the ends full semicircles: a capsule 14 pixels high
        // gets a radius of 7.
        QPainterPath shape;
        shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.fillPath(shape, resolved(WindowColor::valueChange, p, kCapsuleOpacity));
        painter.setFont(countFont());
        // The pen set for the name is still active, so the digits have the same colour as the
        // name.
        painter.drawText(capsule, Qt::AlignCenter, countText());
    }
}

SheetTabs::SheetTabs(models::AppModel* model, models::SheetComparisonRef comparison,
                     QWidget* parent)
    : QScrollArea(parent), model_(model), comparison_(std::move(comparison)) {
    // With both scroll bars off, the strip moves through scrolling input or through
    // ensureWidgetVisible in showSelection.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    models::SheetModel* sheets = model_->sheets();
    connect(sheets, &models::SheetModel::comparisonChanged, this,
            [this, sheets] { setComparison(sheets->comparison()); });
    connect(sheets, &models::SheetModel::currentDiffChanged, this, &SheetTabs::showSelection);
    rebuild();
}

void SheetTabs::setComparison(models::SheetComparisonRef comparison) {
    // An empty reference keeps the present tabs, and the same comparison is not built twice.
    if (!comparison || comparison == comparison_)
        return;
    comparison_ = std::move(comparison);
    rebuild();
}

QSize SheetTabs::sizeHint() const {
    const QWidget* strip = widget();
    // The height follows the strip; before a strip is set it is zero.
    return {QScrollArea::sizeHint().width(), strip ? strip->sizeHint().height() : 0};
}

// Makes a fresh strip for the held comparison, or an empty one without it, and ends by marking the
// current sheet, since new tabs start unmarked.
void SheetTabs::rebuild() {
    // The list is emptied first because setWidget below deletes the previous strip and its tabs
    // with it.
    tabs_.clear();
    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setSpacing(kStripSpacing);
    row->setContentsMargins(kStripSideMargin, kStripTopMargin, kStripSideMargin, kStripTopMargin);
    if (comparison_) {
        const QList<SheetDiff>& sheets = comparison_->sheets();
        for (int i = 0; i < sheets.size(); ++i) {
            auto* tab = new SheetTab(sheets[i], strip);
            // The position is captured by value. It stays right because a different comparison
            // brings new tabs with new connections.
            connect(tab, &SheetTab::clicked, this, [this, i] {
                models::SheetModel* model = model_->sheets();
                model->setSheet(i);
                model->setCell(std::nullopt);
            });
            row->addWidget(tab, 0, Qt::AlignVCenter);
            tabs_ << tab;
        }
    }
    row->addStretch(1);
    setWidget(strip);
    // The fixed height is taken from the new strip, as taller tabs, for instance with capsules,
    // change what is needed.
    setFixedHeight(strip->sizeHint().height());
    showSelection();
}

void SheetTabs::showSelection() {
    const SheetDiff* current = model_->sheets()->currentDiff();
    // The model may already hold a different comparison from the one these tabs were made for. Its
    // current diff then belongs to other sheets, and no tab is marked.
    const bool sameComparison = comparison_ && comparison_ == model_->sheets()->comparison();
    for (int i = 0; i < tabs_.size(); ++i) {
        // Compares addresses, not names, so of two sheets with the same name just the current one
        // is marked. A null current diff matches no tab.
        const bool selected = sameComparison && current == &comparison_->sheets()[i];
        tabs_[i]->setSelected(selected);
        if (selected)
            ensureWidgetVisible(tabs_[i], 0, 0);
    }
}

} // namespace vellumet::views

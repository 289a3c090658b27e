/*
 * Centres a symbol, a title and a description, and keeps the text column narrow however wide the
 * view gets. The child widgets hold the shown values: setContent() writes into them and the
 * getters read them back, so there is no second copy to keep in step. resizeEvent() derives the
 * side margins from the current width, while changeEvent() renews the description's colour when
 * the palette changes.
 */
#include "views/common/EmptyStateView.h"

#include "views/common/SymbolView.h"
#include "views/common/TextStyles.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace vellumet::views {

namespace {

constexpr int kSymbolSize = 44;
constexpr int kSpacing = 8;
constexpr int kMargin = 16;
// The texts wrap to lines no wider than this, as a short paragraph.
constexpr int kTextWidth = 280;

} // namespace

EmptyStateView::EmptyStateView(const QString& title, const QString& symbolName,
                               const QString& description, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolView(symbolName, WindowColor::secondary, kSymbolSize, this)),
      title_(new QLabel(title, this)), description_(new QLabel(description, this)) {
    title_->setFont(textFont(TextStyle::title2, QFont::Bold));
    title_->setAlignment(Qt::AlignHCenter);
    title_->setWordWrap(true);
    description_->setFont(textFont(TextStyle::body));
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWordWrap(true);
    title_->setTextFormat(Qt::PlainText);
    description_->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    layout->addStretch(1);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    // Adds to the layout's regular spacing, so the symbol stands further from the title than the
    // title from the description.
    layout->addSpacing(kSpacing);
    // Full-width labels wrap at the width the margins leave (resizeEvent).
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addStretch(1);
    applyColors();
}

QString EmptyStateView::symbolName() const {
    return symbol_->symbolName();
}

QString EmptyStateView::title() const {
    return title_->text();
}

QString EmptyStateView::description() const {
    return description_->text();
}

void EmptyStateView::setContent(const QString& title, const QString& symbolName,
                                const QString& description) {
    symbol_->setSymbolName(symbolName);
    title_->setText(title);
    description_->setText(description);
}

void EmptyStateView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

void EmptyStateView::resizeEvent(QResizeEvent* event) {
    // At a width of 600 each side gets (600 - 280) / 2 = 160, leaving 280 for the text. At 300 the
    // result would be 10, so the margin of 16 applies and the text gets 268.
    const int side = std::max(kMargin, (width() - kTextWidth) / 2);
    layout()->setContentsMargins(side, kMargin, side, kMargin);
    QWidget::resizeEvent(event);
}

void EmptyStateView::applyColors() {
    // Only the description is recoloured; the title stays in the palette's normal text colour.
    setTextColor(description_, WindowColor::secondary);
}

} // namespace vellumet::views

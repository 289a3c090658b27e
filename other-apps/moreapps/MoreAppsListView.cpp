/*
 * Shows the listed entries as clickable rows in a scrolling panel and opens the link of a clicked
 * row. Showing the view asks its MoreAppsList to refresh; when the entries change, appsChanged
 * makes rebuild() discard the rows and create new ones. Rows are buttons that paint themselves,
 * and their height calculation and painting rest on the same text column, fonts and wrapping, so
 * these must change together. Clicks end in open(), which prefers a supplied opener to the
 * desktop's own handling.
 */
#include "other-apps/moreapps/MoreAppsListView.h"

#include "other-apps/moreapps/MoreAppsTexts.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vellumet::MoreAppsKit {

namespace {

// Layout of a row, in device-independent pixels.
constexpr int tileSide = 36;
constexpr qreal tileRadius = 8;
constexpr int tileSymbolSide = 20;
constexpr int spacing = 12;
constexpr int arrowSide = 16;
constexpr int rowPadding = 8;  // around the row inside the group
constexpr int rowMargin = 2;   // above and below the row's content
constexpr int textSpacing = 2; // between title and detail
constexpr qreal groupRadius = 10;

QFont headlineFont(const QFont& base) {
    QFont f = base;
    f.setBold(true);
    return f;
}

QFont calloutFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 0.92);
    return f;
}

QColor secondary(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

// The rounded panel that holds the rows.
class GroupPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The rows paint no background of their own unless pressed or focused, so this fill shows
    // through behind them.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Base));
        p.drawRoundedRect(QRectF(rect()), groupRadius, groupRadius);
    }
};

} // namespace

MoreAppsRow::MoreAppsRow(Content content, QWidget* parent)
    : QAbstractButton(parent), content_(std::move(content)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The layout asks heightForWidth() only when the policy says so; without the flag, wrapped
    // text in a narrow window would not make the row taller.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The column left for text between tile and arrow. At width 360 it starts at 8 + 36 + 12 = 56 and
// ends at 360 - 8 - 16 - 12 = 324, so it is 268 wide. Below a row width of 132 the minimum of 40
// applies and the text runs into the arrow's space. The height is zero; callers extend it before
// measuring.
QRect MoreAppsRow::textRect(int width) const {
    int left = rowPadding + tileSide + spacing;
    int right = width - rowPadding - arrowSide - spacing;
    return QRect(left, 0, std::max(right - left, 40), 0);
}

// Measures title and detail wrapped to the text column; the 10000 only provides ample height. An
// empty detail adds neither its height nor the gap.
int MoreAppsRow::heightForWidth(int width) const {
    auto area = textRect(width);
    int h = QFontMetrics(headlineFont(font()))
                .boundingRect(area.adjusted(0, 0, 0, 10000), Qt::TextWordWrap, content_.title)
                .height();
    if (!content_.detail.isEmpty())
        h += textSpacing +
             QFontMetrics(calloutFont(font()))
                 .boundingRect(area.adjusted(0, 0, 0, 10000), Qt::TextWordWrap, content_.detail)
                 .height();
    // The tile sets the least height. A title of 18 and a detail of 16 give 18 + 2 + 16 = 36, as
    // tall as the tile, and so a row of 36 + 20 = 56.
    return std::max(h, tileSide) + 2 * (rowMargin + rowPadding);
}

QSize MoreAppsRow::sizeHint() const {
    int width = std::max(this->width(), 360);
    return {width, heightForWidth(width)};
}

void MoreAppsRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Pressed wins over focused: the highlight colour is laid on at alpha 60 rather than 30 of
    // 255. The focus shade is what shows keyboard users where they are.
    if (isDown() || hasFocus()) {
        auto shade = palette().color(QPalette::Highlight);
        shade.setAlpha(isDown() ? 60 : 30);
        p.fillRect(rect(), shade);
    }
    // The tile: a vertical gradient of the tint in a rounded square.
    QRectF tile(rowPadding, (height() - tileSide) / 2.0, tileSide, tileSide);
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, content_.tile.lighter(118));
    gradient.setColorAt(1, content_.tile);
    QPainterPath path;
    path.addRoundedRect(tile, tileRadius, tileRadius);
    p.fillPath(path, gradient);
    auto ratio = devicePixelRatioF();
    auto symbol = MoreAppsTexts::symbolPixmap(content_.symbol, tileSymbolSide, Qt::white, ratio);
    p.drawPixmap(
        QPointF(tile.center().x() - tileSymbolSide / 2.0, tile.center().y() - tileSymbolSide / 2.0),
        symbol);

    // The texts, centred as a block beside the tile.
    auto area = textRect(width());
    auto headline = headlineFont(font());
    auto callout = calloutFont(font());
    // Measured exactly as in heightForWidth(); a different font, width or flag here would let the
    // text outgrow the height the layout gave the row.
    auto titleBox = QFontMetrics(headline).boundingRect(area.adjusted(0, 0, 0, 10000),
                                                        Qt::TextWordWrap, content_.title);
    QRect detailBox;
    int blockHeight = titleBox.height();
    if (!content_.detail.isEmpty()) {
        detailBox = QFontMetrics(callout).boundingRect(area.adjusted(0, 0, 0, 10000),
                                                       Qt::TextWordWrap, content_.detail);
        blockHeight += textSpacing + detailBox.height();
    }
    // In a row 56 high, a block of 36 starts at 10 and a lone title of 18 starts at 19.
    int top = (height() - blockHeight) / 2;
    p.setFont(headline);
    p.setPen(palette().color(QPalette::Text));
    p.drawText(QRect(area.left(), top, area.width(), titleBox.height()),
               Qt::TextWordWrap | Qt::AlignLeft, content_.title);
    if (!content_.detail.isEmpty()) {
        p.setFont(callout);
        p.setPen(secondary(palette()));
        p.drawText(QRect(area.left(), top + titleBox.height() + textSpacing, area.width(),
                         detailBox.height()),
                   Qt::TextWordWrap | Qt::AlignLeft, content_.detail);
    }
    auto arrow = MoreAppsTexts::symbolPixmap(QStringLiteral("arrow.up.forward.app"), arrowSide,
                                             palette().color(QPalette::Highlight), ratio);
    p.drawPixmap(QPointF(width() - rowPadding - arrowSide, (height() - arrowSide) / 2.0), arrow);
}

// The list is created without a parent because this object is not yet a QObject while the
// delegation arguments are evaluated. Once the other constructor has run, the view takes
// ownership. The empty options select the module's language and the desktop's link handling.
MoreAppsListView::MoreAppsListView(const MoreAppsConfig& config, QWidget* parent)
    : MoreAppsListView(
          new MoreAppsList(config, MoreAppsLoader::standard(), MoreAppsList::Memory::use), {},
          parent) {
    list_->setParent(this);
}

// Does not take ownership: a caller passing its own list must keep it alive as long as the view
// uses it. The list must not be null.
MoreAppsListView::MoreAppsListView(MoreAppsList* list, Options options, QWidget* parent)
    : QWidget(parent), list_(list),
      language_(options.language.isEmpty() ? MoreAppsTexts::moduleLanguage() : options.language),
      opener_(std::move(options.opener)) {
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so rows wrap their text again when the window is
    // resized.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    group_ = new GroupPanel(content);
    rows_ = new QVBoxLayout(group_);
    rows_->setContentsMargins(0, 4, 0, 4);
    rows_->setSpacing(0);
    footer_ = new QLabel(content);
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setWordWrap(true);
    auto caption = footer_->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    footer_->setFont(caption);
    auto palette = footer_->palette();
    palette.setColor(QPalette::WindowText, secondary(palette));
    footer_->setPalette(palette);
    column->addWidget(group_);
    column->addWidget(footer_);
    // Takes up the spare height, keeping panel and footer at the top when there are few rows.
    column->addStretch(1);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // The list loaded its entries in its constructor, before this connection existed, so the first
    // rows need an explicit rebuild().
    connect(list_, &MoreAppsList::appsChanged, this, &MoreAppsListView::rebuild);
    rebuild();
}

// Static, so this and the next two texts use the module's language even where a view was given
// another one in its options.
QString MoreAppsListView::title() {
    return MoreAppsTexts::text(MoreAppsTexts::moduleLanguage(), MoreAppsTexts::title);
}

QString MoreAppsListView::menuTitle() {
    return MoreAppsTexts::text(MoreAppsTexts::moduleLanguage(), MoreAppsTexts::menuTitle);
}

QString MoreAppsListView::madeBy(const QString& appName) {
    return MoreAppsTexts::text(MoreAppsTexts::moduleLanguage(), MoreAppsTexts::madeBy, appName);
}

// Runs at every show, not just the first; whether a download is due is left to the loader.
void MoreAppsListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    list_->refresh();
}

void MoreAppsListView::open(const QUrl& url) const {
    if (opener_)
        opener_(url);
    else
        QDesktopServices::openUrl(url);
}

void MoreAppsListView::rebuild() {
    // A layout item does not own its widget, so both are deleted. takeAt() returns null once the
    // layout is empty, which ends the loop.
    while (auto* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& config = list_->config();
    auto addRow = [this](MoreAppsRow::Content content, const QString& name, const QString& label,
                         const QString& hint) {
        auto* row = new MoreAppsRow(std::move(content), group_);
        row->setObjectName(name);
        row->setAccessibleName(label);
        row->setAccessibleDescription(hint);
        // The link is read from the row at click time. Deleting the row in a later rebuild() also
        // drops this connection, so the captured pointer is not used afterwards.
        connect(row, &QAbstractButton::clicked, this, [this, row] { open(row->content().link); });
        rows_->addWidget(row);
    };
    for (const auto& entry : list_->apps()) {
        auto link = entry.link(config.campaignSource());
        if (!link)
            continue; // an entry whose link cannot be formed gets no row
        addRow({.symbol = MoreAppsTexts::symbolFor(entry.symbol),
                .tile = MoreAppsTexts::tintColor(entry.tint),
                .title = entry.nameFor(language_),
                .detail = entry.detailFor(language_),
                .link = *link},
               QStringLiteral("row:") + entry.id, MoreAppsTexts::rowLabel(entry, language_),
               entry.detailFor(language_));
    }
    // Added whatever the feed holds, so a directly distributed build has at least this row even
    // with no entries.
    if (config.isDirect) {
        auto seeAll = MoreAppsTexts::text(language_, MoreAppsTexts::seeAll);
        addRow({.symbol = QStringLiteral("square.grid.2x2.fill"),
                .tile = MoreAppsTexts::tintColor(QStringLiteral("gray")),
                .title = seeAll,
                .link = MoreAppsTexts::seeAllLink(config.campaignSource())},
               QStringLiteral("seeAll"), seeAll, {});
    }
    // With no rows the panel would still paint its rounded background, so it is hidden; the footer
    // stays.
    group_->setVisible(rows_->count() > 0);
    footer_->setText(MoreAppsTexts::text(
        language_, config.isDirect ? MoreAppsTexts::footerDirect : MoreAppsTexts::footerAppStore));
}

} // namespace vellumet::MoreAppsKit

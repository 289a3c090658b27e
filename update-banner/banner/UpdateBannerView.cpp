/*
 * Draws the current offer as a row of symbol, title and buttons, with a popover for the release
 * notes. Each offerChanged signal makes rebuild() discard the row and create a new one, so no
 * widget is ever updated from one offer to the next. Buttons and their shortcuts end in the
 * banner's choose(), except What's New, which opens the popover or the browser. Resizing only
 * reruns fitTitle(), which picks the longest title that fits beside the fixed-width buttons.
 */
#include "update-banner/banner/UpdateBannerView.h"

#include "update-banner/banner/UpdateBannerTexts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace vellumet::UpdateBannerKit {

namespace T = UpdateBannerTexts;

namespace {

// The symbol's size beside callout-size text, in points.
constexpr int symbolSize = 16;
// The callout text style against the body's: 12 points to 13.
constexpr double calloutScale = 12.0 / 13.0;
// A small control's padding around its text, in points: bordered buttons,
// and the link-style button that draws no bezel.
constexpr int smallButtonPadding = 6;
constexpr int linkButtonPadding = 2;
constexpr int smallButtonVerticalPadding = 3;

// A font sized in pixels reports a point size of -1, so it is scaled in pixels instead, never
// below 1. For example, 13 points become 12.
QFont callout(QFont font) {
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * calloutScale);
    else
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * calloutScale)));
    return font;
}

// The bar's small control: exactly its text and a small padding wide, and
// never narrower, so a narrow window shortens the title, never a button.
// (The desktop style's push buttons are at least 80 pixels wide, room the
// bar cannot spare at 360.)
class SmallButton final : public QPushButton {
public:
    // The fixed policy keeps the layout from stretching or squeezing the button away from
    // sizeHint().
    SmallButton(const QString& text, int padding, QWidget* parent)
        : QPushButton(text, parent), padding_(padding) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics = fontMetrics();
        // A text 50 pixels wide gives 50 + 2 * 6 = 62 for a bordered button and 50 + 2 * 2 = 54
        // for the link; a 16-pixel line gives a height of 16 + 2 * 3 = 22.
        return {metrics.horizontalAdvance(text()) + 2 * padding_,
                metrics.height() + 2 * smallButtonVerticalPadding};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int padding_;
};

// Renders the symbol in one colour at the screen's resolution. At ratio 2 the pixmap has 32 by 32
// real pixels but is still painted in 16 by 16 logical units.
QPixmap symbol(const QColor& color, qreal ratio) {
    QSvgRenderer renderer(QStringLiteral(":/updatebanner/symbols/arrow.down.circle.svg"));
    QPixmap pixmap(QSize(symbolSize, symbolSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, symbolSize, symbolSize));
    // SourceIn keeps the alpha already drawn and replaces the colour, so the fill tints the
    // symbol's shape and leaves its surroundings transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, symbolSize, symbolSize), color);
    return pixmap;
}

QFont medium(QFont font) {
    font.setWeight(QFont::Medium);
    return font;
}

QColor secondaryColor(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

// The install button changes its title only in the installing stage; an update that is merely
// downloaded still reads "Install".
const char* titleKey(UpdateBannerAction action, UpdateBannerStage stage) {
    switch (action) {
    case UpdateBannerAction::whatsNew:
        return T::whatsNew;
    case UpdateBannerAction::skip:
        return T::skip;
    case UpdateBannerAction::later:
        return T::later;
    case UpdateBannerAction::install:
        return stage == UpdateBannerStage::installing ? T::restartToUpdate : T::install;
    }
    return "";
}

const char* hintKey(UpdateBannerAction action) {
    switch (action) {
    case UpdateBannerAction::whatsNew:
        return T::whatsNewHint;
    case UpdateBannerAction::skip:
        return T::skipHint;
    case UpdateBannerAction::later:
        return T::laterHint;
    case UpdateBannerAction::install:
        return T::installHint;
    }
    return "";
}

T::Values valuesOf(const UpdateBanner::Offer& offer) {
    return {.app = offer.appName, .version = offer.version, .current = offer.currentVersion};
}

// Link-style buttons: the text in the link colour, no bezel.
void styleAsLink(QPushButton* button) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // The link colour is written into the button's text role, so the style draws the title with it
    // without needing a style sheet.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button->setPalette(palette);
}

// The prominent button: filled with the accent colour.
void styleAsProminent(QPushButton* button) {
    const QPalette p = button->palette();
    // The colours are read from the palette now and become fixed values in the sheet. Vertical
    // padding is zero because SmallButton::sizeHint() already includes it.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                       "border-radius: 5px; padding: 0px %3px; }")
            .arg(p.color(QPalette::Highlight).name(), p.color(QPalette::HighlightedText).name())
            .arg(smallButtonPadding));
}

} // namespace

// Returns the index of the first width that fits, so the list must run from the preferred form to
// the last resort. With widths 300, 200 and 90, 250 available gives 1, and 50 gives 2 although
// nothing fits. An empty list gives -1.
int pickTitleForm(int available, const QList<int>& widths) {
    for (int k = 0; k < widths.size(); ++k)
        if (widths[k] <= available)
            return k;
    return int(widths.size()) - 1;
}

QKeySequence shortcutFor(UpdateBannerAction action) {
    const auto keys = Qt::CTRL | Qt::ALT | Qt::SHIFT;
    switch (action) {
    case UpdateBannerAction::whatsNew:
        return QKeySequence(keys | Qt::Key_N);
    case UpdateBannerAction::skip:
        return QKeySequence(keys | Qt::Key_S);
    case UpdateBannerAction::later:
        return QKeySequence(keys | Qt::Key_L);
    case UpdateBannerAction::install:
        return QKeySequence(keys | Qt::Key_I);
    }
    return {};
}

UpdateBannerView::UpdateBannerView(UpdateBanner& banner, URLOpener openURL, QWidget* parent)
    : QFrame(parent), banner_(banner), openURL_(std::move(openURL)) {
    setObjectName(QStringLiteral("UpdateBanner"));
    setAccessibleName(T::text(T::container));
    // Scaled once here and not in rebuild(), where the font would shrink again with every offer.
    setFont(callout(font())); // everything inside is callout-sized
    setAutoFillBackground(false);
    setMinimumHeight(minHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The signal reports later changes only, so the direct call below picks up an offer that is
    // already there.
    connect(&banner_, &UpdateBanner::offerChanged, this, &UpdateBannerView::rebuild);
    rebuild();
}

UpdateBannerView::~UpdateBannerView() = default;

// Gives null when the current offer has no such button, or when there is no offer, so callers must
// check.
QPushButton* UpdateBannerView::button(UpdateBannerAction action) const {
    for (const auto& [a, b] : buttons_)
        if (a == action)
            return b;
    return nullptr;
}

// Clears all parts of the old offer, then builds the row for the new one if there is one. The
// member pointers are reset before the offer is read, so without an offer fitTitle() and button()
// find nothing stale.
void UpdateBannerView::rebuild() {
    // A button, shortcut or the popover may be what is running this change,
    // so the old parts go once control is back in the event loop.
    for (QObject* old : {static_cast<QObject*>(popover_.data()), static_cast<QObject*>(content_)}) {
        // The cast also gives null for a null pointer, so a missing popover or row is skipped.
        // Hiding takes effect at once, while deletion waits.
        if (auto* widget = qobject_cast<QWidget*>(old)) {
            widget->hide();
            widget->deleteLater();
        }
    }
    for (QShortcut* shortcut : shortcuts_) {
        // Deletion is deferred, so an old shortcut would briefly coexist with its successor on the
        // same keys; Qt treats that as ambiguous and would not emit activated. Disabling it
        // prevents this.
        shortcut->setEnabled(false);
        shortcut->deleteLater();
    }
    popover_ = nullptr;
    content_ = nullptr;
    headline_ = secondary_ = nullptr;
    buttons_.clear();
    shortcuts_.clear();
    const auto& offer = banner_.offer();
    setVisible(offer.has_value());
    if (!offer)
        return;

    content_ = new QWidget(this);
    layout()->addWidget(content_);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(horizontalMargin, verticalMargin, horizontalMargin, verticalMargin);
    row->setSpacing(itemSpacing);

    auto* icon = new QLabel(content_);
    icon->setPixmap(symbol(secondaryColor(palette()), devicePixelRatioF()));
    icon->setAccessibleName(QString());
    row->addWidget(icon);

    auto* title = new QWidget(content_);
    title->setObjectName(QStringLiteral("updateBannerTitle"));
    // With the width ignored, the title's text puts no demand on the row: the title takes what the
    // buttons leave and can shrink below its text, which fitTitle() then shortens.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(titleSpacing);
    headline_ = new QLabel(title);
    headline_->setFont(medium(font()));
    // The second label gets its final text here and is only shown or hidden later, while the
    // headline stays empty until fitTitle() chooses its form.
    secondary_ = new QLabel(T::text(T::youHave, valuesOf(*offer)), title);
    QPalette secondaryPalette = secondary_->palette();
    secondaryPalette.setColor(QPalette::WindowText, secondaryColor(palette()));
    secondary_->setPalette(secondaryPalette);
    titleRow->addWidget(headline_);
    titleRow->addWidget(secondary_);
    titleRow->addStretch(1);
    row->addWidget(title, 1);
    row->addSpacing(minFlexibleSpace);

    // The offer decides which buttons appear and in what order; buttons_ records each one so that
    // it can be found by its action.
    for (UpdateBannerAction action : offer->actions()) {
        auto* b = makeButton(action, *offer);
        row->addWidget(b);
        buttons_.append({action, b});
    }
    // A child added to a widget that is already visible stays hidden until it is shown.
    content_->show();
    fitTitle();
    updateGeometry();
}

QPushButton* UpdateBannerView::makeButton(UpdateBannerAction action,
                                          const UpdateBanner::Offer& offer) {
    auto* b = new SmallButton(
        T::text(titleKey(action, offer.stage), valuesOf(offer)),
        action == UpdateBannerAction::whatsNew ? linkButtonPadding : smallButtonPadding, content_);
    // Otherwise, inside a dialog, Enter could press whichever of these buttons has the focus or
    // comes first.
    b->setAutoDefault(false);
    b->setAccessibleDescription(T::text(hintKey(action), valuesOf(offer)));
    b->setToolTip(shortcutFor(action).toString(QKeySequence::NativeText));
    switch (action) {
    case UpdateBannerAction::whatsNew:
        styleAsLink(b);
        connect(b, &QPushButton::clicked, this, &UpdateBannerView::pressWhatsNew);
        break;
    case UpdateBannerAction::skip:
        connect(b, &QPushButton::clicked, this,
                [this] { banner_.choose(UpdateBannerChoice::skip); });
        break;
    case UpdateBannerAction::later:
        connect(b, &QPushButton::clicked, this,
                [this] { banner_.choose(UpdateBannerChoice::later); });
        break;
    case UpdateBannerAction::install:
        styleAsProminent(b);
        connect(b, &QPushButton::clicked, this,
                [this] { banner_.choose(UpdateBannerChoice::install); });
        break;
    }
    // The shortcut belongs to the bar, not the button, so deleting the row does not remove it and
    // rebuild() must do so through shortcuts_. It works anywhere in the bar's window and presses
    // the button, so keyboard and mouse take the same path.
    auto* shortcut = new QShortcut(shortcutFor(action), this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, b, &QPushButton::click);
    shortcuts_ << shortcut;
    return b;
}

// Chooses between three titles: headline with the running version, headline alone, or the version
// alone. It runs after each rebuild and resize, and does nothing while there is no offer.
void UpdateBannerView::fitTitle() {
    const auto& offer = banner_.offer();
    if (!offer || !headline_)
        return;
    const T::Values values = valuesOf(*offer);
    const QString headline = T::text(T::headline, values);
    const QString versionOnly = T::text(T::versionOnly, values);
    const QFontMetrics strong(headline_->font());
    const QFontMetrics plain(secondary_->font());
    const int headlineWidth = strong.horizontalAdvance(headline);
    // Index order matters: titleForm_ 0, 1 and 2 below refer to these entries. The spacing counts
    // only in the first, the only form that shows both labels.
    const QList<int> widths = {headlineWidth + titleSpacing +
                                   plain.horizontalAdvance(secondary_->text()),
                               headlineWidth, strong.horizontalAdvance(versionOnly)};
    // The buttons never give way: in a window too narrow even for the
    // version alone, the version is cut short with an ellipsis.
    const int available = headline_->parentWidget()->width();
    titleForm_ = pickTitleForm(available, widths);
    headline_->setText(titleForm_ == 2 ? strong.elidedText(versionOnly, Qt::ElideRight, available)
                                       : headline);
    secondary_->setVisible(titleForm_ == 0);
    // The accessible name takes the uncut text, so a screen reader gets the whole version even
    // when the label shows an ellipsis.
    headline_->parentWidget()->setAccessibleName(titleForm_ == 0 ? headline + QLatin1Char(' ') +
                                                                       secondary_->text()
                                                 : titleForm_ == 1 ? headline
                                                                   : versionOnly);
}

void UpdateBannerView::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // fitTitle() measures the title's width, so the row is laid out first; otherwise it could
    // choose a form for the previous size.
    if (content_)
        content_->layout()->activate();
    fitTitle();
}

void UpdateBannerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Automatic background filling is off, so the bar paints its own. The separator lies at
    // height() - 1, the last row inside the widget.
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

void UpdateBannerView::pressWhatsNew() {
    const auto& offer = banner_.offer();
    if (!offer)
        return;
    // With no text to show, a web address is opened directly. When there is text the popover comes
    // first, and it offers the address through a button of its own.
    if (offer->notes.isEmpty() && offer->webNotesURL()) {
        openURL_(*offer->webNotesURL());
        return;
    }
    if (popover_)
        popover_->close();
    popover_ = new NotesPopover(banner_, *offer, openURL_, this);
    if (QPushButton* anchor = button(UpdateBannerAction::whatsNew)) {
        // Centres the popover under the button: for a button 40 wide starting at x 500 the middle
        // is 520, and a popover 300 wide would then start at 370.
        const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height()));
        popover_->move(below.x() - popoverWidth / 2, below.y());
    }
    popover_->show();
}

// Builds the notes window from the offer as it is now. As a Qt popup it closes on a click outside,
// and every closing deletes it.
NotesPopover::NotesPopover(UpdateBanner& banner, const UpdateBanner::Offer& offer,
                           URLOpener openURL, QWidget* parent)
    : QFrame(parent, Qt::Popup), banner_(banner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("UpdateBannerNotes"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(UpdateBannerView::popoverWidth);
    const T::Values values = valuesOf(offer);

    auto* column = new QVBoxLayout(this);
    const int m = UpdateBannerView::popoverMargin;
    column->setContentsMargins(m, m, m, m);
    column->setSpacing(UpdateBannerView::popoverSpacing);

    auto* heading = new QLabel(T::text(T::notesTitle, values), this);
    QFont headingFont = font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    column->addWidget(heading);

    auto* notes = new QLabel(offer.notes);
    // Plain text stops QLabel from guessing at rich text, so any angle brackets left in the notes
    // appear as written.
    notes->setTextFormat(Qt::PlainText);
    notes->setWordWrap(true);
    notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* scroll = new QScrollArea(this);
    // The label was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(notes);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int textWidth = UpdateBannerView::popoverWidth - 2 * m;
    // Short notes get just the height their wrapped lines need; longer ones stop at maxNotesHeight
    // and scroll. The width used for wrapping is the popover's less both margins.
    scroll->setFixedHeight(
        std::min(UpdateBannerView::maxNotesHeight, notes->heightForWidth(textWidth) + 2));
    column->addWidget(scroll);

    auto* row = new QHBoxLayout;
    if (const auto url = offer.webNotesURL()) {
        open_ = new QPushButton(T::text(T::openReleaseNotes), this);
        styleAsLink(open_);
        open_->setAutoDefault(false);
        // Opener and address are captured by value, because the offer passed to the constructor
        // may be gone when the button is clicked.
        connect(open_, &QPushButton::clicked, this, [openURL, url = *url] { openURL(url); });
        row->addWidget(open_);
    }
    row->addStretch(1);
    close_ = new QPushButton(T::text(T::close), this);
    close_->setAutoDefault(false);
    close_->setToolTip(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText));
    connect(close_, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(close_);
    // Neither install title contains a placeholder, so no values are passed.
    install_ = new QPushButton(T::text(titleKey(UpdateBannerAction::install, offer.stage)), this);
    install_->setDefault(true);
    styleAsProminent(install_);
    connect(install_, &QPushButton::clicked, this, &NotesPopover::install);
    row->addWidget(install_);
    column->addLayout(row);
}

// Handles the keys itself, so they work whichever part lets them through. Enter on the number pad
// carries KeypadModifier, which is masked out; Ctrl+Return and the like go on to the base class.
void NotesPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        install();
        return;
    }
    QFrame::keyPressEvent(event);
}

void NotesPopover::install() {
    // The reference is taken first so that nothing of the popover is read after close(). Closing
    // before choosing takes the popover off the screen before the choice can change the offer and
    // rebuild the bar.
    UpdateBanner& banner = banner_;
    close(); // deletes this popover once control returns to the event loop
    banner.choose(UpdateBannerChoice::install);
}

} // namespace vellumet::UpdateBannerKit

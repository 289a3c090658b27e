/*
 * Lays out the start page as one scrollable, vertically centred column and connects its controls
 * to the callbacks in the setup. The constructor builds the rows from top to bottom, then adds the
 * key shortcuts and the signal connections. Presses of the two buttons and drops on the slots pass
 * through zero-delay timers bound to the model, so they run after the current event is finished. A
 * derived page completes it through addSmallPrint and setCompareReady, which use the layout and
 * shortcuts kept from construction.
 */
#include "views/common/StartPage.h"

#include "views/common/DropSlotWidget.h"
#include "views/common/SymbolView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace vellumet::views {

using models::AppModel;
using models::Side;

namespace {

constexpr int kColumnSpacing = 22;
constexpr int kColumnPadding = 40;
constexpr int kHeadingSpacing = 8;
constexpr int kSlotRowSpacing = 18;
// The widest the slot row gets: 820 less the 22 arrow and two gaps of 18 leaves 762, so 381 for
// each slot unless a slot's own size limits differ.
constexpr int kSlotRowWidth = 820;
constexpr int kArrowSize = 22;
constexpr int kButtonSpacing = 12;
constexpr int kSmallPrintSpacing = 4;
constexpr int kLockSize = 13;

// `widget` as wide as the column lets it be up to its maximum width, centred.
QHBoxLayout* centred(QWidget* widget) {
    // The widget's share outweighs the margins', so the margins take only
    // what its maximum width leaves.
    constexpr int kWidgetShare = 100;
    // The row has no parent yet; the addLayout call that nests it takes it over. In a column 920
    // wide, a widget limited to 820 gets about 50 of margin on each side.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget, kWidgetShare);
    row->addStretch(1);
    return row;
}

} // namespace

QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont(style));
    setTextColor(label, WindowColor::secondary);
    return label;
}

// `setup` is moved into setup_, so everything after that reads setup_. It is declared before
// samples_ and therefore already filled when the samples title is read. The callbacks must all be
// set, because calling an empty std::function throws. Widgets created here without a parent get
// one when their layout is attached to the page.
StartPage::StartPage(AppModel* model, StartPageSetup setup, QWidget* parent)
    : QScrollArea(parent), model_(model), setup_(std::move(setup)),
      original_(new DropSlotWidget(WindowColor::secondary)),
      revised_(new DropSlotWidget(WindowColor::accent)),
      samples_(new QPushButton(setup_.samplesTitle)),
      compare_(new QPushButton(QStringLiteral("Compare"))) {
    // Lets the page grow to the viewport's height, which gives the stretches at the column's two
    // ends room to share and so centres the content.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // The scroll bar shows only when the page is taller than the window, as
    // the platform's scroll indicators do.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(kColumnSpacing);
    column->setContentsMargins(kColumnPadding, kColumnPadding, kColumnPadding, kColumnPadding);
    column->addStretch(1);

    auto* heading = new QLabel(setup_.heading);
    heading->setFont(textFont(TextStyle::largeTitle, QFont::DemiBold));
    heading->setAlignment(Qt::AlignHCenter);
    auto* introduction = secondaryLabel(setup_.introduction, TextStyle::body, page);
    introduction->setWordWrap(true);
    introduction->setAlignment(Qt::AlignHCenter);
    introduction->setMaximumWidth(setup_.introductionWidth);
    auto* headingGroup = new QVBoxLayout;
    headingGroup->setSpacing(kHeadingSpacing);
    headingGroup->addWidget(heading, 0, Qt::AlignHCenter);
    // Goes through a centred row instead of an alignment flag, which would hold the wrapped label
    // at its size hint rather than let it widen to its maximum.
    headingGroup->addLayout(centred(introduction));
    column->addLayout(headingGroup);

    auto* slotRow = new QWidget;
    slotRow->setMaximumWidth(kSlotRowWidth);
    auto* slotLayout = new QHBoxLayout(slotRow);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setSpacing(kSlotRowSpacing);
    slotLayout->addWidget(original_, 1);
    slotLayout->addWidget(
        new SymbolView(QStringLiteral("arrow.right"), WindowColor::tertiary, kArrowSize), 0,
        Qt::AlignVCenter);
    slotLayout->addWidget(revised_, 1);
    column->addLayout(centred(slotRow));
    slotRow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonSpacing);
    buttons->addStretch(1);
    buttons->addWidget(samples_);
    // Qt presses a default button on Return only inside a QDialog; the shortcuts below do it in
    // any window.
    compare_->setDefault(true);
    buttons->addWidget(compare_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // Kept as a member so that addSmallPrint can append later. It sits above the closing stretch,
    // so added lines stay within the centred block.
    smallPrint_ = new QVBoxLayout;
    smallPrint_->setSpacing(kSmallPrintSpacing);
    auto* privacy = new QHBoxLayout;
    privacy->setSpacing(kSmallPrintSpacing);
    privacy->addStretch(1);
    privacy->addWidget(new SymbolView(QStringLiteral("lock"), WindowColor::secondary, kLockSize));
    privacy->addWidget(
        secondaryLabel(QStringLiteral("Everything happens on this computer. Nothing is uploaded."),
                       TextStyle::callout, page));
    privacy->addStretch(1);
    smallPrint_->addLayout(privacy);
    column->addLayout(smallPrint_);
    column->addStretch(1);
    setWidget(page);

    // Return and Enter press Compare only while it is enabled and focus is
    // somewhere on this page.
    returnKey_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // The main Return key and the keypad's Enter have different key codes, so each needs its own
    // shortcut.
    enterKey_ = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut* key : {returnKey_, enterKey_}) {
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, compare_, &QPushButton::click);
    }

    for (Side side : models::allSides()) {
        DropSlotWidget* slotWidget = slot(side);
        // The handler holds copies of the callback and the side, not the page.
        connect(slotWidget, &DropSlotWidget::chooseRequested, model_,
                [choose = setup_.choose, side] { choose(side); });
        connect(slotWidget, &DropSlotWidget::filesDropped, this,
                [this, side](const QList<QUrl>& files) { drop(side, files); });
    }
    // The timer takes its own copy of the callback at the click, so it does not depend on setup_
    // when it fires. With the model as context, the call is dropped if the model is gone by then.
    connect(samples_, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, model_, setup_.loadSamples); });
    connect(compare_, &QPushButton::clicked, this,
            [this] { QTimer::singleShot(0, model_, setup_.compare); });
}

DropSlotWidget* StartPage::slot(Side side) const {
    return side == Side::original ? original_ : revised_;
}

void StartPage::addSmallPrint(QWidget* widget, Qt::Alignment alignment) {
    smallPrint_->addWidget(widget, 0, alignment);
}

// The button and both shortcuts change together; a disabled shortcut leaves its key to the focused
// widget. All three are enabled until the first call.
void StartPage::setCompareReady(bool ready) {
    compare_->setEnabled(ready);
    returnKey_->setEnabled(ready);
    enterKey_->setEnabled(ready);
}

void StartPage::drop(Side side, const QList<QUrl>& files) {
    // Queued on the model: loading may change the mode, which replaces this
    // page while the drop event is still being delivered to it.
    QTimer::singleShot(0, model_, [model = model_, load = setup_.load, side, files] {
        // Only a single file keeps its side: one dropped on the right slot calls load with
        // Side::revised. Any other number, an empty list included, goes to the model without a
        // side.
        if (files.size() == 1)
            load(files.front(), side);
        else
            model->handleDrop(files);
    });
}

} // namespace vellumet::views

#include "views/sheets/SheetStartView.h"

#include "base/Brand.h"
#include "models/SheetModel.h"
#include "numbers/NumbersExport.h"
#include "views/common/DropSlotWidget.h"
#include "views/common/SymbolView.h"
#include "views/common/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace vellumet::views {

using models::AppModel;
using models::Side;
using models::Then;

namespace {

constexpr int kColumnSpacing = 22;
constexpr int kColumnPadding = 40;
constexpr int kHeadingSpacing = 8;
constexpr int kIntroductionWidth = 580;
constexpr int kSlotRowSpacing = 18;
constexpr int kSlotRowWidth = 820;
constexpr int kArrowSize = 22;
constexpr int kButtonSpacing = 12;
constexpr int kSmallPrintSpacing = 4;
constexpr int kLockSize = 13;

QLabel* secondaryLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont(style));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, resolved(WindowColor::secondary, p));
    label->setPalette(p);
    return label;
}

// `widget` as wide as the column lets it be up to its maximum width, centred.
QHBoxLayout* centred(QWidget* widget) {
    // The widget's share outweighs the margins', so the margins take only
    // what its maximum width leaves.
    constexpr int kWidgetShare = 100;
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(widget, kWidgetShare);
    row->addStretch(1);
    return row;
}

} // namespace

SlotContent workbookSlotContent(Side side, const Workbook* workbook) {
    const QString title = models::title(side);
    if (!workbook)
        return {
            .symbol = QStringLiteral("tablecells.badge.ellipsis"),
            .title = title,
            .hint = QStringLiteral("Drop an .xlsx, CSV or Numbers file here"),
            .buttonTitle = QStringLiteral("Choose…"),
            .dashed = true,
            .accessibleLabel =
                QStringLiteral("%1: no spreadsheet yet. Drop a file or choose one.").arg(title)};
    const QString summary = workbook->summary();
    return {.symbol = QStringLiteral("tablecells.fill"),
            .title = title,
            .name = workbook->name,
            .info = QStringLiteral("%1 · %2").arg(label(workbook->format), summary),
            .buttonTitle = QStringLiteral("Replace…"),
            .dashed = false,
            .accessibleLabel = QStringLiteral("%1: %2, %3").arg(title, workbook->name, summary)};
}

SheetStartView::SheetStartView(AppModel* model, QWidget* parent)
    : QScrollArea(parent), model_(model), original_(new DropSlotWidget(WindowColor::secondary)),
      revised_(new DropSlotWidget(WindowColor::accent)),
      samples_(new QPushButton(QStringLiteral("Try the Sample Workbooks"))),
      compare_(new QPushButton(QStringLiteral("Compare"))), numbers_(new QLabel) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(kColumnSpacing);
    column->setContentsMargins(kColumnPadding, kColumnPadding, kColumnPadding, kColumnPadding);
    column->addStretch(1);

    auto* heading = new QLabel(QStringLiteral("Compare two versions of a spreadsheet"));
    heading->setFont(textFont(TextStyle::largeTitle, QFont::DemiBold));
    heading->setAlignment(Qt::AlignHCenter);
    auto* introduction = secondaryLabel(
        QStringLiteral(
            "Excel (.xlsx), CSV, TSV or Numbers. Every changed value and formula, cell "
            "by cell, with inserted, deleted and moved rows and columns, sheet by sheet."),
        TextStyle::body, page);
    introduction->setWordWrap(true);
    introduction->setAlignment(Qt::AlignHCenter);
    introduction->setMaximumWidth(kIntroductionWidth);
    auto* headingGroup = new QVBoxLayout;
    headingGroup->setSpacing(kHeadingSpacing);
    headingGroup->addWidget(heading, 0, Qt::AlignHCenter);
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
    compare_->setDefault(true);
    buttons->addWidget(compare_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto* smallPrint = new QVBoxLayout;
    smallPrint->setSpacing(kSmallPrintSpacing);
    auto* privacy = new QHBoxLayout;
    privacy->setSpacing(kSmallPrintSpacing);
    privacy->addStretch(1);
    privacy->addWidget(new SymbolView(QStringLiteral("lock"), WindowColor::secondary, kLockSize));
    privacy->addWidget(
        secondaryLabel(QStringLiteral("Everything happens on this computer. Nothing is uploaded."),
                       TextStyle::callout, page));
    privacy->addStretch(1);
    smallPrint->addLayout(privacy);
    numbers_->setTextFormat(Qt::PlainText);
    numbers_->setFont(textFont(TextStyle::callout));
    numbers_->setWordWrap(true);
    numbers_->setAlignment(Qt::AlignHCenter);
    QPalette secondary = numbers_->palette();
    secondary.setColor(QPalette::WindowText, resolved(WindowColor::secondary, secondary));
    numbers_->setPalette(secondary);
    smallPrint->addWidget(numbers_);
    auto* scope =
        secondaryLabel(QStringLiteral("Compares cell values and formulas. Charts, comments and "
                                      "macros aren’t compared; formats only when you turn "
                                      "them on."),
                       TextStyle::callout, page);
    scope->setWordWrap(true);
    scope->setAlignment(Qt::AlignHCenter);
    smallPrint->addWidget(scope);
    column->addLayout(smallPrint);
    column->addStretch(1);
    setWidget(page);

    // Return and Enter press Compare only while it is enabled and focus is
    // somewhere on this page.
    returnKey_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
    enterKey_ = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut* key : {returnKey_, enterKey_}) {
        key->setContext(Qt::WidgetWithChildrenShortcut);
        connect(key, &QShortcut::activated, compare_, &QPushButton::click);
    }

    for (Side side : models::allSides()) {
        DropSlotWidget* slotWidget = slot(side);
        connect(slotWidget, &DropSlotWidget::chooseRequested, model_,
                [this, side] { model_->sheets()->choose(side); });
        connect(slotWidget, &DropSlotWidget::filesDropped, this,
                [this, side](const QList<QUrl>& files) { drop(side, files); });
    }
    connect(samples_, &QPushButton::clicked, this, [this] {
        QTimer::singleShot(0, model_, [model = model_] { model->sheets()->loadSamples(); });
    });
    connect(compare_, &QPushButton::clicked, this, [this] {
        QTimer::singleShot(0, model_, [model = model_] { model->sheets()->compare(); });
    });
    connect(model_->sheets(), &models::SheetModel::originalChanged, this, [this] {
        refreshSlot(Side::original);
        refreshCompare();
    });
    connect(model_->sheets(), &models::SheetModel::revisedChanged, this, [this] {
        refreshSlot(Side::revised);
        refreshCompare();
    });
    refreshSlot(Side::original);
    refreshSlot(Side::revised);
    refreshCompare();
    refreshNumbersNote();
}

DropSlotWidget* SheetStartView::slot(Side side) const {
    return side == Side::original ? original_ : revised_;
}

void SheetStartView::refreshSlot(Side side) {
    const auto& workbook =
        side == Side::original ? model_->sheets()->original() : model_->sheets()->revised();
    slot(side)->setContent(workbookSlotContent(side, workbook.get()));
    // The small print is built again with the page's content.
    refreshNumbersNote();
}

void SheetStartView::refreshNumbersNote() {
    numbers_->setText(
        NumbersExport::isInstalled()
            ? QStringLiteral("Numbers files are exported to Excel by Numbers itself; the system "
                             "asks once to let %1 control Numbers.")
                  .arg(Brand::name)
            : QStringLiteral(
                  "Numbers isn’t installed: export Numbers files to Excel (File › Export To › "
                  "Excel) first."));
}

void SheetStartView::refreshCompare() {
    const bool ready = model_->sheets()->original() && model_->sheets()->revised();
    compare_->setEnabled(ready);
    returnKey_->setEnabled(ready);
    enterKey_->setEnabled(ready);
}

void SheetStartView::drop(Side side, const QList<QUrl>& files) {
    // Queued on the model: loading may change the mode, which replaces this
    // page while the drop event is still being delivered to it.
    QTimer::singleShot(0, model_, [model = model_, side, files] {
        if (files.size() == 1)
            model->sheets()->load(files.front(), side, Then::compare);
        else
            model->handleDrop(files);
    });
}

} // namespace vellumet::views

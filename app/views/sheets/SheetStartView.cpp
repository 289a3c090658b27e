/*
 * Sets up the page shown before a spreadsheet comparison exists and keeps its two workbook slots
 * current. spreadsheetsSetup hands the shared StartPage its texts and a set of callbacks that call
 * the SheetModel. When the model reports a changed workbook, the page reads that side again, turns
 * it into slot content with workbookSlotContent and works out anew whether comparing is possible.
 * The signals carry no workbook here; the model is asked for it each time.
 */
#include "views/sheets/SheetStartView.h"

#include "base/Brand.h"
#include "models/SheetModel.h"
#include "numbers/NumbersExport.h"

#include <QLabel>

namespace vellumet::views {

using models::AppModel;
using models::Side;
using models::Then;

namespace {

constexpr int kIntroductionWidth = 580;

// Numbers files are offered only where Numbers can export them.
QString kinds() {
    return NumbersExport::isInstalled() ? QStringLiteral("Excel (.xlsx), CSV, TSV or Numbers")
                                        : QStringLiteral("Excel (.xlsx), CSV or TSV");
}

// The callbacks keep the bare model pointer and run later, on user actions, so the model must
// outlive the page.
StartPageSetup spreadsheetsSetup(AppModel* model) {
    return {
        .heading = QStringLiteral("Compare two versions of a spreadsheet"),
        .introduction =
            kinds() + QStringLiteral(". Every changed value and formula, cell by cell, with "
                                     "inserted, deleted and moved rows and columns, sheet by "
                                     "sheet."),
        .introductionWidth = kIntroductionWidth,
        .samplesTitle = QStringLiteral("Try the Sample Workbooks"),
        .choose = [model](Side side) { model->sheets()->choose(side); },
        .load = [model](const QUrl& file,
                        Side side) { model->sheets()->load(file, side, Then::compare); },
        .loadSamples = [model] { model->sheets()->loadSamples(); },
        .compare = [model] { model->sheets()->compare(); },
    };
}

} // namespace

// Describes one slot from its arguments and from whether Numbers is installed. A null workbook
// gives the dashed, empty slot with a hint; a loaded one gives its name, kind and size in place of
// the hint.
SlotContent workbookSlotContent(Side side, const Workbook* workbook) {
    const QString title = models::title(side);
    if (!workbook)
        return {
            .symbol = QStringLiteral("tablecells.badge.ellipsis"),
            .title = title,
            .hint = NumbersExport::isInstalled()
                        ? QStringLiteral("Drop an .xlsx, CSV or Numbers file here")
                        : QStringLiteral("Drop an .xlsx, CSV or TSV file here"),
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

// The base page is constructed before numbers_, whose initializer already needs widget(). The
// label starts out empty and gets its text from refreshNumbersNote.
SheetStartView::SheetStartView(AppModel* model, QWidget* parent)
    : StartPage(model, spreadsheetsSetup(model), parent),
      numbers_(secondaryLabel(QString(), TextStyle::callout, widget())) {
    numbers_->setWordWrap(true);
    numbers_->setAlignment(Qt::AlignHCenter);
    addSmallPrint(numbers_);
    auto* scope =
        secondaryLabel(QStringLiteral("Compares cell values and formulas. Charts, comments and "
                                      "macros aren’t compared; formats only when you turn "
                                      "them on."),
                       TextStyle::callout, widget());
    scope->setWordWrap(true);
    scope->setAlignment(Qt::AlignHCenter);
    addSmallPrint(scope);

    // Each side's signal refreshes its own slot, but the compare state depends on both sides and
    // is worked out after either change.
    connect(model_->sheets(), &models::SheetModel::originalChanged, this, [this] {
        refreshSlot(Side::original);
        refreshCompare();
    });
    connect(model_->sheets(), &models::SheetModel::revisedChanged, this, [this] {
        refreshSlot(Side::revised);
        refreshCompare();
    });
    // The signals report later changes only, so workbooks the model already holds are read here
    // once.
    refreshSlot(Side::original);
    refreshSlot(Side::revised);
    refreshCompare();
    refreshNumbersNote();
}

void SheetStartView::refreshSlot(Side side) {
    const auto& workbook =
        side == Side::original ? model_->sheets()->original() : model_->sheets()->revised();
    // A side without a workbook passes null, which workbookSlotContent turns into the empty slot.
    slot(side)->setContent(workbookSlotContent(side, workbook.get()));
    // The small print is built again with the page's content.
    refreshNumbersNote();
}

// Asks again whether Numbers is installed, so the text follows an installation or removal made
// while the page is open, from the next refresh on.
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
    // Both workbooks must be present; with just one loaded, comparing stays unavailable.
    setCompareReady(model_->sheets()->original() && model_->sheets()->revised());
}

} // namespace vellumet::views

/*
 * Builds the strip above a sheet comparison and keeps it in step with the SheetModel. The
 * constructor lays out the settings row and the key note, connects the model's signals, then fills
 * in the badges and the picker. A new comparison goes through setComparison, which rebuilds the
 * badges and notes; a change of sheet or options goes through refreshKeyPicker, which refills the
 * existing picker. The user's choices run the other way, from the widgets into the model.
 * buildOptions has to run before refreshKeyPicker, which uses the picker and its group without
 * testing them.
 */
#include "views/sheets/SheetHeader.h"

#include "views/common/MiddleElidedLabel.h"
#include "views/common/SymbolView.h"
#include "views/common/Symbols.h"
#include "views/common/TextStyles.h"
#include "views/sheets/SheetTexts.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vellumet::views {

using models::Side;

namespace {

constexpr int kHeaderSpacing = 8;
constexpr int kHeaderSideMargin = 16;
constexpr int kHeaderTopMargin = 10;
constexpr int kBadgeIconSize = 24;
constexpr int kOptionsSpacing = 16;
// Sets the gap between title and control in both settings groups, the key picker's as well as the
// tolerance's.
constexpr int kToleranceSpacing = 6;

// Plain text is forced because a QLabel by default guesses from the content whether to read it as
// rich text.
QLabel* plainLabel(const QString& text, TextStyle style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textFont(style));
    return label;
}

QString keyChoiceTitle(const QString& name) {
    return QStringLiteral("Key column: ") + name;
}

QString keyNotUsedText() {
    return QStringLiteral(
        "No column of the original sheet has this name; rows are matched by their contents.");
}

// A key column the shown comparison was asked for on this sheet but could
// not find in the original sheet's header. Read from the comparison's own
// options, so a comparison still running with a new key shows no note yet.
bool keyUnused(const SheetDiff& diff, const models::SheetComparisonRef& comparison) {
    // Without a comparison there are no options to read, so nothing counts as asked for.
    if (!comparison)
        return false;
    const QMap<QString, QString>& keys = comparison->options().keyColumns;
    // The key may be stored under the sheet's former name or its present one. For a sheet renamed
    // from "Costs" to "Budget", an entry under either name counts.
    const bool asked =
        (diff.renamedFrom && keys.contains(*diff.renamedFrom)) || keys.contains(diff.name);
    return asked && !diff.keyName();
}

} // namespace

WorkbookBadge::WorkbookBadge(Side side, const Workbook& book, QWidget* parent)
    : SideBadge(side, formatSymbol(book.format), kBadgeIconSize, book.name,
                label(book.format) + QStringLiteral(" · ") + book.summary(), parent) {}

SheetHeader::SheetHeader(models::AppModel* model, models::SheetComparisonRef comparison,
                         QWidget* parent)
    : QWidget(parent), model_(model), comparison_(std::move(comparison)) {
    // This layout must stay a QVBoxLayout, since buildWorkbooks casts layout() back to that type
    // to insert at its top.
    auto* column = new QVBoxLayout(this);
    column->setSpacing(kHeaderSpacing);
    column->setContentsMargins(kHeaderSideMargin, kHeaderTopMargin, kHeaderSideMargin,
                               kHeaderTopMargin);
    column->addWidget(buildOptions());
    keyNote_ = plainLabel(keyNotUsedText(), TextStyle::callout, this);
    keyNote_->setWordWrap(true);
    setTextColor(keyNote_, WindowColor::valueChange);
    column->addWidget(keyNote_);

    models::SheetModel* sheets = model_->sheets();
    // The swapped workbooks show once their comparison is stored.
    connect(sheets, &models::SheetModel::comparisonChanged, this,
            [this, sheets] { setComparison(sheets->comparison()); });
    // Both a change of sheet and a change of options can alter the entries, the chosen key and the
    // note, so both signals lead to the same full refresh.
    connect(sheets, &models::SheetModel::currentDiffChanged, this, &SheetHeader::refreshKeyPicker);
    // No swap while a file is read (see SheetModel::swap).
    connect(model_, &models::AppModel::busyChanged, this, [this, sheets] {
        // The button is null while there is no comparison, and buildWorkbooks replaces it, so the
        // member is read at the time of the signal.
        if (swap_)
            swap_->setEnabled(sheets->canSwap());
    });
    connect(sheets, &models::SheetModel::optionsChanged, this, &SheetHeader::refreshKeyPicker);
    // The badges are inserted at index 0, so they end up above the settings row although they are
    // made after it.
    buildWorkbooks();
    refreshKeyPicker();
}

void SheetHeader::setComparison(models::SheetComparisonRef comparison) {
    // An empty reference keeps the current display, and the comparison already shown causes no
    // rebuild.
    if (!comparison || comparison == comparison_)
        return;
    comparison_ = std::move(comparison);
    buildWorkbooks();
    // The note depends on the options of the model's comparison, so it is worked out again along
    // with the badges.
    refreshKeyPicker();
}

// Null while no comparison is held. The pointer is valid until the next buildWorkbooks, which
// deletes the badges with their container.
WorkbookBadge* SheetHeader::badge(Side side) const {
    return side == Side::original ? original_ : revised_;
}

void SheetHeader::buildWorkbooks() {
    // Made anew and put in place whole, so its new children show.
    auto* replaced = new QWidget(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, replaced);
    // Deleting the container also deletes its child badges, swap button and note lines, so each
    // member pointing at them is reset below before anything can use it. On the first call the
    // pointer is null and the delete does nothing.
    delete workbooks_;
    workbooks_ = replaced;
    notes_.clear();
    original_ = revised_ = nullptr;
    swap_ = nullptr;
    auto* column = new QVBoxLayout(workbooks_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kHeaderSpacing);
    // Leaves an empty container in place, with the badge and swap pointers null.
    if (!comparison_)
        return;

    original_ = new WorkbookBadge(Side::original, comparison_->old(), workbooks_);
    revised_ = new WorkbookBadge(Side::revised, comparison_->new_(), workbooks_);
    swap_ = makeSwapButton(workbooks_);
    // The state is set here as well as on busyChanged; a button made while swapping is not
    // possible would otherwise stay enabled until the next signal.
    swap_->setEnabled(model_->sheets()->canSwap());
    connect(swap_, &QToolButton::clicked, model_->sheets(), &models::SheetModel::swap);
    column->addLayout(badgeRow(original_, swap_, revised_));

    // Adds one line per note to the layout and records it in notes_, so the original's notes come
    // before the revised workbook's. A workbook without notes adds nothing.
    const auto addNotes = [&](const QString& prefix, const QStringList& notes) {
        for (const QString& note : notes)
            notes_ << addNoteLine(column, QStringLiteral("info.circle"), WindowColor::secondary,
                                  prefix + note, workbooks_);
    };
    addNotes(QStringLiteral("Original: "), comparison_->old().notes);
    addNotes(QStringLiteral("Revised: "), comparison_->new_().notes);
}

QWidget* SheetHeader::buildOptions() {
    auto* options = new QWidget(this);
    auto* row = new QHBoxLayout(options);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kOptionsSpacing);

    // Title and picker share one parent widget so that refreshKeyPicker can hide both with a
    // single call; the tolerance group stays visible.
    pickerGroup_ = new QWidget(options);
    auto* picker = new QHBoxLayout(pickerGroup_);
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(kToleranceSpacing);
    QLabel* pickerTitle =
        plainLabel(QStringLiteral("Match rows by"), TextStyle::callout, pickerGroup_);
    picker_ = new QComboBox(pickerGroup_);
    picker_->setFont(textFont(TextStyle::callout));
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setAccessibleName(pickerTitle->text());
    // The buddy ties the title to the picker for keyboard focus, and the accessible name above
    // repeats the title for screen readers.
    pickerTitle->setBuddy(picker_);
    pickerGroup_->setToolTip(QStringLiteral(
        "Pick a column with a unique ID (an order number, SKU, email) so moved rows show as "
        "moved and edits stay with their row."));
    picker->addWidget(pickerTitle);
    picker->addWidget(picker_);
    // Only the user's choices reach the model, not the picker's own refills.
    connect(picker_, &QComboBox::activated, this, &SheetHeader::keyChosen);
    row->addWidget(pickerGroup_);

    auto* toleranceGroup = new QWidget(options);
    auto* tolerance = new QHBoxLayout(toleranceGroup);
    tolerance->setContentsMargins(0, 0, 0, 0);
    tolerance->setSpacing(kToleranceSpacing);
    toleranceGroup->setToolTip(QStringLiteral("Differences this small or smaller between two "
                                              "numbers aren’t reported (0 reports every "
                                              "difference)."));
    tolerance->addWidget(plainLabel(QStringLiteral("Ignore number differences up to"),
                                    TextStyle::callout, toleranceGroup));
    tolerance_ = new ToleranceField(model_->sheets(), toleranceGroup);
    tolerance_->setFont(textFont(TextStyle::callout));
    tolerance->addWidget(tolerance_);
    row->addWidget(toleranceGroup);
    // The stretch takes up the spare width and keeps both groups at the leading edge.
    row->addStretch(1);
    return options;
}

// Refills the picker from the model's current sheet and selects the stored key. It copes with no
// current sheet: the group and the note are hidden, and the picker is left with its first entry
// and the separator.
void SheetHeader::refreshKeyPicker() {
    models::SheetModel* sheets = model_->sheets();
    const SheetDiff* diff = sheets->currentDiff();
    const bool matched = diff && diff->status == SheetDiff::Status::matched;
    pickerGroup_->setVisible(matched);
    const std::optional<QString> key = diff ? sheets->keyColumn(*diff) : std::nullopt;
    // The test of matched comes first because it also proves that diff is not null before it is
    // dereferenced.
    keyNote_->setVisible(matched && keyUnused(*diff, sheets->comparison()));

    picker_->clear();
    // The empty data string stands for matching by contents. keyChosen turns it back into no key,
    // and findData below finds this entry when no key is stored.
    picker_->addItem(QStringLiteral("Row contents"), QString());
    // The separator takes up index 1, so column names start at index 2. Choices are therefore
    // identified by their item data and not by counting positions.
    picker_->insertSeparator(1);
    if (diff)
        for (const QString& name : diff->keyChoices())
            picker_->addItem(keyChoiceTitle(name), name);
    // A stored key the shown choices do not offer still shows by name.
    const int chosen = picker_->findData(key.value_or(QString()));
    // A stored key that is not offered makes findData return -1, and a combo box without a current
    // item shows its placeholder. With "SKU" stored but missing from the choices, the closed
    // picker reads "Key column: SKU".
    picker_->setPlaceholderText(key ? keyChoiceTitle(*key) : QString());
    picker_->setCurrentIndex(chosen);
}

// Reads the bare column name from the item data, since the visible text carries the "Key column: "
// prefix. Choosing "Row contents" gives an empty name and so clears the key.
void SheetHeader::keyChosen(int index) {
    const QString name = picker_->itemData(index).toString();
    model_->sheets()->setKeyColumn(name.isEmpty() ? std::nullopt : std::optional(name));
}

} // namespace vellumet::views

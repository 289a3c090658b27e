/*
 * Builds one toolbar for both compare modes and shows the half that fits the current one. Clicks
 * go to AppModel for documents or to its SheetModel for spreadsheets. Their signals come back to
 * the follow methods: followMode sets what is visible, followComparisons what is enabled, and the
 * two option methods set the check marks. Every button and menu is built before the first follow
 * call, because those methods use the actions and item lists without checking them.
 */
#include "views/main/ContentToolbar.h"

#include "models/SheetModel.h"
#include "views/common/CommandKeys.h"
#include "views/common/CommandTables.h"
#include "views/common/Symbols.h"
#include "views/common/WindowColors.h"
#include "views/main/ModePicker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalBlocker>
#include <QToolButton>

namespace vellumet::views {

using models::AppModel;
using models::CompareMode;
using models::ExportKind;
using models::SheetExportKind;
using models::SheetModel;

namespace {

// Between the mode picker and the view picker.
constexpr int kPrincipalSpacing = 12;

// A widget that takes the free width of the toolbar, so the groups beside
// it go to the edges and the centre.
QWidget* flexibleSpace(QWidget* parent) {
    auto* space = new QWidget(parent);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}

} // namespace

// The order of the calls is the order on screen: the change arrows, a flexible space, the pickers,
// another flexible space, then the menus. Both modes' menus are created here once and later only
// shown or hidden.
ContentToolbar::ContentToolbar(AppModel* model, QWidget* parent)
    : QToolBar(QStringLiteral("Toolbar"), parent), model_(model),
      previous_(new QAction(QStringLiteral("Previous Change"), this)),
      next_(new QAction(QStringLiteral("Next Change"), this)),
      modePicker_(new ModePicker(model, this)), viewPicker_(new ViewPicker(model, this)) {
    setMovable(false);
    setFloatable(false);
    // A main window's right-click menu for its toolbars could otherwise hide this one.
    setContextMenuPolicy(Qt::PreventContextMenu);

    previous_->setToolTip(
        QStringLiteral("Previous change (%1)").arg(nativeKeys(previousChangeKeys())));
    next_->setToolTip(QStringLiteral("Next change (%1)").arg(nativeKeys(nextChangeKeys())));
    symbols_ << std::pair{previous_, QStringLiteral("chevron.up")}
             << std::pair{next_, QStringLiteral("chevron.down")};
    addAction(previous_);
    addAction(next_);
    connect(previous_, &QAction::triggered, this, [this] { step(-1); });
    connect(next_, &QAction::triggered, this, [this] { step(+1); });

    addWidget(flexibleSpace(this));
    // The pickers sit in a plain container, so followMode can call setVisible on the view picker
    // directly. A widget added straight to a QToolBar has to be shown and hidden through the
    // action that addWidget returns.
    auto* principal = new QWidget(this);
    auto* row = new QHBoxLayout(principal);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kPrincipalSpacing);
    row->addWidget(modePicker_, 0, Qt::AlignVCenter);
    row->addWidget(viewPicker_, 0, Qt::AlignVCenter);
    addWidget(principal);
    addWidget(flexibleSpace(this));

    ignore_ =
        addMenuButton(QStringLiteral("Ignore"), QStringLiteral("line.3.horizontal.decrease.circle"),
                      QStringLiteral("What the comparison ignores"));
    buildIgnoreMenu(ignore_);
    options_ = addMenuButton(QStringLiteral("Options"),
                             QStringLiteral("line.3.horizontal.decrease.circle"),
                             QStringLiteral("What the comparison looks at"));
    buildOptionsMenu(options_);
    export_ = addMenuButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"),
                            QStringLiteral("Export the change report or the redline"));
    sheetExport_ =
        addMenuButton(QStringLiteral("Export"), QStringLiteral("square.and.arrow.up"),
                      QStringLiteral("Export the change report (PDF) or the changes as CSV"));
    buildExportMenus();
    // Comes after the last addMenuButton call, since it gives icons only to the actions already in
    // symbols_.
    applyIcons();

    SheetModel* sheets = model_->sheets();
    connect(model_, &AppModel::compareModeChanged, this, &ContentToolbar::followMode);
    connect(model_, &AppModel::comparisonChanged, this, &ContentToolbar::followComparisons);
    connect(sheets, &SheetModel::comparisonChanged, this, &ContentToolbar::followComparisons);
    connect(model_, &AppModel::optionsChanged, this, &ContentToolbar::followDocumentOptions);
    connect(sheets, &SheetModel::optionsChanged, this, &ContentToolbar::followSheetOptions);
    followMode();
    followComparisons();
    followDocumentOptions();
    followSheetOptions();
}

// The action must be added before widgetForAction is asked, as the toolbar creates the button at
// that point. InstantPopup opens the menu on a plain click, which suits an action that does
// nothing by itself when triggered. The symbol is kept in symbols_ so that the icon can be drawn
// again later.
QAction* ContentToolbar::addMenuButton(const QString& title, const QString& symbol,
                                       const QString& help) {
    auto* action = new QAction(title, this);
    action->setToolTip(help);
    action->setMenu(new QMenu(title, this));
    symbols_ << std::pair{action, symbol};
    addAction(action);
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAccessibleName(title);
    }
    return action;
}

// Like the three getters after it, looks the button up through its action and gives null if the
// toolbar holds no tool button for that action.
QToolButton* ContentToolbar::ignoreButton() const {
    return qobject_cast<QToolButton*>(widgetForAction(ignore_));
}

QToolButton* ContentToolbar::optionsButton() const {
    return qobject_cast<QToolButton*>(widgetForAction(options_));
}

QToolButton* ContentToolbar::exportButton() const {
    return qobject_cast<QToolButton*>(widgetForAction(export_));
}

QToolButton* ContentToolbar::sheetExportButton() const {
    return qobject_cast<QToolButton*>(widgetForAction(sheetExport_));
}

// Appends one item per toggle in the order of documentToggles. followDocumentOptions pairs the two
// by index, so separators stay out of ignoreItems_ and nothing else may be added to it.
void ContentToolbar::buildIgnoreMenu(QAction* owner) {
    QMenu* menu = owner->menu();
    for (const DocumentToggle& toggle : documentToggles()) {
        if (toggle.dividerBefore)
            menu->addSeparator();
        QAction* item = menu->addAction(toggle.title);
        item->setCheckable(true);
        // Listens to triggered, which follows a user's choice but not setChecked, so updating the
        // check marks from the model cannot write back to it.
        connect(item, &QAction::triggered, this, [this, flag = toggle.flag](bool on) {
            // Changes one flag in a copy of the current options and hands over the whole set, so
            // the other flags keep their values.
            CompareOptions options = model_->options();
            options.*flag = on;
            model_->setOptions(options);
        });
        ignoreItems_ << item;
    }
}

// The spreadsheet twin of buildIgnoreMenu, with the same pairing by index between optionItems_ and
// sheetToggles.
void ContentToolbar::buildOptionsMenu(QAction* owner) {
    QMenu* menu = owner->menu();
    for (const SheetToggle& toggle : sheetToggles()) {
        if (toggle.dividerBefore)
            menu->addSeparator();
        QAction* item = menu->addAction(toggle.title);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, flag = toggle.flag](bool on) {
            SheetCompareOptions options = model_->sheets()->options();
            options.*flag = on;
            model_->sheets()->setOptions(options);
        });
        optionItems_ << item;
    }
}

// In both lists the export kinds come first, in the order the models give them, and the print item
// is last: with three kinds, print would be at index 3. The separators are not in the lists.
void ContentToolbar::buildExportMenus() {
    QMenu* documents = export_->menu();
    for (ExportKind kind : models::allExportKinds()) {
        QAction* item = documents->addAction(exportTitle(kind));
        connect(item, &QAction::triggered, this, [this, kind] { model_->export_(kind); });
        exportItems_ << item;
    }
    documents->addSeparator();
    QAction* print = documents->addAction(printTitle());
    connect(print, &QAction::triggered, this, [this] { model_->printReport(); });
    exportItems_ << print;

    QMenu* sheets = sheetExport_->menu();
    for (SheetExportKind kind : models::allSheetExportKinds()) {
        QAction* item = sheets->addAction(exportTitle(kind));
        connect(item, &QAction::triggered, this, [this, kind] { model_->sheets()->export_(kind); });
        sheetExportItems_ << item;
    }
    sheets->addSeparator();
    QAction* sheetPrint = sheets->addAction(printTitle());
    connect(sheetPrint, &QAction::triggered, this, [this] { model_->sheets()->printReport(); });
    sheetExportItems_ << sheetPrint;
}

// A delta of -1 goes to the previous change and +1 to the next. The mode is read at each click, so
// the same two arrows serve both models.
void ContentToolbar::step(int delta) {
    if (model_->compareMode() == CompareMode::documents)
        model_->move(delta);
    else
        model_->sheets()->step(delta);
}

// Exactly one of the two Export buttons is visible at a time, which is why they can share a title
// and an icon. It ends with followComparisons because the arrows depend on the mode as well.
void ContentToolbar::followMode() {
    const bool documents = model_->compareMode() == CompareMode::documents;
    viewPicker_->setVisible(documents);
    ignore_->setVisible(documents);
    export_->setVisible(documents);
    options_->setVisible(!documents);
    sheetExport_->setVisible(!documents);
    followComparisons();
}

// The arrows go by the current mode's comparison, the other controls by their own model's. With
// compared documents but no compared spreadsheets, switching to spreadsheets disables the arrows,
// while the hidden document export stays enabled for the way back.
void ContentToolbar::followComparisons() {
    const bool documents = model_->compareMode() == CompareMode::documents;
    const bool compared =
        documents ? bool(model_->comparison()) : bool(model_->sheets()->comparison());
    previous_->setEnabled(compared);
    next_->setEnabled(compared);
    viewPicker_->setEnabled(bool(model_->comparison()));
    export_->setEnabled(bool(model_->comparison()));
    sheetExport_->setEnabled(bool(model_->sheets()->comparison()));
}

// Item i shows the flag of toggle i, read through its member pointer, so the menu follows the
// options wherever they were changed.
void ContentToolbar::followDocumentOptions() {
    const CompareOptions& options = model_->options();
    for (qsizetype i = 0; i < ignoreItems_.size(); ++i) {
        const QSignalBlocker blocker(ignoreItems_[i]);
        ignoreItems_[i]->setChecked(options.*(documentToggles()[i].flag));
    }
}

void ContentToolbar::followSheetOptions() {
    const SheetCompareOptions& options = model_->sheets()->options();
    for (qsizetype i = 0; i < optionItems_.size(); ++i) {
        const QSignalBlocker blocker(optionItems_[i]);
        optionItems_[i]->setChecked(options.*(sheetToggles()[i].flag));
    }
}

// The icons are drawn in the palette's text colour at this moment and do not adapt by themselves,
// so changeEvent calls this again when the palette changes.
void ContentToolbar::applyIcons() {
    const QColor ink = resolved(WindowColor::text, palette());
    for (const auto& [action, symbol] : symbols_)
        action->setIcon(Symbols::icon(symbol, ink));
}

void ContentToolbar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        applyIcons();
    QToolBar::changeEvent(event);
}

} // namespace vellumet::views

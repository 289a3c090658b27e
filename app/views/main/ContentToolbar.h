#pragma once

// The main window's one toolbar, whose content follows the compare mode.
// Documents: "Previous Change" and "Next Change" at the leading edge, the
// mode picker and the "View" picker in the centre, the "Ignore" and
// "Export" menus at the trailing edge. Spreadsheets: the same without the
// view picker, and "Options" in place of "Ignore".
//
// Navigation, the view picker and Export are enabled only while the shown
// mode has a comparison; the options menus and the mode picker always are.
// The menus' ticks follow the models' options whoever writes them; a tick
// the user changes writes the mode's whole options back with that one flag
// changed. The controls carry no shortcuts: their help texts name the menu
// bar's. Every action calls the models at once; the models run the work.

#include "models/AppModel.h"

#include <QList>
#include <QToolBar>

class QToolButton;

namespace vellumet::views {

class ModePicker;
class ViewPicker;

class ContentToolbar : public QToolBar {
    Q_OBJECT

public:
    explicit ContentToolbar(models::AppModel* model, QWidget* parent = nullptr);

    QAction* previousAction() const { return previous_; }
    QAction* nextAction() const { return next_; }
    ModePicker* modePicker() const { return modePicker_; }
    ViewPicker* viewPicker() const { return viewPicker_; }
    // The menus' buttons; a hidden one belongs to the other mode.
    QToolButton* ignoreButton() const;
    QToolButton* optionsButton() const;
    QToolButton* exportButton() const;
    QToolButton* sheetExportButton() const;
    // The items of a menu, dividers left out, in order.
    QList<QAction*> ignoreItems() const { return ignoreItems_; }
    QList<QAction*> optionItems() const { return optionItems_; }
    QList<QAction*> exportItems() const { return exportItems_; }
    QList<QAction*> sheetExportItems() const { return sheetExportItems_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QAction* addMenuButton(const QString& title, const QString& symbol, const QString& help);
    void buildIgnoreMenu(QAction* owner);
    void buildOptionsMenu(QAction* owner);
    void buildExportMenus();
    void followMode();
    void followComparisons();
    void followDocumentOptions();
    void followSheetOptions();
    void step(int delta);
    void applyIcons();

    models::AppModel* model_;
    QAction* previous_;
    QAction* next_;
    ModePicker* modePicker_;
    ViewPicker* viewPicker_;
    QAction* ignore_ = nullptr;
    QAction* options_ = nullptr;
    QAction* export_ = nullptr;
    QAction* sheetExport_ = nullptr;
    QList<QAction*> ignoreItems_;
    QList<QAction*> optionItems_;
    QList<QAction*> exportItems_;
    QList<QAction*> sheetExportItems_;
    // (action, symbol name) of everything that shows a symbol, for a change
    // of appearance.
    QList<std::pair<QAction*, QString>> symbols_;
};

} // namespace vellumet::views

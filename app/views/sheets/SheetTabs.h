#pragma once

// One tab per sheet of a spreadsheet comparison, in a strip that scrolls
// sideways without scroll bars. A tab shows the sheet's status (a filled
// plus for an added sheet, a filled minus and a struck name for a removed
// one), its name and, when it has changes, their count on an orange
// capsule. A click shows that sheet and clears the selected cell; the
// selected change stays.
//
// Tabs are identified by their position in the comparison, so two sheets
// of one name are two tabs. The strip holds no state of its own: the
// selected tab is the SheetModel's current diff. Main thread only.

#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "sheet/SheetComparison.h"

#include <QAbstractButton>
#include <QScrollArea>

namespace vellumet::views {

class SheetTab : public QAbstractButton {
    Q_OBJECT

public:
    SheetTab(const SheetDiff& diff, QWidget* parent = nullptr);

    const QString& sheetName() const { return name_; }
    SheetDiff::Status status() const { return status_; }
    int changeCount() const { return changes_; }
    // The symbol before the name; empty for a matched sheet.
    QString statusSymbol() const;
    bool isSelected() const { return isChecked(); }
    void setSelected(bool selected) { setChecked(selected); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Selection follows the model, never the button's own toggling.
    void nextCheckState() override {}

private:
    QString countText() const;

    QString name_;
    SheetDiff::Status status_;
    int changes_;
};

class SheetTabs : public QScrollArea {
    Q_OBJECT

public:
    SheetTabs(models::AppModel* model, models::SheetComparisonRef comparison,
              QWidget* parent = nullptr);

    // Shows another comparison's sheets; none keeps the ones shown.
    void setComparison(models::SheetComparisonRef comparison);
    // In the comparison's order.
    const QList<SheetTab*>& tabs() const { return tabs_; }

    QSize sizeHint() const override;

private:
    void rebuild();
    void showSelection();

    models::AppModel* model_;
    models::SheetComparisonRef comparison_;
    QList<SheetTab*> tabs_;
};

} // namespace vellumet::views

/*
 * Chooses between list and placeholder and decides how to scroll. The owner fills its model first
 * and then calls showRows, which stores the selected row before the frame reveals the list:
 * becoming visible emits cameIntoView, and centreSelection reads the row stored by then.
 */
#include "views/common/ChangeSidebar.h"

#include "views/common/ChangeRowList.h"

#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

namespace vellumet::views {

QString changeCountTitle(int total) {
    return total == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(total);
}

ChangeSidebar::ChangeSidebar(const SidebarTexts& texts, const QList<SidebarChip>& chips,
                             EmptyStateTexts noDifferences, std::unique_ptr<RowPainter> painter,
                             std::shared_ptr<const MotionPreference> motion, QWidget* parent)
    : QWidget(parent), noDifferences_(std::move(noDifferences)),
      list_(new ChangeRowList(std::move(painter), std::move(motion))),
      frame_(new SidebarFrame(texts, chips, list_, this)) {
    list_->setObjectName("changeRows");
    list_->setAccessibleName(QStringLiteral("Changes"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
    connect(list_, &ChangeRowList::cameIntoView, this, &ChangeSidebar::centreSelection);
}

void ChangeSidebar::showRows(const Rows& rows) {
    list_->setSelectedRow(rows.selectedRow);
    if (!rows.comparison)
        return;
    if (!rows.anyListed) {
        frame_->showPlaceholder(
            rows.anyChange
                ? EmptyStateTexts{.title = QStringLiteral("No matching changes"),
                                  .symbolName = QStringLiteral("line.3.horizontal.decrease"),
                                  .description = QStringLiteral("Try another filter or search.")}
                : rows.nothingCompared.value_or(noDifferences_));
        return;
    }
    // Must be read before showList, which can itself make the list visible.
    const bool wasShown = frame_->listShown() && list_->isVisible();
    // Uses up the request of startAfresh. The placeholder branch returns earlier, so the request
    // then waits for the first rows that are listed.
    const bool afresh = std::exchange(centreNext_, false);
    frame_->showList();
    // A list that stays in view keeps the selection in view, at once; one
    // that comes into view centres it (cameIntoView).
    if (!wasShown)
        return;
    const bool glide = false;
    if (afresh)
        centreSelection();
    else if (rows.selectedRow >= 0)
        list_->scrollToRow(rows.selectedRow, QAbstractItemView::EnsureVisible, glide);
    else
        list_->verticalScrollBar()->setValue(0);
}

// While the list is hidden only the row is stored; it is centred once the list comes into view.
void ChangeSidebar::showSelection(int selectedRow) {
    list_->setSelectedRow(selectedRow);
    if (selectedRow >= 0 && frame_->listShown() && list_->isVisible())
        list_->follow(selectedRow);
}

void ChangeSidebar::centreSelection() {
    // The owner keeps the list's selected row in step with its model.
    const int row = list_->selectedRow();
    if (row >= 0)
        list_->centre(row);
}

} // namespace vellumet::views

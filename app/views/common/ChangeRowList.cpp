/*
 * Clicks and arrow keys both pass the pressable test and end in rowChosen. Nothing here changes
 * selectedRow_, so the next key press starts from the old row until the owner calls
 * setSelectedRow.
 */
#include "views/common/ChangeRowList.h"

#include <QKeyEvent>

namespace vellumet::views {

ChangeRowList::ChangeRowList(std::unique_ptr<RowPainter> painter,
                             std::shared_ptr<const MotionPreference> motion, QWidget* parent)
    : VirtualRowView(std::move(painter), std::move(motion), parent) {
    setFocusPolicy(Qt::StrongFocus);
    // A sidebar: one surface with the frame around it, no border of its own.
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Window);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && pressable(index.row()))
            emit rowChosen(index.row());
    });
}

void ChangeRowList::follow(int row) {
    const bool glide = true;
    scrollToRow(row, EnsureVisible, glide);
}

void ChangeRowList::centre(int row) {
    const bool glide = false;
    scrollToRow(row, PositionAtCenter, glide);
}

bool ChangeRowList::pressable(int row) const {
    return model() && row >= 0 && row < rowCount() &&
           model()->index(row, 0, rootIndex()).data(kRowPressableRole).toBool();
}

// A start outside the rows returns -1 at once, which covers an empty list and a step past either
// end.
int ChangeRowList::pressableFrom(int row, int step) const {
    for (; row >= 0 && row < rowCount(); row += step)
        if (pressable(row))
            return row;
    return -1;
}

void ChangeRowList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Arrow keys can carry the keypad modifier, so it is let through; with Shift, Ctrl or another
    // modifier the base class handles the key.
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || event->modifiers() & ~Qt::KeypadModifier) {
        VirtualRowView::keyPressEvent(event);
        return;
    }
    const int step = key == Qt::Key_Down ? 1 : -1;
    int row = -1;
    // With row 4 selected and a header at 5, Down chooses 6. Without a selection, Down searches
    // from the first row and Up from the last.
    if (selectedRow_ >= 0)
        row = pressableFrom(selectedRow_ + step, step);
    else
        row = step > 0 ? pressableFrom(0, 1) : pressableFrom(rowCount() - 1, -1);
    if (row >= 0)
        emit rowChosen(row);
    // Accepted even when no row was found, so the key does not travel on to a parent widget.
    event->accept();
}

void ChangeRowList::showEvent(QShowEvent* event) {
    VirtualRowView::showEvent(event);
    emit cameIntoView();
}

} // namespace vellumet::views

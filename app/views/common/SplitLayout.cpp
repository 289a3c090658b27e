#include "views/common/SplitLayout.h"

#include <QSplitter>
#include <QWidget>

namespace vellumet::views {

namespace {

// The detail column's share when the splitter is first laid out; only the
// ratio to the sidebar's ideal width matters, the rest follows the window.
constexpr int kDetailStartWidth = 930;

} // namespace

void arrangeSidebar(QSplitter* splitter, QWidget* sidebar, QWidget* detail) {
    splitter->setOrientation(Qt::Horizontal);
    splitter->setChildrenCollapsible(false);
    sidebar->setMinimumWidth(kSidebarMinimumWidth);
    sidebar->setMaximumWidth(kSidebarMaximumWidth);
    splitter->addWidget(sidebar);
    splitter->addWidget(detail);
    splitter->setCollapsible(0, false);
    splitter->setCollapsible(1, false);
    // Width the window gains or loses goes to the detail column.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({kSidebarIdealWidth, kDetailStartWidth});
}

bool holdsFocus(const QWidget* widget) {
    if (!widget)
        return false;
    const QWidget* focused = widget->window()->focusWidget();
    return focused && (focused == widget || widget->isAncestorOf(focused));
}

} // namespace vellumet::views

#pragma once

// The two-column shape both comparison windows share: the change list as a
// sidebar of bounded width, never collapsed, beside a detail column that
// takes the rest of the width.

class QSplitter;
class QWidget;

namespace vellumet::views {

// The sidebar's column width bounds and the width it starts at.
inline constexpr int kSidebarMinimumWidth = 260;
inline constexpr int kSidebarIdealWidth = 310;
inline constexpr int kSidebarMaximumWidth = 420;

// Puts `sidebar` and `detail` into `splitter`, in that order.
void arrangeSidebar(QSplitter* splitter, QWidget* sidebar, QWidget* detail);

} // namespace vellumet::views

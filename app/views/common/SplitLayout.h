#pragma once

// The two-column shape both comparison windows share: the change list as a
// sidebar of bounded width, never collapsed, beside a detail column that
// takes the rest of the width; and where the keyboard focus goes when the
// detail column changes what it shows.

class QSplitter;
class QWidget;

namespace vellumet::views {

// The sidebar's column width bounds and the width it starts at.
inline constexpr int kSidebarMinimumWidth = 260;
inline constexpr int kSidebarIdealWidth = 310;
inline constexpr int kSidebarMaximumWidth = 420;

// Puts `sidebar` and `detail` into `splitter`, in that order.
void arrangeSidebar(QSplitter* splitter, QWidget* sidebar, QWidget* detail);

// Whether the keyboard focus of `widget`'s window is on `widget` or inside
// it. A part that goes away while it holds the focus hands it to the next
// control in the window, which may be an option field where typing changes
// the comparison; the windows give it to the comparison instead.
bool holdsFocus(const QWidget* widget);

} // namespace vellumet::views

#pragma once

// The application's side of the other-apps list: its fixed configuration
// (listed as "vellumet", direct build, no network), the view that shows the
// list with it, the one window that holds that view, and a small footer
// with a button that opens the window.
//
// Main thread only. The window is created on first use and lives until the
// process ends: closing only hides it, so its list is not built again. The
// list is always 440 × 400; the update bar, while it is in this window, sits
// above it and the window grows by its height. The
// application places the footer nowhere; it is offered to windows that want
// it. The window never downloads anything: it shows the built-in copy, or a
// cached copy another build left in the same cache folder.

#include "other-apps/moreapps/MoreAppsListView.h"

#include <QWidget>

namespace vellumet::views {

// Built once, on first use.
const MoreAppsKit::MoreAppsConfig& moreAppsConfig();

// The list window's content with the fixed configuration.
class MoreAppsView : public MoreAppsKit::MoreAppsListView {
    Q_OBJECT

public:
    explicit MoreAppsView(QWidget* parent = nullptr);
};

// Shows the application's one other-apps window, creating it (centred) on
// the first call, and brings it to the front; returns it.
QWidget* openMoreAppsWindow();

// "Vellumet is made by …" beside a small button that opens the window.
class MoreAppsFooter : public QWidget {
    Q_OBJECT

public:
    explicit MoreAppsFooter(QWidget* parent = nullptr);
};

} // namespace vellumet::views

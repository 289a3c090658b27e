#pragma once

// The keys of the menu-bar commands that the toolbars' help texts name. The
// menu bar owns these shortcuts; toolbar controls carry none and only
// mention them, written the way this platform writes keys ("Ctrl+]").
// Plain values, made on each call.

#include <QKeySequence>
#include <QString>

namespace vellumet::views {

QKeySequence previousChangeKeys();
QKeySequence nextChangeKeys();
QKeySequence sideBySideKeys();
QKeySequence inlineRedlineKeys();

// `keys` as this platform shows them in menus.
QString nativeKeys(const QKeySequence& keys);

} // namespace vellumet::views

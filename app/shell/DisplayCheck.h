#pragma once

// Whether the toolkit will find a display to open windows on, told before the
// application object is made: making it without one ends the process in the
// toolkit's abort. A platform named with -platform or QT_QPA_PLATFORM that
// needs no display (offscreen, minimal, vnc, …) counts as one; X (xcb) needs
// DISPLAY, Wayland needs WAYLAND_DISPLAY, and with no platform named either
// will do. A display named but not reachable is not found out here. Pure.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vellumet::shell {

// `commandLine`: the program's arguments, program name first.
bool displayAvailable(const QStringList& commandLine, const QProcessEnvironment& environment);

// "--snapshot needs a display: …": printed, with exit code 1, in place of the
// toolkit's abort.
QString snapshotNeedsDisplayMessage();
// The sentence for any other launch without a display.
QString noDisplayMessage();

} // namespace vellumet::shell

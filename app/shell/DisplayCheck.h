#pragma once

// Whether the toolkit will find a display to open windows on, told before the
// application object is made: making it without one ends the process in the
// toolkit's abort. A platform named with -platform or QT_QPA_PLATFORM that
// needs no display (offscreen, minimal, vnc, …) counts as one; X (xcb) needs
// DISPLAY (or -display), Wayland needs WAYLAND_DISPLAY, and with no platform
// named either will do. A display named must also answer: its server is
// asked for a connection (a local socket, or TCP for a display on a host),
// which is closed at once; an address this check cannot read counts as
// answering, so the toolkit, not this check, has the last word on it.
//
// checkDisplay() is pure but for the probe it is given; answersAt() is the
// real one and blocks for at most kDisplayAnswerTimeoutMs per address.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vellumet::shell {

// A display server that answers at all answers at once; a remote one over a
// slow link within a few seconds.
inline constexpr int kDisplayAnswerTimeoutMs = 3000;

// Where a display server listens: a local socket, or a host and port.
struct DisplayAddress {
    QString socketPath{};
    // X servers on Linux listen at the path in the abstract namespace too,
    // and some only there.
    bool abstractToo = false;
    QString host{};
    int port = 0;

    friend bool operator==(const DisplayAddress&, const DisplayAddress&) = default;
};

// An X display name ("[protocol/][host]:number[.screen]"): a local socket
// for no host or "unix", else the host's port 6000 + number. None for a name
// this check cannot read.
std::optional<DisplayAddress> xDisplayAddress(const QString& display);
// A Wayland display: its socket, an absolute path or a name in
// XDG_RUNTIME_DIR. None when that folder is not set.
std::optional<DisplayAddress> waylandDisplayAddress(const QString& display,
                                                    const QProcessEnvironment& environment);

// Whether a server accepts a connection at the address.
bool answersAt(const DisplayAddress& address);

struct DisplayCheck {
    bool available = false;
    // The display that was named but did not answer ("DISPLAY=:99"); empty
    // when none was named.
    QString unanswered{};
};

// `commandLine`: the program's arguments, program name first.
DisplayCheck checkDisplay(const QStringList& commandLine, const QProcessEnvironment& environment,
                          const std::function<bool(const DisplayAddress&)>& answers = answersAt);

// "--snapshot needs a display: …": printed, with exit code 1, in place of the
// toolkit's abort.
QString snapshotNeedsDisplayMessage();
// The sentence for any other launch without a display: none named, or the
// one named not answering.
QString noDisplayMessage(const DisplayCheck& check);

} // namespace vellumet::shell

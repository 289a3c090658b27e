/*
 * Checks how a launch decides whether it has a display to show a window on. The first test feeds
 * checkDisplay() arguments, an environment and a made-up probe, so the decision is tested without
 * a display server. The second checks how X and Wayland display names turn into socket paths or
 * host and port. The last runs answersAt(), the probe itself, against servers that the test opens
 * and closes.
 */
#include "shell/DisplayCheck.h"

#include <QLocalServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumet::shell;

namespace {

// Each entry is split at its first equals sign, and later ones stay in the value. "DISPLAY="
// therefore gives a variable that is set but empty, which is a case of its own in the table.
QProcessEnvironment environmentOf(const QStringList& entries) {
    QProcessEnvironment environment;
    for (const QString& entry : entries)
        environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
    return environment;
}

TEST(DisplayCheck, APlatformWithoutDisplayOrANamedDisplayThatAnswersCounts) {
    // Displays ":9" and "wayland-9" are the ones whose servers do not answer.
    const auto answers = [](const DisplayAddress& address) {
        // The match is on the end of the socket path, so ":9" and ":9.0" are both silent through
        // ".../X9". An address without a socket path counts as answering.
        return !address.socketPath.endsWith(u"X9") && !address.socketPath.endsWith(u"wayland-9");
    };
    // The last field is the display that was named but stayed silent. It is empty when the launch
    // can go ahead and also when no usable display was named: xcb without DISPLAY gives false and
    // "", while DISPLAY=:9 gives false and ":9". Arguments win over the environment, so "-display
    // :9" fails although DISPLAY=:0 would answer.
    const struct {
        const char* row;
        QStringList arguments; // after the program name
        QStringList environment;
        bool available;
        const char* unanswered;
    } rows[] = {
        {"nothing named", {}, {}, false, ""},
        {"an X display", {}, {"DISPLAY=:0"}, true, ""},
        {"a Wayland display",
         {},
         {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/1"},
         true,
         ""},
        {"an empty X display", {}, {"DISPLAY="}, false, ""},
        {"offscreen", {}, {"QT_QPA_PLATFORM=offscreen"}, true, ""},
        {"offscreen beside a silent display",
         {},
         {"QT_QPA_PLATFORM=offscreen", "DISPLAY=:9"},
         true,
         ""},
        {"xcb without its display", {}, {"QT_QPA_PLATFORM=xcb"}, false, ""},
        {"xcb with options and a display", {}, {"QT_QPA_PLATFORM=xcb:foo", "DISPLAY=:1"}, true, ""},
        {"wayland only, X display named", {}, {"QT_QPA_PLATFORM=wayland", "DISPLAY=:0"}, false, ""},
        {"a list, one available", {}, {"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:0"}, true, ""},
        {"-platform before the environment",
         {"-platform", "offscreen"},
         {"QT_QPA_PLATFORM=xcb"},
         true,
         ""},
        {"-platform xcb without a display", {"-platform", "xcb"}, {"WAYLAND_DISPLAY=w"}, false, ""},
        {"an X display not answering", {}, {"DISPLAY=:9"}, false, ":9"},
        {"-display before DISPLAY", {"-display", ":9"}, {"DISPLAY=:0"}, false, ":9"},
        {"a silent X display, a Wayland one answering",
         {},
         {"DISPLAY=:9.0", "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/1"},
         true,
         ""},
        {"a Wayland display not answering",
         {},
         {"WAYLAND_DISPLAY=wayland-9", "XDG_RUNTIME_DIR=/run/1"},
         false,
         "wayland-9"},
        {"a Wayland socket handed over", {}, {"WAYLAND_SOCKET=3"}, true, ""},
        {"an address it cannot read", {}, {"DISPLAY=/private/tmp/launchd/org.x:0"}, true, ""},
    };
    for (const auto& r : rows) {
        // The program name goes first because the arguments are passed as a full command line.
        const DisplayCheck check = checkDisplay(QStringList{"vellumet"} + r.arguments,
                                                environmentOf(r.environment), answers);
        EXPECT_EQ(check.available, r.available) << r.row;
        EXPECT_EQ(check.unanswered, QString(r.unanswered)) << r.row;
    }
}

TEST(DisplayCheck, DisplayNamesGiveTheirServersAddresses) {
    // Folds an address into one string for the checks: "-" for no address, "host port" for TCP, or
    // the socket path, with " +abstract" when the abstract socket is to be tried as well.
    const auto x = [](const char* display) {
        const std::optional<DisplayAddress> a = xDisplayAddress(display);
        if (!a)
            return QStringLiteral("-");
        return a->socketPath.isEmpty() ? a->host + ' ' + QString::number(a->port)
                                       : a->socketPath + (a->abstractToo ? " +abstract" : "");
    };
    EXPECT_EQ(x(":0"), "/tmp/.X11-unix/X0 +abstract");
    // The part after the dot is the screen number. It belongs to the same server, so ":99.1" leads
    // to the socket of display 99.
    EXPECT_EQ(x(":99.1"), "/tmp/.X11-unix/X99 +abstract");
    EXPECT_EQ(x("unix:3"), "/tmp/.X11-unix/X3 +abstract");
    // A TCP display listens on port 6000 plus its number, so display 10 is port 6010.
    EXPECT_EQ(x("localhost:10.0"), "localhost 6010") << "SSH's forwarded display is TCP";
    EXPECT_EQ(x("tcp/:2"), "localhost 6002");
    // The last colon separates the host from the display number, which leaves "::1" whole as an
    // IPv6 host.
    EXPECT_EQ(x("::1:0"), "::1 6000");
    EXPECT_EQ(x("host.example:1"), "host.example 6001");
    // Names without a display number, and a number as large as 99999, give no address at all.
    EXPECT_EQ(x("nonsense"), "-");
    EXPECT_EQ(x(":"), "-");
    EXPECT_EQ(x(":99999"), "-");

    const QProcessEnvironment runtime = environmentOf({"XDG_RUNTIME_DIR=/run/user/1000"});
    // A relative Wayland name is looked up in XDG_RUNTIME_DIR, and an absolute path is used as it
    // stands. A relative name without that folder has no address.
    EXPECT_EQ(waylandDisplayAddress("wayland-0", runtime)->socketPath, "/run/user/1000/wayland-0");
    EXPECT_EQ(waylandDisplayAddress("/tmp/w", {})->socketPath, "/tmp/w");
    EXPECT_FALSE(waylandDisplayAddress("wayland-0", {}).has_value());
}

// The real probe: servers of this test on a socket and on 127.0.0.1.
TEST(DisplayCheck, AServerListeningAnswersAndAGoneOneDoesNot) {
    QTemporaryDir dir;
    QLocalServer local;
    const QString path = dir.filePath("X5");
    ASSERT_TRUE(local.listen(path));
    EXPECT_TRUE(answersAt({.socketPath = path}));
    local.close();
    // The same path is probed again after closing, so the answer must come from a listening server
    // and not from the path alone.
    EXPECT_FALSE(answersAt({.socketPath = path}));
    EXPECT_FALSE(answersAt({.socketPath = dir.filePath("none")}));

    QTcpServer tcp;
    // No port is given, so the system picks a free one. It is read before close(), since a closed
    // server no longer reports it.
    ASSERT_TRUE(tcp.listen(QHostAddress::LocalHost));
    const int port = tcp.serverPort();
    EXPECT_TRUE(answersAt({.host = "127.0.0.1", .port = port}));
    tcp.close();
    EXPECT_FALSE(answersAt({.host = "127.0.0.1", .port = port}));
}

} // namespace

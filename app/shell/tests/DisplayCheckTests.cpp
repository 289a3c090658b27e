#include "shell/DisplayCheck.h"

#include <gtest/gtest.h>

using namespace vellumet::shell;

namespace {

TEST(DisplayCheck, APlatformWithoutDisplayOrANamedDisplayCounts) {
    const struct {
        const char* row;
        QStringList arguments; // after the program name
        QStringList environment;
        bool available;
    } rows[] = {
        {"nothing named", {}, {}, false},
        {"an X display", {}, {"DISPLAY=:0"}, true},
        {"a Wayland display", {}, {"WAYLAND_DISPLAY=wayland-0"}, true},
        {"an empty X display", {}, {"DISPLAY="}, false},
        {"offscreen", {}, {"QT_QPA_PLATFORM=offscreen"}, true},
        {"xcb without its display", {}, {"QT_QPA_PLATFORM=xcb"}, false},
        {"xcb with options and a display", {}, {"QT_QPA_PLATFORM=xcb:foo", "DISPLAY=:1"}, true},
        {"wayland only, X display named", {}, {"QT_QPA_PLATFORM=wayland", "DISPLAY=:0"}, false},
        {"a list, one available", {}, {"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:0"}, true},
        {"-platform before the environment",
         {"-platform", "offscreen"},
         {"QT_QPA_PLATFORM=xcb"},
         true},
        {"-platform xcb without a display", {"-platform", "xcb"}, {"WAYLAND_DISPLAY=w"}, false},
    };
    for (const auto& r : rows) {
        QProcessEnvironment environment;
        for (const QString& entry : r.environment)
            environment.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        EXPECT_EQ(displayAvailable(QStringList{"vellumet"} + r.arguments, environment), r.available)
            << r.row;
    }
}

} // namespace

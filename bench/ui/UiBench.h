#pragma once

// The window benchmark's case registry. Each bench/ui/*.cpp file registers
// its cases at start-up with a static UiBenchCase; ui_bench runs the cases
// whose name contains one of its arguments (all without arguments; --list
// names them) inside one offscreen QApplication, and each case prints its
// figures as key=value lines, one per measured step:
//   case=side_by_side.first_show ms=41.2 rows=50000
// Names are "<area>.<case>"; steps add a third part. Nothing here is timed
// for a test: the figures are read by people.

#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>

namespace vellumet::uibench {

// The main window's default size, at which every view is measured.
inline constexpr QSize kWindowSize{1240, 800};

// Prints one line: "case=<name>", then the figures in order.
void report(const QString& caseName, std::initializer_list<std::pair<const char*, double>> figures);

// Milliseconds taken by `step`, the posted events it caused included.
double millis(const std::function<void()>& step);

// Runs the events that are waiting (layouts, paints) to completion.
void settle();

struct UiBenchCase {
    UiBenchCase(const char* name, std::function<void()> run);
};

} // namespace vellumet::uibench

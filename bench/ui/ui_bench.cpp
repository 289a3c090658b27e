// ui_bench: the windows' speed under an offscreen QApplication. Usage:
//   ui_bench [--list] [name-part ...]
// Cases come from every bench/ui/*.cpp file (UiBench.h).

#include "UiBench.h"
#include "base/ProcessStart.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

namespace vellumet::uibench {

namespace {

// The map is built on first use because cases register from static constructors in other files,
// whose order is not fixed. Being sorted, it also runs the cases in name order.
std::map<std::string, std::function<void()>>& registry() {
    static std::map<std::string, std::function<void()>> cases;
    return cases;
}

} // namespace

UiBenchCase::UiBenchCase(const char* name, std::function<void()> run) {
    // A name already taken keeps its first case; emplace drops the later one.
    registry().emplace(name, std::move(run));
}

void report(const QString& caseName,
            std::initializer_list<std::pair<const char*, double>> figures) {
    std::printf("case=%s", qPrintable(caseName));
    for (const auto& [key, value] : figures) {
        // 50000.0 prints as 50000 and 41.2 as 41.200; infinities and NaN fail the test and take
        // the second format.
        if (value == std::floor(value) && std::abs(value) < 1e15)
            std::printf(" %s=%.0f", key, value); // counts read as counts
        else
            std::printf(" %s=%.3f", key, value);
    }
    std::printf("\n");
    std::fflush(stdout);
}

void settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

double millis(const std::function<void()>& step) {
    QElapsedTimer timer;
    timer.start();
    step();
    // Settling inside the timed span counts the step's layouts and paints. Events queued before
    // the call count too, so settle() first to time the step alone.
    settle();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace vellumet::uibench

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform when constructed; a value already set
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The process as the application prepares it, so the figures are its own.
    vellumet::ProcessStart::prepare(argv);
    QApplication app(argc, argv);
    QStringList wanted = app.arguments().mid(1);
    // Removing the flag keeps it from being matched as a name part, so --list alone names every
    // case.
    const bool list = wanted.removeAll("--list") > 0;
    for (const auto& [name, run] : vellumet::uibench::registry()) {
        const QString caseName = QString::fromStdString(name);
        const bool chosen =
            wanted.isEmpty() || std::any_of(wanted.begin(), wanted.end(),
                                            [&](const QString& w) { return caseName.contains(w); });
        if (!chosen)
            continue;
        if (list)
            std::printf("%s\n", name.c_str());
        else
            run();
    }
    return 0;
}

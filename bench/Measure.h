// What every bench harness needs besides its subject, one way in all of them
// so their figures compare: the process's peak resident size, processor time
// (the whole process's or one thread's), the wall-clock time of a piece of
// work, and `--name value` options from the command line. Linux only, as
// the harnesses are; header only, so any bench target takes it as it is.

#pragma once

#include <QElapsedTimer>
#include <QLatin1String>
#include <QStringList>
#include <algorithm>
#include <ctime>
#include <limits>
#include <sys/resource.h>

namespace vellumet::bench {

// The highest resident size this process has reached, in KiB.
inline long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Processor time of this process, every thread, user and system, in ms: a
// loaded machine distorts it less than the clock on the wall.
inline double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Processor time of the calling thread alone, in ms: steadier than the wall
// clock on a shared machine, since waiting for a core does not count.
inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Milliseconds on the wall clock one call of `work` took.
template <typename Work> double wallMs(Work&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The fastest of `runs` calls of `work`, in ms on the wall clock.
template <typename Work> double bestWallMs(int runs, Work&& work) {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < runs; ++i)
        best = std::min(best, wallMs(work));
    return best;
}

// The number after `name` in `args`, or `fallback` when it is absent.
inline double optionValue(const QStringList& args, const char* name, double fallback) {
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1].toDouble() : fallback;
}

// The text after `name` in `args`, or an empty text when it is absent.
inline QString optionText(const QStringList& args, const char* name) {
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

} // namespace vellumet::bench

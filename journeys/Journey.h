#pragma once

// A journey: a seeded sequence of what a user can do with the main window
// (open, drop, swap, clear and load files and samples; start the
// application again with files; switch modes and views; toggle options and
// type tolerances; filter, search, select, step and scroll; pick cells and
// sheets; resize; open the settings; export, print and cancel; ask for a
// summary of a scripted model), mixed with the delivery of background jobs
// in any order and with files shown or being read deleted, cut short,
// rewritten in place or atomically, locked and put back by another program. After every step the
// invariants of Checks.h are checked.
//
// Step i of the journey with seed s is always the same kind of step with
// the same random choices, whichever other steps run before it, so a
// journey can be replayed with steps left out: that is how a failing
// journey shrinks to a short repro. A journey always ends by delivering
// every job left, so its last check sees the application at rest.
//
// Main thread only, under a QApplication.

#include "Fixtures.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vellumet::journeys {

struct JourneyResult {
    // One line per step that ran: its number and what it did.
    QStringList steps;
    // The step after which an invariant broke, and what broke; none when
    // every check held.
    std::optional<int> brokenAt;
    QStringList broken;
};

// The steps 0 … count-1 of the journey `seed`.
QList<int> allSteps(int count);

// Runs the journey `seed` with only the steps in `keep` (ascending, each
// below `count`) on a fresh application; stops at the first broken check.
// `onStep`, when given, hears each step's line as soon as it has run, so a
// step that crashes the process is still on record.
JourneyResult runJourney(const Fixtures& fixtures, quint64 seed, int count, const QList<int>& keep,
                         const std::function<void(const QString&)>& onStep = {});

// "3,7,12"; parseSteps is its inverse (none for text that is not a list).
QString stepList(const QList<int>& steps);
std::optional<QList<int>> parseSteps(const QString& text);

} // namespace vellumet::journeys

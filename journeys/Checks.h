#pragma once

// What must hold after every step of a journey, whatever the steps were:
// invariants, not snapshots. Every list row names a change that exists and
// is the model's listed change at that row; the selection is a change of
// the comparison or none, and only its row is drawn selected; the counts,
// the title and the footer agree with the listed changes; the header and
// the window title name the files compared; a summary points only at
// changes that exist. Once every job has been delivered: nothing
// superseded is stored (the comparison shown was made from the documents
// and options held, unless a cancel dropped its successor), and the
// progress text and the summary's spinner are gone.
//
// Read-only: the checks never write the model or the window.

#include <QStringList>

namespace vellumet::journeys {

class World;

// One sentence per broken invariant; empty when all hold. `idle`: no job
// is waiting to be delivered.
QStringList brokenInvariants(World& world, bool idle);

} // namespace vellumet::journeys

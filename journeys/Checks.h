#pragma once

// What must hold after every step of a journey, whatever the steps were:
// invariants, not snapshots. Every list row names a change that exists and
// is the model's listed change at that row; the selection is a change of
// the comparison or none, and only its row is drawn selected; the counts,
// the title and the footer agree with the listed changes; the header and
// the window title name the files compared; a summary points only at
// changes that exist. The pair each window holds, and the newest pair of
// Open Recent, is one the person opened together or a side opened alone
// beside the other, never a side left over from an earlier pair. An error
// shown again and again with no new action of the person, or a progress
// text that stays with no work left, is a hang. Once every job has been
// delivered: nothing superseded is stored (the comparison shown was made
// from the documents and options held, unless a cancel dropped its
// successor or a file that could not be read again kept it), each file
// opened last is held by a side or an error named it, and the progress
// text and the summary's spinner are gone. In the spreadsheet window a
// cell of a change is the selected change's, and a comparison stored
// moves the grid to the change it selects; in the document window a new
// list never starts with a change it hides selected (the World records
// those moments as they pass).
//
// Read-only: the checks never write the model or the window (they drain
// the World's record of broken moments).

#include <QString>
#include <QStringList>
#include <optional>

namespace vellumet::journeys {

class World;

// One sentence per broken invariant; empty when all hold. `idle`: no job
// is waiting to be delivered.
QStringList brokenInvariants(World& world, bool idle);

// One side of a pair as a window holds it or Open Recent lists it: the file
// it was read from (none for a sample), and whether it holds anything.
struct HeldSide {
    std::optional<QString> path;
    bool held = false;
};

// What is wrong with a pair the person never opened as one: a file opened
// together with another is compared only with that other file or with one
// opened after them, and never waits on the revised side with no original
// beside it. Files opened alone pair with whatever the other side holds.
std::optional<QString> leftoverPairing(const World& world, const QString& where,
                                       const HeldSide& original, const HeldSide& revised);

} // namespace vellumet::journeys

#pragma once

// The files a journey opens, made in a folder by the project's own writers:
// pairs of an original and an edited version (small and mid-size Word, text,
// PDF, CSV, TSV and Excel files), identical copies, empty files, files that
// only look like what their names say, a file that cannot be opened, a
// directory, a Numbers file on a computer without Numbers, and a path where
// nothing is. The contents come from a fixed seed, so every process makes
// the same bytes and a journey's seed means the same thing everywhere.
//
// Paths stay valid while the folder does. A journey may change a file on
// disk as another program would; its World puts the file back as it was
// made when the journey ends, so the next journey finds the same files.

#include <QString>
#include <QStringList>

namespace vellumet::journeys {

struct Fixtures {
    // Pairs: the original first, then its edited version.
    QList<QStringList> pairs;
    // Everything else a user might pick by mistake or on purpose.
    QStringList strays;

    QStringList all() const;
};

// Makes the files under `folder`, which must exist and be empty.
Fixtures makeFixtures(const QString& folder);

} // namespace vellumet::journeys

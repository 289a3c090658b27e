#pragma once

// The command line: the files to open and the two options for looking at
// the application (--samples, --snapshot DIR). urlsFromArguments() is pure:
// relative paths are made absolute against the given folder, `file:` URLs
// of this machine are taken as they are, and every other URL is ignored, so
// a launcher that passes a web address opens nothing. Nothing here touches
// the files; the model reads them and reports what it cannot read.

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace vellumet::shell {

// The files among `arguments` (no program name, no options), in order.
QList<QUrl> urlsFromArguments(const QStringList& arguments, const QString& workingDirectory);

struct LaunchOptions {
    QList<QUrl> files;
    // Loads the sample documents and workbooks at start.
    bool samples = false;
    // Saves a picture of each state of the window here, then quits.
    std::optional<QString> snapshotDirectory;
    // What to print and exit with instead of running: help, the version or
    // a usage mistake.
    std::optional<QString> message;
    int exitCode = 0;
};

// Reads the whole command line (program name first) through
// QCommandLineParser. Needs no application object, so help and the version
// can be answered where no display is (main reads the line once before the
// application is made and once after, without the toolkit's own options).
// Help and the version win over options it does not know.
LaunchOptions parseLaunchOptions(const QStringList& commandLine, const QString& workingDirectory);

} // namespace vellumet::shell

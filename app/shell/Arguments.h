#pragma once

// The command line: the files to open and the two options for looking at
// the application (--samples, --snapshot DIR). The toolkit's own options
// (-platform NAME, -display NAME, -style NAME, -reverse, …) are known and
// left to it: read before the application object exists, they must be told
// from mistakes, and an option word is read whole ("-bogus" is one unknown
// option, not five). urlsFromArguments() is pure:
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

// A mistake on the command line, as a shell's own commands exit.
inline constexpr int kUsageExitCode = 2;
// What one window compares; files past these are not opened.
inline constexpr qsizetype kFilesCompared = 2;

// The files among `arguments` (no program name, no options), in order.
QList<QUrl> urlsFromArguments(const QStringList& arguments, const QString& workingDirectory);

struct LaunchOptions {
    // Every file named, in order; only the first two are opened (see
    // filesNotOpenedMessage).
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
// QCommandLineParser. Needs no application object, so everything on the
// line is answered where no display is, before the toolkit is started. Help
// and the version win over options it does not know.
LaunchOptions parseLaunchOptions(const QStringList& commandLine, const QString& workingDirectory);

// "Vellumet compares two files: “c.docx” was not opened." for the files
// after the first two; none for two files or fewer. A window shows it beside
// the two it opens; without a window it is the command line's mistake.
std::optional<QString> filesNotOpenedMessage(const QList<QUrl>& files);

} // namespace vellumet::shell

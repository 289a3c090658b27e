// The executable: prepares the process (ProcessStart.h), answers --help,
// --version and mistakes on the command line without a display, refuses a
// launch without one in a sentence (DisplayCheck.h), then starts the
// application (Application.h).

#include "base/Brand.h"
#include "base/ProcessStart.h"
#include "shell/Application.h"
#include "shell/Arguments.h"
#include "shell/DisplayCheck.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QProcessEnvironment>
#include <QTextStream>

namespace {

// As for any failure to start; 2 stays a mistake on the command line.
constexpr int kNoDisplayExitCode = 1;

// The command line as the program received it, program name first.
QStringList commandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything else: it may start the program again.
    vellumet::ProcessStart::prepare(argv);

    QApplication::setOrganizationName(vellumet::Brand::name);
    QApplication::setApplicationName(vellumet::Brand::name);
    QApplication::setApplicationVersion(QStringLiteral(VELLUMET_VERSION));
    // Help and the version are answered before the application object is
    // made: it needs a display, and a terminal over SSH or a CI box has none.
    const vellumet::shell::LaunchOptions early =
        vellumet::shell::parseLaunchOptions(commandLine(argc, argv), QDir::currentPath());
    if (early.message && early.exitCode == 0) {
        QTextStream(stdout) << *early.message << '\n';
        return 0;
    }
    // Without a display the application object would abort: a mistake on
    // the command line is told as with one, a snapshot run says what it
    // needs, anything else that a display is needed.
    if (!vellumet::shell::displayAvailable(commandLine(argc, argv),
                                           QProcessEnvironment::systemEnvironment())) {
        if (early.message) {
            QTextStream(stderr) << *early.message << '\n';
            return early.exitCode;
        }
        QTextStream(stderr) << (early.snapshotDirectory
                                    ? vellumet::shell::snapshotNeedsDisplayMessage()
                                    : vellumet::shell::noDisplayMessage())
                            << '\n';
        return kNoDisplayExitCode;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("vellumet"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/application/vellumet.svg")));

    // Read again without the toolkit's own options, which the application
    // took: a mistake found first may have been one of them.
    const vellumet::shell::LaunchOptions options =
        vellumet::shell::parseLaunchOptions(QApplication::arguments(), QDir::currentPath());
    if (options.message) {
        QTextStream(options.exitCode == 0 ? stdout : stderr) << *options.message << '\n';
        return options.exitCode;
    }
    return vellumet::shell::run(options);
}

// The executable: prepares the process (ProcessStart.h), answers --help,
// --version and mistakes on the command line before the toolkit starts
// (whatever the display), refuses a launch without a display that answers
// in a sentence (DisplayCheck.h), then starts the application
// (Application.h).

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
    // The whole line is read before the application object is made: it needs
    // a display, and a terminal over SSH or a CI box has none. The toolkit's
    // own options are known to the parser and left to the toolkit.
    const QStringList arguments = commandLine(argc, argv);
    const vellumet::shell::LaunchOptions options =
        vellumet::shell::parseLaunchOptions(arguments, QDir::currentPath());
    if (options.message) {
        QTextStream(options.exitCode == 0 ? stdout : stderr) << *options.message << '\n';
        return options.exitCode;
    }
    // Without a display that answers the application object would abort:
    // files no window will open are the line's mistake, a snapshot run says
    // what it needs, anything else that a display is needed.
    const vellumet::shell::DisplayCheck display =
        vellumet::shell::checkDisplay(arguments, QProcessEnvironment::systemEnvironment());
    if (!display.available) {
        if (const auto notOpened = vellumet::shell::filesNotOpenedMessage(options.files)) {
            QTextStream(stderr) << *notOpened << '\n';
            return vellumet::shell::kUsageExitCode;
        }
        QTextStream(stderr) << (options.snapshotDirectory
                                    ? vellumet::shell::snapshotNeedsDisplayMessage()
                                    : vellumet::shell::noDisplayMessage(display))
                            << '\n';
        return kNoDisplayExitCode;
    }

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("vellumet"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/application/vellumet.svg")));
    return vellumet::shell::run(options);
}

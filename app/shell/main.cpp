// The executable: prepares the process (ProcessStart.h), then starts the
// application (Application.h).

#include "base/Brand.h"
#include "base/ProcessStart.h"
#include "shell/Application.h"
#include "shell/Arguments.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTextStream>

int main(int argc, char** argv) {
    // Before anything else: it may start the program again.
    vellumet::ProcessStart::prepare(argv);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(vellumet::Brand::name);
    QApplication::setApplicationName(vellumet::Brand::name);
    QApplication::setApplicationVersion(QStringLiteral(VELLUMET_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("vellumet"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/application/vellumet.svg")));

    const vellumet::shell::LaunchOptions options =
        vellumet::shell::parseLaunchOptions(QApplication::arguments(), QDir::currentPath());
    if (options.message) {
        QTextStream(options.exitCode == 0 ? stdout : stderr) << *options.message << '\n';
        return options.exitCode;
    }
    return vellumet::shell::run(options);
}

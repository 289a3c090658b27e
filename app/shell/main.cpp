// The executable: makes sure text recognition runs one thread per page,
// sets the heap up for large documents, then starts the application
// (Application.h).

#include "base/Brand.h"
#include "base/ProcessHeap.h"
#include "shell/Application.h"
#include "shell/Arguments.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTextStream>
#include <cstdlib>
#include <unistd.h>

namespace {

// libgomp reads OMP_THREAD_LIMIT once, when it is loaded, which is before
// main runs; recognition runs pages in parallel and is faster with one
// thread each. So the variable is set and the program starts itself again.
// If that fails, it runs on with libgomp's own choice.
void limitRecognitionThreads(char** argv) {
    if (std::getenv("OMP_THREAD_LIMIT"))
        return;
    setenv("OMP_THREAD_LIMIT", "1", /*overwrite=*/1);
#ifdef __linux__
    execv("/proc/self/exe", argv);
#else
    execvp(argv[0], argv);
#endif
}

} // namespace

int main(int argc, char** argv) {
    limitRecognitionThreads(argv);
    // Before any thread starts: the heap's settings apply to the whole process.
    vellumet::ProcessHeap::prepareForLargeDocuments();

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

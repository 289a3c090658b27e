#include "shell/DisplayCheck.h"

#include "base/Brand.h"

namespace vellumet::shell {

namespace {

// The platform the toolkit is told to use, from the command line before the
// environment, as the toolkit reads them; empty when none is named. The
// environment may name several, separated by ";", tried in order.
QStringList namedPlatforms(const QStringList& commandLine, const QProcessEnvironment& environment) {
    for (qsizetype i = 1; i + 1 < commandLine.size(); ++i)
        if (commandLine[i] == u"-platform" || commandLine[i] == u"--platform")
            return {commandLine[i + 1]};
    return environment.value(QStringLiteral("QT_QPA_PLATFORM")).split(u';', Qt::SkipEmptyParts);
}

bool hasValue(const QProcessEnvironment& environment, const QString& name) {
    return !environment.value(name).isEmpty();
}

bool platformAvailable(const QString& platform, const QProcessEnvironment& environment) {
    // A platform's options follow its name after a colon ("xcb:…").
    const QString name = platform.section(u':', 0, 0);
    if (name == u"xcb")
        return hasValue(environment, QStringLiteral("DISPLAY"));
    if (name.startsWith(u"wayland"))
        return hasValue(environment, QStringLiteral("WAYLAND_DISPLAY"));
    return true;
}

} // namespace

bool displayAvailable(const QStringList& commandLine, const QProcessEnvironment& environment) {
    const QStringList platforms = namedPlatforms(commandLine, environment);
    if (platforms.isEmpty())
        return hasValue(environment, QStringLiteral("DISPLAY")) ||
               hasValue(environment, QStringLiteral("WAYLAND_DISPLAY"));
    for (const QString& platform : platforms)
        if (platformAvailable(platform, environment))
            return true;
    return false;
}

QString snapshotNeedsDisplayMessage() {
    return QStringLiteral("--snapshot needs a display: run it in a desktop session, under "
                          "xvfb-run, or with QT_QPA_PLATFORM=offscreen.");
}

QString noDisplayMessage() {
    return Brand::name + QStringLiteral(" needs a display to show its window, and none was "
                                        "found (DISPLAY and WAYLAND_DISPLAY are not set). Run "
                                        "it in a desktop session; --help and --version work "
                                        "without one.");
}

} // namespace vellumet::shell

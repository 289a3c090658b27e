#include "shell/Arguments.h"

#include "base/Brand.h"
#include "base/Quoted.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace vellumet::shell {

namespace {

// "scheme://…" or "file:…". Anything else is a path, even with a colon in
// it ("notes:v2.txt" is a file name, not a URL).
bool looksLikeURL(const QString& argument) {
    static const QRegularExpression withAuthority(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ||
           withAuthority.match(argument).hasMatch();
}

// A file of this machine: no host, or the local host.
std::optional<QUrl> localFileURL(const QString& argument) {
    const QUrl url(argument);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return std::nullopt;
    const QString path = url.path();
    if (!QDir::isAbsolutePath(path))
        return std::nullopt;
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

// The parser's help under the program's own name, as the program was
// started (its file name, never the path it was started by): the parser
// names "<executable_name>" before the application exists and the path it
// was started by once it does.
QString helpText(const QCommandLineParser& parser, const QStringList& commandLine) {
    const QString program = commandLine.isEmpty() ? QStringLiteral("vellumet")
                                                  : QFileInfo(commandLine.front()).fileName();
    QString text = parser.helpText();
    const QLatin1StringView usage("Usage: ");
    const qsizetype end = text.indexOf(QLatin1StringView(" [options]"));
    if (text.startsWith(usage) && end > 0)
        text.replace(usage.size(), end - usage.size(), program);
    return text;
}

// The toolkit's own options (QGuiApplication, QApplication and the X
// platform's), hidden from the help; the toolkit takes them when it starts.
QList<QCommandLineOption> toolkitOptions() {
    QList<QCommandLineOption> options;
    const auto add = [&options](const char* name, bool takesValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        if (takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options << option;
    };
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "geometry", "title", "icon", "session", "style",
          "stylesheet", "qmljsdebugger", "display", "name", "visual"})
        add(name, /*takesValue=*/true);
    for (const char* name : {"reverse", "testability", "widgetcount", "nograb", "dograb"})
        add(name, /*takesValue=*/false);
    return options;
}

} // namespace

QList<QUrl> urlsFromArguments(const QStringList& arguments, const QString& workingDirectory) {
    QList<QUrl> urls;
    const QDir base(workingDirectory);
    for (const QString& argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (looksLikeURL(argument)) {
            if (auto url = localFileURL(argument))
                urls << *url;
            continue;
        }
        urls << QUrl::fromLocalFile(QDir::cleanPath(base.absoluteFilePath(argument)));
    }
    return urls;
}

LaunchOptions parseLaunchOptions(const QStringList& commandLine, const QString& workingDirectory) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        Brand::name +
        QStringLiteral(" compares two versions of a document or a spreadsheet on this computer: "
                       "Word (.docx), PDF and plain text, or Excel (.xlsx), CSV and TSV. It reads "
                       "the files only and uploads nothing."));
    // The parser's own help option would list --help-all, which promises the
    // toolkit's options; it is still taken, and answers with this help.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    QCommandLineOption helpAll(QStringLiteral("help-all"));
    helpAll.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({help, helpAll});
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption samples(
        QStringLiteral("samples"),
        QStringLiteral("Open with the sample documents and sample workbooks loaded."));
    const QCommandLineOption snapshot(
        QStringLiteral("snapshot"),
        QStringLiteral("Save a picture of each state of the window into <folder> (made if "
                       "missing), then quit; the exit code is not 0 when one did not draw. "
                       "Nothing of yours is read or written. It needs a display, or "
                       "QT_QPA_PLATFORM=offscreen."),
        QStringLiteral("folder"));
    parser.addOptions({samples, snapshot});
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("The two versions to compare, in either order: the older one is the "
                       "original. One file opens as the original. A running window takes "
                       "the files instead."),
        QStringLiteral("[original revised]"));

    parser.addOptions(toolkitOptions());
    // As the toolkit reads its own: "-platform" is one option, not eight.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

    LaunchOptions options;
    const bool parsed = parser.parse(commandLine);
    // Help and the version are answered even beside options this parser
    // does not know: they may be the toolkit's own (-platform …).
    if (parser.isSet(help) || parser.isSet(helpAll)) {
        options.message = helpText(parser, commandLine);
        return options;
    }
    if (parser.isSet(version)) {
        options.message = Brand::name + QLatin1Char(' ') + QCoreApplication::applicationVersion();
        return options;
    }
    if (!parsed) {
        options.message = parser.errorText() + QLatin1Char('\n') + helpText(parser, commandLine);
        options.exitCode = kUsageExitCode;
        return options;
    }
    options.files = urlsFromArguments(parser.positionalArguments(), workingDirectory);
    options.samples = parser.isSet(samples);
    if (parser.isSet(snapshot))
        options.snapshotDirectory =
            QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(parser.value(snapshot)));
    return options;
}

std::optional<QString> filesNotOpenedMessage(const QList<QUrl>& files) {
    if (files.size() <= kFilesCompared)
        return std::nullopt;
    QStringList names;
    for (qsizetype i = kFilesCompared; i < files.size(); ++i)
        names << quoted(files[i].fileName());
    const QString last = names.takeLast();
    const QString listed =
        names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return Brand::name + QStringLiteral(" compares two files: ") + listed +
           (files.size() - kFilesCompared == 1 ? QStringLiteral(" was not opened.")
                                               : QStringLiteral(" were not opened."));
}

} // namespace vellumet::shell

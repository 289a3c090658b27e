#include "shell/Arguments.h"

#include "base/Brand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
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
        QStringLiteral(" compares two versions of a document or a spreadsheet on this computer."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption samples(QStringLiteral("samples"),
                                     QStringLiteral("Load the sample documents and workbooks."));
    const QCommandLineOption snapshot(
        QStringLiteral("snapshot"),
        QStringLiteral("Save a picture of each state of the window into <folder>, then quit."),
        QStringLiteral("folder"));
    parser.addOptions({samples, snapshot});
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("The original and the revised file."),
                                 QStringLiteral("[files…]"));

    LaunchOptions options;
    if (!parser.parse(commandLine)) {
        options.message = parser.errorText() + QLatin1Char('\n') + parser.helpText();
        options.exitCode = 2;
        return options;
    }
    if (parser.isSet(help)) {
        options.message = parser.helpText();
        return options;
    }
    if (parser.isSet(version)) {
        options.message = Brand::name + QLatin1Char(' ') + QCoreApplication::applicationVersion();
        return options;
    }
    options.files = urlsFromArguments(parser.positionalArguments(), workingDirectory);
    options.samples = parser.isSet(samples);
    if (parser.isSet(snapshot))
        options.snapshotDirectory =
            QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(parser.value(snapshot)));
    return options;
}

} // namespace vellumet::shell

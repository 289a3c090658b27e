/*
 * Gets an Excel copy of a Numbers document by building a script, handing it to a runner and
 * checking that the .xlsx appeared. exportDocument drives it: the locator is asked first, then a
 * folder is made, the script runs, and the variant it returns is turned into an exception or a
 * handle. The locator and runner come in through Platform, whose defaults here find nothing and
 * run nothing. The handle owns the folder from the moment it is built, so it must outlive any use
 * of the path.
 */
#include "numbers/NumbersExport.h"

#include "base/Brand.h"
#include "base/Quoted.h"

#include <QFileInfo>
#include <QStringList>
#include <QUuid>
#include <filesystem>
#include <system_error>

namespace vellumet::NumbersExport {

namespace {

// The error number the script runner reports when the user refused to let
// this application control Numbers.
constexpr qint64 kAutomationRefused = -1743;

class NoApplications : public ApplicationLocator {
public:
    std::optional<QString> location(const QString&) const override { return std::nullopt; }
};

class NoScripts : public ScriptRunner {
public:
    // With a locator that does find Numbers, this answer makes exportDocument throw the sentence
    // about a script that couldn't be prepared.
    ScriptResult run(const QString&) override { return CannotPrepare{}; }
};

// Backslashes are doubled before quotes are escaped: x"y becomes "x\"y", while in the other order
// the added backslash would itself be doubled and the quote would end the string early.
QString scriptString(const QString& path) {
    QString escaped = path;
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

// The platform's own sentence for a folder that cannot be made.
QString makeFolder(const QString& root) {
    const QString folder = QDir(root).filePath(
        QStringLiteral("Numbers-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    std::error_code error;
    // The error_code overload reports failure without throwing, so the caller sees FileReadError
    // and not a filesystem exception. Missing parent folders are made too.
    std::filesystem::create_directories(std::filesystem::path(folder.toStdU16String()), error);
    if (error)
        throw FileReadError(QString::fromStdString(error.message()));
    return folder;
}

// The refusal number wins even over a message, then the message, then the bare number: -50 without
// a message gives "error -50", and neither gives "error 0".
QString failureDetail(const ScriptFailure& failure) {
    if (failure.number == kAutomationRefused)
        return QStringLiteral("the Automation permission was refused");
    if (failure.message)
        return *failure.message;
    return QStringLiteral("error ") + QString::number(failure.number.value_or(0));
}

} // namespace

// One object built on first use and kept until the program ends, so a Platform may hold its
// address.
const ApplicationLocator& platformLocator() {
    static const NoApplications locator;
    return locator;
}

ScriptRunner& platformRunner() {
    static NoScripts runner;
    return runner;
}

ExportedWorkbook::ExportedWorkbook(QString folder, QString path)
    : folder_(std::move(folder)), path_(std::move(path)) {}

ExportedWorkbook::~ExportedWorkbook() {
    remove();
}

ExportedWorkbook::ExportedWorkbook(ExportedWorkbook&& other) noexcept
    : folder_(std::exchange(other.folder_, {})), path_(std::exchange(other.path_, {})) {}

ExportedWorkbook& ExportedWorkbook::operator=(ExportedWorkbook&& other) noexcept {
    // Without this test, assigning a handle to itself would delete the folder it still needs.
    if (this != &other) {
        remove();
        folder_ = std::exchange(other.folder_, {});
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

void ExportedWorkbook::remove() {
    // An empty folder_ marks a handle that owns nothing, as after a move. QDir takes an empty path
    // for the current directory, which must not be removed.
    if (!folder_.isEmpty())
        QDir(folder_).removeRecursively();
    folder_.clear();
}

// The locator pointer is used unchecked, so a Platform must have one set.
std::optional<QString> numbersApp(const Platform& platform) {
    return platform.locator->location(bundleID);
}

bool isInstalled(const Platform& platform) {
    return numbersApp(platform).has_value();
}

ExportedWorkbook exportDocument(const QString& source, const Platform& platform) {
    const QFileInfo info(source);
    const QString name = info.fileName();
    // Asked before the folder is made, so this refusal leaves nothing to remove.
    if (!isInstalled(platform))
        throw ReadError(notInstalledMessage(name));

    // From here the handle owns the folder, so every throw below removes it.
    const QString folder = makeFolder(platform.temporaryRoot);
    // Only the last extension is dropped: "Q1.final.numbers" gives "Q1.final.xlsx".
    ExportedWorkbook exported(
        folder, QDir(folder).filePath(info.completeBaseName() + QStringLiteral(".xlsx")));

    const ScriptResult result = platform.runner->run(script(source, exported.path()));
    if (std::holds_alternative<CannotPrepare>(result))
        throw ReadError(
            failedMessage(name, QStringLiteral("the script couldn\u2019t be prepared")));
    if (const auto* failure = std::get_if<ScriptFailure>(&result))
        throw ReadError(failedMessage(name, failureDetail(*failure)));
    // A run without an error doesn't prove that a file was written, so the handle is returned only
    // once the path exists.
    if (!QFileInfo::exists(exported.path()))
        throw ReadError(failedMessage(name, QStringLiteral("no Excel file came back")));
    return exported;
}

QString script(const QString& source, const QString& destination) {
    const QString s = scriptString(source);
    const QString t = scriptString(destination);
    // wasOpen is settled before the open, since afterwards the document would always be among
    // those listed. The try passes over documents whose file can't be resolved, and one the user
    // already had open is left open.
    return QStringList{
        QStringLiteral("set sourceFile to POSIX file ") + s,
        QStringLiteral("set targetFile to POSIX file ") + t,
        QStringLiteral("tell application id ") + scriptString(bundleID),
        QStringLiteral("    set wasOpen to false"),
        QStringLiteral("    repeat with d in documents"),
        QStringLiteral("        try"),
        QStringLiteral("            if (POSIX path of (file of d as alias)) is ") + s +
            QStringLiteral(" then set wasOpen to true"),
        QStringLiteral("        end try"),
        QStringLiteral("    end repeat"),
        QStringLiteral("    set theDoc to open sourceFile"),
        QStringLiteral("    export theDoc to targetFile as Microsoft Excel"),
        QStringLiteral("    if not wasOpen then close theDoc saving no"),
        QStringLiteral("end tell"),
    }
        .join(u'\n');
}

// The detail lands inside parentheses in mid-sentence, so pass a phrase without a closing full
// stop.
QString failedMessage(const QString& name, const QString& detail) {
    return QStringLiteral("Numbers couldn\u2019t export ") + quoted(name) +
           QStringLiteral(" to Excel (") + detail +
           QStringLiteral("). To allow it: System Settings \u203A Privacy & Security \u203A "
                          "Automation \u203A ") +
           Brand::name +
           QStringLiteral(" \u203A Numbers. Or open the file in Numbers, choose File \u203A "
                          "Export To \u203A Excel, and compare the .xlsx.");
}

QString notInstalledMessage(const QString& name) {
    return quoted(name) +
           QStringLiteral(" is a Numbers file, and Numbers isn\u2019t installed on this computer. "
                          "Open it in Numbers on another computer (or on ") +
           webAddress +
           QStringLiteral("), choose File \u203A Export To \u203A Excel, and compare the .xlsx.");
}

} // namespace vellumet::NumbersExport

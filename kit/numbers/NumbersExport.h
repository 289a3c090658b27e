#pragma once

// Turning a Numbers document into an Excel workbook by asking the Numbers
// application to export it into a fresh temporary folder.
//
// Numbers and its script runner live outside this system, behind two small
// interfaces: a locator that finds an application by its bundle identifier
// and a runner that runs a script. On this platform the default locator
// finds nothing, so the user gets the not-installed sentence, and the
// default runner cannot prepare any script; neither ever claims success.
//
// The temporary folder is owned by the handle export returns and removed
// when that handle goes, and on every failure before the throw; nothing is
// left behind. Failures are ReadError with one sentence naming the file,
// except a folder that cannot be made, which is FileReadError with the
// platform's sentence.

#include "base/Errors.h"

#include <QDir>
#include <QString>
#include <optional>
#include <variant>

namespace vellumet::NumbersExport {

inline const QString bundleID = QStringLiteral("com.apple.iWork.Numbers");
// The browser-based Numbers that the not-installed sentence points to.
inline const QString webAddress = QStringLiteral("https://www.icloud.com/numbers");

// Finds an installed application by bundle identifier.
class ApplicationLocator {
public:
    virtual ~ApplicationLocator() = default;
    virtual std::optional<QString> location(const QString& bundleID) const = 0;
};

// What running a script came to.
struct CannotPrepare {}; // no script object could be made from the text
struct Ran {};           // it ran without an error; its result is not used
struct ScriptFailure {   // the runner reported an error
    std::optional<qint64> number{};
    std::optional<QString> message{};
};
using ScriptResult = std::variant<CannotPrepare, Ran, ScriptFailure>;

// Runs a script and waits for it.
class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    virtual ScriptResult run(const QString& script) = 0;
};

// This platform's own: Numbers is never found, and no script can be run.
const ApplicationLocator& platformLocator();
ScriptRunner& platformRunner();

// What an export talks to, and where it makes its folder.
struct Platform {
    const ApplicationLocator* locator = &platformLocator();
    ScriptRunner* runner = &platformRunner();
    QString temporaryRoot = QDir::tempPath();
};

// Owns the folder an export made, and the .xlsx in it: the folder is removed
// when the handle goes. Move-only.
class ExportedWorkbook {
public:
    ExportedWorkbook(QString folder, QString path);
    ~ExportedWorkbook();
    ExportedWorkbook(ExportedWorkbook&& other) noexcept;
    ExportedWorkbook& operator=(ExportedWorkbook&& other) noexcept;
    ExportedWorkbook(const ExportedWorkbook&) = delete;
    ExportedWorkbook& operator=(const ExportedWorkbook&) = delete;

    const QString& folder() const { return folder_; }
    // The exported .xlsx, named after the document.
    const QString& path() const { return path_; }

private:
    void remove();

    QString folder_;
    QString path_;
};

std::optional<QString> numbersApp(const Platform& platform = {});
bool isInstalled(const Platform& platform = {});

// Exports the .numbers file at `source` to an .xlsx of the same base name
// in a new folder "Numbers-<UUID>" under the temporary root.
ExportedWorkbook exportDocument(const QString& source, const Platform& platform = {});

// The script sent to Numbers: paths written as quoted script strings, lines
// joined by line feeds, none after the last.
QString script(const QString& source, const QString& destination);

QString failedMessage(const QString& name, const QString& detail);
QString notInstalledMessage(const QString& name);

} // namespace vellumet::NumbersExport

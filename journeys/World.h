#pragma once

// One fresh application for one journey: the real AppModel over the real
// library, the real main window with its menus, shown offscreen, and fakes
// only where a person or the platform would answer: a runner that keeps
// every background job until the journey delivers it (in any order), file
// panels that answer what the journey asks them to, a printer that writes
// each report as a PDF into a scratch folder, and an on-device model whose
// behaviour the journey scripts.
//
// Main thread only. Everything lives until the world is destroyed; the
// scratch folder must outlive it.

#include "Fixtures.h"
#include "models/AppModel.h"
#include "models/Runner.h"
#include "views/settings/SettingsWindow.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileDevice>
#include <QHash>
#include <QPointer>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace vellumet::shell {
class AppDelegate;
class MainWindow;
} // namespace vellumet::shell
namespace vellumet::views {
class MenuCommands;
} // namespace vellumet::views
namespace vellumet::models {
class RecentFiles;
} // namespace vellumet::models

namespace vellumet::journeys {

// Keeps jobs until delivered; the work and its finishing step then run at
// once, on the main thread.
class HeldRunner final : public models::Runner {
public:
    void start(Work work) override { jobs_.push_back(std::move(work)); }
    size_t pending() const { return jobs_.size(); }
    void deliver(size_t index);

private:
    std::vector<Work> jobs_;
};

// Answers the panels from queues the journey fills just before it acts;
// what is left over is dropped after each step. An empty queue cancels.
class ScriptedDialogs final : public models::FileDialogs {
public:
    std::deque<std::optional<QUrl>> opens;
    std::deque<std::optional<QUrl>> saves;
    int opened = 0;
    int saved = 0;
    // The files the open panels answered with, since the journey last
    // emptied the list.
    QList<QUrl> chosen;

    std::optional<QUrl> openFile(const models::FileRequest&) override;
    std::optional<QUrl> saveFile(const models::FileRequest&) override;
};

// Writes every report it is given as a PDF, as the print panel's "Save as
// PDF" would.
class PdfPrinter final : public models::Printer {
public:
    explicit PdfPrinter(QString folder) : folder_(std::move(folder)) {}
    int printed = 0;
    void print(const StyledText& report, const QString& title) override;

private:
    QString folder_;
};

// The on-device model as the journey scripts it.
class ScriptedAI {
public:
    enum class Behaviour { answers, answersNothing, fails, timesOut, goesAway, unavailable };
    Behaviour behaviour = Behaviour::answers;

    AIAvailability availability() const;
    std::shared_ptr<const AIModel> model() const;
    Summary summarize(std::shared_ptr<const AIModel> model, const Comparison& comparison,
                      std::stop_token stop) const;
};

QString name(ScriptedAI::Behaviour behaviour);

class World {
public:
    World(const Fixtures& fixtures, const QString& scratch);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    const Fixtures& fixtures() const { return fixtures_; }
    const QString& scratch() const { return scratch_; }
    models::AppModel& model() { return *model_; }
    shell::MainWindow& window() { return *window_; }
    views::MenuCommands& menus() { return *menus_; }
    models::RecentFiles& recentFiles() { return *recent_; }
    shell::AppDelegate& delegate() { return *delegate_; }
    HeldRunner& runner() { return *runner_; }
    ScriptedDialogs& dialogs() { return *dialogs_; }
    PdfPrinter& printer() { return *printer_; }
    ScriptedAI& ai() { return *ai_; }
    // The settings window while it is open.
    views::SettingsWindow* settings() const { return settings_; }

    // Lets the window catch up: posted events, deferred deletions, paints.
    void settle();
    // Whether work was cancelled since the mode's comparison was last
    // written: the comparison a cancel dropped leaves the older one shown.
    bool documentsCancelled() const { return documentsCancelled_; }
    bool sheetsCancelled() const { return sheetsCancelled_; }

    // The files the user opened last, in one step, and the errors shown
    // since that step began: until every one of them is held by a side, or
    // an error named it, the window shows something else than was asked
    // for. A step that may open or drop files without saying which (a
    // recent pair, the samples, a cancel) forgets them.
    struct Opened {
        QStringList paths;
        QStringList errorsSince;
    };
    const std::optional<Opened>& lastOpened() const { return lastOpened_; }
    void beginStep();
    // Files opened in one go: the first two are opened together, a pair.
    void noteOpened(const QList<QUrl>& urls);
    // Files chosen in open panels: each opened alone.
    void noteChosen(const QList<QUrl>& urls);
    void forgetOpened() { lastOpened_.reset(); }

    // How a file was last opened: its opening's number (in journey order)
    // and whether another file was opened with it as its pair.
    struct Opening {
        quint64 number = 0;
        bool together = false;
    };
    std::optional<Opening> openingOf(const QString& path) const;

    // A person's own action begins (not the delivery of work, nor the OK
    // of an alert): from here, an error may be shown again.
    void userActs();

    // The files shown or being read: the sides of both windows and the
    // files opened last.
    QStringList filesInUse() const;
    // Changes a fixture file on disk as another program would. The first
    // change of a file keeps its bytes, permissions and date, and the
    // world puts them back when it goes: the fixtures outlive a journey.
    // `restore` puts it back now.
    enum class FileChange {
        remove,
        truncate,
        halfWritten,
        rewrite,
        replaceAtomically,
        lock,
        restore
    };
    // False when nothing could be done (not a regular fixture file).
    bool changeFile(const QString& path, FileChange change);

    // How long the model has been busy with no job left to deliver: work
    // nothing will finish. Zero while it is not.
    qint64 busyWithoutWorkMs();

    // What broke within a step (work that never ends), for the next check.
    void noteBroken(const QString& what) { brokenEvents_ << what; }
    // What broke at a moment a state check after the step cannot see (a
    // comparison stored with a selection it does not show); drained by
    // the checks.
    QStringList takeBrokenEvents() { return std::exchange(brokenEvents_, {}); }

private:
    Fixtures fixtures_;
    QString scratch_;
    std::shared_ptr<HeldRunner> runner_;
    std::shared_ptr<ScriptedDialogs> dialogs_;
    std::shared_ptr<PdfPrinter> printer_;
    std::shared_ptr<ScriptedAI> ai_;
    std::unique_ptr<models::AppModel> model_;
    std::unique_ptr<shell::MainWindow> window_;
    views::MenuCommands* menus_ = nullptr;
    std::unique_ptr<shell::AppDelegate> delegate_;
    QPointer<views::SettingsWindow> settings_;
    bool documentsCancelled_ = false;
    bool sheetsCancelled_ = false;
    std::optional<Opened> lastOpened_;
    QStringList errorsThisStep_;
    QStringList brokenEvents_;
    models::RecentFiles* recent_ = nullptr;

    quint64 openings_ = 0;
    QHash<QString, Opening> openedBy_;
    // Each error shown since the person last acted, with how often.
    QHash<QString, int> errorsSinceAction_;
    // A file as the fixtures made it.
    struct Backup {
        QByteArray bytes;
        QFileDevice::Permissions permissions;
        QDateTime modified;
    };
    QHash<QString, Backup> backups_;
    std::optional<QElapsedTimer> busyWithoutWork_;

    void restoreFiles();
};

} // namespace vellumet::journeys

/*
 * Builds a whole application around controllable parts: background jobs wait until they are
 * delivered, file dialogs answer from queues, printing writes PDF files and the summary model
 * follows a script. The constructor wires model, window, menus and delegate, then connects
 * watchers that add a line to brokenEvents_ the moment a rule breaks. The caller reports openings
 * and user actions as they happen, because the error records build on those notes. Files changed
 * on disk are backed up first, and the destructor puts them back once the application is gone.
 */
#include "World.h"

#include "Checks.h"
#include "models/RecentFiles.h"
#include "models/SheetModel.h"
#include "models/UserDefaults.h"
#include "on-device-model/fakes/FakeModel.h"
#include "shell/AppDelegate.h"
#include "shell/MainWindow.h"
#include "styledtext/PdfPages.h"
#include "summary/ChangeSummarizer.h"
#include "views/common/MotionPreference.h"
#include "views/main/BusyOverlay.h"
#include "views/main/MainWindowContent.h"
#include "views/menus/MenuCommands.h"
#include "views/settings/SettingsWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <chrono>
#include <cstdio>

namespace vellumet::journeys {

using namespace std::chrono_literals;

namespace {

// A scripted model that is slow takes longer than the summary waits for
// one answer, so the summary times out; both are short, so a journey that
// meets one still runs in milliseconds.
constexpr std::chrono::milliseconds kSummaryTimeLimit = 30ms;
constexpr std::chrono::milliseconds kSlowAnswer = 90ms;
// An error shown this often with no new action of the person is shown in a
// loop. Twice can be honest: the same damaged file opened as both sides.
constexpr int kErrorRepeats = 3;

// What a file holds while another program is halfway through writing
// `bytes` into it.
QByteArray firstHalf(const QByteArray& bytes) {
    // Rounds down: 5 bytes give 2, and a file of one byte gives an empty one.
    return bytes.left(bytes.size() / 2);
}

} // namespace

// The index must be below the number of held jobs. The job leaves the list before it runs, so work
// or a finish that queues further jobs cannot disturb the entry being delivered.
void HeldRunner::deliver(size_t index) {
    Work work = std::move(jobs_.at(index));
    jobs_.erase(jobs_.begin() + std::ptrdiff_t(index));
    // Work and finish run back to back on the calling thread; work may return an empty finish, and
    // then nothing follows.
    if (Finish finish = work())
        finish();
}

// An empty queue and a queued empty answer both look like a cancelled dialog, but the second uses
// up its place in the queue. The call is counted either way, while `chosen` gets real files only.
std::optional<QUrl> ScriptedDialogs::openFile(const models::FileRequest&) {
    ++opened;
    if (opens.empty())
        return std::nullopt;
    // Copied, because pop_front destroys the element that front() refers to.
    auto answer = opens.front();
    opens.pop_front();
    if (answer)
        chosen << *answer;
    return answer;
}

// Works through its own queue like openFile, but keeps no record of the chosen file.
std::optional<QUrl> ScriptedDialogs::saveFile(const models::FileRequest&) {
    ++saved;
    if (saves.empty())
        return std::nullopt;
    auto answer = saves.front();
    saves.pop_front();
    return answer;
}

// The number goes up even when the file cannot be opened, so a later print does not reuse the
// name.
void PdfPrinter::print(const StyledText& report, const QString& title) {
    QFile file(QStringLiteral("%1/printed-%2.pdf").arg(folder_).arg(printed++));
    if (file.open(QIODevice::WriteOnly))
        PdfPages::writePDF(file, report, title);
}

// Without a default case, a compiler can warn when a new behaviour has no name here; the empty
// string covers values outside the enum.
QString name(ScriptedAI::Behaviour behaviour) {
    switch (behaviour) {
    case ScriptedAI::Behaviour::answers:
        return QStringLiteral("answers");
    case ScriptedAI::Behaviour::answersNothing:
        return QStringLiteral("answers nothing");
    case ScriptedAI::Behaviour::fails:
        return QStringLiteral("fails");
    case ScriptedAI::Behaviour::timesOut:
        return QStringLiteral("times out");
    case ScriptedAI::Behaviour::goesAway:
        return QStringLiteral("goes away");
    case ScriptedAI::Behaviour::unavailable:
        return QStringLiteral("unavailable");
    }
    return {};
}

// `goesAway` counts as available here: its model turns out to be unavailable only once it has been
// handed over.
AIAvailability ScriptedAI::availability() const {
    return behaviour == Behaviour::unavailable
               ? AIAvailability::unavailable(AIUnavailableReason::modelNotReady)
               : AIAvailability::available();
}

// Each call builds a new model from the behaviour of that moment, so a later change of `behaviour`
// leaves models already handed out alone. Null comes back for `unavailable` only.
std::shared_ptr<const AIModel> ScriptedAI::model() const {
    FakeModel::Script script;
    switch (behaviour) {
    case Behaviour::answers:
        script.reply = FakeModel::answer(R"({"names":["rent","notice period"]})");
        break;
    case Behaviour::answersNothing:
        script.reply = FakeModel::answer("{}");
        break;
    case Behaviour::fails:
        script.reply = FakeModel::failure(AIFailure(AIFailure::Kind::error, "scripted"));
        break;
    // The reply is well formed but comes after 90 ms, when the 30 ms limit has already run out.
    case Behaviour::timesOut:
        script.delay = kSlowAnswer;
        script.reply = FakeModel::answer("{}");
        break;
    case Behaviour::goesAway:
        script.availability = AIAvailability::unavailable(AIUnavailableReason::unknown);
        script.reply = FakeModel::failure(AIFailure(AIFailure::Kind::unavailable, "gone"));
        break;
    case Behaviour::unavailable:
        return nullptr;
    }
    return std::make_shared<FakeModel>(std::move(script));
}

// The short limit is applied here, whichever model is passed in, and the stop token is handed on
// so a cancel can reach the summary.
Summary ScriptedAI::summarize(std::shared_ptr<const AIModel> model, const Comparison& comparison,
                              std::stop_token stop) const {
    return ChangeSummarizer(std::move(model), kSummaryTimeLimit).summary(comparison, stop);
}

World::World(const Fixtures& fixtures, const QString& scratch)
    : fixtures_(fixtures), scratch_(scratch), runner_(std::make_shared<HeldRunner>()),
      dialogs_(std::make_shared<ScriptedDialogs>()),
      printer_(std::make_shared<PdfPrinter>(scratch)), ai_(std::make_shared<ScriptedAI>()) {
    models::Seams seams{.defaults =
                            std::make_shared<models::IniUserDefaults>(scratch + "/settings.ini"),
                        .runner = runner_,
                        .dialogs = dialogs_,
                        .printer = printer_};
    // The callbacks hold their own share of the scripted model rather than `this`, so they stay
    // valid for as long as the application keeps them. The URL is ignored: the script answers the
    // same for every file.
    seams.services.availability = [ai = ai_](const std::optional<QUrl>&) {
        return ai->availability();
    };
    seams.services.onDeviceModel = [ai = ai_](const std::optional<QUrl>&) { return ai->model(); };
    seams.services.summarize = [ai = ai_](std::shared_ptr<const AIModel> model,
                                          const Comparison& comparison, std::stop_token stop) {
        return ai->summarize(std::move(model), comparison, stop);
    };
    model_ = std::make_unique<models::AppModel>(/*persist=*/true, std::move(seams));
    // A raw pointer that owns nothing; the destructor clears it before the model is freed.
    shell::setSharedAppModel(model_.get());
    window_ = std::make_unique<shell::MainWindow>(
        model_.get(), nullptr,
        std::make_shared<views::FixedMotionPreference>(views::Motion::reduced));
    // The settings store is read back from the model because `seams` was moved into it above. The
    // window is the parent and deletes this object.
    recent_ = new models::RecentFiles(model_->seams().defaults, window_.get());
    recent_->follow(model_.get());
    // Open Recent lists what was compared: never a leftover pairing.
    QObject::connect(recent_, &models::RecentFiles::changed, [this] {
        // An entry that does not hold exactly two files has no pairing to check, and the reads of
        // pair[0] and pair[1] below rely on this test.
        if (recent_->entries().isEmpty() || recent_->entries().front().size() != 2)
            return;
        const QStringList& pair = recent_->entries().front();
        if (const auto leftover =
                leftoverPairing(*this, "Open Recent", {.path = pair[0], .held = true},
                                {.path = pair[1], .held = true}))
            brokenEvents_ << *leftover;
    });
    // The settings window is remembered so that closing and the destructor can reach it. Close
    // leaves the main window open and quit does nothing, so a journey can go on after either
    // command.
    menus_ = new views::MenuCommands(
        model_.get(), window_.get(), recent_,
        {.openSettings = [this] { settings_ = views::openSettingsWindow(model_.get()); },
         .closeWindow =
             [this] {
                 if (settings_)
                     settings_->close();
             },
         .quit = [] {},
         .about = [] {}});
    delegate_ = std::make_unique<shell::AppDelegate>(window_.get());

    // A cancel may leave a comparison of earlier inputs in place until the
    // next one is written.
    QObject::connect(window_->content()->busyOverlay()->cancelButton(), &QPushButton::clicked,
                     [this] { documentsCancelled_ = sheetsCancelled_ = true; });
    // One button sets both flags, but each is lifted by its own model's signal: a new document
    // comparison says nothing about the spreadsheets, which may still show the earlier one.
    QObject::connect(model_.get(), &models::AppModel::comparisonChanged,
                     [this] { documentsCancelled_ = false; });
    QObject::connect(model_->sheets(), &models::SheetModel::comparisonChanged,
                     [this] { sheetsCancelled_ = false; });

    // Counts each error text separately and ignores the signal when the error is cleared. The test
    // is for equality, so the third showing is reported and a fourth or fifth adds no further line
    // until userActs starts the count again.
    QObject::connect(model_.get(), &models::AppModel::errorChanged, [this] {
        if (const std::optional<QString>& error = model_->error()) {
            errorsThisStep_ << *error;
            if (lastOpened_)
                lastOpened_->errorsSince << *error;
            if (++errorsSinceAction_[*error] == kErrorRepeats)
                brokenEvents_ << QStringLiteral("the error \"%1\" was shown %2 times with no new "
                                                "action of the person")
                                     .arg(*error)
                                     .arg(kErrorRepeats);
        }
    });
    // The documents' list, views and position line agree on the selection
    // only while the list shows it: a new list (a filter, a search, a
    // comparison) never starts with a change it hides selected.
    QObject::connect(model_.get(), &models::AppModel::filteredChangesChanged, [this] {
        const std::optional<int> selected = model_->selected();
        if (selected && !model_->filteredChanges().contains(*selected))
            brokenEvents_ << QStringLiteral("documents: a new list hides the selected change %1")
                                 .arg(*selected);
    });
    // A comparison stored takes the grid to the change it selects, so the
    // list, the grid and the inspector show the same change.
    QObject::connect(model_->sheets(), &models::SheetModel::comparisonChanged, [this] {
        const models::SheetModel& sheets = *model_->sheets();
        // The signal also comes without a comparison, and then there is no selection to hold the
        // grid to.
        if (!sheets.comparison())
            return;
        const std::optional<SheetChange> change = sheets.selectedChange();
        const SheetDiff* diff = sheets.currentDiff();
        // Stays empty when nothing is selected or when no cell qualifies; a grid that shows a cell
        // is then the broken case.
        std::optional<GridPos> expected;
        if (change && change->row && change->column)
            expected = GridPos{.row = *change->row, .column = *change->column};
        // A row change stands on its row's first cell no other change
        // claims, or on none.
        if (change && change->row && !change->column && diff)
            for (int column = 0; column < diff->columns.size() && !expected; ++column) {
                const GridPos pos{.row = *change->row, .column = column};
                // For change 7 on row 4, with cell 4,0 owned by change 5 and 4,1 by none, column 0
                // is passed over and 4,1 is expected. If other changes own the whole row, no cell
                // is expected.
                const std::optional<int> owner = diff->cellChange(pos);
                if (!owner || *owner == change->id)
                    expected = pos;
            }
        // Another sheet may stay shown, without a cell.
        if (change && !(diff && diff->changeIDs.contains(change->id)))
            expected = std::nullopt;
        // Compares two optionals, so a missing cell, an unexpected one and a wrong one all count
        // as broken.
        if (sheets.cell() != expected)
            brokenEvents_ << QStringLiteral("spreadsheets: compared, change %1 selected, but the "
                                            "grid shows %2 of sheet %3")
                                 .arg(change ? QString::number(change->id) : QStringLiteral("none"))
                                 .arg(sheets.cell() ? QStringLiteral("%1,%2")
                                                          .arg(sheets.cell()->row)
                                                          .arg(sheets.cell()->column)
                                                    : QStringLiteral("no cell"))
                                 .arg(diff ? diff->name : QStringLiteral("-"));
    });

    // Shown last, so that events handled while the window appears already meet every watcher
    // above.
    window_->show();
    settle();
}

// Clears this step's errors only. The counts per action and the errors since the last opening
// carry on across steps.
void World::beginStep() {
    errorsThisStep_.clear();
}

void World::noteOpened(const QList<QUrl>& urls) {
    // Starts with the errors this step has already raised, since an opening can fail before it is
    // noted here.
    Opened opened{.errorsSince = errorsThisStep_};
    for (const QUrl& url : urls)
        if (url.isLocalFile() && opened.paths.size() < 2)
            opened.paths << url.toLocalFile();
    lastOpened_ = opened;
    ++openings_;
    // Two files opened at once share one number and are marked as together. Opening a path again
    // replaces its earlier entry.
    for (const QString& path : opened.paths)
        openedBy_.insert(path, Opening{.number = openings_, .together = opened.paths.size() == 2});
}

// For files picked one at a time. With openings_ at 4, noteOpened first marks two files as number
// 5, together; the loop then overwrites them with 6 and 7, each on its own.
void World::noteChosen(const QList<QUrl>& urls) {
    noteOpened(urls);
    for (const QUrl& url : urls)
        openedBy_.insert(url.toLocalFile(), Opening{.number = ++openings_, .together = false});
}

std::optional<World::Opening> World::openingOf(const QString& path) const {
    const auto found = openedBy_.constFind(path);
    return found == openedBy_.cend() ? std::nullopt : std::optional(*found);
}

// Kept apart from beginStep so that an error which returns over several steps without an action
// still adds up to a loop.
void World::userActs() {
    errorsSinceAction_.clear();
}

// Includes the files last opened, which the models may not list. A file used on both sides appears
// once, at its first position.
QStringList World::filesInUse() const {
    QStringList files;
    for (const QUrl& url : model_->urls())
        files << url.toLocalFile();
    for (const QUrl& url : model_->sheets()->urls())
        files << url.toLocalFile();
    if (lastOpened_)
        files << lastOpened_->paths;
    files.removeDuplicates();
    return files;
}

// Each change starts from the backup, not from what an earlier change left. False means the change
// was refused or did not succeed.
bool World::changeFile(const QString& path, FileChange change) {
    const QFileInfo info(path);
    // Backed up on the first change only, so restore brings back the original after any number of
    // changes. A path with a backup also skips the file test, as it may have been removed since.
    if (!backups_.contains(path)) {
        // Only the regular files the fixtures made, not links or folders.
        if (!info.isFile() || info.isSymLink())
            return false;
        QFile file(path);
        // Lends the owner read access so a protected file can be copied. `info` cached the
        // permissions before this, so the backup and the call after it use the original ones.
        QFile::setPermissions(path, info.permissions() | QFileDevice::ReadOwner);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        backups_.insert(path, Backup{.bytes = file.readAll(),
                                     .permissions = info.permissions(),
                                     .modified = info.lastModified()});
        QFile::setPermissions(path, info.permissions());
    }
    const Backup& backup = backups_[path];
    // Another version of the file: its pair's other file where it has one.
    QByteArray other = backup.bytes;
    // The partner is read as it is on disk now, including changes already made to it. If it cannot
    // be opened, `other` keeps what it had, at first this file's own bytes.
    for (const QStringList& pair : fixtures_.pairs)
        if (pair.contains(path)) {
            QFile partner(pair[pair.indexOf(path) == 0 ? 1 : 0]);
            if (partner.open(QIODevice::ReadOnly))
                other = partner.readAll();
        }
    // Write access comes first because the file may be locked. A removed file is created again,
    // and the file is left readable and writable by its owner.
    const auto writeInPlace = [&](const QByteArray& bytes) {
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    };
    switch (change) {
    case FileChange::remove:
        return QFile::remove(path);
    // Half of a half: a file of 1000 bytes keeps its first 250.
    case FileChange::truncate:
        return writeInPlace(firstHalf(firstHalf(backup.bytes)));
    case FileChange::halfWritten:
        return writeInPlace(firstHalf(other));
    case FileChange::rewrite:
        return writeInPlace(other);
    // The temporary file sits beside the target, so the rename stays on one file system and a
    // reader finds either the old file or the whole new one.
    case FileChange::replaceAtomically: {
        const QString temporary = path + QStringLiteral(".part");
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly) || file.write(other) != other.size())
            return false;
        // Flushes the buffered bytes before the rename; otherwise the new file could appear under
        // its final name incomplete.
        file.close();
        // QFile::rename refuses to replace an existing file, whereas this call does so in one
        // step.
        return ::rename(QFile::encodeName(temporary).constData(),
                        QFile::encodeName(path).constData()) == 0;
    }
    case FileChange::lock:
        return QFile::exists(path) && QFile::setPermissions(path, QFileDevice::Permissions());
    case FileChange::restore:
        // Removing first gives a fresh file even where the current one is locked or was swapped.
        // Contents, time and permissions then follow in that order: writing would alter the time,
        // and read-only permissions would block the opening that sets it.
        QFile::remove(path);
        if (!writeInPlace(backup.bytes))
            return false;
        QFile restored(path);
        // setFileTime needs an open file, and this mode opens it without cutting its contents.
        if (restored.open(QIODevice::ReadWrite))
            restored.setFileTime(backup.modified, QFileDevice::FileModificationTime);
        return QFile::setPermissions(path, backup.permissions);
    }
    return false;
}

void World::restoreFiles() {
    // Each key is already in backups_, so changeFile adds no entry while the loop walks the map.
    // Clearing afterwards makes the next change take a new backup.
    for (auto it = backups_.cbegin(); it != backups_.cend(); ++it)
        changeFile(it.key(), FileChange::restore);
    backups_.clear();
}

// Measures from the first call that finds the model busy with no job held, so that call returns
// about zero and only repeated calls show a lasting state. One call that finds the model idle or a
// job waiting starts the measure afresh.
qint64 World::busyWithoutWorkMs() {
    if (!model_->busy() || runner_->pending() > 0) {
        busyWithoutWork_.reset();
        return 0;
    }
    if (!busyWithoutWork_) {
        busyWithoutWork_.emplace();
        busyWithoutWork_->start();
    }
    return busyWithoutWork_->elapsed();
}

World::~World() {
    // The settings window was built on the model, so it goes before it; the pointer is empty if
    // the window is already gone.
    if (settings_)
        delete settings_.data();
    // Users go before what they use: the delegate before the window, the window before the model,
    // with the shared pointer cleared in between.
    delegate_.reset();
    window_.reset();
    shell::setSharedAppModel(nullptr);
    model_.reset();
    // Runs deletions still queued by the teardown before the files are put back.
    settle();
    restoreFiles();
}

// processEvents leaves deferred deletions alone, so they are sent explicitly. The second round
// handles events that those deletions posted.
void World::settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

} // namespace vellumet::journeys

#include "World.h"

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

namespace vellumet::journeys {

using namespace std::chrono_literals;

namespace {

// A scripted model that is slow takes longer than the summary waits for
// one answer, so the summary times out; both are short, so a journey that
// meets one still runs in milliseconds.
constexpr std::chrono::milliseconds kSummaryTimeLimit = 30ms;
constexpr std::chrono::milliseconds kSlowAnswer = 90ms;

} // namespace

void HeldRunner::deliver(size_t index) {
    Work work = std::move(jobs_.at(index));
    jobs_.erase(jobs_.begin() + std::ptrdiff_t(index));
    if (Finish finish = work())
        finish();
}

std::optional<QUrl> ScriptedDialogs::openFile(const models::FileRequest&) {
    ++opened;
    if (opens.empty())
        return std::nullopt;
    auto answer = opens.front();
    opens.pop_front();
    if (answer)
        chosen << *answer;
    return answer;
}

std::optional<QUrl> ScriptedDialogs::saveFile(const models::FileRequest&) {
    ++saved;
    if (saves.empty())
        return std::nullopt;
    auto answer = saves.front();
    saves.pop_front();
    return answer;
}

void PdfPrinter::print(const StyledText& report, const QString& title) {
    QFile file(QStringLiteral("%1/printed-%2.pdf").arg(folder_).arg(printed++));
    if (file.open(QIODevice::WriteOnly))
        PdfPages::writePDF(file, report, title);
}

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

AIAvailability ScriptedAI::availability() const {
    return behaviour == Behaviour::unavailable
               ? AIAvailability::unavailable(AIUnavailableReason::modelNotReady)
               : AIAvailability::available();
}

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
    seams.services.availability = [ai = ai_](const std::optional<QUrl>&) {
        return ai->availability();
    };
    seams.services.onDeviceModel = [ai = ai_](const std::optional<QUrl>&) { return ai->model(); };
    seams.services.summarize = [ai = ai_](std::shared_ptr<const AIModel> model,
                                          const Comparison& comparison, std::stop_token stop) {
        return ai->summarize(std::move(model), comparison, stop);
    };
    model_ = std::make_unique<models::AppModel>(/*persist=*/true, std::move(seams));
    shell::setSharedAppModel(model_.get());
    window_ = std::make_unique<shell::MainWindow>(
        model_.get(), nullptr,
        std::make_shared<views::FixedMotionPreference>(views::Motion::reduced));
    auto* recent = new models::RecentFiles(model_->seams().defaults, window_.get());
    recent->follow(model_.get());
    menus_ = new views::MenuCommands(
        model_.get(), window_.get(), recent,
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
    QObject::connect(model_.get(), &models::AppModel::comparisonChanged,
                     [this] { documentsCancelled_ = false; });
    QObject::connect(model_->sheets(), &models::SheetModel::comparisonChanged,
                     [this] { sheetsCancelled_ = false; });

    QObject::connect(model_.get(), &models::AppModel::errorChanged, [this] {
        if (const std::optional<QString>& error = model_->error()) {
            errorsThisStep_ << *error;
            if (lastOpened_)
                lastOpened_->errorsSince << *error;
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
        if (!sheets.comparison())
            return;
        const std::optional<SheetChange> change = sheets.selectedChange();
        const SheetDiff* diff = sheets.currentDiff();
        std::optional<GridPos> expected;
        if (change && change->row && change->column)
            expected = GridPos{.row = *change->row, .column = *change->column};
        // A row change stands on its row's first cell no other change
        // claims, or on none.
        if (change && change->row && !change->column && diff)
            for (int column = 0; column < diff->columns.size() && !expected; ++column) {
                const GridPos pos{.row = *change->row, .column = column};
                const std::optional<int> owner = diff->cellChange(pos);
                if (!owner || *owner == change->id)
                    expected = pos;
            }
        // Another sheet may stay shown, without a cell.
        if (change && !(diff && diff->changeIDs.contains(change->id)))
            expected = std::nullopt;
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

    window_->show();
    settle();
}

void World::beginStep() {
    errorsThisStep_.clear();
}

void World::noteOpened(const QList<QUrl>& urls) {
    Opened opened{.errorsSince = errorsThisStep_};
    for (const QUrl& url : urls)
        if (url.isLocalFile() && opened.paths.size() < 2)
            opened.paths << url.toLocalFile();
    lastOpened_ = opened;
}

World::~World() {
    if (settings_)
        delete settings_.data();
    delegate_.reset();
    window_.reset();
    shell::setSharedAppModel(nullptr);
    model_.reset();
    settle();
}

void World::settle() {
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

} // namespace vellumet::journeys

/*
 * Puts the application together and runs its event loop. A normal launch first offers its files to
 * an instance already running and ends if that one takes them; otherwise it listens for later
 * launches, builds the model and the window, restores the window's state and opens the files once
 * the loop runs. A snapshot launch leaves out the instance and the saved state and walks the
 * window's states instead. The model, window and delegate are locals of run(), and the callbacks
 * that refer to them are meant to run during its exec().
 */
#include "shell/Application.h"

#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "models/UserDefaults.h"
#include "shell/AppDelegate.h"
#include "shell/DesktopFileDialogs.h"
#include "shell/DesktopPrinter.h"
#include "shell/MainWindow.h"
#include "shell/Menus.h"
#include "shell/SingleInstance.h"
#include "shell/Snapshots.h"
#include "update-banner/updater/Updater.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace vellumet::shell {

namespace {

// The desktop's file panels, over the main window once it exists (the
// model that opens them is made first).
class MainWindowFileDialogs final : public models::FileDialogs {
public:
    // Null until run() sets it, and null again by itself if the window is destroyed.
    QPointer<QWidget> window;

    std::optional<QUrl> openFile(const models::FileRequest& request) override {
        return DesktopFileDialogs(window).openFile(request);
    }
    std::optional<QUrl> saveFile(const models::FileRequest& request) override {
        return DesktopFileDialogs(window).saveFile(request);
    }
};

// The desktop's print panel over the main window; a report whose pages
// cannot be drawn becomes the model's error.
class MainWindowPrinter final : public models::Printer {
public:
    QPointer<QWidget> window;
    models::AppModel* model = nullptr;

    void print(const StyledText& report, const QString& title) override {
        // Made at the first print, not in a constructor, because the window is not known yet when
        // run() creates this object.
        if (!printer_)
            printer_ = std::make_unique<DesktopPrinter>(window, [this](const QString& message) {
                if (model)
                    model->setError(message);
            });
        printer_->print(report, title);
    }

private:
    std::unique_ptr<DesktopPrinter> printer_;
};

// Centred; on a screen smaller than the window, its top left corner stays
// on the screen, so the title and the menus can be reached.
void centreOnScreen(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The difference of the two centres is the window's top left corner. On an area of 1000 by 700
    // at (0, 0), a window of 1200 by 600 gives x = 499 - 599 = -100, which the max below raises to
    // 0, and y = 349 - 299 = 50.
    const QPoint centred = available.center() - window.rect().center();
    window.move(std::max(centred.x(), available.left()), std::max(centred.y(), available.top()));
}

int runSnapshots(MainWindow& window, const QString& directory) {
    window.show();
    SnapshotWalk walk(window, directory, snapshotStates());
    // The walk's code ends the event loop and becomes the exit code of the process, after the
    // failures are written out one per line.
    QObject::connect(&walk, &SnapshotWalk::finished, qApp, [&walk](int code) {
        QTextStream err(stderr);
        for (const QString& failure : walk.failures())
            err << failure << '\n';
        QApplication::exit(code);
    });
    walk.start();
    return QApplication::exec();
}

} // namespace

int run(const LaunchOptions& options) {
    const bool snapshot = options.snapshotDirectory.has_value();
    // A snapshot runs beside the user's session without touching it.
    std::unique_ptr<SingleInstance> instance;
    if (!snapshot) {
        // Asked before a model or window exists, so a launch that hands its files over ends
        // without showing anything.
        if (SingleInstance::forward(SingleInstance::userServerName(),
                                    {.urls = options.files, .samples = options.samples}))
            return 0;
        instance = std::make_unique<SingleInstance>();
        // Failing to listen does not stop the launch; the window opens all the same.
        if (!instance->listen())
            QTextStream(stderr)
                << "Couldn’t listen for later launches; each opens its own window.\n";
    }

    // The window needs the model and the model needs these two, so they are made first and kept
    // here to be given the window, and the printer its model, further down.
    auto dialogs = std::make_shared<MainWindowFileDialogs>();
    auto printer = std::make_shared<MainWindowPrinter>();
    models::AppModel model(/*persist=*/!snapshot,
                           models::Seams{.dialogs = dialogs, .printer = printer});
    setSharedAppModel(&model);
    MainWindow window(&model);
    dialogs->window = &window;
    printer->window = &window;
    printer->model = &model;
    installMenus(window);
    centreOnScreen(window);

    if (snapshot)
        return runSnapshots(window, *options.snapshotDirectory);

    // Opened only after the snapshot branch has returned, so a snapshot leaves the file alone.
    QSettings state(models::IniUserDefaults::standardPath(), QSettings::IniFormat);
    restoreWindowState(window, state);
    QObject::connect(&window, &MainWindow::closing, &window,
                     [&window, &state] { saveWindowState(window, state); });
    // A session that ends quits without closing the window first.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [&window, &state] {
        // Closing the last window also quits the application; the window is hidden by then, so its
        // state is not saved again here.
        if (window.isVisible())
            saveWindowState(window, state);
    });

    AppDelegate delegate(&window);
    delegate.setStartUpdater([] { Updater::shared(); });
    const auto loadSamples = [&model] {
        model.loadSampleDocuments();
        model.sheets()->loadSamples();
    };
    // Only a launch without a snapshot gets this far, so `instance` has been made.
    QObject::connect(instance.get(), &SingleInstance::samplesForwarded, &model, loadSamples);
    QObject::connect(instance.get(), &SingleInstance::filesForwarded, &delegate,
                     &AppDelegate::openForwarded);
    window.show();
    if (options.samples)
        loadSamples();
    // Runs on the first turn of exec(), after the window is shown and any samples are loaded. The
    // lambda holds its own copy of the file list.
    QTimer::singleShot(0, &delegate, [&delegate, files = options.files] {
        delegate.applicationDidFinishLaunching(files);
    });
    return QApplication::exec();
}

} // namespace vellumet::shell

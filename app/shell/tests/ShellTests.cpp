/*
 * Covers the shell from the command line to quitting: turning arguments into files and options,
 * running the built program without a display, the main window and its stored state, and the
 * routes by which files reach the model. Most of the window tests build an AppModel, a MainWindow
 * over it and, where files are opened, an AppDelegate. The routes that name no model, such as
 * file-open events and forwarded launches, find it through setSharedAppModel(), so a test must set
 * that pointer first and clear it before its model dies. Opening and comparing finish on later
 * turns of the event loop, so results are waited for.
 */
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "shell/AppDelegate.h"
#include "shell/Arguments.h"
#include "shell/MainWindow.h"
#include "shell/Menus.h"
#include "shell/SingleInstance.h"
#include "views/common/MotionPreference.h"
#include "views/documents/DocumentContentView.h"
#include "views/main/MainWindowContent.h"
#include "window-utilities/commands/Brisvane.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileOpenEvent>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace vellumet;
using namespace vellumet::shell;
using models::AppModel;
using models::CompareMode;

namespace {

// ---------------------------------------------------------------- arguments

TEST(UrlsFromArguments, TakesFilesAndIgnoresOtherURLs) {
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList expected; // local paths
    };
    // The working folder is used as text to resolve relative names; the expected paths do not
    // depend on its being there.
    const QString cwd = QStringLiteral("/home/ana/work");
    // "drafts/../v1.docx" must come out cleaned as /home/ana/work/v1.docx. A file URL counts as
    // local with no host or with localhost, but not with another server. "notes:v2.txt" could be
    // read as a URL with the scheme "notes" and must still be taken as a file name.
    const Case cases[] = {
        {"relativePath", {"drafts/../v1.docx"}, {"/home/ana/work/v1.docx"}},
        {"absolutePath", {"/tmp/a.pdf"}, {"/tmp/a.pdf"}},
        {"fileURL", {"file:///tmp/Q4%20plan.xlsx"}, {"/tmp/Q4 plan.xlsx"}},
        {"localhostURL", {"file://localhost/tmp/a.txt"}, {"/tmp/a.txt"}},
        {"remoteFileURL", {"file://server/share/a.txt"}, {}},
        {"webURL", {"https://example.com/a.docx"}, {}},
        {"colonInAFileName", {"notes:v2.txt"}, {"/home/ana/work/notes:v2.txt"}},
        {"threeFilesInOrder",
         {"b.txt", "https://example.com/x", "/tmp/a.txt", "c.txt"},
         {"/home/ana/work/b.txt", "/tmp/a.txt", "/home/ana/work/c.txt"}},
        {"emptyArgument", {""}, {}},
    };
    for (const Case& c : cases) {
        QStringList paths;
        for (const QUrl& url : urlsFromArguments(c.arguments, cwd)) {
            EXPECT_TRUE(url.isLocalFile()) << c.name;
            paths << url.toLocalFile();
        }
        // Comparing whole lists also checks the order and that skipped arguments leave no gap:
        // four arguments with one web address give three paths.
        EXPECT_EQ(paths, c.expected) << c.name;
    }
}

TEST(LaunchOptions, ReadsTheCommandLine) {
    const auto options = parseLaunchOptions(
        {"vellumet", "--snapshot", "shots", "--samples", "a.txt", "b.txt"}, "/tmp");
    EXPECT_FALSE(options.message.has_value());
    // The snapshot folder is resolved against the working folder just as the files are, so "shots"
    // becomes /tmp/shots.
    EXPECT_EQ(options.snapshotDirectory, QString("/tmp/shots"));
    EXPECT_TRUE(options.samples);
    EXPECT_EQ(options.files,
              (QList<QUrl>{QUrl::fromLocalFile("/tmp/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")}));

    const auto wrong = parseLaunchOptions({"vellumet", "--no-such-option"}, "/tmp");
    // A message means the launch should print it and end with exitCode, so a mistake needs both a
    // message and a code other than zero.
    ASSERT_TRUE(wrong.message.has_value());
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_TRUE(wrong.message->contains("no-such-option"));
}

// Read before the toolkit starts: its own options are no mistakes, an
// option word is one option, and the usage names the program as it is
// called, whether the application exists yet or not (here it does).
TEST(LaunchOptions, TheToolkitsOptionsAreLeftToItAndMistakesAreNamedWhole) {
    struct Case {
        const char* name;
        QStringList arguments; // after the program name
        const char* expected;  // the files, or the message's first line
    };
    // An option that takes a value must swallow the next word, or "xcb" and "s.qss" would show up
    // as files. "-style=fusion" carries its value itself, and "-reverse" takes none. "-bogus" is
    // reported as one word, not as a row of single-letter options.
    const Case cases[] = {
        {"the toolkit's options",
         {"-platform", "xcb", "-style=fusion", "-reverse", "--display", ":0", "-qwindowtitle", "T",
          "a.txt", "-stylesheet", "s.qss", "b.txt"},
         "a.txt b.txt"},
        {"an unknown word", {"-bogus", "a.txt"}, "Unknown option 'bogus'."},
        {"an unknown long option", {"--bogus"}, "Unknown option 'bogus'."},
        {"a toolkit option without its value",
         {"a.txt", "-platform"},
         "Missing value after '-platform'."},
        {"help names the program", {"--help"}, "Usage: vellumet [options] [original revised]"},
    };
    for (const Case& c : cases) {
        // The program is given by its full path, while the usage is expected to show just its last
        // part, "vellumet".
        const LaunchOptions options =
            parseLaunchOptions(QStringList{"/opt/tools/bin/vellumet"} + c.arguments, "/tmp");
        QStringList files;
        for (const QUrl& url : options.files)
            files << url.fileName();
        // Either outcome is reduced to one string: the first line of the message if there is one,
        // otherwise the file names in order.
        const QString got =
            options.message ? options.message->section('\n', 0, 0) : files.join(' ');
        EXPECT_EQ(got.toStdString(), c.expected) << c.name;
        // A mistake is followed by the usage on a later line; the help text starts with the usage
        // itself and is left out here.
        if (options.message && !options.message->startsWith("Usage"))
            EXPECT_TRUE(options.message->contains("\nUsage: vellumet [options]")) << c.name;
    }
}

// A third file was dropped without a word.
TEST(LaunchOptions, FilesPastTwoAreNamedAsNotOpened) {
    // Parsing keeps all the files, and the size check guards that. filesNotOpenedMessage() then
    // names those after the second, and an empty result is shown as "none".
    const auto notOpened = [](const QStringList& names) {
        const LaunchOptions options = parseLaunchOptions(QStringList{"vellumet"} + names, "/tmp");
        EXPECT_EQ(options.files.size(), names.size());
        return filesNotOpenedMessage(options.files).value_or("none");
    };
    EXPECT_EQ(notOpened({"a.txt", "b.txt"}), "none");
    EXPECT_EQ(notOpened({"a.txt", "b.txt", "c.docx"}),
              "Vellumet compares two files: “c.docx” was not opened.");
    // Three names are joined with a comma and then "and", and the verb changes from "was" to
    // "were" for more than one file.
    EXPECT_EQ(notOpened({"a.txt", "b.txt", "c.docx", "d.pdf", "e.csv"}),
              "Vellumet compares two files: “c.docx”, “d.pdf” and “e.csv” were not opened.");
}

// Over SSH or on a CI box there is no display: help, the version and
// mistakes on the command line must not need one (the application object
// aborts without it), and a launch that needs one says so.
TEST(CommandLine, WithoutADisplayEveryLaunchEndsInASentence) {
    // "none" leaves every display variable the test handles unset; "unreachable" names an X
    // display that is expected not to answer.
    enum class Display { none, unreachable };
    struct Case {
        const char* name;
        QStringList arguments;
        Display display;
        int exitCode;
        QStringList printed; // parts of what it prints, on either stream
    };
    // The exit codes have a fixed meaning: 0 for help and version, 2 for a mistake on the command
    // line, 1 when a window was wanted without a display. The three-files row runs without a
    // display and still expects 2, so the file count must be judged before the display.
    const Case cases[] = {
        {"help",
         {"--help"},
         Display::unreachable,
         0,
         {"Usage: vellumet [options] [original revised]", "--samples", "--snapshot <folder>",
          "in either order"}},
        {"short help beside a toolkit option",
         {"-platform", "xcb", "-h"},
         Display::unreachable,
         0,
         {"Usage: vellumet"}},
        {"version", {"--version"}, Display::unreachable, 0, {"Vellumet " VELLUMET_VERSION "\n"}},
        {"help for all", {"--help-all"}, Display::none, 0, {"Usage: vellumet", "--samples"}},
        {"an unknown option", {"--bogus"}, Display::none, 2, {"Unknown option 'bogus'."}},
        {"an unknown option, a display not answering",
         {"--bogus"},
         Display::unreachable,
         2,
         {"Unknown option 'bogus'.", "Usage: vellumet [options]"}},
        {"a window", {}, Display::none, 1, {"needs a display to show its window"}},
        {"a window, a display not answering",
         {},
         Display::unreachable,
         1,
         {"Vellumet needs a display to show its window, and the display “:4711” isn’t "
          "answering."}},
        {"the toolkit's platform option",
         {"-platform", "xcb"},
         Display::none,
         1,
         {"needs a display to show its window"}},
        {"three files",
         {"a.txt", "b.txt", "c.docx"},
         Display::none,
         2,
         {"Vellumet compares two files: “c.docx” was not opened."}},
    };
    for (const Case& c : cases) {
        QProcess app;
        auto environment = QProcessEnvironment::systemEnvironment();
        // The child starts from the environment of the test run, which may name a working display.
        // Without these removals the program could open a window and never exit by itself.
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("DISPLAY");
        if (c.display == Display::unreachable) {
            environment.insert("QT_QPA_PLATFORM", "xcb");
            environment.insert("DISPLAY", ":4711");
        }
        app.setProcessEnvironment(environment);
        app.start(VELLUMET_EXECUTABLE, c.arguments);
        // Each row is a launch that must end without help. One that hangs fails here after a
        // minute.
        ASSERT_TRUE(app.waitForFinished(60'000)) << c.name;
        // Both streams are joined, so the rows do not fix which of them a message is written to.
        const QString printed = QString::fromUtf8(app.readAllStandardOutput()) +
                                QString::fromUtf8(app.readAllStandardError());
        // An abort by the toolkit for want of a display would count as a crash here, whatever was
        // printed before it.
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(app.exitCode(), c.exitCode) << c.name << ": " << printed.toStdString();
        for (const QString& part : c.printed)
            EXPECT_TRUE(printed.contains(part)) << c.name << ": " << part.toStdString() << " in\n"
                                                << printed.toStdString();
        // The toolkit's options are not listed, so none is promised.
        EXPECT_FALSE(printed.contains("Qt")) << c.name << ": " << printed.toStdString();
    }
}

// -------------------------------------------------------------- main window

// A model that keeps nothing between runs, with the real library behind it.
std::unique_ptr<AppModel> makeModel() {
    return std::make_unique<AppModel>(/*persist=*/false);
}

// The window gets a bare pointer and does not own the model, so callers declare the model first
// and the window is destroyed before it. Reduced motion is fixed here so that the tests do not
// depend on the desktop's setting.
std::unique_ptr<MainWindow> makeWindow(AppModel* model) {
    return std::make_unique<MainWindow>(
        model, nullptr, std::make_shared<views::FixedMotionPreference>(views::Motion::reduced));
}

TEST(MainWindow, IsTheProductsWindowWithItsSizes) {
    auto model = makeModel();
    auto window = makeWindow(model.get());
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->windowTitle(), "Vellumet");
    EXPECT_EQ(window->size(), kDefaultWindowSize);
    EXPECT_EQ(window->model(), model.get());
    EXPECT_NE(window->content(), nullptr);

    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The size asked for is meant to be too small. The short wait lets the layout settle before
    // the central widget is measured against the minimum.
    window->resize(400, 300);
    QTest::qWait(10);
    const QSize content = window->centralWidget()->size();
    EXPECT_GE(content.width(), kMinimumContentSize.width());
    EXPECT_GE(content.height(), kMinimumContentSize.height());
}

TEST(MainWindow, ABarInTheTopSlotStandsAboveTheContent) {
    auto model = makeModel();
    auto window = makeWindow(model.get());
    // The bar is created without a parent and handed over by addWidget(). The check on
    // bar->window() shows that it has become part of this window.
    auto* bar = new QWidget;
    bar->setFixedHeight(30);
    window->topBarSlot()->addWidget(bar);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(bar->window(), window.get());
    EXPECT_EQ(bar->width(), window->centralWidget()->width());
    // QRect::bottom() is the last row inside the rectangle: a bar 30 high starting at 0 ends at
    // 29, so content starting at 30 does not overlap it.
    EXPECT_LE(bar->geometry().bottom(), window->content()->geometry().top());
}

TEST(MainWindow, GeometryAndSidebarsComeBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.ini");
    auto model = makeModel();
    {
        // The inner block destroys the first window and its QSettings, so the second window can
        // get the values only from the stored state.
        auto window = makeWindow(model.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->setGeometry(40, 50, 1300, 900);
        auto* splitter = window->content()->documentWindow();
        // The two widths add up to the splitter's own width, which asks for a sidebar of 380
        // without stretching or squeezing the rest.
        splitter->setSizes({380, splitter->width() - 380});
        QSettings settings(path, QSettings::IniFormat);
        saveWindowState(*window, settings);
    }
    auto window = makeWindow(model.get());
    QSettings settings(path, QSettings::IniFormat);
    // The state is restored before the window is shown, and the size and sidebar are read after it
    // is exposed, so showing the window must not undo them.
    restoreWindowState(*window, settings);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_EQ(window->size(), QSize(1300, 900));
    EXPECT_EQ(window->content()->documentWindow()->sizes().value(0), 380);
}

TEST(MainWindow, StoredStateNeverShrinksTheWindowBelowItsMinimum) {
    QTemporaryDir dir;
    const QString path = dir.filePath("state.ini");
    {
        // A window state from elsewhere: small, and a splitter entry that
        // is not a splitter's.
        QWidget small;
        small.resize(300, 200);
        QSettings settings(path, QSettings::IniFormat);
        // saveGeometry() of a 300 by 200 widget is a valid entry, so it may well be applied; the
        // minimum has to hold all the same. The two sidebar entries are unusable, one as arbitrary
        // bytes and one as a number.
        settings.setValue("window/geometry", small.saveGeometry());
        settings.setValue("window/documentSidebar", QByteArray("not a state"));
        settings.setValue("window/sheetSidebar", 12);
    }
    auto model = makeModel();
    auto window = makeWindow(model.get());
    QSettings settings(path, QSettings::IniFormat);
    restoreWindowState(*window, settings);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_GE(window->centralWidget()->width(), kMinimumContentSize.width());
    EXPECT_GE(window->centralWidget()->height(), kMinimumContentSize.height());
}

TEST(MainWindow, CloseWindowClosesTheActiveWindowOnly) {
    auto model = makeModel();
    auto window = makeWindow(model.get());
    installMenus(*window);
    auto* close = window->menuBar()->findChild<QAction*>("closeWindow");
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    // The command acts on whichever window is active and not on the one its menu belongs to. With
    // none active, triggering it must leave this window open.
    QApplication::setActiveWindow(nullptr);
    close->trigger();
    EXPECT_TRUE(window->isVisible()) << "no active window: nothing closes";

    // The spy is set up after the first trigger, so the count of one belongs to the real close
    // alone.
    QSignalSpy closing(window.get(), &MainWindow::closing);
    QApplication::setActiveWindow(window.get());
    close->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closing.size(), 1);
}

// ------------------------------------------------------------ opening files

// Two text files, the second written an hour before the first.
struct TwoFiles {
    // The folder must stay declared before the two paths, since their initialisers call it and
    // members are initialised in order of declaration.
    QTemporaryDir dir;
    QString newer = dir.filePath("newer.txt");
    QString older = dir.filePath("older.txt");

    TwoFiles() {
        write(newer, "Fees are 120 dollars.\n\nA second paragraph.\n");
        write(older, "Fees are 100 dollars.\n\nA second paragraph.\n");
        // Opening for reading and writing keeps the text that was just written, and the file has
        // to be open for its time to be set. An hour's difference leaves no doubt about which file
        // is older.
        QFile file(older);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                         QFileDevice::FileModificationTime);
    }
    // A separate void function is needed here because a failing ASSERT_TRUE returns without a
    // value, which GoogleTest does not allow in a constructor.
    static void write(const QString& path, const QByteArray& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The newer file comes first on purpose: when "older.txt" ends up as the original, the order
    // came from the file times and not from the list.
    QList<QUrl> urls() const { return {QUrl::fromLocalFile(newer), QUrl::fromLocalFile(older)}; }
};

// The shared model points at a test's own model for its duration.
struct SharedModel {
    // The members depend on each other in this order, the window on the model and the delegate on
    // the window, and they are destroyed in reverse.
    std::unique_ptr<AppModel> model = makeModel();
    std::unique_ptr<MainWindow> window = makeWindow(model.get());
    AppDelegate delegate{window.get()};

    SharedModel() { setSharedAppModel(model.get()); }
    // A destructor's body runs before its members are destroyed, so the shared pointer is cleared
    // while the model still exists.
    ~SharedModel() { setSharedAppModel(nullptr); }

    // Waits for the comparison; the older file's name as the original's.
    QString originalName() {
        // qWaitFor() runs the event loop, which lets the queued opening and the comparison go on.
        // If it times out, the check fails and the null test below keeps the helper from reading a
        // missing original.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->comparison() != nullptr; }, 10'000));
        return model->original() ? model->original()->name : QString();
    }
};

TEST(AppDelegate, LaunchingWithTwoFilesComparesThemOlderFirst) {
    TwoFiles files;
    SharedModel shared;
    shared.delegate.applicationDidFinishLaunching(files.urls());
    EXPECT_EQ(shared.model->original(), nullptr) << "opened on a later turn of the loop";
    EXPECT_EQ(shared.originalName(), "older.txt");
    EXPECT_EQ(shared.model->revised()->name, "newer.txt");
}

TEST(AppDelegate, FilesOpenedOneEventEachAreComparedTogether) {
    TwoFiles files;
    SharedModel shared;
    for (const QUrl& url : files.urls()) {
        // The event goes to the application object, as the system would deliver it, and not to the
        // delegate. sendEvent() returns after delivery, so both events are in before the loop next
        // turns, and the two files must be gathered into one comparison.
        QFileOpenEvent event(url);
        QApplication::sendEvent(qApp, &event);
    }
    EXPECT_EQ(shared.originalName(), "older.txt");
}

// The first two are compared, the alert names the rest.
TEST(AppDelegate, OfThreeFilesTheThirdIsNamedAsNotOpened) {
    TwoFiles files;
    SharedModel shared;
    // The third path does not need to exist: it is meant to be named and not read, so the message
    // is about the number of files and not about a missing one.
    shared.delegate.applicationDidFinishLaunching(files.urls()
                                                  << QUrl::fromLocalFile("/tmp/third.docx"));
    EXPECT_EQ(shared.originalName(), "older.txt");
    EXPECT_EQ(shared.model->revised()->name, "newer.txt");
    EXPECT_EQ(shared.model->error(), "Vellumet compares two files: “third.docx” was not opened.");
}

TEST(AppDelegate, WithoutAModelOpenedFilesAreIgnored) {
    TwoFiles files;
    auto model = makeModel();
    auto window = makeWindow(model.get());
    AppDelegate delegate(window.get());
    // The delegate has a window with a model, but setSharedAppModel() was not called. The files
    // must be dropped, not sent to the window's model.
    delegate.open(files.urls());
    // Opening happens on a later turn of the loop, so checking at once would pass even if the
    // files were on their way.
    QTest::qWait(50);
    EXPECT_EQ(model->original(), nullptr);
}

TEST(SingleInstance, ALaterLaunchsFilesReachTheFirstProcessesModel) {
    TwoFiles files;
    SharedModel shared;
    // The process id in the name keeps test runs that go on at the same time from reaching each
    // other's listener.
    const QString name = QStringLiteral("vellumet-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance instance(name);
    ASSERT_TRUE(instance.listen());
    // The connection is made before anything is forwarded, since a signal emitted without a
    // receiver is not kept.
    QObject::connect(&instance, &SingleInstance::filesForwarded, &shared.delegate,
                     &AppDelegate::openForwarded);

    EXPECT_TRUE(SingleInstance::forward(name, {.urls = files.urls()}));
    EXPECT_EQ(shared.originalName(), "older.txt");
    // A result of false tells a launch that no earlier process took its files.
    EXPECT_FALSE(SingleInstance::forward(name + "-none", {.urls = files.urls()}))
        << "nobody listens";
}

TEST(SingleInstance, ForwardedLinesThatAreNotLocalFilesAreDropped) {
    const QString name =
        QStringLiteral("vellumet-test-lines-%1").arg(QCoreApplication::applicationPid());
    SingleInstance instance(name);
    ASSERT_TRUE(instance.listen());
    QSignalSpy forwarded(&instance, &SingleInstance::filesForwarded);
    QSignalSpy samples(&instance, &SingleInstance::samplesForwarded);
    // Of the three, the web address and the file on another host must be dropped by the time the
    // signal comes, which leaves "/tmp/a b.txt" with its space intact.
    ASSERT_TRUE(SingleInstance::forward(
        name, {.urls = {QUrl("https://example.com/a.docx"), QUrl::fromLocalFile("/tmp/a b.txt"),
                        QUrl("file://server/x.txt")}}));
    ASSERT_TRUE(forwarded.wait(5000));
    // The first front() is the first emission, the second its first argument.
    EXPECT_EQ(forwarded.front().front().value<QList<QUrl>>(),
              QList<QUrl>{QUrl::fromLocalFile("/tmp/a b.txt")});
    EXPECT_EQ(samples.size(), 0);

    // A launch with --samples asks for them, files or none.
    ASSERT_TRUE(SingleInstance::forward(name, {.urls = {}, .samples = true}));
    // filesForwarded is expected even with an empty list, so a later launch without files still
    // makes itself known. samplesForwarded must have been emitted by the time this wait ends, as
    // its count is read next.
    ASSERT_TRUE(forwarded.wait(5000));
    EXPECT_EQ(samples.size(), 1);
    EXPECT_EQ(forwarded.back().front().value<QList<QUrl>>(), QList<QUrl>{});

    // A second instance under the same name finds the first listening.
    SingleInstance second(name);
    // A refused listen() is how a later process learns that the name is taken and that it should
    // forward its files.
    EXPECT_FALSE(second.listen());
}

// Every way a file comes in ends in a sentence that names it, read by the
// real library.
TEST(OpeningFiles, AFileThatCannotBeReadIsNamedWhateverItsRoute) {
    const QTemporaryDir dir;
    // The two missing files are never created. The folder is created and named like a document, so
    // its extension alone would let it pass for a readable file.
    const QUrl missingText = QUrl::fromLocalFile(dir.filePath("missing.txt"));
    const QUrl missingSheet = QUrl::fromLocalFile(dir.filePath("missing.csv"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Drafts.docx"));
    const QUrl folder = QUrl::fromLocalFile(dir.filePath("Drafts.docx"));

    // A panel that answers with the file the row names.
    struct Panel final : models::FileDialogs {
        // The panel rows ignore the URL passed to them and get it from here, through the model's
        // own choose().
        QUrl answer;
        std::optional<QUrl> openFile(const models::FileRequest&) override { return answer; }
        std::optional<QUrl> saveFile(const models::FileRequest&) override { return std::nullopt; }
    };
    // Every route has the same signature, so one loop can run them all; each uses just the
    // delegate, the model or the URL it needs.
    struct Case {
        const char* name;
        QUrl url;
        std::function<void(AppDelegate&, AppModel&, const QUrl&)> open;
        const char16_t* expected;
    };
    const Case cases[] = {
        {"command line", missingText,
         [](AppDelegate& d, AppModel&, const QUrl& url) { d.applicationDidFinishLaunching({url}); },
         u"Couldn’t open “missing.txt”: there is no such file."},
        {"a file manager's Open With", missingText,
         [](AppDelegate&, AppModel&, const QUrl& url) {
             QFileOpenEvent event(url);
             QApplication::sendEvent(qApp, &event);
         },
         u"Couldn’t open “missing.txt”: there is no such file."},
        {"a second launch", missingSheet,
         [](AppDelegate& d, AppModel&, const QUrl& url) {
             const QString name =
                 QStringLiteral("vellumet-test-route-%1").arg(QCoreApplication::applicationPid());
             // The instance is made a child of the delegate because the files arrive after this
             // function has returned. A local object would stop listening before that, and as a
             // child it is deleted together with the row's delegate.
             auto* instance = new SingleInstance(name, &d);
             ASSERT_TRUE(instance->listen());
             QObject::connect(instance, &SingleInstance::filesForwarded, &d,
                              &AppDelegate::openForwarded);
             ASSERT_TRUE(SingleInstance::forward(name, {.urls = {url}}));
         },
         u"Couldn’t open “missing.csv”: there is no such file."},
        {"dropped on the window", folder,
         [](AppDelegate&, AppModel& m, const QUrl& url) { m.handleDrop({url}); },
         u"Couldn’t open “Drafts.docx”: it is a folder, not a file."},
        {"dropped on a document slot", missingText,
         [](AppDelegate&, AppModel& m, const QUrl& url) {
             // This calls the model directly with a side and Then::compare. The error must name
             // the file even though the other side is empty and there is nothing to compare.
             m.load(url, models::Side::revised, models::Then::compare);
         },
         u"Couldn’t open “missing.txt”: there is no such file."},
        {"dropped on a workbook slot", missingSheet,
         [](AppDelegate&, AppModel& m, const QUrl& url) {
             // Workbook slots load through the sheet model, yet the loop below reads the error
             // from the AppModel, so it has to be passed up there.
             m.sheets()->load(url, models::Side::original, models::Then::compare);
         },
         u"Couldn’t open “missing.csv”: there is no such file."},
        {"the document panel", folder,
         [](AppDelegate&, AppModel& m, const QUrl&) { m.choose(models::Side::original); },
         u"Couldn’t open “Drafts.docx”: it is a folder, not a file."},
        {"the workbook panel", missingSheet,
         [](AppDelegate&, AppModel& m, const QUrl&) { m.sheets()->choose(models::Side::revised); },
         u"Couldn’t open “missing.csv”: there is no such file."},
    };
    for (const Case& c : cases) {
        auto panel = std::make_shared<Panel>();
        panel->answer = c.url;
        // Each row gets a fresh model, so an error left by one route cannot satisfy the wait of
        // the next. The panel is put in through the seams and takes the place of the desktop's
        // dialogs.
        AppModel model(/*persist=*/false, models::Seams{.dialogs = panel});
        auto window = makeWindow(&model);
        AppDelegate delegate(window.get());
        setSharedAppModel(&model);
        c.open(delegate, model, c.url);
        // Some routes report the error on a later turn of the loop, so it is waited for. On a
        // timeout the next check compares an empty string and shows which row failed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model.error().has_value(); }, 10'000)) << c.name;
        EXPECT_EQ(model.error().value_or(QString()), QString::fromUtf16(c.expected)) << c.name;
        // A file that failed to open must not occupy a slot, in the document model or in the sheet
        // model.
        EXPECT_EQ(model.original(), nullptr) << c.name;
        EXPECT_EQ(model.sheets()->original(), nullptr) << c.name;
        // The model is local to this pass of the loop, so the shared pointer is cleared before the
        // model is destroyed.
        setSharedAppModel(nullptr);
    }
}

// ------------------------------------------------------------------ quitting

TEST(AppDelegate, TheApplicationQuitsWhenItsLastWindowCloses) {
    auto model = makeModel();
    auto window = makeWindow(model.get());
    AppDelegate delegate(window.get());
    EXPECT_TRUE(QApplication::quitOnLastWindowClosed());
    // A parentless window such as the settings window.
    QWidget other;
    other.resize(300, 200);
    window->show();
    other.show();

    // This stays false if closing the main window ends the loop, because exec() would then return
    // before the 100 ms timer gets its turn.
    bool runningAfterMainClosed = false;
    // The closes are put on timers because exec() blocks: the main window goes as soon as the loop
    // runs, the other one 100 ms later, and that last close should end the loop.
    QTimer::singleShot(0, [&] { window->close(); });
    QTimer::singleShot(100, [&] {
        runningAfterMainClosed = true;
        other.close();
    });
    // Ends the loop should the rule fail, so the test reports it.
    QTimer::singleShot(10'000, [] { QApplication::exit(99); });
    // A result of 0 means that the loop ended by the last window closing, while the guard timer
    // would give 99.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(runningAfterMainClosed);
}

} // namespace

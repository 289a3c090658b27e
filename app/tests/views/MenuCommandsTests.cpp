/*
 * Tests the application's menus by reading them back as text and by driving them through triggers
 * and key presses. The fixture's open() builds a model, a recent-files list and a window carrying
 * the menus, with fakes in place of file dialogs and background work, so it has to run before any
 * other helper. Tests then load small documents or workbooks into the model, act on a menu item,
 * and check the model, its signals or what the fakes recorded. Rows are looked up by title with
 * findItem(), and describe() turns whole menus into lines that can be compared. The last but one
 * test leaves the fixture aside and uses the real main window content, because it checks where
 * keyboard focus lands.
 */
#include "TestPrinters.h"
#include "WindowSeams.h"
#include "files/SpreadsheetReader.h"
#include "models/AppModel.h"
#include "models/RecentFiles.h"
#include "models/SheetModel.h"
#include "samples/SheetSamples.h"
#include "tests/models/ModelFakes.h"
#include "views/common/CommandKeys.h"
#include "views/documents/DocumentContentView.h"
#include "views/main/MainWindowContent.h"
#include "views/menus/MenuCommands.h"
#include "views/sheets/SheetContentView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using models::AppModel;
using models::CompareMode;
using models::Seams;
using models::SheetModel;
using models::Side;
using models::ViewMode;
using models::testing::FakeFileDialogs;
using models::testing::ImmediateRunner;
using views::testing::Calls;

namespace {

// Expected and actual texts both pass through here, so they agree in whatever form the platform
// gives shortcuts.
QString keysText(const QKeySequence& keys) {
    return keys.toString(QKeySequence::NativeText);
}

// A menu as lines: "Title [keys]", "(off)" when disabled, "✓" when ticked,
// "---" for a divider, a submenu's items indented under its title.
QStringList describe(const QMenu* menu, const QString& indent = {}) {
    QStringList lines;
    for (QAction* action : menu->actions()) {
        // Hidden actions leave no trace, so rows that belong to the other mode are absent from the
        // text and tests can check for their absence.
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            lines << indent + "---";
            continue;
        }
        // Qt shows a doubled ampersand as one, so it is undone here to give the title as the user
        // reads it: "Dates && Amounts" becomes "Dates & Amounts".
        QString line = indent + action->text().replace("&&", "&");
        if (!action->shortcut().isEmpty())
            line += " [" + keysText(action->shortcut()) + "]";
        if (!action->isEnabled())
            line += " (off)";
        if (action->isChecked())
            line += " ✓";
        lines << line;
        // Recursion adds two spaces per level, which is why the rows under "Compare" and "Show"
        // are expected with that indent.
        if (action->menu())
            lines << describe(action->menu(), indent + "  ");
    }
    return lines;
}

// Depth-first search for the first action with this displayed title, or null. An item is tested
// before its submenu, so a submenu's own title can be found too. Unlike describe(), it does not
// look at visibility, so finding an item does not prove that the user can see it.
QAction* findItem(const QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->text().replace("&&", "&") == title)
            return action;
        if (action->menu())
            if (QAction* inner = findItem(action->menu(), title))
                return inner;
    }
    return nullptr;
}

// Owns everything the menus depend on. Members are destroyed in reverse order of declaration, so
// the window goes before the recent list and the model that its menus were given as raw pointers;
// keep that order when adding members.
class MenuCommandsTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    // Shared with the model through the seams, so a test can read which open and save requests
    // were made without a real dialog.
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<models::RecentFiles> recent;
    std::unique_ptr<QMainWindow> window;
    MenuCommands* menus = nullptr;

    // Builds model and window afresh. With persist set, settings go to defaults.ini in the
    // temporary directory, where a test can read them back. The assertion at the end is fatal for
    // this helper but only returns from it; the calling test carries on with the failure recorded.
    void open(bool persist = false) {
        Seams s = views::testing::windowSeams(std::make_shared<ImmediateRunner>(), calls,
                                              AIAvailability::available(),
                                              persist ? dir.filePath("defaults.ini") : QString());
        s.dialogs = dialogs;
        // Gives the sample workbooks directly from code for either side, so trying the samples
        // needs no file.
        s.services.sampleWorkbook = [](Side side) {
            return side == Side::original ? SheetSamples::old() : SheetSamples::new_();
        };
        // A window from an earlier call must go before the model is replaced, since its menus were
        // handed a pointer to that model.
        window.reset();
        model = std::make_unique<AppModel>(persist, s);
        recent = std::make_unique<models::RecentFiles>(nullptr);
        window = std::make_unique<QMainWindow>();
        // A plain editor stands as central widget so that the editing commands have something to
        // act on; EditingCommandsGoToTheFocusedWidget casts the central widget back to this type.
        window->setCentralWidget(new QPlainTextEdit(window.get()));
        menus = new MenuCommands(model.get(), window.get(), recent.get(),
                                 {.openSettings = [] {}, .about = [] {}});
        window->resize(800, 600);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Shortcuts and keyboard focus work in the active window, so key presses sent before this
        // point could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void loadOriginal() {
        model->setOriginal(std::make_shared<const ExtractedDocument>(
            ExtractedDocument::plainText("One.\n\nTwo.", "old.txt")));
    }
    // Gives exactly two listed changes: "Two." becomes "Two, three." and "Four." is added.
    // NextChangeWrapsAroundTheListedChanges relies on that count. The result can be read straight
    // after compare(), without running the event loop.
    void compareDocuments() {
        loadOriginal();
        model->setRevised(std::make_shared<const ExtractedDocument>(
            ExtractedDocument::plainText("One.\n\nTwo, three.\n\nFour.", "new.txt")));
        model->compare();
    }
    // The tables differ in one cell, "ink" against "paper" in the row with id 2. This fills the
    // spreadsheet side and does not switch the mode, so a test that wants the spreadsheet menus
    // still calls setCompareMode().
    void compareWorkbooks() {
        SheetModel* sheets = model->sheets();
        sheets->setOriginal(std::make_shared<const Workbook>(
            SpreadsheetReader::csv("id,name\n1,pen\n2,ink\n", "a.csv", false)));
        sheets->setRevised(std::make_shared<const Workbook>(
            SpreadsheetReader::csv("id,name\n1,pen\n2,paper\n", "b.csv", false)));
        sheets->compare();
    }

    // Joins the menus in the order file, edit, changes, view, help, with "===" between them.
    // nothingLoaded() has to keep the same order and dividers.
    QString state() const {
        return (describe(menus->fileMenu()) + QStringList{"==="} + describe(menus->editMenu()) +
                QStringList{"==="} + describe(menus->changesMenu()) + QStringList{"==="} +
                describe(menus->viewMenu()) + QStringList{"==="} + describe(menus->helpMenu()))
            .join("\n");
    }
    // Searches the menus in the same order as state() and takes the first match, so a title used
    // in two menus would give the earlier one. A missing title is recorded as a failure that names
    // it, and null is returned.
    QAction* item(const QString& title) const {
        for (QMenu* menu : {menus->fileMenu(), menus->editMenu(), menus->changesMenu(),
                            menus->viewMenu(), menus->helpMenu()})
            if (QAction* action = findItem(menu, title))
                return action;
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }
    void press(const QKeySequence& keys) {
        QTest::keySequence(window.get(), keys);
        // Runs what the key press left in the event queue, so that callers can check the outcome
        // at once.
        QCoreApplication::processEvents();
    }
};

// Parsing the keys and printing them again puts them in the platform's own form, so ctrl("Alt+S")
// matches what describe() prints for Ctrl+Alt+S.
QString ctrl(const char* key) {
    return keysText(QKeySequence(QString("Ctrl+") + key));
}

// The menus with nothing loaded, in document mode: the rows of the menu
// tables with their keys and enabling rules.
QString nothingLoaded() {
    // Editing keys come from Qt's standard sequences, since those vary by platform, while the
    // application's own keys are spelled out. The ticks record the defaults: documents mode, all
    // changes shown, spacing ignored.
    return QStringList{
        "Choose Original… [" + ctrl("O") + "]",
        "Choose Revised… [" + ctrl("Shift+O") + "]",
        "Open Recent",
        "  Clear Menu (off)",
        "Swap Original and Revised [" + ctrl("Alt+S") + "] (off)",
        "Try the Sample Documents",
        "---",
        "New Comparison [" + ctrl("N") + "] (off)",
        "---",
        "Compare",
        "  Documents ✓",
        "  Spreadsheets",
        "---",
        "Close Window [" + ctrl("W") + "]",
        "---",
        "Export Change Report (PDF)… [" + ctrl("E") + "] (off)",
        "Export Redline as HTML… [" + ctrl("Shift+E") + "] (off)",
        "Export Redline as RTF… (off)",
        "Export Redline as Word (.docx)… (off)",
        "---",
        "Print Change Report… [" + ctrl("P") + "] (off)",
        "---",
        "Quit [" + ctrl("Q") + "]",
        "===",
        "Undo [" + keysText(QKeySequence::Undo) + "]",
        "Redo [" + keysText(QKeySequence::Redo) + "]",
        "---",
        "Cut [" + keysText(QKeySequence::Cut) + "]",
        "Copy [" + keysText(QKeySequence::Copy) + "]",
        "Paste [" + keysText(QKeySequence::Paste) + "]",
        "Select All [" + keysText(QKeySequence::SelectAll) + "]",
        "---",
        "Find in Changes [" + ctrl("F") + "]",
        "---",
        "Settings… [" + ctrl(",") + "]",
        "===",
        "Next Change [" + ctrl("]") + "] (off)",
        "Previous Change [" + ctrl("[") + "] (off)",
        "---",
        "Show",
        "  All Changes ✓",
        "  Insertions",
        "  Deletions",
        "  Edits",
        "  Moves",
        "  Numbers, Dates & Amounts",
        "  Table Cells",
        "---",
        "Ignore Case",
        "Ignore Spacing ✓",
        "Ignore Punctuation",
        "Ignore Headers and Footers",
        "===",
        "Side by Side [" + ctrl("1") + "]",
        "Inline Redline [" + ctrl("2") + "]",
        "===",
        "About Vellumet",
        "More Linux Apps…",
    }
        .join("\n");
}

TEST_F(MenuCommandsTest, NothingLoaded) {
    open();
    EXPECT_EQ(state(), nothingLoaded());
}

TEST_F(MenuCommandsTest, OnlyTheOriginalEnablesNewComparisonNotSwap) {
    open();
    loadOriginal();
    // Starting from the empty state and altering one row proves that loading one document changes
    // nothing else in the menus. Swap stays off because it needs both sides.
    QString expected = nothingLoaded();
    expected.replace("New Comparison [" + ctrl("N") + "] (off)",
                     "New Comparison [" + ctrl("N") + "]");
    EXPECT_EQ(state(), expected);
}

TEST_F(MenuCommandsTest, ADocumentComparisonInSpreadsheetModeWithoutWorkbooks) {
    open();
    compareDocuments();
    ASSERT_TRUE(model->comparison());
    // Shows that the comparison does enable these commands in document mode, so their being off
    // after the switch comes from the mode and not from a missing comparison.
    EXPECT_TRUE(item("Export Redline as HTML…")->isEnabled());
    EXPECT_TRUE(item("Next Change")->isEnabled());
    model->setCompareMode(CompareMode::spreadsheets);
    const QString s = state();
    // Entries that span several rows also fix the order and that nothing stands between them. The
    // one starting at "Show" runs to the "===" divider, so an extra row at the end of the changes
    // menu would break it.
    for (const QString& line : QStringList{
             "Swap Original and Revised [" + ctrl("Alt+S") + "] (off)",
             "Try the Sample Workbooks",
             "New Comparison [" + ctrl("N") + "] (off)",
             "  Documents\n  Spreadsheets ✓",
             "---\nExport Change Report (PDF)… [" + ctrl("E") +
                 "] (off)\nExport Changes as CSV… [" + ctrl("Shift+E") +
                 "] (off)\n---\nPrint Change Report… [" + ctrl("P") + "] (off)",
             "Next Change [" + ctrl("]") + "] (off)",
             "Previous Change [" + ctrl("[") + "] (off)",
             "Show\n  All Changes ✓\n  Changed Values\n  Formula Changes\n  Added (cells, rows, "
             "columns)\n  Removed (cells, rows, columns)\n  Moved Rows\n  Format Changes\n---\n"
             "Compare Formulas ✓\nCompare Formats\nFind Moved Rows ✓\nIgnore Case\n"
             "Ignore Extra Spaces ✓\n===",
         })
        EXPECT_TRUE(s.contains(line)) << line.toStdString() << "\nin\n" << s.toStdString();
    EXPECT_FALSE(s.contains("Export Redline"));

    // The sample item is titled by the mode, back and forth.
    model->setCompareMode(CompareMode::documents);
    EXPECT_TRUE(item("Try the Sample Documents"));
}

TEST_F(MenuCommandsTest, ChoosingTheCurrentModeOrFilterSendsNothing) {
    open();
    // The spies are made before anything is triggered, so their counts cover the whole test, and
    // the later totals include the first two triggers.
    QSignalSpy mode(model.get(), &AppModel::compareModeChanged);
    QSignalSpy filter(model.get(), &AppModel::filterChanged);
    QSignalSpy sheetFilter(model->sheets(), &SheetModel::filterChanged);
    item("Documents")->trigger();
    item("All Changes")->trigger();
    EXPECT_EQ(mode.count() + filter.count(), 0);
    // Triggering a ticked item can clear its tick, so the tick is checked as well as the silence
    // of the signals.
    EXPECT_TRUE(item("Documents")->isChecked());

    item("Moves")->trigger();
    EXPECT_EQ(model->filter(), ChangeFilter::moved);
    item("Spreadsheets")->trigger();
    EXPECT_EQ(model->compareMode(), CompareMode::spreadsheets);
    // The second trigger repeats the current choice, so two triggers must give one signal.
    item("Moved Rows")->trigger();
    item("Moved Rows")->trigger();
    EXPECT_EQ(model->sheets()->filter(), SheetFilter::moved);
    EXPECT_EQ(sheetFilter.count(), 1);
    // Documents and spreadsheets keep separate filters: choosing "Moved Rows" leaves the document
    // filter on the value "Moves" gave it.
    EXPECT_EQ(model->filter(), ChangeFilter::moved);
    EXPECT_EQ(mode.count(), 1);

    // Written elsewhere, ticked here.
    model->sheets()->setFilter(SheetFilter::formats);
    EXPECT_TRUE(item("Format Changes")->isChecked());
    EXPECT_FALSE(item("Moved Rows")->isChecked());
}

TEST_F(MenuCommandsTest, CtrlOneInSpreadsheetsEndsInDocumentsSideBySide) {
    open();
    // Both settings start away from the target, so a single Ctrl+1 has to change the compare mode
    // and the view mode. The spies come after this setup and do not count it.
    model->setMode(ViewMode::inline_);
    model->setCompareMode(CompareMode::spreadsheets);
    QSignalSpy mode(model.get(), &AppModel::compareModeChanged);
    QSignalSpy view(model.get(), &AppModel::modeChanged);
    press(QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(model->compareMode(), CompareMode::documents);
    EXPECT_EQ(model->mode(), ViewMode::sideBySide);
    // Pressing again when both settings are already right must send nothing, so both counts stay
    // at one.
    press(QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(view.count(), 1);
    press(QKeySequence(Qt::CTRL | Qt::Key_2));
    EXPECT_EQ(model->mode(), ViewMode::inline_);
}

TEST_F(MenuCommandsTest, OnOffItemsWriteTheWholeRecordOfTheirMode) {
    open(/*persist*/ true);
    compareDocuments();
    compareWorkbooks();
    // The options are copied before any trigger, so the expected records can be built from them
    // one field at a time. The call counts are then cleared to leave out the two comparisons just
    // made.
    const CompareOptions documentsBefore = model->options();
    const SheetCompareOptions sheetsBefore = model->sheets()->options();
    *calls = {};

    item("Ignore Case")->trigger();
    CompareOptions expected = documentsBefore;
    expected.ignoreCase = true;
    EXPECT_EQ(model->options(), expected);
    // "Ignore Case" exists in both modes, so the spreadsheet options are checked to be untouched
    // by the document item.
    EXPECT_EQ(model->sheets()->options(), sheetsBefore);
    EXPECT_TRUE(item("Ignore Case")->isChecked());

    item("Ignore Punctuation")->trigger();
    // Added on top of ignoreCase, so the second write must keep the first: a record holding just
    // the new field would not match.
    expected.ignorePunctuation = true;
    EXPECT_EQ(model->options(), expected);
    // Two options changed, two document comparisons run again. The later spreadsheet toggle adds
    // one to the sheets count and leaves this at 2.
    EXPECT_EQ(calls->documents, 2);
    // Reads the file that open(true) named, to show that the stored record equals the one in the
    // model.
    const QSettings stored(dir.filePath("defaults.ini"), QSettings::IniFormat);
    EXPECT_EQ(compareOptionsFromJSON(stored.value(models::kCompareOptionsKey).toByteArray()),
              expected);

    model->setCompareMode(CompareMode::spreadsheets);
    EXPECT_FALSE(item("Ignore Case")->isChecked()); // the spreadsheet option
    item("Find Moved Rows")->trigger();
    SheetCompareOptions expectedSheets = sheetsBefore;
    // Flips whatever the default was, so the test does not depend on which way that option starts.
    expectedSheets.detectMoves = !sheetsBefore.detectMoves;
    EXPECT_EQ(model->sheets()->options(), expectedSheets);
    EXPECT_EQ(calls->sheets, 1);
    EXPECT_EQ(model->options(), expected);
    EXPECT_EQ(calls->documents, 2);
}

TEST_F(MenuCommandsTest, ADisabledCommandsKeysDoNothing) {
    open();
    loadOriginal();
    QSignalSpy swapped(model.get(), &AppModel::originalChanged);
    // Swap needs a second document and export needs a comparison; with just the original loaded,
    // neither key may reach the model or the dialogs.
    press(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    press(QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_EQ(swapped.count(), 0);
    EXPECT_TRUE(dialogs->saved.isEmpty());

    // Enabled as soon as the model says so, without opening a menu.
    model->setRevised(
        std::make_shared<const ExtractedDocument>(ExtractedDocument::plainText("Two.", "new.txt")));
    press(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    EXPECT_EQ(swapped.count(), 1);
    // The former revised document is now the original, which shows that the one signal came from a
    // real swap.
    EXPECT_EQ(model->original()->name, "new.txt");
}

TEST_F(MenuCommandsTest, ModeCommandsActOnTheModeOfTheMoment) {
    open();
    press(QKeySequence(Qt::CTRL | Qt::Key_O));
    model->setCompareMode(CompareMode::spreadsheets);
    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // Fatal, because the next lines index both entries. The first request was made in document
    // mode and the second in spreadsheet mode, and the messages tell them apart.
    ASSERT_EQ(dialogs->opened.size(), 2);
    EXPECT_EQ(dialogs->opened[0].message, AppModel::documentRequest(Side::original).message);
    EXPECT_EQ(dialogs->opened[1].message, SheetModel::workbookRequest(Side::revised).message);

    press(QKeySequence(Qt::CTRL | Qt::Key_F));
    // The request to focus the search field goes to the model of the shown mode, and the other one
    // must not receive it.
    EXPECT_TRUE(model->sheets()->focusSearch());
    EXPECT_FALSE(model->focusSearch());

    item("Try the Sample Workbooks")->trigger();
    EXPECT_FALSE(model->sheets()->comparison()); // started, not run inside the command
    // Running the event loop carries out the work that the command queued, and only then is there
    // a comparison for New Comparison to clear.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->sheets()->comparison());
    press(QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_FALSE(model->sheets()->original());
}

TEST_F(MenuCommandsTest, EditingCommandsGoToTheFocusedWidget) {
    open();
    auto* text = static_cast<QPlainTextEdit*>(window->centralWidget());
    text->setPlainText("one two");
    // The commands find their target through keyboard focus, so the editor must have it before the
    // first trigger. The steps build on each other: Cut removes what Select All marked, and Undo
    // brings it back.
    text->setFocus();
    item("Select All")->trigger();
    EXPECT_EQ(text->textCursor().selectedText(), "one two");
    item("Cut")->trigger();
    EXPECT_EQ(text->toPlainText(), "");
    item("Undo")->trigger();
    EXPECT_EQ(text->toPlainText(), "one two");
}

TEST_F(MenuCommandsTest, OpenRecentListsPresentFilesAndOpensThemAsDropped) {
    open();
    QStringList paths;
    for (const char* name : {"a.txt", "b & c.txt", "gone.txt"}) {
        // The file object is closed at the end of each pass, which writes its text to disk before
        // the menu opens it later.
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Some text.");
        paths << file.fileName();
    }
    // Three entries are added: a pair, a file that is deleted below, and one half of the pair
    // alone. The single file must not displace the pair, since the entries differ.
    recent->add({paths[0], paths[1]});
    recent->add({paths[2]});
    recent->add({paths[1]});
    QFile::remove(paths[2]);

    QMenu* menu = menus->recentMenu();
    // The menu is filled when it is about to be shown, so the signal is sent by hand in place of
    // opening it. The expected list runs from newest to oldest and skips the deleted file.
    emit menu->aboutToShow();
    EXPECT_EQ(describe(menu).join("\n"), "b & c.txt\na.txt → b & c.txt\n---\nClear Menu");

    // A recent pair loads both sides and compares them at once. The title with its ampersand is
    // found because findItem() undoes the doubling.
    findItem(menu, "a.txt → b & c.txt")->trigger();
    ASSERT_TRUE(model->original() && model->revised());
    EXPECT_EQ(model->comparison() != nullptr, true);

    findItem(menu, "Clear Menu")->trigger();
    // The change to the recent list is seen in the menu after it is filled again, hence the second
    // signal.
    emit menu->aboutToShow();
    EXPECT_EQ(describe(menu).join("\n"), "Clear Menu (off)");
}

TEST_F(MenuCommandsTest, HelpItemsGoBetweenAboutAndTheOtherAppsWindow) {
    open();
    int checked = 0;
    menus->addHelpItem("Check for Updates…", [&] { ++checked; });
    EXPECT_EQ(describe(menus->helpMenu()).join("\n"),
              "About Vellumet\nCheck for Updates…\nMore Linux Apps…");
    item("Check for Updates…")->trigger();
    EXPECT_EQ(checked, 1);

    item("More Linux Apps…")->trigger();
    // Triggered twice on purpose: the second time must not leave another visible window.
    item("More Linux Apps…")->trigger();
    QWidgetList shown;
    // The search covers the whole application, not just this fixture's window, so the window found
    // is closed at the end to keep it out of later checks.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "moreApps" && w->isVisible())
            shown << w;
    EXPECT_EQ(shown.size(), 1);
    for (QWidget* w : shown)
        w->close();
}

} // namespace

TEST_F(MenuCommandsTest, NextChangeWrapsAroundTheListedChanges) {
    open();
    compareDocuments();
    const QList<int> listed = model->filteredChanges();
    ASSERT_EQ(listed.size(), 2);
    QList<std::optional<int>> selected;
    // Three presses over two changes take a step, wrap and step again: listed[1], listed[0],
    // listed[1]. The first press gives listed[1], so listed[0] counts as the current change before
    // it. One press back from listed[1] then ends on listed[0].
    for (int i = 0; i < 3; ++i) {
        press(nextChangeKeys());
        selected << model->selected();
    }
    press(previousChangeKeys());
    selected << model->selected();
    const QList<std::optional<int>> expected{listed[1], listed[0], listed[1], listed[0]};
    EXPECT_EQ(selected, expected);
}

TEST(MenuCommandsInTheMainWindow, FindInChangesFocusesTheShownListsSearchField) {
    // Declared before the window, so that the window and the content and menus built on it are
    // destroyed first.
    AppModel model(false, Seams{.runner = std::make_shared<ImmediateRunner>()});
    QMainWindow window;
    auto* content = new MainWindowContent(&model, &window,
                                          std::make_shared<FixedMotionPreference>(Motion::reduced));
    window.setCentralWidget(content);
    // No recent-files list is passed, which the constructor has to accept.
    new MenuCommands(&model, &window, nullptr);
    model.setOriginal(
        std::make_shared<const ExtractedDocument>(ExtractedDocument::plainText("One.", "old.txt")));
    model.setRevised(
        std::make_shared<const ExtractedDocument>(ExtractedDocument::plainText("Two.", "new.txt")));
    // Both modes get a finished comparison before any key is sent, so both have a change list with
    // a search field to focus.
    model.compare();
    model.sheets()->setOriginal(std::make_shared<const Workbook>(
        SpreadsheetReader::csv("id,name\n1,pen\n", "a.csv", false)));
    model.sheets()->setRevised(std::make_shared<const Workbook>(
        SpreadsheetReader::csv("id,name\n1,ink\n", "b.csv", false)));
    model.sheets()->compare();
    window.resize(1240, 800);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Looks the field up again at every call, because the list to search depends on the mode at
    // that moment.
    const auto searchField = [&] {
        QWidget* list = model.compareMode() == CompareMode::documents
                            ? content->documentWindow()->changeList()
                            : content->sheetWindow()->changeList();
        return list->findChild<QLineEdit*>();
    };
    for (CompareMode mode : {CompareMode::documents, CompareMode::spreadsheets}) {
        model.setCompareMode(mode);
        QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_F));
        QCoreApplication::processEvents();
        // Checked first because a missing field would equal a missing focus widget, and the
        // comparison below would pass with both null.
        ASSERT_TRUE(searchField());
        EXPECT_EQ(QApplication::focusWidget(), searchField()) << int(mode);
    }
}

// The export shortcuts ask for the shown mode's kinds: Ctrl+E the change
// report in both, Ctrl+Shift+E the HTML redline for documents and the CSV
// change list for spreadsheets. Without a comparison they are blocked.
TEST_F(MenuCommandsTest, ExportShortcutsAskForTheShownModesKinds) {
    open();
    QTest::keyClick(window.get(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(dialogs->saved.isEmpty()) << "no comparison: no panel";

    compareDocuments();
    compareWorkbooks();
    // Takes the request off the record as it reads it, so a later key that opens no dialog gives
    // an empty name instead of the previous one.
    const auto proposed = [&](Qt::KeyboardModifiers keys) {
        QTest::keyClick(window.get(), Qt::Key_E, keys);
        return dialogs->saved.isEmpty() ? QString() : dialogs->saved.takeLast().proposedName;
    };
    model->setCompareMode(CompareMode::documents);
    // The proposed name is built from the revised side without its extension: "new.txt" gives "new
    // change report.pdf", and "b.csv" gives "b changes.csv" below.
    EXPECT_EQ(proposed(Qt::ControlModifier), "new change report.pdf");
    EXPECT_EQ(proposed(Qt::ControlModifier | Qt::ShiftModifier), "new redline.html");
    model->setCompareMode(CompareMode::spreadsheets);
    EXPECT_EQ(proposed(Qt::ControlModifier), "b change report.pdf");
    EXPECT_EQ(proposed(Qt::ControlModifier | Qt::ShiftModifier), "b changes.csv");
}

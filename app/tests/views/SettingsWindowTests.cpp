/*
 * Opens real settings windows over an app model whose availability and sheet comparison services
 * are wrapped by the fixture, then checks what the controls show and what reaches the model or the
 * stored defaults. A test sets the availability to answer with, opens a window or triggers a read,
 * and compares widget state with model state. Both directions are covered: clicking or typing must
 * change the model, and a change made in the model or the menu must show in the window. Tests that
 * change the default locale or the environment variable reset it at their end.
 */
#include "TestPrinters.h"
#include "files/SpreadsheetReader.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "models/SummaryReason.h"
#include "tests/models/ModelFakes.h"
#include "views/menus/MenuCommands.h"
#include "views/settings/SettingsWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using models::AppModel;
using models::Seams;
using models::SheetModel;
using models::SummaryModel;
using models::testing::ImmediateRunner;

namespace {

// Windows opened by a test are locals of its body, so they are destroyed before the model and
// defaults held here, to which they were given pointers.
class SettingsWindowTest : public ::testing::Test {
public:
    // Must stay declared above `defaults`, whose initialiser asks it for a file path: members are
    // initialised in declaration order, and the directory is then also destroyed last.
    QTemporaryDir dir;
    // The answer for the next read. Changing it alone updates nothing: a test must then open a
    // window, show the Compare tab, change the server address or call readAIStatus.
    AIAvailability availability = AIAvailability::available();
    int availabilityReads = 0;
    // Counts comparisons actually run, which is how a test tells a changed option from one that
    // was merely entered again.
    int sheetComparisons = 0;
    std::unique_ptr<AppModel> model;
    std::shared_ptr<models::UserDefaults> defaults =
        std::make_shared<models::IniUserDefaults>(dir.filePath("defaults.ini"));

    void SetUp() override {
        // Every ask reads at once, so each test sees the availability it sets.
        Seams s{.runner = std::make_shared<ImmediateRunner>(),
                .availabilityStands = std::chrono::milliseconds(0)};
        // Captures the fixture rather than a value, so an availability assigned later in a test is
        // what the next read returns.
        s.services.availability = [this](const std::optional<QUrl>&) {
            ++availabilityReads;
            return availability;
        };
        // Copied out before the member is replaced, because the counting wrapper still has to run
        // the real comparison; calling through `s` inside the wrapper would not reach it.
        auto compareSheets = s.services.compareSheets;
        s.services.compareSheets = [this, compareSheets](const Workbook& a, const Workbook& b,
                                                         const SheetCompareOptions& o) {
            ++sheetComparisons;
            return compareSheets(a, b, o);
        };
        model = std::make_unique<AppModel>(false, s);
        // The model has already read the availability while it was built. Counting restarts here
        // so that tests see just the reads their own window causes.
        availabilityReads = 0;
    }

    std::unique_ptr<SettingsWindow> openWindow() {
        auto window = std::make_unique<SettingsWindow>(model.get(), defaults);
        // The unique_ptr owns the window. If closing it also deleted it, the test that closes a
        // window and then asks isVisible() would use a dead object, and the pointer would delete
        // it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        return window;
    }

    // The summary section as it looks, saved when snapshots are asked for.
    static void snapshot(SettingsView* view, const QString& name) {
        const auto out = qEnvironmentVariable("VELLUMET_SNAPSHOT_DIR");
        if (out.isEmpty())
            return;
        // Pending layout and show events are handled first, so the picture has the state the test
        // has just set up.
        QApplication::processEvents();
        view->summarySection()->grab().save(out + "/settings-summary-" + name + ".png");
    }

    // Gives the sheet model two books that differ in one number, 1.0 against 1.4, so that a
    // changed tolerance has something to compare again. The first comparison is taken off the
    // count.
    void compareWorkbooks() {
        SheetModel* sheets = model->sheets();
        sheets->setOriginal(std::make_shared<const Workbook>(
            SpreadsheetReader::csv("id,value\n1,1.0\n", "a.csv", false)));
        sheets->setRevised(std::make_shared<const Workbook>(
            SpreadsheetReader::csv("id,value\n1,1.4\n", "b.csv", false)));
        sheets->compare();
        sheetComparisons = 0;
    }
};

TEST_F(SettingsWindowTest, IsAFixedParentlessWindowWithItsOwnClose) {
    auto window = openWindow();
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_EQ(window->width(), 560);
    // Equal minimum and maximum sizes are what make the window impossible to resize by hand.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    auto* close = window->findChild<QAction*>("closeWindow");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_EQ(window->view()->tabText(0), "Compare");
    EXPECT_EQ(window->view()->tabText(1), "Privacy");
    close->trigger();
    EXPECT_FALSE(window->isVisible());
}

// The window was a fixed 560 × 560 with its Spreadsheets section below a
// scroll: it is as tall as its taller tab, within the screen, where on a
// short screen its tabs scroll; it opens wholly on the screen, and grows
// with a section shown later.
TEST_F(SettingsWindowTest, IsAsTallAsItsContentWithinTheScreen) {
    // With this reason the summary section is hidden, so the window starts at its shorter height
    // and the last part of the test can watch it grow.
    availability = AIAvailability::unavailable(AIUnavailableReason::deviceNotEligible);
    auto window = openWindow();
    SettingsView* view = window->view();
    // Each tab in turn, as the user would see it.
    const auto scrolls = [&] {
        QStringList scrolling;
        // A form is laid out at its real size once it is the current tab, hence the switch and the
        // event processing before its scroll bar is read. A maximum above 0 means the content is
        // taller than the viewport. Compare is made current again afterwards, as the later checks
        // expect.
        for (QScrollArea* form : {view->compareForm(), view->privacyForm()}) {
            view->setCurrentWidget(form);
            QApplication::processEvents();
            if (form->verticalScrollBar()->maximum() > 0)
                scrolling << (form == view->compareForm() ? "Compare" : "Privacy");
        }
        view->setCurrentWidget(view->compareForm());
        return scrolling.join(", ").toStdString();
    };
    const QRect large(0, 0, 1920, 1080);
    const struct {
        const char* row;
        QRect available;
        const char* scrolling;
        int height; // 0: as tall as the tabs need
    } rows[] = {
        {"a large screen", large, "", 0},
        {"a short screen (less its title bar)", QRect(0, 24, 1024, 456), "Compare", 416},
        {"a screen to the right", QRect(1920, 0, 1280, 1024), "", 0},
    };
    for (const auto& r : rows) {
        window->fitTo(r.available);
        EXPECT_EQ(scrolls(), r.scrolling) << r.row;
        EXPECT_EQ(window->width(), 560) << r.row;
        EXPECT_TRUE(r.available.contains(window->geometry())) << r.row;
        if (r.height)
            EXPECT_EQ(window->height(), r.height) << r.row;
    }

    // The loop ended on another screen, so the window is fitted to the large one again before its
    // height is taken as the base for the comparison below.
    window->fitTo(large);
    const int withoutSummary = window->height();
    availability = AIAvailability::available();
    model->summaryModel()->readAIStatus();
    ASSERT_TRUE(view->summarySection()->isVisibleTo(view->compareForm()->widget()));
    // Calling scrolls() also runs the event loop, so the section's new layout has been handled by
    // the time the height is compared.
    EXPECT_EQ(scrolls(), "");
    EXPECT_GT(window->height(), withoutSummary);
    EXPECT_TRUE(large.contains(window->geometry()));
}

// The tab is stored by name, not by index. Each window is closed by its scope before the next
// opens, so the second one can know the tab just from the defaults. A stored name that matches
// neither tab, here "general", falls back to Compare.
TEST_F(SettingsWindowTest, TheTabIsRememberedAcrossWindows) {
    {
        auto window = openWindow();
        EXPECT_EQ(window->view()->currentWidget(), window->view()->compareForm());
        window->view()->setCurrentIndex(1);
    }
    EXPECT_EQ(defaults->string(kSettingsTabKey), "privacy");
    {
        auto window = openWindow();
        EXPECT_EQ(window->view()->currentWidget(), window->view()->privacyForm());
    }
    defaults->setString(kSettingsTabKey, "general");
    auto window = openWindow();
    EXPECT_EQ(window->view()->currentWidget(), window->view()->compareForm());
}

TEST_F(SettingsWindowTest, ATogglesHereTicksTheMenuAndTheReverse) {
    QMainWindow main;
    auto* menus = new MenuCommands(model.get(), &main, nullptr, {});
    QAction* menuItem = nullptr;
    // The action is found by its visible text, so renaming the menu item stops the test at the
    // assertion below instead of passing without checking it.
    for (QAction* a : menus->changesMenu()->actions())
        if (a->text() == "Ignore Punctuation")
            menuItem = a;
    ASSERT_TRUE(menuItem);
    auto window = openWindow();
    QCheckBox* box = window->view()->toggle("Punctuation");
    ASSERT_TRUE(box);

    box->click();
    EXPECT_TRUE(model->options().ignorePunctuation);
    EXPECT_TRUE(menuItem->isChecked());
    // The box was clicked on and the menu now turns the same option off. Neither control knows the
    // other; both follow the model's options.
    menuItem->trigger();
    EXPECT_FALSE(model->options().ignorePunctuation);
    EXPECT_FALSE(box->isChecked());

    // Every box writes its own field of the whole record.
    const struct {
        const char* title;
        std::function<bool()> field;
    } boxes[] = {
        {"Upper and lower case", [&] { return model->options().ignoreCase; }},
        {"Spacing (extra spaces, tabs, line breaks)",
         [&] { return model->options().ignoreWhitespace; }},
        {"Headers and footers", [&] { return model->options().ignoreHeadersFooters; }},
        {"Find moved paragraphs", [&] { return model->options().detectMoves; }},
        {"Read scanned PDF pages with OCR", [&] { return model->options().useOCR; }},
        {"Offer a short list of the main changes",
         [&] { return model->summaryModel()->summaryAI(); }},
        {"Compare formulas (a formula-only change is listed on its own)",
         [&] { return model->sheets()->options().compareFormulas; }},
        {"Compare formats (number format, bold, colors, fill)",
         [&] { return model->sheets()->options().compareFormats; }},
        {"Find moved rows", [&] { return model->sheets()->options().detectMoves; }},
        {"Ignore upper and lower case", [&] { return model->sheets()->options().ignoreCase; }},
        {"Ignore extra spaces in text", [&] { return model->sheets()->options().ignoreSpacing; }},
    };
    for (const auto& b : boxes) {
        QCheckBox* check = window->view()->toggle(b.title);
        ASSERT_TRUE(check) << b.title;
        // The starting value is taken from the model, so the check holds for options that default
        // to on as well as to off. Clicks are not undone, so later rows run with earlier options
        // flipped.
        const bool before = b.field();
        EXPECT_EQ(check->isChecked(), before) << b.title;
        check->click();
        EXPECT_EQ(b.field(), !before) << b.title;
        EXPECT_EQ(check->isChecked(), !before) << b.title;
    }
}

// The locale is set before the window opens, so that both parsing and display use the decimal
// comma. It is the default for the whole process and is therefore put back at the end.
TEST_F(SettingsWindowTest, ToleranceInTheUsersLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    compareWorkbooks();
    auto window = openWindow();
    QLineEdit* field = window->view()->toleranceField();
    EXPECT_EQ(field->width(), 90);
    EXPECT_EQ(field->text(), "0");
    // setText does not emit editingFinished, the signal that commits the value, so it is sent by
    // hand.
    const auto enter = [&](const QString& text) {
        field->setText(text);
        emit field->editingFinished();
    };

    enter("0,5");
    EXPECT_EQ(model->sheets()->options().tolerance, 0.5);
    EXPECT_EQ(sheetComparisons, 1);
    EXPECT_EQ(field->text(), "0,5");
    // Text that is not a number leaves the option at 0.5 and the field goes back to showing the
    // value in force.
    enter("abc");
    EXPECT_EQ(model->sheets()->options().tolerance, 0.5);
    EXPECT_EQ(field->text(), "0,5");
    // "0,50" parses to the 0.5 already set, so the count stays at 1: the value is compared, not
    // the text.
    enter("0,50");
    EXPECT_EQ(sheetComparisons, 1);

    SheetCompareOptions options = model->sheets()->options();
    // Set from the model's side, the value is rounded for display to 0,123457 while the option
    // itself is given all seven digits.
    options.tolerance = 0.1234567;
    model->sheets()->setOptions(options);
    EXPECT_EQ(field->text(), "0,123457");
    QLocale::setDefault(before);
}

TEST_F(SettingsWindowTest, TheSummarySectionForEachAvailability) {
    // The switch is enabled in one case, when the model is available. Three reasons keep the
    // section in view with the switch disabled, and the other three hide it altogether.
    struct Row {
        const char* name;
        AIAvailability status;
        bool switchEnabled;
        bool inSettings; // the section, and the Privacy tab's paragraph alike
    };
    using R = AIUnavailableReason;
    const Row rows[] = {
        {"available", AIAvailability::available(), true, true},
        {"olderMacOS", AIAvailability::unavailable(R::olderMacOS), false, false},
        {"deviceNotEligible", AIAvailability::unavailable(R::deviceNotEligible), false, false},
        {"appleIntelligenceOff", AIAvailability::unavailable(R::appleIntelligenceOff), false, true},
        {"modelNotReady", AIAvailability::unavailable(R::modelNotReady), false, true},
        {"turnedOff", AIAvailability::unavailable(R::turnedOff), false, true},
        {"unknown", AIAvailability::unavailable(R::unknown), false, false},
    };
    for (const Row& row : rows) {
        availability = row.status;
        // A new window for each row opens on Compare, because no tab has been stored, and that
        // showing is what makes the model read the row's status.
        auto window = openWindow();
        SettingsView* view = window->view();
        EXPECT_EQ(model->summaryModel()->aiStatus(), row.status)
            << row.name; // read on showing Compare
        EXPECT_EQ(view->summarySection()->isVisibleTo(view->compareForm()->widget()),
                  row.inSettings)
            << row.name;
        EXPECT_EQ(view->summaryToggle()->isEnabled(), row.switchEnabled) << row.name;
        EXPECT_EQ(view->summaryStatus()->isVisibleTo(view->summarySection()),
                  !row.status.isAvailable())
            << row.name;
        // An available model has no reason to give, so the expected text is then empty and the
        // label is hidden.
        EXPECT_EQ(view->summaryStatus()->text(), model->summaryModel()->aiReason().value_or(""))
            << row.name;
        // Privacy is not the current tab here, so isVisible() would be false whatever the status.
        // isVisibleTo asks whether the paragraph would show if its form did.
        EXPECT_EQ(view->privacySummaryParagraph()->isVisibleTo(view->privacyForm()->widget()),
                  row.inSettings)
            << row.name;
    }
}

// The one thing this platform needs for the summary: the model server's
// address, checked as it is typed, with the environment winning.
TEST_F(SettingsWindowTest, TheModelServerFieldIsCheckedAsItIsTyped) {
    // A value inherited from the shell would win over the field and make it read-only, so it is
    // cleared before the window opens.
    qunsetenv(ModelServer::environmentVariable);
    availability = AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff);
    auto window = openWindow();
    SettingsView* view = window->view();
    QLineEdit* field = view->serverField();
    // Puts the field, its read-only state, the labels in view and the stored address on one line,
    // so a label that wrongly appears fails as surely as a missing one. It captures by reference:
    // once `view` and `field` point at the second window, it describes that one.
    const auto shows = [&] {
        QStringList parts{"field: " + field->text()};
        if (field->isReadOnly())
            parts << "read-only";
        for (QLabel* label : {view->serverNote(), view->serverRefusal(), view->summaryStatus()})
            if (label->isVisibleTo(view))
                parts << label->text();
        parts << "stored: " + model->summaryModel()->modelServer();
        return parts.join(" | ").toStdString();
    };
    EXPECT_EQ(field->placeholderText(), "http://127.0.0.1:8080");
    EXPECT_EQ(shows(), "field:  | No on-device model server is set. Name one under Settings › "
                       "Compare. | stored: ");
    snapshot(view, "none");

    // Key clicks arrive one character at a time, so the text is judged as it grows. A refused
    // address stays in the field with its reason beside it, while the stored address remains
    // empty.
    QTest::keyClicks(field, "127.0.0.1:8080");
    EXPECT_EQ(shows(), "field: 127.0.0.1:8080 | Start the address with http:// or https://, as "
                       "in http://127.0.0.1:8080. | No on-device model server is set. Name one "
                       "under Settings › Compare. | stored: ");
    snapshot(view, "refused");

    field->selectAll();
    QTest::keyClicks(field, "http://192.168.1.2:8080");
    EXPECT_EQ(shows(), "field: http://192.168.1.2:8080 | Only a server on this computer can be "
                       "used (127.0.0.1, ::1 or localhost), so nothing leaves it. | No on-device "
                       "model server is set. Name one under Settings › Compare. | stored: ");

    // Taken as typed; the model reads the server, which does not answer.
    availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
    field->selectAll();
    QTest::keyClicks(field, "http://127.0.0.1:8080");
    EXPECT_EQ(shows(), "field: http://127.0.0.1:8080 | The on-device model server at "
                       "127.0.0.1:8080 isn’t answering. | stored: http://127.0.0.1:8080");
    EXPECT_FALSE(view->summaryToggle()->isEnabled());
    snapshot(view, "not-answering");

    availability = AIAvailability::available();
    model->summaryModel()->readAIStatus();
    EXPECT_EQ(shows(), "field: http://127.0.0.1:8080 | stored: http://127.0.0.1:8080");
    EXPECT_TRUE(view->summaryToggle()->isEnabled());
    snapshot(view, "available");

    // Emptied: none named again.
    availability = AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(model->summaryModel()->modelServer(), "");

    // The environment is set before the second window opens. Its address is shown in the field but
    // not stored, which is why the expected line still ends with an empty stored value.
    qputenv(ModelServer::environmentVariable, "http://localhost:11434");
    availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
    auto second = openWindow();
    view = second->view();
    field = view->serverField();
    EXPECT_EQ(shows(), "field: http://localhost:11434 | read-only | Set by "
                       "VELLUMET_MODEL_SERVER, which wins over this field while it is set. | The "
                       "on-device model server at localhost:11434 isn’t answering. | stored: ");
    snapshot(view, "environment");
    qunsetenv(ModelServer::environmentVariable);
}

TEST_F(SettingsWindowTest, ShowingTheCompareTabReadsTheAvailabilityAgain) {
    // Opening on Privacy is what keeps the read count at 0; a window that opened on Compare would
    // have read already.
    defaults->setString(kSettingsTabKey, "privacy");
    availability = AIAvailability::unavailable(AIUnavailableReason::modelNotReady);
    auto window = openWindow();
    EXPECT_EQ(availabilityReads, 0);
    EXPECT_EQ(model->summaryModel()->aiStatus(),
              AIAvailability::available()); // as the model read it

    window->view()->setCurrentIndex(0);
    EXPECT_EQ(availabilityReads, 1);
    EXPECT_EQ(model->summaryModel()->aiStatus(), availability);
    EXPECT_FALSE(window->view()->summaryToggle()->isEnabled());

    // The same value again is not written.
    QSignalSpy written(model->summaryModel(), &SummaryModel::aiStatusChanged);
    window->view()->setCurrentIndex(1);
    window->view()->setCurrentIndex(0);
    // Two reads in all: going to Privacy added none, and coming back to Compare added one. That
    // read found the same status, so the change signal stayed silent.
    EXPECT_EQ(availabilityReads, 2);
    EXPECT_EQ(written.count(), 0);
}

} // namespace

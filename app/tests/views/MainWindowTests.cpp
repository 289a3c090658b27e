/*
 * Drives the whole main window content over a real model and checks what the user would see: the
 * shown page and its parts, toolbar, title, overlay, alert, focus and selection. Each test calls
 * open(), which builds a fresh model and then the window on top of it, acts on the model or clicks
 * a control, and reads the widgets back. Helpers such as shown(), toolbarState() and followers()
 * turn widget state into strings. With the immediate runner results are there when a call returns;
 * the overlay test uses a queued one to look at work in progress.
 */
#include "TestPrinters.h"
#include "WindowSeams.h"
#include "files/SpreadsheetReader.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "tests/models/ModelFakes.h"
#include "views/common/ChangeRowList.h"
#include "views/common/MiddleElidedLabel.h"
#include "views/common/SidebarFrame.h"
#include "views/common/SplitLayout.h"
#include "views/documents/ChangeListView.h"
#include "views/documents/DocumentContentView.h"
#include "views/documents/InlineRedlineView.h"
#include "views/documents/SideBySideView.h"
#include "views/documents/StartView.h"
#include "views/main/BusyOverlay.h"
#include "views/main/ContentToolbar.h"
#include "views/main/MainWindowContent.h"
#include "views/main/ModePicker.h"
#include "views/sheets/CellInspector.h"
#include "views/sheets/SheetChangeListView.h"
#include "views/sheets/SheetContentView.h"
#include "views/sheets/SheetGridView.h"
#include "views/sheets/SheetStartView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using models::AppModel;
using models::CompareMode;
using models::Seams;
using models::SheetModel;
using models::Side;
using models::Then;
using models::ViewMode;
using models::testing::FakeFileDialogs;
using models::testing::FakePrinter;
using models::testing::ImmediateRunner;
using models::testing::QueuedRunner;
using views::testing::Calls;
using views::testing::windowSeams;

namespace {

// Paragraphs "p0" … with `changed` of them edited in the revised text.
QString paragraphs(int count, int changed) {
    // The edited paragraphs come first: with a count of 4 and 2 changed, paragraphs 0 and 1 say
    // "more" and 2 and 3 say "less". Set against paragraphs(4, 0), that makes two changes.
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("Paragraph %1 says %2.").arg(i).arg(i < changed ? "more" : "less");
    return lines.join("\n\n");
}

Workbook csvWorkbook(const QString& name, const QByteArray& text) {
    return SpreadsheetReader::csv(text, name, false);
}

QString shortClassName(const QObject* object) {
    const QString name = QString::fromLatin1(object->metaObject()->className());
    // Drops the namespaces, so "vellumet::views::StartView" becomes "StartView". Without a colon
    // lastIndexOf() gives -1, the cut starts at 0 and the name stays whole.
    return name.mid(name.lastIndexOf(':') + 1);
}

// The parts a column shows, top to bottom: a plain slot by the name it
// carries, a view by its class; a stack by its shown page.
QStringList shownParts(QWidget* column) {
    QStringList parts;
    for (int i = 0; i < column->layout()->count(); ++i) {
        // widget() is null for spacers and nested layouts. Visibility is asked relative to the
        // column, so a hidden window around it does not empty the list.
        QWidget* part = column->layout()->itemAt(i)->widget();
        if (!part || !part->isVisibleTo(column))
            continue;
        // The stack has already passed the visibility check; what matters from here on is the page
        // it shows, not the stack's own class.
        if (auto* stack = qobject_cast<QStackedWidget*>(part))
            part = stack->currentWidget();
        // The meta-object gives the nearest class that declares Q_OBJECT, so a bare QWidget has no
        // telling class name and is known by its object name instead.
        const bool plain = QString(part->metaObject()->className()) == "QWidget";
        if (plain && part->objectName().isEmpty())
            continue; // room left free, nothing shown
        parts << (plain ? part->objectName() : shortClassName(part));
    }
    return parts;
}

// Holds the parts a test reaches into after the window is built. The order of the members matters:
// the content is declared last and so destroyed first, before the model it points to.
class MainWindowTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    // The dialogs and the printer belong to the fixture and not to one window, so what they have
    // recorded carries over when open() is called again.
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();

    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindowContent> content;

    // Starts over with a new model and window, and can be called many times in one test. By
    // default jobs run at once, no summary model is available and nothing is stored; with persist
    // set, the defaults go to a file in the temporary directory.
    void open(std::shared_ptr<models::Runner> runner = std::make_shared<ImmediateRunner>(),
              AIAvailability availability =
                  AIAvailability::unavailable(AIUnavailableReason::deviceNotEligible),
              bool persist = false) {
        const QString defaults = persist ? dir.filePath("defaults.ini") : QString();
        // The old content holds a plain pointer to the old model, so it has to go before the model
        // is replaced below.
        content.reset();
        Seams seams = windowSeams(std::move(runner), calls, availability, defaults);
        seams.dialogs = dialogs;
        seams.printer = printer;
        model = std::make_unique<AppModel>(persist, std::move(seams));
        // Motion is fixed to reduced, so the checks that read visibility and geometry straight
        // after a change don't depend on the desktop's own setting.
        content = std::make_unique<MainWindowContent>(
            model.get(), nullptr, std::make_shared<FixedMotionPreference>(Motion::reduced));
        content->resize(1240, 800);
        content->show();
    }

    ContentToolbar* toolbar() const { return content->toolBar(); }

    // Compares four paragraphs with the same four, the first `changes` of them edited, so useful
    // values run from 0 to 4. The comparison is there on return only with an immediate runner.
    void compareDocuments(int changes) {
        model->setOriginal(std::make_shared<const ExtractedDocument>(
            ExtractedDocument::plainText(paragraphs(4, 0), "old.txt")));
        model->setRevised(std::make_shared<const ExtractedDocument>(
            ExtractedDocument::plainText(paragraphs(4, changes), "new.txt")));
        model->compare();
    }

    // Works on the sheet model alone and leaves the compare mode as it is. Rows that want the
    // spreadsheet page set the mode themselves, and others use this to have a spreadsheet
    // comparison behind the document page.
    void compareWorkbooks(Workbook original, Workbook revised) {
        SheetModel* sheets = model->sheets();
        sheets->setOriginal(std::make_shared<const Workbook>(std::move(original)));
        sheets->setRevised(std::make_shared<const Workbook>(std::move(revised)));
        sheets->compare();
    }

    // Between these two, row 2 changes from "ink" to "paper" and row 3 is new.
    void compareWorkbooks() {
        compareWorkbooks(csvWorkbook("a.csv", "id,name\n1,pen\n2,ink\n"),
                         csvWorkbook("b.csv", "id,name\n1,pen\n2,paper\n3,nib\n"));
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        // A fatal assertion returns without a value and does not compile in a function that
        // returns one, so a failed open is reported here and the test goes on.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // The shown window and what its detail column shows.
    QString shown() const {
        // The stack's current page decides the prefix, and the comparison column's visibility
        // decides between listing its parts and naming the start page. A start page therefore
        // never appears together with comparison parts.
        QWidget* window = content->windows()->currentWidget();
        if (window == content->documentWindow()) {
            DocumentContentView* w = content->documentWindow();
            return "documents: " + (w->comparisonColumn()->isVisibleTo(content.get())
                                        ? shownParts(w->comparisonColumn()).join(", ")
                                        : shortClassName(w->startView()));
        }
        SheetContentView* w = content->sheetWindow();
        return "spreadsheets: " + (w->comparisonColumn()->isVisibleTo(content.get())
                                       ? shownParts(w->comparisonColumn()).join(", ")
                                       : shortClassName(w->startView()));
    }

    // Each toolbar control the mode shows, with its state. The toolbar
    // shows and hides its buttons at its next layout, so actions are read.
    QString toolbarState() const {
        // Returns a list of one entry or none, so a hidden control drops out of the joined text
        // without leaving an empty place between commas.
        const auto state = [](const QString& title, bool shown, bool enabled) {
            return shown ? QStringList{title + (enabled ? " on" : " off")} : QStringList{};
        };
        const auto action = [&](const QString& title, QAction* a) {
            return state(title, a->isVisible(), a->isEnabled());
        };
        const auto widget = [&](const QString& title, QWidget* w) {
            // Asked relative to its own parent, so the answer is whether the picker itself was
            // hidden, whatever the state of the toolbar around it.
            return state(title, w->isVisibleTo(w->parentWidget()), w->isEnabled());
        };
        ContentToolbar* t = toolbar();
        return (action("Previous", t->previousAction()) + action("Next", t->nextAction()) +
                widget("Compare", t->modePicker()) + widget("View", t->viewPicker()) +
                action("Ignore", t->ignoreButton()->defaultAction()) +
                action("Options", t->optionsButton()->defaultAction()) +
                action("Export", t->exportButton()->defaultAction()) +
                action("SheetExport", t->sheetExportButton()->defaultAction()))
            .join(", ");
    }
};

// The rows with two document changes show no summary strip because open() makes the summary model
// unavailable by default; the strip has its own test.
TEST_F(MainWindowTest, ShowsOnePageAndItsPartsByTheModelsState) {
    const struct {
        const char* row;
        std::function<void(MainWindowTest&)> setUp;
        QString expected;
    } rows[] = {
        {"noComparison", [](MainWindowTest&) {}, "documents: StartView"},
        {"comparison", [](MainWindowTest& t) { t.compareDocuments(2); },
         "documents: DocumentHeader, Divider, SideBySideView"},
        {"inline",
         [](MainWindowTest& t) {
             t.compareDocuments(2);
             t.model->setMode(ViewMode::inline_);
         },
         "documents: DocumentHeader, Divider, InlineRedlineView"},
        {"sheetsNoComparison",
         [](MainWindowTest& t) { t.model->setCompareMode(CompareMode::spreadsheets); },
         "spreadsheets: SheetStartView"},
        {"sheetComparison",
         [](MainWindowTest& t) {
             t.model->setCompareMode(CompareMode::spreadsheets);
             t.compareWorkbooks();
         },
         "spreadsheets: SheetHeader, Divider, SheetTabs, Divider, SheetGridView, Divider, "
         "CellInspector"},
        {"sheetComparisonWithoutSheets",
         [](MainWindowTest& t) {
             t.model->setCompareMode(CompareMode::spreadsheets);
             // Workbooks with a name and no sheets still count as a comparison. The header, tabs
             // and inspector stay, and only the grid is missing from the list.
             t.compareWorkbooks(Workbook{.name = "a.xlsx"}, Workbook{.name = "b.xlsx"});
         },
         "spreadsheets: SheetHeader, Divider, SheetTabs, Divider, Divider, CellInspector"},
        {"documentComparisonInSheetMode",
         [](MainWindowTest& t) {
             // The document comparison exists but belongs to the other mode, so the spreadsheet
             // window still shows its start page.
             t.compareDocuments(2);
             t.model->setCompareMode(CompareMode::spreadsheets);
         },
         "spreadsheets: SheetStartView"},
    };
    for (const auto& r : rows) {
        // A fresh window for each row keeps one row's comparison or mode from leaking into the
        // next.
        open();
        r.setUp(*this);
        EXPECT_EQ(shown(), r.expected) << r.row;
    }
}

// View, Ignore and Export give way to Options and SheetExport in spreadsheet mode. Whether a
// control is on depends on the shown mode's comparison only, which the two mixed rows check from
// both sides.
TEST_F(MainWindowTest, ToolbarFollowsTheModeAndItsComparison) {
    const struct {
        const char* row;
        std::function<void(MainWindowTest&)> setUp;
        QString expected;
    } rows[] = {
        {"nothing", [](MainWindowTest&) {},
         "Previous off, Next off, Compare on, View off, Ignore on, Export off"},
        {"documentComparison", [](MainWindowTest& t) { t.compareDocuments(2); },
         "Previous on, Next on, Compare on, View on, Ignore on, Export on"},
        {"sheetsNothing",
         [](MainWindowTest& t) { t.model->setCompareMode(CompareMode::spreadsheets); },
         "Previous off, Next off, Compare on, Options on, SheetExport off"},
        {"sheetComparison",
         [](MainWindowTest& t) {
             t.model->setCompareMode(CompareMode::spreadsheets);
             t.compareWorkbooks();
         },
         "Previous on, Next on, Compare on, Options on, SheetExport on"},
        {"documentComparisonInSheetMode",
         [](MainWindowTest& t) {
             t.compareDocuments(2);
             t.model->setCompareMode(CompareMode::spreadsheets);
         },
         "Previous off, Next off, Compare on, Options on, SheetExport off"},
        {"sheetComparisonInDocumentMode", [](MainWindowTest& t) { t.compareWorkbooks(); },
         "Previous off, Next off, Compare on, View off, Ignore on, Export off"},
    };
    for (const auto& r : rows) {
        open();
        r.setUp(*this);
        EXPECT_EQ(toolbarState(), r.expected) << r.row;
    }
}

TEST_F(MainWindowTest, ToolbarTextsAndMenus) {
    open();
    ContentToolbar* t = toolbar();
    const auto texts = [](QAction* a) { return a->text() + " | " + a->toolTip(); };
    EXPECT_EQ(texts(t->previousAction()), "Previous Change | Previous change (Ctrl+[)");
    EXPECT_EQ(texts(t->nextAction()), "Next Change | Next change (Ctrl+])");
    EXPECT_EQ(t->viewPicker()->toolTip(), "Side by side (Ctrl+1) or inline redline (Ctrl+2)");
    EXPECT_EQ(t->modePicker()->toolTip(),
              "Compare documents (.docx, PDF) or spreadsheets (.xlsx, CSV, Numbers)");
    EXPECT_EQ(t->ignoreButton()->toolTip(), "What the comparison ignores");
    EXPECT_EQ(t->optionsButton()->toolTip(), "What the comparison looks at");
    EXPECT_EQ(t->exportButton()->toolTip(), "Export the change report or the redline");
    EXPECT_EQ(t->sheetExportButton()->toolTip(),
              "Export the change report (PDF) or the changes as CSV");
    EXPECT_EQ(t->exportButton()->popupMode(), QToolButton::InstantPopup);
    // The tool tips name the keys, but the toolbar's actions must not claim them: when two active
    // actions in a window share a key sequence, Qt treats it as ambiguous and triggers neither.
    for (QAction* a : t->actions())
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();

    // Items that can be ticked get a box in front, so one string checks order, wording and
    // starting ticks together.
    const auto items = [](const QList<QAction*>& actions) {
        QStringList shown;
        for (QAction* a : actions)
            shown << (a->isCheckable() ? (a->isChecked() ? "[x] " : "[ ] ") : "") + a->text();
        return shown.join(", ");
    };
    EXPECT_EQ(items(t->ignoreItems()),
              "[ ] Ignore Case, [x] Ignore Spacing, [ ] Ignore Punctuation, [ ] Ignore Headers "
              "and Footers, [x] Find Moved Paragraphs, [x] Read Scanned Pages with OCR");
    EXPECT_EQ(items(t->optionItems()), "[x] Compare Formulas, [ ] Compare Formats, [x] Find "
                                       "Moved Rows, [ ] Ignore Case, [x] Ignore Extra Spaces");
    EXPECT_EQ(items(t->exportItems()),
              "Change Report (PDF)…, Redline as HTML…, Redline as RTF…, Redline as Word "
              "(.docx)…, Print Change Report…");
    EXPECT_EQ(items(t->sheetExportItems()),
              "Change Report (PDF)…, Changes as CSV…, Print Change Report…");
    // The dividers stand where the menus group their items.
    const auto separators = [](QToolButton* b) {
        // Positions count every entry of the menu, separators included, so a 4 means that four
        // items stand above the divider.
        QList<int> at;
        const QList<QAction*> items = b->defaultAction()->menu()->actions();
        for (int i = 0; i < items.size(); ++i)
            if (items[i]->isSeparator())
                at << i;
        return at;
    };
    // For the ignore menu that puts the line after Ignore Headers and Footers, before the two
    // items that add work instead of leaving something out.
    EXPECT_EQ(separators(t->ignoreButton()), QList<int>{4});
    EXPECT_EQ(separators(t->optionsButton()), QList<int>{3});
    EXPECT_EQ(separators(t->exportButton()), QList<int>{4});
    EXPECT_EQ(separators(t->sheetExportButton()), QList<int>{2});
}

// The title comes from the comparison of the mode on show; the other mode's comparison never lends
// its name. Going back to documents brings the old title again without a new comparison.
TEST_F(MainWindowTest, TitleNamesTheShownModesComparison) {
    const struct {
        const char* row;
        std::function<void(MainWindowTest&)> setUp;
        QString expected;
    } rows[] = {
        {"nothing", [](MainWindowTest&) {}, "Vellumet"},
        {"documents", [](MainWindowTest& t) { t.compareDocuments(1); }, "old.txt → new.txt"},
        {"documentsInSheetMode",
         [](MainWindowTest& t) {
             t.compareDocuments(1);
             t.model->setCompareMode(CompareMode::spreadsheets);
         },
         "Vellumet"},
        {"sheets",
         [](MainWindowTest& t) {
             t.model->setCompareMode(CompareMode::spreadsheets);
             t.compareWorkbooks();
         },
         "a.csv → b.csv"},
        {"sheetsInDocumentMode", [](MainWindowTest& t) { t.compareWorkbooks(); }, "Vellumet"},
        {"backToDocuments",
         [](MainWindowTest& t) {
             t.compareDocuments(1);
             t.model->setCompareMode(CompareMode::spreadsheets);
             t.model->setCompareMode(CompareMode::documents);
         },
         "old.txt → new.txt"},
    };
    for (const auto& r : rows) {
        open();
        r.setUp(*this);
        EXPECT_EQ(content->windowTitle(), r.expected) << r.row;
    }

    // Inside a window, the window carries the title, also when put there
    // after the comparison.
    open();
    compareDocuments(1);
    // The comparison is already there when the content moves in, so the title has to be passed on
    // at the move and not only when the comparison changes.
    QWidget window;
    content->setParent(&window);
    EXPECT_EQ(window.windowTitle(), "old.txt → new.txt");
    model->setCompareMode(CompareMode::spreadsheets);
    EXPECT_EQ(window.windowTitle(), "Vellumet");
    // The content must leave before the window goes out of scope. Qt deletes a widget's children
    // with it, and the fixture's unique_ptr would then delete the content a second time.
    content->setParent(nullptr);
}

// The loops try all eight combinations of switch, availability and one or two changes. Only the
// one with the switch on, a model available and two changes expects the strip.
TEST_F(MainWindowTest, SummaryStripOnlyWithSwitchModelAndTwoChanges) {
    for (bool on : {false, true})
        for (bool available : {false, true})
            for (int changes : {1, 2}) {
                open(std::make_shared<ImmediateRunner>(),
                     available
                         ? AIAvailability::available()
                         : AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff));
                model->summaryModel()->setSummaryAI(on);
                compareDocuments(changes);
                // Makes sure the text really gave that many changes; otherwise a missing strip
                // could be put down to the wrong condition.
                ASSERT_EQ(model->comparison()->changes().size(), changes);
                const bool expected = on && available && changes == 2;
                EXPECT_EQ(shown(), expected ? "documents: DocumentHeader, Divider, SummaryStrip, "
                                              "Divider, SideBySideView"
                                            : "documents: DocumentHeader, Divider, SideBySideView")
                    << on << available << changes;
            }

    // Judged on every change: filter and search leave it; the view picker
    // leaves the header and the strip.
    open(std::make_shared<ImmediateRunner>(), AIAvailability::available());
    compareDocuments(2);
    // Neither the filter nor the search matches the two edited paragraphs, so the visible list is
    // empty while the comparison still has two changes.
    model->setFilter(ChangeFilter::moved);
    model->setSearch("nowhere");
    QTest::mouseClick(toolbar()->viewPicker()->segment(1), Qt::LeftButton);
    EXPECT_EQ(model->mode(), ViewMode::inline_);
    EXPECT_EQ(shown(),
              "documents: DocumentHeader, Divider, SummaryStrip, Divider, InlineRedlineView");
    model->summaryModel()->setSummaryAI(false);
    EXPECT_EQ(shown(), "documents: DocumentHeader, Divider, InlineRedlineView");

    // A server named and not answering keeps the strip, to say so; so does a
    // sentence to show, whatever the availability.
    model->summaryModel()->setSummaryAI(true);
    model->summaryModel()->setAIStatus(
        AIAvailability::unavailable(AIUnavailableReason::modelNotReady));
    EXPECT_EQ(shown(),
              "documents: DocumentHeader, Divider, SummaryStrip, Divider, InlineRedlineView");
    model->summaryModel()->setAIStatus(
        AIAvailability::unavailable(AIUnavailableReason::appleIntelligenceOff));
    EXPECT_EQ(shown(), "documents: DocumentHeader, Divider, InlineRedlineView");
    // The status is still the unavailable one that has just hidden the strip, so the sentence
    // alone brings it back.
    model->summaryModel()->setSummaryProblem(QStringLiteral("A sentence."));
    EXPECT_EQ(shown(),
              "documents: DocumentHeader, Divider, SummaryStrip, Divider, InlineRedlineView");
}

TEST_F(MainWindowTest, SidebarKeepsItsIdealWidthAsTheWindowGrows) {
    open();
    for (CompareMode mode : models::allCompareModes()) {
        model->setCompareMode(mode);
        // Both pages of the stack are splitters, with the sidebar as the first part and the detail
        // as the second.
        auto* window = qobject_cast<QSplitter*>(content->windows()->currentWidget());
        QApplication::processEvents();
        EXPECT_EQ(window->sizes().first(), kSidebarIdealWidth);
        // The window grows by 360 pixels. With the sidebar's width unchanged, the detail side has
        // to take all of it.
        content->resize(1600, 900);
        QApplication::processEvents();
        EXPECT_EQ(window->sizes().first(), kSidebarIdealWidth);
        // Neither part may be folded away by dragging the handle to the edge.
        EXPECT_FALSE(window->isCollapsible(0));
        EXPECT_FALSE(window->isCollapsible(1));
        // Back to the starting size, so the next mode is measured under the same conditions as the
        // first.
        content->resize(1240, 800);
    }
}

TEST_F(MainWindowTest, OptionTicksWriteTheOptionsAndFollowThem) {
    open(std::make_shared<ImmediateRunner>(),
         AIAvailability::unavailable(AIUnavailableReason::deviceNotEligible), true);
    // A comparison is made first, so each change of an option has something to compare again, and
    // the counter starts from a known 1.
    model->setCompareMode(CompareMode::spreadsheets);
    compareWorkbooks();
    ASSERT_EQ(calls->sheets, 1);
    // Reads the flag from the stored JSON and not from the model, so it shows what a later start
    // would find. The optional is dereferenced unchecked, so call it only after an option has been
    // written.
    const auto stored = [this] {
        return decodeSheetCompareOptions(
                   QJsonDocument::fromJson(*model->seams().defaults->data(models::kSheetOptionsKey))
                       .object())
            .compareFormats;
    };
    QAction* formats = toolbar()->optionItems().at(1);
    // The menu is reached by position, so the text is checked first; after a reordering the test
    // stops here and does not toggle another option.
    ASSERT_EQ(formats->text(), "Compare Formats");
    formats->trigger();
    EXPECT_TRUE(model->sheets()->options().compareFormats);
    EXPECT_TRUE(stored());
    // One more than before: a tick compares once. Setting it and taking it back leads from 1 to 2
    // to 3.
    EXPECT_EQ(calls->sheets, 2);
    formats->trigger();
    EXPECT_FALSE(model->sheets()->options().compareFormats);
    EXPECT_FALSE(stored());
    EXPECT_EQ(calls->sheets, 3);

    // Written elsewhere (the menu bar, the settings), the ticks follow.
    CompareOptions documentOptions = model->options();
    documentOptions.ignoreCase = true;
    model->setOptions(documentOptions);
    EXPECT_TRUE(toolbar()->ignoreItems().at(0)->isChecked());
    SheetCompareOptions sheetOptions = model->sheets()->options();
    sheetOptions.detectMoves = false;
    model->sheets()->setOptions(sheetOptions);
    EXPECT_FALSE(toolbar()->optionItems().at(2)->isChecked());

    // A document toggle writes one flag and compares once.
    compareDocuments(1);
    // Taken as a starting point, since the comparison just made has already counted.
    const int before = calls->documents;
    toolbar()->ignoreItems().at(2)->trigger();
    EXPECT_TRUE(model->options().ignorePunctuation);
    // The case option was set earlier through the model. That it survives shows that the toggle
    // starts from the current options and not from a stale copy of them.
    EXPECT_TRUE(model->options().ignoreCase);
    EXPECT_EQ(calls->documents, before + 1);
}

TEST_F(MainWindowTest, ADroppedSpreadsheetSwitchesThePicker) {
    open();
    const QUrl a = QUrl::fromLocalFile(writeFile("a.csv", "id,name\n1,pen\n"));
    const QUrl b = QUrl::fromLocalFile(writeFile("b.csv", "id,name\n1,ink\n"));
    // The window is still in document mode here. The drop itself has to change the mode, load both
    // files and compare them.
    model->handleDrop({a, b});
    EXPECT_EQ(model->compareMode(), CompareMode::spreadsheets);
    EXPECT_EQ(toolbar()->modePicker()->currentIndex(), 1);
    EXPECT_TRUE(toolbar()->modePicker()->segment(1)->isChecked());
    EXPECT_EQ(content->windows()->currentWidget(), content->sheetWindow());
    EXPECT_TRUE(model->sheets()->comparison());
    EXPECT_EQ(content->windowTitle(), "a.csv → b.csv");
}

// Gives both modes a comparison, selection, filter and search, switches back and forth, and
// expects every value to be as it was. The document side is set up first, but the mode is changed
// only by the clicks.
TEST_F(MainWindowTest, SwitchingModesKeepsBothWindowsState) {
    open();
    compareDocuments(3);
    model->setSelected(1);
    model->setFilter(ChangeFilter::modified);
    model->setSearch("says");
    SheetModel* sheets = model->sheets();
    Workbook two = csvWorkbook("a.csv", "id,name\n1,pen\n");
    // A CSV file gives a single sheet, so the sheet is doubled to have a second one to choose.
    // Choosing index 1 differs from the start at 0, which makes a reset visible.
    two.sheets << two.sheets.first();
    Workbook twoRevised = csvWorkbook("b.csv", "id,name\n1,ink\n");
    twoRevised.sheets << twoRevised.sheets.first();
    compareWorkbooks(two, twoRevised);
    sheets->setSheet(1);
    sheets->setFilter(SheetFilter::values);
    sheets->setSearch("ink");
    // The addresses of the comparisons are part of the state, so replacing one with an equal copy
    // would show as well. For the sheet model, -1 stands for nothing chosen.
    const auto state = [this, sheets] {
        return QStringList{QString::number(quintptr(model->comparison().get())),
                           QString::number(*model->selected()),
                           rawValue(model->filter()),
                           model->search(),
                           QString::number(quintptr(sheets->comparison().get())),
                           QString::number(sheets->sheet().value_or(-1)),
                           QString::number(sheets->selected().value_or(-1)),
                           rawValue(sheets->filter()),
                           sheets->search()}
            .join(" ");
    };
    const QString before = state();
    // A copy of the counters and not of the pointer; the fixture's own object keeps counting, and
    // the difference shows whether switching compared anything again.
    const Calls callsBefore = *calls;

    ModePicker* picker = toolbar()->modePicker();
    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    EXPECT_EQ(model->compareMode(), CompareMode::spreadsheets);
    EXPECT_EQ(content->windows()->currentWidget(), content->sheetWindow());
    QTest::mouseClick(picker->segment(0), Qt::LeftButton);
    EXPECT_EQ(content->windows()->currentWidget(), content->documentWindow());
    // The third click ends in spreadsheet mode, so each window has been left and the spreadsheet
    // one has been returned to.
    QTest::mouseClick(picker->segment(1), Qt::LeftButton);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(calls->documents, callsBefore.documents);
    EXPECT_EQ(calls->sheets, callsBefore.sheets);
}

// With a queued runner a load stays unfinished until finishAll(), which gives the test time to
// look at the overlay and press Cancel.
TEST_F(MainWindowTest, BusyOverlayShowsTheReadAndCancelLeavesTheSide) {
    auto runner = std::make_shared<QueuedRunner>();
    open(runner);
    const QString first = writeFile("first.txt", "One paragraph.");
    // A first document is read completely so that there is something to lose when the second read
    // of the same side is cancelled.
    model->load(QUrl::fromLocalFile(first), Side::original, Then::stop);
    runner->finishAll();
    const models::DocumentRef kept = model->original();
    ASSERT_TRUE(kept);
    BusyOverlay* overlay = content->busyOverlay();
    EXPECT_FALSE(overlay->isVisible());

    const QString second = writeFile("second.txt", "Another paragraph.");
    model->load(QUrl::fromLocalFile(second), Side::original, Then::compare);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->title()->text(), "Reading second.txt…");
    EXPECT_EQ(overlay->bar()->minimum(), overlay->bar()->maximum()); // indeterminate
    const QRect panel = overlay->geometry();
    EXPECT_LT(panel.width(), content->width() / 2);
    // One pixel of slack, because a rectangle's centre is rounded to whole pixels when its size is
    // even.
    EXPECT_NEAR(panel.center().x(), content->rect().center().x(), 1);
    EXPECT_NEAR(panel.center().y(), content->rect().center().y(), 1);

    QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(model->busy());
    // The waiting job may still run after the cancel. Its result has to be dropped, or it would
    // replace the first document now.
    runner->finishAll();
    EXPECT_EQ(model->original(), kept);

    // The same for a workbook read in spreadsheet mode.
    model->setCompareMode(CompareMode::spreadsheets);
    model->sheets()->load(QUrl::fromLocalFile(writeFile("s.csv", "a\n1\n")), Side::revised,
                          Then::compare);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->title()->text(), "Reading s.csv…");
    QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton);
    runner->finishAll();
    EXPECT_FALSE(overlay->isVisible());
    // Nothing was read on this side before, so after a cancel it stays empty.
    EXPECT_FALSE(model->sheets()->revised());
}

// A file name without spaces, longer than the panel's line, breaks inside
// the panel instead of being cut at both edges: all of it shows, "Reading"
// on a line of its own; a name of the longest kind is shortened in the
// middle, keeping its extension.
TEST_F(MainWindowTest, TheBusyPanelBreaksALongFileNameInsideItself) {
    open();
    BusyOverlay* overlay = content->busyOverlay();
    // 240 letters and the five of the extension make 245, with no place to break.
    const QString longest = QString(240, 'x') + ".docx";
    for (const QString& name :
         {QStringLiteral("_harbor_lane_properties_final_reviewed_version.docx"), longest}) {
        const QString text = "Reading " + name + "…";
        // The overlay is raised through the busy status alone, without a file or a read. The
        // ticket has to be ended at the bottom of the loop, or the next name would start with this
        // one still busy.
        const auto ticket = model->status().busy().begin(text);
        ASSERT_TRUE(overlay->isVisible());
        QWidget* title = overlay->title();
        const QFontMetrics metrics(title->font());
        // Three lines are the least it takes: one for "Reading" and two or more for the name.
        EXPECT_GE(title->heightForWidth(title->width()), 3 * metrics.height()) << name.size();
        EXPECT_TRUE(overlay->rect().contains(title->geometry())) << name.size();

        const QStringList lines = overlay->title()->shownLines(title->width());
        // The break keeps the space at the end of the line, which is why the lines are trimmed
        // before they are measured, and why joining them gives the text back exactly.
        EXPECT_EQ(lines.front(), "Reading ");
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), title->width())
                << line.toStdString();
        if (name == longest) {
            EXPECT_TRUE(lines.join("").endsWith(".docx…"));
            // The sentence itself ends in an ellipsis, so finding just that character proves
            // nothing. One followed by "x" can only be the cut in the middle.
            EXPECT_TRUE(lines.join("").contains(QChar(0x2026) + QString("x")));
        } else {
            EXPECT_EQ(lines.join(""), text);
        }
        // A screen reader gets the full sentence even where the visible one is shortened.
        EXPECT_EQ(title->accessibleName(), text);
        model->status().busy().end(ticket);
    }
}

// When a comparison replaces a start page, the keyboard focus its button
// held goes to the comparison, never to an option field, where typing
// would change the comparison.
TEST_F(MainWindowTest, TheComparisonTakesTheFocusFromTheStartPage) {
    open();
    // Qt reports no focus widget while none of the application's windows is active, so the test
    // has to wait for activation before it can ask.
    QApplication::setActiveWindow(content.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(content.get()));
    const auto focused = [] {
        QWidget* w = QApplication::focusWidget();
        // The suffix sets text fields apart, so focus that landed in an option field can't match a
        // plain class name.
        return w ? shortClassName(w) + (qobject_cast<QLineEdit*>(w) ? " (editable)" : "")
                 : QString("nothing");
    };
    // Focuses the page's samples button and presses it.
    const auto trySamples = [](QWidget* page, const QString& title) {
        // The button is found by its text. It takes the focus before the click, as it would for
        // someone using the keyboard, since handing over that focus is what the test is about.
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == title) {
                button->setFocus(Qt::TabFocusReason);
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << title.toStdString();
    };

    model->setCompareMode(CompareMode::spreadsheets);
    trySamples(content->sheetWindow()->startView(), "Try the Sample Workbooks");
    // The page starts the samples on the loop's next turn.
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->sheets()->comparison() != nullptr; }));
    EXPECT_EQ(focused(), "SheetGridView");

    model->setCompareMode(CompareMode::documents);
    trySamples(content->documentWindow()->startView(), "Try the Sample Documents");
    ASSERT_TRUE(QTest::qWaitFor([this] { return model->comparison() != nullptr; }));
    // Side by side, the focus goes to the rows inside the view and not to the view around them.
    EXPECT_EQ(focused(), "RedlineRowView");

    // The rows keep it when another view of the comparison replaces them.
    model->setMode(ViewMode::inline_);
    EXPECT_EQ(focused(), "InlineRedlineView");
}

TEST_F(MainWindowTest, AFailedReadShowsTheAlertAndOKClearsTheError) {
    open();
    model->load(QUrl::fromLocalFile(dir.filePath("missing.txt")), Side::original, Then::compare);
    // Fatal on purpose, because the optional is dereferenced further down.
    ASSERT_TRUE(model->error());
    // The same pointer is used through each dismissal below, so the window has to keep one alert
    // and show it again, not delete it on closing.
    QMessageBox* alert = content->errorAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), "Something went wrong");
    EXPECT_EQ(alert->text(), *model->error());
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert->buttons().size(), 1);

    // A new error while it is open replaces the text; a file name that
    // looks like markup is shown as written.
    const QString named = "“<b>x</b>.docx” couldn’t be read.";
    // Qt guesses the format of a message box's text by default and would turn the tags into bold
    // type, so the plain format is checked along with the text.
    model->setError(named);
    EXPECT_EQ(alert->text(), named);
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);
    QTest::mouseClick(alert->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(model->error());

    // A long sentence is shown whole, on as many lines as it takes.
    const QString longer =
        "“Bookings Q4.numbers” is a Numbers file, and Numbers isn’t installed on this computer. "
        "Open it in Numbers on another computer, choose File › Export To › Excel, and compare "
        "the .xlsx.";
    model->setError(longer);
    // This is the object name Qt itself gives the label holding a message box's text.
    const auto* label = alert->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_TRUE(label);
    // Whether the label wraps is left open. If it does, it must be tall enough for its width; if
    // not, wide enough for the whole sentence.
    if (label->wordWrap())
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    else
        EXPECT_GE(label->width(), label->sizeHint().width());
    // With a single button Qt takes that button for Escape too, so the key closes the alert just
    // as OK does.
    QTest::keyClick(alert, Qt::Key_Escape);

    // Any dismissal clears it; a later error presents the alert again.
    model->setError(QStringLiteral("Third sentence."));
    EXPECT_TRUE(alert->isVisible());
    // Wide enough for the title beside a title bar's buttons, however
    // short the sentence.
    EXPECT_GE(alert->width(),
              2 * QFontMetrics(alert->font()).horizontalAdvance(alert->windowTitle()));
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(model->error());

    // The same alert serves spreadsheet mode.
    model->setCompareMode(CompareMode::spreadsheets);
    // The sheet model does the reading, yet the error is expected on the main model, where the
    // alert picks it up.
    model->sheets()->load(QUrl::fromLocalFile(dir.filePath("gone.csv")), Side::original,
                          Then::compare);
    ASSERT_TRUE(model->error());
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), *model->error());
}

// What the shown window's views make of the selected change: whether the
// list's row and the comparison view's row (documents) or the grid's cell
// (spreadsheets) show it, in sight, and the list's footer.
QString followers(MainWindowContent& content, AppModel& model) {
    QStringList out;
    const auto inSight = [](QAbstractScrollArea* view, QRect rect) {
        // Touching the visible area is enough, so a row that is partly scrolled out still counts.
        // An invalid rectangle means that there is no such row or cell.
        return rect.isValid() && view->viewport()->rect().intersects(rect);
    };
    const auto listed = [&](ChangeRowList* list, SidebarFrame* frame) {
        // The row is negative when nothing is selected, and it is tested before its rectangle is
        // asked for.
        const int row = list->selectedRow();
        out << (row >= 0 && inSight(list, list->rowRect(row)) ? "list" : "no list")
            << frame->footer()->text();
    };
    if (model.compareMode() == CompareMode::documents) {
        auto* sidebar = qobject_cast<ChangeListView*>(content.documentWindow()->changeList());
        listed(sidebar->list(), sidebar->frame());
        // Both comparison views can be handled as rows of the same kind, so the check below does
        // not depend on the view mode.
        RedlineRowView* rows = model.mode() == ViewMode::sideBySide
                                   ? content.documentWindow()->sideBySide()->rowView()
                                   : content.documentWindow()->inlineRedline();
        const int row = rows->rows()->rowOfChange(model.selected());
        out << (row >= 0 && inSight(rows, rows->rowRect(row)) ? "view" : "no view");
    } else {
        auto* sidebar = qobject_cast<SheetChangeListView*>(content.sheetWindow()->changeList());
        listed(sidebar->list(), sidebar->frame());
        auto* grid = qobject_cast<SheetGridView*>(content.sheetWindow()->grid());
        const std::optional<GridPos> cell = model.sheets()->cell();
        // The order matters: the cell is tested for being present before its row and column are
        // used. The grid must have selected the same cell as the model and also have scrolled to
        // it.
        const bool shown =
            cell && grid->gridModel()->selectedCell() == cell &&
            inSight(grid, grid->visualRect(grid->model()->index(cell->row, cell->column)));
        out << (shown ? "grid" : "no grid");
    }
    return out.join(", ");
}

TEST_F(MainWindowTest, NextAndPreviousChangeMoveTheSelectionAndTheViewsFollow) {
    open(std::make_shared<ImmediateRunner>(), AIAvailability::available());
    model->summaryModel()->setSummaryAI(true);
    model->loadSamples();
    ASSERT_TRUE(model->comparison()) << model->error().value_or("").toStdString();
    const QList<int> listed = model->filteredChanges();
    // With only two changes the second would also be the last, and stepping back past the start
    // could not be told from stepping forward.
    ASSERT_GE(listed.size(), 3);
    const int n = int(listed.size());
    // Scrolling to the selection can wait for the layout, so events are handled before the views
    // are examined, here and after each step.
    QApplication::processEvents();
    ASSERT_EQ(model->selected(), listed.first());
    // The expected footer text, such as "2 of 5" for the second of five listed changes.
    const auto at = [n](int position) { return QStringLiteral("%1 of %2").arg(position).arg(n); };
    EXPECT_EQ(followers(*content, *model), "list, " + at(1) + ", view");

    toolbar()->nextAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(model->selected(), listed[1]);
    EXPECT_EQ(followers(*content, *model), "list, " + at(2) + ", view");
    toolbar()->previousAction()->trigger();
    // The first press goes from position 2 to 1 and the second from 1 round to the last.
    toolbar()->previousAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(model->selected(), listed.last()) << "wraps around";
    EXPECT_EQ(followers(*content, *model), "list, " + at(n) + ", view");

    // View → Inline Redline keeps the header and the strip slot, and the
    // selection; the inline view shows it too.
    const QString sideBySide = shown();
    ASSERT_EQ(sideBySide,
              "documents: DocumentHeader, Divider, SummaryStrip, Divider, SideBySideView");
    QTest::mouseClick(toolbar()->viewPicker()->segment(1), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(shown(),
              "documents: DocumentHeader, Divider, SummaryStrip, Divider, InlineRedlineView");
    EXPECT_EQ(model->selected(), listed.last());
    // The last change is still selected after the change of view, so one step forward wraps round
    // to the first.
    toolbar()->nextAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(followers(*content, *model), "list, " + at(1) + ", view");
}

} // namespace

// Stands after the closing of the unnamed namespace, whose names stay usable in the rest of the
// same source file, so the fixture and followers() are still found.
TEST_F(MainWindowTest, NextAndPreviousChangeStepThroughTwoCSVFiles) {
    open();
    const QUrl a = QUrl::fromLocalFile(
        writeFile("stock.csv", "id,item,count\n1,pen,4\n2,ink,9\n3,nib,2\n4,pad,7\n"));
    const QUrl b = QUrl::fromLocalFile(
        writeFile("stock2.csv", "id,item,count\n1,pen,5\n2,ink,9\n3,nib,3\n4,pad,8\n"));
    model->handleDrop({a, b});
    SheetModel* sheets = model->sheets();
    ASSERT_TRUE(sheets->comparison()) << model->error().value_or("").toStdString();
    const QList<int> listed = sheets->visibleChanges();
    // The counts of pen, nib and pad differ (4 to 5, 2 to 3, 7 to 8) and ink is the same in both,
    // which leaves three changes.
    ASSERT_EQ(listed.size(), 3);
    QApplication::processEvents();
    ASSERT_EQ(sheets->selected(), listed.first());
    EXPECT_EQ(followers(*content, *model), "list, 1 of 3, grid");

    toolbar()->nextAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(sheets->selected(), listed[1]);
    EXPECT_EQ(followers(*content, *model), "list, 2 of 3, grid");
    // The inspector describes the selected change's cell.
    auto* inspector = qobject_cast<CellInspector*>(content->sheetWindow()->inspector());
    EXPECT_EQ(inspector->shown(), inspector->cellView());
    // The second change is the nib row. It is the fourth line of the file, counting the header,
    // and the count is the third column, hence C4.
    EXPECT_EQ(inspector->location()->text().contains("C4"), true)
        << inspector->location()->text().toStdString();

    toolbar()->previousAction()->trigger();
    // From position 2 to 1, then round to 3.
    toolbar()->previousAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(sheets->selected(), listed.last()) << "wraps around";
    EXPECT_EQ(followers(*content, *model), "list, 3 of 3, grid");
}

TEST_F(MainWindowTest, ExportAndPrintFromTheToolbarReachThePanels) {
    open();
    model->loadSamples();
    ASSERT_TRUE(model->comparison());
    const QString html = dir.filePath("redline.html");
    // The answer has to be waiting before the export is triggered, as the fake panel takes the
    // place of a person choosing where to save.
    dialogs->answers.push_back(QUrl::fromLocalFile(html));
    QAction* redline = toolbar()->exportItems().at(1);
    // Guards the position in the menu, so a reordering does not export something else under this
    // name.
    ASSERT_EQ(redline->text(), "Redline as HTML…");
    redline->trigger();
    EXPECT_FALSE(model->error());
    QFile written(html);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("<html")) << "an HTML page";
    QAction* print = toolbar()->exportItems().last();
    ASSERT_EQ(print->text(), "Print Change Report…");
    print->trigger();
    ASSERT_EQ(printer->printed.size(), 1);
    EXPECT_FALSE(printer->printed.first().report.isEmpty());

    // The spreadsheet menu exports and prints the workbooks' comparison.
    model->handleDrop({QUrl::fromLocalFile(writeFile("a.csv", "id,name\n1,pen\n2,ink\n")),
                       QUrl::fromLocalFile(writeFile("b.csv", "id,name\n1,pen\n2,nib\n"))});
    // The drop has also switched to spreadsheets; the samples' comparison is left in place behind
    // it.
    ASSERT_TRUE(model->sheets()->comparison());
    const QString csv = dir.filePath("changes.csv");
    dialogs->answers.push_back(QUrl::fromLocalFile(csv));
    QAction* changes = toolbar()->sheetExportItems().at(1);
    ASSERT_EQ(changes->text(), "Changes as CSV…");
    changes->trigger();
    EXPECT_FALSE(model->error());
    QFile rows(csv);
    ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
    // "nib" stands only in the revised workbook, so finding it shows that the changed value
    // reached the file.
    EXPECT_TRUE(rows.readAll().contains("nib"));
    toolbar()->sheetExportItems().last()->trigger();
    // The printer is shared by both modes and keeps its list, so the second print adds to the
    // first.
    EXPECT_EQ(printer->printed.size(), 2);
}

/*
 * Drives AppModel and the SheetModel inside it as a user would: stepping through changes,
 * exporting to files and printing reports. The fixture joins the library's real services to fake
 * file panels, a fake printer and a runner the test picks, so the written bytes are real while the
 * answers are scripted. A test queues the panel's answer first and then calls export_(), which
 * takes it. With the queued runner a job waits until the test finishes it, which leaves room to
 * cancel it or start another in between.
 */
#include "ModelFakes.h"
#include "base/Errors.h"
#include "compare/Comparer.h"
#include "files/SpreadsheetReader.h"
#include "models/AppModel.h"
#include "models/Saving.h"
#include "models/SheetModel.h"
#include "redline/Exporter.h"
#include "sheet/SheetCompare.h"
#include "sheetexport/SheetExporter.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::models;
using namespace vellumet::models::testing;

namespace {

// One change that the library's writers export as they would any other.
ComparisonRef realComparison(const QString& revisedName) {
    // Nothing is read from disk: the file names are labels on plain text, and revisedName comes
    // back in the title of a printed report.
    return std::make_shared<const Comparison>(Comparer::compare(
        ExtractedDocument::plainText("The fee is 10 dollars.", "a.docx"),
        ExtractedDocument::plainText("The fee is 12 dollars.", revisedName), CompareOptions{}));
}

// Writes "no selection" as "-", so it can stand in the same expected column as an id and reads
// plainly when a check fails.
QString text(std::optional<int> id) {
    return id ? QString::number(*id) : QStringLiteral("-");
}

// A file that can't be opened gives a marker rather than empty bytes, so missing and empty stay
// apart. Comparing two calls then also shows that a missing file stayed missing.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE needs a function returning void, and a failure leaves this helper but not the test
// that called it. The file is closed as `f` goes out of scope, so the bytes can be read back on
// return.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A new fixture, with an empty folder of its own, is made for each test. Models made within one
// test share its dialogs and printer, so their records add up until the test clears them.
class NavigationExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<FakeFileDialogs> dialogs = std::make_shared<FakeFileDialogs>();
    std::shared_ptr<FakePrinter> printer = std::make_shared<FakePrinter>();
    std::shared_ptr<QueuedRunner> queued = std::make_shared<QueuedRunner>();

    // The library's own services, panels and printer as fakes.
    std::unique_ptr<AppModel> model(std::shared_ptr<Runner> runner = nullptr,
                                    std::function<void(Services&)> change = {}) {
        // `change` is applied before AppModel receives the seams, so a test can replace single
        // services and keep the rest. Without a runner, jobs finish inside the call that starts
        // them.
        Seams s;
        s.runner = runner ? runner : std::make_shared<ImmediateRunner>();
        // The availability's reads stay out of the job queue these tests order.
        s.probes = std::make_shared<ImmediateRunner>();
        s.dialogs = dialogs;
        s.printer = printer;
        // An empty std::function throws when called, hence the check.
        if (change)
            change(s.services);
        return std::make_unique<AppModel>(false, s);
    }
    QString path(const QString& name) { return dir.filePath(name); }
    // Queues the answer for one panel. A panel that finds the queue empty counts as cancelled,
    // which some tests use on purpose.
    void answer(const QString& name) {
        dialogs->answers.push_back(QUrl::fromLocalFile(path(name)));
    }

    // A comparison of two small CSV files by the library.
    SheetComparisonRef sheetComparison(const QString& revisedName) {
        // Both files stay in `dir`, so a test that counts files there has to tell these from the
        // exported ones. The revised file changes one price and adds one row, which makes two
        // changes.
        writeBytes(path("old.csv"), "Item,Price\nTea,3.50\nCoffee,4.00\n");
        writeBytes(path(revisedName), "Item,Price\nTea,3.75\nCoffee,4.00\nMilk,1.00\n");
        return std::make_shared<const SheetComparison>(SheetComparer::compare(
            SpreadsheetReader::read(path("old.csv"), std::nullopt),
            SpreadsheetReader::read(path(revisedName), std::nullopt), SheetCompareOptions{}));
    }
};

} // namespace

// The side-by-side and inline views framed a change the list no longer
// showed.
TEST_F(NavigationExportTest, AFilterOrSearchThatHidesTheSelectedChangeDropsIt) {
    auto m = model();
    m->setComparison(std::make_shared<const Comparison>(Comparer::compare(
        ExtractedDocument::plainText("Alpha one.\n\nBeta two.\n\nGamma three.", "a.docx"),
        ExtractedDocument::plainText("Alpha one.\n\nBeta 2.\n\nGamma three.\n\nDelta four.",
                                     "b.docx"),
        CompareOptions{})));
    // Looks the ids up by kind instead of assuming the order in which the library numbers them.
    // The -1 is there to return something after the failure is noted.
    const auto idOf = [&](Change::Kind kind) {
        for (const Change& c : m->comparison()->changes())
            if (c.kind == kind)
                return c.id;
        ADD_FAILURE() << "no " << rawValue(kind).toStdString();
        return -1;
    };
    const int modified = idOf(Change::Kind::modified);
    const int inserted = idOf(Change::Kind::inserted);
    const auto named = [&](std::optional<int> id) {
        return !id               ? QStringLiteral("none")
               : *id == modified ? QStringLiteral("modified")
                                 : QStringLiteral("inserted");
    };
    // The steps are gathered and compared as one text, so a failure shows the whole run and not
    // just the first step that went wrong.
    QStringList got;
    const auto note = [&](const char* step) {
        got << QString::fromUtf8(step) + ": " + named(m->selected());
    };
    m->setSelected(modified);
    m->setSearch("Delta");
    note("search hides it");
    // Clearing the search lists the change again but must not select it again: the selection was
    // dropped, not hidden.
    m->setSearch("");
    note("search cleared");
    m->setSelected(inserted);
    m->setFilter(ChangeFilter::inserted);
    note("filter lists it");
    // "Delta" stands in the inserted paragraph alone, so the same search that dropped the modified
    // change keeps this one.
    m->setSearch("Delta");
    note("search lists it");
    // The search is still "Delta", so with this filter nothing is listed.
    m->setFilter(ChangeFilter::modified);
    note("filter hides it");
    EXPECT_EQ(got.join('\n').toStdString(), "search hides it: none\n"
                                            "search cleared: none\n"
                                            "filter lists it: inserted\n"
                                            "search lists it: inserted\n"
                                            "filter hides it: none");
}

TEST_F(NavigationExportTest, SheetStepFollowsTheListedChanges) {
    auto a = model();
    SheetModel& m = *a->sheets();
    m.setComparison(sheetComparison("new.csv"));
    // The table below uses the ids 0 and 1 directly, so the test stops here if the library finds
    // another number of changes.
    ASSERT_EQ(m.comparison()->changes().size(), 2);
    const SheetChange value = m.comparison()->changes()[0];
    ASSERT_EQ(value.kind, SheetChangeKind::valueChanged);

    // Change 0 is B2's value, change 1 the row of Milk (row 4).
    struct Case {
        const char* name;
        SheetFilter filter;
        std::optional<int> selected;
        std::optional<GridPos> cell;
        int delta;
        const char* expected;
    };
    // Positions count from zero: row 2, column 0 is cell A3, which lies after B2 and before row 4,
    // and so between the two changes.
    const GridPos a1{.row = 0, .column = 0};
    const GridPos a3{.row = 2, .column = 0};
    // With no change selected, the step starts from the cell if there is one, otherwise from an
    // end of the list. In the last case the values filter lists change 0 alone; nothing listed
    // follows A3, so the step wraps round to 0.
    const std::vector<Case> cases = {
        {"forward from the last wraps", SheetFilter::all, 1, std::nullopt, +1, "0"},
        {"back from the first wraps", SheetFilter::all, 0, std::nullopt, -1, "1"},
        {"nothing selected, forward", SheetFilter::all, std::nullopt, std::nullopt, +1, "0"},
        {"nothing selected, back", SheetFilter::all, std::nullopt, std::nullopt, -1, "1"},
        {"filtered out, back", SheetFilter::values, 1, std::nullopt, -1, "0"},
        {"an empty list moves nothing", SheetFilter::formats, 1, std::nullopt, +1, "1"},
        {"from a cell between them, forward", SheetFilter::all, std::nullopt, a3, +1, "1"},
        {"from a cell between them, back", SheetFilter::all, std::nullopt, a3, -1, "0"},
        {"from a cell before them, back wraps", SheetFilter::all, std::nullopt, a1, -1, "1"},
        {"from a cell, only listed changes", SheetFilter::values, std::nullopt, a3, +1, "0"},
    };
    for (const Case& c : cases) {
        // The cases share one model, and step() leaves its own selection behind, so filter, cell
        // and selection are all set again each time.
        m.setFilter(c.filter);
        m.setCell(c.cell);
        m.setSelected(c.selected);
        m.step(c.delta);
        EXPECT_EQ(text(m.selected()).toStdString(), c.expected) << c.name;
    }
    // Without a comparison there is nothing to step to.
    auto empty = model();
    empty->sheets()->step(+1);
    EXPECT_EQ(empty->sheets()->selected(), std::nullopt);
}

// Just the last extension is replaced: "a.b.docx" keeps "a.b", and a name without one, such as
// "Notes", is kept whole.
TEST_F(NavigationExportTest, ProposedNames) {
    EXPECT_EQ(AppModel::exportRequest(ExportKind::html, "a.b.docx").proposedName,
              "a.b redline.html");
    EXPECT_EQ(AppModel::exportRequest(ExportKind::report, "a.b.docx").proposedName,
              "a.b change report.pdf");
    EXPECT_EQ(AppModel::exportRequest(ExportKind::docx, "Notes").proposedName,
              "Notes redline.docx");
    EXPECT_EQ(SheetModel::exportRequest(SheetExportKind::csv, "Q4 v2.xlsx").proposedName,
              "Q4 v2 changes.csv");
    EXPECT_EQ(SheetModel::exportRequest(SheetExportKind::report, "Budget").proposedName,
              "Budget change report.pdf");
}

TEST_F(NavigationExportTest, EveryExportKindWritesItsFileThroughThePanel) {
    struct Case {
        const char* name;
        std::function<void(AppModel&)> exportIt;
        QString message;
        const char* filter;
        const char* proposed;
        // The first bytes are enough to tell the formats apart; a .docx is a ZIP archive and so
        // begins with "PK".
        QByteArray magic;
    };
    const QString redline =
        "The revised text with deletions struck through and insertions underlined.";
    const std::vector<Case> cases = {
        {"report", [](AppModel& m) { m.export_(ExportKind::report); },
         "Summary counts and every change with its page and paragraph.", "PDF (*.pdf)",
         "v1.2 change report.pdf", "%PDF-"},
        {"html", [](AppModel& m) { m.export_(ExportKind::html); }, redline, "HTML (*.html)",
         "v1.2 redline.html", "<!doctype html>"},
        {"rtf", [](AppModel& m) { m.export_(ExportKind::rtf); }, redline, "Rich Text (*.rtf)",
         "v1.2 redline.rtf", "{\\rtf"},
        {"docx", [](AppModel& m) { m.export_(ExportKind::docx); }, redline,
         "Word Document (*.docx)", "v1.2 redline.docx", "PK"},
        {"sheet report", [](AppModel& m) { m.sheets()->export_(SheetExportKind::report); },
         "Every change with its sheet and cell, old → new values and formulas.", "PDF (*.pdf)",
         "v1.2 change report.pdf", "%PDF-"},
        {"sheet csv", [](AppModel& m) { m.sheets()->export_(SheetExportKind::csv); },
         "One row per change: sheet, cells, old and new values and formulas.", "CSV (*.csv)",
         "v1.2 changes.csv", "Change,Sheet,Kind,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = model();
        m->setComparison(realComparison("v1.2.docx"));
        m->sheets()->setComparison(sheetComparison("v1.2.csv"));
        // The two sides get different folders so that the check on the proposed folder can tell
        // which one was used. The folders need not exist, as the panel is a fake.
        for (const auto& [side, folder] :
             {std::pair(Side::original, "/srv/drafts/"), std::pair(Side::revised, "/srv/final/")}) {
            m->setURL(side, QUrl::fromLocalFile(folder + QStringLiteral("v1.2.docx")));
            m->sheets()->setURL(side, QUrl::fromLocalFile(folder + QStringLiteral("v1.2.csv")));
        }
        // The dialogs outlive the model of each case, so the record starts afresh to make the
        // counts of 1 and 2 below hold.
        dialogs->saved.clear();
        // The name has no extension, and the file is looked for under just this name, so an
        // extension added on saving would fail the test.
        const QString target = QStringLiteral("%1 out").arg(c.name);
        answer(target);
        c.exportIt(*m);
        ASSERT_EQ(dialogs->saved.size(), 1);
        const FileRequest& asked = dialogs->saved.front();
        EXPECT_EQ(asked.message, c.message);
        EXPECT_EQ(asked.nameFilters, QStringList{c.filter});
        EXPECT_EQ(asked.proposedName, c.proposed);
        EXPECT_EQ(asked.folder, QUrl::fromLocalFile("/srv/final/")) << "beside the revised file";
        EXPECT_TRUE(bytesOf(path(target)).startsWith(c.magic))
            << bytesOf(path(target)).left(40).toStdString();
        EXPECT_EQ(m->error(), std::nullopt);
        EXPECT_EQ(m->busy(), std::nullopt);

        // A cancelled panel writes nothing.
        c.exportIt(*m);
        EXPECT_EQ(dialogs->saved.size(), 2);
        // Each case leaves one " out" file, so the count equals the case's place in the table: 3
        // after the third. The second export, with no answer queued, must not add to it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(" out").size(),
                  &c - &cases.front() + 1);
    }

    // Without a comparison no panel shows.
    auto none = model();
    dialogs->saved.clear();
    none->export_(ExportKind::report);
    none->sheets()->export_(SheetExportKind::csv);
    EXPECT_TRUE(dialogs->saved.isEmpty());
}

TEST_F(NavigationExportTest, AFailedSaveSaysWhyAndLeavesTheTargetAsItWas) {
    // A regular file used as a folder makes the save fail without any change of permissions.
    writeBytes(path("a file"), "not a folder");
    writeBytes(path("kept.rtf"), "earlier bytes");
    writeBytes(path("kept.pdf"), "earlier PDF");
    struct Case {
        const char* name;
        QString target;
        std::function<void(Services&)> change;
        QString expected; // the error, or its start when it ends in the system's words
    };
    const std::vector<Case> cases = {
        {"a target under a regular file", path("a file/out.rtf"), {}, "Couldn’t save “out.rtf”: "},
        {"empty content", path("kept.rtf"),
         [](Services& s) { s.rtf = [](const Comparison&) { return QByteArray(); }; },
         "Couldn’t save “kept.rtf”: nothing could be written."},
        {"the writer fails", path("kept.pdf"),
         [](Services& s) {
             // The return type has to be written out: a lambda that does nothing but throw would
             // be taken to return void, which doesn't fit the service.
             s.reportPDF = [](const Comparison&) -> PdfPages::ReportFile {
                 throw ExportError("The PDF could not be created.");
             };
         },
         "Couldn’t save “kept.pdf”: The PDF could not be created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = model(nullptr, c.change);
        m->setComparison(realComparison("b.docx"));
        // For the first case this is the "<missing>" marker, and the check after the export then
        // means that no file appeared.
        const QByteArray before = bytesOf(c.target);
        dialogs->answers.push_back(QUrl::fromLocalFile(c.target));
        m->export_(c.target.endsWith(".pdf") ? ExportKind::report : ExportKind::rtf);
        ASSERT_TRUE(m->error());
        EXPECT_TRUE(m->error()->startsWith(c.expected)) << m->error()->toStdString();
        EXPECT_GT(m->error()->size(), c.expected.size() - 1);
        EXPECT_EQ(bytesOf(c.target), before);
        EXPECT_EQ(m->busy(), std::nullopt);
    }
    // The three are "a file", kept.rtf and kept.pdf. Hidden files are counted too, so a leftover
    // under a dotted name would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3)
        << "no file written aside is left";
}

// A report holding characters no installed font draws is saved, and the
// window says which show as empty boxes in it.
TEST_F(NavigationExportTest, AReportWithCharactersNoFontDrawsIsSavedAndSaysSo) {
    // Six characters, one more than the message names before its ellipsis; the sheet report below
    // uses two, which are named in full. The services hold a reference to this string, so it is
    // declared before the model.
    const QString missing = QStringLiteral("\u0915\u0916\u0917\u0918\u0919\u091A");
    auto m = model(nullptr, [&](Services& s) {
        s.reportPDF = [&](const Comparison&) {
            return PdfPages::ReportFile{.pdf = "%PDF-document", .withoutFont = missing};
        };
        s.sheetReportPDF = [&](const SheetComparison&) {
            return PdfPages::ReportFile{.pdf = "%PDF-sheet", .withoutFont = missing.left(2)};
        };
    });
    m->setComparison(realComparison("b.docx"));
    m->sheets()->setComparison(sheetComparison("b.csv"));
    answer("noted.pdf");
    m->export_(ExportKind::report);
    EXPECT_EQ(bytesOf(path("noted.pdf")), "%PDF-document");
    EXPECT_EQ(m->error(), QStringLiteral("\u201Cnoted.pdf\u201D is saved, but no font on this "
                                         "computer draws \u0915\u0916\u0917\u0918\u0919\u2026, so "
                                         "they show as empty boxes in it."));
    // Clears the first note, so that the next check reads the one from the sheet export, which
    // arrives in the same error of AppModel.
    m->setError(std::nullopt);
    answer("sheet.pdf");
    m->sheets()->export_(SheetExportKind::report);
    EXPECT_EQ(bytesOf(path("sheet.pdf")), "%PDF-sheet");
    EXPECT_EQ(m->error(), QStringLiteral("\u201Csheet.pdf\u201D is saved, but no font on this "
                                         "computer draws \u0915\u0916, so they show as empty "
                                         "boxes in it."));
}

TEST_F(NavigationExportTest, AnExportRunsThroughTheRunnerAndACancelledOneWritesNothing) {
    auto m = model(queued);
    m->setComparison(realComparison("b.docx"));
    m->sheets()->setComparison(sheetComparison("b.csv"));
    answer("late.html");
    m->export_(ExportKind::html);
    EXPECT_EQ(m->busy(), "Saving late.html…");
    m->cancelWork();
    // The text goes as soon as the work is cancelled, although the job itself still waits in the
    // queue.
    EXPECT_EQ(m->busy(), std::nullopt);
    answer("sheet.csv");
    m->sheets()->export_(SheetExportKind::csv);
    EXPECT_EQ(m->busy(), "Saving sheet.csv…");
    m->cancelWork();
    // Both cancelled jobs are run after all, to show that a late finish writes no file.
    queued->finishAll();
    EXPECT_FALSE(QFile::exists(path("late.html")));
    EXPECT_FALSE(QFile::exists(path("sheet.csv")));

    // A newer export drops an older one still building.
    answer("first.html");
    m->export_(ExportKind::html);
    answer("second.html");
    m->export_(ExportKind::html);
    EXPECT_EQ(m->busy(), "Saving second.html…");
    // The queue was empty before these two exports, so job 0 is first.html and job 1 second.html.
    // Finishing the newer one first puts the dropped one last, where it could still write its file
    // or disturb the busy text.
    queued->finish(1);
    EXPECT_EQ(m->busy(), std::nullopt) << "the older export's text went when it was dropped";
    queued->finish(0);
    EXPECT_FALSE(QFile::exists(path("first.html")));
    EXPECT_TRUE(QFile::exists(path("second.html")));
    EXPECT_EQ(m->busy(), std::nullopt);
}

TEST_F(NavigationExportTest, PrintingHandsTheReportToThePrinter) {
    auto m = model(queued);
    m->printReport();
    m->sheets()->printReport();
    EXPECT_EQ(queued->pending(), 0u) << "nothing to print without a comparison";

    m->setComparison(realComparison("v2.docx"));
    m->sheets()->setComparison(sheetComparison("v2.csv"));
    m->printReport();
    EXPECT_EQ(m->busy(), "Preparing the change report…");
    // The printer gets the report when the job is finished, so each print needs its own
    // finishAll().
    queued->finishAll();
    m->sheets()->printReport();
    queued->finishAll();
    // The entries are read by index below, so the test has to stop here if one is missing.
    ASSERT_EQ(printer->printed.size(), 2);
    EXPECT_EQ(printer->printed[0].title, "Vellumet change report: v2.docx");
    EXPECT_EQ(printer->printed[0].report.string(), Exporter::reportText(*m->comparison()).string());
    EXPECT_EQ(printer->printed[1].title, "Vellumet change report: v2.csv");
    EXPECT_EQ(printer->printed[1].report.string(),
              SheetExporter::reportText(*m->sheets()->comparison()).string());
    EXPECT_EQ(m->busy(), std::nullopt);

    // Cancelled while the report is built: the panel never opens.
    m->printReport();
    m->cancelWork();
    queued->finishAll();
    // The cancelled job was still run to its end, yet the count stays at the two earlier reports.
    EXPECT_EQ(printer->printed.size(), 2);
}

/*
 * Drives the document model and the spreadsheet model through opening, comparing, swapping and
 * cancelling, with fake readers and comparers in place of the real ones. The fixture builds the
 * bundle of fakes, and each test hands it to a model together with a runner. The fakes log their
 * work to one shared list when a job runs, so a test can check the order of the work as well as
 * the state it leaves. The immediate runner serves tests about outcomes; the queued runner holds
 * jobs back so that a test can finish them by index and make reads, comparisons, option changes
 * and cancels overlap. Table tests build a new model for each case but share the fixture, so the
 * log is cleared before the step being checked wherever the log is compared.
 */
#include "ModelFakes.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::models;
using namespace vellumet::models::testing;

namespace {

// Fake services over files named in the test: a document's text is its file
// name, "bad" in a name fails the read, a name in `gone` is read as a file
// that is not there, and a comparison has as many changes as `changeCount`
// says. Every call is logged.
class DocumentOperationsTest : public ::testing::Test {
public:
    // One folder serves all cases of a test, so a file written by one case is still there for the
    // next. A name that has to be missing must not be created by an earlier case.
    QTemporaryDir dir;
    // Entries are added when a fake service runs, not when the model asks for the work. With the
    // queued runner the list therefore shows the order in which jobs finished.
    QStringList calls;
    int changeCount = 2;
    // Only the document reader looks at this list, by bare file name. It is read on each call, so
    // a test can make a file vanish after it was opened once.
    QStringList gone;
    // The changes every comparison finds, numbered in order; without them,
    // `changeCount` changes alike.
    std::optional<QList<Change>> scripted;
    // Held here as well as by the model, so the test can finish jobs from outside. `finish(i)`
    // runs the job at index i among those waiting, and `finishAll()` also runs the jobs that
    // finished ones add. Cases share this runner, so each must leave it empty or the next case's
    // indexes would be shifted.
    std::shared_ptr<QueuedRunner> queued = std::make_shared<QueuedRunner>();

    std::unique_ptr<AppModel> model(std::shared_ptr<Runner> runner) {
        return std::make_unique<AppModel>(false, seams(std::move(runner)));
    }
    // Returns a fresh bundle on each call, so a test can replace one service before it builds its
    // model. The lambdas hold `this` and read the fixture's fields when called: changing `gone` or
    // `scripted` later affects a model that already exists.
    Seams seams(std::shared_ptr<Runner> runner) {
        Seams s;
        s.runner = std::move(runner);
        // The availability's reads stay out of the job queue these tests order.
        s.probes = std::make_shared<ImmediateRunner>();
        s.dialogs = std::make_shared<FakeFileDialogs>();
        s.services.readDocument = [this](const QString& path, bool ocr, std::stop_token stop) {
            const QString name = QFileInfo(path).fileName();
            // The stop request is looked at before the name. A superseded read therefore logs
            // "read bad.pdf stopped" and ends as stopped, even for a file whose read would have
            // failed.
            if (stop.stop_requested()) {
                calls << QStringLiteral("read %1 stopped").arg(name);
                throw Stopped();
            }
            // The suffix shows which options the read was started with: "read c.pdf ocr" with text
            // recognition on, "read c.pdf" with it off. Expected logs depend on this to tell an
            // old read from a repeated one.
            calls << QStringLiteral("read %1%2").arg(name, ocr ? " ocr" : "");
            if (name.contains("bad"))
                throw ReadError(QStringLiteral("“%1” is damaged.").arg(name));
            if (gone.contains(name))
                throw ReadError(
                    QStringLiteral("Couldn’t open “%1”: there is no such file.").arg(name));
            // The name doubles as the text, so a comparison's two names are enough to tell which
            // files went into it.
            return ExtractedDocument::plainText(name, name);
        };
        // A comparison gets no stop token. One that was superseded or cancelled still runs and is
        // logged when its job finishes, so tests check separately that its result was not stored.
        s.services.compare = [this](const ExtractedDocument& o, const ExtractedDocument& r,
                                    const CompareOptions& options) {
            calls << QStringLiteral("compare %1 %2").arg(o.name, r.name);
            QList<Change> changes = scripted.value_or(QList<Change>(changeCount));
            // Numbers follow the position in the list, overwriting whatever the script holds. An
            // expected selection of "2" thus means the third change of the script.
            for (int i = 0; i < changes.size(); ++i)
                changes[i].id = i;
            return Comparison(o, r, options, {}, changes, QDateTime::currentDateTime());
        };
        s.services.redline = [](const Comparison&) { return QList<RedlineParagraph>{}; };
        // Both sides have the same text; the changes come from the fake comparer and not from any
        // difference between the samples. The names end in .docx, so the samples count as files
        // without pages to recognise.
        s.services.sampleDocument = [](Side side) {
            return ExtractedDocument::plainText("sample", title(side) + ".docx");
        };
        // The suffix is matched as written, in lower case only, and .numbers is not in the list.
        // Tests that open Numbers files put the standard check here instead.
        s.services.isSpreadsheet = [](const QUrl& url) {
            return QStringList{"csv", "tsv", "xlsx"}.contains(QFileInfo(url.fileName()).suffix());
        };
        // Unlike the document reader, this one has no stop token, so a superseded workbook read is
        // logged just like a wanted one.
        s.services.readWorkbook = [this](const QString& path, const std::optional<QString>&) {
            calls << "read sheet " + QFileInfo(path).fileName();
            if (path.contains("bad"))
                throw ReadError(QStringLiteral("“%1” is damaged.").arg(QFileInfo(path).fileName()));
            return Workbook{.name = QFileInfo(path).fileName(), .format = SheetFormat::csv};
        };
        // Reports one sheet without changes, which is enough for tests that ask only which
        // workbooks were compared. The test of sheet and change selection replaces it.
        s.services.compareSheets = [this](const Workbook& o, const Workbook& r,
                                          const SheetCompareOptions& options) {
            calls << QStringLiteral("compare sheets %1 %2").arg(o.name, r.name);
            return SheetComparison(o, r, options, {{.name = "Data"}}, {},
                                   QDateTime::currentDateTime());
        };
        // The sample workbook and the Numbers export are not set here; the tests that need them
        // supply their own.
        return s;
    }
    // A file in the temporary folder, modified at `minute` past an hour.
    QUrl file(const QString& name, std::optional<int> minute = std::nullopt) {
        // Without a minute this only builds the address and puts nothing on disk. A drop notices
        // that and reports the file as missing, while a direct `load` still succeeds, because the
        // fake reader goes by the name and does not look at the disk.
        const QString path = dir.filePath(name);
        QFile f(path);
        // Opening for writing creates the file, and Qt can set a file's time only while it is
        // open. The minute has to be from 0 to 59 to make a valid time.
        if (minute) {
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(9, *minute)),
                          QFileDevice::FileModificationTime);
        }
        return QUrl::fromLocalFile(path);
    }
};

// A change of the fake comparer: its kind and the paragraphs it joins.
Change change(Change::Kind kind, std::optional<int> oldBlock, std::optional<int> newBlock) {
    // A missing number gives a missing side: an insertion has no old block and a deletion no new
    // one. All blocks have the same text, so two changes can differ only by kind and block
    // numbers.
    const auto block = [](std::optional<int> id) {
        return id ? std::optional(Block{.id = *id, .text = QStringLiteral("¶")}) : std::nullopt;
    };
    return Change{.kind = kind, .old = block(oldBlock), .new_ = block(newBlock)};
}

// An empty side becomes "-", so the strings the tests compare keep the same number of fields
// whatever is open.
QString name(const DocumentRef& d) {
    return d ? d->name : QStringLiteral("-");
}
QString name(const WorkbookRef& w) {
    return w ? w->name : QStringLiteral("-");
}

// Puts the mode and both windows in one line: mode, then original, revised and "compared" for the
// documents, then the same three for the spreadsheets. With only a.txt open it gives "documents |
// a.txt - - | - - -". "compared" says that a comparison exists, not which files it is of.
QString state(const AppModel& m) {
    return QStringLiteral("%1 | %2 %3 %4 | %5 %6 %7")
        .arg(rawValue(m.compareMode()), name(m.original()), name(m.revised()),
             m.comparison() ? "compared" : "-", name(m.sheets()->original()),
             name(m.sheets()->revised()), m.sheets()->comparison() ? "compared" : "-");
}

} // namespace

// Each expected string is `state()` followed by the error or "-". The mode comes from the first
// readable file of the drop, while the sides of a pair come from the modification times, so the
// two can point to different files.
TEST_F(DocumentOperationsTest, DropsGoToTheModeOfTheFirstFileAndTheOlderReadableFileIsTheOriginal) {
    struct Case {
        const char* name;
        std::function<QList<QUrl>(DocumentOperationsTest&)> urls;
        bool originalFirst; // a document original is there before the drop
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"one document, nothing there", [](auto& t) { return QList<QUrl>{t.file("a.txt", 1)}; },
         false, "documents | a.txt - - | - - - | -"},
        {"one document, an original there", [](auto& t) { return QList<QUrl>{t.file("b.txt", 1)}; },
         true, "documents | first.txt b.txt compared | - - - | -"},
        {"two documents, the newer first",
         [](auto& t) {
             // The files are dated 9:09 and 9:02. The second one dropped is older, so it becomes
             // the original and the pair ends up in the reverse of the dropped order.
             return QList<QUrl>{t.file("new.txt", 9), t.file("old.txt", 2)};
         },
         false, "documents | old.txt new.txt compared | - - - | -"},
        {"equal dates keep the dropped order",
         [](auto& t) {
             // Neither file is older, so x.txt stays first. Swapping on "not newer" instead of
             // "older" would turn this pair round.
             return QList<QUrl>{t.file("x.txt", 5), t.file("y.txt", 5)};
         },
         false, "documents | x.txt y.txt compared | - - - | -"},
        {"two spreadsheets",
         [](auto& t) {
             return QList<QUrl>{t.file("a.csv", 1), t.file("b.csv", 2)};
         },
         false, "spreadsheets | - - - | a.csv b.csv compared | -"},
        {"a document, then a newer spreadsheet: no pair",
         [](auto& t) {
             // Each file takes the original side of its own window. The newer b.csv is not put on
             // the revised side, because it has no partner there.
             return QList<QUrl>{t.file("a.txt", 1), t.file("b.csv", 2)};
         },
         false,
         "documents | a.txt - - | b.csv - - | A text file and a CSV file can’t be compared."},
        {"only the first two local files count",
         [](auto& t) {
             // The web address does not use up one of the two places, so c.txt and d.txt form the
             // pair. The newest file, e.txt, is left out because it comes third, whatever its
             // date.
             return QList<QUrl>{QUrl("https://example.com/a.txt"), t.file("c.txt", 1),
                                t.file("d.txt", 2), t.file("e.txt", 3)};
         },
         false, "documents | c.txt d.txt compared | - - - | -"},
        // A file that cannot be read (missing, a folder) would count as the
        // oldest and push the readable one to the revised side; it is
        // reported instead, and the readable one opens as one dropped alone.
        {"the second is missing",
         [](auto& t) {
             // No minute is given, so missing.txt does not exist on disk. The error comes from the
             // model's own look at the dropped files, before the fake reader is asked.
             return QList<QUrl>{t.file("a.txt", 5), t.file("missing.txt")};
         },
         false,
         "documents | a.txt - - | - - - | Couldn’t open “missing.txt”: there is no such file."},
        {"the first is missing and would decide the mode",
         [](auto& t) {
             // missing.csv comes first and would select the spreadsheets. It is dropped from the
             // pair before the mode is chosen, so b.txt decides and the window shows documents.
             return QList<QUrl>{t.file("missing.csv"), t.file("b.txt", 5)};
         },
         false,
         "documents | b.txt - - | - - - | Couldn’t open “missing.csv”: there is no such file."},
        {"a folder",
         [](auto& t) {
             // The folder is made with `mkdir`, and `file` is then called without a minute; with
             // one it would try to open the folder for writing and fail its own check.
             QDir(t.dir.path()).mkdir("Drafts");
             return QList<QUrl>{t.file("Drafts"), t.file("b.txt", 5)};
         },
         false,
         "documents | b.txt - - | - - - | Couldn’t open “Drafts”: it is a folder, not a file."},
        // A pair replaces both sides: what the window held is no side of it.
        {"an original there: the readable one opens alone",
         [](auto& t) {
             // Two files were dropped, so b.txt takes the original side and first.txt goes. A
             // single file dropped on the same window would have become the revised side beside
             // first.txt.
             return QList<QUrl>{t.file("missing.txt"), t.file("b.txt", 5)};
         },
         true,
         "documents | b.txt - - | - - - | "
         "Couldn’t open “missing.txt”: there is no such file."},
        // A file that exists but cannot be read is no side either.
        {"the first is damaged: the readable one opens alone",
         [](auto& t) {
             // bad.docx exists and is the older, so it is meant to be the original and fails only
             // when read. b.txt then moves up to the original side instead of staying revised with
             // nothing beside it.
             return QList<QUrl>{t.file("bad.docx", 1), t.file("b.txt", 5)};
         },
         true, "documents | b.txt - - | - - - | “bad.docx” is damaged."},
        {"the first workbook is damaged",
         [](auto& t) {
             return QList<QUrl>{t.file("bad.csv", 1), t.file("b.csv", 5)};
         },
         false, "spreadsheets | - - - | b.csv - - | “bad.csv” is damaged."},
        {"an original there: the pair's damaged file leaves its side empty",
         [](auto& t) {
             // Here the damaged file is the newer one, so a.txt is already the original. The
             // revised side stays empty, and first.txt does not come back to fill it.
             return QList<QUrl>{t.file("a.txt", 1), t.file("bad.txt", 5)};
         },
         true, "documents | a.txt - - | - - - | “bad.txt” is damaged."},
        {"both missing",
         [](auto& t) {
             // With nothing readable, the mode stays as it was and both failures are reported, one
             // to a line in the dropped order.
             return QList<QUrl>{t.file("gone.txt"), t.file("gone.csv")};
         },
         false,
         "documents | - - - | - - - | Couldn’t open “gone.txt”: there is no such file.\n"
         "Couldn’t open “gone.csv”: there is no such file."},
    };
    for (const Case& c : cases) {
        // The immediate runner completes reads and comparisons inside the call that asks for them,
        // so the state can be checked right after the drop.
        auto m = model(std::make_shared<ImmediateRunner>());
        if (c.originalFirst)
            m->load(file("first.txt", 0), Side::original, Then::stop);
        m->handleDrop(c.urls(*this));
        EXPECT_EQ(state(*m) + " | " + m->error().value_or("-"), QString::fromUtf8(c.expected))
            << c.name;
        EXPECT_EQ(m->busy(), std::nullopt) << c.name;
    }
}

TEST_F(DocumentOperationsTest, BusyTextsFollowTheWorkAndAFailedReadKeepsTheSide) {
    auto m = model(queued);
    QStringList texts;
    // Records each change of the text, so the joined list also shows that there is no "none"
    // between reading a file and comparing it.
    QObject::connect(m.get(), &AppModel::busyChanged, [&] { texts << m->busy().value_or("none"); });
    m->load(file("a.docx"), Side::original, Then::compare);
    // There is no revised side yet, so `Then::compare` has nothing to compare and the text goes
    // from reading straight to none.
    queued->finishAll();
    m->load(file("b.docx"), Side::revised, Then::compare);
    // The first call finishes the read of b.docx, which queues the comparison; the second finishes
    // that comparison. Both are at index 0 because only one job waits at a time.
    queued->finish(0);
    queued->finish(0);
    m->load(file("bad.docx"), Side::revised, Then::compare);
    queued->finishAll();
    EXPECT_EQ(texts.join(" → ").toStdString(),
              "Reading a.docx… → none → Reading b.docx… → Comparing… → none → "
              "Reading bad.docx… → none");
    // The failed read reports its error but leaves the document, the address and the comparison of
    // the revised side as b.docx left them.
    EXPECT_EQ(m->error(), "“bad.docx” is damaged.");
    EXPECT_EQ(name(m->revised()).toStdString(), "b.docx");
    EXPECT_EQ(m->urls().value(Side::revised).fileName(), "b.docx");
    EXPECT_TRUE(m->comparison());
}

// A selected change is found again by its kind and the paragraphs it joins, not by its number,
// since the numbers are given anew by each comparison. If it is gone or hidden, the first change
// passing the filter is selected, or none if nothing passes.
TEST_F(DocumentOperationsTest, ANewComparisonKeepsTheSameChangeSelectedElseTheFirstListed) {
    // Before: inserted ¶1, modified ¶2, deleted ¶5, modified ¶7 → ¶8.
    const QList<Change> before = {
        change(Change::Kind::inserted, {}, 1), change(Change::Kind::modified, 2, 2),
        change(Change::Kind::deleted, 5, {}), change(Change::Kind::modified, 7, 8)};
    struct Case {
        const char* name;
        ChangeFilter filter;
        // A position in `before`, so 1 is the modified ¶2 and 2 the deleted ¶5.
        std::optional<int> selected;
        QList<Change> after;
        const char* expected;
        // The sides are exchanged before the new comparison.
        bool swapped = false;
    };
    // In the first case the selected change, modified ¶2, moves from number 1 to number 2 and the
    // selection follows it. After a swap the search is for the mirror image: the deleted ¶5 must
    // be found as an inserted ¶5, and ¶7 → ¶8 as ¶8 → ¶7. A deleted ¶5 that is still a deletion
    // after the swap is therefore another change, and the selection falls back to 0.
    const std::vector<Case> cases = {
        {"the same change under another number",
         ChangeFilter::all,
         1,
         {change(Change::Kind::inserted, {}, 0), change(Change::Kind::inserted, {}, 1),
          change(Change::Kind::modified, 2, 2)},
         "2"},
        {"its number now names another change",
         ChangeFilter::all,
         1,
         {change(Change::Kind::inserted, {}, 1), change(Change::Kind::modified, 3, 3)},
         "0"},
        {"the same paragraphs, another kind",
         ChangeFilter::all,
         2,
         {change(Change::Kind::inserted, {}, 1), change(Change::Kind::moved, 5, 9)},
         "0"},
        {"kept under the filter",
         ChangeFilter::deleted,
         2,
         {change(Change::Kind::modified, 2, 2), change(Change::Kind::deleted, 5, {})},
         "1"},
        {"gone: the first listed, not the first hidden",
         ChangeFilter::deleted,
         2,
         {change(Change::Kind::inserted, {}, 1), change(Change::Kind::deleted, 6, {})},
         "1"},
        {"gone and nothing listed",
         ChangeFilter::deleted,
         2,
         {change(Change::Kind::inserted, {}, 1)},
         "-"},
        {"nothing selected",
         ChangeFilter::all,
         std::nullopt,
         {change(Change::Kind::deleted, 5, {}), change(Change::Kind::inserted, {}, 1)},
         "0"},
        {"no changes", ChangeFilter::all, 1, {}, "-"},
        {"swapped: a deletion is now an insertion",
         ChangeFilter::all,
         2,
         {change(Change::Kind::deleted, 1, {}), change(Change::Kind::modified, 2, 2),
          change(Change::Kind::inserted, {}, 5)},
         "2",
         true},
        {"swapped: a change keeps its kind, its sides exchange",
         ChangeFilter::all,
         3,
         {change(Change::Kind::modified, 7, 8), change(Change::Kind::modified, 8, 7)},
         "1",
         true},
        {"swapped: the same paragraphs unmirrored are another change",
         ChangeFilter::all,
         2,
         {change(Change::Kind::modified, 2, 2), change(Change::Kind::deleted, 5, {})},
         "0",
         true},
    };
    for (const Case& c : cases) {
        auto m = model(std::make_shared<ImmediateRunner>());
        // Set before the samples are loaded, because the immediate runner makes the first
        // comparison inside that call.
        scripted = before;
        m->loadSampleDocuments();
        m->setFilter(c.filter);
        // Written after the first comparison and the filter, so it replaces any selection they
        // made and the case starts from exactly the change it names.
        m->setSelected(c.selected);
        // Only the next comparison sees this list. Swapping makes that comparison by itself, so
        // the case either swaps or compares, not both.
        scripted = c.after;
        if (c.swapped)
            m->swap();
        else
            m->compare();
        EXPECT_EQ(m->selected() ? std::to_string(*m->selected()) : "-", c.expected) << c.name;
    }
}

TEST_F(DocumentOperationsTest, ChangedOptionsReadAgainOnlyForTextRecognition) {
    struct Case {
        const char* name;
        QStringList files; // none: the samples
        std::function<void(CompareOptions&)> change;
        const char* expected;
    };
    // With recognition turned off, only the sides that are PDFs are read again; the other side is
    // compared as it is already held. Ignoring case changes the comparison but not the reading, so
    // it causes no read at all.
    const std::vector<Case> cases = {
        {"ignore case",
         {"a.pdf", "b.pdf"},
         [](CompareOptions& o) { o.ignoreCase = true; },
         "compare a.pdf b.pdf"},
        {"text recognition",
         {"a.pdf", "b.pdf"},
         [](CompareOptions& o) { o.useOCR = false; },
         "read a.pdf, read b.pdf, compare a.pdf b.pdf"},
        // Only a PDF has pages to recognise.
        {"text recognition over Word and text files",
         {"a.docx", "b.txt"},
         [](CompareOptions& o) { o.useOCR = false; },
         "compare a.docx b.txt"},
        {"text recognition over a PDF and a text file",
         {"a.md", "b.pdf"},
         [](CompareOptions& o) { o.useOCR = false; },
         "read b.pdf, compare a.md b.pdf"},
        {"text recognition over samples",
         {},
         [](CompareOptions& o) { o.useOCR = false; },
         "compare Original.docx Revised.docx"},
    };
    for (const Case& c : cases) {
        auto m = model(std::make_shared<ImmediateRunner>());
        if (c.files.isEmpty())
            m->loadSampleDocuments();
        else
            m->handleDrop({file(c.files[0], 1), file(c.files[1], 2)});
        // Drops the reads and the comparison made while opening, so the log holds only what the
        // changed option caused.
        calls.clear();
        CompareOptions changed = m->options();
        c.change(changed);
        m->setOptions(changed);
        EXPECT_EQ(calls.join(", ").toStdString(), c.expected) << c.name;
        // Writing equal options must start nothing, so the log has to be the same as after the
        // first write.
        m->setOptions(changed);
        EXPECT_EQ(calls.join(", ").toStdString(), c.expected) << c.name << ": equal write";
    }
}

// Journey seed 12444: text recognition turned off started reading both files
// again; a file chosen for the original meanwhile superseded that read and
// failed, and the comparison shown stayed the one made with recognition on.
TEST_F(DocumentOperationsTest, AFileChosenDuringARereadStillEndsInTheOptionsShown) {
    struct Case {
        const char* name;
        const char* chosen;
        const char* expected;
    };
    // The change of options queues a read of a.pdf, which the chosen file stops. If bad.docx
    // fails, a.pdf is still the original and both PDFs must be read again. If c.pdf is read, it
    // was already read without recognition, so only b.pdf is left to read.
    const std::vector<Case> cases = {
        {"chosen file fails", "bad.docx",
         "read a.pdf stopped, read bad.docx, read a.pdf, read b.pdf, compare a.pdf b.pdf"},
        {"chosen file read", "c.pdf",
         "read a.pdf stopped, read c.pdf, read b.pdf, compare c.pdf b.pdf"},
    };
    for (const Case& c : cases) {
        auto m = model(queued);
        m->handleDrop({file("a.pdf", 1), file("b.pdf", 2)});
        queued->finishAll();
        calls.clear();
        m->setOptions(CompareOptions{.useOCR = false});
        m->load(file(c.chosen), Side::original, Then::compare);
        queued->finishAll();
        EXPECT_EQ(calls.join(", ").toStdString(), c.expected) << c.name;
        ASSERT_TRUE(m->comparison()) << c.name;
        // The comparison has to be made with the options now shown, even though the read they
        // started was superseded.
        EXPECT_EQ(m->comparison()->options(), m->options()) << c.name;
        EXPECT_EQ(m->busy(), std::nullopt) << c.name;
    }
}

// With a pair shown, files just opened were dropped when an option changed
// while they were being read: the change read the shown pair again, which
// superseded the new read, whose continuation then never ran.
TEST_F(DocumentOperationsTest, TheFilesOpenedLastAreTheOnesCompared) {
    struct Case {
        const char* name;
        // Opens files on a model showing a.pdf and b.pdf, changes an option
        // somewhere in between; returns the order in which the queued jobs
        // finish (indexes among those still waiting), then all the rest.
        std::function<void(DocumentOperationsTest&, AppModel&)> act;
        const char* expected;
    };
    // Starts from the model's current options, so recognition is the only thing that changes.
    const auto noOCR = [](AppModel& m) {
        CompareOptions o = m.options();
        o.useOCR = false;
        m.setOptions(o);
    };
    const std::vector<Case> cases = {
        {"one file chosen, recognition turned off while it is read",
         [&](auto& t, AppModel& m) {
             // c.pdf was being read with recognition on, so that read is stopped and started again
             // without it. b.pdf follows because it too was read with recognition; a.pdf does not,
             // since c.pdf replaces it.
             m.load(t.file("c.pdf"), Side::original, Then::compare);
             noOCR(m);
         },
         "read c.pdf stopped, read c.pdf, read b.pdf, compare c.pdf b.pdf | c.pdf b.pdf"},
        {"two files dropped, recognition turned off while the first is read",
         [&](auto& t, AppModel& m) {
             // d.pdf has not been started when the option changes, so it is read once, already
             // without recognition. Only c.pdf shows a stopped read.
             m.handleDrop({t.file("c.pdf", 3), t.file("d.pdf", 4)});
             noOCR(m);
         },
         "read c.pdf stopped, read c.pdf, read d.pdf, compare c.pdf d.pdf | c.pdf d.pdf"},
        {"two files dropped, recognition turned off while the second is read",
         [&](auto& t, AppModel& m) {
             m.handleDrop({t.file("c.pdf", 3), t.file("d.pdf", 4)});
             // Finishes c.pdf with recognition on, which starts d.pdf. The option change then
             // stops d.pdf and reads it again first, and c.pdf after it, because its finished
             // reading no longer fits the options.
             t.queued->finish(0);
             noOCR(m);
         },
         "read c.pdf ocr, read d.pdf stopped, read d.pdf, read c.pdf, compare c.pdf d.pdf | "
         "c.pdf d.pdf"},
        {"one file chosen, case ignored while it is read",
         [&](auto& t, AppModel& m) {
             // Ignoring case does not affect how a file is read, so the read goes on. The one
             // comparison that follows uses the new option, and the old pair is not compared in
             // between.
             m.load(t.file("c.pdf"), Side::revised, Then::compare);
             m.setOptions(CompareOptions{.ignoreCase = true});
         },
         "read c.pdf ocr, compare a.pdf c.pdf | a.pdf c.pdf"},
        {"two files dropped, a revised file chosen while the first is read",
         [&](auto& t, AppModel& m) {
             // The chosen x.pdf takes the place of d.pdf, which was still waiting for its turn, so
             // d.pdf does not appear in the log. The read of c.pdf is for the other side and goes
             // on.
             m.handleDrop({t.file("c.pdf", 3), t.file("d.pdf", 4)});
             m.load(t.file("x.pdf"), Side::revised, Then::compare);
         },
         "read c.pdf ocr, read x.pdf ocr, compare c.pdf x.pdf | c.pdf x.pdf"},
        {"a file that fails, recognition turned off while it is read",
         [&](auto& t, AppModel& m) {
             // bad.pdf is tried again under the new options and fails. The pair shown before then
             // still needs its reading without recognition, so a.pdf and b.pdf are read and
             // compared while the error stays visible.
             m.load(t.file("bad.pdf"), Side::revised, Then::compare);
             noOCR(m);
         },
         "read bad.pdf stopped, read bad.pdf, read a.pdf, read b.pdf, compare a.pdf b.pdf | "
         "a.pdf b.pdf | “bad.pdf” is damaged."},
        // A read lands on the side it was asked for: a swap under it would
        // leave one file on both sides and the other on none.
        {"two files dropped, a swap asked while the first is read",
         [&](auto& t, AppModel& m) {
             m.handleDrop({t.file("c.pdf", 3), t.file("d.pdf", 4)});
             // The offer is withdrawn while a read is pending, and a swap asked for all the same
             // does nothing: the files end up as c.pdf and d.pdf in that order.
             EXPECT_FALSE(m.canSwap());
             m.swap();
         },
         "read c.pdf ocr, read d.pdf ocr, compare c.pdf d.pdf | c.pdf d.pdf"},
        {"a swap asked while recognition reads a side again",
         [&](auto& t, AppModel& m) {
             noOCR(m);
             m.swap();
             // Finishes the read of a.pdf, so the second swap comes while b.pdf is being read.
             // Both swaps must be ignored, not only the one during the first read.
             t.queued->finish(0);
             m.swap();
         },
         "read a.pdf, read b.pdf, compare a.pdf b.pdf | a.pdf b.pdf"},
    };
    for (const Case& c : cases) {
        auto m = model(queued);
        m->handleDrop({file("a.pdf", 1), file("b.pdf", 2)});
        // Settles the starting pair, so the indexes used in a case count only the jobs that case
        // starts.
        queued->finishAll();
        calls.clear();
        c.act(*this, *m);
        queued->finishAll();
        QString got = calls.join(", ") + " | " + name(m->original()) + " " + name(m->revised());
        if (m->error())
            got += " | " + *m->error();
        EXPECT_EQ(got.toStdString(), c.expected) << c.name;
        ASSERT_TRUE(m->comparison()) << c.name;
        // The comparison must belong to the files now shown; a comparison left over from a.pdf and
        // b.pdf would still satisfy the check before this one.
        EXPECT_EQ(m->comparison()->new_().name, name(m->revised())) << c.name;
        EXPECT_EQ(m->comparison()->options(), m->options()) << c.name;
        EXPECT_EQ(m->busy(), std::nullopt) << c.name;
    }
}

TEST_F(DocumentOperationsTest, AWorkbookOpenedWhileAnOptionChangesIsTheOneCompared) {
    AppModel m(false, seams(queued));
    m.handleDrop({file("a.csv", 1), file("b.csv", 2)});
    queued->finishAll();
    calls.clear();
    m.sheets()->load(file("c.csv"), Side::original, Then::compare);
    // Queues a comparison of a.csv and b.csv behind the read of c.csv, so two comparisons will
    // wait together once the read has finished.
    m.sheets()->updateOptions([](SheetCompareOptions& o) { o.compareFormulas = false; });
    // The read, then the new pair's comparison; the option's comparison of
    // the old pair ends last.
    queued->finish(0);
    // After the read the queue holds the old pair's comparison at 0 and the new pair's at 1.
    // Finishing 1 first makes the outdated result arrive last, when it could overwrite the right
    // one.
    queued->finish(1);
    queued->finishAll();
    EXPECT_EQ(calls.join(", ").toStdString(),
              "read sheet c.csv, compare sheets c.csv b.csv, compare sheets a.csv b.csv");
    ASSERT_TRUE(m.sheets()->comparison());
    EXPECT_EQ(m.sheets()->comparison()->old().name.toStdString(), "c.csv");
    // The new pair was compared after the change, so the stored result must carry the new option
    // even though the comparison the change itself started was dropped.
    EXPECT_FALSE(m.sheets()->comparison()->options().compareFormulas);
    EXPECT_EQ(m.busy(), std::nullopt);

    // No swap while a workbook is read: the read lands on its own side.
    m.sheets()->load(file("d.csv"), Side::revised, Then::compare);
    EXPECT_FALSE(m.canSwap());
    // Must have no effect: d.csv is meant for the revised side, and c.csv has to remain the
    // original when the read ends.
    m.sheets()->swap();
    queued->finishAll();
    EXPECT_EQ(m.sheets()->comparison()->old().name + " " + m.sheets()->comparison()->new_().name,
              "c.csv d.csv");
    EXPECT_TRUE(m.canSwap());
}

// Turning recognition off reads the documents again; a pair of workbooks
// opened meanwhile still reads its second file, which nobody replaced.
TEST_F(DocumentOperationsTest, AWorkbookPairIsReadWholeWhileTheDocumentsAreReadAgain) {
    AppModel m(false, seams(queued));
    m.handleDrop({file("a.pdf", 1), file("b.pdf", 2)});
    queued->finishAll();
    calls.clear();
    // From here the two windows have work in the same queue. Each must supersede only its own: the
    // documents' new reads may not cancel the second half of the spreadsheet pair.
    m.handleDrop({file("c.csv", 3), file("d.csv", 4)});
    CompareOptions noOCR = m.options();
    noOCR.useOCR = false;
    m.setOptions(noOCR);
    // The original document read again, then the revised one asked for while
    // c.csv is still being read.
    queued->finish(1);
    queued->finishAll();
    EXPECT_EQ(calls.join(", ").toStdString(),
              "read a.pdf, read sheet c.csv, read b.pdf, read sheet d.csv, compare a.pdf b.pdf, "
              "compare sheets c.csv d.csv");
    ASSERT_TRUE(m.sheets()->comparison());
    EXPECT_EQ(m.sheets()->urls().value(Side::revised).fileName().toStdString(), "d.csv");
}

// A Word document and a workbook opened together were compared as a pair
// across the windows: the workbook took the revised side of the spreadsheet
// window, beside the original of the pair shown there before. Each now
// opens alone in its own window, which forgets its earlier pair.
TEST_F(DocumentOperationsTest, ADocumentAndAWorkbookAreNeverAPair) {
    struct Case {
        const char* name;
        // Acts on a model showing a.txt → b.txt and x.csv → y.csv.
        std::function<void(DocumentOperationsTest&, AppModel&)> act;
        const char* expected;
    };
    // A mixed pair empties both windows and puts one file in each, with the mode following the
    // file dropped first. When only one file can be opened, the other window is left alone, so
    // "a.txt b.txt compared" stays.
    const std::vector<Case> cases = {
        {"opened together",
         [](auto& t, AppModel& m) {
             m.handleDrop({t.file("c.docx", 3), t.file("d.xlsx", 4)});
         },
         "documents | c.docx - - | d.xlsx - - | A Word document and a workbook can’t be "
         "compared."},
        {"the workbook first, and newer",
         [](auto& t, AppModel& m) {
             // The CSV file comes first and selects the spreadsheets, though the PDF is older. The
             // message names the files in the dropped order too.
             m.handleDrop({t.file("d.csv", 4), t.file("c.pdf", 3)});
         },
         "spreadsheets | c.pdf - - | d.csv - - | A CSV file and a PDF can’t be compared."},
        {"one of them missing: the other opens alone",
         [](auto& t, AppModel& m) {
             m.handleDrop({t.file("gone.docx"), t.file("d.csv", 4)});
         },
         "spreadsheets | a.txt b.txt compared | d.csv - - | "
         "Couldn’t open “gone.docx”: there is no such file."},
        {"a workbook chosen for the revised document",
         [](auto& t, AppModel& m) { m.load(t.file("d.csv", 4), Side::revised, Then::compare); },
         "spreadsheets | a.txt b.txt compared | d.csv - - | A text file and a CSV file can’t be "
         "compared."},
        {"a workbook chosen with no document beside it",
         [](auto& t, AppModel& m) {
             // With no document open there is nothing the workbook could be mismatched with, so it
             // opens without an error. It was asked for as the revised side but opens as the
             // original of its own window.
             m.clear();
             m.load(t.file("d.tsv", 4), Side::revised, Then::compare);
         },
         "spreadsheets | - - - | d.tsv - - | -"},
        {"while the workbook pair is still read",
         [](auto& t, AppModel& m) {
             // The second drop comes before p.csv has been read. Neither p.csv nor q.csv may
             // appear afterwards, so the mixed drop has to end the pair's pending reads as well.
             m.handleDrop({t.file("p.csv", 5), t.file("q.csv", 6)});
             m.handleDrop({t.file("c.txt", 3), t.file("d.csv", 4)});
         },
         "documents | c.txt - - | d.csv - - | A text file and a CSV file can’t be compared."},
    };
    for (const Case& c : cases) {
        auto m = model(queued);
        // The workbooks are dropped first, so the documents are in front when the case begins and
        // a change to the spreadsheets can be seen in the mode.
        m->handleDrop({file("x.csv", 1), file("y.csv", 2)});
        m->handleDrop({file("a.txt", 1), file("b.txt", 2)});
        queued->finishAll();
        c.act(*this, *m);
        queued->finishAll();
        EXPECT_EQ((state(*m) + " | " + m->error().value_or("-")).toStdString(), c.expected)
            << c.name;
        EXPECT_EQ(m->busy(), std::nullopt) << c.name;
    }
}

// A PDF gone while shown, then text recognition turned: its read again
// failed, the failure compared again, which read it again, for ever; the
// comparison had already gone with the other side's new reading.
TEST_F(DocumentOperationsTest, AFileThatCannotBeReadAgainLeavesTheComparisonAsItWas) {
    struct Case {
        const char* name;
        QStringList files; // original, revised
        QString gone;
        const char* expected; // calls | error | note
    };
    // Both new readings are needed before either is used. When b.pdf fails after a.pdf was read,
    // the new a.pdf is not stored either, since the comparison shown would no longer match it.
    // When a.pdf fails first, b.pdf is not read at all. A text file is not read again, so its
    // absence goes unnoticed and the comparison is made.
    const std::vector<Case> cases = {
        {"the revised PDF gone",
         {"a.pdf", "b.pdf"},
         "b.pdf",
         "read a.pdf, read b.pdf | Couldn’t open “b.pdf”: there is no such file. | Couldn’t read "
         "“b.pdf” again with OCR turned off: the comparison shows both files as they were read "
         "before."},
        {"the original PDF gone",
         {"a.pdf", "b.pdf"},
         "a.pdf",
         "read a.pdf | Couldn’t open “a.pdf”: there is no such file. | Couldn’t read “a.pdf” "
         "again with OCR turned off: the comparison shows both files as they were read before."},
        {"a text file gone: nothing to read again",
         {"a.pdf", "b.txt"},
         "b.txt",
         "read a.pdf, compare a.pdf b.txt | - | -"},
    };
    for (const Case& c : cases) {
        // A name left from the case before would make this case's first reads fail.
        gone.clear();
        auto m = model(queued);
        m->handleDrop({file(c.files[0], 1), file(c.files[1], 2)});
        queued->finishAll();
        const ComparisonRef before = m->comparison();
        gone = QStringList{c.gone};
        calls.clear();
        int errors = 0;
        // Counts only the signals that bring an error, not those that clear it, so a failure
        // reported again and again would show up as more than one.
        QObject::connect(m.get(), &AppModel::errorChanged, [&] { errors += bool(m->error()); });
        CompareOptions noOCR = m->options();
        noOCR.useOCR = false;
        m->setOptions(noOCR);
        // Finishes at most ten jobs instead of all of them: if a failed read kept starting
        // another, `finishAll()` would not return. The longest case here needs two.
        for (int job = 0; job < 10 && queued->pending() > 0; ++job)
            queued->finish(0);
        ASSERT_EQ(queued->pending(), 0u) << c.name << ": still reading";
        EXPECT_EQ((calls.join(", ") + " | " + m->error().value_or("-") + " | " +
                   m->keptNote().value_or("-"))
                      .toStdString(),
                  c.expected)
            << c.name;
        EXPECT_LE(errors, 1) << c.name;
        EXPECT_EQ(m->busy(), std::nullopt) << c.name;
        ASSERT_TRUE(m->comparison()) << c.name;
        EXPECT_EQ(m->comparison()->old().name, name(m->original())) << c.name;
        EXPECT_EQ(m->comparison()->new_().name, name(m->revised())) << c.name;
        // The note claims that the earlier comparison is still shown, so it has to be the one held
        // before the option changed, not a new one of the same files.
        if (m->keptNote()) {
            EXPECT_EQ(m->comparison(), before) << c.name;
        }
    }
}

TEST_F(DocumentOperationsTest, DocumentsKeptAsReadAreReadAgainOnlyForAnotherReading) {
    auto m = model(queued);
    m->handleDrop({file("a.pdf", 1), file("b.pdf", 2)});
    queued->finishAll();
    // Applies one change to the current options and returns the log, the error and whether the
    // note is shown. The steps below build on each other, since the model keeps its documents and
    // options between calls.
    const auto options = [&](std::function<void(CompareOptions&)> change) {
        CompareOptions o = m->options();
        change(o);
        calls.clear();
        // Clears the error of the step before, so each result shows only what its own change
        // caused.
        m->setError(std::nullopt);
        m->setOptions(o);
        queued->finishAll();
        return calls.join(", ") + " | " + m->error().value_or("-") + " | " +
               (m->keptNote() ? "kept" : "-");
    };
    gone = QStringList{"b.pdf"};
    // a.pdf is read but not kept, because b.pdf fails. Both documents stay as they were read with
    // recognition on, and the note says so.
    EXPECT_EQ(options([](CompareOptions& o) { o.useOCR = false; }),
              "read a.pdf, read b.pdf | Couldn’t open “b.pdf”: there is no such file. | kept");
    // Another option compares the documents as they are held. b.pdf is not tried again, since the
    // reading wanted has not changed since it failed, and the note remains because the mismatch
    // does.
    EXPECT_EQ(options([](CompareOptions& o) { o.ignoreCase = true; }),
              "compare a.pdf b.pdf | - | kept");
    // The documents held were read with recognition on, so turning it back on needs no read and
    // succeeds although b.pdf is still gone. The note goes because the documents fit the options
    // again.
    EXPECT_EQ(options([](CompareOptions& o) { o.useOCR = true; }), "compare a.pdf b.pdf | - | -");
    gone.clear();
    // The same change that failed before is tried afresh now that the file is back. The earlier
    // failure must not be remembered as a reason to skip the reads.
    EXPECT_EQ(options([](CompareOptions& o) { o.useOCR = false; }),
              "read a.pdf, read b.pdf, compare a.pdf b.pdf | - | -");

    // The busy panel's Cancel ends a read again; nothing read is stored.
    const ComparisonRef before = m->comparison();
    calls.clear();
    CompareOptions o = m->options();
    o.useOCR = true;
    m->setOptions(o);
    // Stops the read of a.pdf before it has run. b.pdf would have been asked for only after it, so
    // the log holds a single stopped read.
    m->cancelWork();
    queued->finishAll();
    EXPECT_EQ(calls.join(", ").toStdString(), "read a.pdf stopped");
    EXPECT_EQ(m->comparison(), before);
    EXPECT_EQ(m->busy(), std::nullopt);
}

TEST_F(DocumentOperationsTest, NoSupersededResultIsEverStored) {
    struct Case {
        const char* name;
        // Starts work on a model holding a.txt and b.txt; returns the order in
        // which the queued jobs finish (indexes among those still waiting).
        std::function<std::vector<size_t>(DocumentOperationsTest&, AppModel&)> start;
        const char* expected;
        // The progress text before each job finishes and at the end: a
        // superseded job's text goes with it, though its work runs on.
        const char* busy;
    };
    const std::vector<Case> cases = {
        {"second comparison finishes first",
         [](auto&, AppModel& m) {
             // Both comparisons are waiting, and the later one finishes first. The older result
             // then arrives last and must not replace the one that ignores case. The text is
             // already "none" after the first finish, although the older job has not run yet.
             m.compare();
             m.setOptions(CompareOptions{.ignoreCase = true});
             return std::vector<size_t>{1, 0};
         },
         "a.txt b.txt ignoreCase", "Comparing…, none, none"},
        {"first read finishes last",
         [](auto& t, AppModel& m) {
             // The queue is c.txt, d.txt. Finishing 1 reads d.txt and adds the comparison at index
             // 1; finishing 1 again runs it; finishing 0 lets c.txt end last, when it must change
             // nothing.
             m.load(t.file("c.txt"), Side::original, Then::compare);
             m.load(t.file("d.txt"), Side::original, Then::compare);
             return std::vector<size_t>{1, 1, 0};
         },
         "d.txt b.txt", "Reading d.txt…, Comparing…, none, none"},
        {"a read finishes after the other side was replaced",
         [](auto& t, AppModel& m) {
             m.load(t.file("r2.txt"), Side::revised, Then::compare);
             m.load(t.file("o2.txt"), Side::original, Then::compare);
             // o2 stored, its comparison left to the read still running; r2
             // stored and compared.
             return std::vector<size_t>{1, 0, 0};
         },
         "o2.txt r2.txt", "Reading o2.txt…, Reading r2.txt…, Comparing…, none"},
    };
    for (const Case& c : cases) {
        auto m = model(queued);
        m->handleDrop({file("a.txt", 1), file("b.txt", 2)});
        queued->finishAll();
        QStringList busy;
        // The case starts all its work before the first pass, since the list of jobs is made only
        // once. The text is then noted before each job and once after the last, so there is one
        // text more than there are jobs.
        for (size_t job : c.start(*this, *m)) {
            busy << m->busy().value_or("none");
            queued->finish(job);
        }
        busy << m->busy().value_or("none");
        ASSERT_TRUE(m->comparison()) << c.name;
        const Comparison& stored = *m->comparison();
        QString got = stored.old().name + " " + stored.new_().name;
        if (stored.options().ignoreCase)
            got += " ignoreCase";
        EXPECT_EQ(got.toStdString(), c.expected) << c.name;
        // The stored comparison must also match the documents shown: a late result could change
        // one and leave the other.
        EXPECT_EQ(stored.old().name, name(m->original())) << c.name;
        EXPECT_EQ(stored.new_().name, name(m->revised())) << c.name;
        EXPECT_EQ(busy.join(", ").toStdString(), c.busy) << c.name;
    }
}

TEST_F(DocumentOperationsTest, CancelDropsEveryTicketAndClearsTheBusyTextAtOnce) {
    auto m = model(queued);
    m->handleDrop({file("a.txt", 1), file("b.txt", 2)});
    queued->finishAll();
    const ComparisonRef before = m->comparison();

    calls.clear();
    // One read in each window, so that a single cancel has to end the work of both.
    m->load(file("c.txt"), Side::original, Then::compare);
    m->sheets()->load(file("d.csv"), Side::original, Then::compare);
    m->cancelWork();
    // Checked before any job has run: the text must go with the cancel itself and not wait for the
    // stopped work to end.
    EXPECT_EQ(m->busy(), std::nullopt);
    // The cancelled jobs are still in the queue and run now. The document read sees the stop
    // request; the workbook read has no such token and completes, so its result has to be dropped
    // on arrival.
    queued->finishAll();
    EXPECT_EQ(name(m->original()).toStdString(), "a.txt");
    EXPECT_EQ(m->sheets()->original(), nullptr);
    EXPECT_TRUE(calls.contains("read c.txt stopped")) << calls.join(", ").toStdString();

    // A swap compares again, and this comparison is cancelled before it runs.
    m->swap();
    m->cancelWork();
    queued->finishAll();
    EXPECT_EQ(m->comparison(), before) << "a cancelled comparison stores nothing";
    EXPECT_EQ(m->busy(), std::nullopt);

    // A newer read of the same side stops the older one as well.
    calls.clear();
    m->load(file("e.txt"), Side::revised, Then::stop);
    m->load(file("f.txt"), Side::revised, Then::stop);
    queued->finishAll();
    // `Then::stop` asks for no comparison, so the log holds the two reads alone. The first was
    // stopped by the second, for the same side, without any cancel.
    EXPECT_EQ(calls.join(", ").toStdString(), "read e.txt stopped, read f.txt ocr");
    EXPECT_EQ(name(m->revised()).toStdString(), "f.txt");
}

TEST_F(DocumentOperationsTest, CancelStopsAReadRunningOnAWorkerThread) {
    // The read runs until it is asked to stop, or for a minute at most.
    std::atomic<bool> started{false};
    // Set by the worker thread and read by the test's thread, hence atomic. Both flags are
    // declared before the model because the replaced reader refers to them while it runs.
    std::atomic<bool> ended{false};
    Seams s = seams(std::make_shared<ConcurrentRunner>());
    s.services.readDocument = [&](const QString&, bool, std::stop_token stop) -> ExtractedDocument {
        started = true;
        // Ends the loop even if the stop request does not arrive, so a cancel that fails makes the
        // test fail instead of leaving a thread running for good.
        QDeadlineTimer limit(60000);
        while (!stop.stop_requested() && !limit.hasExpired())
            QThread::msleep(1);
        ended = true;
        throw Stopped();
    };
    AppModel m(false, s);
    m.load(file("scan.pdf"), Side::original, Then::compare);
    // Cancels only once the read is really under way; a cancel before that could be met by
    // dropping the job unstarted. Waiting this way also keeps the event loop going.
    EXPECT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 10000));
    QElapsedTimer clock;
    clock.start();
    m.cancelWork();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 10000));
    // Ten seconds is well under the reader's own limit of a minute, so an end within it must come
    // from the stop request.
    EXPECT_LT(clock.elapsed(), 10000);
    // Gives a late result from the worker time to be delivered, so the checks below would see it
    // if it were stored or shown as an error.
    QTest::qWait(50);
    EXPECT_EQ(m.original(), nullptr);
    EXPECT_EQ(m.error(), std::nullopt);
    EXPECT_EQ(m.busy(), std::nullopt);
}

TEST_F(DocumentOperationsTest, ChooseAsksWithTheSidesWords) {
    auto m = model(std::make_shared<ImmediateRunner>());
    // The cast relies on `seams()` having put this fake in place; the model itself knows only the
    // general type.
    auto& fake = static_cast<FakeFileDialogs&>(*m->seams().dialogs);
    m->choose(Side::revised);
    // Ends the test here if no panel was opened, since the lines below read the first entry.
    ASSERT_EQ(fake.opened.size(), 1);
    EXPECT_EQ(
        fake.opened[0].message.toStdString(),
        "Choose the revised version (.docx, PDF or plain text). Vellumet only reads it, on this "
        "computer.");
    EXPECT_EQ(fake.opened[0].acceptLabel.toStdString(), "Choose Revised");
    EXPECT_EQ(fake.opened[0].nameFilters.join(";").toStdString(),
              "Documents (*.docx *.docm *.dotx *.pdf *.txt *.text *.md)");
    EXPECT_FALSE(m->hasAnyDocument()) << "cancelled";
    EXPECT_EQ(fake.opened[0].folder, QUrl()) << "no file yet: the desktop's choice";
    // Answers the next panel. The first one found no answer waiting, which counts as cancelled.
    fake.answers.push_back(file("chosen.txt"));
    m->choose(Side::original);
    EXPECT_EQ(name(m->original()).toStdString(), "chosen.txt");
    // The next panel starts beside the files compared, in either window.
    const QUrl folder = file("chosen.txt").adjusted(QUrl::RemoveFilename);
    m->choose(Side::revised);
    EXPECT_EQ(fake.opened.last().folder, folder);
    // Only the address is set and no file is read, so the path need not exist. Removing the file
    // name keeps the last slash, which is why "/srv/books/" is expected.
    m->sheets()->setURL(Side::original, QUrl::fromLocalFile("/srv/books/q4.csv"));
    m->sheets()->choose(Side::revised);
    EXPECT_EQ(fake.opened.last().folder, QUrl::fromLocalFile("/srv/books/"));
}

TEST_F(DocumentOperationsTest, SheetComparisonChoosesTheSheetAndTheFirstListedChange) {
    // Sheets "Summary" (unchanged), "Budget" (changes 0 and 1), "Notes" (2).
    const QList<SheetChange> changes = {
        {.id = 0, .sheet = "Budget", .kind = SheetChangeKind::valueChanged, .row = 1, .column = 1},
        {.id = 1, .sheet = "Budget", .kind = SheetChangeKind::rowMoved, .row = 4},
        {.id = 2, .sheet = "Notes", .kind = SheetChangeKind::rowInserted, .row = 0},
    };
    // Refers to the changes by their numbers, and the position in this list is the sheet number
    // the model reports: Budget is 1 and Notes is 2.
    const QList<SheetDiff> diffs = {
        {.name = "Summary"},
        {.name = "Budget", .changeIDs = {0, 1}},
        {.name = "Notes", .changeIDs = {2}},
    };
    // Read by the comparer on each call, so setting it later makes the next comparison find
    // nothing.
    bool unchanged = false;
    Seams s = seams(std::make_shared<ImmediateRunner>());
    s.services.sampleWorkbook = [](Side side) { return Workbook{.name = title(side)}; };
    s.services.compareSheets = [&](const Workbook& o, const Workbook& r,
                                   const SheetCompareOptions& options) {
        return unchanged
                   ? SheetComparison(o, r, options, {{.name = "Summary"}}, {},
                                     QDateTime::currentDateTime())
                   : SheetComparison(o, r, options, diffs, changes, QDateTime::currentDateTime());
    };
    AppModel app(false, s);
    SheetModel& model = *app.sheets();
    QStringList got;
    const auto note = [&](const char* step) {
        got << QStringLiteral("%1: sheet %2, selected %3")
                   .arg(step, model.sheet() ? QString::number(*model.sheet()) : "-",
                        model.selected() ? QString::number(*model.selected()) : "-");
    };
    model.loadSamples();
    // Summary is sheet 0 but has no changes, so the model goes to Budget, sheet 1, where change 0
    // is.
    note("first comparison");
    // Change 2 belongs to Notes, so the sheet moves to 2 with it. The comparison after the option
    // change finds the same change and must keep both.
    model.select(2);
    model.updateOptions([](SheetCompareOptions& o) { o.ignoreCase = true; });
    note("compared again");
    model.setFilter(SheetFilter::moved);
    // Clears the selection so that the comparison has to choose. Only change 1 is a move, so it is
    // the first listed and brings its sheet, Budget, with it.
    model.setSelected(std::nullopt);
    model.compare();
    note("filtered to moves");
    unchanged = true;
    // The result now has a single sheet. Keeping sheet 1 would point past its end, so the model
    // has to return to sheet 0 with nothing selected.
    model.compare();
    note("nothing changed");
    EXPECT_EQ(got.join('\n').toStdString(), "first comparison: sheet 1, selected 0\n"
                                            "compared again: sheet 2, selected 2\n"
                                            "filtered to moves: sheet 1, selected 1\n"
                                            "nothing changed: sheet 0, selected -");
}

// The views ask whether a swap is offered when the progress text changes:
// by the time the work ends, the read is over, however it ended.
TEST_F(DocumentOperationsTest, ASwapIsOfferedAgainWhenTheProgressEnds) {
    // The three files end the progress in different ways: the export is refused, the read fails,
    // and the read succeeds. The swap has to be offered again after each.
    for (const char* name : {"refused.numbers", "bad.csv", "good.csv"}) {
        Seams s = seams(queued);
        s.services.isSpreadsheet = Services::standard().isSpreadsheet;
        s.services.exportNumbers = [](const QString&) -> NumbersExport::ExportedWorkbook {
            throw ReadError(QStringLiteral("Numbers isn’t installed."));
        };
        s.services.readWorkbook = [](const QString& path, const std::optional<QString>&) {
            if (path.contains("bad"))
                throw ReadError(QStringLiteral("damaged"));
            return Workbook{.name = QFileInfo(path).fileName()};
        };
        AppModel m(false, s);
        // Both sides are filled directly, without a read, so a swap is possible from the start and
        // only the load below can withhold it.
        m.sheets()->setOriginal(std::make_shared<const Workbook>(Workbook{.name = "a.csv"}));
        m.sheets()->setRevised(std::make_shared<const Workbook>(Workbook{.name = "b.csv"}));
        m.setCompareMode(CompareMode::spreadsheets);
        QList<bool> offered;
        // Asks inside the signal, as a view would. If the text were cleared before the read was
        // marked as over, the last answer recorded here would be false.
        QObject::connect(&m, &AppModel::busyChanged, [&] {
            if (!m.busy())
                offered << m.canSwap();
        });
        m.load(file(name), Side::original, Then::stop);
        // The Numbers export joins the queue only after a short pause, so the event loop has to
        // run until a job is there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return queued->pending() > 0; })) << name;
        queued->finishAll();
        ASSERT_FALSE(offered.isEmpty()) << name;
        EXPECT_TRUE(offered.last()) << name;
    }
}

TEST_F(DocumentOperationsTest, NumbersFilesAreExportedThenReadUnderTheirOwnName) {
    struct Case {
        const char* name;
        const char* file;
        bool cancel; // cancelled while the read runs
        const char* expected;
    };
    // In the first case the reader gets the path of the exported Budget.xlsx but is told to show
    // Budget.NUMBERS, and the address stored is that of the file chosen. The capital letters check
    // that the suffix is recognised in any case and the name kept as written.
    const std::vector<Case> cases = {
        {"exported and read", "Budget.NUMBERS", false,
         "Asking Numbers to export Budget.NUMBERS… → Reading Budget.NUMBERS… → none | "
         "export Budget.NUMBERS, read Budget.xlsx as Budget.NUMBERS (there) | "
         "stored Budget.NUMBERS from Budget.NUMBERS | error -"},
        {"export refused", "refused.numbers", false,
         "Asking Numbers to export refused.numbers… → none | export refused.numbers | "
         "stored - from - | error Numbers isn’t installed."},
        {"read fails after the export", "bad.numbers", false,
         "Asking Numbers to export bad.numbers… → Reading bad.numbers… → none | "
         "export bad.numbers, read bad.xlsx as bad.numbers (there) | stored - from - | "
         "error “bad.numbers” is damaged."},
        {"cancelled while reading", "Budget.numbers", true,
         "Asking Numbers to export Budget.numbers… → Reading Budget.numbers… → none | "
         "export Budget.numbers, read Budget.xlsx as Budget.numbers (there) | stored - from - | "
         "error -"},
    };
    for (const Case& c : cases) {
        Seams s = seams(queued);
        s.services.isSpreadsheet = Services::standard().isSpreadsheet;
        QStringList folders;
        s.services.exportNumbers = [&](const QString& path) {
            const QFileInfo source(path);
            calls << "export " + source.fileName();
            if (source.fileName().startsWith("refused"))
                throw ReadError(QStringLiteral("Numbers isn’t installed."));
            // The count of folders made so far numbers the next one, so each export within a case
            // has a folder of its own.
            const QString folder = dir.filePath("Numbers-" + QString::number(folders.size()));
            EXPECT_TRUE(QDir().mkpath(folder));
            const QString xlsx = folder + "/" + source.completeBaseName() + ".xlsx";
            // Creates an empty file, so the reader can log whether the export is still "there"
            // when its turn comes. Removing the folder too early would log "missing".
            QFile(xlsx).open(QIODevice::WriteOnly);
            folders << folder;
            return NumbersExport::ExportedWorkbook(folder, xlsx);
        };
        s.services.readWorkbook = [&](const QString& path, const std::optional<QString>& shown) {
            calls << QStringLiteral("read %1 as %2 (%3)")
                         .arg(QFileInfo(path).fileName(), shown.value_or("-"),
                              QFileInfo::exists(path) ? "there" : "missing");
            if (path.contains("bad"))
                throw ReadError(QStringLiteral("“%1” is damaged.").arg(*shown));
            return Workbook{.name = shown.value_or(QFileInfo(path).fileName())};
        };
        AppModel m(false, s);
        QStringList texts;
        QObject::connect(&m, &AppModel::busyChanged, [&] { texts << m.busy().value_or("none"); });
        calls.clear();
        m.load(file(c.file), Side::original, Then::compare);
        EXPECT_EQ(m.compareMode(), CompareMode::spreadsheets) << c.name;
        // The mode changes at once, but nothing is queued yet: the text asking Numbers is shown
        // first and the export starts after a pause.
        EXPECT_EQ(queued->pending(), 0u) << c.name << ": the export waits for the pause";
        EXPECT_TRUE(QTest::qWaitFor([&] { return queued->pending() > 0; })) << c.name;
        queued->finish(0); // the export
        // By now the export is done and the read is waiting. The read still runs and is logged,
        // but its workbook must not be stored and no error may appear.
        if (c.cancel)
            m.cancelWork();
        queued->finishAll();
        const SheetURLs& urls = m.sheets()->urls();
        const QString got = texts.join(" → ") + " | " + calls.join(", ") + " | stored " +
                            name(m.sheets()->original()) + " from " +
                            (urls.contains(Side::original) ? urls[Side::original].fileName()
                                                           : QStringLiteral("-")) +
                            " | error " + m.error().value_or("-");
        EXPECT_EQ(got.toStdString(), c.expected) << c.name;
        // The export's folder must be gone once the work is over, whether the read succeeded,
        // failed or was cancelled. A refused export made no folder, so there is nothing to check
        // then.
        for (const QString& folder : folders)
            EXPECT_FALSE(QFileInfo::exists(folder)) << c.name << ": " << folder.toStdString();
    }
}

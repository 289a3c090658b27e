// The Numbers export over a scripted locator and runner: every outcome of a
// run, the folder it leaves behind (none, whatever happens), and the script
// text.

// GCC 12 at -O1 with the sanitizers takes the inactive ScriptFailure of a
// moved ScriptResult for uninitialised; the optional it names is always
// set. Before the includes, as the warning points into the header.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "TestPrinters.h"
#include "numbers/NumbersExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::NumbersExport;

namespace {

// Stands in for a machine with Numbers installed: it answers with the same path whatever id it
// gets, and checks the id on the way. EXPECT is used because ASSERT returns void and can't compile
// in a function that returns a value.
class FoundAt : public ApplicationLocator {
public:
    std::optional<QString> location(const QString& id) const override {
        EXPECT_EQ(id, "com.apple.iWork.Numbers");
        return QStringLiteral("/Applications/Numbers.app");
    }
};

// Answers with a fixed result; on a run it may first write the workbook
// the script names as its target.
class Scripted : public ScriptRunner {
public:
    Scripted(ScriptResult result, bool writesWorkbook)
        : result_(std::move(result)), writesWorkbook_(writesWorkbook) {}

    // The target path is read back from the script text, so this depends on script() putting
    // targetFile on its second line. section() takes what lies between the first two quotes, which
    // is the real path only while it holds no quote or backslash to be escaped. The file is closed
    // when f leaves the block, before the result is returned.
    ScriptResult run(const QString& script) override {
        ++runs;
        if (writesWorkbook_) {
            const QString line = script.split(u'\n')[1];
            const QString target = line.section(u'"', 1, 1);
            QFile f(target);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("PK");
        }
        return result_;
    }

    // Tests read this afterwards to tell whether the export got as far as running a script.
    int runs = 0;

private:
    ScriptResult result_;
    bool writesWorkbook_;
};

const QString kFailedTail =
    QStringLiteral(". To allow it: System Settings \u203A Privacy & Security \u203A Automation "
                   "\u203A Vellumet \u203A Numbers. Or open the file in Numbers, choose File "
                   "\u203A Export To \u203A Excel, and compare the .xlsx.");

// Names the document without its folder, so "/docs/Budget.numbers" must appear in the message as
// "Budget.numbers" alone.
QString failed(const QString& detail) {
    return "Numbers couldn\u2019t export \u201CBudget.numbers\u201D to Excel (" + detail + ")" +
           kFailedTail;
}

} // namespace

TEST(NumbersExport, Outcomes) {
    const FoundAt found;
    struct Case {
        const char* name;
        const ApplicationLocator* locator;
        ScriptResult result;
        bool writesWorkbook;
        // The workbook's file name on success, otherwise the whole error message, so one
        // comparison covers both endings.
        QString outcome;
    };
    // Number -1743 has its own wording, which replaces the script's message; other failures show
    // the message, or "error" and the number when there is none. A failure wins even when a
    // workbook was written, and a run that succeeds without one still fails.
    const Case cases[] = {
        {"not installed", &platformLocator(), Ran{}, true,
         "\u201CBudget.numbers\u201D is a Numbers file, and Numbers isn\u2019t installed on this "
         "computer. Open it in Numbers on another computer (or on "
         "https://www.icloud.com/numbers), choose File \u203A Export To \u203A Excel, and "
         "compare the .xlsx."},
        {"cannot prepare", &found, CannotPrepare{}, false,
         failed("the script couldn\u2019t be prepared")},
        {"Automation refused", &found, ScriptFailure{.number = -1743, .message = "Not authorised"},
         false, failed("the Automation permission was refused")},
        {"a message", &found, ScriptFailure{.number = -600, .message = "Numbers got an error"},
         false, failed("Numbers got an error")},
        {"a bare number", &found, ScriptFailure{.number = -600}, false, failed("error -600")},
        {"no number", &found, ScriptFailure{}, false, failed("error 0")},
        {"ran without a file", &found, Ran{}, false, failed("no Excel file came back")},
        {"a failure after the file was written", &found, ScriptFailure{.number = 1}, true,
         failed("error 1")},
        {"success", &found, Ran{}, true, "Budget.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        Scripted runner(c.result, c.writesWorkbook);
        const Platform platform{
            .locator = c.locator, .runner = &runner, .temporaryRoot = root.path()};
        QString got;
        try {
            // The handle lives only inside the try block, so its folder must be gone by the
            // directory check below, as it must after an error.
            const ExportedWorkbook exported = exportDocument("/docs/Budget.numbers", platform);
            EXPECT_TRUE(QFileInfo::exists(exported.path()));
            EXPECT_EQ(QFileInfo(exported.path()).dir().path(), exported.folder());
            EXPECT_TRUE(QFileInfo(exported.folder()).fileName().startsWith("Numbers-"));
            got = QFileInfo(exported.path()).fileName();
        } catch (const ReadError& e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.outcome);
        EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList());
        // Without an installed application the export must stop before the runner.
        EXPECT_EQ(runner.runs, c.locator == &found ? 1 : 0);
    }
}

TEST(NumbersExport, HandleOwnsTheFolderWhenMoved) {
    const FoundAt found;
    QTemporaryDir root;
    Scripted runner(Ran{}, true);
    const Platform platform{.locator = &found, .runner = &runner, .temporaryRoot = root.path()};
    std::optional<ExportedWorkbook> kept;
    {
        // The moved-from handle is destroyed at the end of this block and must not take the folder
        // with it.
        ExportedWorkbook exported = exportDocument("Budget.numbers", platform);
        kept.emplace(std::move(exported));
    }
    EXPECT_TRUE(QFileInfo::exists(kept->path()));
    // Copied out first, as the handle can't be asked once reset() has destroyed it.
    const QString folder = kept->folder();
    kept.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(NumbersExport, FolderThatCannotBeMade) {
    const FoundAt found;
    QTemporaryDir root;
    // A plain file as the temporary root: no folder can be created beneath it.
    const QString file = root.filePath("plain");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Scripted runner(Ran{}, true);
    EXPECT_THROW(exportDocument("Budget.numbers",
                                {.locator = &found, .runner = &runner, .temporaryRoot = file}),
                 FileReadError);
    EXPECT_EQ(runner.runs, 0);
}

TEST(NumbersExport, ThisPlatformNeverPretends) {
    EXPECT_FALSE(isInstalled());
    EXPECT_TRUE(std::holds_alternative<CannotPrepare>(platformRunner().run("anything")));
}

// Backslashes must be doubled before quotes are escaped, or the added ones would be doubled too:
// the input \" becomes \\\" in the target line.
TEST(NumbersExport, ScriptEscapesBothPathsAlike) {
    const QString text = script(R"(/a "b"\c.numbers)", R"(/t\"x.xlsx)");
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 13);
    EXPECT_FALSE(text.endsWith(u'\n'));
    EXPECT_EQ(lines[0], R"(set sourceFile to POSIX file "/a \"b\"\\c.numbers")");
    EXPECT_EQ(lines[1], R"(set targetFile to POSIX file "/t\\\"x.xlsx")");
    EXPECT_EQ(lines[2], R"(tell application id "com.apple.iWork.Numbers")");
    // The source path appears a second time here and needs the same escaping to match an open
    // document.
    EXPECT_EQ(
        lines[6],
        R"(            if (POSIX path of (file of d as alias)) is "/a \"b\"\\c.numbers" then set wasOpen to true)");
    EXPECT_EQ(lines[10], "    export theDoc to targetFile as Microsoft Excel");
    EXPECT_EQ(lines[12], "end tell");
}

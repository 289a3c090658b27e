// The spreadsheet reader's dispatch: which names count as spreadsheets, the
// refusals (made before any file is opened), file-system failures, and the
// delimited route through real files.

#include "TestPrinters.h"
#include "files/SpreadsheetReader.h"
#include "xlsx/XLSXWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

// Returns the path so a case can create its file inside its own table row. The file closes when f
// goes out of scope, so the bytes are on disk before the reader opens the path. The check is
// EXPECT rather than ASSERT because a fatal GoogleTest assertion needs a function that returns
// void.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// What read made of a path: the workbook in short, or the failure's kind
// and sentence.
QString outcome(const QString& path, const std::optional<QString>& displayName = std::nullopt) {
    try {
        const Workbook wb = SpreadsheetReader::read(path, displayName);
        QString cells;
        // Row lengths are asked for row by row because rows may differ: "a;b;c,d" split at
        // semicolons has three cells, while "1\t2" below it has one. Cells run on with a slash
        // after each and no mark between rows.
        for (qsizetype r = 0; r < wb.sheets[0].rowCount(); ++r)
            for (qsizetype c = 0; c < wb.sheets[0].rowLength(r); ++c)
                cells += wb.sheets[0].cell(r, c).value() + u'/';
        // Format, workbook name, sheet name and cells are joined by spaces, so an empty sheet
        // leaves a trailing space, as in "csv Empty.csv Empty ".
        return rawValue(wb.format) + u' ' + wb.name + u' ' + wb.sheets[0].name() + u' ' + cells;
    } catch (const ReadError& e) {
        // The sentence is compared word for word, so a changed refusal text must be changed in the
        // tables below too. For a FileReadError the kind alone is compared.
        return QStringLiteral("ReadError: ") + e.message();
    } catch (const FileReadError& e) {
        return QStringLiteral("FileReadError");
    }
}

} // namespace

TEST(SpreadsheetReader, IsSpreadsheet) {
    struct Case {
        const char* path;
        bool spreadsheet;
    };
    // The last extension decides, in either case: "archive.csv.zip" is a zip, and the dot in
    // "dir.csv/file" belongs to the folder. "list.txt" is no spreadsheet here, although read takes
    // it as tab-separated text in the next test.
    const Case cases[] = {
        {"/a/Book.XLSX", true},  {"old.xls", true},
        {"m.xlsm", true},        {"d.csv", true},
        {"d.tsv", true},         {"d.tab", true},
        {"b.numbers", true},     {"list.txt", false},
        {"noext", false},        {"archive.csv.zip", false},
        {"dir.csv/file", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SpreadsheetReader::isSpreadsheet(c.path), c.spreadsheet);
    }
}

// Refused kinds are named without the file existing: it is never opened.
TEST(SpreadsheetReader, Read) {
    // The folder and its files are deleted when dir is destroyed, so it has to outlive the loop
    // that reads them.
    QTemporaryDir dir;
    // Holds a semicolon, a comma and a tab, so the cells show which separator was used: semicolons
    // give a/b/c,d/1\t2/ and tabs give a;b;c,d/1/2/.
    const QByteArray rows = "a;b;c,d\n1\t2";
    struct Case {
        const char* name;
        QString path;
        QString outcome;
    };
    // Files are written while the table is being built; rows that use dir.filePath alone name
    // files that don't exist. The folder row passes the temporary folder itself, whose name is
    // generated, so its expected sentence is put together at run time.
    const Case cases[] = {
        {"csv detects", write(dir, "Budget 2024.csv", rows),
         "csv Budget 2024.csv Budget 2024 a/b/c,d/1\t2/"},
        {"upper-case extension", write(dir, "UP.CSV", rows), "csv UP.CSV UP a/b/c,d/1\t2/"},
        {"tsv is tab-separated", write(dir, "t.tsv", rows), "tsv t.tsv t a;b;c,d/1/2/"},
        {"tab is tab-separated", write(dir, "t.tab", rows), "tsv t.tab t a;b;c,d/1/2/"},
        {"txt is tab-separated", write(dir, "list.txt", rows), "tsv list.txt list a;b;c,d/1/2/"},
        {"empty csv", write(dir, "Empty.csv", ""), "csv Empty.csv Empty "},
        {"missing csv", dir.filePath("missing.csv"), "FileReadError"},
        {"a folder named csv", dir.path(),
         "ReadError: Spreadsheet mode compares Excel (.xlsx), CSV, TSV and Numbers files. \u201C" +
             QFileInfo(dir.path()).fileName() + "\u201D is none of these."},
        {"numbers", dir.filePath("Plan.numbers"),
         "ReadError: \u201CPlan.numbers\u201D is a Numbers file. Vellumet asks Numbers to export "
         "it to Excel first; if that didn\u2019t work, open it in Numbers, choose File \u203A "
         "Export To \u203A Excel, and compare the .xlsx."},
        {"xls", dir.filePath("old.XLS"),
         "ReadError: \u201Cold.XLS\u201D is an older Excel file (.xls). Open it in Excel or "
         "Numbers and save it as .xlsx (or CSV), then compare that."},
        {"other", dir.filePath("notes.pages"),
         "ReadError: Spreadsheet mode compares Excel (.xlsx), CSV, TSV and Numbers files. "
         "\u201Cnotes.pages\u201D is none of these."},
        {"no extension", dir.filePath("README"),
         "ReadError: Spreadsheet mode compares Excel (.xlsx), CSV, TSV and Numbers files. "
         "\u201CREADME\u201D is none of these."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.path), c.outcome);
    }
    // A display name replaces the file's own name in both the workbook and the sheet name: x.csv
    // comes out as "Shown.csv" with a sheet "Shown". The format stays csv.
    EXPECT_EQ(outcome(write(dir, "x.csv", "a"), QStringLiteral("Shown.csv")),
              "csv Shown.csv Shown a/");
}

// Excel workbooks go to the Excel reader whole, its sentences passed on; a
// display name (given only for a Numbers export) marks the workbook as Numbers.
TEST(SpreadsheetReader, ReadsExcelWorkbooks) {
    QTemporaryDir dir;
    // One sheet with text and a number, so the expected cells also show how 2.5 reads back as
    // text.
    const QByteArray book = XLSXWriter::make(
        {XLSXWriter::Sheet::ofValues("Prices", {{"Item", "Price"}, {"Tea", 2.5}})});
    // Shared by two rows that differ in the display name alone, which shows that the name and not
    // the content turns the format from xlsx to numbers.
    const QString xlsx = write(dir, "Book.xlsx", book);
    struct Case {
        const char* name;
        QString path;
        std::optional<QString> displayName;
        QString outcome;
    };
    // "fake.xlsx" exists but holds comma-separated text, so its refusal comes from the content and
    // arrives as a ReadError. "gone.xlsx" was never written and fails as a FileReadError.
    const Case cases[] = {
        {"xlsx", xlsx, std::nullopt, "xlsx Book.xlsx Prices Item/Price/Tea/2.5/"},
        {"xlsm in capitals", write(dir, "Macro.XLSM", book), std::nullopt,
         "xlsx Macro.XLSM Prices Item/Price/Tea/2.5/"},
        {"exported from Numbers", xlsx, QStringLiteral("Plan.numbers"),
         "numbers Plan.numbers Prices Item/Price/Tea/2.5/"},
        {"not a package", write(dir, "fake.xlsx", "Item,Price\n"), std::nullopt,
         "ReadError: \u201Cfake.xlsx\u201D isn\u2019t an Excel workbook (.xlsx)."},
        {"missing", dir.filePath("gone.xlsx"), std::nullopt, "FileReadError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(c.path, c.displayName), c.outcome);
    }
}

// The delimited route without a file: the bytes are passed in directly, with the name "m.tsv" and
// true as the last argument. They split at the tab, which puts "b" in row 0, column 1.
TEST(SpreadsheetReader, CsvFromBytes) {
    const Workbook wb = SpreadsheetReader::csv("a\tb", QStringLiteral("m.tsv"), true);
    EXPECT_EQ(wb.format, SheetFormat::tsv);
    EXPECT_EQ(wb.sheets[0].cell(0, 1).value(), "b");
}

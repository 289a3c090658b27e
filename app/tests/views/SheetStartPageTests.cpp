/*
 * Checks the spreadsheet start page on two levels: the slot content computed from a workbook, and
 * the whole page when files are dropped on it. A drop travels from the slot through the view into
 * the model, and state() reads the result back from the model. The workbook reader is replaced, so
 * what a file contains does not matter, and jobs run at once, so state() can be read right after a
 * drop.
 */
#include "StartPageDrops.h"
#include "TestPrinters.h"
#include "models/AppModel.h"
#include "models/SheetModel.h"
#include "tests/models/ModelFakes.h"
#include "views/common/DropSlotWidget.h"
#include "views/sheets/SheetStartView.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumet;
using namespace vellumet::views;
using models::AppModel;
using models::CompareMode;
using models::Seams;
using models::Side;

namespace {

// Makes one sheet per entry of rowsPerSheet, with that many one-cell rows; {100, 15, 5} gives
// three sheets and 120 rows.
Workbook workbook(const QString& name, SheetFormat format, QList<int> rowsPerSheet) {
    Workbook w{.name = name, .format = format};
    for (int rows : rowsPerSheet) {
        QList<QStringList> values;
        for (int r = 0; r < rows; ++r)
            values << QStringList{QString::number(r)};
        w.sheets << SheetGrid(QStringLiteral("S%1").arg(w.sheets.size()), values);
    }
    return w;
}

// The title is left out, so the rows below do not check it.
QString describe(const SlotContent& c) {
    return QStringList{c.symbol,         c.name,        c.info,
                       c.hint,           c.buttonTitle, c.dashed ? "dashed" : "solid",
                       c.accessibleLabel}
        .join(" | ");
}

TEST(WorkbookSlotContent, ShowsTheSideEmptyOrLoaded) {
    const Workbook csv = workbook("a.csv", SheetFormat::csv, {1});
    const Workbook xlsx = workbook("b.xlsx", SheetFormat::xlsx, {100, 15, 5});
    const Workbook numbers = workbook("c.numbers", SheetFormat::numbers, {2});
    const struct {
        const char* row;
        Side side;
        const Workbook* workbook;
        QString expected;
    } rows[] = {
        {"empty", Side::revised, nullptr,
         "tablecells.badge.ellipsis |  |  | Drop an .xlsx, CSV or TSV file here | Choose… | "
         "dashed | Revised: no spreadsheet yet. Drop a file or choose one."},
        {"oneRowCSV", Side::revised, &csv,
         "tablecells.fill | a.csv | CSV · 1 sheet · 1 row |  | Replace… | solid | Revised: a.csv, "
         "1 sheet · 1 row"},
        {"threeSheets", Side::original, &xlsx,
         "tablecells.fill | b.xlsx | Excel workbook · 3 sheets · 120 rows |  | Replace… | solid | "
         "Original: b.xlsx, 3 sheets · 120 rows"},
        {"exportedNumbers", Side::original, &numbers,
         "tablecells.fill | c.numbers | Numbers (exported to .xlsx) · 1 sheet · 2 rows |  | "
         "Replace… | solid | Original: c.numbers, 1 sheet · 2 rows"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(describe(workbookSlotContent(r.side, r.workbook)), r.expected) << r.row;
}

// A spreadsheet page over a model whose workbooks are named after their files.
class SheetStartPageTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the view goes before the model it points to.
    QTemporaryDir dir;
    AppModel model{false, seams()};
    SheetStartView view{&model};

    Seams seams() {
        Seams s = views::testing::startPageSeams();
        // Takes only the file's name from the path; a read succeeds with one sheet of one row,
        // whatever the file holds.
        s.services.readWorkbook = [](const QString& path, const std::optional<QString>&) {
            return workbook(QFileInfo(path).fileName(), SheetFormat::csv, {1});
        };
        return s;
    }
    // A file that exists, as a dropped one does: files that cannot be read
    // take no side. The seam reads its workbook.
    QUrl file(const QString& name) {
        // The temporary QFile creates an empty file and closes it at the end of the statement.
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
        return QUrl::fromLocalFile(dir.filePath(name));
    }
    bool drop(Side side, const QList<QUrl>& urls) {
        return views::testing::dropOnSlot(view.slot(side), urls);
    }
    QString state() {
        auto name = [](const auto& d) { return d ? d->name : QStringLiteral("-"); };
        return QStringLiteral("%1 %2 %3")
            .arg(model.compareMode() == CompareMode::documents ? "documents" : "spreadsheets",
                 name(model.sheets()->original()), name(model.sheets()->revised()));
    }
};

TEST_F(SheetStartPageTest, DropsGoToTheSheetModelOrTheWindow) {
    model.setCompareMode(CompareMode::spreadsheets);
    EXPECT_FALSE(drop(Side::original, {QUrl("https://example.com/a.csv")}));
    // The web address is passed over, and the one local file goes to the slot it was dropped on.
    EXPECT_TRUE(drop(Side::revised, {QUrl("https://example.com/a.csv"), file("r.csv")}));
    EXPECT_EQ(state(), "spreadsheets - r.csv");
    EXPECT_EQ(view.slot(Side::revised)->content().buttonTitle, "Replace…");
    EXPECT_FALSE(view.compareButton()->isEnabled());

    // Several files fill both sides whatever the slot: the first two are taken, z.csv is left out,
    // and x.csv and y.csv replace what was there, r.csv included.
    EXPECT_TRUE(drop(Side::revised, {file("x.csv"), file("y.csv"), file("z.csv")}));
    EXPECT_EQ(state(), "spreadsheets x.csv y.csv");
}

TEST_F(SheetStartPageTest, TheNumbersNoteSaysNumbersIsMissing) {
    // seams() sets nothing about Numbers, so the page goes by the default answer and shows the
    // text for its absence.
    EXPECT_EQ(view.numbersNote()->text(),
              "Numbers isn’t installed: export Numbers files to Excel (File › Export To › Excel) "
              "first.");
}

} // namespace

// The sample workbooks: their contents as the reader gives them back, the
// package the writer made for them, and the changes comparing them reports.

#include "SheetPrinters.h"
#include "samples/SheetSamples.h"
#include "sheet/SheetCompare.h"
#include "zip/ZipReader.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

// One cell as a comparable text: its value, then "=formula" and "{style}".
QString cellText(const SheetCell& c) {
    // A total cell, for example, reads "72 =SUM(D2:D7) {bold}". Formula and style are added only
    // when the cell has them, so a plain cell is its bare value.
    QString out = c.value();
    if (c.formula())
        out += QStringLiteral(" =") + *c.formula();
    if (c.style())
        out += QStringLiteral(" {") + *c.style() + u'}';
    return out;
}

// Row `row` (one-based, as a spreadsheet numbers it) of the named sheet.
QString rowText(const Workbook& wb, const QString& sheet, qsizetype row) {
    for (const SheetGrid& g : wb.sheets) {
        if (g.name() != sheet)
            continue;
        QStringList cells;
        // The grid counts rows from 0, hence row - 1; the caller must pass 1 or more. Empty cells
        // inside the row still add their comma, so a value in the wrong column changes the text.
        for (qsizetype c = 0; c < g.rowLength(row - 1); ++c)
            cells.append(cellText(g.cell(row - 1, c)));
        return cells.join(u',');
    }
    // Returned as text so that a missing sheet shows by name in the failed comparison.
    return QStringLiteral("no sheet ") + sheet;
}

// Gives each sheet as "name/rows", which checks names, order and row counts in one comparison.
QStringList sheetNames(const Workbook& wb) {
    QStringList names;
    for (const SheetGrid& g : wb.sheets)
        names.append(g.name() + u'/' + QString::number(g.rowCount()));
    return names;
}

// A change as "kind sheet address: summary".
QStringList changeList(const SheetComparison& c) {
    QStringList out;
    // A change to a whole sheet has an empty address, which leaves a space before the colon, as in
    // "sheetAdded Vendors : 3 rows, 3 columns".
    for (const SheetChange& change : c.changes())
        out.append(rawValue(change.kind) + u' ' + change.sheet + u' ' + change.address() +
                   QStringLiteral(": ") + change.summary());
    return out;
}

} // namespace

TEST(SheetSamples, WorkbooksReadBack) {
    const Workbook old = SheetSamples::old();
    const Workbook revised = SheetSamples::new_();
    EXPECT_EQ(old.name, "Studio bookings Q4 v1.xlsx");
    EXPECT_EQ(revised.name, "Studio bookings Q4 v2.xlsx");
    EXPECT_EQ(old.format, SheetFormat::xlsx);
    EXPECT_TRUE(old.notes.isEmpty());
    EXPECT_EQ(sheetNames(old), QStringList({"Bookings/8", "Budget/8", "Notes/2"}));
    EXPECT_EQ(sheetNames(revised), QStringList({"Bookings/8", "Budget/8", "Vendors/3"}));

    struct Case {
        const char* name;
        // A reference, so the cases share the two workbooks above, which have to outlive the
        // table.
        const Workbook& workbook;
        const char* sheet;
        qsizetype row;
        QString text;
    };
    // The totals can be checked against the rows. The original hours are 12 + 8 + 20 + 6 + 10 + 16
    // = 72, and the revised ones 6 + 12 + 8 + 22 + 16 + 5 = 69. The workbooks store these results
    // beside the formulas, so a changed booking has to change its total as well.
    const Case cases[] = {
        {"header", old, "Bookings", 1,
         "Booking ID {bold},Client {bold},Studio {bold},Hours {bold},Rate {bold},Total {bold}"},
        {"first booking", old, "Bookings", 2, "B-101,Larkspur Design Co.,4B,12,45,540 =D2*E2"},
        {"original total", old, "Bookings", 8,
         "Total {bold},,,72 =SUM(D2:D7) {bold},,3290 =SUM(F2:F7) {bold}"},
        {"moved to the front", revised, "Bookings", 2,
         "B-104,Kilnhouse Ceramics,1C,6,35,210 =D2*E2"},
        {"rounded, cached unrounded", revised, "Bookings", 6,
         "B-106,Stillwater Yoga,1C,16,35,560 =ROUND(D6*E6,2)"},
        {"added", revised, "Bookings", 7, "B-107,Night Owl Podcast,2A,5,65,325 =D7*E7"},
        {"revised total", revised, "Bookings", 8,
         "Total {bold},,,69 =SUM(D2:D7) {bold},,3145 =SUM(F2:F7) {bold}"},
        {"original budget line", old, "Budget", 3, "Power and heating,610,640,30 =C3-B3"},
        {"revised budget line", revised, "Budget", 3, "Power and heating,610,685,75 =C3-B3"},
        {"original budget total", old, "Budget", 8,
         "Total,5780 =SUM(B2:B7),5810 =SUM(C2:C7),30 =C8-B8"},
        {"revised budget total", revised, "Budget", 8,
         "Total,5780 =SUM(B2:B7),6000 =SUM(C2:C7),220 =C8-B8"},
        {"note", old, "Notes", 2, "Studio 2A gets new acoustic panels in November."},
        {"vendor", revised, "Vendors", 3, "Harbour Supply Co.,Consumables,45"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rowText(c.workbook, c.sheet, c.row), c.text);
    }
}

TEST(SheetSamples, RevisedBookingsFollowTheSteps) {
    // The revised list is derived from the original one, so the ids show each step: B-104 goes to
    // the front, B-105 is dropped and B-107 is added at the end.
    const QList<SheetSamples::Booking> original = SheetSamples::originalBookings();
    QStringList ids;
    // A set drops duplicates, so the same client in both lists counts once, and a vendor named
    // like a client would make the final size too small.
    QSet<QString> clients;
    for (const SheetSamples::Booking& b : SheetSamples::revisedBookings(original)) {
        ids.append(b.id);
        clients.insert(b.client);
    }
    EXPECT_EQ(ids, QStringList({"B-104", "B-101", "B-102", "B-103", "B-106", "B-107"}));
    for (const SheetSamples::Booking& b : original)
        clients.insert(b.client);
    clients.insert(QStringLiteral("Brightside Cleaning Services"));
    clients.insert(QStringLiteral("Harbour Supply Co."));
    EXPECT_EQ(clients.size(), 9); // seven clients and two vendors, all different
}

// Empty plain cells of the total row take their column without an element.
TEST(SheetSamples, TotalRowWritesOnlyItsFilledCells) {
    // Reads the sheet's XML straight from the package, because a cell read back as empty doesn't
    // tell whether an element was written for it.
    const std::optional<QByteArray> part =
        ZipReader::read(QStringLiteral("xl/worksheets/sheet1.xml"), SheetSamples::oldXLSX());
    ASSERT_TRUE(part);
    // The lazy match stops at the first closing tag, so it can't run on into a later row. The dot
    // doesn't match a line feed, so the row has to be written on one line.
    const QRegularExpression row8(QStringLiteral("<row r=\"8\">(.*?)</row>"));
    // Without a match the captured text is empty, no references are found, and the expectation
    // below fails.
    const QString cells = row8.match(QString::fromUtf8(*part)).captured(1);
    QStringList refs;
    for (const QRegularExpressionMatch& m :
         QRegularExpression(QStringLiteral("<c r=\"(\\w+)\"")).globalMatch(cells))
        refs.append(m.captured(1));
    // The total row has its label in A and its sums in D and F; B, C and E are empty and unstyled.
    EXPECT_EQ(refs, QStringList({"A8", "D8", "F8"}));
}

TEST(SheetSamples, LongWorkbook) {
    const Workbook wb = SheetSamples::long_(QStringLiteral("Daily log.xlsx"));
    EXPECT_EQ(wb.name, "Daily log.xlsx");
    // One header row and 365 days make 366 rows, so day n is in row n + 1. The cases below read
    // the header, two early days and the last one.
    EXPECT_EQ(sheetNames(wb), QStringList({"Daily log/366"}));
    EXPECT_EQ(rowText(wb, "Daily log", 1), "Day,Studio,Hours booked");
    EXPECT_EQ(rowText(wb, "Daily log", 2), "Day 1,2A,5");
    EXPECT_EQ(rowText(wb, "Daily log", 4), "Day 3,1C,7");
    EXPECT_EQ(rowText(wb, "Daily log", 366), "Day 365,4B,5");
}

// Checked by hand against the differences the samples were made to show:
// with the key column B-104 is the moved row and B-102, B-103 are edited in
// place.
TEST(SheetSamples, CompareWithTheKeyColumn) {
    SheetCompareOptions options;
    // Only Bookings gets a key; the other sheets are compared without one.
    options.keyColumns.insert(QStringLiteral("Bookings"), SheetSamples::keyColumn());
    const SheetComparison c =
        SheetComparer::compare(SheetSamples::old(), SheetSamples::new_(), options);
    // The edits explain the totals. B-102 goes from 8 x 60 = 480 to 8 x 65 = 520, and B-103 from
    // 20 x 45 = 900 to 22 x 45 = 990. Hours change by +2 for B-103, -10 for the deleted B-105 and
    // +5 for the new B-107, so 72 becomes 69. A row's summary shows its first five cells and then
    // an ellipsis, which leaves out the total.
    EXPECT_EQ(changeList(c),
              QStringList({
                  "rowMoved Bookings row 5 \u2192 row 2: Moved from row 5 to row 2: B-104 \u00B7 "
                  "Kilnhouse Ceramics \u00B7 1C \u00B7 6 \u00B7 35 \u2026",
                  "valueChanged Bookings E3 \u2192 E4: 60 \u2192 65",
                  "valueChanged Bookings F3 \u2192 F4: 480 \u2192 520",
                  "valueChanged Bookings D4 \u2192 D5: 20 \u2192 22",
                  "valueChanged Bookings F4 \u2192 F5: 900 \u2192 990",
                  "rowDeleted Bookings row 6: Row 6: B-105 \u00B7 Eastgate Community Choir \u00B7 "
                  "2A \u00B7 10 \u00B7 60 \u2026",
                  "formulaChanged Bookings F7 \u2192 F6: =D7*E7 \u2192 =ROUND(D6*E6,2)",
                  "rowInserted Bookings row 7: Row 7: B-107 \u00B7 Night Owl Podcast \u00B7 2A "
                  "\u00B7 5 \u00B7 65 \u2026",
                  "valueChanged Bookings D8: 72 \u2192 69",
                  "valueChanged Bookings F8: 3290 \u2192 3145",
                  "valueChanged Budget C3: 640 \u2192 685",
                  "valueChanged Budget D3: 30 \u2192 75",
                  "valueChanged Budget C4: 350 \u2192 420",
                  "valueChanged Budget D4: 0 \u2192 70",
                  "valueChanged Budget C7: 150 \u2192 225",
                  "valueChanged Budget D7: 0 \u2192 75",
                  "valueChanged Budget C8: 5810 \u2192 6000",
                  "valueChanged Budget D8: 30 \u2192 220",
                  "sheetAdded Vendors : 3 rows, 3 columns",
                  "sheetRemoved Notes : 2 rows, 1 column",
              }));
}

// Without a key the rows align by content: B-101 and B-106 are the longest
// run kept in order, so B-101 is the row moves finds, and the edited B-102
// and B-103 fall in another gap than their originals.
TEST(SheetSamples, CompareWithoutAKeyColumn) {
    const SheetComparison c = SheetComparer::compare(SheetSamples::old(), SheetSamples::new_(), {});
    // Takes the first eight changes, all in Bookings; those after them are not checked here.
    const QStringList bookings = changeList(c).mid(0, 8);
    // B-102 and B-103 each appear as a deleted and an inserted row, where the key column gave
    // single cell edits. The formula change in B-106 is still found within its row, from F7 to F6.
    EXPECT_EQ(
        bookings,
        QStringList({
            "rowDeleted Bookings row 3: Row 3: B-102 \u00B7 Tidewell Audio \u00B7 2A \u00B7 8 "
            "\u00B7 60 \u2026",
            "rowDeleted Bookings row 4: Row 4: B-103 \u00B7 Quarry Lane Films \u00B7 4B "
            "\u00B7 20 \u00B7 45 \u2026",
            "rowMoved Bookings row 2 \u2192 row 3: Moved from row 2 to row 3: B-101 \u00B7 "
            "Larkspur Design Co. \u00B7 4B \u00B7 12 \u00B7 45 \u2026",
            "rowInserted Bookings row 4: Row 4: B-102 \u00B7 Tidewell Audio \u00B7 2A "
            "\u00B7 8 \u00B7 65 \u2026",
            "rowInserted Bookings row 5: Row 5: B-103 \u00B7 Quarry Lane Films \u00B7 4B "
            "\u00B7 22 \u00B7 45 \u2026",
            "rowDeleted Bookings row 6: Row 6: B-105 \u00B7 Eastgate Community Choir \u00B7 "
            "2A \u00B7 10 \u00B7 60 \u2026",
            "formulaChanged Bookings F7 \u2192 F6: =D7*E7 \u2192 =ROUND(D6*E6,2)",
            "rowInserted Bookings row 7: Row 7: B-107 \u00B7 Night Owl Podcast \u00B7 2A "
            "\u00B7 5 \u00B7 65 \u2026",
        }));
    EXPECT_EQ(c.counts().rowsMoved, 1);
    // The same comparison with only move detection off, so the move counted above must come from
    // that option, which is on by default.
    SheetCompareOptions noMoves;
    noMoves.detectMoves = false;
    EXPECT_EQ(SheetComparer::compare(SheetSamples::old(), SheetSamples::new_(), noMoves)
                  .counts()
                  .rowsMoved,
              0);
}

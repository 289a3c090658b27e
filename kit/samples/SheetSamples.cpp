/*
 * Builds sample Excel workbooks from small tables of figures, writes them to bytes and reads them
 * back. Each formula cell is stored with a value computed here in C++, so formula text and
 * arithmetic must be changed together. Row numbers in formulas count from 1 with the header in row
 * 1, which puts the first data row at 2. The revised workbook is derived from the original
 * bookings, so an edit to those carries over to both.
 */
#include "samples/SheetSamples.h"

#include "xlsx/XLSXReader.h"

namespace vellumet::SheetSamples {

namespace {

using XLSXWriter::Cell;
using XLSXWriter::Sheet;
using XLSXWriter::Value;

// The writer's fixed cell styles.
constexpr int kPlain = 0;
constexpr int kBold = 1;

// Days of the long sample: one year.
constexpr int kLogDays = 365;

Cell bold(const Value& value) {
    return Cell{.value = value, .style = kBold};
}

Cell plain(const Value& value) {
    return Cell{.value = value, .style = kPlain};
}

QString row(int r) {
    return QString::number(r);
}

// Works on a copy, so id, client, studio and the rounded flag carry over.
Booking changedTo(const Booking& b, double hours, double rate) {
    Booking changed = b;
    changed.hours = hours;
    changed.rate = rate;
    return changed;
}

// Q4 budget figures that differ between the versions: line, original, revised.
struct BudgetLine {
    const char* line;
    double q3;
    double q4;
    double q4Revised;
};

// The total row of the budget sheet names rows 2 to 7 outright, which fits exactly these six
// lines. Adding or removing one means changing those formulas too.
constexpr BudgetLine kBudget[] = {
    {"Rent", 4200, 4200, 4200},           {"Power and heating", 610, 640, 685},
    {"Equipment repairs", 350, 350, 420}, {"Cleaning", 280, 280, 280},
    {"Insurance", 190, 190, 190},         {"Marketing", 150, 150, 225},
};

Sheet notesSheet() {
    return Sheet::ofValues(QStringLiteral("Notes"),
                           {{"Note"}, {"Studio 2A gets new acoustic panels in November."}});
}

Sheet vendorsSheet() {
    return Sheet::ofValues(QStringLiteral("Vendors"),
                           {{"Vendor", "Service", "Monthly"},
                            {"Brightside Cleaning Services", "Cleaning", 280},
                            {"Harbour Supply Co.", "Consumables", 45}});
}

// Day 1 takes studio 2A, day 2 takes 4B and day 3 takes 1C, since the remainder picks the array
// entry. Hours run from 4 to 10: day 1 has 5, day 6 has 10 and day 7 drops back to 4.
Sheet dailyLogSheet() {
    static const char* const studios[] = {"1C", "2A", "4B"};
    QList<QList<Value>> rows{{"Day", "Studio", "Hours booked"}};
    for (int d = 1; d <= kLogDays; ++d)
        rows.append({QStringLiteral("Day ") + row(d), studios[d % 3], 4 + d % 7});
    return Sheet::ofValues(QStringLiteral("Daily log"), rows);
}

Workbook read(const QByteArray& bytes, const QString& name) {
    return XLSXReader::readWorkbook(bytes, name);
}

} // namespace

QString oldName() {
    return QStringLiteral("Studio bookings Q4 v1.xlsx");
}

QString newName() {
    return QStringLiteral("Studio bookings Q4 v2.xlsx");
}

QString keyColumn() {
    return QStringLiteral("Booking ID");
}

QList<Booking> originalBookings() {
    return {
        {.id = "B-101", .client = "Larkspur Design Co.", .studio = "4B", .hours = 12, .rate = 45},
        {.id = "B-102", .client = "Tidewell Audio", .studio = "2A", .hours = 8, .rate = 60},
        {.id = "B-103", .client = "Quarry Lane Films", .studio = "4B", .hours = 20, .rate = 45},
        {.id = "B-104", .client = "Kilnhouse Ceramics", .studio = "1C", .hours = 6, .rate = 35},
        {.id = "B-105",
         .client = "Eastgate Community Choir",
         .studio = "2A",
         .hours = 10,
         .rate = 60},
        {.id = "B-106", .client = "Stillwater Yoga", .studio = "1C", .hours = 16, .rate = 35},
    };
}

// Takes the list by value, so the caller's copy stays as it was. The steps rely on the order of
// the original list and need at least four entries, because some bookings are found by position.
QList<Booking> revisedBookings(QList<Booking> bookings) {
    // Moving B-104 to the front shifts the first three down by one, so index 2 is now B-102 and
    // index 3 is B-103. The two edits below count on this and must stay after the move and before
    // the removal.
    bookings.move(3, 0);
    // Only the rate differs here, 65 instead of 60; the next line raises the hours from 20 to 22
    // and keeps the rate.
    bookings[2] = changedTo(bookings[2], 8, 65);
    bookings[3] = changedTo(bookings[3], 22, 45);
    bookings.removeIf([](const Booking& b) { return b.id == u"B-105"; });
    for (Booking& b : bookings)
        if (b.id == u"B-106") {
            // Only the formula changes: 16 × 35 is 560 with or without rounding, so this row shows
            // a formula change with an equal value.
            b.rounded = true;
            break;
        }
    bookings.append(
        {.id = "B-107", .client = "Night Owl Podcast", .studio = "2A", .hours = 5, .rate = 65});
    return bookings;
}

// Hours are in column D, rates in E and amounts in F; the formulas name these letters, so the
// column order can't change without them.
Sheet bookingsSheet(const QList<Booking>& bookings) {
    Sheet sheet{.name = QStringLiteral("Bookings"), .rows = {}};
    sheet.rows.append({bold("Booking ID"), bold("Client"), bold("Studio"), bold("Hours"),
                       bold("Rate"), bold("Total")});
    double hours = 0;
    double amount = 0;
    for (qsizetype k = 0; k < bookings.size(); ++k) {
        const Booking& b = bookings[k];
        // Index 0 is sheet row 2, below the header, so the first booking gets D2*E2. In the
        // revised list B-106 has index 4 and gets ROUND(D6*E6,2).
        const QString r = row(int(k) + 2);
        const QString product = u'D' + r + QStringLiteral("*E") + r;
        // The cached amount is the plain product, rounded or not, as a
        // spreadsheet application shows whole amounts.
        const QString formula =
            b.rounded ? QStringLiteral("ROUND(") + product + QStringLiteral(",2)") : product;
        sheet.rows.append({plain(b.id), plain(b.client), plain(b.studio), plain(b.hours),
                           plain(b.rate), plain(Value::formula(formula, b.hours * b.rate))});
        hours += b.hours;
        amount += b.hours * b.rate;
    }
    // The last booking row is the count plus one for the header. Six bookings give SUM(D2:D7),
    // with stored totals of 72 hours and 3290 in the original and 69 and 3145 in the revision.
    const QString last = row(int(bookings.size()) + 1);
    sheet.rows.append({bold("Total"), plain(Value::empty()), plain(Value::empty()),
                       bold(Value::formula(QStringLiteral("SUM(D2:D") + last + u')', hours)),
                       plain(Value::empty()),
                       bold(Value::formula(QStringLiteral("SUM(F2:F") + last + u')', amount))});
    return sheet;
}

Sheet budgetSheet(Version version) {
    QList<QList<Value>> rows{{"Line", "Q3 actual", "Q4 budget", "Change"}};
    double q3 = 0;
    double q4 = 0;
    for (const BudgetLine& line : kBudget) {
        const double budget = version == Version::revised ? line.q4Revised : line.q4;
        // The list already holds the header, so its size plus one is the row about to be added:
        // the first line gets C2-B2.
        const QString r = row(int(rows.size()) + 1);
        rows.append({line.line, line.q3, budget,
                     Value::formula(u'C' + r + QStringLiteral("-B") + r, budget - line.q3)});
        q3 += line.q3;
        q4 += budget;
    }
    // The totals land in row 8. The stored values are 5780, 5810 and 30 for the original, and
    // 5780, 6000 and 220 for the revision.
    rows.append({"Total", Value::formula(QStringLiteral("SUM(B2:B7)"), q3),
                 Value::formula(QStringLiteral("SUM(C2:C7)"), q4),
                 Value::formula(QStringLiteral("C8-B8"), q4 - q3)});
    return Sheet::ofValues(QStringLiteral("Budget"), rows);
}

// The notes sheet is only in this version and the vendors sheet only in the revised one, so
// comparing them shows one sheet removed and one added.
QByteArray oldXLSX() {
    return XLSXWriter::make(
        {bookingsSheet(originalBookings()), budgetSheet(Version::original), notesSheet()});
}

QByteArray newXLSX() {
    return XLSXWriter::make({bookingsSheet(revisedBookings(originalBookings())),
                             budgetSheet(Version::revised), vendorsSheet()});
}

QByteArray longXLSX() {
    return XLSXWriter::make({dailyLogSheet()});
}

Workbook old() {
    return read(oldXLSX(), oldName());
}

Workbook new_() {
    return read(newXLSX(), newName());
}

Workbook long_(const QString& name) {
    return read(longXLSX(), name);
}

} // namespace vellumet::SheetSamples

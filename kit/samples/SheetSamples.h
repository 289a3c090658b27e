#pragma once

// The built-in sample workbooks: two versions of a small studio-booking
// workbook that between them show every kind of spreadsheet change, and a
// long one-sheet daily log. They are written by the Excel writer and read
// back by the Excel reader on every call, so they take the same road as a
// user's files; nothing is stored as a file and nothing is kept between
// calls.

#include "workbook/Workbook.h"
#include "xlsx/XLSXWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace vellumet::SheetSamples {

// "Studio bookings Q4 v1.xlsx".
QString oldName();
// "Studio bookings Q4 v2.xlsx".
QString newName();
// "Booking ID": the header of the bookings sheet's key column.
QString keyColumn();

// One row of the bookings sheet.
struct Booking {
    QString id;
    QString client;
    QString studio;
    double hours = 0;
    double rate = 0;
    bool rounded = false; // the amount is written as a rounded formula

    friend bool operator==(const Booking&, const Booking&) = default;
};

// The two versions of the workbook.
enum class Version { original, revised };

// The six bookings of the original workbook.
QList<Booking> originalBookings();
// The revised list made from an original one: a booking moved to the front,
// a rate and hours changed, one removed, one rounded and one added.
QList<Booking> revisedBookings(QList<Booking> bookings);

// A header row, one row per booking and a total row.
XLSXWriter::Sheet bookingsSheet(const QList<Booking>& bookings);
// Q3 actuals against the Q4 budget of one version, with the changes and totals.
XLSXWriter::Sheet budgetSheet(Version version);

// The Excel packages of the original, revised and long samples.
QByteArray oldXLSX();
QByteArray newXLSX();
QByteArray longXLSX();

// The samples read back through the Excel reader; they throw the reader's
// ReadError, which the fixed content never causes.
Workbook old();
Workbook new_();
// The long sample under the caller's name.
Workbook long_(const QString& name);

} // namespace vellumet::SheetSamples

#pragma once

// Excel number formats reduced to the few kinds the display distinguishes,
// and the texts of numeric cells: plain numbers, percentages, zero-padded
// codes, and serial dates of the 1900 and 1904 date systems, shown as a user
// would see them.
//
// Pure functions of their arguments: no locale (the decimal point is always
// "."), no time zone but UTC, no shared state; safe on any thread. Nothing
// here throws; a value that cannot be shown as asked is shown as a plain
// number, and a raw text that is no number stays as it is. Results are
// values owned by the caller.

#include <QString>
#include <QStringView>
#include <optional>
#include <string_view>

namespace vellumet::XLSXReader {

// What a cell's number format makes of its number.
struct NumberFormat {
    enum class Kind { zeroPadded, general, date, dateTime, time, percent };

    Kind kind = Kind::general;
    int width = 0; // the digits of a zeroPadded code (00000 is 5); unused by the other kinds

    // By kind, and by width for zeroPadded only.
    friend bool operator==(const NumberFormat& a, const NumberFormat& b) {
        return a.kind == b.kind && (a.kind != Kind::zeroPadded || a.width == b.width);
    }
};

// Where serial day numbers count from: 1899-12-30 (with the fictitious
// 1900-02-29 folded away) or 1904-01-01.
enum class DateSystem { from1900, from1904 };

// A serial date's calendar fields in UTC; seconds are not shown.
struct DateParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;

    friend bool operator==(const DateParts&, const DateParts&) = default;
};

// The kind of a custom format code (yyyy-mm-dd is a date, 0.0% a percent,
// 00000 zeroPadded of width 5). Text in quotes, escaped characters and
// bracketed sections ([Red], [h]) are not looked at. A code longer than
// XLSXLimits::maxFormatCodeLength is general.
NumberFormat formatKind(QStringView code);

// A whole number below 10^15 in magnitude as an integer (-0 gives 0);
// anything else as C's "%.15g" would write it (1e+20, 0.333333333333333).
// The workbook model's numberText, under the name the reader's callers use.
QString numberText(double x);

// The number a raw cell value stands for: the text less spaces and tabs at
// both ends, read whole as C's strtod reads it in the "C" locale (so 1e5 and
// 0x1p3 count); none when that fails or the number is not finite.
std::optional<double> rawNumber(QStringView raw);
std::optional<double> rawNumber(std::string_view utf8);

// The text a cell with the raw value `raw` shows under `format`; the raw
// text unchanged when it is no number (see rawNumber).
QString displayNumber(QStringView raw, NumberFormat format, DateSystem system);
// The same for a number already read.
QString displayNumber(double x, NumberFormat format, DateSystem system);

// The calendar fields of a serial date, for serials from 0 to 2958465.999
// (9999-12-31 in the 1900 system); none outside that range. Serials 60 to
// below 61 of the 1900 system (Excel's 1900-02-29) give 1900-03-01, like 61.
std::optional<DateParts> dateParts(double serial, DateSystem system);

} // namespace vellumet::XLSXReader

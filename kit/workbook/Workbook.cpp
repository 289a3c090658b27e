/*
 * Names sheet formats, reads those names back, and words a workbook's size. Parsing and hashing
 * both go through rawValue, so changing a raw name changes what parses and how formats hash.
 */
#include "workbook/Workbook.h"

#include <QHashFunctions>

namespace vellumet {

QString rawValue(SheetFormat f) {
    switch (f) {
    case SheetFormat::xlsx:
        return QStringLiteral("xlsx");
    case SheetFormat::csv:
        return QStringLiteral("csv");
    case SheetFormat::tsv:
        return QStringLiteral("tsv");
    case SheetFormat::numbers:
        return QStringLiteral("numbers");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

QString label(SheetFormat f) {
    switch (f) {
    case SheetFormat::xlsx:
        return QStringLiteral("Excel workbook");
    case SheetFormat::csv:
        return QStringLiteral("CSV");
    case SheetFormat::tsv:
        return QStringLiteral("Tab-separated text");
    case SheetFormat::numbers:
        return QStringLiteral("Numbers (exported to .xlsx)");
    }
    return QString();
}

// Tries each listed format and compares exactly, so "XLSX" gives nullopt; a new format must join
// this list too or its raw name won't parse.
std::optional<SheetFormat> parseSheetFormat(const QString& raw) {
    for (SheetFormat f :
         {SheetFormat::xlsx, SheetFormat::csv, SheetFormat::tsv, SheetFormat::numbers})
        if (rawValue(f) == raw)
            return f;
    return std::nullopt;
}

size_t qHash(SheetFormat f, size_t seed) {
    return ::qHash(rawValue(f), seed);
}

QString Workbook::summary() const {
    qint64 rows = 0;
    // Blank rows inside a sheet count as well.
    for (const SheetGrid& sheet : sheets)
        rows += sheet.rowCount();
    // Only exactly one is singular: sheets of 3 and 4 rows give "2 sheets · 7 rows", none "0
    // sheets · 0 rows".
    const QString sheetPart = sheets.size() == 1 ? QStringLiteral("1 sheet")
                                                 : QStringLiteral("%1 sheets").arg(sheets.size());
    const QString rowPart =
        rows == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(rows);
    return sheetPart + QStringLiteral(" \u00B7 ") + rowPart;
}

} // namespace vellumet

#pragma once

// A read spreadsheet: its name, the kind of file it came from, its sheets and
// the notes for the user. Readers build it; comparisons, exports and windows
// only read it. Sheets are shared grids, so copying a workbook copies no
// cells. Nothing here refers to a file.

#include "workbook/CellNumbers.h"
#include "workbook/SheetGrid.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace vellumet {

enum class SheetFormat { xlsx, csv, tsv, numbers };

// "xlsx", "csv", "tsv", "numbers": the coded form.
QString rawValue(SheetFormat f);
// The text shown under a workbook's name: "Excel workbook", "CSV"...
QString label(SheetFormat f);
// Exactly the four raw values, letter case included; none for any other text.
std::optional<SheetFormat> parseSheetFormat(const QString& raw);
size_t qHash(SheetFormat f, size_t seed = 0);

struct Workbook {
    QString name{}; // the name shown for the file
    SheetFormat format = SheetFormat::xlsx;
    QList<SheetGrid> sheets{}; // in workbook order
    QStringList notes{};       // warnings that did not stop the read

    // "1 sheet · 1 row", "3 sheets · 120 rows", "0 sheets · 0 rows".
    QString summary() const;
};

} // namespace vellumet

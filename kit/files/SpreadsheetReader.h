#pragma once

// The one entry that turns a spreadsheet file into a Workbook: Excel
// workbooks go to the Excel reader, comma- and tab-separated text to the
// delimited-text reader, and every other kind is refused with one sentence
// before the file is opened. The workbook returned owns its cells.

#include "base/Errors.h"
#include "workbook/Workbook.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <optional>

namespace vellumet::SpreadsheetReader {

// The lower-case extensions that count as spreadsheets; "txt" is not one of
// them, although read accepts it.
const QSet<QString>& extensions();

// Whether the path's extension, lower-cased, is a spreadsheet's; only the
// name is looked at.
bool isSpreadsheet(const QString& path);

// Reads one file. `displayName` names the workbook exported from a Numbers
// file and marks it as coming from Numbers. Throws ReadError for a file
// refused or not understood, FileReadError when it cannot be read.
Workbook read(const QString& path, const std::optional<QString>& displayName = std::nullopt);

// The delimited-text reader over bytes in memory: tab-separated when
// `tabs`, else with the delimiter detected. Never fails.
Workbook csv(QByteArrayView bytes, const QString& name, bool tabs);

} // namespace vellumet::SpreadsheetReader

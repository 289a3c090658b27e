#pragma once

// The cell formats of a workbook's styles part (xl/styles.xml): for each one,
// the kind of its number format and a short description of its formatting
// for the user (bold · 14 pt · fill FFFF00 · format 0.00%).
//
// Only fonts (bold, italic, underline, strike-through, size, colour), fill
// colours and number formats are read; borders, alignment, protection and
// named styles are not. Ids out of range contribute nothing; nothing read is
// kept after the call but the returned values.

#include "xlsx/NumberFormat.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace vellumet::XLSXReader {

// One cell format, as the cells whose "s" attribute names it show.
struct Style {
    NumberFormat format;
    std::optional<QString> description; // none for a format that changes nothing

    friend bool operator==(const Style&, const Style&) = default;
};

// The codes of the built-in format ids used in descriptions (14 is
// "m/d/yyyy"). Built once.
const QHash<qint64, QString>& builtInFormatCodes();

// One style per xf element of the cellXfs section, in order, so a cell's "s"
// index picks its style. Throws ReadError "Part of the workbook couldn’t be
// read (…)." when the part is not well-formed XML.
QList<Style> readStyles(QByteArrayView bytes);

} // namespace vellumet::XLSXReader

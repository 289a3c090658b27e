#pragma once

// Comma- and tab-separated text: splitting text into rows of fields with the
// usual double-quote rules, and reading a delimited file into a one-sheet
// Workbook, its encoding, text test and delimiter taken as
// csv/DelimitedGuess.h guesses them.
//
// Nothing here fails: undecodable bytes become U+FFFD (or Windows-1252
// characters) and the not-text note warns the user. The grid is bounded
// by the workbook budget (WorkbookLimits): blank lines and empty fields
// cost a byte of the file each, but a grid position each once a filled
// field follows them; a file past the budget keeps the rows before it
// and gets the too-large note. Every step is one pass, linear in the
// input; reading builds the grid while it splits, without a list of rows
// in between, and may take the bytes in a piece at a time (a field cut
// between pieces is walked again whole, so the pieces grow only for a
// field longer than half of one). Results own their texts and keep no
// reference to the bytes or the text given.

#include "csv/DelimitedGuess.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookLimits.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace vellumet::DelimitedText {

// The notes a delimited file can draw.
QString notTextNote();
QString tooLargeNote(const QString& sheet);

// Rows of fields. A double quote opens a quoted field only at a field's
// start, "" inside one is a quote; CR, LF and CR LF end rows; a final
// line break adds no row and an unterminated quote keeps the rest of the
// text. Without a delimiter, detectDelimiter chooses one.
QList<QStringList> splitDelimited(QStringView text,
                                  std::optional<char16_t> delimiter = std::nullopt);

// Bytes readUTF8Source takes in at a time from a source.
inline constexpr qsizetype kPieceBytes = qsizetype(1) << 18;

// What a read may use: the grid's budget of stored cells, and the bytes
// taken from a source at a time. Tests lower both to reach them with small
// files; the defaults are the application's.
struct ReadBudget {
    qint64 maxStoredCells = WorkbookLimits::maxStoredCells;
    qsizetype pieceBytes = kPieceBytes;
};

// A one-sheet workbook named `name` from the bytes of a delimited file:
// tab-separated (format tsv) when `tabs`, else with the delimiter detected
// (format csv). The sheet is named after `name` without its extension, or
// "Sheet1" when nothing is left. Never fails.
Workbook readWorkbook(QByteArrayView bytes, const QString& name, bool tabs,
                      const ReadBudget& budget = {});
// The same for bytes that are well-formed UTF-8 (after a byte-order mark
// or without one), split as they are and each field decoded as it is
// placed; none for any other bytes, found at the first field that is not,
// which readWorkbook then decodes whole first. A caller holding a large
// file may rather decode such bytes itself, free them, and call readText.
std::optional<Workbook> readUTF8Workbook(QByteArrayView bytes, const QString& name, bool tabs,
                                         const ReadBudget& budget = {});
// A reader of a file's bytes in order: writes up to `room` bytes to `into`
// and returns how many, 0 once the file has ended. It throws what reading
// the file throws, and the read stops there.
using ByteSource = std::function<qsizetype(char* into, qsizetype room)>;
// readUTF8Workbook for the bytes a source gives, read a piece at a time
// while the grid is built, so a large file is never held whole: only a
// piece, and a field longer than one, is. None as there (the source then
// read partly), and the caller decodes the bytes whole instead.
// expectedBytes, how many the source likely gives (a file's size, or 0),
// lets a large grid be laid out at once; the result does not depend on it.
std::optional<Workbook> readUTF8Source(const ByteSource& source, qint64 expectedBytes,
                                       const QString& name, bool tabs,
                                       const ReadBudget& budget = {});
// The same for text already decoded; taking it whole lets a caller free the
// bytes before the split.
Workbook readText(QString text, const QString& name, bool tabs, const ReadBudget& budget = {});

} // namespace vellumet::DelimitedText

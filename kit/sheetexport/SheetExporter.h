#pragma once

// The spreadsheet exports: a finished SheetComparison as a CSV change list,
// as the printable change report and as that report on PDF pages. Pure
// functions of the comparison: nothing is read from disk and nothing is
// kept between calls. Cell texts come from untrusted files, so they reach
// the outputs only as data: the CSV guards and quotes every field, and the
// report lays every text out as plain runs (never markup).
//
// A report longer than the page cap ends with a notice counting the changes
// it misses; the text behind it is built only as far as can still be laid
// out within the cap.

#include "sheet/SheetComparison.h"
#include "styledtext/PdfPages.h"
#include "styledtext/StyledText.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace vellumet::SheetExporter {

// The change list: a header line, then one line of ten fields per change
// in stored order, every line ended by CR LF. Never fails.
QString csv(const SheetComparison& comparison);

// The printable change report: title, both workbooks, the comparison's
// date and options, the readers' notes, the counts, a line per sheet and a
// heading with the old and new texts per change. Changes that would start
// past `maxPages` pages for certain are left out, as the pages would cut
// them anyway.
StyledText reportText(const SheetComparison& comparison, int maxPages = PdfPages::kMaxPages);

// The report on US Letter pages, titled after the revised workbook. Throws
// ExportError when no PDF can be written.
QByteArray reportPDF(const SheetComparison& comparison, int maxPages = PdfPages::kMaxPages);
// The same, with the characters of the report that no installed font draws.
PdfPages::ReportFile reportFile(const SheetComparison& comparison,
                                int maxPages = PdfPages::kMaxPages);

// One CSV field: none is empty; a text a spreadsheet application would run
// as a formula gets an apostrophe in front; a text holding a comma, a
// double quote or a line break is quoted.
QString csvField(const std::optional<QString>& value);

// "Number differences up to 0.5 ignored; extra spaces ignored.", or empty
// when no option is worth a mention.
QString optionsLine(const SheetCompareOptions& options);

// "1 changed value, 2 rows moved"; empty when nothing is counted.
QString countsLine(const SheetCounts& counts);

} // namespace vellumet::SheetExporter

#pragma once

// The document writers: the redline as styled text and as HTML, RTF and Word
// files, the change report and the PDF pages that any styled text is laid
// out on.

#include "base/Errors.h"
#include "compare/Comparison.h"
#include "document/Document.h"
#include "styledtext/DateText.h"
#include "styledtext/PdfPages.h"
#include "styledtext/ReportStyle.h"
#include "styledtext/StyledText.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vellumet {

namespace Exporter {

// The whole redline: a bold title, then every paragraph with its labels and
// notes, each ending in a line end.
StyledText redlineText(const Comparison& comparison, double size);

// The redline as one self-contained HTML page: a header with both names and
// the counts, then one element per paragraph. Every text from the documents
// is escaped. Never fails.
QString html(const Comparison& comparison);

// The redline text at 12 pt as an RTF document. Never fails.
QByteArray rtf(const Comparison& comparison);

// The redline as a Word document: a title, a summary line, one paragraph of
// formatted runs per redline paragraph, and a footer. Never fails.
QByteArray docx(const Comparison& comparison);

// The printable change report.
StyledText reportText(const Comparison& comparison);

// The change report on PDF pages, titled after the revised document. A
// report cut at the page cap ends with a line saying how many changes are
// missing or incomplete. Throws ExportError when no PDF can be written.
QByteArray reportPDF(const Comparison& comparison, int maxPages = PdfPages::kMaxPages);
// The same, with the characters of the report that no installed font draws.
PdfPages::ReportFile reportFile(const Comparison& comparison, int maxPages = PdfPages::kMaxPages);

// The text laid out on US Letter pages with the title and page number in
// each page's footer; the title and creator are set in the document
// information. A text longer than the page cap ends with a line saying that
// the rest is left out. Throws ExportError when no PDF can be written.
QByteArray pdf(const StyledText& text, const QString& title);
// The same, closing a cut text with the caller's own notice.
QByteArray pdf(const StyledText& text, const QString& title, const PdfPages::CutNotice& notice,
               int maxPages = PdfPages::kMaxPages);

using ChangeSpans = ReportStyle::ChangeSpans;
using ReportStyle::reportCutNotice;

// "about 3 pages", "1 page".
QString pageCountText(const ExtractedDocument& document);

// "Ignoring case, spacing." or "Nothing ignored.".
QString optionsLine(bool ignoreCase, bool ignoreWhitespace, bool ignorePunctuation,
                    bool ignoreHeadersFooters);

using vellumet::dateText;

} // namespace Exporter

} // namespace vellumet

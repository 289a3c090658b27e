/*
 * Turns the current comparison into a file or a printout. Both export_ and printReport do nothing
 * without a comparison; otherwise they pack what the job needs into a callable and pass it to
 * startExport or startPrint with a JobTarget. The two targets name the same busy flag, the same
 * channel and setError, so exports and printing share one state in the model. exportRequest
 * supplies the dialog texts and the proposed file name.
 */
#include "models/AppModel.h"
#include "models/Saving.h"

// Exports and the printed report of the document window.

namespace vellumet::models {

namespace {

const QString kReportMessage =
    QStringLiteral("Summary counts and every change with its page and paragraph.");
const QString kRedlineMessage =
    QStringLiteral("The revised text with deletions struck through and insertions underlined.");

} // namespace

// The name is the base from exportBaseName plus a suffix for the kind: a base of "Lease" gives
// "Lease change report.pdf" for the report and "Lease redline.docx" for Word.
FileRequest AppModel::exportRequest(ExportKind kind, const QString& revisedName) {
    const QString base = exportBaseName(revisedName);
    switch (kind) {
    case ExportKind::report:
        return {.message = kReportMessage,
                .nameFilters = {QStringLiteral("PDF (*.pdf)")},
                .proposedName = base + QStringLiteral(" change report.pdf")};
    case ExportKind::html:
        return {.message = kRedlineMessage,
                .nameFilters = {QStringLiteral("HTML (*.html)")},
                .proposedName = base + QStringLiteral(" redline.html")};
    case ExportKind::rtf:
        return {.message = kRedlineMessage,
                .nameFilters = {QStringLiteral("Rich Text (*.rtf)")},
                .proposedName = base + QStringLiteral(" redline.rtf")};
    case ExportKind::docx:
        return {.message = kRedlineMessage,
                .nameFilters = {QStringLiteral("Word Document (*.docx)")},
                .proposedName = base + QStringLiteral(" redline.docx")};
    }
    // Reached only by a value that none of the cases names; the caller then gets an empty request.
    return {};
}

void AppModel::export_(ExportKind kind) {
    if (!comparison_)
        return;
    const Services& services = seams_.services;
    std::function<ExportContent(const Comparison&)> content;
    switch (kind) {
    case ExportKind::report:
        // Each case copies just the one service it needs into the callable, which therefore keeps
        // no reference to seams_. Only the report also passes on withoutFont.
        content = [report = services.reportPDF](const Comparison& c) {
            const PdfPages::ReportFile file = report(c);
            return ExportContent{.bytes = file.pdf, .withoutFont = file.withoutFont};
        };
        break;
    case ExportKind::html:
        content = [html = services.html](const Comparison& c) {
            return ExportContent{.bytes = html(c).toUtf8()};
        };
        break;
    case ExportKind::rtf:
        content = [rtf = services.rtf](const Comparison& c) {
            return ExportContent{.bytes = rtf(c)};
        };
        break;
    case ExportKind::docx:
        content = [docx = services.docx](const Comparison& c) {
            return ExportContent{.bytes = docx(c)};
        };
        break;
    }
    // Saved beside the revised file by default.
    FileRequest request = exportRequest(kind, comparison_->new_().name);
    request.folder = folderBeside(urls_, Side::revised);
    // The callable takes its own copy of comparison_, so a comparison that replaces it in the
    // model does not change what this export writes.
    startExport(seams_,
                JobTarget{.context = this,
                          .busy = &status_.busy(),
                          .channel = &exports_,
                          .fail = [this](const QString& message) { setError(message); }},
                request, [content, comparison = comparison_] { return content(*comparison); });
}

void AppModel::printReport() {
    if (!comparison_)
        return;
    startPrint(seams_,
               JobTarget{.context = this,
                         .busy = &status_.busy(),
                         .channel = &exports_,
                         .fail = [this](const QString& message) { setError(message); }},
               reportTitle(comparison_->new_().name),
               [reportText = seams_.services.reportText, comparison = comparison_] {
                   return reportText(*comparison);
               });
}

} // namespace vellumet::models

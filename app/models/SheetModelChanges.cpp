#include "models/Saving.h"
#include "models/SheetModel.h"

#include <QPointer>
#include <algorithm>

// Stepping through the listed changes, exports and the printed report of the
// spreadsheet window. Progress and error texts are the shared status's;
// without it the work runs without a progress text and its failure is
// dropped.

namespace vellumet::models {

namespace {

// Where the jobs of `sheets` report: the shared progress and error texts.
JobTarget targetOf(SheetModel* sheets, RequestCounter& channel) {
    WindowStatus* status = sheets->status();
    return JobTarget{.context = sheets,
                     .busy = status ? &status->busy() : nullptr,
                     .channel = &channel,
                     .fail = [status = QPointer<WindowStatus>(status)](const QString& message) {
                         if (status)
                             status->setError(message);
                     }};
}

} // namespace

void SheetModel::step(int delta) {
    const QList<int>& listed = visibleChanges();
    const qsizetype n = listed.size();
    if (n == 0)
        return;
    // Any step, however long, lands in the list.
    const auto wrapped = [n](qsizetype i) { return (i % n + n) % n; };
    qsizetype next = delta > 0 ? 0 : n - 1;
    // Listed in the comparison's order, so the ids ascend.
    const auto at =
        selected_ ? std::lower_bound(listed.begin(), listed.end(), *selected_) : listed.end();
    if (at != listed.end() && *at == *selected_) {
        next = wrapped((at - listed.begin()) + delta);
    } else if (const std::optional<int> after = firstChangeAfterCell()) {
        // Between the listed changes before the cell and those after it.
        const qsizetype gap =
            std::lower_bound(listed.begin(), listed.end(), *after) - listed.begin();
        next = wrapped(delta > 0 ? gap + delta - 1 : gap + delta);
    }
    select(listed[next]);
}

FileRequest SheetModel::exportRequest(SheetExportKind kind, const QString& revisedName) {
    const QString base = exportBaseName(revisedName);
    if (kind == SheetExportKind::csv)
        return {.message = QStringLiteral(
                    "One row per change: sheet, cells, old and new values and formulas."),
                .nameFilters = {QStringLiteral("CSV (*.csv)")},
                .proposedName = base + QStringLiteral(" changes.csv")};
    return {.message = QStringLiteral(
                "Every change with its sheet and cell, old → new values and formulas."),
            .nameFilters = {QStringLiteral("PDF (*.pdf)")},
            .proposedName = base + QStringLiteral(" change report.pdf")};
}

void SheetModel::export_(SheetExportKind kind) {
    if (!comparison_)
        return;
    std::function<ExportContent(const SheetComparison&)> content;
    if (kind == SheetExportKind::csv)
        content = [csv = seams_.services.sheetCSV](const SheetComparison& c) {
            return ExportContent{.bytes = csv(c).toUtf8()};
        };
    else
        content = [report = seams_.services.sheetReportPDF](const SheetComparison& c) {
            const PdfPages::ReportFile file = report(c);
            return ExportContent{.bytes = file.pdf, .withoutFont = file.withoutFont};
        };
    // Saved beside the revised file by default.
    FileRequest request = exportRequest(kind, comparison_->new_().name);
    request.folder = folderBeside(urls_, Side::revised);
    startExport(seams_, targetOf(this, exports_), request,
                [content, comparison = comparison_] { return content(*comparison); });
}

void SheetModel::printReport() {
    if (!comparison_)
        return;
    startPrint(seams_, targetOf(this, exports_), reportTitle(comparison_->new_().name),
               [reportText = seams_.services.sheetReportText, comparison = comparison_] {
                   return reportText(*comparison);
               });
}

} // namespace vellumet::models

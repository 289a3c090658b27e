#pragma once

// What the window models call in the library, as replaceable functions: the
// defaults are the library's own calls, tests put fakes in their place. The
// functions are synchronous and keep no state; the models call the reading,
// comparing and deriving ones inside background jobs and store what they
// return as shared, immutable values. Every service has a default.

#include "compare/Comparison.h"
#include "document/Document.h"
#include "models/Modes.h"
#include "numbers/NumbersExport.h"
#include "on-device-model/ai/AIAvailability.h"
#include "on-device-model/ai/AIModel.h"
#include "on-device-model/ai/SummaryPoint.h"
#include "redline/RedlineParagraph.h"
#include "sheet/SheetCompareOptions.h"
#include "sheet/SheetComparison.h"
#include "styledtext/PdfPages.h"
#include "styledtext/StyledText.h"
#include "workbook/Workbook.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace vellumet::models {

struct Services {
    // Documents.
    // Throws Stopped once `stop` is requested, where the reader can stop.
    std::function<ExtractedDocument(const QString& path, bool ocr, std::stop_token stop)>
        readDocument;
    std::function<Comparison(const ExtractedDocument& original, const ExtractedDocument& revised,
                             const CompareOptions& options)>
        compare;
    std::function<QList<RedlineParagraph>(const Comparison&)> redline;
    // The change report's PDF, with the characters no installed font draws.
    std::function<PdfPages::ReportFile(const Comparison&)> reportPDF;
    std::function<StyledText(const Comparison&)> reportText;
    std::function<QString(const Comparison&)> html;
    std::function<QByteArray(const Comparison&)> rtf;
    std::function<QByteArray(const Comparison&)> docx;
    // The built-in sample document of a side, read under its own name.
    std::function<ExtractedDocument(Side)> sampleDocument;

    // Spreadsheets.
    std::function<bool(const QUrl&)> isSpreadsheet;
    // `displayName` names a workbook exported from a Numbers file.
    std::function<Workbook(const QString& path, const std::optional<QString>& displayName)>
        readWorkbook;
    // Has Numbers export a Numbers file to Excel; the handle owns the folder
    // of the export, removed when the handle goes.
    std::function<NumbersExport::ExportedWorkbook(const QString& path)> exportNumbers;
    std::function<SheetComparison(const Workbook& original, const Workbook& revised,
                                  const SheetCompareOptions& options)>
        compareSheets;
    std::function<PdfPages::ReportFile(const SheetComparison&)> sheetReportPDF;
    std::function<StyledText(const SheetComparison&)> sheetReportText;
    std::function<QString(const SheetComparison&)> sheetCSV;
    // The built-in sample workbook of a side.
    std::function<Workbook(Side)> sampleWorkbook;

    // The on-device model at the server named (none: none named), asked
    // afresh on every call. Both may wait on the server for its time-out:
    // the models call them on workers only.
    std::function<AIAvailability(const std::optional<QUrl>& server)> availability;
    // A model to summarise with when one is available now; null otherwise.
    std::function<std::shared_ptr<const AIModel>(const std::optional<QUrl>& server)> onDeviceModel;
    // The summary of a comparison, the model naming values; throws
    // AIFailure, `cancelled` once `stop` is requested during a request.
    std::function<Summary(std::shared_ptr<const AIModel> model, const Comparison& comparison,
                          std::stop_token stop)>
        summarize;

    // The library's own calls.
    static Services standard();
};

} // namespace vellumet::models

/*
 * Fills the service table with the library's own calls, so that the window models reach readers,
 * comparers, exporters, samples and the on-device model through replaceable slots. Some slots hold
 * a library function's address; the others hold small lambdas that pass on arguments, pick a
 * sample by side or supply a time limit. No lambda captures anything, so two tables made here
 * behave alike.
 */
#include "models/Services.h"

#include "compare/Comparer.h"
#include "docx/DocxReader.h"
#include "files/DocumentReader.h"
#include "files/SpreadsheetReader.h"
#include "on-device-model/ai/OnDeviceAI.h"
#include "redline/Exporter.h"
#include "samples/Samples.h"
#include "samples/SheetSamples.h"
#include "sheet/SheetCompare.h"
#include "sheetexport/SheetExporter.h"
#include "summary/ChangeSummarizer.h"

#include <chrono>

namespace vellumet::models {

namespace {

// Each naming request of a summary may take this long: a model on this
// machine answers a few dozen tokens in seconds, and a user who pressed the
// button should not wait much longer for one line.
constexpr std::chrono::seconds kNamingTimeLimit{20};

} // namespace

// Designated initialisers must follow the order in which Services declares its members, so a new
// service goes at the same place in both. A slot left out here would still compile as an empty
// std::function and throw std::bad_function_call when called.
Services Services::standard() {
    return Services{
        .readDocument = &DocumentReader::read,
        .compare = &Comparer::compare,
        .redline = [](const Comparison& c) { return vellumet::redline(c); },
        .reportPDF = [](const Comparison& c) { return Exporter::reportFile(c); },
        .reportText = &Exporter::reportText,
        .html = &Exporter::html,
        .rtf = &Exporter::rtf,
        .docx = &Exporter::docx,
        .sampleDocument =
            [](Side side) {
                // The sample takes the same path as a docx file's bytes, with its own name passed
                // along.
                return side == Side::original
                           ? DocxReader::read(Samples::oldDocx(), Samples::oldName())
                           : DocxReader::read(Samples::newDocx(), Samples::newName());
            },
        .isSpreadsheet =
            [](const QUrl& url) { return SpreadsheetReader::isSpreadsheet(url.fileName()); },
        .readWorkbook = &SpreadsheetReader::read,
        .exportNumbers = [](const QString& path) { return NumbersExport::exportDocument(path); },
        .compareSheets = &SheetComparer::compare,
        .sheetReportPDF = [](const SheetComparison& c) { return SheetExporter::reportFile(c); },
        .sheetReportText = [](const SheetComparison& c) { return SheetExporter::reportText(c); },
        .sheetCSV = &SheetExporter::csv,
        .sampleWorkbook =
            [](Side side) {
                return side == Side::original ? SheetSamples::old() : SheetSamples::new_();
            },
        .availability =
            [](const std::optional<QUrl>& server) { return OnDeviceAI::availability(server); },
        .onDeviceModel =
            [](const std::optional<QUrl>& server) { return OnDeviceAI::model(server); },
        .summarize =
            [](std::shared_ptr<const AIModel> model, const Comparison& comparison,
               std::stop_token stop) {
                // The model is taken by value and moved on, so it stays alive for the whole call
                // even if the caller lets go of its own reference meanwhile.
                return ChangeSummarizer(std::move(model), kNamingTimeLimit)
                    .summary(comparison, stop);
            },
    };
}

} // namespace vellumet::models

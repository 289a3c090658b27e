#pragma once

// Seams for tests of the whole window and its menus: the real library,
// spreadsheets told apart and read by their files, and every comparison
// counted as it runs.

#include "files/SpreadsheetReader.h"
#include "models/AppModel.h"
#include "tests/models/ModelFakes.h"

#include <QString>
#include <memory>

namespace vellumet::views::testing {

// How often each comparison ran.
struct Calls {
    int documents = 0;
    int sheets = 0;
};

// Jobs run on `runner`; the settings are kept in the file `defaults`, or
// nowhere when it is empty; the on-device model answers `availability`.
inline models::Seams windowSeams(std::shared_ptr<models::Runner> runner,
                                 std::shared_ptr<Calls> calls, AIAvailability availability,
                                 const QString& defaults) {
    models::Seams s{.runner = std::move(runner)};
    if (!defaults.isEmpty())
        s.defaults = std::make_shared<models::IniUserDefaults>(defaults);
    s.services.isSpreadsheet = [](const QUrl& url) {
        return SpreadsheetReader::isSpreadsheet(url.toLocalFile());
    };
    s.services.readWorkbook = &SpreadsheetReader::read;
    auto compare = s.services.compare;
    s.services.compare = [compare, calls](const ExtractedDocument& a, const ExtractedDocument& b,
                                          const CompareOptions& o) {
        ++calls->documents;
        return compare(a, b, o);
    };
    auto compareSheets = s.services.compareSheets;
    s.services.compareSheets = [compareSheets, calls](const Workbook& a, const Workbook& b,
                                                      const SheetCompareOptions& o) {
        ++calls->sheets;
        return compareSheets(a, b, o);
    };
    s.services.availability = [availability](const std::optional<QUrl>&) { return availability; };
    return s;
}

} // namespace vellumet::views::testing

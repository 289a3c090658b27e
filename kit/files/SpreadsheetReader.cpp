#include "files/SpreadsheetReader.h"

#include "base/Brand.h"
#include "base/Quoted.h"
#include "csv/DelimitedText.h"
#include "files/FileBytes.h"
#include "text/Text.h"
#include "xlsx/XLSXReader.h"

#include <QFile>
#include <QFileInfo>

namespace vellumet::SpreadsheetReader {

namespace {

ReadError numbersFileError(const QString& name) {
    return ReadError(
        quoted(name) + QStringLiteral(" is a Numbers file. ") + Brand::name +
        QStringLiteral(" asks Numbers to export it to Excel first; if that didn\u2019t "
                       "work, open it in Numbers, choose File \u203A Export To \u203A "
                       "Excel, and compare the .xlsx."));
}

ReadError olderExcelError(const QString& name) {
    return ReadError(quoted(name) +
                     QStringLiteral(" is an older Excel file (.xls). Open it in Excel or Numbers "
                                    "and save it as .xlsx (or CSV), then compare that."));
}

ReadError unknownKindError(const QString& name) {
    return ReadError(
        QStringLiteral("Spreadsheet mode compares Excel (.xlsx), CSV, TSV and Numbers files. ") +
        quoted(name) + QStringLiteral(" is none of these."));
}

Workbook readDelimited(const QString& path, const QString& name, bool tabs) {
    return DelimitedText::readFile(readFileBytes(path), name, tabs);
}

// A display name is given only for the workbook Numbers exported, so the
// workbook is marked as coming from Numbers.
Workbook readExcel(const QString& path, const QString& name, bool fromNumbers) {
    Workbook workbook = XLSXReader::readWorkbook(readFileBytes(path), name);
    if (fromNumbers)
        workbook.format = SheetFormat::numbers;
    return workbook;
}

} // namespace

const QSet<QString>& extensions() {
    static const QSet<QString> set{
        QStringLiteral("xlsx"), QStringLiteral("xlsm"), QStringLiteral("csv"),
        QStringLiteral("tsv"),  QStringLiteral("tab"),  QStringLiteral("numbers"),
        QStringLiteral("xls"),
    };
    return set;
}

bool isSpreadsheet(const QString& path) {
    return extensions().contains(text::lowercased(QFileInfo(path).suffix()));
}

Workbook read(const QString& path, const std::optional<QString>& displayName) {
    const QFileInfo info(path);
    const QString ext = text::lowercased(info.suffix());
    const QString name = displayName.value_or(info.fileName());

    if (ext == u"xlsx" || ext == u"xlsm")
        return readExcel(path, name, displayName.has_value());
    // Only .csv files get delimiter detection; the others are tab-separated.
    if (ext == u"csv" || ext == u"tsv" || ext == u"tab" || ext == u"txt")
        return readDelimited(path, name, ext != u"csv");
    if (ext == u"numbers")
        throw numbersFileError(name);
    if (ext == u"xls")
        throw olderExcelError(name);
    throw unknownKindError(name);
}

Workbook readNumbers(const QString& path, const NumbersExport::Platform& platform) {
    const NumbersExport::ExportedWorkbook exported = NumbersExport::exportDocument(path, platform);
    return read(exported.path(), QFileInfo(path).fileName());
}

Workbook csv(QByteArrayView bytes, const QString& name, bool tabs) {
    return DelimitedText::readWorkbook(bytes, name, tabs);
}

} // namespace vellumet::SpreadsheetReader

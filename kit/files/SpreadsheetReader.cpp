#include "files/SpreadsheetReader.h"

#include "base/Brand.h"
#include "base/Errors.h"
#include "base/Quoted.h"
#include "csv/DelimitedText.h"
#include "files/FileBytes.h"
#include "text/Text.h"
#include "workbook/BlockArray.h"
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

// A delimited file's bytes whole, for a file that must be decoded before
// it is split, in memory advised for large pages: first touching tens of
// megabytes page by page can cost more than reading them. A file that is not the
// size it said it was (it changed, or it is no ordinary file) is read as
// any other file is.
class FileBuffer {
public:
    FileBuffer(const QString& path, const QString& name) {
        QFile file(path);
        openForReading(file, name, QIODevice::Unbuffered);
        const qint64 size = file.size();
        if (size > 0) {
            size_ = size_t(size);
            data_ = static_cast<char*>(LargeMemory::allocate(size_));
            qint64 got = 0;
            while (got < size) {
                const qint64 n = file.read(data_ + got, size - got);
                if (n <= 0)
                    break;
                got += n;
            }
            char extra = 0;
            if (file.error() == QFileDevice::NoError && got == size && file.read(&extra, 1) == 0)
                return;
            release();
        }
        fallback_ = readFileBytes(path, name);
    }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer() { release(); }

    QByteArrayView bytes() const {
        return data_ ? QByteArrayView(data_, qsizetype(size_)) : QByteArrayView(fallback_);
    }

    void release() {
        if (data_)
            LargeMemory::release(data_, size_);
        data_ = nullptr;
        size_ = 0;
        fallback_ = QByteArray();
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    QByteArray fallback_;
};

// Well-formed UTF-8, what nearly every delimited file is, is read a piece
// at a time while the grid is built; any other file is read again whole
// and decoded, and its bytes go as soon as they are, so a large file is
// not held twice over while it is split.
Workbook readDelimited(const QString& path, const QString& name, bool tabs) {
    {
        QFile file(path);
        openForReading(file, name, QIODevice::Unbuffered);
        const DelimitedText::ByteSource source = [&file, &name](char* into, qsizetype room) {
            const qint64 got = file.read(into, room);
            if (got < 0)
                throw FileReadError::reading(name, FileReadError::clause(file.errorString()));
            return qsizetype(got);
        };
        if (std::optional<Workbook> read =
                DelimitedText::readUTF8Source(source, file.size(), name, tabs))
            return *std::move(read);
    }
    FileBuffer file(path, name);
    QString text = DelimitedText::decodeText(file.bytes());
    file.release();
    return DelimitedText::readText(std::move(text), name, tabs);
}

// A display name is given only for the workbook Numbers exported, so the
// workbook is marked as coming from Numbers.
Workbook readExcel(const QString& path, const QString& name, bool fromNumbers) {
    Workbook workbook = XLSXReader::readWorkbook(readFileBytes(path, name), name);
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

Workbook csv(QByteArrayView bytes, const QString& name, bool tabs) {
    return DelimitedText::readWorkbook(bytes, name, tabs);
}

} // namespace vellumet::SpreadsheetReader

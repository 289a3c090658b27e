/*
 * Picks a reader by the file's lower-cased extension and returns what it extracts. Word files and
 * PDFs are loaded whole first, while plain text is streamed from the open file. The file name,
 * without its folder, goes along to the readers and into the error messages.
 */
#include "files/DocumentReader.h"

#include "base/Brand.h"
#include "base/Quoted.h"
#include "document/PlainText.h"
#include "docx/DocxReader.h"
#include "files/FileBytes.h"
#include "pdf/PDFReader.h"
#include "text/Text.h"

#include <QFile>
#include <QFileInfo>

namespace vellumet {

namespace DocumentReader {

namespace {

// A plain-text file read as it comes, a paragraph at a time: neither its
// bytes nor its whole text are ever held at once.
ExtractedDocument readPlainTextFile(const QString& path, const QString& name) {
    QFile file(path);
    openForReading(file, name);
    return PlainText::read(file, name);
}

} // namespace

ExtractedDocument readPlainText(QByteArrayView bytes, const QString& name) {
    return PlainText::read(bytes, name);
}

const QSet<QString>& extensions() {
    // Built once, on the first call, and shared by reference afterwards. It must be kept in step
    // with the branches in read().
    static const QSet<QString> set{
        QStringLiteral("docx"), QStringLiteral("docm"), QStringLiteral("dotx"),
        QStringLiteral("pdf"),  QStringLiteral("txt"),  QStringLiteral("text"),
        QStringLiteral("md"),
    };
    return set;
}

ExtractedDocument read(const QString& path, bool ocr, std::stop_token stop) {
    const QFileInfo info(path);
    const QString ext = text::lowercased(info.suffix());
    const QString name = info.fileName();

    if (ext == u"docx" || ext == u"docm" || ext == u"dotx")
        return DocxReader::read(readFileBytes(path, name), name);
    // Recognition and stopping concern just this branch; the others do not look at `ocr` or
    // `stop`.
    if (ext == u"pdf")
        return PDFReader::read(readFileBytes(path, name), name, ocr, std::move(stop));
    if (ext == u"txt" || ext == u"text" || ext == u"md")
        return readPlainTextFile(path, name);
    // Kept apart from the general refusal so that an older Word file gets its own message.
    if (ext == u"doc")
        throw DocxReader::olderWordFile(name);
    throw ReadError(Brand::name +
                    QStringLiteral(" compares Word documents (.docx), PDFs and plain text. ") +
                    quoted(name) + QStringLiteral(" is none of these."));
}

bool readsWithRecognition(const QString& path) {
    return text::lowercased(QFileInfo(path).suffix()) == u"pdf";
}

} // namespace DocumentReader

} // namespace vellumet

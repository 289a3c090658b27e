/*
 * Checks how DocumentReader::read picks a reader by a file's extension and what comes out: a Word
 * document, a PDF, plain text or a thrown error. Tests that need a file put it into a temporary
 * directory through write() and read it back from its path, so the directory has to outlive those
 * calls. readError() turns a refusal into its sentence, which lets a test compare messages as
 * plain strings.
 */
#include "CompareTestSupport.h"
#include "files/DocumentReader.h"
#include "zip/ZipWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vellumet;

namespace {

// Hands back the path, so a call can stand right inside read(). The QFile goes out of scope on
// return, which flushes and closes it before the file is read.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// Gives the sentence of the ReadError, or "no error" when the read succeeds. An exception of
// another type passes through and fails the test.
QString readError(const QString& path) {
    try {
        DocumentReader::read(path, false);
    } catch (const ReadError& e) {
        return e.message();
    }
    return "no error";
}

} // namespace

TEST(DocumentReader, Refusals) {
    const QTemporaryDir dir;
    struct Case {
        const char* name;
        const char16_t* message;
    };
    // The extension is matched in any case, since Report.DOC gets the .doc sentence, but the
    // message quotes the name as it was given. A name without an extension counts as an unknown
    // kind.
    const Case cases[] = {
        {"Report.doc", u"\u201CReport.doc\u201D is an older Word file (.doc). Open it in Word or "
                       u"Pages and save it as .docx, then compare that."},
        {"Report.DOC", u"\u201CReport.DOC\u201D is an older Word file (.doc). Open it in Word or "
                       u"Pages and save it as .docx, then compare that."},
        {"Report.rtf", u"Vellumet compares Word documents (.docx), PDFs and plain text. "
                       u"\u201CReport.rtf\u201D is none of these."},
        {"Report", u"Vellumet compares Word documents (.docx), PDFs and plain text. "
                   u"\u201CReport\u201D is none of these."},
    };
    for (const Case& c : cases) {
        // Refused files are never opened, so they need not exist.
        EXPECT_EQ(readError(dir.filePath(c.name)), QString::fromUtf16(c.message));
    }
}

TEST(DocumentReader, EveryListedExtensionIsRead) {
    // The desktop entry offers the application for these; none of them may
    // end in the refusal of an unknown kind.
    const QTemporaryDir dir;
    for (const QString& extension : DocumentReader::extensions())
        EXPECT_FALSE(readError(write(dir, "file." + extension, "text")).contains("is neither"))
            << extension.toStdString();
    EXPECT_FALSE(DocumentReader::extensions().contains("doc"));
}

TEST(DocumentReader, PlainText) {
    const QTemporaryDir dir;
    const ExtractedDocument utf8 =
        DocumentReader::read(write(dir, "Notes.TXT", "Caf\xC3\xA9 one\n\nTwo"), false);
    EXPECT_EQ(utf8.name, "Notes.TXT");
    EXPECT_EQ(utf8.format, SourceFormat::text);
    // Stops the test on a wrong count, since the next line indexes into the list.
    ASSERT_EQ(utf8.blocks.size(), 2);
    EXPECT_EQ(utf8.blocks[0].text, QStringLiteral("Caf\u00E9 one"));

    // A space and an m follow 0xE9 and 0xE8, so the bytes are no UTF-8 and are read as one letter
    // each.
    const ExtractedDocument latin1 =
        DocumentReader::read(write(dir, "old.md", "Caf\xE9 cr\xE8me"), false);
    ASSERT_EQ(latin1.blocks.size(), 1);
    EXPECT_EQ(latin1.blocks[0].text, QStringLiteral("Caf\u00E9 cr\u00E8me"));

    // A file without bytes is no error: it has no blocks, yet one page.
    const ExtractedDocument empty = DocumentReader::read(write(dir, "empty.text", ""), false);
    EXPECT_TRUE(empty.blocks.isEmpty());
    EXPECT_EQ(empty.pageCount, 1);
}

// Editors add the mark silently, so a file reads the same with and without
// it; only the first one is a mark.
TEST(DocumentReader, PlainTextDropsOneByteOrderMark) {
    const auto firstBlock = [](QByteArrayView bytes) {
        const ExtractedDocument doc = DocumentReader::readPlainText(bytes, QStringLiteral("a.txt"));
        return doc.blocks.isEmpty() ? QString() : doc.blocks[0].text;
    };
    EXPECT_EQ(firstBlock("\xEF\xBB\xBFOne\n\nTwo"), QStringLiteral("One"));
    EXPECT_EQ(firstBlock("\xEF\xBB\xBF\xEF\xBB\xBFOne"), QStringLiteral("\uFEFFOne"));
    // The literal is split because C is a hex digit and would be drawn into the escape before it.
    // Behind a mark the stray 0xE9 becomes U+FFFD, where old.md above has it read as é.
    EXPECT_EQ(firstBlock("\xEF\xBB\xBF"
                         "Caf\xE9"),
              QStringLiteral("Caf\uFFFD"));
    // A mark cut short is none: two bytes beyond ASCII that are no UTF-8.
    EXPECT_EQ(firstBlock("\xEF\xBB"
                         "One"),
              QStringLiteral("\u00EF\u00BBOne"));
}

TEST(DocumentReader, MissingFileIsAFileError) {
    const QTemporaryDir dir;
    EXPECT_THROW(DocumentReader::read(dir.filePath("missing.txt"), false), FileReadError);
}

TEST(DocumentReader, WordRouteByLowerCasedExtension) {
    const QTemporaryDir dir;
    const QByteArray xml =
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
        R"(<w:body><w:p><w:r><w:t>Hello Word</w:t></w:r></w:p></w:body></w:document>)";
    const QByteArray package = ZipWriter::archive({{"word/document.xml", xml}});
    // The archive holds the main part alone, which is enough for a Word document to be read.
    const ExtractedDocument doc = DocumentReader::read(write(dir, "Report.DOCX", package), false);
    EXPECT_EQ(doc.format, SourceFormat::docx);
    ASSERT_EQ(doc.blocks.size(), 1);
    EXPECT_EQ(doc.blocks[0].text, "Hello Word");
    // Word's own refusal sentences pass through unchanged.
    const QString broken = readError(write(dir, "broken.docm", "not a zip"));
    EXPECT_TRUE(broken.contains(QStringLiteral("\u201Cbroken.docm\u201D"))) << broken.toStdString();
}

TEST(DocumentReader, PdfRoute) {
    const QTemporaryDir dir;
    QByteArray pdf;
    {
        // Leaving the block destroys painter, writer and buffer in that order. Ending the painter
        // finishes the PDF, so `pdf` is complete only after the brace.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.setFont(QFont("DejaVu Sans", 12));
        painter.drawText(QPointF(400, 2000), "Hello from a PDF page");
    }
    const ExtractedDocument doc = DocumentReader::read(write(dir, "Scan.PDF", pdf), false);
    EXPECT_EQ(doc.format, SourceFormat::pdf);
    EXPECT_EQ(doc.name, "Scan.PDF");
    ASSERT_EQ(doc.blocks.size(), 1);
    EXPECT_EQ(doc.blocks[0].text, "Hello from a PDF page");
    // The sentence is left open here; what counts is that a ReadError is thrown.
    EXPECT_NE(readError(write(dir, "broken.pdf", "%PDF-1.4 nothing")), "no error");
}

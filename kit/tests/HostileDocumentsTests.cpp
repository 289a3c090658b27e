// Documents made to hurt the readers: zip bombs, cut and impossible archives,
// part names that climb out, entity tricks, deep nesting and bad encodings.
// Each must end in the reader's own sentence or in an ordinary result, and
// none may cost more than the caps allow. Cases that the area tests already
// hold (ZipTests, XmlTests, DocxReaderTests, PdfReaderTests: encrypted PDFs,
// damaged files, page boxes drawn for recognition) are not repeated here.

#include "LittleEndianWriter.h"
#include "TestPrinters.h"
#include "docx/DocxReader.h"
#include "files/DocumentReader.h"
#include "pdf/PDFReader.h"
#include "xlsx/PartStreaming.h"
#include "xml/XMLLimits.h"
#include "zip/CRC32.h"
#include "zip/ZipLimits.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace vellumet;

namespace {

const QString kName = QStringLiteral("Hostile.docx");

// Archives the writer would never make.
struct Bytes : LittleEndianWriter<Bytes> {
    Bytes& local(QByteArrayView name, quint16 method, quint32 crc, quint32 compressedSize,
                 quint32 size) {
        u32(0x04034B50).u16(20).u16(0x0800).u16(method).u16(0).u16(0x5B21);
        u32(crc).u32(compressedSize).u32(size).u16(quint16(name.size())).u16(0);
        return raw(name);
    }
    Bytes& central(QByteArrayView name, quint16 method, quint32 crc, quint32 compressedSize,
                   quint32 size, quint32 offset, QByteArrayView extra = {}) {
        u32(0x02014B50).u16(45).u16(45).u16(0x0800).u16(method).u16(0).u16(0x5B21);
        u32(crc).u32(compressedSize).u32(size);
        u16(quint16(name.size())).u16(quint16(extra.size())).u16(0);
        u16(0).u16(0).u32(0).u32(offset);
        return raw(name).raw(extra);
    }
    Bytes& end(quint16 total, quint32 directorySize, quint32 directoryOffset) {
        u32(0x06054B50).u16(0).u16(0).u16(total).u16(total);
        return u32(directorySize).u32(directoryOffset).u16(0);
    }
};

quint32 crcOf(QByteArrayView b) {
    quint32 crc = 0;
    crc32Update(b, crc);
    return crc;
}

QByteArray documentXML(const QByteArray& body, const QByteArray& doctype = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" + doctype +
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:body>" +
           body + "</w:body></w:document>";
}

QByteArray paragraph(const QByteArray& text) {
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

QByteArray docx(const QByteArray& documentPart) {
    return ZipWriter::archive({{QStringLiteral("word/document.xml"), documentPart}});
}

QByteArray utf16LE(QStringView s) {
    QByteArray b("\xFF\xFE", 2);
    for (const QChar c : s)
        b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return b;
}

// --- Outcomes ---------------------------------------------------------------

// What a read gave: the blocks' texts joined by " | ", or the sentence it
// refused the document with.
QString outcome(const std::function<ExtractedDocument()>& read) {
    try {
        QStringList texts;
        for (const Block& b : read().blocks)
            texts.append(b.text);
        return QStringLiteral("blocks: ") + texts.join(QStringLiteral(" | "));
    } catch (const MessageError& e) {
        return e.message();
    }
}

QString wordOutcome(const QByteArray& package) {
    return outcome([&] { return DocxReader::read(package, kName); });
}

// What the workbook readers make of one part: "read", or their sentence.
QString workbookOutcome(const QByteArray& part) {
    try {
        parseWorkbookPart(
            part, [](std::string_view, const XMLElement&) {},
            [](std::string_view, std::string_view) {});
        return QStringLiteral("read");
    } catch (const ReadError& e) {
        return e.message();
    }
}

QString pdfOutcome(const QByteArray& bytes) {
    return outcome([&] { return PDFReader::read(bytes, kName, false); });
}

QString textOutcome(const QByteArray& bytes) {
    return outcome([&] { return DocumentReader::readPlainText(bytes, QStringLiteral("a.txt")); });
}

// What the ZIP reader makes of an archive: every entry's contents, or the
// sentence of the first failure.
QString zipOutcome(const QByteArray& archive) {
    try {
        QStringList contents;
        for (const ZipReader::Entry& e : ZipReader::entries(archive))
            contents.append(QString::fromUtf8(ZipReader::extract(e, archive)));
        return QStringLiteral("read: ") + contents.join(QStringLiteral(" | "));
    } catch (const ZipReader::Failure& f) {
        return f.message();
    }
}

QString quoted(const QString& s) {
    return QStringLiteral("“") + s + QStringLiteral("”");
}
QString notAPackage() {
    return quoted(kName) +
           QStringLiteral(" isn’t a Word document that can be read (it isn’t a .docx zip).");
}
QString noDocumentText() {
    return quoted(kName) +
           QStringLiteral(" has no document text (word/document.xml is missing or damaged).");
}
QString damagedXML() {
    return quoted(kName) + QStringLiteral(" couldn’t be read (its XML is damaged).");
}
QString entryDamaged(const char* path) {
    return quoted(QString::fromUtf8(path)) + QStringLiteral(" is damaged.");
}

// --- Archives -----------------------------------------------------------------

// The body and four header parts, all but the body over one DEFLATE stream
// that declares the largest honest size but is invalid from its first bit:
// each extraction costs the budget its declared size, never the memory.
QByteArray overlappingHeaders() {
    const QByteArray body = documentXML(paragraph("Body"));
    const quint32 declared = quint32(ZipLimits::maxEntrySize);
    const quint32 compressed = quint32(ZipLimits::maxEntrySize / ZipLimits::maxDeflateRatio + 1);
    Bytes w;
    w.local("word/document.xml", 0, crcOf(body), body.size(), body.size()).raw(body);
    const quint32 bomb = w.size();
    w.local("bomb", 8, 0, compressed, declared).raw(QByteArray(qsizetype(compressed), '\xFF'));
    const quint32 directory = w.size();
    w.central("word/document.xml", 0, crcOf(body), body.size(), body.size(), 0);
    for (const char* name :
         {"word/header1.xml", "word/header2.xml", "word/header3.xml", "word/footer1.xml"})
        w.central(name, 8, 0, compressed, declared, bomb);
    w.end(5, w.size() - directory, directory);
    return w.data;
}

// A package whose document part's central record declares `size` bytes.
QByteArray documentDeclaring(qint64 sizeChange) {
    const QByteArray body = documentXML(paragraph("Body"));
    const QByteArray deflated = *ZipWriter::deflate(body);
    const quint32 declared = quint32(body.size() + sizeChange);
    Bytes w;
    w.local("word/document.xml", 8, crcOf(body), deflated.size(), declared).raw(deflated);
    const quint32 directory = w.size();
    w.central("word/document.xml", 8, crcOf(body), deflated.size(), declared, 0);
    w.end(1, w.size() - directory, directory);
    return w.data;
}

// A stored "a.txt" holding "hello", listed through a ZIP64 record. Fields
// left out are the archive's true ones; with an extra field, the central
// header's sizes and offset are markers that it resolves.
struct Zip64 {
    std::optional<quint64> total = {};
    std::optional<quint64> directorySize = {};
    std::optional<quint64> directoryOffset = {};
    QByteArray extra = {};
};

QByteArray zip64Archive(const Zip64& z) {
    const quint32 marker = 0xFFFFFFFF;
    const bool marked = !z.extra.isEmpty();
    Bytes w;
    w.local("a.txt", 0, crcOf("hello"), 5, 5).raw("hello");
    const quint64 directory = w.size();
    w.central("a.txt", 0, crcOf("hello"), marked ? marker : 5, marked ? marker : 5,
              marked ? marker : 0, z.extra);
    const quint64 directorySize = w.size() - directory;
    const quint64 record = w.size();
    const quint64 total = z.total.value_or(1);
    w.u32(0x06064B50).u64(44).u16(45).u16(45).u32(0).u32(0).u64(total).u64(total);
    w.u64(z.directorySize.value_or(directorySize)).u64(z.directoryOffset.value_or(directory));
    w.u32(0x07064B50).u32(0).u64(record).u32(1);
    w.end(0xFFFF, marker, marker);
    return w.data;
}

// The ZIP64 extra field giving the size, the compressed size and the offset.
QByteArray zip64Extra(quint64 size, quint64 compressedSize, quint64 offset) {
    return Bytes().u16(0x0001).u16(24).u64(size).u64(compressedSize).u64(offset).data;
}

QByteArray smallPackage() {
    return ZipWriter::archive(
        {{QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")},
         {QStringLiteral("word/document.xml"), documentXML(paragraph("One") + paragraph("Two"))},
         {QStringLiteral("word/header1.xml"),
          QByteArray("<w:hdr>") + paragraph("Head") + QByteArray("</w:hdr>")}});
}

// A one-page PDF with the given page box showing two lines near the box's
// origin, written by hand with a correct cross-reference table.
QByteArray pdfWithBox(const QByteArray& mediaBox) {
    const QByteArray content = "BT /F1 12 Tf 20 50 Td (Hello) Tj 0 -14 Td (world) Tj ET";
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
            " /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray out = "%PDF-1.4\n";
    QByteArray xref = "xref\n0 6\n0000000000 65535 f \n";
    for (qsizetype i = 0; i < 5; ++i) {
        xref += QByteArray::number(out.size()).rightJustified(10, '0') + " 00000 n \n";
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype start = out.size();
    return out + xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(start) + "\n%%EOF\n";
}

// --- Markup -------------------------------------------------------------------

QByteArray nested(const char* open, const char* inner, const char* close, int depth) {
    return QByteArray(open).repeated(depth) + inner + QByteArray(close).repeated(depth);
}

QByteArray laughs() {
    QByteArray d = "<!DOCTYPE w:document [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 9; ++i)
        d += "<!ENTITY l" + QByteArray::number(i) + " \"" +
             ("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    return d + "]>";
}

// --- The table ------------------------------------------------------------------

struct Hostile {
    const char* name;
    std::function<QString()> outcome;
    QString expected;
};

void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.name;
}

const QString kReplacement(QChar(0xFFFD));

// The text with every @ a NUL.
QString withNuls(const char* text) {
    return QString::fromLatin1(text).replace(u'@', QChar(0));
}

const Hostile kHostile[] = {
    // Zip bombs.
    {"OverlappingPartsShareOneBudget", [] { return wordOutcome(overlappingHeaders()); },
     "blocks: Body"},
    {"PartLongerThanDeclared", [] { return wordOutcome(documentDeclaring(-1)); }, noDocumentText()},
    {"PartShorterThanDeclared", [] { return wordOutcome(documentDeclaring(+1000)); },
     noDocumentText()},
    {"HighRatioWhiteSpace",
     [] {
         return wordOutcome(
             docx(documentXML(QByteArray(32 * 1024 * 1024, ' ') + paragraph("End"))));
     },
     "blocks: End"},
    // Streamed, packed markup costs time in proportion, never a tree.
    {"HighRatioPackedMarkup",
     [] {
         return wordOutcome(
             docx(documentXML(QByteArray("<a/>").repeated(8 * 1024 * 1024) + paragraph("End"))));
     },
     "blocks: End"},

    // Truncated and mangled archives.
    {"CutInTheMiddle", [] { return wordOutcome(smallPackage().left(smallPackage().size() / 2)); },
     notAPackage()},
    {"LastByteMissing", [] { return wordOutcome(smallPackage().chopped(1)); }, notAPackage()},
    {"FirstBytesMissing", [] { return wordOutcome(smallPackage().sliced(30)); }, notAPackage()},
    {"DataLostBeforeTheDirectory",
     [] {
         QByteArray p = smallPackage();
         return wordOutcome(p.remove(40, 20));
     },
     notAPackage()},
    {"DirectoryWithoutItsData",
     [] {
         // Everything before the central directory zeroed.
         QByteArray p = smallPackage();
         const qsizetype directory = p.indexOf(QByteArrayView("PK\x01\x02", 4));
         p.replace(0, directory, QByteArray(directory, '\0'));
         return wordOutcome(p);
     },
     noDocumentText()},

    // ZIP64 records and fields no archive can have.
    {"Zip64EntryCountHuge", [] { return zipOutcome(zip64Archive({.total = ~0ull})); },
     "The file’s directory is damaged."},
    {"Zip64DirectoryOffsetHuge",
     [] { return zipOutcome(zip64Archive({.directoryOffset = ~0ull})); },
     "The file is damaged (its directory is cut off)."},
    {"Zip64DirectorySizeHuge", [] { return zipOutcome(zip64Archive({.directorySize = ~0ull})); },
     "The file is damaged (its directory is cut off)."},
    {"Zip64DirectoryWrapsAround",
     [] { return zipOutcome(zip64Archive({.directorySize = 64, .directoryOffset = ~0ull - 15})); },
     "The file is damaged (its directory is cut off)."},
    {"Zip64EntrySizeHuge",
     [] { return zipOutcome(zip64Archive({.extra = zip64Extra(~0ull, 5, 0)})); },
     entryDamaged("a.txt")},
    {"Zip64CompressedSizeHuge",
     [] { return zipOutcome(zip64Archive({.extra = zip64Extra(5, ~0ull, 0)})); },
     entryDamaged("a.txt")},
    {"Zip64HeaderOffsetHuge",
     [] { return zipOutcome(zip64Archive({.extra = zip64Extra(5, 5, ~0ull)})); },
     entryDamaged("a.txt")},
    {"Zip64SizesOfAnExabyte",
     [] { return zipOutcome(zip64Archive({.extra = zip64Extra(1ull << 60, 1ull << 60, 0)})); },
     entryDamaged("a.txt")},
    {"Zip64ExtraBlockOverrunsItsField",
     [] { return zipOutcome(zip64Archive({.extra = Bytes().u16(1).u16(0xFFFF).u64(5).data})); },
     entryDamaged("a.txt")},
    {"Zip64TrueValuesRead", [] { return zipOutcome(zip64Archive({.extra = zip64Extra(5, 5, 0)})); },
     "read: hello"},

    // Names are names: nothing outside the package, no path resolved.
    {"AbsoluteAndBackslashNames",
     [] {
         const QByteArray part = documentXML(paragraph("Outside"));
         return wordOutcome(ZipWriter::archive({{QStringLiteral("/word/document.xml"), part},
                                                {QStringLiteral("word\\document.xml"), part},
                                                {QStringLiteral("C:/word/document.xml"), part}}));
     },
     noDocumentText()},

    // DOCTYPEs are refused before an entity is declared: nothing is
    // expanded, fetched or followed.
    {"EntityExpansionBomb",
     [] { return wordOutcome(docx(documentXML(paragraph("&l9;"), laughs()))); }, damagedXML()},
    {"RecursiveEntities",
     [] {
         return wordOutcome(
             docx(documentXML(paragraph("&a; x"),
                              "<!DOCTYPE w:document [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]>")));
     },
     damagedXML()},
    {"ExternalDTDAndParameterEntity",
     [] {
         return wordOutcome(docx(documentXML(
             paragraph("kept"), "<!DOCTYPE w:document SYSTEM \"file:///etc/passwd\" [<!ENTITY % p "
                                "SYSTEM \"http://127.0.0.1:9/p\"> %p;]>")));
     },
     damagedXML()},

    // Deep nesting costs no stack.
    {"ParagraphsNestedDeep",
     [] {
         return wordOutcome(docx(documentXML(nested("<w:p>", "<w:t>x</w:t>", "</w:p>", 100000))));
     },
     "blocks: x"},
    {"TablesNestedDeep",
     [] {
         return wordOutcome(docx(documentXML(nested("<w:tbl><w:tr><w:tc>", paragraph("x").data(),
                                                    "</w:tc></w:tr></w:tbl>", 100000))));
     },
     "blocks: x"},
    {"DeletionsNestedDeep",
     [] {
         return wordOutcome(
             docx(documentXML(paragraph("kept") + nested("<w:del>", "", "</w:del>", 100000))));
     },
     "blocks: kept"},
    {"UnknownElementsNestedDeep",
     [] {
         return wordOutcome(
             docx(documentXML(nested("<w:sdt>", paragraph("x").data(), "</w:sdt>", 100000))));
     },
     "blocks: x"},
    {"DeepNestingCutShort",
     [] {
         return wordOutcome(docx("<w:document><w:body>" + QByteArray("<w:p>").repeated(100000)));
     },
     damagedXML()},

    // Page boxes no paper has: the text layer is read as it stands.
    {"PdfPageBoxEnormous", [] { return pdfOutcome(pdfWithBox("[0 0 1000000000 1000000000]")); },
     "blocks: Hello world"},
    // Measured from a top edge 1e30 away, the two lines' places round away
    // and they stand apart.
    {"PdfPageBoxNegativeAndHuge", [] { return pdfOutcome(pdfWithBox("[0 0 -1e30 -1e30]")); },
     "blocks: Hello | world"},

    // Bad encodings.
    {"InvalidUTF8InText",
     [] {
         return wordOutcome(docx(documentXML(paragraph("a\xFF"
                                                       "b\xC3(\xED\xA0\x80"))));
     },
     damagedXML()},
    {"UTF16DocumentWithLoneSurrogates",
     [] {
         const QString part = QStringLiteral("<w:document><w:body><w:p><w:r><w:t>a") +
                              QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) +
                              QStringLiteral("c</w:t></w:r></w:p></w:body></w:document>");
         return wordOutcome(docx(utf16LE(part)));
     },
     damagedXML()},
    // A header's paragraphs finished before the damage count, in UTF-16 as
    // in UTF-8, however inflate cuts the part.
    {"UTF16HeaderWithALoneSurrogate",
     [] {
         const QString header =
             QStringLiteral("<w:hdr xmlns:w=\"http://schemas.openxmlformats.org/"
                            "wordprocessingml/2006/main\"><w:p><w:r><w:t>Kept</w:t></w:r></w:p>"
                            "<w:p><w:r><w:t>Lost") +
             QChar(0xDC00) + QStringLiteral("</w:t></w:r></w:p></w:hdr>");
         return wordOutcome(ZipWriter::archive(
             {{QStringLiteral("word/document.xml"), documentXML(paragraph("Body"))},
              {QStringLiteral("word/header1.xml"), utf16LE(header)}}));
     },
     "blocks: Body | Kept"},
    {"UTF16DocumentCutInsideACodeUnit",
     [] {
         return wordOutcome(docx(utf16LE(u"<w:document><w:body><w:p><w:r><w:t>a</w:t></w:r>"
                                         u"</w:p></w:body></w:document>")
                                     .chopped(1)));
     },
     damagedXML()},
    // A text file in UTF-16 after its mark reads as its text; without the
    // mark it is taken for bytes, NULs and all.
    {"TextFileInUTF16", [] { return textOutcome(utf16LE(u"One\n\nTwo")); }, "blocks: One | Two"},
    {"TextFileInUTF16WithoutItsMark", [] { return textOutcome(utf16LE(u"One\n\nTwo").sliced(2)); },
     "blocks: " + withNuls("O@n@e@ @ @T@w@o@")},
};

class HostileDocuments : public testing::TestWithParam<Hostile> {};

} // namespace

TEST_P(HostileDocuments, EndInASentenceOrAnOrdinaryResult) {
    EXPECT_EQ(GetParam().outcome(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileDocuments, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<Hostile>& info) {
                             return std::string(info.param.name);
                         });

TEST(HostileDocuments, EveryCutOfAPackageIsRefused) {
    const QByteArray package = smallPackage();
    for (qsizetype length = 0; length < package.size(); ++length)
        EXPECT_EQ(wordOutcome(package.left(length)), notAPackage()) << "cut at " << length;
}

// Parts that are not well-formed are refused alike by the Word reader, as its
// document part, and by the workbook readers, as any part of theirs.
TEST(HostileDocuments, MalformedXMLIsRefusedByEveryPackageReader) {
    struct Case {
        const char* name;
        QByteArray part;
        QString description; // the parser's, which the workbook sentence quotes
    };
    const Case cases[] = {
        {"UnescapedAmpersand", "<a>fish & chips</a>", "xmlParseEntityRef: no name"},
        {"UndeclaredEntity", "<a>&nbsp;</a>", "Entity 'nbsp' not defined"},
        {"TwoRoots", "<a/><b/>", "Extra content at the end of the document"},
        {"RepeatedAttribute", "<a x=\"1\" x=\"2\"/>", "Attribute x redefined"},
        {"LessThanInAnAttribute", "<a x=\"<\"/>", "Unescaped '<' not allowed in attributes values"},
        {"BytesThatAreNotUTF8", "<a>caf\xE9</a>", "Input is not proper UTF-8, indicate encoding !"},
        {"UTF8DeclaredAsUTF16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
         "Document labelled UTF-16 but has UTF-8 content"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wordOutcome(docx(c.part)) + " / " + workbookOutcome(c.part),
                  damagedXML() + " / Part of the workbook couldn’t be read (" + c.description +
                      ").");
    }
    // The same text written well reads.
    const QByteArray escaped = documentXML(paragraph("fish &amp; chips&#160;"));
    EXPECT_EQ(wordOutcome(docx(escaped)) + " / " + workbookOutcome(escaped),
              QStringLiteral("blocks: fish & chips / read"));
}

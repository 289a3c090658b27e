// Writes the first inputs of every fuzz target into <folder>/<target>/, made
// from the sample documents, the test suite's fixtures and the system's own
// writers (ZIP, Word, Excel, PDF report). Fuzzing grows them and `-merge=1` keeps
// what adds coverage; the result is the committed corpus (see fuzz/README.md).
//
//   fuzz_seeds <folder>

#include "HandCompoundFile.h"
#include "HandPdf.h"
#include "LittleEndianWriter.h"
#include "compare/Comparer.h"
#include "docx/DocxReader.h"
#include "redline/Exporter.h"
#include "samples/Samples.h"
#include "samples/SheetSamples.h"
#include "xlsx/XLSXWriter.h"
#include "zip/CRC32.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <cstdio>
#include <utility>

using namespace vellumet;

namespace {

using Files = QList<std::pair<QString, QByteArray>>;

// Archives the writer would never make.
struct Bytes : LittleEndianWriter<Bytes> {};

// The archives laid out by hand below need a real CRC-32 in their headers. The running value
// starts at 0 and crc32Update advances it in place, so one call over the whole of the bytes gives
// the final checksum.
quint32 crcOf(QByteArrayView b) {
    quint32 crc = 0;
    crc32Update(b, crc);
    return crc;
}

// `body` goes in as raw markup, so a snippet can carry tags, entities or CDATA, and whoever calls
// must escape plain text. The mc prefix is declared here because one of the bodies uses
// mc:AlternateContent; without it that snippet would use an undeclared prefix. A section
// properties element closes the body, as Word writes it.
QByteArray documentXML(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
           body + "<w:sectPr/></w:body></w:document>";
}

// `root` is the local name without its prefix, "hdr" or "ftr" for the callers below, and is
// written into both the opening and the closing tag so the two match.
QByteArray headerXML(const QByteArray& body, const char* root) {
    return QByteArray("<w:") + root +
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + body +
           "</w:" + root + ">";
}

// The text is not escaped. The names.docx seed relies on that: its "&secret;" has to reach the
// part as an entity reference.
QByteArray paragraph(const QByteArray& text) {
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// The bytes FF FE come first, then each code unit with its low byte first: U+20AC becomes AC 20. A
// character beyond U+FFFF is two code units in a QString, so it comes out as a surrogate pair
// without special care. The text must not bring its own mark, or the output has two.
QByteArray utf16LE(const QString& s) {
    QByteArray b("\xFF\xFE", 2);
    for (const QChar c : s)
        b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return b;
}

// Body snippets of the Word reader's tests: runs, breaks, tracked changes,
// text boxes, styles, lists, tables and page breaks.
const QList<QByteArray>& bodies() {
    // The position in this list matters beyond order. packages() puts the index into the file name
    // and picks the extra parts by it, and parts() takes entries 0, 3, 6 and 9. Inserting a
    // snippet in the middle therefore renames the seeds after it and changes what surrounds them;
    // adding at the end does not.
    static const QList<QByteArray> list = {
        R"(<w:p><w:r><w:t xml:space="preserve">  R&amp;D costs </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>&#8364;5</w:t></w:r><w:r><w:t><![CDATA[ <ok>]]></w:t></w:r></w:p>)",
        R"(<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t><w:noBreakHyphen/><w:t>e</w:t><w:ptab w:relativeTo="margin"/><w:t>f</w:t></w:r></w:p>)",
        R"(<w:p/><w:p><w:r><w:t xml:space="preserve"> </w:t><w:tab/></w:r></w:p><w:p><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:t>x</w:t></w:r></w:p>)",
        R"(<w:p><w:r><w:t xml:space="preserve">Keep </w:t></w:r><w:ins><w:r><w:t>new</w:t></w:r></w:ins><w:del><w:r><w:delText>old</w:delText></w:r></w:del></w:p><w:p><w:del><w:r><w:t>gone</w:t></w:r></w:del></w:p>)",
        R"(<w:p><w:moveFrom><w:r><w:t>Moved</w:t></w:r></w:moveFrom><w:r><w:t>Stay</w:t></w:r></w:p><w:p><w:moveTo><w:r><w:t>Moved</w:t></w:r></w:moveTo></w:p>)",
        R"(<w:p><w:r><w:t>Anchor</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><w:txbxContent><w:p><w:r><w:t>Box</w:t></w:r></w:p></w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent><w:p><w:r><w:t>Box</w:t></w:r></w:p></w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>)",
        R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val="TITLE"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val="ListParagraph"/></w:pPr><w:r><w:t>e</w:t></w:r></w:p><w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>f</w:t></w:r></w:p><w:p><w:pPr><w:pStyle w:val="LIST\xC3\x89"/></w:pPr><w:r><w:t>j</w:t></w:r></w:p>)",
        R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Outer</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>in1</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr><w:tr><w:tc><w:p><w:r><w:t>A2</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p><w:r><w:t>Between</w:t></w:r></w:p>)",
        R"(<w:p><w:r><w:t>one</w:t><w:br w:type="page"/><w:t>two</w:t></w:r></w:p><w:p><w:pPr><w:pageBreakBefore w:val="off"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p><w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:lastRenderedPageBreak/><w:t>d</w:t></w:r></w:p><w:p><w:r><w:lastRenderedPageBreak/><w:t>b</w:t></w:r></w:p>)",
        R"(<w:p><w:r><w:t>a</w:t></w:r><w:del><w:r><w:br w:type="page"/></w:r></w:del><w:r><w:t>b</w:t></w:r></w:p><w:p><w:del><w:moveFrom></w:moveFrom><w:r><w:t>x</w:t></w:r></w:del><w:r><w:t>y</w:t></w:r></w:p>)",
        R"(<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="3"/></w:pPr><w:r><w:t>D</w:t></w:r></w:p><w:p/><w:p><w:r><w:t>rop cap</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:pPr><w:framePr w:dropCap="margin"/></w:pPr><w:r><w:t>C</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)",
    };
    return list;
}

// The page count is text given by the caller, so it need not agree with the document it is packed
// with.
QByteArray appXML(const QByteArray& pages) {
    return "<?xml version=\"1.0\"?><Properties><Template>Normal.dotm</Template><Pages>" + pages +
           "</Pages><Words>3</Words></Properties>";
}

// One package for each body snippet, then three built by hand for how parts are found and named:
// through relationships, behind encryption, and under unusual paths.
Files packages() {
    Files out;
    for (qsizetype i = 0; i < bodies().size(); ++i) {
        // The two parts each package has. The content types part is an empty root element, so
        // these seeds declare no type for any part.
        Files parts = {{QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")},
                       {QStringLiteral("word/document.xml"), documentXML(bodies()[i])}};
        // The remainders by 3 and by 2 mix the optional parts: package 0 gets properties, header
        // and footer, package 1 none of them, package 2 header and footer only, package 3
        // properties only. The page count written is the index itself, so package0.docx claims 0
        // pages.
        if (i % 3 == 0)
            parts.append({QStringLiteral("docProps/app.xml"), appXML(QByteArray::number(i))});
        if (i % 2 == 0) {
            // The header has two paragraphs, one with a two-byte UTF-8 character, and the footer
            // holds its text inside a table cell, so header and footer text is also met outside a
            // plain ASCII paragraph.
            parts.append({QStringLiteral("word/header1.xml"),
                          headerXML(paragraph("Company") + paragraph("Caf\xC3\xA9"), "hdr")});
            parts.append(
                {QStringLiteral("word/footer2.xml"),
                 headerXML("<w:tbl><w:tr><w:tc>" + paragraph("Cell") + "</w:tc></w:tr></w:tbl>",
                           "ftr")});
        }
        out.append({QStringLiteral("package%1.docx").arg(i), ZipWriter::archive(parts)});
    }
    // The main part where the package's relationships name it, its header
    // where its own relationships do, with page fields of both kinds.
    const QByteArray relationships =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/officeDocument\" Target=\"/word/document2.xml\"/></Relationships>";
    // The target is relative to the folder of the part that owns the relationships, word/. From
    // there "../word/./head%201.xml" leads up, back into word/, past the single dot and, with %20
    // read as a space, to "word/head 1.xml", the name the part has in the archive below. Change
    // one of the two and the header is no longer reachable.
    const QByteArray partRelationships =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/header\" Target=\"../word/./head%201.xml\"/></Relationships>";
    // The page number is a complex field: its instruction stands between the begin and separate
    // marks, its last result between separate and end. The page count is a simple field, with the
    // instruction in an attribute around the result. Read by their stored results, the line is
    // "Page 2 of 5".
    const QByteArray fields =
        R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>)"
        R"(<w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)"
        R"(<w:r><w:t>2</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve"> of </w:t></w:r>)"
        R"(<w:fldSimple w:instr="NUMPAGES"><w:r><w:t>5</w:t></w:r></w:fldSimple></w:p>)";
    // The main part is not under its usual name word/document.xml, so only the package's
    // relationships lead to it; the header likewise has a name with a space and no number directly
    // after "header".
    out.append({QStringLiteral("relationships.docx"),
                ZipWriter::archive(
                    {{QStringLiteral("_rels/.rels"), relationships},
                     {QStringLiteral("word/document2.xml"), documentXML(paragraph("Moved"))},
                     {QStringLiteral("word/_rels/document2.xml.rels"), partRelationships},
                     {QStringLiteral("word/head 1.xml"), headerXML(fields, "hdr")}})});
    // A password-protected package: an encrypted stream in a compound file.
    out.append({QStringLiteral("encrypted.docx"),
                HandCompoundFile{.streams = {"EncryptionInfo", "EncryptedPackage"}}.bytes()});
    // An external entity that names a local file, referenced from the paragraph text. The root
    // uses the w prefix without declaring it, so the part also tries how undeclared prefixes are
    // read.
    const QByteArray doctype = "<?xml version=\"1.0\"?><!DOCTYPE w:document [<!ENTITY secret "
                               "SYSTEM \"file:///etc/passwd\">]><w:document><w:body>" +
                               paragraph("See &secret;") + "</w:body></w:document>";
    // Three oddities in one package: a main part whose path differs from the usual one in letter
    // case, an entry whose path climbs out with "..", and a header that ends inside an open
    // paragraph after one complete one.
    out.append({QStringLiteral("names.docx"),
                ZipWriter::archive({{QStringLiteral("Word/Document.XML"), doctype},
                                    {QStringLiteral("word/header1/../../evil.xml"),
                                     headerXML(paragraph("Inside"), "hdr")},
                                    {QStringLiteral("word/header3.xml"),
                                     "<w:hdr><w:p><w:r><w:t>Three</w:t></w:r></w:p><w:p>"}})});
    return out;
}

// The sample agreement's two versions, the long schedule, and the Word
// redline of the agreement's comparison.
Files samples() {
    // The redline is made by the program's own reader, comparer and exporter, so its tracked
    // changes are in the form the exporter writes, next to the handwritten ones in bodies().
    const Comparison comparison = Comparer::compare(
        DocxReader::read(Samples::oldDocx(), Samples::oldName()),
        DocxReader::read(Samples::newDocx(), Samples::newName()), CompareOptions());
    return {
        {QStringLiteral("sample-old.docx"), Samples::oldDocx()},
        {QStringLiteral("sample-new.docx"), Samples::newDocx()},
        {QStringLiteral("sample-long.docx"), Samples::longDocx()},
        {QStringLiteral("sample-redline.docx"), Exporter::docx(comparison)},
    };
}

// `pages` pages with the given box, each showing `content` in Helvetica.
QByteArray pagesWithBox(const QByteArray& mediaBox, const QByteArray& content, int pages = 1) {
    // Objects are referred to by their place in the list, counted from 1: catalog 1, page tree 2,
    // content stream 3, font 4, pages from 5 on. Two pages give the kids "5 0 R 6 0 R ". A new
    // object put before the pages would shift them, and the 5 here would have to move with it.
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(5 + i) + " 0 R ";
    // The stream's length counts the content alone, without the line breaks that set it off from
    // the stream and endstream keywords. One content stream and one font serve the whole document,
    // so more pages add little to the size.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
            "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    // Pages go in last so that their numbers match the kids listed above. The box text is used as
    // given, which lets callers pass boxes that are huge, inverted or empty.
    for (int i = 0; i < pages; ++i)
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
                       " /Resources << /Font << /F1 4 0 R >> >> /Contents 3 0 R >>");
    return handPdf(objects);
}

// Two pages drawn by the platform's PDF writer: a header, paragraphs with a
// hyphenated line break, a short closing line, and a footer.
QByteArray drawnPdf() {
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which is declared first and so outlives the buffer,
    // the writer and the painter.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dots per inch one painter unit is one point, so the coordinates below can be read as
    // points on the 612 by 792 page. With no margins the origin is the page's top left corner, and
    // y grows downwards.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(QPageSize(QSizeF(612, 792), QPageSize::Point));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    painter.setFont(font);
    for (int page = 0; page < 2; ++page) {
        // The writer starts with a page open, so a new one is asked for only before the second;
        // asking each time would leave an empty first page.
        if (page > 0)
            writer.newPage();
        // Baselines 120, 134, 148 and 162 are 14 points apart and read as one paragraph; the jump
        // of 38 to 200 sets off the next. The title at 30 and the number at 770 lie near the
        // page's edges on both pages, like a running header and footer. Three of the lines end in
        // a hyphen, after part of a word, a name and a year.
        painter.drawText(QPointF(72, 30), QStringLiteral("Quarterly report"));
        painter.drawText(QPointF(72, 120), QStringLiteral("The committee met to review the exam-"));
        painter.drawText(QPointF(72, 134), QStringLiteral("ple of Jean-"));
        painter.drawText(QPointF(72, 148), QStringLiteral("Luc and the 2020-"));
        painter.drawText(QPointF(72, 162), QStringLiteral("end figures."));
        painter.drawText(QPointF(72, 200),
                         QStringLiteral("A new paragraph \u00E9\u00A0after a gap."));
        painter.drawText(QPointF(300, 770), QString::number(page + 1));
    }
    // The painter has to finish before the bytes are returned: the PDF's closing structures are
    // written when painting ends, and without them the file would be cut short.
    painter.end();
    return bytes;
}

Files pdfs(const QString& fixtures) {
    const QByteArray hello = "BT /F1 12 Tf 20 50 Td (Hello) Tj 0 -14 Td (world and more) Tj ET";
    // The drawn page's lines in Helvetica, which is not embedded: the same
    // paragraphs, hyphens and bands in a tenth of the bytes.
    const QByteArray lines = "BT /F1 11 Tf 72 762 Td (Quarterly report) Tj 0 -90 Td "
                             "(The committee met to review the exam-) Tj 0 -14 Td "
                             "(ple of Jean-) Tj 0 -14 Td (Luc and the 2020-) Tj 0 -14 Td "
                             "(end figures.) Tj 0 -38 Td (A new paragraph after a gap.) Tj "
                             "228 -570 Td (1) Tj ET";
    // Forty lines of mixed sizes and lengths down one page, some short and
    // closing a sentence in each way, so the line statistics have a spread.
    QByteArray column = "BT 72 760 Td";
    const char* endings[] = {".", "!", "?", ":", ";", ",", "-", ""};
    for (int i = 0; i < 40; ++i) {
        const int size = 8 + (i * 7) % 9;
        column += " /F1 " + QByteArray::number(size) + " Tf 0 -" +
                  QByteArray::number(size + (i % 5 == 0 ? 12 : 3)) + " Td (" +
                  QByteArray("Line of text ").repeated(1 + (i * 5) % 4) + QByteArray::number(i) +
                  endings[i % 8] + ") Tj";
    }
    column += " ET";
    // After the ordinary pages come boxes that are enormous, upside down and empty around the same
    // short text, then twenty pages sharing one stream, a page tree that lists itself (object 2)
    // among its kids, and a catalog without a page tree.
    Files out = {
        {QStringLiteral("drawn.pdf"), drawnPdf()},
        {QStringLiteral("column.pdf"), pagesWithBox("[0 0 612 792]", column)},
        {QStringLiteral("paragraphs.pdf"), pagesWithBox("[0 0 612 792]", lines, 2)},
        {QStringLiteral("letter.pdf"), pagesWithBox("[0 0 612 792]", hello)},
        {QStringLiteral("enormous-box.pdf"), pagesWithBox("[0 0 1000000000 1000000000]", hello)},
        {QStringLiteral("upside-down-box.pdf"), pagesWithBox("[0 792 612 0]", hello)},
        {QStringLiteral("empty-box.pdf"), pagesWithBox("[0 0 0 0]", hello)},
        {QStringLiteral("many-pages.pdf"), pagesWithBox("[0 0 612 792]", hello, 20)},
        {QStringLiteral("self-containing-tree.pdf"),
         handPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"})},
        {QStringLiteral("no-pages.pdf"), handPdf({"<< /Type /Catalog >>"})},
    };
    const Comparison comparison = Comparer::compare(
        DocxReader::read(Samples::oldDocx(), Samples::oldName()),
        DocxReader::read(Samples::newDocx(), Samples::newName()), CompareOptions());
    out.append({QStringLiteral("sample-report.pdf"), Exporter::reportPDF(comparison)});
    // A fixture that cannot be opened is left out without failing the run, so the number of PDF
    // seeds depends on the fixtures folder.
    QFile locked(fixtures + QStringLiteral("/locked.pdf"));
    if (locked.open(QIODevice::ReadOnly))
        out.append({QStringLiteral("locked.pdf"), locked.readAll()});
    return out;
}

Files archives() {
    Files out;
    // An archive without entries, the smallest the writer makes.
    out.append({QStringLiteral("empty.zip"), ZipWriter::archive({})});
    // Forty near-identical lines give deflate long repeats to work on. The same text serves the
    // mixed archive and the overlapping one below.
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "<w:p><w:r><w:t>The quick brown fox " + QByteArray::number(i % 7) +
                "</w:t></w:r></w:p>\n";
    // Next to the compressible entry stand an empty one, one with a non-ASCII name and one whose
    // path climbs out of the archive's root.
    out.append({QStringLiteral("mixed.zip"),
                ZipWriter::archive(
                    {{QStringLiteral("[Content_Types].xml"), text},
                     {QStringLiteral("empty.txt"), QByteArray()},
                     {QStringLiteral("word/\u00DCn\u00EFc\u00F6d\u00E9.xml"), QByteArray("x")},
                     {QStringLiteral("../outside.txt"), QByteArray("out")}})});

    // ZIP64: a record and locator, an extra block before the ZIP64 one, and
    // an entry whose compressed size finds no room and keeps its marker.
    const QByteArray contents = "zip64 contents";
    Bytes z;
    // The local header. Both sizes hold the 32-bit marker 0xFFFFFFFF, while the extra length is 0,
    // so the real sizes stand only in the directory. The 7 is the length of "big.txt" and must
    // follow the name if that changes.
    z.u32(0x04034B50).u16(45).u16(0x0800).u16(0).u16(0).u16(0x5B21);
    z.u32(crcOf(contents)).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(7).u16(0).raw("big.txt");
    z.raw(contents);
    // Offsets are taken from the growing buffer, so each must be read at the point where its
    // structure begins: the directory here, the ZIP64 end record further down.
    const quint64 directory = quint64(z.data.size());
    Bytes extra;
    // Two extra blocks, each an id, a data length and the data. The first, with 5 bytes, has to be
    // stepped over by its length to reach the ZIP64 block, whose 24 bytes are three 64-bit values:
    // uncompressed size, compressed size and local header offset. Together they take 4 + 5 + 4 +
    // 24 = 37 bytes.
    extra.u16(0x5455).u16(5).raw("\x01\x02\x03\x04\x05").u16(0x0001).u16(24);
    extra.u64(quint64(contents.size())).u64(quint64(contents.size())).u64(0);
    // The directory entry marks both sizes and the local header offset with 0xFFFFFFFF. A ZIP64
    // block holds values only for marked fields and in a fixed order, so unmarking one here means
    // taking its value out of the block above.
    z.u32(0x02014B50).u16(45).u16(45).u16(0x0800).u16(0).u16(0).u16(0x5B21);
    z.u32(crcOf(contents)).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(7).u16(quint16(extra.data.size()));
    z.u16(0).u16(0).u16(0).u32(0).u32(0xFFFFFFFF).raw("big.txt").raw(extra.data);
    const quint64 directorySize = quint64(z.data.size()) - directory;
    const quint64 record = quint64(z.data.size());
    // The ZIP64 end record. Its own size field leaves out the signature and itself: 2 + 2 + 4 + 4
    // + 4 times 8 = 44 of the 56 bytes. The counts, the directory's size and its offset stand here
    // in full width.
    z.u32(0x06064B50).u64(44).u16(45).u16(45).u32(0).u32(0).u64(1).u64(1);
    z.u64(directorySize).u64(directory);
    // The locator gives the record's offset. It must come directly before the ordinary end record,
    // since that is where a reader looks for it.
    z.u32(0x07064B50).u32(0).u64(record).u32(1);
    // The ordinary end record has markers for its counts, size and offset, which sends a reader
    // back to the ZIP64 record for the real values.
    z.u32(0x06054B50).u16(0).u16(0).u16(0xFFFF).u16(0xFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(0);
    out.append({QStringLiteral("zip64.zip"), z.data});

    // Three entries over one deflated stream.
    const std::optional<QByteArray> deflated = ZipWriter::deflate(text);
    Bytes o;
    // The one local header, at offset 0, names its entry "s". The directory entries below use
    // other names, so the two places disagree about what the stream is called.
    o.u32(0x04034B50).u16(20).u16(0x0800).u16(8).u16(0).u16(0x5B21);
    o.u32(crcOf(text)).u32(quint32(deflated->size())).u32(quint32(text.size())).u16(1).u16(0);
    o.raw("s").raw(*deflated);
    const quint32 start = quint32(o.data.size());
    // Each directory entry repeats the same checksum and sizes and ends with local header offset
    // 0, so the three names share one range of bytes. Extracting the archive in full gives three
    // times the text from a single compressed copy.
    for (const char* name : {"one", "two", "three"}) {
        o.u32(0x02014B50).u16(20).u16(20).u16(0x0800).u16(8).u16(0).u16(0x5B21);
        o.u32(crcOf(text)).u32(quint32(deflated->size())).u32(quint32(text.size()));
        o.u16(quint16(qstrlen(name))).u16(0).u16(0).u16(0).u16(0).u32(0).u32(0).raw(name);
    }
    o.u32(0x06054B50).u16(0).u16(0).u16(3).u16(3).u32(quint32(o.data.size()) - start).u32(start);
    o.u16(0);
    out.append({QStringLiteral("overlapping.zip"), o.data});
    return out;
}

Files parts() {
    Files out;
    // Well-formed parts come first, with entities, CDATA, comments and line breaks; then an
    // encoding other than UTF-8, cut input, mismatched tags, entities that are markup, refer to
    // each other or lie outside, and nested ignored sections. The snippet with a NUL needs its
    // explicit length of 20, as a plain literal would end at the NUL.
    const QByteArray snippets[] = {
        "<a><b/><c>x</c><d></d></a>",
        "<c r=\"A1\" t='s' x:y=\"&lt;&amp;&#65;\"/>",
        "<t>a &amp; b &lt;&gt;&quot;&apos; &#65;&#x42; &#xE9;&#x1F600;</t>",
        "<a>\n  <b/>\t</a>",
        "<p>a<b>b</b>c<i/>d</p>",
        "<t>x<![CDATA[ y ]]>z<![CDATA[]]></t>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<a><!-- c --><?pi x?>t<!-- d -->u</a>",
        "<t>a\r\nb\rc\nd</t><a v=\"x\ty\r\nz\"/>",
        "\xEF\xBB\xBF<a>\xC3\xA9</a>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
        "<w:hdr><w:p><w:t>Kept</w:t></w:p><w:p><w:t>Cut",
        "<a><b/><c x=\"1",
        "<a><!-- <b> --><c v=\"x>y\"/><![CDATA[<d>]]></e>",
        "<!DOCTYPE a [<!ENTITY e \"<b>\">]><a><b/>",
        "<!DOCTYPE t [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><t>&a;</t>",
        "<!DOCTYPE t [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]><t>&e;</t>",
        "<!DOCTYPE t [<![IGNORE[<![IGNORE[]]>]]>]><t>x</t>",
        QByteArray("<a><b>x</b>\0<c/></a>", 20),
        "<sst><si><t>cut",
        "<Properties><Pages>5</Pages></Properties>",
    };
    // The running number names the files part0.xml to part19.xml in list order, so a snippet added
    // at the end leaves the existing names alone.
    int n = 0;
    for (const QByteArray& s : snippets)
        out.append({QStringLiteral("part%1.xml").arg(n++), s});
    out.append(
        {QStringLiteral("utf16.xml"), utf16LE(QStringLiteral("<a b=\"\u00E9\">\u20AC</a>"))});
    out.append({QStringLiteral("utf16-cut.xml"), utf16LE(QStringLiteral("<a>\u00E9<b></b></c>"))});
    // Every third body, 0, 3, 6 and 9, keeps its index in the name, so document3.xml here is the
    // main part inside package3.docx.
    for (qsizetype i = 0; i < bodies().size(); i += 3)
        out.append({QStringLiteral("document%1.xml").arg(i), documentXML(bodies()[i])});
    // The main part of a real sample, as the XML readers meet it. When the lookup finds nothing,
    // the seed is left out.
    const std::optional<QByteArray> sample =
        ZipReader::read(QStringLiteral("word/document.xml"), Samples::newDocx());
    if (sample)
        out.append({QStringLiteral("sample-document.xml"), *sample});
    return out;
}

Files texts() {
    // The texts vary what may separate paragraphs: LF, CRLF and lone CR, form feeds with and
    // without blank lines, lines of only spaces and tabs, and the Unicode no-break space, line
    // separator and next line. The Latin-1 bytes are not valid UTF-8. The byte-order mark is a
    // literal of its own because "Caf" begins with hex digits, which the escape before it would
    // take in.
    return {
        {QStringLiteral("paragraphs.txt"), "First line\nsecond line\n\nThird line"},
        {QStringLiteral("windows.txt"), "First line\r\nsecond line\r\n\r\nThird line\r\n"},
        {QStringLiteral("pages.txt"), "One\n\n\f\n\nTwo\fThree\n\n\n\nA\fB"},
        {QStringLiteral("carriage.txt"), "a\rb\rc \t \n   \n\xC2\xA0x\xE2\x80\xA8y\xC2\x85z"},
        {QStringLiteral("latin1.txt"), "Caf\xE9 cr\xE8me"},
        {QStringLiteral("bom.txt"), "\xEF\xBB\xBF"
                                    "Caf\xC3\xA9 one\n\nTwo"},
        {QStringLiteral("utf16.txt"), utf16LE(QStringLiteral("One\n\nTwo\f"))},
    };
}

Files utf8() {
    // Several seeds set a valid neighbour beside the invalid forms. ED A0 80 and ED BF BF would be
    // the surrogates U+D800 and U+DFFF, while ED 9F BF is U+D7FF just below them; F4 90 80 80
    // would be U+110000, while F4 8F BF BF is U+10FFFF, the last code point. The valid seed ends
    // in a real U+FFFD, which looks the same as a replacement made by a lenient decoder.
    return {
        {QStringLiteral("valid.bin"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD"},
        {QStringLiteral("overlong.bin"), "\xC0\x80\xC1\xBF\xE0\x80\x80\xF0\x80\x80\x80"},
        {QStringLiteral("surrogates.bin"), "\xED\xA0\x80\xED\xBF\xBF\xED\x9F\xBF"},
        {QStringLiteral("beyond.bin"), "\xF4\x90\x80\x80\xF5\x80\xFF\xFE\xF4\x8F\xBF\xBF"},
        {QStringLiteral("cut.bin"), "x\xE2\x82 \xF0\x9F\x98 \xC3"},
        {QStringLiteral("continuations.bin"), "\x80\xBF\x80\xE1\x80\xE1\x80\x80"},
    };
}

Files formulas() {
    // The formulas put references next to things that resemble them: text in quotes, quoted sheet
    // names with doubled quotes, function names such as LOG10, and columns or rows around Excel's
    // last cell XFD1048576. Combining accents follow letters and digits, so a reference can end
    // inside a cluster. Two literals are split because the next character, "e" or "1", would be
    // read as part of the hex escape.
    const char* const list[] = {
        "=SUM(A1:B2)+$C$3*Sheet2!D4",
        "=IF(A1=\"A1\",'My Sheet'!B$2,LOG10(C3))",
        "=sum( a1 , 'it''s'!b2 )&\"say \"\"A1\"\"\"",
        "==A01+A1$+AAAA1+A1B2+R1C1+TABLE_A1+x.A1+A:A+1:1",
        "=ZZZ2000000+XFD1048576+A2000001",
        "=stra\xC3\x9F"
        "e(A\xCC\x81"
        "1+A1\xCC\x81+\xC3\x89 B2)",
        "='unclosed A1+B2",
    };
    Files out;
    int n = 0;
    for (const char* f : list)
        out.append({QStringLiteral("formula%1.txt").arg(n++), QByteArray(f)});
    return out;
}

// --- Workbooks ------------------------------------------------------------------

const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// `rows` is raw markup placed directly in sheetData, so a snippet may also hold cells outside a
// row or elements with a prefix of their own.
QByteArray worksheetXML(const QByteArray& rows) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet " + kMain + "><sheetData>" + rows +
           "</sheetData></worksheet>";
}

// A package whose workbook lists one sheet per worksheet part given, each
// through a relationship, with shared strings and styles when given.
QByteArray workbookPackage(const QList<QByteArray>& worksheets, const QByteArray& strings = {},
                           const QByteArray& styles = {}) {
    QByteArray sheets;
    QByteArray relationships;
    Files parts;
    // The number counts from 1 and ties four things together: for the first sheet the name Sheet1,
    // sheetId 1, rId1 and the part sheet1.xml. The relationship id has to be the same in the
    // workbook and in the relationships, or the sheet loses its part.
    for (qsizetype i = 0; i < worksheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        sheets += "<sheet name=\"Sheet" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        relationships += "<Relationship Id=\"rId" + n +
                         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                         "relationships/worksheet\" Target=\"worksheets/sheet" +
                         n + ".xml\"/>";
        parts.append({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), worksheets[i]});
    }
    // The relationships go in front of the sheets and the workbook then in front of those, so the
    // archive starts with the workbook although its text could only be finished after the loop.
    parts.prepend({QStringLiteral("xl/_rels/workbook.xml.rels"),
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\">" +
                       relationships + "</Relationships>"});
    // The workbook turns on the 1904 date system, so a date serial in these packages counts from a
    // different day than in a default workbook.
    parts.prepend(
        {QStringLiteral("xl/workbook.xml"),
         "<workbook " + kMain +
             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<workbookPr date1904=\"1\"/><sheets>" +
             sheets + "</sheets></workbook>"});
    // An empty argument leaves the part out entirely instead of writing an empty table, so callers
    // that pass none also test a workbook without shared strings or styles.
    if (!strings.isEmpty())
        parts.append(
            {QStringLiteral("xl/sharedStrings.xml"), "<sst " + kMain + ">" + strings + "</sst>"});
    if (!styles.isEmpty())
        parts.append({QStringLiteral("xl/styles.xml"),
                      "<styleSheet " + kMain + ">" + styles + "</styleSheet>"});
    return ZipWriter::archive(parts);
}

// Row snippets of the Excel reader's tests: references, gaps, rows out of
// order, shared formulas, every cell type, inline strings and limits.
const QList<QByteArray>& sheetSnippets() {
    // Some snippets use a shared formula before its definition or one never defined. Others sit at
    // edges: column SF is 19 * 26 + 6 = 500 and SG is 501, rows 100000 and 100001 stand on either
    // side of a round number, XFD1048577 is one row past Excel's last, and two row numbers are the
    // ends of the signed 64-bit range, one followed by a row without a number.
    static const QList<QByteArray> list = {
        R"(<row><c t="str"><v>a</v></c><c t="str"><v>b</v></c></row><row><c t="str"><v>c</v></c></row>)",
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row><row r="3"><c r="A3" s="1"><v>3</v></c></row>)",
        R"(<row r="3"><c r="B3"><v>3</v></c></row><row r="1"><c r="A1"><v>1</v></c><c r="A1"><v>9</v></c></row>)",
        R"(<row r=" 2"><c><v>1</v></c></row><row r="+4"><c s=" 3"><v>2</v></c></row>)",
        R"(<row r="2"><c r="B2"><f t="shared" ref="B2:C3" si="0">B1*2</f><v>2</v></c><c r="C2"><f t="shared" si="0"/><v>4</v></c></row><row r="3"><c r="B3"><f t="shared" si="0"/><v>4</v></c></row>)",
        R"(<row><c><f t="shared" si="0"/><v>1</v></c><c><f t="shared" si="0">A1</f><v>1</v></c><c><f t="shared" si="7"/><v>5</v></c></row>)",
        R"(<row><c t="b"><v>1</v></c><c t="b"><v>0</v></c><c t="e"><f>1/0</f><v>#DIV/0!</v></c><c t="d"><v>2024-03-01T00:00:00</v></c></row>)",
        R"(<row><c s="1"><v>0.5</v></c><c s="2"><v>45000.5</v></c><c s="3"><v>1e3</v></c><c><v> 7 </v></c><c><v>7x</v></c><c t="zzz"><v>1</v></c></row>)",
        R"(<row><c t="inlineStr"><is><r><t>Ka</t></r><r><t>nji</t></r><rPh><t>k</t></rPh></is></c><c t="str"><t>no</t><v>yes</v></c></row>)",
        R"(<x:row xmlns:x="urn:x"><x:c t="inlineStr"><x:is><x:t><![CDATA[<a&b>]]></x:t></x:is></x:c><x:c><x:f>A1&amp;"!"</x:f><x:v>1</x:v></x:c></x:row>)",
        R"(<c><v>1</v></c><row r="0"><c r="A0"><v>2</v></c></row><row r="1"><c r="SG1"><v>2</v></c><c r="XFD1048577"><v>3</v></c></row><row r="100001"><c><v>4</v></c></row>)",
        R"(<row r="-9223372036854775808"><c><f t="shared" si="0">A1</f><v>1</v></c></row><row r="9223372036854775807"/><row/><row><c><f t="shared" si="0"/><v>2</v></c></row>)",
        R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="100000"><c r="SF100000"><v>2</v></c></row>)",
        R"(<row><c s="-1"><v>1</v></c><c s="99999999999999999999"><v>2</v></c><c t="s"><v>-1</v></c><c t="s"><v>9</v></c></row>)",
    };
    return list;
}

Files workbooks(const QString& fixtures) {
    using XLSXWriter::Value;
    Files out;
    // The stored results agree with their formulas: B2 is 2.5, so B2*2 is 5, and A2 on the second
    // sheet is "x", so A2&"!" is "x!". Keep them in step when changing a cell.
    out.append(
        {QStringLiteral("writer.xlsx"),
         XLSXWriter::make(
             {{.name = QStringLiteral("Prices"),
               .rows = {{{.value = "Item", .style = 1}, {.value = "Price", .style = 1}},
                        {{.value = "Pen"}, {.value = 2.5, .style = 3}},
                        {{.value = "Total", .style = 2}, {.value = Value::formula("B2*2", 5)}}}},
              XLSXWriter::Sheet::ofValues(QStringLiteral("Notes"),
                                          {{Value::textFormula("A2&\"!\"", "x!")}, {"x"}})})});
    out.append({QStringLiteral("sample-old.xlsx"), SheetSamples::oldXLSX()});
    out.append({QStringLiteral("sample-new.xlsx"), SheetSamples::newXLSX()});
    // As with the locked PDF, this fixture is optional and its absence is not an error.
    QFile calc(fixtures + QStringLiteral("/calc-prices.xlsx"));
    if (calc.open(QIODevice::ReadOnly))
        out.append({QStringLiteral("calc-prices.xlsx"), calc.readAll()});
    // Three shared strings, so the valid indexes are 0 to 2: "zero", "one" joined from two runs,
    // and a number-like text with a phonetic reading beside it. The snippets with index -1 or 9
    // point outside the table on purpose.
    const QByteArray strings = "<si><t>zero</t></si><si><r><t>o</t></r><r><t>ne</t></r></si>"
                               "<si><t>1,234</t><rPh><t>x</t></rPh></si>";
    // The cell formats are numbered from 0 to 3, and the snippets' s attributes refer to them by
    // place: 1 is a percentage, so 0.5 there is 50.0%, 2 is a date with time, and 3 takes the
    // decorated font and the yellow fill. Reordering them changes what the snippets test.
    const QByteArray styles =
        "<numFmts><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/><numFmt numFmtId=\"165\" "
        "formatCode=\"yyyy-mm-dd hh:mm\"/></numFmts><fonts><font><sz val=\"11\"/></font><font><b/>"
        "<i/><u/><strike/><color rgb=\"FFFF0000\"/></font></fonts><fills><fill/><fill/><fill>"
        "<patternFill><fgColor rgb=\"FFFFFF00\"/></patternFill></fill></fills>"
        "<cellXfs><xf/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf fontId=\"1\" "
        "fillId=\"2\"/></cellXfs>";
    // The same strings and styles go into each snippet's workbook, so a snippet can refer to them
    // whether or not its neighbours do.
    for (qsizetype i = 0; i < sheetSnippets().size(); ++i)
        out.append({QStringLiteral("snippet%1.xlsx").arg(i),
                    workbookPackage({worksheetXML(sheetSnippets()[i])}, strings, styles)});
    // Sheets that are missing, name one part, or name a part that is not XML.
    const QByteArray one = worksheetXML("<row><c><v>1</v></c></row>");
    out.append({QStringLiteral("two-sheets.xlsx"), workbookPackage({one, one})});
    // The sheets carry no relationship ids and the package has no relationships, so only their
    // order could link them to parts: A to sheet1.xml, B to a sheet2.xml that is not there, and C
    // to a sheet3.xml that holds the start of a PNG image.
    Files odd = {
        {QStringLiteral("xl/workbook.xml"), "<workbook " + kMain +
                                                "><sheets><sheet name=\"A\"/><sheet name=\"B\"/>"
                                                "<sheet name=\"C\"/></sheets></workbook>"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), one},
        {QStringLiteral("xl/worksheets/sheet3.xml"), "\x89PNG\r\n\x1a\n"}};
    out.append({QStringLiteral("missing-and-not-xml.xlsx"), ZipWriter::archive(odd)});
    // A sheet of an empty relationship id beside the sheet whose part it
    // would take by its place.
    const QByteArray rels =
        "<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId2\" Target=\"worksheets/sheet1.xml\"/>"
        "</Relationships>";
    Files emptyId = {
        {QStringLiteral("xl/workbook.xml"),
         "<workbook " + kMain +
             " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             "<sheets><sheet name=\"A\" r:id=\"\"/><sheet name=\"B\" r:id=\"rId2\"/></sheets>"
             "</workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), rels},
        {QStringLiteral("xl/worksheets/sheet1.xml"), one}};
    out.append({QStringLiteral("empty-relationship-id.xlsx"), ZipWriter::archive(emptyId)});
    // Escaped characters in shared and inline strings, and a workbook kept
    // encrypted under a password.
    out.append(
        {QStringLiteral("escapes.xlsx"),
         workbookPackage(
             {worksheetXML(
                 R"(<row><c t="s"><v>0</v></c><c t="inlineStr"><is><t>_x000D__x005F_x0041_</t></is></c></row>)")},
             "<si><t>a_x000D_b_xD83D__xDE00__x005f_</t></si>")});
    out.append({QStringLiteral("encrypted.xlsx"),
                HandCompoundFile{.streams = {"EncryptionInfo", "EncryptedPackage"}}.bytes()});
    return out;
}

// Delimited texts: quotes, delimiters of each kind, line breaks of each
// kind, byte-order marks, UTF-16, Windows-1252, NULs and bytes that are no
// text.
Files delimited() {
    const QByteArray utf16Text = utf16LE(QStringLiteral("Name,Amount\r\n\u00E9,1\r\n"));
    // The big-endian text is the little-endian one with the bytes of each pair swapped. That turns
    // the mark FF FE into FE FF as well, so the result announces its own order.
    QByteArray bigEndian;
    // Testing i + 1 keeps the read of the second byte inside the text even if its length were odd.
    for (qsizetype i = 0; i + 1 < utf16Text.size(); i += 2)
        bigEndian.append(utf16Text[i + 1]).append(utf16Text[i]);
    // Some seeds are wrong by a single byte or character: UTF-16 with one byte left over, a quote
    // that is never closed, a second byte-order mark after the first. The text with NULs needs an
    // explicit length to reach past the first of them. The last seed has a row of 300 commas, thus
    // 301 fields, followed by forty line breaks.
    return {
        {QStringLiteral("plain.csv"), "Name,Amount,Date\nPen,2.50,2024-03-01\nInk,\"1,234\",\n"},
        {QStringLiteral("quotes.csv"),
         "\"say \"\"hi\"\"\",x\"y\",\"a\nb\"c\n\"\"\n\"unterminated,field\nmore"},
        {QStringLiteral("semicolons.csv"), "a;b;c,d\n1;2;3\n\"x;y\",z"},
        {QStringLiteral("tabs.tsv"), "a\tb\t\tc\n\n\n1\t(2)\t-3%\t$4\n"},
        {QStringLiteral("breaks.csv"), "a,b\r\nc,d\re,f\r\r\ng,h\n\ri,j"},
        {QStringLiteral("bom.csv"), "\xEF\xBB\xBF\xEF\xBB\xBFName,\xC3\xA9\n"},
        {QStringLiteral("utf16le.csv"), utf16Text},
        {QStringLiteral("utf16be.csv"), bigEndian},
        {QStringLiteral("utf16-odd.csv"), utf16Text + "\x41"},
        {QStringLiteral("utf16-surrogates.csv"), "\xFF\xFE\x00\xD8"
                                                 "a\x00\x00\xDC\x00\xD8"},
        {QStringLiteral("windows-1252.csv"), "Caf\xE9,\x80\x81\x8D,\x9F\n"},
        {QStringLiteral("nuls.csv"), QByteArray("a,\0b\n\0\0\0,c", 11)},
        {QStringLiteral("invalid-utf8.csv"), "a\xFF,b\xC3(\xED\xA0\x80,\xF4\x90\x80\x80\n"},
        {QStringLiteral("many-delimiters.csv"),
         QByteArray(300, ',') + "x\n" + QByteArray(40, '\n')},
    };
}

// The XML target's parts and every XML part of the seed workbooks: what the
// workbook's scanner takes and what it leaves to libxml2.
Files largeParts(const Files& workbooks) {
    // Starting from parts() makes the scanner's seeds include everything the XML events target
    // gets.
    Files out = parts();
    for (const auto& [name, package] : workbooks) {
        try {
            // Parts are chosen by the ending of their path, not by content, so the PNG bytes
            // stored as sheet3.xml come along while the .rels parts do not. Slashes become hyphens
            // on a copy of the path, giving names like "writer.xlsx-xl-workbook.xml"; left in,
            // they would name folders that write() does not create.
            for (const ZipReader::Entry& e : ZipReader::entries(package))
                if (e.path.endsWith(u".xml"))
                    out.append({name + u'-' + QString(e.path).replace(u'/', u'-'),
                                ZipReader::extract(e, package)});
        } catch (const ZipReader::Failure&) {
        }
    }
    return out;
}

// Creates the target's folder if needed and writes the files into it, replacing those of the same
// name and leaving others in place. The first failure ends it with false, and files written up to
// then remain. A short write counts as a failure too.
bool write(const QDir& root, const char* target, const Files& files) {
    if (!root.mkpath(QString::fromLatin1(target)))
        return false;
    for (const auto& [name, bytes] : files) {
        QFile f(root.filePath(QString::fromLatin1(target) + u'/' + name));
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

} // namespace

// Returns 0 when the seeds are written, 1 when a folder or file could not be, and 2 for wrong
// arguments.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Fonts for the PDF writers, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object has to exist before a font or painter is used, which happens in
    // pdfs(), and it reads the platform name when it is made. Hence the variable is set before
    // this line, and a value already in the environment is kept.
    QGuiApplication app(argc, argv);
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // The Word packages are ZIP archives as well, so the same list seeds both the docx and the zip
    // target, where they join the archives made by hand.
    Files words = packages();
    words.append(samples());
    Files zips = archives();
    zips.append(words);
    const Files sheets = workbooks(QStringLiteral(VELLUMET_FIXTURES));
    // The folder names have to be the names of the fuzz targets, because the replay test looks for
    // each target's corpus under its name. The chain stops at the first failure, and since the
    // lists inside the calls are built only when reached, the later ones are then not made at all.
    const bool ok = write(root, "zip", zips) && write(root, "docx", words) &&
                    write(root, "xml", parts()) && write(root, "scan", largeParts(sheets)) &&
                    write(root, "pdf", pdfs(QStringLiteral(VELLUMET_FIXTURES))) &&
                    write(root, "plaintext", texts()) && write(root, "utf8", utf8()) &&
                    write(root, "formula", formulas()) && write(root, "xlsx", sheets) &&
                    write(root, "csv", delimited());
    if (!ok) {
        std::fprintf(stderr, "could not write the seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}

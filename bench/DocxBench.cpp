// Throughput of the Word reader on a package whose word/document.xml is
// 50 MB. The goal is 60 MB/s of document XML or better for the whole read
// (unpacking, parsing, blocks, headers and page count); the unpacking and
// the parse alone are measured beside it to show where the time goes.

#include "docx/DocxParser.h"
#include "docx/DocxReader.h"
#include "xml/XMLEvents.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>

using namespace vellumet;

namespace {

constexpr qsizetype kDocumentBytes = 50 * 1024 * 1024;

QByteArray run(int i, int r, bool bold) {
    QByteArray d = "<w:r w:rsidRPr=\"00C3D4E5\"><w:rPr><w:rFonts w:ascii=\"Calibri\" "
                   "w:hAnsi=\"Calibri\" w:cs=\"Times New Roman\"/>";
    if (bold)
        d += "<w:b/><w:bCs/>";
    d += "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-GB\"/></w:rPr>";
    d += "<w:t xml:space=\"preserve\">The parties agree that clause " + QByteArray::number(i) +
         " applies &amp; costs \xE2\x82\xAC" + QByteArray::number(r * 125) + " in total </w:t>";
    return d + "</w:r>";
}

// Paragraphs as Word writes them: revision ids, paragraph and run
// properties, proofing marks and bookmarks, several runs with preserved
// spaces, tabs, now and then a tracked change, a page break with the
// renderer's marker after it, and a table.
const QByteArray& documentXML() {
    static const QByteArray doc = [] {
        QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                       "wordprocessingml/2006/main\"><w:body>";
        for (int i = 0; d.size() < kDocumentBytes; ++i) {
            d += "<w:p w:rsidR=\"00A4" + QByteArray::number(i % 997) +
                 "\" w:rsidRDefault=\"00B1C2D3\" w:rsidP=\"00E5F6A7\"><w:pPr><w:pStyle "
                 "w:val=\"" +
                 (i % 20 == 0  ? "Heading1"
                  : i % 7 == 0 ? "ListParagraph"
                               : "BodyText") +
                 "\"/><w:spacing w:after=\"120\" w:line=\"276\" "
                 "w:lineRule=\"auto\"/></w:pPr><w:bookmarkStart w:id=\"" +
                 QByteArray::number(i) + "\" w:name=\"_Ref" + QByteArray::number(i) + "\"/>";
            if (i % 40 == 0)
                d += "<w:r><w:lastRenderedPageBreak/></w:r>";
            for (int r = 0; r < 4; ++r) {
                d += run(i, r, r == 1);
                if (r == 2)
                    d += "<w:r><w:tab/></w:r><w:proofErr w:type=\"spellStart\"/>";
            }
            if (i % 25 == 0)
                d += "<w:ins w:id=\"1\" w:author=\"A\"><w:r><w:t>inserted</w:t></w:r></w:ins>"
                     "<w:del w:id=\"2\" w:author=\"A\"><w:r><w:delText>deleted</w:delText>"
                     "</w:r></w:del>";
            d += "<w:bookmarkEnd w:id=\"" + QByteArray::number(i) + "\"/>";
            if (i % 40 == 39)
                d += "<w:r><w:br w:type=\"page\"/></w:r>";
            d += "</w:p>";
            if (i % 50 == 49) {
                d += "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>";
                for (int row = 0; row < 3; ++row) {
                    d += "<w:tr>";
                    for (int col = 0; col < 3; ++col)
                        d += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p>" +
                             run(row, col, false) + "</w:p></w:tc>";
                    d += "</w:tr>";
                }
                d += "</w:tbl>";
            }
        }
        d += "<w:sectPr/></w:body></w:document>";
        return d;
    }();
    return doc;
}

const QByteArray& package() {
    static const QByteArray bytes = ZipWriter::archive({
        {QStringLiteral("word/document.xml"), documentXML()},
        {QStringLiteral("word/header1.xml"),
         "<w:hdr><w:p><w:r><w:t>Confidential</w:t></w:r></w:p></w:hdr>"},
        {QStringLiteral("word/footer1.xml"),
         "<w:ftr><w:p><w:r><w:t>Page</w:t></w:r></w:p></w:ftr>"},
        {QStringLiteral("docProps/app.xml"), "<Properties><Pages>1300</Pages></Properties>"},
    });
    return bytes;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * documentXML().size());
}

// The whole read of the package.
void BM_DocxRead(benchmark::State& state) {
    const QByteArray& bytes = package();
    for (auto _ : state) {
        const ExtractedDocument doc = DocxReader::read(bytes, QStringLiteral("Long.docx"));
        benchmark::DoNotOptimize(doc.blocks.size());
        state.counters["blocks"] = double(doc.blocks.size());
    }
    setBytes(state);
}

// Unpacking document.xml alone.
void BM_DocxUnpack(benchmark::State& state) {
    const QByteArray& bytes = package();
    for (auto _ : state)
        benchmark::DoNotOptimize(ZipReader::read(QStringLiteral("word/document.xml"), bytes));
    setBytes(state);
}

// The body parser over the unpacked part.
void BM_DocxParseBody(benchmark::State& state) {
    const QByteArray& xml = documentXML();
    for (auto _ : state) {
        DocxParser parser(DocxParser::Mode::body);
        parseXML(xml, parser);
        benchmark::DoNotOptimize(parser.blockCount());
    }
    setBytes(state);
}

} // namespace

BENCHMARK(BM_DocxRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocxUnpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocxParseBody)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Throughput of the XML event reader on generated parts the size of a long
// Word document and a large worksheet. The Word reader has to reach 60 MB/s
// over a 50 MB document.xml, so the events themselves must cost little next
// to the parse.

#include "text/Text.h"
#include "xml/XMLEvents.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

using namespace vellumet;

namespace {

constexpr qsizetype kDocumentBytes = 50 * 1024 * 1024;

// Paragraphs as Word writes them: revision ids, paragraph and run properties,
// several runs with preserved spaces, now and then a tab or a break.
const QByteArray& wordDocument() {
    static const QByteArray doc = [] {
        QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                       "wordprocessingml/2006/main\"><w:body>";
        for (int i = 0; d.size() < kDocumentBytes; ++i) {
            d += "<w:p w:rsidR=\"00A4" + QByteArray::number(i % 997) +
                 "\" w:rsidRDefault=\"00B1C2D3\" w:rsidP=\"00E5F6A7\"><w:pPr><w:pStyle "
                 "w:val=\"" +
                 (i % 20 == 0 ? "Heading1" : "BodyText") +
                 "\"/><w:spacing w:after=\"120\" w:line=\"276\" "
                 "w:lineRule=\"auto\"/></w:pPr>";
            for (int r = 0; r < 4; ++r) {
                d += "<w:r w:rsidRPr=\"00C3D4E5\"><w:rPr><w:rFonts w:ascii=\"Calibri\" "
                     "w:hAnsi=\"Calibri\" w:cs=\"Times New Roman\"/>";
                if (r == 1)
                    d += "<w:b/><w:bCs/>";
                d += "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-GB\"/></w:rPr>";
                d += "<w:t xml:space=\"preserve\">The parties agree that clause " +
                     QByteArray::number(i) + " applies &amp; costs \xE2\x82\xAC" +
                     QByteArray::number(r * 125) + " in total </w:t>";
                if (r == 2)
                    d += "<w:tab/>";
                d += "</w:r>";
            }
            if (i % 40 == 39)
                d += "<w:r><w:br w:type=\"page\"/></w:r>";
            d += "</w:p>";
        }
        d += "</w:body></w:document>";
        return d;
    }();
    return doc;
}

// Cells as Excel writes them: references, styles, shared-string and number values.
const QByteArray& worksheet() {
    static const QByteArray sheet = [] {
        QByteArray d = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                       "2006/main\"><sheetData>";
        for (int row = 1; d.size() < kDocumentBytes; ++row) {
            d += "<row r=\"" + QByteArray::number(row) + "\" spans=\"1:20\">";
            for (int col = 0; col < 20; ++col) {
                const QByteArray ref = QByteArray(1, char('A' + col)) + QByteArray::number(row);
                if (col % 3 == 0)
                    d += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(row % 500) +
                         "</v></c>";
                else
                    d += "<c r=\"" + ref + "\" s=\"2\"><v>" + QByteArray::number(row * 1.25 + col) +
                         "</v></c>";
            }
            d += "</row>";
        }
        d += "</sheetData></worksheet>";
        return d;
    }();
    return sheet;
}

class NoOp final : public XMLHandler {
public:
    void startElement(const XMLElement& e) override { benchmark::DoNotOptimize(e.localName()); }
    void characters(std::string_view text) override { benchmark::DoNotOptimize(text); }
    void endElement(const XMLElement& e) override { benchmark::DoNotOptimize(e.localName()); }
};

// The work a Word reader does per event: dispatch on the local name, look up
// a few attributes, and keep the text of t elements as a QString.
class WordLike final : public XMLHandler {
public:
    QString paragraph;
    qsizetype kept = 0;
    int pages = 1;
    bool inText = false;

    void startElement(const XMLElement& e) override {
        const std::string_view name = e.localName();
        if (name == "p") {
            paragraph.clear();
        } else if (name == "t") {
            inText = true;
        } else if (name == "pStyle") {
            benchmark::DoNotOptimize(e.attributeByLocalName("val"));
        } else if (name == "tab") {
            paragraph += u'\t';
        } else if (name == "br") {
            if (e.attributeByLocalName("type") == "page")
                ++pages;
        }
    }
    void characters(std::string_view text) override {
        if (inText)
            paragraph += text::utf8String(QByteArrayView(text.data(), qsizetype(text.size())));
    }
    void endElement(const XMLElement& e) override {
        const std::string_view name = e.localName();
        if (name == "t")
            inText = false;
        else if (name == "p")
            kept += paragraph.size();
    }
};

void setBytes(benchmark::State& state, const QByteArray& part) {
    state.SetBytesProcessed(int64_t(state.iterations()) * part.size());
}

// The parse alone, with the reader's options: the floor under every event reader.
void parseOnly(benchmark::State& state, const QByteArray& part) {
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(
            part.data(), size_t(part.size()),
            pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute |
                pugi::parse_ws_pcdata | pugi::parse_cdata | pugi::parse_embed_pcdata));
    }
    setBytes(state, part);
}

void BM_WordParseOnly(benchmark::State& state) {
    parseOnly(state, wordDocument());
}

void BM_WordEventsNoOp(benchmark::State& state) {
    const QByteArray& part = wordDocument();
    for (auto _ : state) {
        NoOp handler;
        parseXML(part, handler);
    }
    setBytes(state, part);
}

void BM_WordEventsWordLike(benchmark::State& state) {
    const QByteArray& part = wordDocument();
    for (auto _ : state) {
        WordLike handler;
        parseXML(part, handler);
        benchmark::DoNotOptimize(handler.kept);
    }
    setBytes(state, part);
}

void BM_WorksheetParseOnly(benchmark::State& state) {
    parseOnly(state, worksheet());
}

void BM_WorksheetXMLEvents(benchmark::State& state) {
    const QByteArray& part = worksheet();
    for (auto _ : state) {
        qsizetype cells = 0;
        size_t valueBytes = 0;
        parseXML(
            part,
            [&](std::string_view name, const XMLElement& e) {
                if (name == "c") {
                    ++cells;
                    benchmark::DoNotOptimize(e.attribute("r"));
                    benchmark::DoNotOptimize(e.attribute("t"));
                    benchmark::DoNotOptimize(e.attribute("s"));
                }
            },
            [&](std::string_view name, std::string_view text) {
                if (name == "v")
                    valueBytes += text.size();
            });
        benchmark::DoNotOptimize(cells);
        benchmark::DoNotOptimize(valueBytes);
    }
    setBytes(state, part);
}

} // namespace

BENCHMARK(BM_WordParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordEventsNoOp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordEventsWordLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorksheetParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorksheetXMLEvents)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

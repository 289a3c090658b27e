/*
 * Tests the DOCX writer from the inside out: exact strings from escape and paragraphXML first,
 * then equality and hashing of Item values, then whole packages from make. A package test unzips
 * the bytes with ZipReader to look at single parts as text and checks that they are well-formed
 * XML. Three of the package tests also pass the same bytes to DocxReader and compare the blocks
 * that come back, so writer and reader are checked against each other. The helpers keep no state;
 * they unpack the archive again on each call.
 */
#include "CompareTestSupport.h"
#include "XMLCheck.h"
#include "docx/DocxReader.h"
#include "docx/DocxWriter.h"
#include "zip/ZipReader.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vellumet;
using DocxWriter::Item;

namespace vellumet::DocxWriter {

// GoogleTest finds this overload through argument-dependent lookup, so it has to stay in the
// namespace of Run and outside the anonymous one. Without it a failed comparison would not show
// the run in this readable form.
void PrintTo(const Run& r, std::ostream* os) {
    *os << "DocxWriter::Run{\"" << r.text.toStdString() << "\"" << (r.bold ? " b" : "")
        << (r.strike ? " s" : "") << (r.underline ? " u" : "");
    // Color and highlight are optional, and a value that is set but empty still prints its marker.
    // That keeps the two runs of the unequal pair in the Items test apart in a failure message.
    if (r.color)
        *os << " #" << r.color->toStdString();
    if (r.highlight)
        *os << " hl=" << r.highlight->toStdString();
    *os << "}";
}

} // namespace vellumet::DocxWriter

namespace {

// The package's parts by path, in archive order.
QList<std::pair<QString, QByteArray>> partsOf(const QByteArray& package) {
    // A list of pairs rather than a map, because the package tests compare the order of the parts
    // as well as their names.
    QList<std::pair<QString, QByteArray>> parts;
    for (const ZipReader::Entry& e : ZipReader::entries(package))
        parts.append({e.path, ZipReader::extract(e, package)});
    return parts;
}

QStringList pathsOf(const QByteArray& package) {
    QStringList paths;
    for (const auto& [path, bytes] : partsOf(package))
        paths.append(path);
    return paths;
}

// Returns the first part with this path, decoded as UTF-8. A missing part and an empty one both
// give an empty string, so a check that some text is absent says nothing about whether the part
// exists; the comparison of pathsOf covers that.
QString partText(const QByteArray& package, const char* path) {
    for (const auto& [name, bytes] : partsOf(package))
        if (name == QLatin1StringView(path))
            return QString::fromUtf8(bytes);
    return {};
}

// Every part of the package must pass the strict XML check.
void expectWellFormed(const QByteArray& package) {
    for (const auto& [path, bytes] : partsOf(package)) {
        // Names the part in a failure message. The checks below are EXPECTs, so one bad part does
        // not keep the later ones from being checked.
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(testing_xml::xmlProblem(bytes), QString());
        // The final "<" in the prefix means that markup must follow the declaration directly, with
        // no line break or space between them.
        EXPECT_TRUE(
            bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><"));
    }
}

// Each block as "kind: text".
QStringList blocksOf(const ExtractedDocument& doc) {
    QStringList out;
    for (const Block& b : doc.blocks) {
        // For a table cell the tag holds its position, as in "T1R2C1", so comparing these strings
        // checks table, row and column along with the text.
        out.append(kindTag(b.kind) + QStringLiteral(": ") + b.text);
    }
    return out;
}

QString u(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace

TEST(DocxWriterEscape, EntitiesControlsAndNonCharacters) {
    struct Case {
        const char* name;
        QString in;
        QString out;
    };
    // A carriage return takes a directly following line feed with it, so CR LF between "a" and "b"
    // leaves "ab", while LF CR loses only the CR. U+1FFFE stays although it is a non-character,
    // since XML excludes only FFFE and FFFF of that group. In D83D D83D DE00 the first unit has no
    // partner and goes, and the other two remain as a pair. The combining-mark cases need "<" and
    // "&" to be recognised even when a mark joins them into one visible character.
    const Case cases[] = {
        {"specials", u(u"a&b <c> \"d\" 'e'"), u(u"a&amp;b &lt;c&gt; &quot;d&quot; 'e'")},
        {"tab and line feed stay", u(u"a\tb\nc"), u(u"a\tb\nc")},
        {"form feed, NUL and escape go", QStringLiteral("a\fb") + QChar(0) + QChar(0x1B), u(u"ab")},
        {"carriage return goes", u(u"a\rb"), u(u"ab")},
        {"carriage return with its line feed goes", u(u"a\r\nb\n\rc"), u(u"ab\nc")},
        {"non-characters FFFE and FFFF go", u(u"a\uFFFEb\uFFFFc\uFFFDd"), u(u"abc\uFFFDd")},
        {"unpaired surrogates go",
         QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) + QChar(0xDBFF),
         u(u"ab")},
        {"pairs stay", u(u"\U0001F600 \U0010FFFD \U0001FFFE"),
         u(u"\U0001F600 \U0010FFFD \U0001FFFE")},
        {"a high surrogate before a pair", QString(QChar(0xD83D)) + u(u"\U0001F600"),
         u(u"\U0001F600")},
        {"a special with a combining mark still escaped", u(u"<\u0301&\u0308"),
         u(u"&lt;\u0301&amp;\u0308")},
        {"non-ASCII kept", u(u"€ “café” – ✓"), u(u"€ “café” – ✓")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DocxWriter::escape(c.in), c.out);
    }
}

TEST(DocxWriterParagraph, PropertiesInOrderAndEmptyRunsLeftOut) {
    EXPECT_EQ(DocxWriter::paragraphXML({}), QStringLiteral("<w:p></w:p>"));
    // Runs without text produce no w:r element, so two of them give the same XML as no runs at
    // all.
    EXPECT_EQ(DocxWriter::paragraphXML({{.text = QString()}, {.text = QString()}}),
              QStringLiteral("<w:p></w:p>"));
    EXPECT_EQ(DocxWriter::paragraphXML({{.text = QStringLiteral("a<b")}}),
              QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">a&lt;b</w:t></w:r></w:p>"));
    // The empty middle run vanishes, leaving two w:r elements. Formatting does not carry over: the
    // second run states its own underline and nothing else. The space that starts " y" relies on
    // xml:space="preserve", since a reader may trim it otherwise.
    EXPECT_EQ(DocxWriter::paragraphXML({{.text = QStringLiteral("x"),
                                         .bold = true,
                                         .strike = true,
                                         .underline = true,
                                         .color = QStringLiteral("1F5FBF"),
                                         .highlight = QStringLiteral("yellow")},
                                        {.text = QString()},
                                        {.text = QStringLiteral(" y"), .underline = true}}),
              QStringLiteral("<w:p><w:r><w:rPr><w:b/><w:strike/><w:u w:val=\"single\"/>"
                             "<w:color w:val=\"1F5FBF\"/><w:highlight w:val=\"yellow\"/></w:rPr>"
                             "<w:t xml:space=\"preserve\">x</w:t></w:r><w:r><w:rPr>"
                             "<w:u w:val=\"single\"/></w:rPr><w:t xml:space=\"preserve\"> y</w:t>"
                             "</w:r></w:p>"));
    EXPECT_EQ(DocxWriter::paragraphXML({{.text = QStringLiteral("h")}},
                                       {.styleId = QStringLiteral("Heading1")}),
              QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t "
                             "xml:space=\"preserve\">h</w:t></w:r></w:p>"));
    // Paragraph properties are written even when there are no runs, and the list numbering goes
    // into the same w:pPr as the style, after it.
    EXPECT_EQ(
        DocxWriter::paragraphXML({}, {.styleId = QStringLiteral("ListParagraph"), .list = true}),
        QStringLiteral("<w:p><w:pPr><w:pStyle w:val=\"ListParagraph\"/><w:numPr>"
                       "<w:ilvl w:val=\"0\"/><w:numId w:val=\"0\"/></w:numPr></w:pPr></w:p>"));
    // The list flag works without a style; w:pStyle is then left out rather than written empty.
    EXPECT_EQ(DocxWriter::paragraphXML({}, {.list = true}),
              QStringLiteral("<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"0\"/>"
                             "</w:numPr></w:pPr></w:p>"));
}

TEST(DocxWriterItems, ValuesCompareAndHashOverAllFields) {
    // Item::text is shorthand for a paragraph with a single unformatted run, so both forms must
    // compare equal.
    EXPECT_EQ(Item::text(QStringLiteral("a")), Item::paragraph({{.text = QStringLiteral("a")}}));
    EXPECT_NE(Item::heading(QStringLiteral("a")), Item::listItem(QStringLiteral("a")));
    EXPECT_NE(Item::text(QStringLiteral("a")),
              Item::paragraph({{.text = QStringLiteral("a"), .bold = true}}));
    // A color that is set to a null string is not the same as no color, so equality has to compare
    // the optional itself and not just its text.
    EXPECT_NE((DocxWriter::Run{.text = QStringLiteral("a"), .color = QString()}),
              DocxWriter::Run{.text = QStringLiteral("a")});
    // Two tables built separately from the same cells, so the hash must come from the contents, as
    // equal values have to hash alike.
    EXPECT_EQ(qHash(Item::table({{QStringLiteral("a")}})),
              qHash(Item::table({{QStringLiteral("a")}})));
    // The same cells "a" and "b", once as one row and once as two. Unequal values may collide in
    // general, but this pair must not, so the row boundaries have to enter the hash.
    EXPECT_NE(qHash(Item::table({{QStringLiteral("a"), QStringLiteral("b")}})),
              qHash(Item::table({{QStringLiteral("a")}, {QStringLiteral("b")}})));
    EXPECT_NE(qHash(Item::pageBreak()), qHash(Item::text(QString())));
}

TEST(DocxWriterPackage, EmptyDocumentWithoutHeaderOrFooter) {
    // The ampersand in the title checks that document properties are escaped too; core.xml must
    // hold "R&amp;D".
    const QByteArray package = DocxWriter::make({}, {.title = QStringLiteral("R&D")});
    expectWellFormed(package);
    EXPECT_EQ(pathsOf(package),
              (QStringList{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                           "word/_rels/document.xml.rels", "word/styles.xml", "docProps/app.xml",
                           "docProps/core.xml"}));
    const QString document = partText(package, "word/document.xml");
    // With no items the section properties directly follow the opening w:body, with no filler
    // paragraph. Measures are in twips, 1440 to the inch: the page is 8.5 by 11 inches with
    // one-inch margins, which leaves 12240 - 2 * 1440 = 9360 for text, the width the table test
    // expects.
    EXPECT_TRUE(document.contains(QStringLiteral(
        "<w:body><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
        "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\" "
        "w:gutter=\"0\"/></w:sectPr></w:body></w:document>")))
        << document.toStdString();
    const QString relationships = partText(package, "word/_rels/document.xml.rels");
    // The styles relationship is needed in any case, but header and footer ids may appear only
    // when their parts exist, or they would point to nothing.
    EXPECT_TRUE(relationships.contains(QStringLiteral("Id=\"rIdS1\"")));
    EXPECT_FALSE(relationships.contains(QStringLiteral("rIdH1")));
    EXPECT_FALSE(relationships.contains(QStringLiteral("rIdF1")));
    const QString contentTypes = partText(package, "[Content_Types].xml");
    EXPECT_FALSE(contentTypes.contains(QStringLiteral("header")));
    EXPECT_FALSE(contentTypes.contains(QStringLiteral("footer")));
    // No page count was given, so none is written, and the reader must report its own count as an
    // estimate below.
    EXPECT_FALSE(partText(package, "docProps/app.xml").contains(QStringLiteral("<Pages>")));
    EXPECT_TRUE(partText(package, "docProps/app.xml")
                    .endsWith(QStringLiteral("<Application>Vellumet</Application></Properties>")));
    EXPECT_TRUE(partText(package, "docProps/core.xml")
                    .endsWith(QStringLiteral("<dc:title>R&amp;D</dc:title><dc:creator>Vellumet"
                                             "</dc:creator></cp:coreProperties>")));

    const ExtractedDocument doc = DocxReader::read(package, QStringLiteral("Empty.docx"));
    EXPECT_TRUE(doc.blocks.isEmpty());
    EXPECT_TRUE(doc.pageCountIsEstimate);
}

TEST(DocxWriterPackage, EveryItemKindReadsBack) {
    // One item of each kind the tests use. The paragraph mixes formatted, plain and empty runs
    // that must read back as one text, and the ampersand, angle brackets and quotes must survive
    // escaping and parsing.
    const QList<Item> items{
        Item::heading(QStringLiteral("Terms & conditions")),
        Item::paragraph({{.text = QStringLiteral("Rent is ")},
                         {.text = QStringLiteral("$1,200"),
                          .bold = true,
                          .color = QStringLiteral("C0392B"),
                          .highlight = QStringLiteral("yellow")},
                         {.text = QString()},
                         {.text = QStringLiteral(" a month.")}}),
        Item::listItem(QStringLiteral("First <item>")),
        Item::table({{QStringLiteral("Fee"), QStringLiteral("Amount")},
                     {QStringLiteral("Rent"), QStringLiteral("\"$1,200\"")}}),
        Item::pageBreak(),
        Item::text(QStringLiteral("On page two")),
    };
    // The page count is 3 although the items contain just one break, so the number read back can
    // only come from the stored property and not from counting breaks.
    const QByteArray package = DocxWriter::make(items, {.header = QStringLiteral("Head · line"),
                                                        .footer = QStringLiteral("Foot"),
                                                        .pages = 3,
                                                        .title = QStringLiteral("T")});
    expectWellFormed(package);
    EXPECT_EQ(pathsOf(package),
              (QStringList{"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                           "word/_rels/document.xml.rels", "word/styles.xml", "word/header1.xml",
                           "word/footer1.xml", "docProps/app.xml", "docProps/core.xml"}));
    // The references come before the page size, and their ids must match those in the
    // relationships part, which the next check looks at.
    EXPECT_TRUE(partText(package, "word/document.xml")
                    .contains(QStringLiteral(
                        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH1\"/>"
                        "<w:footerReference w:type=\"default\" r:id=\"rIdF1\"/><w:pgSz")));
    // The dot does not match a line break by default, so this requires header, footer and styles
    // in this order and on one line.
    EXPECT_TRUE(
        partText(package, "word/_rels/document.xml.rels")
            .contains(QRegularExpression(QStringLiteral(
                "Id=\"rIdH1\".*header1\\.xml.*Id=\"rIdF1\".*footer1\\.xml.*Id=\"rIdS1\""))));
    EXPECT_TRUE(partText(package, "docProps/app.xml").contains(QStringLiteral("<Pages>3</Pages>")));

    const ExtractedDocument doc = DocxReader::read(package, QStringLiteral("All.docx"));
    // The table turns into one block per cell, row by row, the page break leaves no block of its
    // own, and header and footer come after the body.
    EXPECT_EQ(blocksOf(doc), (QStringList{
                                 "h: Terms & conditions",
                                 "p: Rent is $1,200 a month.",
                                 "li: First <item>",
                                 "T1R1C1: Fee",
                                 "T1R1C2: Amount",
                                 "T1R2C1: Rent",
                                 "T1R2C2: \"$1,200\"",
                                 "p: On page two",
                                 "header: Head · line",
                                 "footer: Foot",
                             }));
    EXPECT_EQ(doc.pageCount, 3);
    EXPECT_FALSE(doc.pageCountIsEstimate);
    // Index 7 is "On page two": heading, paragraph and list item take 0 to 2 and the four cells 3
    // to 6. The break has moved it to page 2.
    EXPECT_EQ(doc.blocks[7].page, 2);
}

// Readers lay a table out by its grid (without one, some show only the
// first column), so every table has one as wide as the text, 9360 twips.
TEST(DocxWriterPackage, TablesHaveAGridAsWideAsTheText) {
    struct Case {
        const char* name;
        QList<QStringList> rows;
        const char* grid;  // the gridCol widths
        const char* cells; // the tcW widths, row by row
    };
    // Widths are whole twips, so 9360 / 7 gives 1337 with 1 left over, and the last column gets
    // 1338 to keep the sum exact. In the last case the two-cell row sets two columns of 4680; the
    // shorter row keeps its single cell at 4680 and is neither stretched nor filled up.
    const Case cases[] = {
        {"one column", {{"a"}, {"b"}}, "9360", "9360 | 9360"},
        {"three columns", {{"a", "b", "c"}}, "3120 3120 3120", "3120 3120 3120"},
        {"the remainder in the last column",
         {{"1", "2", "3", "4", "5", "6", "7"}},
         "1337 1337 1337 1337 1337 1337 1338",
         "1337 1337 1337 1337 1337 1337 1338"},
        {"the widest row makes the grid", {{"a"}, {"b", "c"}}, "4680 4680", "4680 | 4680 4680"},
    };
    // One pass in document order picks up grid columns, cell widths and row ends. A row end leaves
    // group 1 unset, so it falls through to the final else below.
    const QRegularExpression width(QStringLiteral("<w:(gridCol|tcW) w:w=\"(\\d+)\"|</w:tr>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray package = DocxWriter::make({Item::table(c.rows)}, {});
        expectWellFormed(package);
        const QString document = partText(package, "word/document.xml");
        EXPECT_TRUE(document.contains(QStringLiteral("<w:tblW w:w=\"9360\" w:type=\"dxa\"/>")));
        QStringList grid, cells;
        for (const QRegularExpressionMatch& m : width.globalMatch(document)) {
            if (m.captured(1) == u"gridCol")
                grid.append(m.captured(2));
            else if (m.captured(1) == u"tcW")
                cells.append(m.captured(2));
            else
                cells.append(QStringLiteral("|")); // a row ends
        }
        // The last row also adds a "|", while the expected strings have it only between rows. This
        // needs at least one row, which each case has.
        cells.removeLast();
        EXPECT_EQ(grid.join(u' '), QString::fromUtf8(c.grid));
        EXPECT_EQ(cells.join(u' '), QString::fromUtf8(c.cells));
    }
}

TEST(DocxWriterPackage, HostileTextStaysValidXML) {
    // Every code unit from 0 to 0x3F and the top of the BMP, with lone
    // surrogates, in text, header, footer, table cell and title.
    QString hostile;
    for (char16_t c = 0; c < 0x40; ++c)
        hostile += QChar(c);
    // The "x" keeps D800 and DFFF apart; side by side they would form a valid pair and stay in the
    // text. FFFE and FFFF must go as well.
    hostile += QChar(0xD800);
    hostile += QStringLiteral("x");
    hostile += QChar(0xDFFF);
    hostile += QChar(0xFFFE);
    hostile += QChar(0xFFFF);
    // Text that looks like markup must come back literally. The "&amp;" has to be escaped once
    // more, or it would read back as a bare "&".
    hostile += QStringLiteral("]]></w:t>&amp;");
    const QByteArray package =
        DocxWriter::make({Item::text(hostile), Item::table({{hostile}}), Item::listItem(hostile)},
                         {.header = hostile, .footer = hostile, .pages = 1, .title = hostile});
    expectWellFormed(package);
    // Tab, line feed and space are valid in XML, but they stand before the "!" here, and the text
    // read back starts without them.
    const QString expected = QStringLiteral("!\"#$%&'()*+,-./0123456789:;<=>?x]]></w:t>&amp;");
    const ExtractedDocument doc = DocxReader::read(package, QStringLiteral("Hostile.docx"));
    // Paragraph, table cell, list item, header and footer make five blocks. This is an ASSERT
    // because the loop below would pass on an empty list. The title is not among the blocks, so
    // only the XML check above covers it.
    ASSERT_EQ(doc.blocks.size(), 5);
    for (const Block& b : doc.blocks)
        EXPECT_EQ(b.text, expected);
}

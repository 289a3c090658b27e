/*
 * Checks that DocxReader turns a Word package into the blocks, pages and notes a reader would see,
 * or into a sentence that says why it cannot. Small builders write the XML of the body, headers,
 * footers and page count, and docx() packs them into an archive in memory, so no test needs a file
 * on disk. Body markup is covered by a table of snippets that run as tests of their own; page
 * numbers, headers and footers, relationships, page fields and broken packages follow in separate
 * tests. describe() puts each block into one line, which lets a whole document be compared as a
 * list of strings.
 */
#include "CompareTestSupport.h"
#include "HandCompoundFile.h"
#include "docx/DocxReader.h"
#include "zip/ZipReader.h"
#include "zip/ZipWriter.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace vellumet;

namespace {

using Parts = QList<std::pair<QString, QByteArray>>;

const QString kName = QStringLiteral("Report.docx");

// Wraps the body in a complete main part. The mc prefix is declared along with w because the text
// box snippet uses mc:AlternateContent. The body goes in as it is, so its markup has to be well
// formed.
QByteArray documentXML(const QByteArray& body) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/"
                      "2006/main\" xmlns:mc=\"http://schemas.openxmlformats.org/"
                      "markup-compatibility/2006\"><w:body>") +
           body + "<w:sectPr/></w:body></w:document>";
}

// The root is "hdr" or "ftr", and the same paragraph markup fits both. In the tests the part's
// name or relationship is chosen to match the root.
QByteArray headerXML(const QByteArray& body, const char* root = "hdr") {
    return QByteArray("<w:") + root +
           " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">" + body +
           "</w:" + root + ">";
}

// The page count is put in unchecked, so a test can also pass "0" or a word where a number
// belongs.
QByteArray appXML(const QByteArray& pages) {
    return QByteArray(
               "<?xml version=\"1.0\"?><Properties><Template>Normal.dotm</Template><Pages>") +
           pages + "</Pages><Words>3</Words></Properties>";
}

// The text is not escaped, so an ampersand or angle bracket has to come as an entity.
QByteArray paragraph(const QByteArray& text) {
    return QByteArray("<w:p><w:r><w:t>") + text + "</w:t></w:r></w:p>";
}

// A package holding the body and any further parts.
QByteArray docx(const QByteArray& body, Parts more = {}) {
    // Both calls put their part in front, so the archive holds the content types first, then the
    // main part, then the further parts in the order given. The list is taken by value, which
    // leaves the caller's own untouched.
    more.prepend({QStringLiteral("word/document.xml"), documentXML(body)});
    more.prepend({QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")});
    return ZipWriter::archive(more);
}

// Flips a stored byte in the middle of the entry `path`, so extracting it fails.
QByteArray corrupted(QByteArray archive, const QString& path) {
    // Works on its own copy of the archive and gives it back unchanged if no entry has that path,
    // so a misspelt path would make a test read an intact package.
    for (const ZipReader::Entry& e : ZipReader::entries(archive)) {
        if (e.path != path)
            continue;
        // A local file header keeps the length of the name at offset 26 as two bytes, low byte
        // first. The shift binds tighter than the |, so only the second byte is moved up.
        const qsizetype nameLength = qsizetype(uchar(archive[e.headerOffset + 26])) |
                                     qsizetype(uchar(archive[e.headerOffset + 27])) << 8;
        // The fixed part of the header is 30 bytes, then come the name and the data. For
        // word/document.xml, 17 bytes long, the data starts at 47 and half the compressed size is
        // added to that. An extra field is not counted, so the sum holds for entries written
        // without one.
        const qsizetype middle =
            qsizetype(e.headerOffset) + 30 + nameLength + qsizetype(e.compressedSize) / 2;
        // XOR with a value other than zero changes the byte whatever it was, while the sizes and
        // names stay valid. The entry is still listed and fails only when it is extracted.
        archive[middle] = char(archive[middle] ^ 0x5A);
    }
    return archive;
}

// The text is filled in last, so a percent sign with a digit in it is not mistaken for a
// placeholder by a later arg(). A read by OCR would show as a trailing " ocr" and break the
// comparison.
QString describe(const Block& b) {
    return QStringLiteral("%1 p%2 #%3 %4")
               .arg(kindTag(b.kind))
               .arg(b.page)
               .arg(b.paragraph)
               .arg(b.text) +
           (b.ocr ? QStringLiteral(" ocr") : QString());
}

// Each block as "kind page #paragraph text"; checks that ids are positions.
QStringList describe(const ExtractedDocument& doc) {
    QStringList out;
    for (qsizetype i = 0; i < doc.blocks.size(); ++i) {
        // Ids run on through the whole document, headers and footers included, unlike paragraph
        // numbers, which start again at 1 for each of those groups.
        EXPECT_EQ(doc.blocks[i].id, i);
        out.append(describe(doc.blocks[i]));
    }
    return out;
}

// Pages as strings, so they can be compared with what list() builds.
QStringList pagesOf(const ExtractedDocument& doc) {
    QStringList pages;
    for (const Block& b : doc.blocks)
        pages.append(QString::number(b.page));
    return pages;
}

// The message of the ReadError `f` throws, or "no error".
QString errorOf(const std::function<void()>& f) {
    // Only ReadError is caught. Another exception leaves the function and fails the test, so a
    // failure without a sentence of its own does not slip by.
    try {
        f();
    } catch (const ReadError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// The expected sentences are spelled out here in full and compared for equality, so a change of
// wording in the reader has to be made here too. The name is put between curly quotes exactly as
// given.
QString notAPackage(const QString& name) {
    return QStringLiteral("“") + name +
           QStringLiteral("” isn’t a Word document that can be read (it isn’t a .docx zip).");
}
QString noDocumentText(const QString& name) {
    return QStringLiteral("“") + name +
           QStringLiteral("” has no document text (word/document.xml is missing or damaged).");
}
QString passwordProtected(const QString& name) {
    return QStringLiteral("“") + name +
           QStringLiteral("” is password-protected. Open it in Word, enter the password and save "
                          "an unlocked copy.");
}
QString olderWordFile(const QString& name) {
    return QStringLiteral("“") + name +
           QStringLiteral("” is an older Word file (.doc). Open it in Word or Pages and save it as "
                          ".docx, then compare that.");
}
QString damagedXML(const QString& name) {
    return QStringLiteral("“") + name + QStringLiteral("” couldn’t be read (its XML is damaged).");
}

// The note that has to appear once, and alone, for a document with insertions or deletions.
const QString kTrackedNote =
    QStringLiteral("This document has tracked changes that aren’t accepted yet; it’s compared as "
                   "Word shows it with the markup hidden.");

// Decodes each item as UTF-8, so expected texts can hold accents and dashes as plain literals.
QStringList list(std::initializer_list<const char*> items) {
    QStringList l;
    for (const char* item : items)
        l.append(QString::fromUtf8(item));
    return l;
}

} // namespace

// A body snippet and what a reader makes of it.
struct SnippetCase {
    // Becomes part of the test's name, so it has to be unique within the table and made of
    // letters, digits and underscores.
    const char* name;
    const char* body;
    // One line per block in the form of describe(), for instance "T1R2C1 p1 #3 A2" for table 1,
    // row 2, column 1 on page 1, the third paragraph. Paragraphs without visible text have no line
    // and use up no number.
    QStringList blocks;
    // Manual breaks, pageBreakBefore and Word's rendered markers all add pages, but a marker right
    // after another break stands for the same page. In the case with six pages, b is on 2 after a
    // manual break and its marker, c on 3 by its marker alone and d on 4 by pageBreakBefore; two
    // more manual breaks with just a space between them put e on 6.
    int pageCount = 1;
    // Set where the snippet holds w:ins or w:del, even if a paragraph vanishes with it. Moves
    // alone do not set it: the text is read at its destination and the document is compared
    // without a note.
    bool trackedNote = false;
};

class DocxSnippets : public testing::TestWithParam<SnippetCase> {};

// Runs once for each snippet. The snippet goes through a real archive and the full reader, so
// unpacking, parsing and page counting are all involved, and not the XML handling alone.
TEST_P(DocxSnippets, ReadAsWordShowsThem) {
    const SnippetCase& c = GetParam();
    const ExtractedDocument doc = DocxReader::read(docx(c.body), kName);
    // The whole list is compared, so a block too many fails as surely as a missing or misnumbered
    // one.
    EXPECT_EQ(describe(doc), c.blocks);
    EXPECT_EQ(doc.pageCount, c.pageCount);
    // The list has to match exactly: one note where tracking is expected and otherwise none at
    // all.
    EXPECT_EQ(doc.notes, c.trackedNote ? QStringList{kTrackedNote} : QStringList());
    EXPECT_EQ(doc.name, kName);
    EXPECT_EQ(doc.format, SourceFormat::docx);
    EXPECT_TRUE(doc.ocrPages.isEmpty());
}

// Some results follow from rules that are easy to break. A nested table gives no cells of its own:
// its text joins the outermost cell with spaces, as in "Outer in1 in2 after". An empty cell has no
// block but still counts as a column, and a cell spanning two columns counts as one, so "wide" is
// C3 and "last" is C4. A drop cap joins the next paragraph that has text and takes its kind, so D
// and "rop cap." make one heading; before a table, or at the end of a cell or document, it stands
// alone.
const SnippetCase kSnippets[] = {
    {"RunsJoinAndTrim",
     R"(<w:p><w:r><w:t xml:space="preserve">  R&amp;D costs </w:t></w:r>)"
     R"(<w:r><w:rPr><w:b/></w:rPr><w:t>&#8364;5</w:t></w:r><w:r><w:t><![CDATA[ <ok>]]></w:t></w:r></w:p>)",
     list({"p p1 #1 R&D costs €5 <ok>"})},
    {"TabsBreaksAndHyphens",
     R"(<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t><w:cr/><w:t>d</w:t>)"
     R"(<w:noBreakHyphen/><w:t>e</w:t><w:ptab w:relativeTo="margin"/><w:t>f</w:t></w:r></w:p>)",
     list({"p p1 #1 a b c d-e f"})},
    // A PDF of the document shows none of the marks that steer direction.
    {"DirectionMarksLeftOut",
     "<w:p><w:r><w:t>\xD7\x94\xD7\x92\xD7\xA8\xD7\xA1\xD7\x94 \xE2\x80\x8E"
     "2.4\xE2\x80\x8E "
     "\xE2\x80\x8F(\xD7\x91)\xE2\x81\xA6x\xE2\x81\xA9\xD8\x9C\xE2\x80\xAE"
     "y\xE2\x80\xAC</w:t></w:r></w:p>",
     list({"p p1 #1 \xD7\x94\xD7\x92\xD7\xA8\xD7\xA1\xD7\x94 2.4 (\xD7\x91)xy"})},
    // A soft hyphen typed into the text, like Word's own element, shows only
    // where a line breaks: no letter, whichever way it is written.
    {"SoftHyphensLeftOut",
     "<w:p><w:r><w:t>Ver\xC2\xADsamm&#173;lung</w:t><w:softHyphen/><w:t>en</w:t></w:r></w:p>"
     "<w:p><w:r><w:t>\xC2\xAD</w:t></w:r></w:p>",
     list({"p p1 #1 Versammlungen"})},
    // Numbering is no text; every character the file holds is, typed labels,
    // initials, dashes and bullets included, alone in a cell too.
    {"TypedLabelsKept",
     R"(<w:p><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>Definitions.</w:t></w:r></w:p>)"
     "<w:p><w:r><w:t>\xE2\x80\xA2</w:t><w:tab/><w:t>Typed bullet</w:t></w:r></w:p>"
     R"(<w:p><w:r><w:t>a) Typed letter</w:t></w:r></w:p>)"
     R"(<w:p><w:r><w:t xml:space="preserve">2. </w:t></w:r></w:p>)"
     R"(<w:p><w:r><w:t>J. Smith signed for the landlord.</w:t></w:r></w:p>)"
     R"(<w:p><w:r><w:t>E. coli was found.</w:t></w:r></w:p>)"
     R"(<w:p><w:r><w:t>3. Oktober ist der Stichtag.</w:t></w:r></w:p>)"
     "<w:p><w:r><w:t>\xE2\x80\x94 Yes, said the tenant.</w:t></w:r></w:p>"
     R"(<w:p><w:r><w:t>* Prices exclude VAT.</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>1. Term</w:t></w:r></w:p>)"
     R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>(i) In a cell</w:t></w:r></w:p></w:tc>)"
     R"(<w:tc><w:p><w:r><w:t>C.</w:t></w:r></w:p></w:tc>)"
     R"(<w:tc><w:p><w:r><w:t>-</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)",
     list({"li p1 #1 Definitions.", "p p1 #2 \xE2\x80\xA2 Typed bullet", "p p1 #3 a) Typed letter",
           "p p1 #4 2.", "p p1 #5 J. Smith signed for the landlord.", "p p1 #6 E. coli was found.",
           "p p1 #7 3. Oktober ist der Stichtag.", "p p1 #8 \xE2\x80\x94 Yes, said the tenant.",
           "p p1 #9 * Prices exclude VAT.", "h p1 #10 1. Term", "T1R1C1 p1 #11 (i) In a cell",
           "T1R1C2 p1 #12 C.", "T1R1C3 p1 #13 -"})},
    {"EmptyParagraphsAndFieldCodesGiveNothing",
     R"(<w:p/><w:p><w:r><w:t xml:space="preserve"> </w:t><w:tab/></w:r></w:p>)"
     R"(<w:p><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:t>x</w:t></w:r></w:p>)",
     list({"p p1 #1 x"})},
    {"DeletionsHiddenInsertionsKept",
     R"(<w:p><w:r><w:t xml:space="preserve">Keep </w:t></w:r><w:ins><w:r><w:t>new</w:t></w:r></w:ins>)"
     R"(<w:del><w:r><w:delText>old</w:delText></w:r></w:del></w:p>)"
     R"(<w:p><w:del><w:r><w:t>gone</w:t></w:r></w:del></w:p>)",
     list({"p p1 #1 Keep new"}), 1, true},
    {"NestedSkipsEndWithTheOutermost",
     R"(<w:p><w:del><w:moveFrom></w:moveFrom><w:r><w:t>x</w:t></w:r></w:del><w:r><w:t>y</w:t></w:r></w:p>)",
     list({"p p1 #1 y"}), 1, true},
    {"MovesReadAtTheirDestinationWithoutNote",
     R"(<w:p><w:moveFrom><w:r><w:t>Moved</w:t></w:r></w:moveFrom><w:r><w:t>Stay</w:t></w:r></w:p>)"
     R"(<w:p><w:moveTo><w:r><w:t>Moved</w:t></w:r></w:moveTo></w:p>)",
     list({"p p1 #1 Stay", "p p1 #2 Moved"})},
    {"TextBoxReadOnceBeforeItsAnchor",
     R"(<w:p><w:r><w:t>Anchor</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires="wps">)"
     R"(<w:drawing><w:txbxContent><w:p><w:r><w:t>Box</w:t></w:r></w:p></w:txbxContent></w:drawing>)"
     R"(</mc:Choice><mc:Fallback><w:pict><w:txbxContent><w:p><w:r><w:t>Box</w:t></w:r></w:p>)"
     R"(</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>)",
     list({"p p1 #1 Box", "p p1 #2 Anchor"})},
    {"HeadingsAndListItems",
     R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle w:val="heading2"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle w:val="TITLE"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle w:val="Subtitle"/></w:pPr><w:r><w:t>d</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle w:val="ListParagraph"/></w:pPr><w:r><w:t>e</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>f</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:numPr/></w:pPr><w:r><w:t>g</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle w:val="Titles"/></w:pPr><w:r><w:t>h</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle/></w:pPr><w:r><w:t>i</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle w:val="LISTÉ"/></w:pPr><w:r><w:t>j</w:t></w:r></w:p>)",
     list({"h p1 #1 a", "h p1 #2 b", "h p1 #3 c", "h p1 #4 d", "li p1 #5 e", "li p1 #6 f",
           "h p1 #7 g", "p p1 #8 h", "p p1 #9 i", "li p1 #10 j"})},
    {"TablesCountRowsAndCells",
     R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>A1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B1</w:t></w:r></w:p></w:tc></w:tr>)"
     R"(<w:tr><w:tc><w:p><w:r><w:t>A2</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B2</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
     R"(<w:p><w:r><w:t>Between</w:t></w:r></w:p>)"
     R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>X</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)",
     list({"T1R1C1 p1 #1 A1", "T1R1C2 p1 #2 B1", "T1R2C1 p1 #3 A2", "T1R2C2 p1 #4 B2",
           "p p1 #5 Between", "T2R1C1 p1 #6 X"})},
    {"NestedTablesJoinTheOutermostCell",
     R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Outer</w:t></w:r></w:p>)"
     R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>in1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>in2</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
     R"(<w:p><w:r><w:t>after</w:t></w:r></w:p></w:tc>)"
     R"(<w:tc><w:p/><w:p><w:r><w:t xml:space="preserve">  </w:t></w:r></w:p></w:tc>)"
     R"(<w:tc><w:tcPr><w:gridSpan w:val="2"/></w:tcPr><w:p><w:r><w:t>wide</w:t></w:r></w:p></w:tc>)"
     R"(<w:tc><w:p><w:r><w:t>last</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
     R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Y</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)",
     list({"T1R1C1 p1 #1 Outer in1 in2 after", "T1R1C3 p1 #2 wide", "T1R1C4 p1 #3 last",
           "T2R1C1 p1 #4 Y"})},
    {"PageBreakJoinsWordsAndMovesOn",
     R"(<w:p><w:r><w:t>one</w:t><w:br w:type="page"/><w:t>two</w:t></w:r></w:p>)"
     R"(<w:p><w:r><w:t>three</w:t></w:r></w:p>)",
     list({"p p1 #1 onetwo", "p p2 #2 three"}), 2},
    {"ParagraphPageIsWhereItsFirstVisibleTextStands",
     R"(<w:p><w:r><w:t xml:space="preserve">  </w:t><w:tab/><w:br w:type="page"/><w:t>x</w:t></w:r></w:p>)"
     R"(<w:tbl><w:tr><w:tc><w:p/><w:p><w:r><w:br w:type="page"/><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)",
     list({"p p2 #1 x", "T1R1C1 p3 #2 cell"}), 3},
    {"PageBreakBeforeValues",
     R"(<w:p><w:pPr><w:pageBreakBefore w:val="false"/></w:pPr><w:r><w:t>a</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pageBreakBefore w:val="0"/></w:pPr><w:r><w:t>b</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pageBreakBefore w:val="off"/></w:pPr><w:r><w:t>c</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:t>d</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pageBreakBefore w:val="true"/></w:pPr><w:r><w:t>e</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pageBreakBefore w:val="1"/></w:pPr><w:r><w:t>f</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pageBreakBefore w:val="on"/></w:pPr><w:r><w:t>g</w:t></w:r></w:p>)",
     list({"p p1 #1 a", "p p1 #2 b", "p p1 #3 c", "p p2 #4 d", "p p3 #5 e", "p p4 #6 f",
           "p p5 #7 g"}),
     5},
    {"DeletedBreaksCountNothing",
     R"(<w:p><w:r><w:t>a</w:t></w:r><w:del><w:r><w:br w:type="page"/></w:r></w:del><w:r><w:t>b</w:t></w:r></w:p>)",
     list({"p p1 #1 ab"}), 1, true},
    {"RenderedBreakAloneAddsAPage",
     R"(<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r><w:lastRenderedPageBreak/><w:t>b</w:t></w:r></w:p>)",
     list({"p p1 #1 a", "p p2 #2 b"}), 2},
    // Word writes the renderer's marker in the first run laid out after a
    // manual break: both stand for one new page.
    {"RenderedBreakAfterManualBreakIsTheSamePage",
     R"(<w:p><w:r><w:t>a</w:t></w:r><w:r><w:br w:type="page"/></w:r></w:p>)"
     R"(<w:p><w:r><w:lastRenderedPageBreak/><w:t>b</w:t></w:r></w:p>)"
     R"(<w:p><w:r><w:lastRenderedPageBreak/><w:t>c</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pageBreakBefore/></w:pPr><w:r><w:lastRenderedPageBreak/><w:t>d</w:t></w:r></w:p>)"
     R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p><w:p><w:r><w:t xml:space="preserve"> </w:t></w:r></w:p>)"
     R"(<w:p><w:r><w:br w:type="page"/><w:lastRenderedPageBreak/><w:t>e</w:t></w:r></w:p>)",
     list({"p p1 #1 a", "p p2 #2 b", "p p3 #3 c", "p p4 #4 d", "p p6 #5 e"}), 6},
    // Word sets a drop cap in a frame of its own, before the paragraph it
    // begins; a frame without one is an ordinary paragraph.
    {"DropCapsBeginTheNextParagraph",
     R"(<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="3" w:wrap="around"/></w:pPr><w:r><w:t>D</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>rop cap.</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:framePr w:dropCap="none"/></w:pPr><w:r><w:t>None</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:framePr w:w="2000"/></w:pPr><w:r><w:t>Frame</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:framePr w:dropCap="margin"/></w:pPr><w:r><w:t>L</w:t></w:r></w:p><w:p/>)"
     R"(<w:p><w:r><w:t>ast, after an empty paragraph</w:t></w:r></w:p>)"
     R"(<w:p><w:pPr><w:framePr w:dropCap="drop"/></w:pPr><w:r><w:t>A</w:t></w:r></w:p>)"
     R"(<w:tbl><w:tr><w:tc><w:p><w:pPr><w:framePr w:dropCap="drop"/></w:pPr><w:r><w:t>C</w:t></w:r></w:p>)"
     R"(<w:p><w:r><w:t>ell</w:t></w:r></w:p></w:tc><w:tc><w:p><w:pPr><w:framePr w:dropCap="drop"/></w:pPr>)"
     R"(<w:r><w:t>B</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
     R"(<w:p><w:pPr><w:framePr w:dropCap="drop"/></w:pPr><w:r><w:t>Z</w:t></w:r></w:p>)",
     list({"h p1 #1 Drop cap.", "p p1 #2 None", "p p1 #3 Frame",
           "p p1 #4 Last, after an empty "
           "paragraph",
           "p p1 #5 A", "T1R1C1 p1 #6 Cell", "T1R1C2 p1 #7 B", "p p1 #8 Z"})},
};

// The last argument names each test after its snippet instead of its index, so a failure points to
// the markup, and adding a case in the middle renames none of the others.
INSTANTIATE_TEST_SUITE_P(Body, DocxSnippets, testing::ValuesIn(kSnippets),
                         [](const testing::TestParamInfo<SnippetCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DocxReader, AppPageCount) {
    struct Case {
        // Raw bytes and not a parsed document: some cases are no well-formed XML, and one begins
        // with a byte that is no UTF-8.
        const char* xml;
        // No value means that no count could be read, which is not the same as a count of 0.
        std::optional<int> pages;
    };
    // The first complete element wins, so 4 is taken and not 9, and a stray closing tag before it
    // does no harm. The number has to fill the element: "3.0" or a sign alone gives nothing, and
    // neither does 99999999999, which is too large for an int. A negative count is passed on as
    // -2; judging whether it is usable is left to the caller.
    const Case cases[] = {
        {"<Properties><Pages>5</Pages></Properties>", 5},
        {"<Pages> \t7\t </Pages>", 7},
        {"<Pages>\xC2\xA0"
         "8</Pages>",
         8}, // a no-break space is a space separator
        {"<Pages>+3</Pages>", 3},
        {"<Pages>-2</Pages>", -2},
        {"</Pages><Pages>4</Pages><Pages>9</Pages>", 4},
        {"\xFF<Pages>2</Pages>", 2},
        {"<Pages>\n7</Pages>", std::nullopt}, // line breaks are not trimmed
        {"<Pages>3.0</Pages>", std::nullopt},
        {"<Pages>\xD9\xA3</Pages>", std::nullopt}, // an Arabic-Indic digit
        {"<Pages>+</Pages>", std::nullopt},
        {"<Pages></Pages>", std::nullopt},
        {"<Pages>6", std::nullopt},
        {"<pages>6</pages>", std::nullopt},
        {"<Pages>99999999999</Pages>", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(DocxReader::appPageCount(c.xml), c.pages);
    }
}

TEST(DocxReader, PagesWithoutBreaksAreSpreadByWords) {
    // Ten paragraphs of a hundred words each.
    QByteArray body;
    // Words of equal number in each paragraph make the expected pages easy to work out: 10 times
    // 100 is 1000 words.
    for (int i = 0; i < 10; ++i) {
        QByteArray words;
        for (int w = 0; w < 100; ++w)
            words += "w" + QByteArray::number(i) + " ";
        body += paragraph(words);
    }
    struct Case {
        const char* name;
        // Without a value the part is left out of the package altogether, which is a different
        // case from a part with an unusable count.
        std::optional<QByteArray> pages; // docProps/app.xml's Pages, if any
        int pageCount;
        bool estimate;
        QStringList blockPages;
    };
    // 1000 words at 450 a page fill 2.2 pages, rounded up to 3. The words are then spread evenly
    // over the pages, about 333 on each, and a paragraph takes the page on which it starts: the
    // fourth starts after 300 words on page 1, the fifth after 400 on page 2, the eighth after 700
    // on page 3. With 5 pages there are 200 words on each, so two paragraphs share a page.
    const Case cases[] = {
        {"estimated from 450 words a page", std::nullopt, 3, true,
         list({"1", "1", "1", "1", "2", "2", "2", "3", "3", "3"})},
        {"as Word counted them", QByteArray("5"), 5, false,
         list({"1", "1", "2", "2", "3", "3", "4", "4", "5", "5"})},
        {"a count below 1 is no count", QByteArray("0"), 3, true,
         list({"1", "1", "1", "1", "2", "2", "2", "3", "3", "3"})},
        {"an unreadable count is no count", QByteArray("many"), 3, true,
         list({"1", "1", "1", "1", "2", "2", "2", "3", "3", "3"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parts parts;
        if (c.pages)
            parts.append({QStringLiteral("docProps/app.xml"), appXML(*c.pages)});
        const ExtractedDocument doc = DocxReader::read(docx(body, parts), kName);
        EXPECT_EQ(doc.pageCount, c.pageCount);
        // The flag tells a guess from a count: it is set only where Word's own number was missing
        // or could not be used.
        EXPECT_EQ(doc.pageCountIsEstimate, c.estimate);
        EXPECT_EQ(pagesOf(doc), c.blockPages);
    }
}

TEST(DocxReader, CountedBreaksWinOverWordsRecordedCount) {
    // Two manual breaks make three pages, against the 2 that Word recorded. The paragraphs that
    // hold the breaks have no text and give no blocks.
    const QByteArray body = paragraph("a") + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" +
                            paragraph("b") + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" +
                            paragraph("c");
    const ExtractedDocument doc =
        DocxReader::read(docx(body, {{QStringLiteral("docProps/app.xml"), appXML("2")}}), kName);
    EXPECT_EQ(doc.pageCount, 3);
    EXPECT_FALSE(doc.pageCountIsEstimate);
    EXPECT_EQ(pagesOf(doc), list({"1", "2", "3"}));

    // Nothing to count and nothing recorded still gives one page, marked as an estimate.
    const ExtractedDocument empty = DocxReader::read(docx(""), kName);
    EXPECT_TRUE(empty.blocks.isEmpty());
    EXPECT_EQ(empty.pageCount, 1);
    EXPECT_TRUE(empty.pageCountIsEstimate);
}

TEST(DocxReader, HeadersAndFootersOncePerTextInShownOrder) {
    // Parts are taken by their number and not by their place in the archive or as strings, so
    // header10 comes after header3. A text already shown by an earlier header is skipped, even if
    // spelled differently in Unicode: "Cafe" with a combining accent equals the "Café" of header1.
    // A name that begins with a capital H is not found this way, and a .rels part is no header.
    const Parts parts = {
        {QStringLiteral("word/header10.xml"), headerXML(paragraph("Ten"))},
        {QStringLiteral("word/header2.xml"),
         headerXML(paragraph("Company") + paragraph("Draft") + "<w:tbl><w:tr><w:tc>" +
                   paragraph("Cell") + "</w:tc></w:tr></w:tbl>" + paragraph("Cafe\xCC\x81"))},
        {QStringLiteral("word/header1.xml"),
         headerXML(paragraph("Company") + paragraph("Caf\xC3\xA9"))},
        // Damaged XML: the paragraphs finished before the damage count.
        {QStringLiteral("word/header3.xml"),
         QByteArray("<w:hdr><w:p><w:r><w:t>Three</w:t></w:r></w:p><w:p><w:r><w:t>Lost")},
        {QStringLiteral("word/header6.xml"), headerXML(paragraph("Corrupt"))},
        {QStringLiteral("word/Header5.xml"), headerXML(paragraph("Wrong case"))},
        {QStringLiteral("word/_rels/header1.xml.rels"), QByteArray("<Relationships/>")},
        {QStringLiteral("word/footer1.xml"),
         headerXML("<w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t></w:r></w:p>" +
                       paragraph("Company"),
                   "ftr")},
    };
    // The entry is damaged after packing, since it has to be a valid archive whose single part
    // fails. The break before the body text puts Body on page 2, while margins stay on page 1.
    const QByteArray package =
        corrupted(docx("<w:p><w:r><w:br w:type=\"page\"/><w:t>Body</w:t></w:r></w:p>", parts),
                  QStringLiteral("word/header6.xml"));
    const ExtractedDocument doc = DocxReader::read(package, kName);
    // Headers come after the body and footers after the headers, each group numbered from 1.
    // Company appears again among the footers, because repeats are dropped only within a group.
    // The page break inside the footer shows as a space, where in the body it would join the
    // words.
    EXPECT_EQ(describe(doc), list({
                                 "p p2 #1 Body",
                                 "header p1 #1 Company",
                                 "header p1 #2 Café",
                                 "header p1 #3 Draft",
                                 "header p1 #4 Cell",
                                 "header p1 #5 Three",
                                 "header p1 #6 Ten",
                                 "footer p1 #1 a b",
                                 "footer p1 #2 Company",
                             }));
    EXPECT_EQ(doc.pageCount, 2); // header breaks add no page
    // Margin blocks add to the list of blocks but not to the body.
    EXPECT_EQ(doc.bodyBlocks().size(), 1);
}

// Files from online editors keep the main part elsewhere and name it in the
// package's relationships; the main part's own relationships name its
// headers and footers.
TEST(DocxReader, MainPartAndHeadersByRelationship) {
    // Takes the finished elements and closes the root itself.
    const auto rels = [](std::initializer_list<const char*> relationships) {
        QByteArray xml = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                         "relationships\">";
        for (const char* r : relationships)
            xml += r;
        return xml + "</Relationships>";
    };
    // These three stop inside the Target attribute, so each use adds the path and the closing "/>
    // to complete the element.
    const QByteArray office = R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/)"
                              R"(officeDocument/2006/relationships/officeDocument" Target=")";
    const QByteArray header = R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/)"
                              R"(officeDocument/2006/relationships/header" Target=")";
    const QByteArray footer = R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/)"
                              R"(officeDocument/2006/relationships/footer" Target=")";
    // Makes the pair type that Parts holds, which keeps the table below short.
    const auto part = [](const char* path, const QByteArray& xml) {
        return std::pair{QString::fromUtf8(path), xml};
    };
    const auto body = [](const char* text) { return documentXML(paragraph(text)); };
    // A header and a footer differ in their root element; the names or relationships in the table
    // decide how each is reached.
    const auto hdr = [](const char* text) { return headerXML(paragraph(text)); };
    const auto ftr = [](const char* text) { return headerXML(paragraph(text), "ftr"); };
    struct Case {
        const char* name;
        Parts parts;
        // Either the texts joined by " | " or the message of the error, so good and failing
        // packages fit into one table.
        QString read; // the blocks' texts, or the error
    };
    // A target is resolved against the folder of the part that names it: "h/top.xml" in the
    // relationships of word/document2.xml means word/h/top.xml, "%20" stands for a space, and the
    // same header named twice is read once. A main part with relationships gets only the headers
    // named there, so Orphan is left out; without them, headers are looked for beside the main
    // part, so Beside is read and Elsewhere is not. Unusable package relationships fall back to
    // word/document.xml, but a usable target that is missing is an error.
    const Case cases[] = {
        {"an absolute target, in any case, with the part's own headers",
         {part("_rels/.rels", rels({office + "/Word/Document2.XML\"/>"})),
          part("word/document.xml", body("Stale")), part("word/document2.xml", body("Moved")),
          part("word/_rels/document2.xml.rels",
               rels({header + "h/top.xml\"/>", footer + "../word/foot%201.xml\"/>",
                     header + "./h/top.xml\"/>", header + "missing.xml\"/>"})),
          part("word/h/top.xml", hdr("Top")), part("word/foot 1.xml", ftr("Foot")),
          part("word/header1.xml", hdr("Orphan"))},
         QStringLiteral("Moved | Top | Foot")},
        {"a relative target without relationships of its own",
         {part("_rels/.rels", rels({office + "doc/main.xml\"/>"})),
          part("doc/main.xml", body("Main")), part("doc/header1.xml", hdr("Beside")),
          part("word/header1.xml", hdr("Elsewhere"))},
         QStringLiteral("Main | Beside")},
        {"the strict vocabulary's type",
         {part("_rels/.rels",
               rels({R"(<Relationship Id="r" Type="http://purl.oclc.org/ooxml/officeDocument/)"
                     R"(relationships/officeDocument" Target="word/strict.xml"/>)"})),
          part("word/strict.xml", body("Strict"))},
         QStringLiteral("Strict")},
        {"no package relationships",
         {part("word/document.xml", body("Usual")), part("word/header1.xml", hdr("Head"))},
         QStringLiteral("Usual | Head")},
        {"damaged package relationships",
         {part("_rels/.rels", QByteArray("<Relationships><Relationship")),
          part("word/document.xml", body("Usual"))},
         QStringLiteral("Usual")},
        {"targets outside the package are no main part",
         {part("_rels/.rels",
               rels({office + "../../word/document2.xml\"/>",
                     R"(<Relationship Id="x" TargetMode="External" Type="http://schemas.)"
                     R"(openxmlformats.org/officeDocument/2006/relationships/officeDocument" )"
                     R"(Target="file:///word/document2.xml"/>)"})),
          part("word/document.xml", body("Usual")), part("word/document2.xml", body("Other"))},
         QStringLiteral("Usual")},
        {"a named main part that is missing",
         {part("_rels/.rels", rels({office + "word/gone.xml\"/>"})),
          part("word/document.xml", body("Usual"))},
         noDocumentText(kName)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString read;
        try {
            QStringList texts;
            // The reader's result is a temporary, but the loop runs over one of its members, which
            // keeps the whole temporary alive until the loop ends.
            for (const Block& b : DocxReader::read(ZipWriter::archive(c.parts), kName).blocks)
                texts.append(b.text);
            read = texts.join(QStringLiteral(" | "));
        } catch (const ReadError& e) {
            read = e.message();
        }
        EXPECT_EQ(read, c.read);
    }
}

// Every program that saves a file sets the cached page numbers anew, so in
// headers and footers the results of page fields are left out; other fields
// and the body keep theirs.
TEST(DocxReader, PageFieldResultsLeftOutOfHeadersAndFooters) {
    // Word's long form of a field: begin, the instruction, separate, the cached result, end, each
    // in runs of its own. The result is passed as markup, so it can hold several runs or even end
    // one paragraph and start the next.
    const auto complexField = [](const QByteArray& instruction, const QByteArray& result) {
        return R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve">)" +
               instruction +
               R"(</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>)" + result +
               R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)";
    };
    const auto run = [](const QByteArray& text) {
        return R"(<w:r><w:t xml:space="preserve">)" + text + "</w:t></w:r>";
    };
    // Extra spaces and a switch after the name must not keep the field from being known as a page
    // number.
    const QByteArray page = complexField(" PAGE   \\* MERGEFORMAT ", run("2"));
    // The short form of a field, where the instruction is an attribute and the result lies inside
    // the element.
    const QByteArray simplePages =
        R"(<w:fldSimple w:instr=" NUMPAGES "><w:r><w:t>5</w:t></w:r></w:fldSimple>)";
    // The field's name decides, in any case: PAGE, NUMPAGES and sectionpages lose their results,
    // while DATE and PAGEREF keep theirs. For IF the inner PAGE belongs to the instruction, so its
    // 1 is not shown, and the result First stays. In the footer the result of NUMPAGES runs over a
    // paragraph end, so both "4" and "split" go and only the text after the field's end is left.
    const Parts parts = {
        {QStringLiteral("word/header1.xml"),
         headerXML(
             "<w:p>" + run("Page ") + page + run(" of ") + simplePages + "</w:p>" + "<w:p>" +
             complexField("sectionpages", run("3")) +
             complexField("DATE \\@ \"d MMMM\"", run("16 December")) + "</w:p>" +
             // An instruction split over runs, and a field in another's instruction.
             "<w:p>" + complexField(" PA", "") + "</w:p>" + "<w:p>" +
             complexField("IF " + complexField("PAGE", run("1")) + " = 1 \"First\"", run("First")) +
             "</w:p>" + "<w:p>" + complexField("PAGEREF _Toc1", run("7")) + "</w:p>")},
        {QStringLiteral("word/footer1.xml"),
         headerXML("<w:p>" + page + "</w:p><w:p>" +
                       complexField("NUMPAGES", run("4") + "</w:p><w:p>" + run("split")) +
                       run(" on") + "</w:p>",
                   "ftr")},
    };
    const ExtractedDocument doc =
        DocxReader::read(docx("<w:p>" + run("Body ") + page + "</w:p>", parts), kName);
    // "Page  of" has two spaces because the number between them was taken out, and the one at the
    // end is trimmed away. Paragraphs left without text use up no number, so the footer starts at
    // 1 with "on". The body keeps its 2.
    EXPECT_EQ(describe(doc), list({
                                 "p p1 #1 Body 2",
                                 "header p1 #1 Page  of",
                                 "header p1 #2 16 December",
                                 "header p1 #3 First",
                                 "header p1 #4 7",
                                 "footer p1 #1 on",
                             }));
}

TEST(DocxReader, PackageFailuresHaveTheirOwnSentences) {
    // The name holds curly quotes itself; it has to appear in the message as it is, without
    // escaping or a change of quotes.
    const QString name = QStringLiteral("Contract “v2”.docx");
    // A main part that would be read without trouble, so the dotted names fail because of their
    // names and not their content.
    const QByteArray good = documentXML(paragraph("text"));
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // In a compound file the stream names decide: EncryptedPackage with EncryptionInfo means a
    // password, but WordDocument means an older Word file even beside EncryptionInfo. Four streams
    // in front push the encryption names into the directory's second sector, so the reader has to
    // follow the chain; a chain that runs in a circle must still end, with the general sentence. A
    // part that cannot be extracted counts as no document text, while an empty one is extracted
    // and fails as XML. "\x06" stands apart because D is a hex digit.
    const Case cases[] = {
        {"empty file", QByteArray(), notAPackage(name)},
        {"plain text", QByteArray("Just some text, not a zip."), notAPackage(name)},
        // A password-protected package is an encrypted stream in a compound
        // file, the container a .doc is made of too.
        {"password-protected package",
         HandCompoundFile{.streams = {"\x06"
                                      "DataSpaces",
                                      "EncryptionInfo", "EncryptedPackage"}}
             .bytes(),
         passwordProtected(name)},
        {"encryption named in the directory's second sector",
         HandCompoundFile{.streams = {"a", "b", "c", "d", "EncryptedPackage", "EncryptionInfo"}}
             .bytes(),
         passwordProtected(name)},
        {"a .doc under a new name",
         HandCompoundFile{.streams = {"WordDocument", "1Table", "EncryptionInfo"}}.bytes(),
         olderWordFile(name)},
        {"a directory chain in a circle",
         HandCompoundFile{.streams = {"a", "b", "c", "d", "EncryptedPackage", "EncryptionInfo"},
                          .afterLastDirectorySector = 1}
             .bytes(),
         notAPackage(name)},
        {"a directory past the end of the file",
         HandCompoundFile{.streams = {"EncryptedPackage", "EncryptionInfo"},
                          .firstDirectorySector = 9}
             .bytes(),
         notAPackage(name)},
        {"a compound file cut short",
         HandCompoundFile{.streams = {"EncryptedPackage", "EncryptionInfo"}}.bytes().left(1100),
         notAPackage(name)},
        {"no document part",
         ZipWriter::archive({{QStringLiteral("docProps/app.xml"), appXML("1")}}),
         noDocumentText(name)},
        // Part names are names: none of these is word/document.xml.
        {"dotted names",
         ZipWriter::archive({{QStringLiteral("../word/document.xml"), good},
                             {QStringLiteral("word/../word/document.xml"), good},
                             {QStringLiteral("./word/document.xml"), good}}),
         noDocumentText(name)},
        {"damaged document part",
         corrupted(docx(paragraph("text")), QStringLiteral("word/document.xml")),
         noDocumentText(name)},
        {"malformed XML",
         ZipWriter::archive({{QStringLiteral("word/document.xml"),
                              QByteArray("<w:document><w:body><w:p><w:r><w:t>x</w:t></w:body>")}}),
         damagedXML(name)},
        {"empty document part",
         ZipWriter::archive({{QStringLiteral("word/document.xml"), QByteArray()}}),
         damagedXML(name)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole sentence is compared. A package read without an error would give "no error",
        // which equals none of the expected messages.
        EXPECT_EQ(errorOf([&] { DocxReader::read(c.bytes, name); }), c.message);
    }
}

TEST(DocxReader, PartNamesAreOnlyNames) {
    // The XML declares no namespace for its w prefix and is read all the same, so elements are
    // known by their written names.
    const QByteArray body = "<?xml version=\"1.0\"?><w:document><w:body>" +
                            paragraph("See the schedule") + "</w:body></w:document>";
    // The main part is found in any case without a relationship naming it. The second name is
    // never resolved as a path: it begins with word/header and ends in .xml, so it is read as a
    // header from inside the archive, and its dots lead nowhere.
    const QByteArray package = ZipWriter::archive({
        {QStringLiteral("Word/Document.XML"), body},
        {QStringLiteral("word/header1/../../../../tmp/evil.xml"),
         headerXML(paragraph("Inside the package"))},
    });
    const ExtractedDocument doc = DocxReader::read(package, kName);
    EXPECT_EQ(describe(doc), list({"p p1 #1 See the schedule", "header p1 #1 Inside the package"}));
}

/*
 * Checks the document model and the ways text gets into it: locations, page and word counts and
 * the JSON forms of blocks, the list markers that a comparison leaves out, and the cutting of
 * plain text into paragraphs. The model and marker tests build their blocks directly. Plain text
 * is checked along two paths that have to agree: PlainText::read, from bytes or from a device in
 * small reads, and decodedWhole(), which decodes all bytes first and cuts the text afterwards. One
 * test carries the decoded text on into Comparer to see which letters are reported as changed.
 */
#include "CompareTestSupport.h"
#include "base/Brand.h"
#include "compare/Comparer.h"
#include "document/Document.h"
#include "document/ListMarkers.h"
#include "document/PlainText.h"
#include "text/Text.h"
#include "text/TextEncoding.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <random>

using namespace vellumet;
using namespace Qt::StringLiterals;

namespace {

// The id, the text and the missing OCR flag are fixed, as a location is made from the kind, the
// page and the paragraph number alone.
Block block(BlockKind kind, int page, int paragraph) {
    return Block{0, kind, QStringLiteral("text"), page, paragraph, false};
}

// QJsonDocument takes an array or an object at its root, so the text is wrapped in brackets and
// taken out again as element 0.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

} // namespace

TEST(DocumentModel, Locations) {
    struct Case {
        Block block;
        const char16_t* location;
        const char16_t* shortLocation;
    };
    // Headers and footers give no page, and their short form drops the number too. A table cell is
    // named by table, row and column, so its paragraph number 9 shows up in neither form. Large
    // numbers are printed without grouping: 1234, not 1,234.
    const Case cases[] = {
        {block(BlockKind::paragraph(), 3, 12), u"Page 3, \u00B6 12", u"p. 3 \u00B6 12"},
        {block(BlockKind::listItem(), 1, 7), u"Page 1, \u00B6 7", u"p. 1 \u00B6 7"},
        {block(BlockKind::heading(), 10, 1234), u"Page 10, \u00B6 1234", u"p. 10 \u00B6 1234"},
        {block(BlockKind::header(), 1, 2), u"Header 2", u"Header"},
        {block(BlockKind::footer(), 1, 2), u"Footer 2", u"Footer"},
        {block(BlockKind::tableCell(1, 4, 2), 3, 9), u"Table 1, row 4, column 2 (page 3)",
         u"p. 3 T1 R4 C2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.block.location(), QString::fromUtf16(c.location));
        EXPECT_EQ(c.block.shortLocation(), QString::fromUtf16(c.shortLocation));
    }
}

TEST(DocumentModel, KindsCompareByCaseAndCell) {
    EXPECT_TRUE(BlockKind::tableCell(1, 2, 3).isTableCell());
    EXPECT_FALSE(BlockKind::paragraph().isTableCell());
    EXPECT_TRUE(BlockKind::header().isHeaderFooter());
    EXPECT_TRUE(BlockKind::footer().isHeaderFooter());
    EXPECT_FALSE(BlockKind::heading().isHeaderFooter());

    EXPECT_EQ(BlockKind::tableCell(1, 2, 3), BlockKind::tableCell(1, 2, 3));
    EXPECT_NE(BlockKind::tableCell(1, 2, 3), BlockKind::tableCell(1, 2, 4));
    // Unequal values may share a hash in general; here the column has to take part in it, so that
    // cells of one row do not pile up in one bucket.
    EXPECT_NE(qHash(BlockKind::tableCell(1, 2, 3)), qHash(BlockKind::tableCell(1, 2, 4)));
    EXPECT_NE(BlockKind::paragraph(), BlockKind::heading());
}

TEST(DocumentModel, DocumentFields) {
    // A page count below 1 is raised to 1, so code that divides by it or loops over pages can
    // count on at least one page.
    EXPECT_EQ(ExtractedDocument("a", SourceFormat::text, {}, 0, false, {}, {}).pageCount, 1);
    EXPECT_EQ(ExtractedDocument("a", SourceFormat::text, {}, -4, false, {}, {}).pageCount, 1);
    EXPECT_EQ(ExtractedDocument("a", SourceFormat::text, {}, 7, false, {}, {}).pageCount, 7);

    // The words add up to 7: one in the header, two in the cell despite its extra spaces, three in
    // the paragraph, where the no-break space separates words too, and one in the footer. Headers
    // and footers therefore count as words, though bodyBlocks() leaves them out.
    const QList<Block> blocks = {
        {0, BlockKind::header(), "Head", 1, 1, false},
        {1, BlockKind::tableCell(1, 1, 1), "  two   words ", 1, 1, false},
        {2, BlockKind::paragraph(), "three more\u00A0words", 1, 2, false},
        {3, BlockKind::footer(), "Foot", 1, 1, false},
    };
    const ExtractedDocument doc("a", SourceFormat::docx, blocks, 1, false, {}, {});
    ASSERT_EQ(doc.bodyBlocks().size(), 2);
    // Body blocks keep the ids they have in the whole document, so the first one is 1 and not 0.
    EXPECT_EQ(doc.bodyBlocks()[0].id, 1);
    EXPECT_EQ(doc.wordCount(), 7);
    EXPECT_EQ(ExtractedDocument().wordCount(), 0);

    // A document of margins alone has blocks but no body.
    const ExtractedDocument onlyMargins("a", SourceFormat::docx, {blocks[0], blocks[3]}, 1, false,
                                        {}, {});
    EXPECT_TRUE(onlyMargins.bodyBlocks().isEmpty());
}

TEST(DocumentModel, SourceFormatRawValues) {
    // Raw values are matched exactly, in lower case; an unknown one gives no value instead of an
    // error.
    EXPECT_EQ(parseSourceFormat("pdf"), SourceFormat::pdf);
    EXPECT_EQ(parseSourceFormat("PDF"), std::nullopt);
    EXPECT_EQ(parseSourceFormat("docx"), SourceFormat::docx);
    EXPECT_EQ(label(SourceFormat::pdf), "PDF");
    EXPECT_EQ(label(SourceFormat::docx), "Word document");
    EXPECT_EQ(label(SourceFormat::text), "Plain text");
    EXPECT_EQ(Brand::name, "Vellumet");
}

TEST(DocumentModel, CodedForms) {
    const Block cell{4, BlockKind::tableCell(1, 4, 2), "Cell", 3, 9, true};
    const QJsonValue coded = encode(cell);
    // QJsonObject keeps its keys sorted, which is why column stands before row and table here,
    // whatever order they were inserted in.
    EXPECT_EQ(
        QJsonDocument(coded.toObject().value("kind").toObject()).toJson(QJsonDocument::Compact),
        R"({"tableCell":{"column":2,"row":4,"table":1}})");
    // Coding and decoding give back an equal block, with the OCR flag and the numbers of the cell
    // intact.
    EXPECT_EQ(decodeBlock(coded), cell);
    EXPECT_EQ(decodeBlockKind(json(R"({"heading":{}})")), BlockKind::heading());
    // Keys that name no case are not counted.
    EXPECT_EQ(decodeBlockKind(json(R"({"footer":{},"other":1})")), BlockKind::footer());

    struct Failure {
        const char* json;
        const char* description;
    };
    // A kind is an object with exactly one key that names a case. Two known keys fail just as none
    // does, and both give the same sentence; a known case with a missing number names the first
    // key it lacks.
    const Failure failures[] = {
        {R"({"paragraph":{},"heading":{}})", "Invalid number of keys found, expected one."},
        {R"({})", "Invalid number of keys found, expected one."},
        {R"({"tableCell":{"table":1,"row":2}})", "No value associated with key \"column\"."},
    };
    for (const Failure& f : failures) {
        try {
            decodeBlockKind(json(f.json));
            // Reached only when nothing was thrown. Without it a decoder that accepts the bad text
            // would pass unnoticed.
            ADD_FAILURE() << f.json << " decoded";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.description(), f.description);
        }
    }
    // The object ends after the page, without the paragraph number, and no default is put in its
    // place.
    EXPECT_THROW(decodeBlock(json(R"({"id":1,"kind":{"paragraph":{}},"text":"x","page":1})")),
                 DecodingError);
}

TEST(DocumentModel, ReadErrorCarriesItsSentence) {
    const ReadError e(QString::fromUtf16(u"\u201Ca.doc\u201D is broken."));
    EXPECT_EQ(e.message(), e.errorDescription());
    // what() carries the same sentence as message(), as UTF-8 bytes.
    EXPECT_STREQ(e.what(), "\u201Ca.doc\u201D is broken.");
}

namespace {

// What a plain-text case has to state of a block; expectBlocks() derives the rest from the
// position.
struct Expected {
    QString text;
    int page;
};

// Checks that blocks are numbered without gaps: ids count from 0 and paragraphs from 1, so block i
// has the id i and the paragraph number i + 1. A wrong count ends the helper before it indexes
// past the list, but the calling test goes on.
void expectBlocks(const ExtractedDocument& doc, const QList<Expected>& expected) {
    ASSERT_EQ(doc.blocks.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Block& b = doc.blocks[i];
        EXPECT_EQ(b.id, i);
        EXPECT_EQ(b.paragraph, i + 1);
        EXPECT_EQ(b.kind, BlockKind::paragraph());
        EXPECT_FALSE(b.ocr);
        EXPECT_EQ(b.text, expected[i].text);
        EXPECT_EQ(b.page, expected[i].page);
    }
}

} // namespace

TEST(ListMarkers, LeftOutAtTheStartOfATextOnly) {
    struct Case {
        const char* text;
        const char* without; // the text without its marker
        // True where the character itself settles that it is a marker, as for a round bullet. A
        // hyphen, an asterisk, a number or a letter can just as well begin a sentence, so they
        // stay false.
        bool unmistakable = false;
    };
    // A marker needs white space or the end of the text behind it: "1.2. Item" loses its label,
    // while "1.5 million" and "-3 degrees" keep everything. Numbers run to fewer than four digits,
    // so the year in "2020." stays. Numerals have to be well formed: "iv." is one, "iiii." and
    // "civil." are not, though they are made of numeral letters. A letter before a number stays as
    // well, as in "p. 4" and "S. 12".
    const Case cases[] = {
        {"\u2022 A bullet", "A bullet", true},
        {"\u25CF\tA round bullet after a tab", "A round bullet after a tab", true},
        {"\uF0B7 Symbol's bullet", "Symbol's bullet", true},
        {"\u25AA", "", true},
        {"\u2013 An en dash", "An en dash"},
        {"- A hyphen", "A hyphen"},
        {"* An asterisk", "An asterisk"},
        {"1. Definitions.", "Definitions."},
        {"12) Item", "Item"},
        {"(3) Item", "Item"},
        {"1.2. Item", "Item"},
        {"a) The work", "The work"},
        {"(b) Item", "Item"},
        {"iv. Item", "Item"},
        {"(IX) Item", "Item"},
        {"0.", ""},
        // Not markers.
        {"1.5 million people", "1.5 million people"},
        {"1.2 Introduction", "1.2 Introduction"},
        {"2020. A year", "2020. A year"},
        {"1234) Too long", "1234) Too long"},
        {"e.g. this", "e.g. this"},
        {"civil. Not a numeral", "civil. Not a numeral"},
        {"iiii. Not a numeral", "iiii. Not a numeral"},
        {"(see below) text", "(see below) text"},
        {"p. 4", "p. 4"},
        {"S. 12", "S. 12"},
        {"(a) 3.5", "(a) 3.5"},
        {"-3 degrees", "-3 degrees"},
        {"\u2022text without a space", "\u2022text without a space"},
        {"Text \u2022 with a bullet inside", "Text \u2022 with a bullet inside"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(withoutListMarker(text).toString(), QString::fromUtf8(c.without));
        // The flag is false as well where the text has no marker at all.
        EXPECT_EQ(leadingListMarker(text).unmistakable, c.unmistakable);
    }
}

namespace {

// Blocks of the given texts; a text may begin with its kind: "li:" a list
// item, "h:" a heading, "c:" a table cell, "hd:" a header.
QList<Block> markedBlocks(const QStringList& texts) {
    // A text without a prefix becomes a paragraph.
    QList<Block> blocks;
    for (const QString& spec : texts) {
        BlockKind kind = BlockKind::paragraph();
        QString text = spec;
        const std::pair<const char*, BlockKind> kinds[] = {{"li:", BlockKind::listItem()},
                                                           {"h:", BlockKind::heading()},
                                                           {"c:", BlockKind::tableCell(1, 1, 1)},
                                                           {"hd:", BlockKind::header()}};
        // The colon belongs to the prefix, so "h:" does not match a text that begins with "hd:",
        // and the order of the table makes no difference there. The search goes on after a match,
        // so a text is meant to carry one prefix only.
        for (const auto& [prefix, k] : kinds)
            if (text.startsWith(QLatin1StringView(prefix))) {
                text.remove(0, qsizetype(std::strlen(prefix)));
                kind = k;
            }
        // The id is the position in the list, taken before the block is appended. Page and
        // paragraph keep their defaults, since a marker depends on neither.
        blocks.append(Block{.id = int(blocks.size()), .kind = kind, .text = text});
    }
    return blocks;
}

// Each block's text with the marker its list leaves out in brackets, the
// blocks joined by " | ".
QString comparedMarkersOf(const QStringList& texts) {
    // The markers are worked out for all blocks together, because a label such as "2." is judged
    // by its neighbours. The result has one entry for each block, in the same order.
    const QList<Block> blocks = markedBlocks(texts);
    const std::vector<ComparedMarker> markers = comparedListMarkers(blocks);
    QStringList shown;
    for (qsizetype b = 0; b < blocks.size(); ++b) {
        const ComparedMarker m = markers[size_t(b)];
        shown.append(!m.inList ? blocks[b].text
                               : u'[' + blocks[b].text.first(m.length) + u']' +
                                     blocks[b].text.sliced(m.length));
    }
    return shown.join(QStringLiteral(" | "));
}

} // namespace

TEST(ListMarkers, ComparedOnlyWhereAListGoesOn) {
    struct Case {
        const char* name;
        QStringList blocks;
        const char* compared;
    };
    // A label that could be plain text is a marker only where a neighbour goes on from it. "1."
    // and "3." do not follow each other, so both stay, and so do "Q." and "A."; "h)", "i)" and
    // "ii)" all go, since i follows h as a letter and comes before ii as a numeral. Some cases
    // need no neighbour: a round bullet, a dash set off by a tab, and a label typed into a block
    // that is a list item already. A header is no neighbour, and a cell that holds nothing but its
    // label keeps it.
    const Case cases[] = {
        {"an initial is text",
         {"J. Smith signed for the landlord."},
         "J. Smith signed for the landlord."},
        {"a species' genus is text",
         {"E. coli was found in every sample."},
         "E. coli was found in every sample."},
        {"a German date is text", {"3. Oktober ist der Stichtag."}, "3. Oktober ist der Stichtag."},
        {"a transcript's speakers are text",
         {"Q. Did you see the car?", "A. Yes, near the bridge.", "Q. When?"},
         "Q. Did you see the car? | A. Yes, near the bridge. | Q. When?"},
        {"a dialogue dash alone is text",
         {"\u2014 Yes, said the tenant."},
         "\u2014 Yes, said the tenant."},
        {"an asterisk note is text", {"* Prices exclude VAT."}, "* Prices exclude VAT."},
        {"counts are text",
         {"3 apples cost 2 euros.", "4 pears cost 1 euro."},
         "3 apples cost 2 euros. | 4 pears cost 1 euro."},
        {"a cell of a label alone is text", {"c:1.", "c:2.", "c:a)"}, "1. | 2. | a)"},
        {"a bullet no sentence begins with is a marker",
         {"\u2022 The only item"},
         "[\u2022 ]The only item"},
        {"a list item's typed label is a marker", {"li:a) The only item"}, "[a) ]The only item"},
        {"a typed list goes on",
         {"The parties agree:", "1. Pay the deposit.", "2. Keep the keys.", "3. Leave."},
         "The parties agree: | [1. ]Pay the deposit. | [2. ]Keep the keys. | [3. ]Leave."},
        {"letters and numerals in sequence",
         {"(a) First", "(b) Second", "iv) Fourth", "v) Fifth"},
         "[(a) ]First | [(b) ]Second | [iv) ]Fourth | [v) ]Fifth"},
        {"a letter that is also a numeral goes on either list",
         {"h) Eighth", "i) Ninth", "ii) Second"},
         "[h) ]Eighth | [i) ]Ninth | [ii) ]Second"},
        {"numbered headings with text between them",
         {"h:1. Term", "The lease runs a year.", "h:2. Rent", "Rent is due monthly."},
         "[1. ]Term | The lease runs a year. | [2. ]Rent | Rent is due monthly."},
        {"printed outline numbers without punctuation",
         {"1 Introduction", "Text.", "1.1 Scope", "1.1.1 Detail", "2 Usage"},
         "[1 ]Introduction | Text. | [1.1 ]Scope | [1.1.1 ]Detail | [2 ]Usage"},
        {"a dash list goes on", {"- first", "- second"}, "[- ]first | [- ]second"},
        {"a scene break is no item",
         {"* Prices exclude VAT.", "* * *"},
         "* Prices exclude VAT. | * * *"},
        {"a dash set off by a tab", {"\u2013\tThe only item"}, "[\u2013\t]The only item"},
        {"a bullet and the label typed after it",
         {"\u25CF 0. Definitions.", "\u25CF f) Requiring", "\u25CF - a dash", "\u25CF 3 apples"},
         "[\u25CF 0. ]Definitions. | [\u25CF f) ]Requiring | [\u25CF ]- a dash | [\u25CF ]3 "
         "apples"},
        {"a label that does not follow is text", {"1. One", "3. Three"}, "1. One | 3. Three"},
        {"headers take no part", {"hd:1. Header", "2. Body", "Text"}, "1. Header | 2. Body | Text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is compared as one string, so a failure shows in which block a bracket is
        // missing or too wide.
        EXPECT_EQ(comparedMarkersOf(c.blocks), QString::fromUtf8(c.compared));
    }
}

TEST(ListMarkers, PairsLeaveOutTheirMarkersAlike) {
    // Block `o` of the original against block `n` of the revised document.
    struct Case {
        // The two positions pick the blocks to be paired. The lists around them matter too,
        // because they decide whether a label counts as a marker.
        const char* name;
        QStringList old;
        int o;
        QStringList revised;
        int n;
        bool leftOut;
    };
    // One side in a list is enough: "3. Three" goes on from 2 in the original but stands after 1
    // in the revision, and the pair still leaves both labels out. A list item without a typed
    // label carries its number outside the text, so "7." against it is left out as well. Against a
    // plain paragraph the 7 stays and can be reported, and so do the initials J. and K., which are
    // text on both sides.
    const Case cases[] = {
        {"both in their lists, renumbered", {"1. Apples", "2. Pears"}, 1, {"1. Pears"}, 0, true},
        {"in its list on one side only",
         {"1. One", "2. Two", "3. Three"},
         2,
         {"1. One", "3. Three"},
         1,
         true},
        {"in no list on either side", {"J. Smith signed."}, 0, {"K. Smith signed."}, 0, false},
        {"a printed number against a list item numbered outside its text",
         {"li:Definitions."},
         0,
         {"7. Definitions."},
         0,
         true},
        {"a printed number against a paragraph",
         {"Definitions."},
         0,
         {"7. Definitions."},
         0,
         false},
        {"no marker on either side", {"li:Definitions."}, 0, {"Definitions."}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Block> old = markedBlocks(c.old);
        const QList<Block> revised = markedBlocks(c.revised);
        // Computed from the whole list and then indexed; from the single block alone, a label that
        // goes on from its neighbour would look like text.
        const ComparedMarker mo = comparedListMarkers(old)[size_t(c.o)];
        const ComparedMarker mn = comparedListMarkers(revised)[size_t(c.n)];
        EXPECT_EQ(pairLeavesOutMarkers(old[c.o], mo, revised[c.n], mn), c.leftOut);
        // The answer must not depend on which side is the original, so the pair is asked about in
        // both orders.
        EXPECT_EQ(pairLeavesOutMarkers(revised[c.n], mn, old[c.o], mo), c.leftOut);
    }
}

TEST(PlainText, Paragraphs) {
    struct Case {
        const char* name;
        QString in;
        QList<Expected> blocks;
        int pages;
    };
    // A line break inside a paragraph becomes a space and two breaks in a row end the paragraph,
    // with \r\n counting as one break. In "a\n  \nb" the line between holds spaces, so nothing is
    // split: two breaks and two spaces give the four spaces of "a    b". A form feed is dropped
    // from the text and moves its whole paragraph, so "A\fB" is "AB" on page 2, and in "Two\f" the
    // word Two itself stands on page 2. A form feed alone in its piece gives no block but still
    // adds a page.
    const Case cases[] = {
        {"lines join, blank line splits",
         "First line\nsecond line\n\nthird line",
         {{"First line second line", 1}, {"third line", 1}},
         1},
        {"windows endings",
         "First line\r\nsecond line\r\n\r\nthird line",
         {{"First line second line", 1}, {"third line", 1}},
         1},
        {"form feed piece moves the page", "One\n\n\f\n\nTwo", {{"One", 1}, {"Two", 2}}, 2},
        {"trailing form feed moves its paragraph",
         "One\n\nTwo\f\n\nThree",
         {{"One", 1}, {"Two", 2}, {"Three", 2}},
         2},
        {"form feed inside a line", "A\fB", {{"AB", 2}}, 2},
        {"space-only line does not split", "a\n  \nb", {{"a    b", 1}}, 1},
        {"carriage returns only", "a\rb\rc", {{"a b c", 1}}, 1},
        {"three line feeds", "a\n\n\nb", {{"a", 1}, {"b", 1}}, 1},
        {"inner white space kept, ends trimmed", "\t x  y \u2003", {{"x  y", 1}}, 1},
        {"form feed after the last paragraph", "a\f", {{"a", 2}}, 2},
        {"empty", "", {}, 1},
        {"blank", "  \n\n \t ", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExtractedDocument doc = ExtractedDocument::plainText(c.in, "notes.txt");
        EXPECT_EQ(doc.name, "notes.txt");
        EXPECT_EQ(doc.format, SourceFormat::text);
        EXPECT_EQ(doc.pageCount, c.pages);
        // The pages come from counted form feeds, so they are not marked as an estimate, not even
        // the single page of an empty text.
        EXPECT_FALSE(doc.pageCountIsEstimate);
        EXPECT_TRUE(doc.ocrPages.isEmpty());
        EXPECT_TRUE(doc.notes.isEmpty());
        expectBlocks(doc, c.blocks);
    }
}

namespace {

// A device that gives at most `step` bytes a read, so every cut of the
// bytes falls somewhere between two reads; it seeks as a file does, or
// not at all.
class Trickle : public QIODevice {
public:
    // Unbuffered keeps QIODevice from collecting bytes ahead in a buffer of its own, which would
    // hide the small reads from the code under test.
    Trickle(QByteArray bytes, qint64 step, bool sequential = false)
        : bytes_(std::move(bytes)), step_(step), sequential_(sequential) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return sequential_; }
    // As a sequential device it tells no size in advance, so a reader cannot plan its reads by it.
    qint64 size() const override { return sequential_ ? 0 : bytes_.size(); }
    // QIODevice keeps a position of its own, so the base class has to seek first; at_ follows only
    // when that worked, and the two stay in step.
    bool seek(qint64 pos) override {
        if (sequential_ || !QIODevice::seek(pos))
            return false;
        at_ = pos;
        return true;
    }

protected:
    qint64 readData(char* data, qint64 most) override {
        // The smallest of what is asked for, the step and what is left. "Caf\xE9" with a step of 2
        // comes as two bytes, two bytes and then 0 at the end.
        const qint64 n = std::min({most, step_, qint64(bytes_.size()) - at_});
        std::memcpy(data, bytes_.constData() + at_, size_t(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 step_;
    bool sequential_;
    // The offset of the next byte to give; it lies between 0 and the number of bytes.
    qint64 at_ = 0;
};

// The plain text as first read: the bytes decoded whole, the text cut into
// paragraphs.
ExtractedDocument decodedWhole(QByteArrayView bytes) {
    // Serves as the yardstick for PlainText::read. It uses the same file name as the tests that
    // compare with it, since same() looks at the name too.
    return ExtractedDocument::plainText(text::decodeText(bytes), QStringLiteral("notes.txt"));
}

// Writes each 16-bit unit as it stands, so pairs and lone surrogates pass through unchanged, and
// adds no byte-order mark; callers put one in front. The letter é, U+00E9, becomes E9 00 in
// little-endian order and 00 E9 in big-endian order.
QByteArray utf16(QStringView text, text::TextEncoding order) {
    QByteArray bytes;
    for (QChar c : text) {
        const auto lo = char(c.unicode() & 0xFF);
        const auto hi = char(c.unicode() >> 8);
        if (order == text::TextEncoding::utf16LittleEndian)
            bytes.append(lo).append(hi);
        else
            bytes.append(hi).append(lo);
    }
    return bytes;
}

// Every field alike.
bool same(const ExtractedDocument& a, const ExtractedDocument& b) {
    // The fields are listed by hand, so a field added to ExtractedDocument has to be added here,
    // or the tests built on this stop noticing when it differs.
    return a.name == b.name && a.format == b.format && a.blocks == b.blocks &&
           a.pageCount == b.pageCount && a.pageCountIsEstimate == b.pageCountIsEstimate &&
           a.ocrPages == b.ocrPages && a.notes == b.notes;
}

} // namespace

// Random bytes of paragraphs, lines, line breaks of every convention and
// Unicode, form feeds, spaces, byte-order marks and ill-formed UTF-8, read
// whole and through devices that give them a few bytes at a time: the same
// document as the text decoded whole and cut afterwards.
TEST(PlainText, CutFromBytesAsFromTheDecodedText) {
    // Pieces also act on each other once joined: "\r" before "\n" turns into one Windows line
    // break, and "\xEF\xBB" or "\xE2\x82" is a sequence cut short by whatever follows. The zero
    // byte is built by count, because a literal "\0" would end at once and give an empty piece.
    const QByteArray pieces[] = {
        "word",
        "Clause 4.2",
        " ",
        "\t",
        "\n",
        "\n\n",
        "\r",
        "\r\n",
        "\r\n\r\n",
        "\n\r\n",
        "\n\r\r\n",
        "\f",
        "\v",
        "\xC2\x85",
        "\xE2\x80\xA8",
        "\xE2\x80\xA9",
        "\xC2\xA0",
        "\xC2\xAD",
        "\xE3\x80\x80",
        "\xEF\xBB\xBF",
        "\xEF\xBB",
        "\xE9",
        "\xE2\x82",
        "\xF0\x9F\x98\x80",
        "\xCC\x81",
        QByteArray(1, '\0'),
    };
    // UTF-16 after its mark: leading marks, pairs and lone surrogates, an
    // odd last byte.
    const QString unitPieces[] = {
        u"\uFEFF"_s, u"\U0001F600"_s, QString(QChar(0xD83D)), QString(QChar(0xDE00)),
        u"\n\n"_s,   u"\u00E9"_s};
    // A fixed seed brings the same inputs back on the next run, so a failing round can be run
    // again.
    std::mt19937 rng(5);
    for (int round = 0; round < 1500; ++round) {
        QByteArray bytes;
        // Between 0 and 29 pieces; 0 covers the empty file.
        const int length = int(rng() % 30);
        for (int k = 0; k < length; ++k)
            bytes += pieces[rng() % std::size(pieces)];
        // A third of the rounds go through UTF-16. Multiples of 3 alternate between even and odd,
        // so the byte orders take turns: round 0 is big-endian, round 3 little-endian, round 6
        // big-endian again.
        if (round % 3 == 0) {
            const auto order = round % 2 ? text::TextEncoding::utf16LittleEndian
                                         : text::TextEncoding::utf16BigEndian;
            QString units = text::utf8String(bytes);
            // Up to 9 pieces, as 29 / 3 is 9, land at random positions, possibly between the
            // halves of a pair. The + 1 allows the very end and keeps the modulus above zero for
            // an empty text.
            for (int k = 0; k < length / 3; ++k)
                units.insert(qsizetype(rng() % (units.size() + 1)),
                             unitPieces[rng() % std::size(unitPieces)]);
            // The mark goes in front so that the bytes are recognised as UTF-16. In about one
            // round of four an extra byte leaves the last unit incomplete.
            bytes = utf16(u"\uFEFF"_s + units, order) + (rng() % 4 == 0 ? "x" : "");
        }
        const ExtractedDocument expected = decodedWhole(bytes);
        // The bytes of a failing round are printed in hex, since many of them could not be read in
        // a terminal.
        ASSERT_TRUE(same(PlainText::read(bytes, QStringLiteral("notes.txt")), expected))
            << bytes.toHex().toStdString();
        // Steps of 1 to 5 bytes cut line breaks, marks and multi-byte letters between two reads,
        // where state has to be carried over.
        Trickle device(bytes, qint64(1 + rng() % 5));
        ASSERT_TRUE(same(PlainText::read(device, QStringLiteral("notes.txt")), expected))
            << bytes.toHex().toStdString();
    }
}

// The encodings text files come in, each read whole and through a device,
// as the paragraphs it gives.
TEST(PlainText, Encodings) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString paragraphs;
    };
    const QString french = u"Le caf\u00E9 co\u00FBte 3 euros."_s;
    // A byte that fits no UTF-8 turns the text to Windows-1252 unless UTF-8 has the upper hand.
    // "It\x92s here" has a stray byte and no UTF-8 letter, so 0x92 becomes an apostrophe. In the
    // mixed case five letters are well-formed UTF-8 against one stray 0xA0, so only that byte
    // becomes U+FFFD. A UTF-8 mark settles the matter whatever follows it.
    const Case cases[] = {
        {"UTF-8", french.toUtf8(), french},
        {"Windows-1252 from an older editor", "Le caf\xE9 co\xFBte 3 euros.", french},
        {"Windows-1252 quotes, dash and euro", "\x93Oui\x94 \x96 5 \x80",
         u"\u201COui\u201D \u2013 5 \u20AC"_s},
        {"a lone stray byte in ASCII is Windows-1252", "It\x92s here", u"It\u2019s here"_s},
        {"mostly UTF-8 with a stray byte stays UTF-8",
         (french + u" Cr\u00E8me br\u00FBl\u00E9e "_s).toUtf8() + "\xA0!",
         french + u" Cr\u00E8me br\u00FBl\u00E9e \uFFFD!"_s},
        {"UTF-8 after its mark is never Windows-1252",
         "\xEF\xBB\xBF"
         "Caf\xE9",
         u"Caf\uFFFD"_s},
        {"UTF-16LE after its mark",
         "\xFF\xFE" + utf16(french + u"\n\nDeux"_s, text::TextEncoding::utf16LittleEndian),
         french + u" | Deux"_s},
        {"UTF-16BE after its mark", "\xFE\xFF" + utf16(french, text::TextEncoding::utf16BigEndian),
         french},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto paragraphs = [](const ExtractedDocument& doc) {
            QStringList texts;
            for (const Block& b : doc.blocks)
                texts.append(b.text);
            return texts.join(u" | ");
        };
        EXPECT_EQ(paragraphs(PlainText::read(c.bytes, QStringLiteral("note.txt"))), c.paragraphs);
        // Two bytes a read split the UTF-8 mark EF BB BF after its second byte, and keep each
        // 16-bit unit of the UTF-16 cases whole.
        Trickle device(c.bytes, 2);
        EXPECT_EQ(paragraphs(PlainText::read(device, QStringLiteral("note.txt"))), c.paragraphs);
    }
    // Without a way back to its start, a device gives what it read as UTF-8.
    Trickle once("Caf\xE9", 2, true);
    EXPECT_EQ(PlainText::read(once, QStringLiteral("note.txt")).blocks.value(0).text,
              u"Caf\uFFFD"_s);
}

// A note saved by an older editor against its revision: the changed letter
// is what is reported.
TEST(PlainText, WindowsTextComparesByItsLetters) {
    const ExtractedDocument old =
        PlainText::read("Le caf\xE9 co\xFBte 3 euros.", QStringLiteral("old.txt"));
    const ExtractedDocument revised =
        PlainText::read("Le caf\xE8 co\xFBte 3 euros.", QStringLiteral("new.txt"));
    // Both files have to be decoded to letters first; as U+FFFD, é and è would look the same and
    // no change would be found.
    const Comparison c = Comparer::compare(old, revised, CompareOptions());
    ASSERT_EQ(c.changes().size(), 1);
    QStringList segments;
    for (const Segment& s : c.changes()[0].segments)
        segments.append(opName(s.op) + s.text);
    // Each segment is its sign followed by its text, and a word carries the space before it. The
    // "=" and "-" parts together give back the old text, the "=" and "+" parts the new one.
    EXPECT_EQ(segments.join(u'|'), u"=Le|- caf\u00E9|+ caf\u00E8|= co\u00FBte 3 euros."_s);
}

// Paragraphs longer than the buffer a file is read in, and many short ones
// across its ends.
TEST(PlainText, ParagraphsLongerThanTheReadBuffer) {
    // One paragraph of 3,145,728 letters, then 100,000 short ones, every seventh ending in Windows
    // line breaks, then one of 1,048,576 letters with no break behind it.
    QByteArray bytes = QByteArray(3 << 20, 'x') + "\n\n";
    for (int i = 0; i < 100000; ++i)
        bytes += "Paragraph " + QByteArray::number(i) + (i % 7 == 0 ? "\r\n\r\n" : "\n\n");
    bytes += QByteArray(1 << 20, 'y');
    // QBuffer works on `bytes` itself and not on a copy, so the array must stay unchanged until
    // the read is over.
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    const ExtractedDocument doc = PlainText::read(device, QStringLiteral("notes.txt"));
    EXPECT_TRUE(same(doc, decodedWhole(bytes)));
    // The long first paragraph, the 100,000 short ones and the last make 100,002. Block 0 is the
    // long one, so the short paragraph numbered 99999 has index 100000.
    ASSERT_EQ(doc.blocks.size(), 100002);
    EXPECT_EQ(doc.blocks[0].text.size(), 3 << 20);
    EXPECT_EQ(doc.blocks[100000].text, QStringLiteral("Paragraph 99999"));
}

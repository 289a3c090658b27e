/*
 * Checks the streaming XML parser, and the faster scanner tried before it on large workbook parts,
 * by turning the events they deliver into one string and comparing that with an expected or
 * independently produced string. Helpers feed a part whole, in fixed-size pieces or cut in two,
 * calling finish() once the pieces are in, and append the outcome, so a difference in events or in
 * refusal shows up as a text difference. The streaming parser is measured against literals and
 * against pugixml's tree, and the scanner against the streaming parser. Helpers build their own
 * handler and parser for a run, so no state passes between runs. Corpus tests also demand a
 * minimum number of accepted parts, so that an empty corpus cannot pass.
 */
#include "TestPrinters.h"
#include "document/Document.h"
#include "samples/Samples.h"
#include "xlsx/PartStreaming.h"
#include "xml/XMLEvents.h"
#include "xml/XMLLimits.h"
#include "xml/XMLScanner.h"
#include "zip/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <thread>

using namespace vellumet;

namespace {

// Writes the events of a part as markup: a start as <name attr="value">, each
// piece of character data in brackets, an end as </name>.
class Recorder final : public XMLHandler {
public:
    // Values and text are appended as delivered, with references already resolved and nothing
    // escaped again. An attribute written as &lt; therefore shows as a bare <, and expected
    // strings have to be written in that decoded form.
    std::string events;

    // An empty element such as <b/> is recorded as <b></b>, because the parser reports a start and
    // an end for it just as for an element with content. The two spellings cannot be told apart in
    // the record.
    void startElement(const XMLElement& e) override {
        events += '<';
        events += e.name();
        // Attributes are written in the order the element lists them, and the expected strings
        // rely on that order: namespace declarations first, then the others as they stand in the
        // tag.
        for (const XMLAttribute& a : e.attributes()) {
            events += ' ';
            events += a.name;
            events += "=\"";
            events += a.value;
            events += '"';
        }
        events += '>';
    }
    // The brackets make the number of calls visible. A run delivered in two calls would read
    // [a][b] and not [ab], so comparing records also checks that the text between two tags arrives
    // as one piece.
    void characters(std::string_view text) override {
        events += '[';
        events += text;
        events += ']';
    }
    void endElement(const XMLElement& e) override {
        events += "</";
        events += e.name();
        events += '>';
    }
};

// A parse error passes through to the caller and the events gathered so far are lost with it, so
// this suits parts that are expected to be read. Refusals need recordInPieces() or
// recordFailure().
std::string record(QByteArrayView part) {
    Recorder r;
    parseXML(part, r);
    return r.events;
}

// The events of a part fed in pieces of `piece` bytes, or the error's
// description after them.
std::string recordInPieces(QByteArrayView part, qsizetype piece) {
    // The recorder stands outside the try block so that the events delivered before an error
    // survive it and can be returned together with the error's text.
    Recorder r;
    try {
        XMLStreamParser parser(r);
        // The last piece is cut to what remains: 10 bytes in pieces of 4 are fed as 4, 4 and 2.
        // The piece size has to be positive or the loop would not advance. An empty part is not
        // fed at all and its outcome rests on finish() alone.
        for (qsizetype at = 0; at < part.size(); at += piece)
            parser.feed(part.sliced(at, std::min(piece, part.size() - at)));
        // Part of the try block because some refusals can only be known at the end: a part cut
        // short is acceptable piece by piece until no more input is to come.
        parser.finish();
    } catch (const XMLParseError& e) {
        // Only parse errors become part of the record. Any other exception leaves the function and
        // fails the test that called it, so it is not mistaken for a refusal.
        r.events += " error: " + e.description().toStdString();
    }
    return r.events;
}

// The oracle of the differential test: the events of pugixml's tree, walked
// as the readers walked it before they streamed, with the texts between two
// tags joined and namespace declarations first. None when pugixml refuses
// the part.
std::optional<std::string> treeEvents(QByteArrayView part) {
    pugi::xml_document doc;
    // These options bring the tree in line with the stream: references resolved, line ends
    // normalised, white space in attributes turned into spaces, and white-space-only text and
    // CDATA kept. Comments, instructions and the declaration are not asked for, so pugixml leaves
    // them out, as the streaming parser does.
    const unsigned options = pugi::parse_escapes | pugi::parse_eol | pugi::parse_wconv_attribute |
                             pugi::parse_ws_pcdata | pugi::parse_cdata;
    if (!doc.load_buffer(part.data(), size_t(part.size()), options))
        return std::nullopt;
    std::string events;
    std::string text;
    // Writes the collected text as one bracketed run and starts over. The check for empty text
    // matters: without it two adjacent tags, as in <a><b/>, would get a [] between them that the
    // streaming parser does not deliver.
    auto flush = [&] {
        if (!text.empty())
            events += "[" + text + "]";
        text.clear();
    };
    // An explicit stack takes the place of recursion. The flag tells the two visits of an element
    // apart: false writes the start tag and queues the children, true writes the end tag. The
    // document node is only a container and writes nothing.
    std::vector<std::pair<pugi::xml_node, bool>> stack{{doc, false}};
    while (!stack.empty()) {
        auto [node, ended] = stack.back();
        stack.pop_back();
        // Text and CDATA are gathered, not written, so neighbouring nodes join into one run: x,
        // then CDATA holding " y ", then z become "x y z" at the next tag.
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            text += node.value();
            continue;
        }
        if (node.type() != pugi::node_element && node.type() != pugi::node_document)
            continue;
        if (node.type() == pugi::node_element) {
            // Runs for start and end tags alike, since either one closes the run of text before
            // it.
            flush();
            if (ended) {
                events += std::string("</") + node.name() + ">";
                continue;
            }
            events += std::string("<") + node.name();
            // Two passes over the same attributes, namespace declarations in the first and the
            // rest in the second, each keeping document order. For r="A1" xmlns:x="u" t="s" this
            // writes xmlns:x, then r, then t, the order in which the streaming parser lists them.
            for (const bool declarations : {true, false})
                for (const pugi::xml_attribute a : node.attributes())
                    if (std::string_view(a.name()).starts_with("xmlns") == declarations)
                        events += std::string(" ") + a.name() + "=\"" + a.value() + "\"";
            events += ">";
            // Pushed before the children so that it lies beneath them and comes up only when the
            // whole subtree has been written.
            stack.push_back({node, true});
        }
        // The children go onto the stack in reverse so that the first is popped first. After the
        // start of <a><b/><c/></a> the stack holds, from the bottom, the end of a, then c, then b.
        std::vector<pugi::xml_node> children(node.begin(), node.end());
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            stack.push_back({*child, false});
    }
    // Text collected after the last tag is not flushed, so white space behind the root leaves no
    // trace in the result.
    return events;
}

// What a refused part leaves behind. The two fields are compared separately, so that a wrong
// message and a wrong point of stopping can be told apart.
struct Failure {
    std::string events; // delivered before the error
    QString description;
};

// Expects the parse to fail. A part that is read marks the test as failed without ending it, and
// the empty result then also differs from whatever events or message the case expected.
Failure recordFailure(QByteArrayView part) {
    Recorder r;
    try {
        parseXML(part, r);
    } catch (const XMLParseError& e) {
        return {r.events, e.description()};
    }
    ADD_FAILURE() << "parsed without error: " << r.events;
    return {};
}

// Counts events without keeping them, for parts too large to print.
class Counter final : public XMLHandler {
public:
    // Starts and ends are counted apart so that a part cut before its end tags can be checked for
    // delivering the one and not the other. Text is measured in bytes of UTF-8, not in characters
    // or calls.
    size_t starts = 0, ends = 0, textBytes = 0;
    void startElement(const XMLElement&) override { ++starts; }
    void characters(std::string_view text) override { textBytes += text.size(); }
    void endElement(const XMLElement&) override { ++ends; }
};

QByteArray repeated(const char* piece, int times) {
    return QByteArray(piece).repeated(times);
}

// Writes the byte order mark FF FE and then each unit with its low byte first, so U+20AC becomes
// AC 20. Units are copied without regard to pairing, which lets tests build lone surrogates. The
// text ends at the first zero unit, so U+0000 cannot be part of it.
QByteArray utf16LE(const char16_t* text) {
    QByteArray b("\xFF\xFE", 2);
    for (const char16_t* c = text; *c; ++c) {
        b.append(char(*c & 0xFF));
        b.append(char(*c >> 8));
    }
    return b;
}

} // namespace

TEST(XmlLocalName, CutsAfterTheFirstColon) {
    // The cut is at the first colon and not the last, so a:b:c gives b:c. A colon at the end
    // leaves an empty local name, and a name without a colon is returned as it is.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"x:c", "c"}, {"c", "c"}, {"w:t", "t"}, {"a:b:c", "b:c"}, {"", ""}, {"c:", ""},
    };
    for (const auto& [qualified, local] : cases)
        EXPECT_EQ(localName(qualified), local) << qualified;
}

// The parser hands over the local name libxml2 split off; it must be the one
// localName() cuts from the qualified name, names libxml2 cannot split
// (an unbound or doubled prefix, a leading colon) included.
TEST(XmlLocalName, ElementsCarryTheLocalNameOfTheirQualifiedName) {
    class Check final : public XMLHandler {
    public:
        std::string seen;
        void startElement(const XMLElement& e) override { check(e); }
        void characters(std::string_view) override {}
        void endElement(const XMLElement& e) override { check(e); }

    private:
        // Called for starts and ends, so an empty element adds its name twice. The trace in seen
        // proves that the comparison ran for each tag and shows what was compared: <e:/> has an
        // empty local name and adds just two spaces, hence the three in a row in the expected
        // string.
        void check(const XMLElement& e) {
            EXPECT_EQ(e.localName(), localName(e.name())) << e.name();
            seen += std::string(e.localName()) + " ";
        }
    };
    Check check;
    parseXML("<x:r xmlns:x=\"u\"><x:c/><a:b:c/><:d/><e:/><f/><x:g:h:i/></x:r>", check);
    EXPECT_EQ(check.seen, "r c c b:c b:c d d   f f g:h:i g:h:i r ");
}

TEST(XmlEvents, WellFormedParts) {
    // The name only labels a failure. The part is a QByteArray because some cases are UTF-16 and
    // contain zero bytes, which a plain C string would take for its end.
    struct Case {
        const char* name;
        QByteArray part;
        std::string events;
    };
    const Case cases[] = {
        {"nesting and empty elements", "<a><b/><c>x</c><d></d></a>",
         "<a><b></b><c>[x]</c><d></d></a>"},
        {"prefixes are kept in names", "<w:p xmlns:w=\"u\"><w:r><w:t>x</w:t></w:r></w:p>",
         "<w:p xmlns:w=\"u\"><w:r><w:t>[x]</w:t></w:r></w:p>"},
        {"attributes in order, either quote, declarations first",
         "<c r=\"A1\" t='s' xmlns:x=\"u\" x:y=\"&lt;&amp;&#65;\" xmlns=\"d\"/>",
         "<c xmlns:x=\"u\" xmlns=\"d\" r=\"A1\" t=\"s\" x:y=\"<&A\"></c>"},
        {"unbound prefixes and names with two colons stay as written",
         "<a:b:c x:y=\"1\"><c:/></a:b:c>", "<a:b:c x:y=\"1\"><c:></c:></a:b:c>"},
        {"predefined entities and character references",
         "<t>a &amp; b &lt;&gt;&quot;&apos; &#65;&#x42; &#xE9;&#x1F600;</t>",
         "<t>[a & b <>\"' AB \u00E9\U0001F600]</t>"},
        {"white-space-only text", "<w:t xml:space=\"preserve\"> </w:t>",
         "<w:t xml:space=\"preserve\">[ ]</w:t>"},
        {"white space between elements", "<a>\n  <b/>\t</a>", "<a>[\n  ]<b></b>[\t]</a>"},
        {"mixed content in order", "<p>a<b>b</b>c<i/>d</p>", "<p>[a]<b>[b]</b>[c]<i></i>[d]</p>"},
        {"CDATA is text, markup in it is not parsed", "<t><![CDATA[<b>&amp;</b>]]></t>",
         "<t>[<b>&amp;</b>]</t>"},
        {"text, CDATA and comments between two tags are one run",
         "<t>x<![CDATA[ y ]]>z<![CDATA[]]><!-- c -->w</t>", "<t>[x y zw]</t>"},
        {"declaration, comments and instructions dropped",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<a><!-- c --><?pi x?>t<!-- d -->u</a>",
         "<a>[tu]</a>"},
        {"line ends normalised", "<t>a\r\nb\rc\nd</t>", "<t>[a\nb\nc\nd]</t>"},
        {"attribute white space becomes spaces", "<a v=\"x\ty\r\nz\"/>", "<a v=\"x y z\"></a>"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", "<a>[\u00E9]</a>"},
        {"UTF-16 with byte order mark", utf16LE(u"<a b=\"\u00E9\">\u20AC\U0001F600</a>"),
         "<a b=\"\u00E9\">[\u20AC\U0001F600]</a>"},
        {"UTF-16 declared", utf16LE(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"), "<a></a>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record(c.part), c.events) << c.name;
        // The tree is held to the same literal, so this table also vouches for treeEvents()
        // itself, on which the comparison over the corpora depends.
        EXPECT_EQ(treeEvents(c.part), c.events) << "the tree disagrees: " << c.name;
    }
}

// Names are measured once and then found by where the parser keeps them: a
// part with far more distinct names than that table holds, each used again
// after all the others, prefixed and not, reads as the tree reads it.
TEST(XmlEvents, ManyDistinctNamesReadAsTheTreeReadsThem) {
    QByteArray part = "<r xmlns:p=\"u\">";
    // One round brings 1,200 distinct names: an element, an unprefixed and a prefixed attribute
    // and a prefixed child for each of 300 numbers. The second round uses them all again, by which
    // time each name has been followed by more than a thousand others.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 300; ++i) {
            const QByteArray n = QByteArray::number(i);
            part += "<e" + n + " a" + n + "=\"" + n + "\" p:b" + n + "=\"x\"><p:f" + n + "/>" + n +
                    "</e" + n + ">";
        }
    }
    part += "</r>";
    const std::string events = record(part);
    EXPECT_EQ(treeEvents(part), events);
    // The agreement above would also hold if both sides lost the same thing, so one element from
    // the end of a round is checked against a literal, with its prefixed attribute and child.
    EXPECT_NE(events.find("<e299 a299=\"299\" p:b299=\"x\"><p:f299></p:f299>[299]</e299>"),
              std::string::npos);
}

TEST(XmlEvents, MalformedPartsDeliverWhatWasCompleteAndThrow) {
    // The events column is as important as the message: it fixes how much of a damaged part a
    // reader still receives. Text before the damage is delivered, and elements still open at that
    // point get no end event.
    struct Case {
        const char* name;
        QByteArray part;
        std::string events;
        const char* description;
    };
    const char* cut = "Premature end of data";
    // Parts holding a NUL byte are built with an explicit length, 20 bytes in the case here, since
    // a string literal converted without one would stop at the NUL and drop the damage being
    // tested.
    const Case cases[] = {
        {"empty", "", "", "Document is empty"},
        {"white space only", " \n", "", "Document is empty"},
        {"text only", "plain text", "", "Document is empty"},
        {"cut inside text: the open elements get no end",
         "<w:hdr><w:p><w:t>Kept</w:t></w:p><w:p><w:t>Cut",
         "<w:hdr><w:p><w:t>[Kept]</w:t></w:p>"
         "<w:p><w:t>[Cut]",
         cut},
        {"cut right after an end tag", "<a><b>x</b>", "<a><b>[x]</b>", cut},
        {"cut inside an end tag", "<a><b>x</b", "<a><b>[x]", "expected '>'"},
        {"wrong end tag", "<a><b></b></c>", "<a><b></b>",
         "Opening and ending tag mismatch: a line 1 and c"},
        {"wrong end tag of an element with text", "<a><b>x</c></a>", "<a><b>[x]",
         "Opening and ending tag mismatch: b line 1 and c"},
        {"cut inside a start tag", "<a><b/><c x=\"1", "<a><b></b>", "AttValue: ' expected"},
        {"unquoted attribute", "<a><b x=1>y</b></a>", "<a>", "AttValue: \" or ' expected"},
        {"stray < after the root", "<a></a><", "<a></a>",
         "Extra content at the end of the document"},
        {"unclosed comment", "<a><b/><!-- x", "<a><b></b>", "Comment not terminated"},
        {"a CDATA section still open: its text is left out, the text before it kept",
         "<a><b>kept<![CDATA[" + QByteArray(1000, 'x') + "\x01 after a control byte",
         "<a><b>[kept]", "Char 0x1 out of allowed range"},
        {"NUL byte", QByteArray("<a><b>x</b>\0<c/></a>", 20), "<a><b>[x]</b>",
         "Char 0x0 out of allowed range"},
        {"UTF-16", utf16LE(u"<a>\u00E9<b></b></c>"), "<a>[\u00E9]<b></b>",
         "Opening and ending tag mismatch: a line 1 and c"},
        // A bad encoding ends the part where it stands, as if cut short
        // there: the text before it is kept to its last byte, even a run of
        // one (the carriage return, read as a line feed, and the z).
        {"text before a byte that is not UTF-8", "<a><b>kept</b>\xC5\x88\xC5</a>",
         "<a><b>[kept]</b>[\u0148]", "Input is not proper UTF-8, indicate encoding !"},
        {"a carriage return before a byte that is not UTF-8", "<t>\r\xFF</>", "<t>[\n]",
         "Input is not proper UTF-8, indicate encoding !"},
        {"UTF-16: what came before a lone surrogate", utf16LE(u"<a><b>x</b><c>y</c>z\xDC00</a>"),
         "<a><b>[x]</b><c>[y]</c>[z]", "Input is not proper UTF-16"},
    };
    for (const Case& c : cases) {
        // Events and message are checked with EXPECT, so one wrong case does not keep the others
        // from being reported.
        const Failure f = recordFailure(c.part);
        EXPECT_EQ(f.events, c.events) << c.name;
        EXPECT_EQ(f.description, QString::fromUtf8(c.description)) << c.name;
    }
}

// Parts that are not well-formed XML, or not in an encoding a package may
// use, each refused with the parser's description.
TEST(XmlEvents, NotWellFormedIsRefused) {
    // Each outcome combines the events with the error after them. A fault inside the root's start
    // tag, such as a repeated attribute, leaves no event before the error because a start is
    // delivered only once its tag is complete. A fault in later text leaves the start and the text
    // before it.
    const std::pair<QByteArray, std::string> cases[] = {
        {"<a>fish & chips</a>", "<a>[fish ] error: xmlParseEntityRef: no name"},
        {"<a>&nbsp;</a>", "<a> error: Entity 'nbsp' not defined"},
        {"<a/><b/>", "<a></a> error: Extra content at the end of the document"},
        {"<a x=\"1\" x=\"2\"/>", " error: Attribute x redefined"},
        {"<a x=\"<\"/>", " error: Unescaped '<' not allowed in attributes values"},
        {"<a>caf\xE9</a>", "<a>[caf] error: Input is not proper UTF-8, indicate encoding !"},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
         " error: Document labelled UTF-16 but has UTF-8 content"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
         " error: Document labelled ISO-8859-1 but has UTF-8 content"},
        {utf16LE(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"),
         " error: Document labelled UTF-8 but has UTF-16 content"},
        {utf16LE(u"<a>\xD800</a>"), " error: Input is not proper UTF-16"},
        {utf16LE(u"<a/>").chopped(1), " error: Input is not proper UTF-16"},
        {QByteArray("\0\0\0<\0\0\0a\0\0\0/\0\0\0>", 16), " error: Unsupported encoding"},
        {"\x4C\x6F\xA7\x94", " error: Unsupported encoding"},
    };
    for (const auto& [part, outcome] : cases)
        EXPECT_EQ(recordInPieces(part, 4096), outcome) << part.toStdString();
}

TEST(XmlEvents, EventsAreTheSameWhereverThePartIsCut) {
    // Mixes what a cut could split: a byte order mark, characters of two to four bytes,
    // references, a CDATA section, a comment and a two-byte line end. Fed one byte at a time, each
    // of these is split at all of its inner places.
    const QByteArray utf8 =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<w:document xmlns:w=\"urn:w\"><w:p w:val=\"a &amp; b &#x1F600;\" x='\xE2\x82\xAC'>"
        "<w:t xml:space=\"preserve\">caf\xC3\xA9 &lt;&#233;&#x1F600;\xF0\x9F\x98\x80 </w:t>"
        "<w:t><![CDATA[<raw> & ]]>tail<!-- note -->end</w:t><w:br/></w:p>\r\n</w:document>";
    const QByteArray cut = "<a><b x=\"1\">text &amp; more<![CDATA[ cdata";
    const QByteArray broken = "<a><b>caf\xC3\xA9 &amp; &nbsp;</b></a>";
    // The loop runs up to and including the cap, so the tag has exactly one attribute too many.
    // The tag is left open and closed where it is used. The two-byte values let a cut fall within
    // a character as well as between attributes.
    QByteArray pastCap = "<r";
    for (int i = 0; i <= XMLLimits::maxAttributesPerTag; ++i)
        pastCap.append(" a").append(QByteArray::number(i)).append("='\xC3\xA9'");
    const QByteArray parts[] = {
        utf8,
        utf16LE(u"<a b=\"\u00E9\">\u20AC\U0001F600 &amp; <![CDATA[\U0001F601]]></a>"),
        cut,
        broken,
        // Bad encodings, which libxml2 judges by what follows them in its
        // buffer, and a tag past the attribute cap in the middle of a piece.
        "<a>\xC5\x88\xC5</a>",
        "<t>\r\xFF</>",
        "<a>\xC3\xA9xyz\xC0\x80</a>",
        "<a><b>x</b>\xF0\x9F\x98</a>",
        "<a><b>x</b><![CDATA[y\xC5]]></a>",
        "<a b='\xC3\xA9\xC5'/>",
        "<a/>\xE2\x82",
        utf16LE(u"<a><b>x</b>\xDC00</a>"),
        utf16LE(u"<a><b>x</b>y\xD800z</a>"),
        utf16LE(u"<a><b>x</b>y\xD800"),
        utf16LE(u"<a><b>x</b>\U0001F600</a>").chopped(3),
        "<a><b>x</b>" + pastCap + "/></a>",
        // A run of text longer than libxml2's buffer of 300 bytes, then a
        // character XML cannot carry.
        "<a>" + QByteArray("\xE4\xB8\xAD").repeated(400) + "\xEF\xBF\xBF</a>",
        utf16LE(
            reinterpret_cast<const char16_t*>((QStringLiteral("<a>") + QString(400, QChar(0x4E2D)) +
                                               QChar(0xFFFF) + QStringLiteral("</a>"))
                                                  .utf16())),
    };
    for (const QByteArray& part : parts) {
        // A piece size beyond the part's own length gives a single feed. That result is the
        // reference for the smaller pieces below.
        const std::string whole = recordInPieces(part, part.size() + 1);
        for (const qsizetype piece : {1, 7, 4096})
            EXPECT_EQ(recordInPieces(part, piece), whole) << "pieces of " << piece;
    }
    // Equal results alone would not show that they are right, so one readable and one truncated
    // part are also compared with literals. The line end between the last two end tags arrives as
    // a single line feed, and the text around the comment is joined to "tailend".
    EXPECT_EQ(recordInPieces(utf8, 1),
              "<w:document xmlns:w=\"urn:w\"><w:p w:val=\"a & b \U0001F600\" x=\"\u20AC\">"
              "<w:t xml:space=\"preserve\">[caf\u00E9 <\u00E9\U0001F600\U0001F600 ]</w:t>"
              "<w:t>[<raw> & tailend]</w:t><w:br></w:br></w:p>[\n]</w:document>");
    // The open CDATA section is missing from the text although its first characters were fed,
    // while the text in front of it is delivered. Only a section that has been closed counts as
    // text.
    EXPECT_EQ(recordInPieces(cut, 1), "<a><b x=\"1\">[text & more] error: Premature end of data");
}

// A run of text the end of the part or a refusal cuts short is delivered
// whole, to its last byte, however the part was cut: libxml2 reads a run once
// 300 bytes of it are in, and left alone a last byte it would keep unread.
TEST(XmlEvents, TextCutShortIsDeliveredToItsLastByte) {
    // One byte more than the 300 at which libxml2 reads a run, so most of the run may already have
    // been read when the input ends and a single byte is left over. The short case "x" covers a
    // run that never gets that far.
    const QByteArray run(301, 'x');
    const std::string premature = " error: Premature end of data";
    // The end of the run varies because it decides what can be left unread: an ordinary character,
    // a carriage return that has to become a line feed, a < that opens no tag, or a byte that is
    // no valid text. The UTF-16 case comes to 301 units as well, 299 and then "t>".
    const std::pair<QByteArray, std::string> cases[] = {
        {"<a>" + run, "<a>[" + run.toStdString() + "]" + premature},
        {"<a>" + run + "\r", "<a>[" + run.toStdString() + "\n]" + premature},
        {"<a>x", "<a>[x]" + premature},
        {"<a>" + run + "<", "<a>[" + run.toStdString() + "]" + premature},
        {"<a>" + run + "\xFF</a>",
         "<a>[" + run.toStdString() + "] error: Input is not proper UTF-8, indicate encoding !"},
        {utf16LE((u"<a>" + std::u16string(299, u'x') + u"t>\xDC00").c_str()),
         "<a>[" + std::string(299, 'x') + "t>] error: Input is not proper UTF-16"},
    };
    // The sizes 1, 3 and 7 put the boundaries between feeds at different places around byte 300,
    // and the part's own size gives one feed.
    for (const auto& [part, expected] : cases)
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(7), part.size()})
            EXPECT_EQ(recordInPieces(part, piece), expected)
                << part.left(8).toStdString() << "…, pieces of " << piece;
}

// Damage in the encoding is refused at its own offset in the part, with the
// events of the part cut short there, whatever pieces it came in.
TEST(XmlEvents, BadEncodingsAreRefusedWhereTheyStand) {
    // Works like recordInPieces() but adds the error's offset to the record. An offset counted
    // from the start of the current piece instead of the part would differ between piece sizes and
    // fail here.
    const auto outcome = [](QByteArrayView part, qsizetype piece) {
        Recorder r;
        try {
            XMLStreamParser parser(r);
            for (qsizetype at = 0; at < part.size(); at += piece)
                parser.feed(part.sliced(at, std::min(piece, part.size() - at)));
            parser.finish();
        } catch (const XMLParseError& e) {
            r.events +=
                " error at " + std::to_string(e.offset()) + ": " + e.description().toStdString();
        }
        return r.events;
    };
    const std::string notUTF8 = "Input is not proper UTF-8, indicate encoding !";
    const std::string notUTF16 = "Input is not proper UTF-16";
    // The offset names the first byte of the bad sequence, not the byte at which it was found to
    // be bad. In the first case the markup takes 11 bytes and yz two more, so the stray byte
    // stands at 13. In UTF-16, 11 units before a lone surrogate give 2 + 11 * 2 = 24.
    const std::pair<QByteArray, std::string> cases[] = {
        {"<a><b>x</b>yz\xC5</a>", "<a><b>[x]</b>[yz] error at 13: " + notUTF8},
        {"<a><b/>\xE2\x82</a>", "<a><b></b> error at 7: " + notUTF8},
        {"<a/>\xF0\x9F", "<a></a> error at 4: " + notUTF8},
        {"<a>xy\xC0\x80</a>", "<a>[xy] error at 5: " + notUTF8},
        {"<a>xy\xED\xA0\x80</a>", "<a>[xy] error at 5: " + notUTF8},
        {"<a>xy\xF4\x90\x80\x80</a>", "<a>[xy] error at 5: " + notUTF8},
        {"\xEF\xBB\xBF<a>\x80</a>", "<a> error at 6: " + notUTF8},
        // Characters XML cannot carry, which libxml2 also judges by what
        // stands around them.
        {"<a>xy\x01</a>", "<a>[xy] error at 5: Char 0x1 out of allowed range"},
        {"<a>xy\xEF\xBF\xBF</a>", "<a>[xy] error at 5: Char 0xFFFF out of allowed range"},
        {utf16LE(u"<a>xy\xFFFE</a>"), "<a>[xy] error at 12: Char 0xFFFE out of allowed range"},
        // Offsets count the byte order mark: two bytes, then two a unit.
        {utf16LE(u"<a><b>x</b>\xDC00</a>"), "<a><b>[x]</b> error at 24: " + notUTF16},
        {utf16LE(u"<a><b>x</b>\xD800y</a>"), "<a><b>[x]</b> error at 24: " + notUTF16},
        {utf16LE(u"<a><b>x</b>\xD800"), "<a><b>[x]</b> error at 24: " + notUTF16},
        {utf16LE(u"<a/>").append('\0'), "<a></a> error at 10: " + notUTF16},
        {utf16LE(u"<a>\U0001F600</a>"), "<a>[\U0001F600]</a>"},
    };
    for (const auto& [part, expected] : cases)
        for (const qsizetype piece : {qsizetype(1), qsizetype(3), part.size()})
            EXPECT_EQ(outcome(part, piece), expected)
                << part.toHex(' ').toStdString() << ", pieces of " << piece;
}

// The streaming parser against pugixml's tree on every input of the XML fuzz
// corpus, every part of the Word fuzz corpus and every part of the sample
// documents: a part it reads, the tree
// reads with the same events; a part the tree refuses, it refuses too. It
// may refuse more: it is the stricter of the two.
TEST(XmlEvents, SameEventsAsTheTreeParser) {
    // Holds all inputs before any is parsed. The sample documents contribute every entry of their
    // packages, the corpus packages only those that are named as XML.
    QList<QByteArray> parts;
    for (const QByteArray& package : {Samples::oldDocx(), Samples::newDocx(), Samples::longDocx()})
        for (const ZipReader::Entry& entry : ZipReader::entries(package))
            parts.append(ZipReader::extract(entry, package));
    for (const char* folder : {"xml", "docx"}) {
        // The macro has to be a string literal, because it is joined to the path at compile time.
        // Files are listed by name, which keeps the order of parts, and so of any failures, the
        // same from run to run.
        const QDir corpus(QStringLiteral(VELLUMET_FUZZ_DIR "/corpus/") + QLatin1StringView(folder));
        for (const QFileInfo& info : corpus.entryInfoList(QDir::Files, QDir::Name)) {
            QFile file(info.filePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray input = file.readAll();
            // Inputs in this folder are XML parts themselves and are taken as they are. Those in
            // the other folder are packages and have to be unpacked first.
            if (folder == std::string_view("xml")) {
                parts.append(input);
                continue;
            }
            try {
                for (const ZipReader::Entry& entry : ZipReader::entries(input))
                    if (entry.path.endsWith(u".xml") || entry.path.endsWith(u".rels"))
                        parts.append(ZipReader::extract(entry, input));
            } catch (const ZipReader::Failure&) {
            }
        }
    }
    int read = 0;
    for (const QByteArray& part : parts) {
        Recorder r;
        // Kept apart from the events, since a refused part has usually delivered some and those
        // are not to be compared with a complete tree.
        bool refused = false;
        try {
            parseXML(part, r);
        } catch (const XMLParseError&) {
            refused = true;
        }
        const std::optional<std::string> tree = treeEvents(part);
        if (!refused) {
            ++read;
            // Comparing the optional itself covers both halves of the rule: an empty optional
            // equals no string, so a part that the tree refuses but the parser reads fails here. A
            // part the parser refuses is not compared, which allows it to be the stricter one.
            EXPECT_EQ(tree, r.events) << part.toStdString();
        }
    }
    // Parts that are refused check nothing, so without this floor a missing corpus, or a parser
    // that refused everything, would pass.
    EXPECT_GT(read, 40) << "the corpus should hold well-formed parts";
}

TEST(XmlEvents, DoctypesAreRefusedBeforeAnythingIsDeclared) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A real, readable file is needed here. If an entity pointing to it were ever loaded, its
    // content would turn up in the recorded events, whereas a missing file would leave no sign of
    // the attempt.
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    QFile secret(secretPath);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET-MARKER");
    // Closing writes the buffered marker to the disk before any part that refers to the file is
    // parsed.
    secret.close();
    const QByteArray fileURL = "file://" + secretPath.toUtf8();

    // Each entity repeats the one before it ten times, so l9 stands for 10 to the power of 9
    // copies of "ha", about two billion bytes from a part of under a thousand. Refusing the
    // DOCTYPE before the entities are declared means that none of this is expanded.
    const QByteArray laughs = "<!DOCTYPE l [<!ENTITY l0 \"ha\">"
                              "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
                              "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
                              "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">"
                              "<!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
                              "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\">"
                              "<!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">"
                              "<!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\">"
                              "<!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">"
                              "<!ENTITY l9 \"&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;\">"
                              "]><t>&l9;</t>";
    // The cases differ in what a processor would do with the DOCTYPE: open a file, open a
    // connection, expand text, follow a cycle or descend through 100,000 nested sections. The
    // outcome has to be the same refusal whatever the declaration contains.
    const std::pair<const char*, QByteArray> cases[] = {
        {"external general entity",
         "<!DOCTYPE t [<!ENTITY xxe SYSTEM \"" + fileURL + "\">]><t>a&xxe;b</t>"},
        {"external parameter entity",
         "<!DOCTYPE t [<!ENTITY % p SYSTEM \"" + fileURL + "\"> %p;]><t>&e;</t>"},
        {"external DTD", "<!DOCTYPE t SYSTEM \"" + fileURL + "\"><t>x</t>"},
        {"network entity", "<!DOCTYPE t [<!ENTITY n SYSTEM \"http://127.0.0.1:9/x\">]><t>&n;</t>"},
        {"internal entity", "<!DOCTYPE t [<!ENTITY e \"expanded\">]><t a=\"&e;\">&e;</t>"},
        {"exponential entities", laughs},
        {"recursive entities", "<!DOCTYPE t [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><t>&a;</t>"},
        {"deeply nested ignore sections",
         "<!DOCTYPE t [" + repeated("<![IGNORE[", 100000) + repeated("]]>", 100000) + "]><t>x</t>"},
        {"after the root", "<t/><!DOCTYPE t>"},
    };
    for (const auto& [name, part] : cases) {
        const std::string outcome = recordInPieces(part, 4096);
        // The second form exists for a DOCTYPE behind the root, where the root has already been
        // delivered and the parser may object to the extra content instead. Parts that begin with
        // a DOCTYPE do not produce it.
        EXPECT_TRUE(outcome.ends_with(" error: A document type declaration is not allowed") ||
                    outcome == "<t></t> error: Extra content at the end of the document")
            << name << ": " << outcome;
        // The search is case-sensitive and looks for the file's content. The file's own name is in
        // lower case, so a message quoting it would not match.
        EXPECT_EQ(outcome.find("SECRET"), std::string::npos) << name;
    }
}

TEST(XmlEvents, DeepNestingNeedsNoStack) {
    // Deep enough that a parser or handler call nested once per element would exhaust an ordinary
    // thread's stack. The events are counted because a record of two million tags would be of no
    // use in a failure message.
    const int depth = 1'000'000;
    Counter whole;
    parseXML(repeated("<a>", depth) + "x" + repeated("</a>", depth), whole);
    EXPECT_EQ(whole.starts, size_t(depth));
    EXPECT_EQ(whole.ends, size_t(depth));
    EXPECT_EQ(whole.textBytes, 1u);

    // Cut before any end tag: every start arrives, no end.
    Counter cut;
    // The error is expected because a million elements are still open when the input ends. The
    // handler gets no ends for them, so a reader has to cope with starts that are not matched.
    EXPECT_THROW(parseXML(repeated("<w:p>", depth) + "x", cut), XMLParseError);
    EXPECT_EQ(cut.starts, size_t(depth));
    EXPECT_EQ(cut.ends, 0u);
}

TEST(XmlEvents, WhatIsHeldWholeIsBounded) {
    // One run of text just past its cap, fed in pieces as inflate would.
    Counter text;
    XMLStreamParser parser(text);
    parser.feed("<t>");
    // The same block is fed again and again, so the test itself needs one mebibyte for the input
    // however high the cap is.
    const QByteArray mebibyte(1024 * 1024, 'x');
    QString refusal;
    try {
        // The condition lets one more block through after the total reaches the cap. With a cap of
        // exactly 4 MiB the blocks at 0, 1, 2, 3 and 4 MiB are fed, five in all, which ends just
        // above it.
        for (quint64 fed = 0; fed <= XMLLimits::maxTextRun; fed += quint64(mebibyte.size()))
            parser.feed(mebibyte);
        parser.finish();
    } catch (const XMLParseError& e) {
        refusal = e.description();
    }
    EXPECT_EQ(refusal, QStringLiteral("Too much text to hold in memory"));
    EXPECT_EQ(text.starts, 1u);
    // The run is delivered whole or not at all, so a refused run leaves no part of itself with the
    // handler.
    EXPECT_EQ(text.textBytes, 0u);

    // Distinct names, which libxml2 alone would compare pairwise.
    auto attributes = [](int count) {
        QByteArray tag = "<r xmlns:p=\"u\"";
        // An attribute takes at most 12 bytes at the largest count used here, so 16 for each is
        // enough to build the tag without growing the array again.
        tag.reserve(16 * count);
        for (int i = 1; i < count; ++i)
            tag.append(" p:a").append(QByteArray::number(i)).append("=''");
        return tag + "/>";
    };
    // Held markup is measured after each piece fed.
    const QByteArray pastHeld(qsizetype(XMLLimits::maxHeldMarkup) + 1024 * 1024, 'x');
    // The cases come in pairs around each limit, one that has to be read and one that has to be
    // refused. Others check what counts as an attribute: quotes inside comments, CDATA and
    // instructions must not throw the count off, and equals signs in text or in a quoted value
    // must not add to it.
    const std::pair<const char*, QByteArray> cases[] = {
        {"attributes up to the cap", attributes(XMLLimits::maxAttributesPerTag)},
        {"one attribute past the cap", attributes(XMLLimits::maxAttributesPerTag + 1)},
        {"a hundred thousand attributes", attributes(100'000)},
        {"quotes, comments and CDATA do not hide attributes",
         "<!-- ' --><a><![CDATA[ \" ]]><?pi ' ?>" + attributes(XMLLimits::maxAttributesPerTag + 1) +
             "</a>"},
        {"an equals sign in text is no attribute",
         "<a>" + QByteArray(100000, '=') + "<b c=\"=>=\"/></a>"},
        {"a tag longer than the parser may hold", "<a b=\"" + pastHeld + "\"/>"},
        {"a comment longer than that", "<a><!--" + pastHeld + "--></a>"},
        {"an attribute value shorter than that", "<a b=\"" + QByteArray(11'000'000, 'x') + "\"/>"},
    };
    // All outcomes go into one string with their names, so a single comparison shows which limits
    // moved together when one of them changes.
    std::string outcomes;
    for (const auto& [name, part] : cases) {
        Counter counter;
        std::string outcome = "read";
        try {
            parseXML(part, counter);
        } catch (const XMLParseError& e) {
            outcome = e.description().toStdString();
        }
        outcomes += std::string(name) + ": " + outcome + "\n";
    }
    EXPECT_EQ(outcomes, "attributes up to the cap: read\n"
                        "one attribute past the cap: Too many attributes in one tag\n"
                        "a hundred thousand attributes: Too many attributes in one tag\n"
                        "quotes, comments and CDATA do not hide attributes: Too many attributes "
                        "in one tag\n"
                        "an equals sign in text is no attribute: read\n"
                        "a tag longer than the parser may hold: Too much markup to hold in memory\n"
                        "a comment longer than that: Too much markup to hold in memory\n"
                        "an attribute value shorter than that: read\n");
}

TEST(XmlEvents, ScanningAheadRefusesWhereFeedingWould) {
    // The attribute count may run on the thread that inflates a part, ahead
    // of the parse: a tag past the cap must end the parse at the same piece,
    // with the same events before it, as counting while feeding does, however
    // far ahead the scan runs.
    auto attributes = [](int count) {
        QByteArray tag = "<r";
        for (int i = 0; i < count; ++i)
            tag.append(" a").append(QByteArray::number(i)).append("='1'");
        return tag + "/>";
    };
    const QByteArray pastCap = attributes(XMLLimits::maxAttributesPerTag + 1);
    // The units are copied as they lie in memory, which agrees with the mark FF FE on a
    // little-endian machine. The length is doubled because QString counts units of two bytes.
    auto utf16 = [](const QByteArray& utf8) {
        const QString text = QString::fromUtf8(utf8);
        return QByteArray("\xFF\xFE") +
               QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    // The position of the tag past the cap varies, since a scan running ahead knows of it long
    // before the parse arrives there. In "damage before the refused tag" the mismatched end tag
    // comes first and has to be the error reported, even though the scan has already seen the
    // larger fault behind it.
    const std::pair<const char*, QByteArray> cases[] = {
        {"well-formed", "<?xml version=\"1.0\"?><a x='1'><b>text</b><c/></a>"},
        {"attributes up to the cap", "<a>" + attributes(XMLLimits::maxAttributesPerTag) + "</a>"},
        {"one past the cap after text", "<a><b>some text</b>more" + pastCap + "</a>"},
        {"past the cap right after the declaration", "<?xml version=\"1.0\"?>" + pastCap},
        {"damage before the refused tag", "<a><b></c>" + pastCap + "</a>"},
        {"past the cap far into the part",
         "<a>" + QByteArray("<b>x</b>").repeated(40'000) + pastCap + "</a>"},
        {"UTF-16 past the cap", utf16("<a>" + pastCap + "</a>")},
        {"UTF-16 well-formed", utf16("<a x='1'><b>text</b></a>")},
    };
    // Every piece scanned before its feed; or all of them scanned first, on
    // another thread.
    auto scannedAhead = [](QByteArrayView part, qsizetype piece, bool allFirst) {
        // The pieces are views into the part and copy nothing, so the part has to outlive the run.
        // Both passes go through the same list, which keeps the boundaries of scanning and feeding
        // identical.
        std::vector<QByteArrayView> pieces;
        for (qsizetype at = 0; at < part.size(); at += piece)
            pieces.push_back(part.sliced(at, std::min(piece, part.size() - at)));
        Recorder r;
        try {
            // With this option the parser leaves the attribute count to scanAhead(), so each piece
            // is scanned before it is fed, in the same order, in both of the branches below.
            XMLStreamParser parser(r, {.scannedAhead = true});
            // The thread is joined at once, so scanning and feeding do not overlap here: this is
            // the extreme case of a scan that has finished before the parse begins. An exception
            // leaving a thread's function would end the process, so the scan must not throw on a
            // tag past the cap, and the refusal has to come from feed() or finish().
            if (allFirst)
                std::thread([&] {
                    for (QByteArrayView p : pieces)
                        parser.scanAhead(p);
                }).join();
            for (QByteArrayView p : pieces) {
                if (!allFirst)
                    parser.scanAhead(p);
                parser.feed(p);
            }
            parser.finish();
        } catch (const XMLParseError& e) {
            r.events += " error: " + e.description().toStdString();
        }
        return r.events;
    };
    for (const auto& [name, part] : cases) {
        for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(4096), part.size()}) {
            SCOPED_TRACE(std::string(name) + ", pieces of " + std::to_string(piece));
            // The reference is read in the same pieces without scanning ahead, so the way of
            // counting is the only difference between the two sides.
            const std::string expected = recordInPieces(part, piece);
            EXPECT_EQ(scannedAhead(part, piece, false), expected);
            EXPECT_EQ(scannedAhead(part, piece, true), expected);
        }
    }
    // Makes sure that the cases reach the cap at all. If the count no longer refused anything,
    // both sides would still agree, on a full read.
    EXPECT_NE(recordInPieces(cases[2].second, 7).find("Too many attributes"), std::string::npos);
}

TEST(XmlEvents, WhatTheHandlerThrowsStopsTheParse) {
    class Throwing final : public XMLHandler {
    public:
        int starts = 0;
        void startElement(const XMLElement&) override {
            // The root is the first start and b the second, so the exception comes in the middle
            // of a piece that still has <c/> to deliver.
            if (++starts == 2)
                throw std::runtime_error("stop");
        }
        void characters(std::string_view) override {}
        void endElement(const XMLElement&) override {}
    } handler;
    XMLStreamParser parser(handler);
    EXPECT_THROW(parser.feed("<a><b/><c/>"), std::runtime_error);
    // The parser keeps the handler's exception and raises it again, with its own type and not as a
    // parse error. A caller that missed the first one therefore cannot take the part for read. The
    // count of two shows that c was not delivered in the meantime.
    EXPECT_THROW(parser.finish(), std::runtime_error);
    EXPECT_EQ(handler.starts, 2);
}

TEST(XmlElement, AttributeLookup) {
    // Views live only during the call: keep copies for the checks.
    auto copy = [](std::optional<std::string_view> v) {
        return v ? std::optional<std::string>(*v) : std::nullopt;
    };
    std::optional<std::string> exactId, localId, localVal, prefixedVal;
    std::string all;
    // This form of parseXML takes two functions in place of a handler. The first receives the
    // local name with the element, so the test for "sheet" matches x:sheet, and the second
    // receives the name with the collected text.
    parseXML(
        "<x:sheets><x:sheet name=\"One\" r:id=\"rId1\" a:val=\"1\" b:val=\"2\"/></x:sheets>",
        [&](std::string_view name, const XMLElement& e) {
            if (name != "sheet")
                return;
            exactId = copy(e.attribute("id"));
            localId = copy(e.attributeByLocalName("id"));
            localVal = copy(e.attributeByLocalName("val"));
            prefixedVal = copy(e.attribute("b:val"));
            for (const XMLAttribute& a : e.attributes())
                all += std::string(a.localName()) + "=" + std::string(a.value) + ";";
        },
        [](std::string_view, std::string_view) {});
    // The variable starts out empty, so this check alone would pass if the function had never run.
    // The values checked next prove that it did.
    EXPECT_EQ(exactId, std::nullopt) << "the prefix is part of an attribute's name";
    EXPECT_EQ(localId, "rId1");
    EXPECT_EQ(localVal, "1") << "the first attribute with the local name wins";
    EXPECT_EQ(prefixedVal, "2");
    // Shows that attributes() passes over nothing: both val attributes are listed, though a lookup
    // by local name finds only the first.
    EXPECT_EQ(all, "name=One;id=rId1;val=1;val=2;");
}

TEST(XmlWorkbookEvents, LocalNamesAndCollectedText) {
    struct Case {
        const char* name;
        QByteArray part;
        // The calls in order: + and the local name for a start, with the r attribute in
        // parentheses where there is one, then - and the name for an end, followed by the text
        // handed over with it in quotes.
        std::string calls;
    };
    // Text is collected from the most recent tag on and handed over at an end. In
    // <si>x<t>y</t>z<u/>w</si> the starts of t and u discard x and z, so si ends with just "w".
    // For the same reason a row or cell that holds only elements ends with empty text.
    const Case cases[] = {
        {"prefixes dropped",
         "<x:worksheet><x:row r=\"1\"><x:c r=\"A1\"><x:v>42</x:v></x:c></x:row></x:worksheet>",
         "+worksheet +row(1) +c(A1) +v -v\"42\" -c\"\" -row\"\" -worksheet\"\""},
        {"text split by entities and CDATA arrives whole",
         "<si><t>a &amp; b<![CDATA[ <c> ]]>d&#x21;</t></si>", "+si +t -t\"a & b <c> d!\" -si\"\""},
        {"white space only", "<t xml:space=\"preserve\">  </t>", "+t -t\"  \""},
        {"a parent gets the text after its last child", "<si>x<t>y</t>z<u/>w</si>",
         "+si +t -t\"y\" +u -u\"\" -si\"w\""},
        {"empty element", "<v/>", "+v -v\"\""},
    };
    for (const Case& c : cases) {
        std::string calls;
        parseXML(
            c.part,
            [&](std::string_view name, const XMLElement& e) {
                calls += (calls.empty() ? "+" : " +") + std::string(name);
                if (auto r = e.attribute("r"))
                    calls += "(" + std::string(*r) + ")";
            },
            [&](std::string_view name, std::string_view text) {
                calls += " -" + std::string(name) + "\"" + std::string(text) + "\"";
            });
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST(XmlWorkbookEvents, MalformedPartThrowsOneSentence) {
    const std::pair<QByteArray, QString> cases[] = {
        {"<a><b></a>", QStringLiteral("Part of the workbook couldn’t be read (Opening and ending "
                                      "tag mismatch: b line 1 and a).")},
        {"", QStringLiteral("Part of the workbook couldn’t be read (Document is empty).")},
        {"<sst><si><t>cut",
         QStringLiteral("Part of the workbook couldn’t be read (Premature end of data).")},
    };
    for (const auto& [part, message] : cases) {
        std::string calls;
        try {
            // parseWorkbookPart() reports a refusal as a ReadError whose message wraps the
            // parser's description in a sentence for the user. The description stands in the
            // parentheses unchanged.
            parseWorkbookPart(
                part,
                [&](std::string_view name, const XMLElement&) { calls += "+" + std::string(name); },
                [&](std::string_view name, std::string_view) { calls += "-" + std::string(name); });
            ADD_FAILURE() << "no error for " << part.toStdString();
        } catch (const ReadError& e) {
            EXPECT_EQ(e.message(), message);
        }
        // In all of these parts the damage comes before the first element is complete, so a reader
        // that acts on ends must not have been called for any. For <a><b></a> the calls are
        // "+a+b".
        EXPECT_EQ(calls.find('-'), std::string::npos) << "no element was complete: " << calls;
    }
}

// --- The workbook's own scanner, against libxml2 ------------------------------

namespace {

// The scanner's events for a part fed in pieces of `piece` bytes, then
// whether it took the part (" taken") or left it to libxml2 (" left").
std::string scanned(QByteArrayView part, qsizetype piece) {
    Recorder r;
    XMLScanner scanner(r);
    bool taken = true;
    // The loop stops at the first feed that returns false, since the scanner has then given the
    // part up. The events it delivered until then stay in the result, in front of " left".
    for (qsizetype at = 0; taken && at < part.size(); at += piece)
        taken = scanner.feed(part.sliced(at, std::min(piece, part.size() - at)));
    // finish() is called only if all the feeds succeeded, and it has a say of its own: a part that
    // ends with elements still open can be turned down here alone.
    taken = taken && scanner.finish();
    return r.events + (taken ? " taken" : " left");
}

// The same for a part cut in two at `at`.
std::string scannedCut(QByteArrayView part, qsizetype at) {
    Recorder r;
    XMLScanner scanner(r);
    const bool taken =
        scanner.feed(part.first(at)) && scanner.feed(part.sliced(at)) && scanner.finish();
    return r.events + (taken ? " taken" : " left");
}

// A part read as the large parts are (scanner first, libxml2 where it
// gives up) or by libxml2 alone: the last handler's events, then the
// sentence of a refusal.
std::string largePartRead(QByteArrayView part, bool scannerFirst) {
    // The optional allows the recorder to be replaced during a read. When the scanner gives up and
    // the part is parsed again, emplace() destroys the first recorder with its partial events, so
    // nothing is counted twice.
    std::optional<Recorder> r;
    std::string refusal;
    try {
        if (scannerFirst)
            parseLargePart(wholePart(part), [&]() -> XMLHandler& { return r.emplace(); });
        else
            parseWorkbookPart(wholePart(part), r.emplace());
    } catch (const ReadError& e) {
        refusal = " refused: " + e.message().toStdString();
    }
    // Reads the recorder without a check, so parseLargePart() has to ask for a handler before it
    // can throw, even for an empty part.
    return r->events + refusal;
}

} // namespace

// What worksheets and shared strings are made of, as the spreadsheet
// applications write them: the scanner takes it, with libxml2's events,
// wherever the part is cut.
TEST(XmlScanner, TakesWhatWorkbooksAreMadeOfWithLibxml2sEvents) {
    const QByteArray parts[] = {
        "<a/>",
        "\xEF\xBB\xBF<a>x</a>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<a>x</a>\n",
        "<?xml version='1.0' encoding='utf8'?><a/>",
        "<?xml version=\"1.0\"?><!-- c --><?pi data?>\n<a/><!-- d --> <?e?>",
        // A worksheet as a spreadsheet application saves it.
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
        "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\" "
        "mc:Ignorable=\"x14ac\"><sheetData><row r=\"1\" spans=\"1:3\" x14ac:dyDescent=\"0.25\">"
        "<c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\"><f>SUM(A1:A2)&amp;\"&lt;\"</f>"
        "<v>3</v></c><c r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> x </t></is></c>"
        "</row></sheetData><extLst><ext uri=\"{X}\" xmlns:x14=\"urn:x14\"><x14:id>1</x14:id>"
        "</ext></extLst></worksheet>",
        // Prefixed vocabulary, declared on the root or where it is used.
        "<x:worksheet xmlns:x=\"urn:main\"><x:sheetData><x:row><x:c r=\"A1\"><x:v>1</x:v></x:c>"
        "</x:row></x:sheetData></x:worksheet>",
        "<a xmlns=\"d\"><b xmlns=\"\"/><p:c xmlns:p=\"u\" p:x=\"1\" xml:space=\"preserve\"/></a>",
        // Shared strings with rich runs, phonetic hints, references and CDATA.
        "<sst xmlns=\"urn:main\" count=\"2\"><si><r><rPr><b/></rPr><t>Hel</t></r><r><t>lo</t>"
        "</r><rPh sb=\"0\" eb=\"1\"><t>\xE3\x81\x8B</t></rPh></si><si><t>a &amp; b &lt;&gt;"
        "&quot;&apos; &#65;&#x42;&#xe9;&#x1F600;&#0000065;<![CDATA[<raw> & ]]>\xF0\x9F\x98\x80"
        "</t></si></sst>",
        // Attribute values: either quote, references, white space made spaces.
        "<a v=\"x\ty\nz\" w='it\"s &amp; &#9;&#10;' u=\"\xC3\xA9\" e=\"\"/>",
        // Text: white space only, split by comments, the characters XML allows.
        "<a>\n  <b/>\t<c>x<!-- c -->y<?p?>z</c>]] ] >\x7F\xEF\xBF\xBD\xF4\x8F\xBF\xBF</a>",
        "<r><a >x</a ><b\n/></r>",
        "<a><![CDATA[]]><b/><!----><![CDATA[]]>x<?p ?></a>",
    };
    for (const QByteArray& part : parts) {
        SCOPED_TRACE(part.toStdString());
        // The suffix is part of the expectation: the same events followed by " left" would fail,
        // because the purpose here is that the scanner handles these parts by itself.
        const std::string libxml2 = record(part) + " taken";
        for (const qsizetype piece : {part.size(), qsizetype(1), qsizetype(7)})
            EXPECT_EQ(scanned(part, piece), libxml2) << "pieces of " << piece;
        // Tries each possible boundary between two feeds, so every token of these short parts is
        // broken at each of its bytes once, with all the rest arriving in large pieces.
        for (qsizetype at = 1; at < part.size(); ++at)
            EXPECT_EQ(scannedCut(part, at), libxml2) << "cut at " << at;
    }
}

// Everything else is left to libxml2, which reads it or refuses it with its
// own sentence (the part is then parsed again from its start).
TEST(XmlScanner, LeavesTheRestToLibxml2) {
    // Being left is not the same as being wrong. Some of these parts are well-formed, such as the
    // carriage returns, UTF-16 or the nesting of 300, and libxml2 reads them. The scanner only has
    // to notice in time that they are outside what it handles.
    const std::pair<const char*, QByteArray> cases[] = {
        {"empty", ""},
        {"no root", "<?xml version=\"1.0\"?>"},
        {"cut short", "<a><b>x</b>"},
        {"two roots", "<a/><b/>"},
        {"text outside the root", "x<a/>"},
        {"tag mismatch", "<a><b></a></b>"},
        {"a DOCTYPE", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"},
        {"another entity", "<a>&nbsp;</a>"},
        {"a bare ampersand", "<a>fish & chips</a>"},
        {"a reference to a character XML refuses", "<a>&#0;&#xFFFE;</a>"},
        {"a reference beyond Unicode", "<a>&#x110000;</a>"},
        {"an undeclared element prefix", "<x:a/>"},
        {"an undeclared attribute prefix", "<a x:b=\"1\"/>"},
        {"a prefix declared empty", "<a xmlns:p=\"\"/>"},
        {"the xml prefix redeclared", "<a xmlns:xml=\"urn:x\"/>"},
        {"the xmlns namespace declared", "<a xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>"},
        {"an attribute twice", "<a x=\"1\" x=\"2\"/>"},
        {"one local name under two prefixes",
         "<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>"},
        {"a name with two colons", "<a:b:c/>"},
        {"a name that is not ASCII", "<caf\xC3\xA9/>"},
        {"no space between attributes", "<a x=\"1\"y=\"2\"/>"},
        {"an unquoted value", "<a x=1/>"},
        {"< in a value", "<a x=\"<\"/>"},
        {"a carriage return in text", "<a>x\r\ny</a>"},
        {"a carriage return in a value", "<a x=\"1\r\"/>"},
        {"a carriage return in CDATA", "<a><![CDATA[\r]]></a>"},
        {"]]> in text", "<a>x]]>y</a>"},
        {"a control character", QByteArray("<a>\x01</a>")},
        {"bytes that are not UTF-8", "<a>\xE9t\xE9</a>"},
        {"a surrogate in UTF-8", "<a>\xED\xA0\x80</a>"},
        {"an overlong UTF-8 sequence", "<a>\xC0\xBC</a>"},
        {"U+FFFF", "<a>\xEF\xBF\xBF</a>"},
        {"UTF-16", QByteArray("\xFF\xFE<\0a\0/\0>\0", 10)},
        {"another encoding declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"},
        {"an empty encoding", "<?xml version=\"1.0\" encoding=\"\"?><a/>"},
        {"an empty standalone", "<?xml version=\"1.0\" standalone=''?><a/>"},
        {"standalone before the encoding",
         "<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>"},
        {"another version", "<?xml version=\"1.1\"?><a/>"},
        {"the declaration not first", " <?xml version=\"1.0\"?><a/>"},
        {"an instruction named xml-stylesheet", "<?xml-stylesheet href=\"a\"?><a/>"},
        {"-- in a comment", "<a><!-- a -- b --></a>"},
        {"CDATA outside the root", "<![CDATA[x]]><a/>"},
        {"too many attributes", "<a" +
                                    [] {
                                        QByteArray attributes;
                                        // Runs up to and including the cap, which gives one
                                        // attribute too many, each with a distinct name so that
                                        // repetition is not the reason for giving up.
                                        for (int i = 0; i <= XMLLimits::maxAttributesPerTag; ++i)
                                            attributes += " a" + QByteArray::number(i) + "=\"\"";
                                        return attributes;
                                    }() +
                                    "/>"},
        {"nesting past the scanner's depth",
         QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300)},
    };
    for (const auto& [name, part] : cases) {
        SCOPED_TRACE(name);
        for (const qsizetype piece :
             {std::max<qsizetype>(part.size(), 1), qsizetype(1), qsizetype(7)})
            EXPECT_TRUE(scanned(part, piece).ends_with(" left")) << "pieces of " << piece;
        for (qsizetype at = 1; at < part.size(); ++at)
            EXPECT_TRUE(scannedCut(part, at).ends_with(" left")) << "cut at " << at;
        // The events of the scanner's abandoned attempt must not reach the final handler, and the
        // result or the sentence of refusal must be the one libxml2 gives alone.
        EXPECT_EQ(largePartRead(part, true), largePartRead(part, false));
    }
}

// The scanner against libxml2 on every input of the XML fuzz corpus and
// every part of the Excel fuzz corpus: where it takes a part, its events are
// libxml2's, and libxml2 takes the part too.
TEST(XmlScanner, SameEventsAsLibxml2OnTheCorpora) {
    // A part is cut at every byte up to this many, at as many places beyond.
    constexpr qsizetype kCutsPerPart = 2048;
    QList<QByteArray> parts;
    const QString fuzz = QStringLiteral(VELLUMET_FUZZ_DIR "/corpus/");
    for (const QFileInfo& info :
         QDir(fuzz + QStringLiteral("xml")).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        parts.append(file.readAll());
    }
    for (const QFileInfo& info :
         QDir(fuzz + QStringLiteral("xlsx")).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray package = file.readAll();
        // All the entries of a package are taken, whatever their names, so some parts may not be
        // XML at all. They are still useful, since the scanner has to leave them and both ways of
        // reading have to agree on the refusal.
        try {
            for (const ZipReader::Entry& entry : ZipReader::entries(package))
                parts.append(ZipReader::extract(entry, package));
        } catch (const ZipReader::Failure&) {
        }
    }
    qsizetype taken = 0;
    for (const QByteArray& part : parts) {
        // Read as the large parts are, whether the scanner takes the part or
        // not, the outcome is libxml2's.
        EXPECT_EQ(largePartRead(part, true), largePartRead(part, false)) << part.toStdString();
        const std::string scannedWhole = scanned(part, std::max<qsizetype>(part.size(), 1));
        if (!scannedWhole.ends_with(" taken"))
            continue;
        ++taken;
        // recordInPieces() adds the error text when libxml2 refuses a part, so this also fails if
        // the scanner takes something that libxml2 would not.
        EXPECT_EQ(scannedWhole, recordInPieces(part, 4096) + " taken") << part.toStdString();
        EXPECT_EQ(scanned(part, 7), scannedWhole) << part.toStdString();
        // Cut in two everywhere, or at as many places spread over a large part.
        const qsizetype stride = std::max<qsizetype>(1, part.size() / kCutsPerPart);
        for (qsizetype at = 1; at < part.size(); at += stride)
            ASSERT_EQ(scannedCut(part, at), scannedWhole)
                << "cut at " << at << " of " << part.toStdString();
    }
    // Parts the scanner leaves skip most of the checks, so a scanner that gave up on nearly
    // everything would pass without this floor.
    EXPECT_GT(taken, 100);
}

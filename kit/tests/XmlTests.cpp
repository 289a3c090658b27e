#include "TestPrinters.h"
#include "document/Document.h"
#include "xlsx/WorkbookPart.h"
#include "xml/XMLEvents.h"
#include "xml/XMLLimits.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

using namespace vellumet;

namespace {

// Writes the events of a part as markup: a start as <name attr="value">, each
// piece of character data in brackets, an end as </name>.
class Recorder final : public XMLHandler {
public:
    std::string events;

    void startElement(const XMLElement& e) override {
        events += '<';
        events += e.name();
        for (const XMLAttribute& a : e.attributes()) {
            events += ' ';
            events += a.name;
            events += "=\"";
            events += a.value;
            events += '"';
        }
        events += '>';
    }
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

std::string record(QByteArrayView part) {
    Recorder r;
    parseXML(part, r);
    return r.events;
}

struct Failure {
    std::string events; // delivered before the error
    QString description;
};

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
    size_t starts = 0, ends = 0, textBytes = 0;
    void startElement(const XMLElement&) override { ++starts; }
    void characters(std::string_view text) override { textBytes += text.size(); }
    void endElement(const XMLElement&) override { ++ends; }
};

QByteArray repeated(const char* piece, int times) {
    return QByteArray(piece).repeated(times);
}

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
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"x:c", "c"}, {"c", "c"}, {"w:t", "t"}, {"a:b:c", "b:c"}, {"", ""}, {"c:", ""},
    };
    for (const auto& [qualified, local] : cases)
        EXPECT_EQ(localName(qualified), local) << qualified;
}

TEST(XmlEvents, WellFormedParts) {
    struct Case {
        const char* name;
        QByteArray part;
        std::string events;
    };
    const Case cases[] = {
        {"nesting and empty elements", "<a><b/><c>x</c><d></d></a>",
         "<a><b></b><c>[x]</c><d></d></a>"},
        {"prefixes are kept in names", "<w:p><w:r><w:t>x</w:t></w:r></w:p>",
         "<w:p><w:r><w:t>[x]</w:t></w:r></w:p>"},
        {"attributes in order, either quote", "<c r=\"A1\" t='s' x:y=\"&lt;&amp;&#65;\"/>",
         "<c r=\"A1\" t=\"s\" x:y=\"<&A\"></c>"},
        {"predefined entities and character references",
         "<t>a &amp; b &lt;&gt;&quot;&apos; &#65;&#x42; &#xE9;&#x1F600;</t>",
         "<t>[a & b <>\"' AB \u00E9\U0001F600]</t>"},
        {"white-space-only text", "<w:t xml:space=\"preserve\"> </w:t>",
         "<w:t xml:space=\"preserve\">[ ]</w:t>"},
        {"white space between elements", "<a>\n  <b/>\t</a>", "<a>[\n  ]<b></b>[\t]</a>"},
        {"mixed content in order", "<p>a<b>b</b>c<i/>d</p>", "<p>[a]<b>[b]</b>[c]<i></i>[d]</p>"},
        {"CDATA is text, markup in it is not parsed", "<t><![CDATA[<b>&amp;</b>]]></t>",
         "<t>[<b>&amp;</b>]</t>"},
        {"CDATA between text is a piece of its own", "<t>x<![CDATA[ y ]]>z<![CDATA[]]></t>",
         "<t>[x][ y ][z]</t>"},
        {"declaration, comments and instructions dropped",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<a><!-- c --><?pi x?>t<!-- d -->u</a>",
         "<a>[t][u]</a>"},
        {"line ends normalised", "<t>a\r\nb\rc\nd</t>", "<t>[a\nb\nc\nd]</t>"},
        {"attribute white space becomes spaces", "<a v=\"x\ty\r\nz\"/>", "<a v=\"x y z\"></a>"},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF<a>\xC3\xA9</a>", "<a>[\u00E9]</a>"},
        {"UTF-16 with byte order mark", utf16LE(u"<a b=\"\u00E9\">\u20AC</a>"),
         "<a b=\"\u00E9\">[\u20AC]</a>"},
        {"Latin-1 by declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
         "<a>[\u00E9]</a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record(c.part), c.events) << c.name;
}

TEST(XmlEvents, MalformedPartsDeliverWhatWasCompleteAndThrow) {
    struct Case {
        const char* name;
        QByteArray part;
        std::string events;
        const char* description;
    };
    const char* mismatch = "Start-end tags mismatch";
    const Case cases[] = {
        {"empty", "", "", "No document element found"},
        {"white space only", " \n", "", "No document element found"},
        {"text only", "plain text", "", "No document element found"},
        {"cut inside text: the open elements get no end",
         "<w:hdr><w:p><w:t>Kept</w:t></w:p><w:p><w:t>Cut",
         "<w:hdr><w:p><w:t>[Kept]</w:t></w:p>"
         "<w:p><w:t>[Cut]",
         mismatch},
        {"cut right after an end tag", "<a><b>x</b>", "<a><b>[x]</b>", mismatch},
        {"cut inside an end tag", "<a><b>x</b", "<a><b>[x]", "Error parsing end element tag"},
        {"wrong end tag", "<a><b></b></c>", "<a><b></b>", mismatch},
        {"wrong end tag of an element with text", "<a><b>x</c></a>", "<a><b>[x]", mismatch},
        {"cut inside a start tag", "<a><b/><c x=\"1", "<a><b></b>",
         "Error parsing element attribute"},
        {"unquoted attribute", "<a><b x=1>y</b></a>", "<a>", "Error parsing element attribute"},
        {"stray < after the root", "<a></a><", "<a></a>", "Could not determine tag type"},
        {"unclosed comment", "<a><b/><!-- x", "<a><b></b>", "Error parsing comment"},
        {"markup in comments and quotes is not counted",
         "<a><!-- <b> --><c v=\"x>y\"/><![CDATA[<d>]]></e>", "<a><c v=\"x>y\"></c>[<d>]", mismatch},
        {"DOCTYPE before the error", "<!DOCTYPE a [<!ENTITY e \"<b>\">]><a><b/>", "<a><b></b>",
         mismatch},
        {"UTF-16", utf16LE(u"<a>\u00E9<b></b></c>"), "<a>[\u00E9]<b></b>", mismatch},
        {"NUL byte", QByteArray("<a><b>x</b>\0<c/></a>", 20), "<a><b>[x]</b>", mismatch},
    };
    for (const Case& c : cases) {
        const Failure f = recordFailure(c.part);
        EXPECT_EQ(f.events, c.events) << c.name;
        EXPECT_EQ(f.description, QString::fromUtf8(c.description)) << c.name;
    }
}

TEST(XmlEvents, DoctypeEntitiesAreNeverFetchedNorExpanded) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString secretPath = dir.filePath(QStringLiteral("secret.txt"));
    QFile secret(secretPath);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("SECRET-MARKER");
    secret.close();
    const QByteArray fileURL = "file://" + secretPath.toUtf8();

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
    struct Case {
        const char* name;
        QByteArray part;
        std::string events;
    };
    const Case cases[] = {
        {"external general entity",
         "<!DOCTYPE t [<!ENTITY xxe SYSTEM \"" + fileURL + "\">]><t>a&xxe;b</t>",
         "<t>[a&xxe;b]</t>"},
        {"external parameter entity",
         "<!DOCTYPE t [<!ENTITY % p SYSTEM \"" + fileURL + "\"> %p;]><t>&e;</t>", "<t>[&e;]</t>"},
        {"external DTD", "<!DOCTYPE t SYSTEM \"" + fileURL + "\"><t>x</t>", "<t>[x]</t>"},
        {"network entity", "<!DOCTYPE t [<!ENTITY n SYSTEM \"http://127.0.0.1:9/x\">]><t>&n;</t>",
         "<t>[&n;]</t>"},
        {"internal entity", "<!DOCTYPE t [<!ENTITY e \"expanded\">]><t a=\"&e;\">&e;</t>",
         "<t a=\"&e;\">[&e;]</t>"},
        {"exponential entities", laughs, "<t>[&l9;]</t>"},
        {"recursive entities", "<!DOCTYPE t [<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><t>&a;</t>",
         "<t>[&a;]</t>"},
        {"undeclared entity", "<t>&nbsp;x</t>", "<t>[&nbsp;x]</t>"},
        {"deeply nested ignore sections",
         "<!DOCTYPE t [" + repeated("<![IGNORE[", 100000) + repeated("]]>", 100000) + "]><t>x</t>",
         "<t>[x]</t>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(record(c.part), c.events) << c.name;
}

TEST(XmlEvents, DeepNestingNeedsNoStack) {
    const int depth = 1'000'000;
    Counter whole;
    parseXML(repeated("<a>", depth) + "x" + repeated("</a>", depth), whole);
    EXPECT_EQ(whole.starts, size_t(depth));
    EXPECT_EQ(whole.ends, size_t(depth));
    EXPECT_EQ(whole.textBytes, 1u);

    // Cut before any end tag: every start arrives, no end.
    Counter cut;
    EXPECT_THROW(parseXML(repeated("<w:p>", depth) + "x", cut), XMLParseError);
    EXPECT_EQ(cut.starts, size_t(depth));
    EXPECT_EQ(cut.ends, 0u);
}

TEST(XmlEvents, PartsTooLargeToHoldAreRefusedBeforeAnyEvent) {
    // Each piece costs a known share of the tree: one node per element or
    // text run, one attribute per attribute. Just past the cap in each shape.
    const int nodes = int(XMLLimits::maxTreeBytes / XMLLimits::nodeBytes) + 1;
    const int attributes = int(XMLLimits::maxTreeBytes / XMLLimits::attributeBytes) + 1;
    struct Case {
        const char* name;
        QByteArray part;
    };
    const Case cases[] = {
        {"packed empty elements", "<r>" + repeated("<a/>", nodes) + "</r>"},
        {"text between elements", "<r>" + repeated("x<a/>", nodes / 2) + "</r>"},
        {"unclosed elements", repeated("<p>", nodes)},
        {"attributes", "<r" + repeated(" a=''", attributes) + "/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counter counter;
        try {
            parseXML(c.part, counter);
            ADD_FAILURE() << "parsed";
        } catch (const XMLParseError& e) {
            EXPECT_EQ(e.description(), QStringLiteral("Too much markup to hold in memory"));
        }
        EXPECT_EQ(counter.starts, 0u);
    }

    // Ordinary markup parses as before.
    Counter word;
    const int paragraphs = 20000;
    parseXML("<w:body>" +
                 repeated("<w:p w:rsidR=\"00A4\"><w:r><w:t xml:space=\"preserve\">Text </w:t>"
                          "</w:r></w:p>\r\n",
                          paragraphs) +
                 "</w:body>",
             word);
    EXPECT_EQ(word.starts, size_t(1 + 3 * paragraphs));
}

TEST(XmlElement, AttributeLookup) {
    // Views live only during the call: keep copies for the checks.
    auto copy = [](std::optional<std::string_view> v) {
        return v ? std::optional<std::string>(*v) : std::nullopt;
    };
    std::optional<std::string> exactId, localId, localVal, prefixedVal;
    std::string all;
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
    EXPECT_EQ(exactId, std::nullopt) << "the prefix is part of an attribute's name";
    EXPECT_EQ(localId, "rId1");
    EXPECT_EQ(localVal, "1") << "the first attribute with the local name wins";
    EXPECT_EQ(prefixedVal, "2");
    EXPECT_EQ(all, "name=One;id=rId1;val=1;val=2;");
}

TEST(XmlWorkbookEvents, LocalNamesAndCollectedText) {
    struct Case {
        const char* name;
        QByteArray part;
        std::string calls;
    };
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
        {"<a><b></a>",
         QStringLiteral("Part of the workbook couldn’t be read (Start-end tags mismatch).")},
        {"", QStringLiteral("Part of the workbook couldn’t be read (No document element found).")},
        {"<sst><si><t>cut",
         QStringLiteral("Part of the workbook couldn’t be read (Start-end tags mismatch).")},
    };
    for (const auto& [part, message] : cases) {
        std::string calls;
        try {
            parseWorkbookPart(
                part,
                [&](std::string_view name, const XMLElement&) { calls += "+" + std::string(name); },
                [&](std::string_view name, std::string_view) { calls += "-" + std::string(name); });
            ADD_FAILURE() << "no error for " << part.toStdString();
        } catch (const ReadError& e) {
            EXPECT_EQ(e.message(), message);
        }
        EXPECT_EQ(calls.find('-'), std::string::npos) << "no element was complete: " << calls;
    }
}

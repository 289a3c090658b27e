/*
 * Runs one table of texts through escapeXML and escapeHTML and compares both results, so a change
 * to one function that leaks into the other shows up in the same row. The inputs are built from
 * literals through u(), or from single QChars where a literal can't hold the text.
 */
#include "xml/XMLText.h"

#include <gtest/gtest.h>

using namespace vellumet;

namespace {

// The length is found from the terminating NUL, so a text with a NUL inside would be cut there;
// the row that needs one adds QChar(0) by hand.
QString u(const char16_t* s) {
    return QString::fromUtf16(s);
}

} // namespace

// XML and HTML share the escaping and differ only in what they drop: XML
// keeps no form feed or U+FFFE/FFFF, HTML no C1 control or noncharacter in
// any plane.
TEST(XMLText, EscapingForXMLAndHTML) {
    struct Case {
        const char* name;
        QString in;
        QString xml;
        QString html;
    };
    // Unpaired surrogates are put together from QChars because C++ has no universal character name
    // for them. In the pairs row U+1FFFE shows the difference between the two: XML keeps it, HTML
    // drops it.
    const Case cases[] = {
        {"specials", u(u"a&b <c> \"d\" 'e'"), u(u"a&amp;b &lt;c&gt; &quot;d&quot; 'e'"),
         u(u"a&amp;b &lt;c&gt; &quot;d&quot; 'e'")},
        {"tab and line feed stay", u(u"a\tb\nc"), u(u"a\tb\nc"), u(u"a\tb\nc")},
        {"form feed, NUL and escape", QStringLiteral("a\fb") + QChar(0) + QChar(0x1B), u(u"ab"),
         u(u"a\fb")},
        {"carriage returns stay", u(u"a\r\nb\n\rc\rd"), u(u"a\r\nb\n\rc\rd"), u(u"a\r\nb\n\rc\rd")},
        {"C1 controls", u(u"a\u007F\u0085\u009Fb"), u(u"a\u007F\u0085\u009Fb"), u(u"ab")},
        {"non-characters", u(u"a\uFFFEb\uFFFFc\uFFFDd\uFDD0e"), u(u"abc\uFFFDd\uFDD0e"),
         u(u"abc\uFFFDde")},
        {"unpaired surrogates go",
         QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) + QChar(0xDBFF),
         u(u"ab"), u(u"ab")},
        {"pairs", u(u"\U0001F600 \U0010FFFD \U0001FFFE"), u(u"\U0001F600 \U0010FFFD \U0001FFFE"),
         u(u"\U0001F600 \U0010FFFD ")},
        {"a high surrogate before a pair", QString(QChar(0xD83D)) + u(u"\U0001F600"),
         u(u"\U0001F600"), u(u"\U0001F600")},
        {"a special with a combining mark still escaped", u(u"<\u0301&\u0308"),
         u(u"&lt;\u0301&amp;\u0308"), u(u"&lt;\u0301&amp;\u0308")},
        {"non-ASCII kept", u(u"€ “café” – ✓"), u(u"€ “café” – ✓"), u(u"€ “café” – ✓")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(escapeXML(c.in), c.xml);
        EXPECT_EQ(escapeHTML(c.in), c.html);
    }
}

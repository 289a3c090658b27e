#pragma once

// A byte scanner of our own for the plain XML that the large parts of a
// workbook are written in (worksheets and shared strings: elements,
// attributes, character data, the five predefined entities and character
// references), fed straight from inflate, with the events XMLStreamParser
// delivers for the same bytes: the same names as written, the same attribute
// values (references resolved, white space made spaces), namespace
// declarations first, character data whole between two tags with line ends
// made line feeds, CDATA as text, comments and instructions dropped.
//
// It handles a strict part of XML and gives up on anything else, leaving the
// decision to libxml2: a DOCTYPE, any other entity, a prefix not declared in
// scope, a name that is not ASCII, an encoding other than UTF-8, the limits
// of XMLLimits, and every kind of malformed markup. A part it gives up on
// has to be parsed again from its start by XMLStreamParser, with a handler
// that has not seen this scanner's events (they are not undone). A part it
// accepts to the end is well-formed, and its events are XMLStreamParser's;
// the fuzz target `scan` holds the two to that, whatever the cutting.
//
// Views handed to the handler are valid only during the call, as with
// XMLStreamParser. An exception thrown by the handler comes out of the feed
// or finish that caused it, and the scanner is not used after that.

#include "xml/XMLEvents.h"

#include <QByteArrayView>
#include <string>
#include <vector>

namespace vellumet {

class XMLScanner {
public:
    explicit XMLScanner(XMLHandler& handler);

    // Scans the next piece, cut anywhere. False once the scanner has given
    // up on the part; it then takes no more pieces.
    bool feed(QByteArrayView piece);
    // Ends the part. False when the scanner gave up, or the part is not a
    // whole document: empty, cut short, without a root.
    bool finish();

private:
    enum class Phase { start, prolog, content, epilog, givenUp };
    struct Namespace {
        std::string prefix;
        size_t depth = 0; // of the element that declared it
    };
    struct Attribute {
        std::string_view name;
        size_t prefixLength = 0; // 0 without a prefix
        std::string_view value;  // as written, when not decoded
        bool decoded = false;    // else in scratch_ from valueAt to valueEnd
        size_t valueAt = 0;
        size_t valueEnd = 0;
    };

    // Each takes one token at `p` and returns the bytes it used; 0 when the
    // token goes on past `end` (nothing is used then) or the scanner gave up.
    size_t step(const char* p, const char* end);
    size_t declaration(const char* p, const char* end);
    size_t markup(const char* p, const char* end);
    size_t text(const char* p, const char* end);
    size_t reference(const char* p, const char* end, std::string& out);
    size_t startTag(const char* p, const char* end);
    size_t endTag(const char* p, const char* end);
    size_t comment(const char* p, const char* end);
    size_t instruction(const char* p, const char* end);
    size_t cdata(const char* p, const char* end);
    // The attribute value between quotes at `p`, or 0 as above.
    size_t attributeValue(const char* p, const char* end, Attribute& a);
    size_t decodedValue(const char* p, const char* q, const char* end, Attribute& a);

    bool emitStart(std::string_view name, size_t prefixLength, bool empty);
    void closeScope(size_t depth);
    const char* checkedUpTo(const char* p, const char* end, std::string_view terminator,
                            bool& failed);
    bool bound(std::string_view prefix) const;
    void flushText();
    size_t giveUp();

    XMLHandler& handler_;
    Phase phase_ = Phase::start;
    bool markSeen_ = false; // the byte order mark, or the first byte that is none
    bool fed_ = false;

    std::string carry_;              // a token cut by the end of a piece
    std::string text_;               // character data since the last tag
    std::string openNames_;          // qualified names of the open elements, end to end
    std::vector<size_t> openAt_;     // where each starts in openNames_
    std::vector<Namespace> scope_;   // prefixes declared, innermost last
    std::vector<Attribute> attrs_;   // of the start tag being read
    std::vector<XMLAttribute> list_; // as handed over
    std::string scratch_;            // decoded attribute values
};

} // namespace vellumet

#pragma once

// The XML event reader shared by every package part (Word's body, headers and
// footers, the workbook, its styles, shared strings and worksheets).
//
// A part is parsed by libxml2's SAX2 push parser, fed whole or piece by piece
// as it comes out of inflate, and turned into element starts, character data
// and element ends in document order, so a reader keeps its own state and
// never sees the parser. No tree is built: what is held is the parser's
// buffer, its stack of open elements, and the current tag or run of text.
//
// The parser is strict: a part that is not well-formed (an unescaped "&" or
// "<", an undeclared entity, two roots, a repeated attribute, bytes that are
// not in the declared encoding) ends in XMLParseError. Only the five
// predefined entities and character references are resolved. A DOCTYPE is
// refused as soon as it is met, before any entity it declares exists, so
// nothing is ever fetched or expanded. White space is kept as written, CDATA
// sections are character data like any other, and comments and processing
// instructions are dropped. Names are handed over as written, prefix
// included; readers match vocabularies by local name, whatever the prefix.
// Namespace declarations are attributes like the others, listed first.
//
// Every name, value and text is a UTF-8 view valid only during the call that
// receives it: copy what you keep (text::utf8String makes a QString of it).

#include <QByteArrayView>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vellumet {

// The local part of a qualified name: what follows its first ":", or the whole
// name when it has none (x:c gives c, c stays c).
std::string_view localName(std::string_view qualifiedName);

struct XMLAttribute {
    std::string_view name;  // as written, prefix included (r:id)
    std::string_view value; // entity and character references resolved

    std::string_view localName() const { return vellumet::localName(name); }
};

// The attributes of one element: its namespace declarations, then the others
// in document order.
class XMLAttributes {
public:
    using iterator = std::span<const XMLAttribute>::iterator;

    explicit XMLAttributes(std::span<const XMLAttribute> all = {}) : all_(all) {}
    iterator begin() const { return all_.begin(); }
    iterator end() const { return all_.end(); }
    bool empty() const { return all_.empty(); }

private:
    std::span<const XMLAttribute> all_;
};

// One element as a handler sees it during a start or end event. An end event
// carries the name only; its attributes are empty.
class XMLElement {
public:
    XMLElement(std::string_view name, std::span<const XMLAttribute> attributes)
        : name_(name), localName_(vellumet::localName(name)), attributes_(attributes) {}
    // The same with the local name known already: what follows the first
    // ":" of `name`, or all of it.
    XMLElement(std::string_view name, std::string_view localName,
               std::span<const XMLAttribute> attributes)
        : name_(name), localName_(localName), attributes_(attributes) {}

    // The qualified name as written (w:p).
    std::string_view name() const { return name_; }
    // The name without its prefix (p); see localName().
    std::string_view localName() const { return localName_; }

    // The value of the attribute whose name, prefix included, is exactly `name`.
    std::optional<std::string_view> attribute(std::string_view name) const;
    // The value of the first attribute whose local name is `localName`
    // (w:val and val both answer "val").
    std::optional<std::string_view> attributeByLocalName(std::string_view localName) const;
    XMLAttributes attributes() const { return XMLAttributes(attributes_); }

private:
    std::string_view name_;
    std::string_view localName_;
    std::span<const XMLAttribute> attributes_;
};

// Receives the events of one part in document order. The character data
// between two tags arrives whole in one call, however the part was cut into
// pieces and whatever references, CDATA sections and comments it holds; an
// element's end always follows its start, even for <a/>.
class XMLHandler {
public:
    virtual void startElement(const XMLElement& element) = 0;
    virtual void characters(std::string_view text) = 0;
    virtual void endElement(const XMLElement& element) = 0;

protected:
    ~XMLHandler() = default;
};

// A part that is not well-formed XML, or holds more than XMLLimits allow.
class XMLParseError : public std::exception {
public:
    XMLParseError(QString description, qsizetype offset);
    // The parser's description, such as "Entity 'nbsp' not defined".
    const QString& description() const { return description_; }
    // About where the parser stopped, in bytes of the part as fed.
    qsizetype offset() const { return offset_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString description_;
    qsizetype offset_;
    std::string utf8_;
};

// How an XMLStreamParser is fed.
struct XMLStreamOptions {
    // Every piece goes through XMLStreamParser::scanAhead() before feed()
    // takes it.
    bool scannedAhead = false;
};

// Parses one part fed in pieces of any size, cut anywhere (inside a tag, a
// reference or a multi-byte character alike): the events are the same for
// every cutting, and so is the outcome. The events before an error have been
// delivered by then and are not undone: the starts and texts of the elements
// still open at the error, but never their ends, so a reader that acts on
// ends sees only what was complete. Text that ends in CDATA sections at the
// error is cut before them: where the pieces of such a section are handed
// over depends on the cutting. A byte that is not UTF-8, a unit that is not
// UTF-16 and a tag past the attribute cap end the part where they stand: the
// events are those of the part cut short there, and unless the parser met
// damage before them, the error gives their offset. An exception thrown by the handler stops the
// parse and comes out of the feed or finish that caused it.
class XMLStreamParser {
public:
    using Options = XMLStreamOptions;

    explicit XMLStreamParser(XMLHandler& handler, Options options = {});
    ~XMLStreamParser();
    XMLStreamParser(const XMLStreamParser&) = delete;
    XMLStreamParser& operator=(const XMLStreamParser&) = delete;

    // Parses the next piece. Throws XMLParseError once the part is known not
    // to be well-formed, and again on every later call.
    void feed(QByteArrayView piece);
    // Ends the part. Throws XMLParseError when it is empty, cut short or not
    // well-formed.
    void finish();

    // For a parser made with scannedAhead: counts the attributes of the next
    // piece's start tags, which feed() would otherwise do before parsing it,
    // where the piece is made (on the thread that inflates the part, say), so
    // that the parse does not wait for the count. Every piece passes here, in
    // order, and each before feed() takes it; the calls may come from another
    // thread than feed's, as long as each happens before that piece's feed.
    // Never throws: a tag with too many attributes is refused by the feed()
    // that reaches it, as without scanning ahead.
    void scanAhead(QByteArrayView piece);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Runs one part held whole through `handler`; see XMLStreamParser.
void parseXML(QByteArrayView bytes, XMLHandler& handler);

// Two plain calls per element: onStart with the local name and the element
// (for its attributes), and onEnd with the local name and the character data
// since the last element start or end. So a leaf element (v, f, t) receives
// exactly its content.
class XMLEvents final : public XMLHandler {
public:
    using OnStart = std::function<void(std::string_view localName, const XMLElement& element)>;
    using OnEnd = std::function<void(std::string_view localName, std::string_view text)>;

    XMLEvents(OnStart onStart, OnEnd onEnd);

    // The character data since the last element start or end.
    std::string_view text() const { return text_; }

    void startElement(const XMLElement& element) override;
    void characters(std::string_view piece) override;
    void endElement(const XMLElement& element) override;

private:
    OnStart onStart_;
    OnEnd onEnd_;
    std::string text_;
};

// Runs one part through a fresh XMLEvents. A part that is not well-formed
// throws XMLParseError; the events delivered before that are not undone.
void parseXML(QByteArrayView bytes, XMLEvents::OnStart onStart, XMLEvents::OnEnd onEnd);

} // namespace vellumet

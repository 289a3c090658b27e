#pragma once

// The XML event reader shared by the Word and the Excel readers.
//
// A part is parsed with pugixml and its tree walked in document order into
// element starts, character data and element ends, so a reader keeps its own
// state and never sees the parser. The parser resolves the five predefined
// entities and character references and nothing else: a DOCTYPE is skipped
// unread, so no entity it declares is ever fetched or expanded (a reference to
// one stays in the text as written). White space is kept as written, CDATA
// sections are character data like any other, and comments and processing
// instructions are dropped. Names are handed over as written; readers match
// vocabularies by local name, whatever the prefix.
//
// Every name, value and text is a UTF-8 view into the parsed part, valid only
// during the call that receives it: copy what you keep (text::utf8String makes
// a QString of it).

#include <QByteArrayView>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pugi {
struct xml_node_struct;
struct xml_attribute_struct;
} // namespace pugi

namespace vellumet {

// The local part of a qualified name: what follows its first ":", or the whole
// name when it has none (x:c gives c, c stays c).
std::string_view localName(std::string_view qualifiedName);

struct XMLAttribute {
    std::string_view name;  // as written, prefix included (r:id)
    std::string_view value; // entity and character references resolved

    std::string_view localName() const { return vellumet::localName(name); }
};

// The attributes of one element, in document order.
class XMLAttributes {
public:
    class iterator {
    public:
        using value_type = XMLAttribute;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        XMLAttribute operator*() const;
        iterator& operator++();
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(iterator, iterator) = default;

    private:
        friend class XMLAttributes;
        explicit iterator(pugi::xml_attribute_struct* a) : attribute_(a) {}
        pugi::xml_attribute_struct* attribute_ = nullptr;
    };

    iterator begin() const { return iterator(first_); }
    iterator end() const { return iterator(); }
    bool empty() const { return first_ == nullptr; }

private:
    friend class XMLElement;
    explicit XMLAttributes(pugi::xml_attribute_struct* first) : first_(first) {}
    pugi::xml_attribute_struct* first_;
};

// One element as a handler sees it during a start or end event.
class XMLElement {
public:
    // The qualified name as written (w:p).
    std::string_view name() const { return name_; }
    // The name without its prefix (p); see localName().
    std::string_view localName() const { return localName_; }

    // The value of the attribute whose name, prefix included, is exactly `name`.
    std::optional<std::string_view> attribute(std::string_view name) const;
    // The value of the first attribute whose local name is `localName`
    // (w:val and val both answer "val").
    std::optional<std::string_view> attributeByLocalName(std::string_view localName) const;
    XMLAttributes attributes() const;

private:
    friend class XMLWalk;
    explicit XMLElement(pugi::xml_node_struct* node);

    pugi::xml_node_struct* node_;
    std::string_view name_;
    std::string_view localName_;
};

// Receives the events of one part in document order. Character data may
// arrive in several pieces (a CDATA section is a piece of its own); an
// element's end always follows its start, even for <a/>.
class XMLHandler {
public:
    virtual void startElement(const XMLElement& element) = 0;
    virtual void characters(std::string_view text) = 0;
    virtual void endElement(const XMLElement& element) = 0;

protected:
    ~XMLHandler() = default;
};

// A part that is not well-formed XML (or too large to hold).
class XMLParseError : public std::exception {
public:
    XMLParseError(QString description, qsizetype offset);
    // The parser's description, such as "Start-end tags mismatch".
    const QString& description() const { return description_; }
    // Where the parser stopped, in bytes of the part read as UTF-8.
    qsizetype offset() const { return offset_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString description_;
    qsizetype offset_;
    std::string utf8_;
};

// Runs one part through `handler`. Throws XMLParseError when the part is
// empty or not well-formed; the events before the error have been delivered
// by then: the starts and texts of the elements still open at the error, but
// never their ends, so a reader that acts on ends sees only what was complete.
// A part whose tree would pass XMLLimits::maxTreeBytes throws before any event.
void parseXML(QByteArrayView bytes, XMLHandler& handler);

// Two plain calls per element: onStart with the local name and the element
// (for its attributes), and onEnd with the local name and the character data
// collected since the last element start or end. So a leaf element (v, f, t)
// receives exactly its content, however the parser split it.
class XMLEvents final : public XMLHandler {
public:
    using OnStart = std::function<void(std::string_view localName, const XMLElement& element)>;
    using OnEnd = std::function<void(std::string_view localName, std::string_view text)>;

    XMLEvents(OnStart onStart, OnEnd onEnd);

    // The character data collected since the last element start or end.
    std::string_view text() const { return text_; }

    void startElement(const XMLElement& element) override;
    void characters(std::string_view piece) override;
    void endElement(const XMLElement& element) override;

private:
    OnStart onStart_;
    OnEnd onEnd_;
    std::string_view text_; // a view into the part, or into joined_
    std::string joined_;    // reused when text comes in several pieces
    bool textIsJoined_ = false;
};

// Runs one part through a fresh XMLEvents. A part that is not well-formed
// throws XMLParseError; the events delivered before that are not undone.
void parseXML(QByteArrayView bytes, XMLEvents::OnStart onStart, XMLEvents::OnEnd onEnd);

} // namespace vellumet

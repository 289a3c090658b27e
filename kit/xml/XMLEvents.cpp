#include "xml/XMLEvents.h"

#include "xml/XMLLimits.h"

#include <QStringDecoder>
#include <algorithm>
#include <pugixml.hpp>
#include <utility>

namespace vellumet {

namespace {

// Entities and character references resolved, line ends and attribute white
// space normalised as XML requires, white-space-only text kept (a run of
// <w:t xml:space="preserve"> </w:t> is a real space), CDATA kept. A leaf's
// text is stored in its element instead of a node of its own, which saves a
// node per cell value and per run of text. No DOCTYPE, comments or
// processing instructions.
constexpr unsigned kParseOptions = pugi::parse_escapes | pugi::parse_eol |
                                   pugi::parse_wconv_attribute | pugi::parse_ws_pcdata |
                                   pugi::parse_cdata | pugi::parse_embed_pcdata;

// Whether a C string equals a view, without measuring the string first.
bool equals(const char* s, std::string_view v) {
    for (const char c : v)
        if (*s++ != c)
            return false;
    return *s == 0;
}

bool hasLocalName(const char* qualifiedName, std::string_view wanted) {
    for (const char* c = qualifiedName; *c; ++c)
        if (*c == ':')
            return equals(c + 1, wanted);
    return equals(qualifiedName, wanted);
}

// The most the parser's tree of a part can cost: a node for every '<' that
// opens no end tag (elements, comments, instructions, CDATA) and for every
// '>' that text follows, an attribute for every '='. Counted before parsing,
// so a part too large to hold costs one pass over its bytes.
quint64 treeBytesBound(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = size_t(bytes.size());
    if (n == 0)
        return 0;
    quint64 nodes = 0;
    quint64 attributes = 0;
    // Branch-free, so the compiler can vectorise the pass.
    for (size_t i = 0; i + 1 < n; ++i) {
        const unsigned char c = p[i];
        const unsigned char next = p[i + 1];
        nodes += unsigned(c == '<' && next != '/') + unsigned(c == '>' && next != '<');
        attributes += unsigned(c == '=');
    }
    nodes += unsigned(p[n - 1] == '<');
    attributes += unsigned(p[n - 1] == '=');
    return nodes * XMLLimits::nodeBytes + attributes * XMLLimits::attributeBytes;
}

} // namespace

std::string_view localName(std::string_view qualifiedName) {
    const size_t colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

// --- Attributes and elements ----------------------------------------------

XMLAttribute XMLAttributes::iterator::operator*() const {
    const pugi::xml_attribute a(attribute_);
    return {a.name(), a.value()};
}

XMLAttributes::iterator& XMLAttributes::iterator::operator++() {
    attribute_ = pugi::xml_attribute(attribute_).next_attribute().internal_object();
    return *this;
}

XMLElement::XMLElement(pugi::xml_node_struct* node)
    : node_(node), name_(pugi::xml_node(node).name()), localName_(vellumet::localName(name_)) {}

std::optional<std::string_view> XMLElement::attribute(std::string_view name) const {
    for (pugi::xml_attribute a = pugi::xml_node(node_).first_attribute(); a;
         a = a.next_attribute()) {
        if (equals(a.name(), name))
            return std::string_view(a.value());
    }
    return std::nullopt;
}

std::optional<std::string_view> XMLElement::attributeByLocalName(std::string_view localName) const {
    for (pugi::xml_attribute a = pugi::xml_node(node_).first_attribute(); a; a = a.next_attribute())
        if (hasLocalName(a.name(), localName))
            return std::string_view(a.value());
    return std::nullopt;
}

XMLAttributes XMLElement::attributes() const {
    return XMLAttributes(pugi::xml_node(node_).first_attribute().internal_object());
}

XMLParseError::XMLParseError(QString description, qsizetype offset)
    : description_(std::move(description)), offset_(offset), utf8_(description_.toStdString()) {}

// --- The walk ---------------------------------------------------------------

namespace {

// Where a failed parse stopped, as seen by a plain scan of the part: how many
// elements were open, and where a start tag that never finished begins.
struct ErrorPoint {
    size_t openElements = 0;
    std::optional<size_t> unfinishedStartTag;
};

// One past the end of what starts at `from` and ends with `terminator`, or npos.
size_t pastTerminator(std::string_view s, size_t from, std::string_view terminator) {
    const size_t at = s.find(terminator, from);
    return at == std::string_view::npos ? at : at + terminator.size();
}

// One past the '>' that closes a tag starting at `from`, skipping quoted
// attribute values, or npos.
size_t pastTag(std::string_view s, size_t from) {
    for (size_t i = from; i < s.size(); ++i) {
        if (s[i] == '"' || s[i] == '\'') {
            i = s.find(s[i], i + 1);
            if (i == std::string_view::npos)
                return i;
        } else if (s[i] == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// One past the end of a declaration such as a DOCTYPE with its internal
// subset, or npos.
size_t pastDeclaration(std::string_view s, size_t from) {
    size_t brackets = 0;
    for (size_t i = from; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            i = s.find(c, i + 1);
            if (i == std::string_view::npos)
                return i;
        } else if (s.substr(i, 4) == "<!--") {
            i = pastTerminator(s, i + 4, "-->");
            if (i == std::string_view::npos)
                return i;
            --i;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            brackets -= brackets > 0;
        } else if (c == '>' && brackets == 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Counts the elements left open by the markup that ends at or before `end`.
// Runs only after a failed parse, to tell which element ends the parser saw.
ErrorPoint scanToError(std::string_view s, size_t end) {
    ErrorPoint point;
    size_t i = 0;
    while (i < end) {
        const size_t lt = s.find('<', i);
        if (lt == std::string_view::npos || lt >= end)
            break;
        const std::string_view rest = s.substr(lt);
        size_t past;
        int depthChange = 0;
        bool startTag = false;
        if (rest.starts_with("<!--")) {
            past = pastTerminator(s, lt + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            past = pastTerminator(s, lt + 9, "]]>");
        } else if (rest.starts_with("<?")) {
            past = pastTerminator(s, lt + 2, "?>");
        } else if (rest.starts_with("<!")) {
            past = pastDeclaration(s, lt + 2);
        } else if (rest.starts_with("</")) {
            past = pastTag(s, lt + 2);
            depthChange = -1;
        } else {
            past = pastTag(s, lt + 1);
            startTag = true;
            depthChange = past != std::string_view::npos && s[past - 2] == '/' ? 0 : 1;
        }
        if (past == std::string_view::npos || past > end) {
            if (startTag)
                point.unfinishedStartTag = lt;
            break;
        }
        if (depthChange > 0)
            ++point.openElements;
        else if (depthChange < 0 && point.openElements > 0)
            --point.openElements;
        i = past;
    }
    return point;
}

// The part as the parser read it (UTF-8), so that its offsets apply.
QByteArray asParsed(QByteArrayView bytes, pugi::xml_encoding encoding) {
    std::optional<QStringConverter::Encoding> from;
    switch (encoding) {
    case pugi::encoding_utf16_le:
        from = QStringConverter::Utf16LE;
        break;
    case pugi::encoding_utf16_be:
        from = QStringConverter::Utf16BE;
        break;
    case pugi::encoding_utf32_le:
        from = QStringConverter::Utf32LE;
        break;
    case pugi::encoding_utf32_be:
        from = QStringConverter::Utf32BE;
        break;
    case pugi::encoding_latin1:
        from = QStringConverter::Latin1;
        break;
    default:
        break;
    }
    if (!from)
        return bytes.toByteArray();
    QStringDecoder decode(*from, QStringConverter::Flag::ConvertInitialBom);
    return QString(decode(bytes)).toUtf8();
}

} // namespace

// Walks the tree without recursion, so nesting depth costs no stack.
class XMLWalk {
public:
    // Where a walk over a partial tree stops: before the start of an element
    // whose start tag never finished, or before the end of the innermost
    // element still open.
    struct Stop {
        pugi::xml_node beforeStart;
        pugi::xml_node beforeEnd;
    };

    // A walk over a complete tree has no stop to look for.
    template <bool kCanStop>
    static void run(const pugi::xml_document& doc, XMLHandler& handler, const Stop& stop = {}) {
        pugi::xml_node node = doc.first_child();
        while (node) {
            const pugi::xml_node_type type = node.type();
            if (type == pugi::node_element) {
                if (kCanStop && node == stop.beforeStart)
                    return;
                const XMLElement element(node.internal_object());
                handler.startElement(element);
                if (const char* embedded = node.value(); *embedded)
                    handler.characters(embedded);
                if (const pugi::xml_node child = node.first_child()) {
                    node = child;
                    continue;
                }
                if (kCanStop && node == stop.beforeEnd)
                    return;
                handler.endElement(element);
            } else if (type == pugi::node_pcdata || type == pugi::node_cdata) {
                if (const char* text = node.value(); *text)
                    handler.characters(text);
            }
            pugi::xml_node next = node.next_sibling();
            while (!next) {
                node = node.parent();
                if (!node || node.type() == pugi::node_document ||
                    (kCanStop && node == stop.beforeEnd))
                    return;
                handler.endElement(XMLElement(node.internal_object()));
                next = node.next_sibling();
            }
            node = next;
        }
    }

    // The stop for a tree the parser left at an error: the elements open there
    // are the first ones down the chain of last children.
    static Stop stopAtError(const pugi::xml_document& doc, const ErrorPoint& point) {
        Stop stop;
        pugi::xml_node node = doc.last_child();
        for (size_t depth = 0; node && node.type() == pugi::node_element; ++depth) {
            if (depth == point.openElements) {
                if (point.unfinishedStartTag &&
                    size_t(node.offset_debug()) > *point.unfinishedStartTag)
                    stop.beforeStart = node;
                break;
            }
            stop.beforeEnd = node;
            node = node.last_child();
        }
        return stop;
    }
};

void parseXML(QByteArrayView bytes, XMLHandler& handler) {
    if (treeBytesBound(bytes) > XMLLimits::maxTreeBytes)
        throw XMLParseError(QStringLiteral("Too much markup to hold in memory"), 0);
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(bytes.data(), size_t(bytes.size()), kParseOptions);
    if (result) {
        XMLWalk::run<false>(doc, handler);
        return;
    }
    const QByteArray parsed = asParsed(bytes, result.encoding);
    const size_t offset = size_t(std::max<ptrdiff_t>(result.offset, 0));
    // At the end of the part the parser points at its last byte, not past it.
    const bool atEnd =
        result.status == pugi::status_end_element_mismatch && offset + 1 >= size_t(parsed.size());
    const ErrorPoint point = scanToError(std::string_view(parsed.data(), size_t(parsed.size())),
                                         atEnd ? size_t(parsed.size()) : offset);
    XMLWalk::run<true>(doc, handler, XMLWalk::stopAtError(doc, point));
    QString description = QString::fromUtf8(result.description());
    if (description.isEmpty())
        description = QStringLiteral("bad XML");
    throw XMLParseError(description, qsizetype(result.offset));
}

// --- The workbook readers' events -----------------------------------------

XMLEvents::XMLEvents(OnStart onStart, OnEnd onEnd)
    : onStart_(std::move(onStart)), onEnd_(std::move(onEnd)) {}

void XMLEvents::startElement(const XMLElement& element) {
    text_ = {};
    textIsJoined_ = false;
    onStart_(element.localName(), element);
}

void XMLEvents::characters(std::string_view piece) {
    if (text_.empty()) {
        text_ = piece;
        return;
    }
    if (!textIsJoined_) {
        joined_.assign(text_);
        textIsJoined_ = true;
    }
    joined_.append(piece);
    text_ = joined_;
}

void XMLEvents::endElement(const XMLElement& element) {
    onEnd_(element.localName(), text_);
    text_ = {};
    textIsJoined_ = false;
}

void parseXML(QByteArrayView bytes, XMLEvents::OnStart onStart, XMLEvents::OnEnd onEnd) {
    XMLEvents events(std::move(onStart), std::move(onEnd));
    parseXML(bytes, events);
}

} // namespace vellumet

#include "xml/XMLEvents.h"

#include "xml/TagScan.h"
#include "xml/XMLLimits.h"
#include "xml/XMLText.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <utility>
#include <vector>

namespace vellumet {

namespace {

// A part held whole is fed in pieces of this size, as inflate would hand
// them over: libxml2 refuses to look ahead more than 10 MB in one go.
constexpr qsizetype kFeedPiece = 256 * 1024;

// No network and no DTD loaded; the declared encoding is checked here and
// UTF-16 transcoded before the parser sees it. Entities are replaced: with a
// DOCTYPE refused only the predefined ones exist, and without the option
// libxml2 hands "&amp;" in an attribute over as "&#38;". libxml2's own caps
// (10 MB held, 10 MB values) give way to XMLLimits.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOENT | XML_PARSE_HUGE;

// How far into a part its XML declaration may reach before it is passed on
// unread (real declarations take about 60 bytes).
constexpr qsizetype kDeclarationWindow = 1024;

void initializeParserOnce() {
    static const bool initialized = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialized;
}

XMLParseError doctypeRefused(qsizetype offset) {
    return XMLParseError(QStringLiteral("A document type declaration is not allowed"), offset);
}
XMLParseError textTooLong(qsizetype offset) {
    return XMLParseError(QStringLiteral("Too much text to hold in memory"), offset);
}
XMLParseError tooManyAttributes(qsizetype offset) {
    return XMLParseError(QStringLiteral("Too many attributes in one tag"), offset);
}
XMLParseError unsupportedEncoding(qsizetype offset) {
    return XMLParseError(QStringLiteral("Unsupported encoding"), offset);
}
XMLParseError mislabelled(const QString& declared, const char* actual) {
    return XMLParseError(QStringLiteral("Document labelled ") + declared +
                             QStringLiteral(" but has ") + QLatin1StringView(actual) +
                             QStringLiteral(" content"),
                         0);
}
XMLParseError notUTF8(qsizetype offset) {
    return XMLParseError(QStringLiteral("Input is not proper UTF-8, indicate encoding !"), offset);
}
XMLParseError notXMLChar(char32_t c, qsizetype offset) {
    return XMLParseError(QStringLiteral("Char 0x") + QString::number(quint32(c), 16).toUpper() +
                             QStringLiteral(" out of allowed range"),
                         offset);
}
XMLParseError notUTF16(qsizetype offset) {
    return XMLParseError(QStringLiteral("Input is not proper UTF-16"), offset);
}
XMLParseError emptyPart() {
    return XMLParseError(QStringLiteral("Document is empty"), 0);
}
XMLParseError tooMuchMarkup(qsizetype offset) {
    return XMLParseError(QStringLiteral("Too much markup to hold in memory"), offset);
}
XMLParseError cutShort(qsizetype offset) {
    return XMLParseError(QStringLiteral("Premature end of data"), offset);
}

// The encoding of a part told from its first four bytes, as the XML
// recommendation's appendix on autodetection does. Packages allow UTF-8 and
// UTF-16 only.
enum class Encoding { utf8, utf16LE, utf16BE, other };

Encoding detect(QByteArrayView head) {
    const auto b = [&](qsizetype i) { return i < head.size() ? uchar(head[i]) : 0x100u; };
    if (b(0) == 0xFF && b(1) == 0xFE)
        return b(2) == 0 && b(3) == 0 ? Encoding::other : Encoding::utf16LE;
    if (b(0) == 0xFE && b(1) == 0xFF)
        return Encoding::utf16BE;
    if (b(0) == 0 && b(1) == 0)
        return Encoding::other; // UCS-4
    if (b(0) == 0x3C && b(1) == 0 && b(2) == 0)
        return Encoding::other; // UCS-4 little-endian
    if (b(0) == 0x3C && b(1) == 0)
        return Encoding::utf16LE;
    if (b(0) == 0 && b(1) == 0x3C)
        return b(2) == 0 ? Encoding::other : Encoding::utf16BE;
    if (b(0) == 0x4C && b(1) == 0x6F && b(2) == 0xA7 && b(3) == 0x94)
        return Encoding::other; // EBCDIC
    return Encoding::utf8;
}

// The value of encoding="…" in an XML declaration, or none.
std::optional<QString> declaredEncoding(std::string_view declaration) {
    const size_t name = declaration.find("encoding");
    if (name == std::string_view::npos)
        return std::nullopt;
    size_t i = name + 8;
    auto skipSpaces = [&] {
        while (i < declaration.size() && (declaration[i] == ' ' || declaration[i] == '\t' ||
                                          declaration[i] == '\r' || declaration[i] == '\n'))
            ++i;
    };
    skipSpaces();
    if (i >= declaration.size() || declaration[i] != '=')
        return std::nullopt;
    ++i;
    skipSpaces();
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return std::nullopt;
    const size_t close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    return QString::fromLatin1(declaration.data() + i + 1, qsizetype(close - i - 1));
}

bool namesEncoding(const QString& declared, Encoding encoding) {
    const QString name = declared.toLower();
    if (encoding == Encoding::utf8)
        return name == u"utf-8" || name == u"utf8";
    return name == u"utf-16" || name == u"utf16" ||
           name == (encoding == Encoding::utf16LE ? u"utf-16le" : u"utf-16be");
}

// Checks a UTF-8 part's bytes as they come, cut anywhere: well-formed
// sequences as in the Unicode standard's table of them (no overlong forms,
// surrogates or values past U+10FFFF), each a character XML can carry.
// libxml2 judges a byte that is neither by what stands after it in its
// buffer, and hands over more or less of the text before it, depending on
// the cutting; checked here first, it never sees one.
class UTF8Check {
public:
    static constexpr qsizetype kNone = -1000;

    // Where the first sequence refused begins, counted from the start of
    // `piece` (below 0 when it began in an earlier piece), or kNone. At the
    // `last` piece a sequence it cuts short is refused.
    qsizetype check(QByteArrayView piece, bool last) {
        const auto* p = reinterpret_cast<const uchar*>(piece.data());
        const qsizetype n = piece.size();
        qsizetype i = 0;
        while (i < n) {
            if (needed_ == 0) {
                i = skipPlainASCII(p, i, n);
                if (i == n)
                    break;
                const uchar lead = p[i++];
                if (lead < 0x80) {
                    if (lead == '\t' || lead == '\n' || lead == '\r')
                        continue;
                    refused_ = lead;
                    return i - 1;
                }
                if (lead >= 0xC2 && lead <= 0xDF) {
                    needed_ = 1;
                    value_ = lead & 0x1F;
                } else if (lead >= 0xE0 && lead <= 0xEF) {
                    needed_ = 2;
                    value_ = lead & 0x0F;
                    low_ = lead == 0xE0 ? 0xA0 : 0x80;
                    high_ = lead == 0xED ? 0x9F : 0xBF;
                } else if (lead >= 0xF0 && lead <= 0xF4) {
                    needed_ = 3;
                    value_ = lead & 0x07;
                    low_ = lead == 0xF0 ? 0x90 : 0x80;
                    high_ = lead == 0xF4 ? 0x8F : 0xBF;
                } else {
                    refused_.reset();
                    return i - 1;
                }
                seen_ = 1;
                continue;
            }
            const uchar c = p[i++];
            if (c < low_ || c > high_) {
                refused_.reset();
                return i - 1 - seen_;
            }
            low_ = 0x80;
            high_ = 0xBF;
            value_ = value_ << 6 | (c & 0x3F);
            ++seen_;
            if (--needed_ == 0) {
                // U+FFFE and U+FFFF are the only scalars past U+007F that
                // XML cannot carry.
                if (value_ == 0xFFFE || value_ == 0xFFFF) {
                    refused_ = value_;
                    return i - seen_;
                }
                seen_ = 0;
            }
        }
        if (last && needed_ > 0) {
            refused_.reset();
            return n - seen_;
        }
        return kNone;
    }

    // The character refused, when it was one XML cannot carry; none when
    // the bytes were no UTF-8.
    std::optional<char32_t> refused() const { return refused_; }

    // The bytes of the sequence the last piece cut, all there are of it so
    // far; 0 when it ended between two.
    int cut() const { return needed_ > 0 ? seen_ : 0; }

    // The length of the sequence a well-formed lead byte begins.
    static int length(uchar lead) {
        return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }

private:
    // The first byte from `i` on that is not printable ASCII, or `n`: text
    // and markup mostly are, taken sixteen bytes at a time.
    static qsizetype skipPlainASCII(const uchar* p, qsizetype i, qsizetype n) {
        constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
        constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
        // A byte below 0x20 borrows through its high bit.
        const auto plain = [&](std::uint64_t w) {
            return ((w | ((w - kSpaces) & ~w)) & kHighBits) == 0;
        };
        while (n - i >= 16) {
            std::uint64_t a = 0;
            std::uint64_t b = 0;
            std::memcpy(&a, p + i, 8);
            std::memcpy(&b, p + i + 8, 8);
            if (!plain(a) || !plain(b))
                break;
            i += 16;
        }
        while (i < n && p[i] >= 0x20 && p[i] < 0x80)
            ++i;
        return i;
    }

    int needed_ = 0; // continuation bytes still to come
    int seen_ = 0;   // bytes of the current sequence so far, its lead included
    uchar low_ = 0x80;
    uchar high_ = 0xBF;
    char32_t value_ = 0;
    std::optional<char32_t> refused_;
};

} // namespace

std::string_view localName(std::string_view qualifiedName) {
    const size_t colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::optional<std::string_view> XMLElement::attribute(std::string_view name) const {
    for (const XMLAttribute& a : attributes_)
        if (a.name == name)
            return a.value;
    return std::nullopt;
}

std::optional<std::string_view> XMLElement::attributeByLocalName(std::string_view localName) const {
    for (const XMLAttribute& a : attributes_)
        if (a.localName() == localName)
            return a.value;
    return std::nullopt;
}

XMLParseError::XMLParseError(QString description, qsizetype offset)
    : description_(std::move(description)), offset_(offset), utf8_(description_.toStdString()) {}

// --- The parser ---------------------------------------------------------------

// A part goes through three stages: its encoding is told from the first
// bytes (UTF-16 is turned into UTF-8 from there on), its declared encoding
// is checked against that, and the UTF-8 is checked, counted for attributes
// and handed to libxml2, whose callbacks come back here.
//
// What the first and last stages refuse (a unit that is not UTF-16, a byte
// that is not UTF-8, a character XML cannot carry, a tag with too many
// attributes) ends the part where it
// stands: libxml2 is given every byte before it, as the whole part, so the
// events before the refusal are the same however the part was cut.
struct XMLStreamParser::State {
    State(XMLHandler& h, Options o) : handler(h), options(o) {
        initializeParserOnce();
        xmlSAXHandler sax{};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = &State::onStart;
        sax.endElementNs = &State::onEnd;
        sax.characters = &State::onCharacters;
        sax.ignorableWhitespace = &State::onCharacters;
        sax.cdataBlock = &State::onCData;
        sax.internalSubset = &State::onDoctype;
        sax.serror = &State::onError;
        context = xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
        if (!context)
            throw std::bad_alloc();
        xmlCtxtUseOptions(context, kParseOptions);
    }
    ~State() { xmlFreeParserCtxt(context); }

    void feed(QByteArrayView piece, bool last);
    void finish();

    // Stage one: the encoding.
    void decode(QByteArrayView piece, bool last);
    void decodeUTF16(QByteArrayView piece, bool last);
    // Stage two: the declaration.
    void checkDeclaration(QByteArrayView utf8, bool last);
    // Stage three: the parser.
    void parse(QByteArrayView utf8, bool last);
    // Hands libxml2 bytes checked as UTF-8, keeping back a character the
    // end of a piece cut (`cut` of its bytes), which libxml2 would judge by
    // what follows it in its buffer.
    void handOver(QByteArrayView utf8, int cut, bool terminate);
    void push(QByteArrayView utf8, bool terminate);

    void fail(XMLParseError e) {
        if (!error)
            error = std::move(e);
        xmlStopParser(context);
    }
    // Ends the part at a refusal of ours as if it were cut short there:
    // libxml2 reads what it was given to its end, so the events are those
    // of that shorter part whatever the cutting, and the refusal stands for
    // what libxml2 says of the end.
    void refuse(XMLParseError refusal) {
        if (!error && !handlerFailure && !ending) {
            ending = true;
            if (declarationHead)
                checkDeclaration({}, true);
            else
                push({}, true);
        }
        fail(std::move(refusal));
    }
    void throwIfStopped() const {
        if (handlerFailure)
            std::rethrow_exception(handlerFailure);
        if (error)
            throw *error;
    }
    qsizetype offset() const { return qsizetype(fed); }

    // Calls into the handler; what it throws stops the parser and comes out
    // of feed or finish, not through libxml2's frames.
    template <typename Call> void deliver(Call call) {
        if (handlerFailure)
            return;
        try {
            call();
        } catch (...) {
            handlerFailure = std::current_exception();
            xmlStopParser(context);
        }
    }
    void flushText() {
        cdataFrom = std::string::npos;
        if (text.empty())
            return;
        deliver([&] { handler.characters(text); });
        text.clear();
    }

    static State& of(void* user) { return *static_cast<State*>(user); }
    static void onStart(void* user, const xmlChar* localName, const xmlChar* prefix,
                        const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                        int attributeCount, int defaulted, const xmlChar** attributes);
    static void onEnd(void* user, const xmlChar* localName, const xmlChar* prefix,
                      const xmlChar* uri);
    static void onCharacters(void* user, const xmlChar* characters, int length);
    static void onCData(void* user, const xmlChar* characters, int length);
    static void onDoctype(void* user, const xmlChar* name, const xmlChar* externalID,
                          const xmlChar* systemID);
    static void onError(void* user, xmlErrorPtr error);
    static XMLParseError describe(const xmlError& e, const State& s);
    void readLastLoneByte();

    XMLHandler& handler;
    const Options options;
    xmlParserCtxtPtr context = nullptr;

    quint64 fed = 0;
    std::optional<Encoding> encoding;
    QByteArray rawHead; // the first bytes, until they tell the encoding
    bool utf16 = false;
    // A UTF-16 part: where the next unit to decode begins in the part, and
    // the bytes of it (with those of its pair, for a high surrogate) that
    // the end of a piece cut.
    quint64 decoded = 0;
    QByteArray heldUnits;
    std::optional<QByteArray> declarationHead =
        QByteArray(); // UTF-8 held until the declaration is judged
    TagScan scan;
    UTF8Check utf8Check;
    quint64 parsed = 0; // UTF-8 bytes checked, scanned and handed to the parser
    QByteArray cutChar; // the first bytes of a character the end of a piece cut

    // The attribute count of a part scanned ahead, on its own thread: its
    // bytes as they come, which for a UTF-8 part are the bytes parsed, and
    // where the first tag with too many attributes stands in them.
    static constexpr quint64 kNoRefusal = ~quint64(0);
    TagScan aheadScan;
    quint64 scannedAhead = 0;
    std::atomic<quint64> refusedAhead = kNoRefusal;

    // A name libxml2 handed over: its length and where its local part
    // starts (after the first ":" of a name it could not split, else 0).
    struct Name {
        const xmlChar* at = nullptr;
        quint32 length = 0;
        quint32 local = 0;

        std::string_view view() const {
            return std::string_view(reinterpret_cast<const char*>(at), length);
        }
    };
    // Every name, prefix and attribute name comes out of the parser's
    // dictionary, which holds one copy of each distinct name until the
    // parser is freed, so an address stands for one name for the whole
    // part. The few names of a vocabulary are measured once, then found by
    // address; a table slot taken by another name is measured again.
    static constexpr size_t kNameSlots = 64;
    std::array<Name, kNameSlots> names_{};
    Name measured(const xmlChar* at) {
        const auto bits = reinterpret_cast<std::uintptr_t>(at);
        Name& slot = names_[(bits ^ bits >> 7) % kNameSlots];
        if (slot.at != at) {
            const std::string_view name(reinterpret_cast<const char*>(at));
            const size_t colon = name.find(':');
            slot = {.at = at,
                    .length = quint32(name.size()),
                    .local = colon == std::string_view::npos ? 0 : quint32(colon + 1)};
        }
        return slot;
    }

    size_t depth = 0;
    bool started = false; // an element has started
    std::string text;     // the run of character data since the last tag
    // Where the CDATA sections that end the run begin in it; npos when the
    // run ends in other text. libxml2 hands a section over in pieces whose
    // size depends on how the part was cut, so a section still open at an
    // error is left out whole.
    size_t cdataFrom = std::string::npos;
    std::string names;                  // qualified names built for the current event
    std::vector<XMLAttribute> attrList; // the current start tag's attributes

    std::optional<XMLParseError> error;
    std::exception_ptr handlerFailure;
    bool ending = false; // at a refusal of ours; see refuse()
};

void XMLStreamParser::State::feed(QByteArrayView piece, bool last) {
    throwIfStopped();
    fed += quint64(piece.size());
    decode(piece, last);
    throwIfStopped();
}

void XMLStreamParser::State::finish() {
    throwIfStopped();
    if (fed == 0)
        fail(emptyPart());
    else
        decode({}, true);
    throwIfStopped();
    if (context->wellFormed == 0 || depth > 0)
        fail(depth > 0 ? cutShort(offset()) : XMLParseError(QStringLiteral("bad XML"), offset()));
    throwIfStopped();
}

void XMLStreamParser::State::decode(QByteArrayView piece, bool last) {
    if (!encoding) {
        rawHead.append(piece);
        if (rawHead.size() < 4 && !last)
            return;
        encoding = detect(rawHead);
        if (*encoding == Encoding::other)
            return fail(unsupportedEncoding(0));
        utf16 = *encoding != Encoding::utf8;
        const QByteArray head = std::exchange(rawHead, {});
        return decode(head, last);
    }
    if (utf16)
        return decodeUTF16(piece, last);
    checkDeclaration(piece, last);
}

// The units are turned into UTF-8 up to the first that is not UTF-16 (a
// surrogate without its pair, or a byte short of a unit at the end) or that
// XML cannot carry, whose offset the refusal gives; a leading byte order
// mark is dropped.
void XMLStreamParser::State::decodeUTF16(QByteArrayView piece, bool last) {
    QByteArray joined;
    QByteArrayView bytes = piece;
    if (!heldUnits.isEmpty()) {
        joined = std::exchange(heldUnits, {}).append(piece);
        bytes = joined;
    }
    const auto* b = reinterpret_cast<const uchar*>(bytes.data());
    const bool littleEndian = *encoding == Encoding::utf16LE;
    const auto unitAt = [&](qsizetype i) -> char16_t {
        return littleEndian ? char16_t(b[i] | b[i + 1] << 8) : char16_t(b[i] << 8 | b[i + 1]);
    };
    std::string utf8;
    utf8.reserve(size_t(bytes.size()) / 2 * 3);
    qsizetype i = decoded == 0 && bytes.size() >= 2 && unitAt(0) == 0xFEFF ? 2 : 0;
    std::optional<qsizetype> bad;
    std::optional<char32_t> notXML;
    while (i + 1 < bytes.size()) {
        const char16_t unit = unitAt(i);
        if (!QChar::isSurrogate(unit)) {
            if (!isXMLChar(unit)) {
                bad = i;
                notXML = unit;
                break;
            }
            appendUTF8(utf8, unit);
            i += 2;
            continue;
        }
        if (QChar::isLowSurrogate(unit)) {
            bad = i;
            break;
        }
        if (i + 3 >= bytes.size())
            break; // its pair is still to come
        const char16_t pair = unitAt(i + 2);
        if (!QChar::isLowSurrogate(pair)) {
            bad = i;
            break;
        }
        appendUTF8(utf8, QChar::surrogateToUcs4(unit, pair));
        i += 4;
    }
    if (!bad && last && i < bytes.size())
        bad = i;
    const quint64 start = decoded;
    decoded += quint64(i);
    if (!bad) {
        heldUnits = bytes.sliced(i).toByteArray();
        return checkDeclaration(QByteArrayView(utf8.data(), qsizetype(utf8.size())), last);
    }
    checkDeclaration(QByteArrayView(utf8.data(), qsizetype(utf8.size())), false);
    const auto offset = qsizetype(start + quint64(*bad));
    refuse(notXML ? notXMLChar(*notXML, offset) : notUTF16(offset));
}

void XMLStreamParser::State::checkDeclaration(QByteArrayView utf8, bool last) {
    if (!declarationHead)
        return parse(utf8, last);
    declarationHead->append(utf8);
    const QByteArrayView head = *declarationHead;
    const QByteArrayView afterMark = head.startsWith("\xEF\xBB\xBF") ? head.sliced(3) : head;
    if (afterMark.size() < 5 && !last)
        return;
    if (afterMark.startsWith("<?xml")) {
        const qsizetype close = afterMark.indexOf("?>");
        if (close < 0 && afterMark.size() < kDeclarationWindow && !last)
            return;
        if (close >= 0) {
            const std::optional<QString> declared =
                declaredEncoding(std::string_view(afterMark.data(), size_t(close)));
            if (declared && !namesEncoding(*declared, *encoding))
                return fail(
                    mislabelled(*declared, *encoding == Encoding::utf8 ? "UTF-8" : "UTF-16"));
        }
    }
    const QByteArray held = std::move(*declarationHead);
    declarationHead.reset();
    parse(held, last);
}

void XMLStreamParser::State::parse(QByteArrayView utf8, bool last) {
    // A UTF-16 part was scanned ahead in its raw bytes, not the UTF-8 parsed.
    const bool ahead = options.scannedAhead && !utf16;
    constexpr qsizetype kNone = UTF8Check::kNone;
    for (qsizetype at = 0; at < utf8.size() || (at == 0 && last); at += kFeedPiece) {
        const QByteArrayView piece = utf8.sliced(at, std::min(kFeedPiece, utf8.size() - at));
        const bool terminate = last && at + piece.size() == utf8.size();
        // Where in the piece a refusal stands, if one does: its first
        // character that is not UTF-8 or that XML cannot carry, or the "="
        // of the first attribute past the cap. Decoded UTF-16 was checked as
        // it was decoded.
        const qsizetype notUTF8At = utf16 ? kNone : utf8Check.check(piece, terminate);
        qsizetype attributeAt = kNone;
        if (ahead) {
            const quint64 refused = refusedAhead.load(std::memory_order_acquire);
            if (refused < parsed + quint64(piece.size()))
                attributeAt = qsizetype(refused - parsed);
        } else if (size_t refused = 0;
                   !scan.scan(std::string_view(piece.data(), size_t(piece.size())), &refused)) {
            attributeAt = qsizetype(refused);
        }
        if (notUTF8At != kNone || attributeAt != kNone) {
            const bool byAttributes =
                notUTF8At == kNone || (attributeAt != kNone && attributeAt < notUTF8At);
            const qsizetype refusedAt = byAttributes ? attributeAt : notUTF8At;
            // A sequence that began in an earlier piece leaves the bytes held of it out.
            if (refusedAt >= 0)
                handOver(piece.first(refusedAt), 0, false);
            cutChar.clear();
            // Decoded UTF-16 has no offsets of its own: the piece's end stands for them.
            const qsizetype offset = utf16 ? this->offset() : qsizetype(parsed) + refusedAt;
            const std::optional<char32_t> notXML = utf8Check.refused();
            return refuse(byAttributes ? tooManyAttributes(offset)
                          : notXML     ? notXMLChar(*notXML, offset)
                                       : notUTF8(offset));
        }
        parsed += quint64(piece.size());
        handOver(piece, utf16 ? 0 : utf8Check.cut(), terminate);
        if (error || handlerFailure)
            return;
        if (terminate)
            break;
    }
}

void XMLStreamParser::State::handOver(QByteArrayView utf8, int cut, bool terminate) {
    if (!cutChar.isEmpty()) {
        // The piece begins with the rest of the character the last one cut,
        // or with more of it.
        const qsizetype missing = UTF8Check::length(uchar(cutChar[0])) - cutChar.size();
        const qsizetype taken = std::min(missing, utf8.size());
        cutChar.append(utf8.first(taken));
        utf8 = utf8.sliced(taken);
        if (taken < missing)
            return;
        push(std::exchange(cutChar, {}), false);
        if (error || handlerFailure)
            return;
    }
    // `cut` counts the bytes held already too: those of a character begun
    // in this piece are all in it.
    const qsizetype kept = std::min(qsizetype(cut), utf8.size());
    push(utf8.chopped(kept), terminate);
    cutChar = utf8.last(kept).toByteArray();
}

void XMLStreamParser::State::push(QByteArrayView utf8, bool terminate) {
    if (utf8.isEmpty() && !terminate)
        return;
    xmlParseChunk(context, utf8.data(), int(utf8.size()), terminate ? 1 : 0);
    if (error || handlerFailure)
        return;
    const xmlParserInputPtr input = context->input;
    if (input && quint64(input->end - input->cur) > XMLLimits::maxHeldMarkup)
        fail(tooMuchMarkup(offset()));
}

void XMLStreamParser::State::onStart(void* user, const xmlChar* localName, const xmlChar* prefix,
                                     const xmlChar*, int namespaceCount, const xmlChar** namespaces,
                                     int attributeCount, int, const xmlChar** attributes) {
    State& s = of(user);
    s.flushText();
    ++s.depth;
    s.started = true;

    const Name local = s.measured(localName);

    // Most elements of a part (every cell of a worksheet) have no prefix
    // and no declaration: their names are handed over as the parser holds
    // them, with no buffer to size.
    if (!prefix && namespaceCount == 0) {
        bool prefixed = false;
        for (int i = 0; i < attributeCount; ++i)
            prefixed = prefixed || attributes[5 * i + 1];
        if (!prefixed) {
            if (s.attrList.size() < size_t(attributeCount))
                s.attrList.resize(size_t(attributeCount));
            for (int i = 0; i < attributeCount; ++i) {
                const xmlChar** a = attributes + 5 * i;
                s.attrList[size_t(i)] = {
                    .name = s.measured(a[0]).view(),
                    .value =
                        std::string_view(reinterpret_cast<const char*>(a[3]), size_t(a[4] - a[3]))};
            }
            const std::string_view name = local.view();
            s.deliver([&] {
                s.handler.startElement(XMLElement(
                    name, name.substr(local.local),
                    std::span<const XMLAttribute>(s.attrList.data(), size_t(attributeCount))));
            });
            return;
        }
    }

    // Qualified names are built into one buffer sized first, so that the
    // views into it stay put; a name without prefix is handed over as the
    // parser holds it.
    size_t size = prefix ? s.measured(prefix).length + 1 + local.length : 0;
    for (int i = 0; i < namespaceCount; ++i)
        if (namespaces[2 * i])
            size += 6 + std::strlen(reinterpret_cast<const char*>(namespaces[2 * i]));
    for (int i = 0; i < attributeCount; ++i)
        if (attributes[5 * i + 1])
            size +=
                s.measured(attributes[5 * i + 1]).length + 1 + s.measured(attributes[5 * i]).length;
    if (size > 0)
        s.names.resize(size);
    char* out = s.names.data();
    auto qualified = [&](std::string_view first, std::string_view second) {
        char* const start = out;
        for (const std::string_view part : {first, std::string_view(":"), second}) {
            std::memcpy(out, part.data(), part.size());
            out += part.size();
        }
        return std::string_view(start, size_t(out - start));
    };

    // A prefix libxml2 split off has no ":" of its own; a name it could
    // not split is taken as written.
    const std::string_view name =
        prefix ? qualified(s.measured(prefix).view(), local.view()) : local.view();
    const std::string_view localPart =
        prefix ? name.substr(name.size() - local.length) : name.substr(local.local);
    s.attrList.clear();
    for (int i = 0; i < namespaceCount; ++i) {
        const auto* nsPrefix = reinterpret_cast<const char*>(namespaces[2 * i]);
        const auto* uri = reinterpret_cast<const char*>(namespaces[2 * i + 1]);
        s.attrList.push_back(
            {.name = nsPrefix ? qualified("xmlns", nsPrefix) : std::string_view("xmlns"),
             .value = uri ? std::string_view(uri) : std::string_view()});
    }
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** a = attributes + 5 * i;
        const std::string_view attributeName = s.measured(a[0]).view();
        s.attrList.push_back(
            {.name = a[1] ? qualified(s.measured(a[1]).view(), attributeName) : attributeName,
             .value = std::string_view(reinterpret_cast<const char*>(a[3]), size_t(a[4] - a[3]))});
    }
    s.deliver([&] { s.handler.startElement(XMLElement(name, localPart, s.attrList)); });
}

void XMLStreamParser::State::onEnd(void* user, const xmlChar* localName, const xmlChar* prefix,
                                   const xmlChar*) {
    State& s = of(user);
    s.flushText();
    --s.depth;
    const Name local = s.measured(localName);
    std::string_view name = local.view();
    std::string_view localPart = name.substr(local.local);
    if (prefix) {
        s.names.assign(s.measured(prefix).view());
        s.names += ':';
        s.names += local.view();
        name = s.names;
        localPart = name.substr(name.size() - local.length);
    }
    s.deliver([&] { s.handler.endElement(XMLElement(name, localPart, {})); });
}

void XMLStreamParser::State::onCharacters(void* user, const xmlChar* characters, int length) {
    State& s = of(user);
    s.cdataFrom = std::string::npos;
    if (s.text.size() + size_t(length) > XMLLimits::maxTextRun)
        return s.fail(textTooLong(s.offset()));
    s.text.append(reinterpret_cast<const char*>(characters), size_t(length));
}

void XMLStreamParser::State::onCData(void* user, const xmlChar* characters, int length) {
    State& s = of(user);
    const size_t from = s.cdataFrom == std::string::npos ? s.text.size() : s.cdataFrom;
    onCharacters(user, characters, length);
    s.cdataFrom = from;
}

void XMLStreamParser::State::onDoctype(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    State& s = of(user);
    s.fail(doctypeRefused(qsizetype(xmlByteConsumed(s.context))));
}

XMLParseError XMLStreamParser::State::describe(const xmlError& e, const State& s) {
    std::string_view message = e.message ? e.message : "";
    message = message.substr(0, message.find('\n'));
    QString description = QString::fromUtf8(message.data(), qsizetype(message.size())).trimmed();
    if (description.isEmpty())
        description = QStringLiteral("bad XML");
    // At the end of a part cut short, or of one without any element,
    // libxml2 speaks of extra content.
    if (s.depth > 0 && e.code == XML_ERR_DOCUMENT_END)
        return cutShort(s.offset());
    if (!s.started && e.code == XML_ERR_DOCUMENT_END)
        return emptyPart();
    return XMLParseError(description, qsizetype(xmlByteConsumed(s.context)));
}

void XMLStreamParser::State::onError(void* user, xmlErrorPtr e) {
    // Namespace errors (an unbound prefix) and warnings leave the part
    // readable: names are taken as written.
    if (!e || e->level != XML_ERR_FATAL)
        return;
    State& s = of(user);
    if (s.error)
        return;
    if (!s.ending)
        s.error = describe(*e, s);
    if (e->code == XML_ERR_DOCUMENT_END)
        s.readLastLoneByte();
    // The run of text before the damage was read whole, but for CDATA
    // sections the damage may lie in; hand it over.
    if (s.cdataFrom != std::string::npos)
        s.text.resize(s.cdataFrom);
    s.flushText();
}

// At the end of a part cut short inside an element, libxml2 leaves one last
// byte unread when it is all that is left: it waits for a second to tell text
// from markup, even then. What is left depends on the cutting (it reads a run
// of text once 300 bytes of it are in), so a byte of text left over is read
// here as libxml2 reads text, a carriage return as a line feed; "<" and "&"
// begin markup that never came.
void XMLStreamParser::State::readLastLoneByte() {
    const xmlParserInputPtr input = context->input;
    if (context->instate != XML_PARSER_CONTENT || !input || input->end - input->cur != 1)
        return;
    const xmlChar left = *input->cur;
    if (left == '<' || left == '&')
        return;
    const xmlChar read = left == '\r' ? xmlChar('\n') : left;
    onCharacters(this, &read, 1);
}

XMLStreamParser::XMLStreamParser(XMLHandler& handler, Options options)
    : state_(std::make_unique<State>(handler, options)) {}

XMLStreamParser::~XMLStreamParser() = default;

void XMLStreamParser::feed(QByteArrayView piece) {
    state_->feed(piece, false);
}

void XMLStreamParser::finish() {
    state_->finish();
}

void XMLStreamParser::scanAhead(QByteArrayView piece) {
    State& s = *state_;
    if (s.refusedAhead.load(std::memory_order_relaxed) != State::kNoRefusal)
        return;
    size_t at = 0;
    if (!s.aheadScan.scan(std::string_view(piece.data(), size_t(piece.size())), &at))
        s.refusedAhead.store(s.scannedAhead + at, std::memory_order_release);
    s.scannedAhead += quint64(piece.size());
}

void parseXML(QByteArrayView bytes, XMLHandler& handler) {
    XMLStreamParser parser(handler);
    for (qsizetype at = 0; at < bytes.size(); at += kFeedPiece)
        parser.feed(bytes.sliced(at, std::min(kFeedPiece, bytes.size() - at)));
    parser.finish();
}

// --- The workbook readers' events -----------------------------------------

XMLEvents::XMLEvents(OnStart onStart, OnEnd onEnd)
    : onStart_(std::move(onStart)), onEnd_(std::move(onEnd)) {}

void XMLEvents::startElement(const XMLElement& element) {
    text_.clear();
    onStart_(element.localName(), element);
}

void XMLEvents::characters(std::string_view piece) {
    text_.assign(piece);
}

void XMLEvents::endElement(const XMLElement& element) {
    onEnd_(element.localName(), text_);
    text_.clear();
}

void parseXML(QByteArrayView bytes, XMLEvents::OnStart onStart, XMLEvents::OnEnd onEnd) {
    XMLEvents events(std::move(onStart), std::move(onEnd));
    parseXML(bytes, events);
}

} // namespace vellumet

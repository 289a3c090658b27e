#include "xml/XMLScanner.h"

#include "xml/XMLLimits.h"
#include "xml/XMLText.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

namespace vellumet {

namespace {

// Nesting deeper than this is left to libxml2, which has its own limit.
constexpr size_t kMaxDepth = 256;

// Names longer than this are left to libxml2: real ones take a few bytes.
constexpr size_t kMaxName = 255;

// A token (a tag, a comment, a CDATA section) longer than this is left to
// libxml2, which refuses the ones beyond XMLLimits::maxHeldMarkup: real
// tags take a few hundred bytes.
constexpr size_t kMaxToken = 1024 * 1024;

// The longest reference taken (&#x10FFFF; with a few leading zeros).
constexpr size_t kMaxReference = 16;

// A token cut by the end of a piece is finished in a copy, taking this many
// new bytes first and then as many as the copy holds, so that finishing a
// long one costs about its length.
constexpr size_t kFirstTake = 64;

// The namespaces that only their own prefixes may name.
constexpr std::string_view kXMLNamespace("http://www.w3.org/XML/1998/namespace");
constexpr std::string_view kXMLNSNamespace("http://www.w3.org/2000/xmlns/");

// What one byte is, for the loops that look at every byte.
enum : std::uint8_t {
    kPlain = 1,     // character data as it is: printable ASCII but < & ], tab, line feed
    kAttrPlain = 2, // an attribute value's byte as it is: printable ASCII but < & " '
    kNameStart = 4, // A-Z a-z _
    kName = 8,      // and 0-9 . -
    kSpace = 16,    // space, tab, line feed, carriage return
    kNameEnd = 32,  // what may follow a name in a tag: a space, = / > ?
};

constexpr std::array<std::uint8_t, 256> makeClasses() {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0x20; c < 0x7F; ++c) {
        t[c] |= kPlain | kAttrPlain;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
            t[c] |= kNameStart | kName;
        if ((c >= '0' && c <= '9') || c == '.' || c == '-')
            t[c] |= kName;
    }
    t[0x7F] |= kPlain | kAttrPlain;
    for (const char c : {'<', '&', ']'})
        t[std::uint8_t(c)] &= std::uint8_t(~kPlain);
    for (const char c : {'<', '&', '"', '\''})
        t[std::uint8_t(c)] &= std::uint8_t(~kAttrPlain);
    t['\t'] |= kPlain;
    t['\n'] |= kPlain;
    for (const char c : {' ', '\t', '\n', '\r'})
        t[std::uint8_t(c)] |= kSpace | kNameEnd;
    for (const char c : {'=', '/', '>', '?'})
        t[std::uint8_t(c)] |= kNameEnd;
    return t;
}

constexpr std::array<std::uint8_t, 256> kClass = makeClasses();

bool is(char c, std::uint8_t what) {
    return (kClass[std::uint8_t(c)] & what) != 0;
}

// The length of the UTF-8 sequence at `p` if it is one well-formed
// character that XML can carry; 0 when it goes on past `end`; -1 when it is
// not such a character.
int character(const char* p, const char* end) {
    const auto b = [&](int i) { return std::uint8_t(p[i]); };
    const std::uint8_t lead = b(0);
    int length = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        if (p + i >= end)
            return 0;
        if ((b(i) & 0xC0) != 0x80)
            return -1;
        c = c << 6 | (b(i) & 0x3F);
    }
    const char32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
    return c >= least && isXMLChar(c) ? length : -1;
}

// Names are a few bytes long: compared here rather than by a call to memcmp.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool startsWith(const char* p, const char* end, std::string_view s) {
    return size_t(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

// Whether the bytes from `p` to `end`, all there are so far, could still
// begin `s`.
bool couldBegin(const char* p, const char* end, std::string_view s) {
    const size_t n = std::min(size_t(end - p), s.size());
    return std::memcmp(p, s.data(), n) == 0;
}

const char* skipSpaces(const char* p, const char* end) {
    while (p < end && is(*p, kSpace))
        ++p;
    return p;
}

// A name as XML with namespaces allows it, in ASCII: one NCName, or two
// joined by a colon. Its length, with where its local part starts in
// `prefixLength` (0 without a prefix); 0 when it runs to `end`; -1 when it
// is no such name. Inlined: every tag reads one or more, a few bytes each.
[[gnu::always_inline]] inline long qualifiedName(const char* p, const char* end,
                                                 size_t& prefixLength) {
    prefixLength = 0;
    const char* q = p;
    const char* partStart = p;
    for (;;) {
        if (q >= end)
            return 0;
        if (!is(*q, kNameStart))
            return -1;
        ++q;
        while (q < end && is(*q, kName))
            ++q;
        if (q >= end)
            return 0;
        if (*q != ':')
            break;
        if (partStart != p)
            return -1; // a second colon
        prefixLength = size_t(q - p);
        partStart = ++q;
    }
    if (size_t(q - p) > kMaxName)
        return -1;
    // A name ends at a space, "=", "/", ">" or "?"; any other byte is no
    // ASCII name byte, which libxml2 judges.
    if (!is(*q, kNameEnd))
        return -1;
    return long(q - p);
}

} // namespace

XMLScanner::XMLScanner(XMLHandler& handler) : handler_(handler) {}

bool XMLScanner::feed(QByteArrayView piece) {
    if (phase_ == Phase::givenUp)
        return false;
    fed_ = fed_ || !piece.isEmpty();
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (!carry_.empty() && p < end) {
        const size_t held = carry_.size();
        const size_t take = std::min(size_t(end - p), std::max(held, kFirstTake));
        carry_.append(p, take);
        const size_t used = step(carry_.data(), carry_.data() + carry_.size());
        if (phase_ == Phase::givenUp)
            return false;
        if (used == 0) {
            p += take;
            if (carry_.size() > kMaxToken)
                return giveUp(), false;
            continue;
        }
        // A token that could not end within the bytes held ends past them.
        if (used < held)
            return giveUp(), false;
        p += used - held;
        carry_.clear();
    }
    while (p < end) {
        // Tags inside the root, most of the part, go straight to markup.
        const size_t used = phase_ == Phase::content && *p == '<' ? markup(p, end) : step(p, end);
        if (phase_ == Phase::givenUp)
            return false;
        if (used == 0) {
            carry_.assign(p, end);
            break;
        }
        p += used;
    }
    return true;
}

bool XMLScanner::finish() {
    if (phase_ != Phase::epilog || !carry_.empty() || !fed_) {
        giveUp();
        return false;
    }
    return true;
}

size_t XMLScanner::giveUp() {
    phase_ = Phase::givenUp;
    return 0;
}

void XMLScanner::flushText() {
    if (text_.empty())
        return;
    handler_.characters(text_);
    text_.clear();
}

size_t XMLScanner::step(const char* p, const char* end) {
    switch (phase_) {
    case Phase::start:
        return declaration(p, end);
    case Phase::prolog:
    case Phase::epilog:
        // Outside the root only white space, comments and instructions.
        if (is(*p, kSpace))
            return size_t(skipSpaces(p, end) - p);
        if (*p == '<')
            return markup(p, end);
        return giveUp();
    case Phase::content:
        if (*p == '<')
            return markup(p, end);
        if (*p == '&')
            return reference(p, end, text_);
        return text(p, end);
    case Phase::givenUp:
        break;
    }
    return 0;
}

// The byte order mark and the XML declaration, both optional; only UTF-8
// and version 1.0 are taken.
size_t XMLScanner::declaration(const char* p, const char* end) {
    constexpr std::string_view kMark("\xEF\xBB\xBF");
    constexpr std::string_view kOpen("<?xml");
    if (!markSeen_ && couldBegin(p, end, kMark)) {
        if (size_t(end - p) < kMark.size())
            return 0;
        markSeen_ = true;
        return kMark.size();
    }
    markSeen_ = true;
    if (couldBegin(p, end, kOpen) && size_t(end - p) <= kOpen.size())
        return 0;
    if (!startsWith(p, end, kOpen)) {
        phase_ = Phase::prolog;
        return step(p, end);
    }
    const char* q = p + kOpen.size();
    // Each pseudo-attribute: spaces, its name, "=", a quoted value.
    const auto pseudo = [&](std::string_view name, std::string_view& value) -> int {
        const char* r = skipSpaces(q, end);
        if (r >= end)
            return 0;
        if (r == q || !startsWith(r, end, name))
            return couldBegin(r, end, name) && r != q ? 0 : -1;
        r = skipSpaces(r + name.size(), end);
        if (r >= end)
            return 0;
        if (*r != '=')
            return -1;
        r = skipSpaces(r + 1, end);
        if (r >= end)
            return 0;
        if (*r != '"' && *r != '\'')
            return -1;
        const char* close = static_cast<const char*>(std::memchr(r + 1, *r, size_t(end - r - 1)));
        if (!close)
            return 0;
        value = std::string_view(r + 1, size_t(close - r - 1));
        q = close + 1;
        return 1;
    };
    std::string_view version;
    std::string_view encoding;
    std::string_view standalone;
    // Whether each was declared: libxml2 refuses a declared empty value.
    bool hasEncoding = false;
    bool hasStandalone = false;
    int found = pseudo("version", version);
    if (found <= 0)
        return found == 0 ? 0 : giveUp();
    if (version != "1.0")
        return giveUp();
    for (const auto& [name, value, has] : {std::tuple("encoding", &encoding, &hasEncoding),
                                           std::tuple("standalone", &standalone, &hasStandalone)}) {
        const char* before = q;
        found = pseudo(name, *value);
        if (found == 0)
            return 0;
        *has = found > 0;
        if (found < 0)
            q = before;
    }
    if (hasEncoding) {
        std::string lower(encoding);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
        if (lower != "utf-8" && lower != "utf8")
            return giveUp();
    }
    if (hasStandalone && standalone != "yes" && standalone != "no")
        return giveUp();
    q = skipSpaces(q, end);
    if (size_t(end - q) < 2)
        return 0;
    if (q[0] != '?' || q[1] != '>')
        return giveUp();
    phase_ = Phase::prolog;
    return size_t(q + 2 - p);
}

inline size_t XMLScanner::markup(const char* p, const char* end) {
    if (end - p < 2)
        return 0;
    switch (p[1]) {
    case '/':
        return phase_ == Phase::content ? endTag(p, end) : giveUp();
    case '?':
        return instruction(p, end);
    case '!':
        if (couldBegin(p, end, "<!--"))
            return end - p < 4 ? 0 : comment(p, end);
        if (phase_ == Phase::content && couldBegin(p, end, "<![CDATA["))
            return end - p < 9 ? 0 : cdata(p, end);
        return giveUp();
    default:
        return phase_ == Phase::epilog ? giveUp() : startTag(p, end);
    }
}

// Character data up to the next "<" or "&", with every byte checked: what
// XML refuses (controls, "]]>", bytes that are no UTF-8 character) and the
// carriage return, whose line-end handling is left to libxml2, make the
// scanner give up.
size_t XMLScanner::text(const char* p, const char* end) {
    const char* q = p;
    while (q < end) {
        if (is(*q, kPlain)) {
            ++q;
            continue;
        }
        const char c = *q;
        if (c == '<' || c == '&')
            break;
        if (c == ']') {
            if (end - q >= 3) {
                if (q[1] == ']' && q[2] == '>')
                    return giveUp();
                ++q;
                continue;
            }
            if (end - q == 2 && q[1] != ']') {
                ++q;
                continue;
            }
            break;
        }
        if (std::uint8_t(c) < 0x80)
            return giveUp();
        const int n = character(q, end);
        if (n < 0)
            return giveUp();
        if (n == 0)
            break;
        q += n;
    }
    if (text_.size() + size_t(q - p) > XMLLimits::maxTextRun)
        return giveUp();
    text_.append(p, q);
    return size_t(q - p);
}

// "&" name ";" for the five predefined entities, "&#" digits ";" and
// "&#x" hexadecimal digits ";" for a character XML can carry.
size_t XMLScanner::reference(const char* p, const char* end, std::string& out) {
    const size_t window = std::min(size_t(end - p), kMaxReference);
    const auto* semicolon = static_cast<const char*>(std::memchr(p, ';', window));
    if (!semicolon)
        return size_t(end - p) < kMaxReference ? 0 : giveUp();
    const std::string_view body(p + 1, size_t(semicolon - p - 1));
    const size_t used = size_t(semicolon - p + 1);
    if (!body.starts_with('#')) {
        constexpr std::pair<std::string_view, char> kEntities[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [name, c] : kEntities)
            if (body == name) {
                out += c;
                return used;
            }
        return giveUp();
    }
    const bool hex = body.size() > 1 && body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty())
        return giveUp();
    char32_t c = 0;
    for (const char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        if (v < 0)
            return giveUp();
        c = c * (hex ? 16 : 10) + char32_t(v);
        if (c > 0x10FFFF)
            return giveUp();
    }
    if (!isXMLChar(c))
        return giveUp();
    appendUTF8(out, c);
    return used;
}

size_t XMLScanner::startTag(const char* p, const char* end) {
    size_t prefixLength = 0;
    const long nameLength = qualifiedName(p + 1, end, prefixLength);
    if (nameLength <= 0)
        return nameLength == 0 ? 0 : giveUp();
    const std::string_view name(p + 1, size_t(nameLength));
    attrs_.clear();
    scratch_.clear();
    const char* q = p + 1 + nameLength;
    for (;;) {
        const char* afterSpaces = skipSpaces(q, end);
        if (afterSpaces >= end)
            return 0;
        if (*afterSpaces == '>' || *afterSpaces == '/') {
            const bool empty = *afterSpaces == '/';
            if (empty && afterSpaces + 1 >= end)
                return 0;
            if (empty && afterSpaces[1] != '>')
                return giveUp();
            const size_t used = size_t(afterSpaces + (empty ? 2 : 1) - p);
            return emitStart(name, prefixLength, empty) ? used : 0;
        }
        if (afterSpaces == q || attrs_.size() >= size_t(XMLLimits::maxAttributesPerTag))
            return giveUp();
        Attribute& a = attrs_.emplace_back();
        const long length = qualifiedName(afterSpaces, end, a.prefixLength);
        if (length <= 0)
            return length == 0 ? 0 : giveUp();
        a.name = std::string_view(afterSpaces, size_t(length));
        q = skipSpaces(afterSpaces + length, end);
        if (q >= end)
            return 0;
        if (*q != '=')
            return giveUp();
        q = skipSpaces(q + 1, end);
        if (q >= end)
            return 0;
        const size_t valueLength = attributeValue(q, end, a);
        if (valueLength == 0)
            return 0;
        q += valueLength;
    }
}

// A quoted value: references resolved, each tab, line feed and space as a
// space; a value of plain bytes (almost every one) is taken as it stands,
// here, and any other decoded apart.
inline size_t XMLScanner::attributeValue(const char* p, const char* end, Attribute& a) {
    const char quote = *p;
    if (quote != '"' && quote != '\'')
        return giveUp();
    const char* q = p + 1;
    while (q < end && is(*q, kAttrPlain))
        ++q;
    if (q >= end)
        return 0;
    if (*q == quote) {
        a.value = std::string_view(p + 1, size_t(q - p - 1));
        return size_t(q + 1 - p);
    }
    return decodedValue(p, q, end, a);
}

// The value whose quote is at `p`, from its first byte that is not plain,
// at `q`, on.
size_t XMLScanner::decodedValue(const char* p, const char* q, const char* end, Attribute& a) {
    const char quote = *p;
    a.decoded = true;
    a.valueAt = scratch_.size();
    scratch_.append(p + 1, q);
    while (q < end) {
        const char c = *q;
        if (c == quote) {
            a.valueEnd = scratch_.size();
            return size_t(q + 1 - p);
        }
        if (is(c, kAttrPlain) || c == '"' || c == '\'') {
            scratch_ += c;
            ++q;
        } else if (c == '&') {
            const size_t used = reference(q, end, scratch_);
            if (used == 0)
                return 0;
            q += used;
        } else if (c == '\t' || c == '\n') {
            scratch_ += ' ';
            ++q;
        } else if (std::uint8_t(c) >= 0x80) {
            const int n = character(q, end);
            if (n <= 0)
                return n == 0 ? 0 : giveUp();
            scratch_.append(q, size_t(n));
            q += n;
        } else {
            return giveUp(); // "<", a control, a carriage return
        }
    }
    return 0;
}

bool XMLScanner::bound(std::string_view prefix) const {
    for (auto n = scope_.rbegin(); n != scope_.rend(); ++n)
        if (n->prefix == prefix)
            return true;
    return false;
}

// The start of an element once its tag is read whole: its namespace
// declarations taken into scope and listed first, every prefix checked
// against the scope, the attributes checked for repeats.
bool XMLScanner::emitStart(std::string_view name, size_t prefixLength, bool empty) {
    if (phase_ == Phase::epilog || openAt_.size() >= kMaxDepth)
        return giveUp(), false;
    const size_t depth = openAt_.size() + 1;
    const auto prefixOf = [](std::string_view n, size_t length) { return n.substr(0, length); };
    const auto localOf = [](std::string_view n, size_t length) {
        return length ? n.substr(length + 1) : n;
    };
    const auto valueOf = [&](const Attribute& a) {
        return a.decoded ? std::string_view(scratch_).substr(a.valueAt, a.valueEnd - a.valueAt)
                         : a.value;
    };
    list_.clear();
    for (const Attribute& a : attrs_) {
        const std::string_view prefix = prefixOf(a.name, a.prefixLength);
        const bool declares = a.prefixLength ? prefix == "xmlns" : a.name == "xmlns";
        if (!declares)
            continue;
        const std::string_view declared = a.prefixLength ? localOf(a.name, a.prefixLength) : "";
        const std::string_view uri = valueOf(a);
        if (declared == "xml" || declared == "xmlns" || (a.prefixLength && uri.empty()) ||
            uri == kXMLNamespace || uri == kXMLNSNamespace)
            return giveUp(), false;
        if (a.prefixLength)
            scope_.push_back({.prefix = std::string(declared), .depth = depth});
        list_.push_back({.name = a.name, .value = uri});
    }
    for (size_t i = 0; i < attrs_.size(); ++i) {
        const Attribute& a = attrs_[i];
        const std::string_view prefix = prefixOf(a.name, a.prefixLength);
        for (size_t j = 0; j < i; ++j) {
            const Attribute& b = attrs_[j];
            // One name twice; or, to stay clear of how libxml2 tells
            // namespaces apart, one local name under two prefixes.
            if (sameName(a.name, b.name) ||
                (a.prefixLength && b.prefixLength &&
                 sameName(localOf(a.name, a.prefixLength), localOf(b.name, b.prefixLength))))
                return giveUp(), false;
        }
        if (a.prefixLength ? prefix == "xmlns" : a.name == "xmlns")
            continue;
        if (a.prefixLength && prefix != "xml" && !bound(prefix))
            return giveUp(), false;
        if (a.prefixLength && localOf(a.name, a.prefixLength) == "xmlns")
            return giveUp(), false;
        list_.push_back({.name = a.name, .value = valueOf(a)});
    }
    const std::string_view elementPrefix = prefixOf(name, prefixLength);
    if (prefixLength &&
        (elementPrefix == "xml" || elementPrefix == "xmlns" || !bound(elementPrefix)))
        return giveUp(), false;

    phase_ = Phase::content;
    flushText();
    const std::string_view local = localOf(name, prefixLength);
    handler_.startElement(XMLElement(name, local, list_));
    if (empty) {
        handler_.endElement(XMLElement(name, local, {}));
        closeScope(depth);
        if (openAt_.empty())
            phase_ = Phase::epilog;
        return true;
    }
    openAt_.push_back(openNames_.size());
    openNames_ += name;
    return true;
}

inline void XMLScanner::closeScope(size_t depth) {
    while (!scope_.empty() && scope_.back().depth == depth)
        scope_.pop_back();
}

size_t XMLScanner::endTag(const char* p, const char* end) {
    size_t prefixLength = 0;
    const long nameLength = qualifiedName(p + 2, end, prefixLength);
    if (nameLength <= 0)
        return nameLength == 0 ? 0 : giveUp();
    const std::string_view name(p + 2, size_t(nameLength));
    const char* q = skipSpaces(p + 2 + nameLength, end);
    if (q >= end)
        return 0;
    if (*q != '>' || !sameName(name, std::string_view(openNames_).substr(openAt_.back())))
        return giveUp();
    flushText();
    handler_.endElement(XMLElement(name, prefixLength ? name.substr(prefixLength + 1) : name, {}));
    closeScope(openAt_.size());
    openNames_.resize(openAt_.back());
    openAt_.pop_back();
    if (openAt_.empty())
        phase_ = Phase::epilog;
    return size_t(q + 1 - p);
}

// Checks the bytes from `p` up to the first `terminator` as characters XML
// can carry (the carriage return among them); the terminator's position, or
// null when it is not within `end` (the scanner gave up when `failed`).
const char* XMLScanner::checkedUpTo(const char* p, const char* end, std::string_view terminator,
                                    bool& failed) {
    failed = false;
    const char* q = p;
    while (q < end) {
        const char c = *q;
        if (c == terminator[0]) {
            if (size_t(end - q) < terminator.size())
                return nullptr;
            if (std::memcmp(q, terminator.data(), terminator.size()) == 0)
                return q;
            ++q;
        } else if (std::uint8_t(c) >= 0x20 && std::uint8_t(c) < 0x80) {
            ++q;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            ++q;
        } else if (std::uint8_t(c) < 0x20) {
            failed = true;
            return nullptr;
        } else {
            const int n = character(q, end);
            if (n <= 0) {
                failed = n < 0;
                return nullptr;
            }
            q += n;
        }
    }
    return nullptr;
}

// "<!--" … "-->", with no "--" inside; dropped.
size_t XMLScanner::comment(const char* p, const char* end) {
    bool failed = false;
    const char* dashes = checkedUpTo(p + 4, end, "--", failed);
    if (!dashes)
        return failed ? giveUp() : 0;
    if (end - dashes < 3)
        return 0;
    return dashes[2] == '>' ? size_t(dashes + 3 - p) : giveUp();
}

// "<?" target [spaces data] "?>", the target no name beginning with "xml";
// dropped.
size_t XMLScanner::instruction(const char* p, const char* end) {
    size_t prefixLength = 0;
    const long length = qualifiedName(p + 2, end, prefixLength);
    if (length <= 0)
        return length == 0 ? 0 : giveUp();
    const std::string_view target(p + 2, size_t(length));
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (prefixLength || (target.size() >= 3 && lower(target[0]) == 'x' && lower(target[1]) == 'm' &&
                         lower(target[2]) == 'l'))
        return giveUp();
    const char* q = p + 2 + length;
    if (!is(*q, kSpace)) {
        if (end - q < 2)
            return 0;
        return q[0] == '?' && q[1] == '>' ? size_t(q + 2 - p) : giveUp();
    }
    bool failed = false;
    const char* close = checkedUpTo(q, end, "?>", failed);
    if (!close)
        return failed ? giveUp() : 0;
    return size_t(close + 2 - p);
}

// "<![CDATA[" … "]]>", its content character data as written.
size_t XMLScanner::cdata(const char* p, const char* end) {
    bool failed = false;
    const char* content = p + 9;
    const char* close = checkedUpTo(content, end, "]]>", failed);
    if (!close)
        return failed ? giveUp() : 0;
    if (std::memchr(content, '\r', size_t(close - content)))
        return giveUp();
    if (text_.size() + size_t(close - content) > XMLLimits::maxTextRun)
        return giveUp();
    text_.append(content, close);
    return size_t(close + 3 - p);
}

} // namespace vellumet

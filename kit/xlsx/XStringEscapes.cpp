/*
 * Turns "_xHHHH_" escapes into characters in UTF-8 text and writes them into UTF-16 text. Both
 * directions recognise an escape through the same escapeAt, a template because one reads bytes and
 * the other code units. Decoding copies the runs between underscores and joins escaped surrogate
 * pairs; writing goes unit by unit.
 */
#include "xlsx/XStringEscapes.h"

#include "xml/XMLText.h"

#include <cstring>
#include <optional>

namespace vellumet::XStringEscapes {

namespace {

// "_x" + four hexadecimal digits + "_".
constexpr size_t kEscapeLength = 7;

template <typename Char> std::optional<char16_t> hexDigit(Char c) {
    if (c >= '0' && c <= '9')
        return char16_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return char16_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return char16_t(c - 'a' + 10);
    return std::nullopt;
}

// The code unit of the escape at the start of `s`, or none when `s` does
// not start with one.
template <typename Char> std::optional<char16_t> escapeAt(const Char* s, size_t size) {
    // The size is tested first, so the reads up to s[6] stay inside the text. The "x" must be
    // lower case, though the digits may be of either case.
    if (size < kEscapeLength || s[0] != '_' || s[1] != 'x' || s[6] != '_')
        return std::nullopt;
    char16_t unit = 0;
    for (size_t i = 2; i < 6; ++i) {
        const std::optional<char16_t> digit = hexDigit(s[i]);
        if (!digit)
            return std::nullopt;
        unit = char16_t(unit << 4 | *digit);
    }
    return unit;
}

} // namespace

void appendDecoded(std::string& out, std::string_view utf8) {
    const char* at = utf8.data();
    const char* const end = at + utf8.size();
    while (at < end) {
        // Most texts hold no underscore at all: they are copied at once.
        const auto* underscore = static_cast<const char*>(std::memchr(at, '_', size_t(end - at)));
        if (!underscore) {
            out.append(at, end);
            return;
        }
        out.append(at, underscore);
        at = underscore;
        const std::optional<char16_t> unit = escapeAt(at, size_t(end - at));
        if (!unit) {
            out += '_';
            // Only this underscore is passed, as the next byte may start an escape: "__x0041_"
            // gives "_A".
            ++at;
            continue;
        }
        // The closing underscore is consumed too, so in "_x005F_x000D_" the remaining "x000D_" is
        // plain text.
        at += kEscapeLength;
        char32_t c = *unit;
        if (QChar::isHighSurrogate(c)) {
            const std::optional<char16_t> low = escapeAt(at, size_t(end - at));
            if (low && QChar::isLowSurrogate(*low)) {
                c = QChar::surrogateToUcs4(char16_t(c), *low);
                at += kEscapeLength;
            } else {
                // The second escape, if there is one, is not consumed here; the next round decodes
                // it by itself.
                c = QChar::ReplacementCharacter;
            }
        } else if (QChar::isLowSurrogate(c)) {
            c = QChar::ReplacementCharacter;
        }
        appendUTF8(out, c);
    }
}

QString escaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        const bool carried = QChar::isSurrogate(c) || (c != u'\r' && isXMLChar(c));
        // "_x000D_" becomes "_x005F_x000D_", while the underscore of "a_b" stays.
        if (carried && !(c == u'_' && escapeAt(text.utf16() + i, size_t(n - i)))) {
            out += QChar(c);
            continue;
        }
        out += QLatin1StringView("_x");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QLatin1Char("0123456789ABCDEF"[c >> shift & 0xF]);
        out += u'_';
    }
    return out;
}

} // namespace vellumet::XStringEscapes

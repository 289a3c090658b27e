#pragma once

// Text made safe for the markup the library writes: the one escaping shared by
// the Word and the Excel writers and the HTML redline. Pure functions; nothing
// here fails or keeps state.

#include <QString>
#include <QStringView>
#include <string>

namespace vellumet {

// Whether XML 1.0 can carry the code point at all (its Char production): the
// tab, the line feed, the carriage return and every scalar from U+0020 up,
// except U+FFFE and U+FFFF.
constexpr bool isXMLChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The text for character data and attribute values: "&" becomes "&amp;"
// (first, so no reference is escaped twice), "<" "&lt;", ">" "&gt;" and the
// double quote "&quot;"; apostrophes stay. Every code point XML 1.0 cannot
// carry (most control characters, U+FFFE, U+FFFF, unpaired surrogates) is
// dropped, so hostile text still makes a part every reader accepts.
QString escapeXML(QStringView text);

// The same for an HTML page, which may carry less: besides what XML refuses,
// the C1 controls (U+007F to U+009F) and every noncharacter (U+FDD0 to
// U+FDEF and the last two code points of each plane) are dropped, and the
// form feed is kept.
QString escapeHTML(QStringView text);

// Appends the UTF-8 form of `c`, a scalar value the caller has checked, as
// markup readers write a character reference or escape they decoded.
void appendUTF8(std::string& out, char32_t c);

} // namespace vellumet
